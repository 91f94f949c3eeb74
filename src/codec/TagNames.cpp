// Tag names, each table spelt as its source spells it. Tables are sorted by tag number.

#include "codec/TagNames.h"

#include "codec/ExifTags.h"
#include "codec/Makers.h"

#include <algorithm>
#include <array>
#include <span>

namespace pellvane {
namespace {

// One row of a name table: the tag number as it appears in a directory entry and the name listed
// for it. Find looks rows up by binary search on `tag`, so each table must stay in ascending tag
// order, and the static_assert below stops the build if a row is out of place.
struct NamedTag {
    uint32_t tag;
    std::string_view name;
};

// IFD0 and IFD1: TIFF 6.0 (baseline and extension fields), the fields Exif 2.32 (CIPA
// DC-008-2019, 4.6.3 and 4.6.4) adds to them, and the fields of other standards this
// program reads there: XMP (XMP Specification Part 3, 1.1.4), Photoshop's image resources
// (Adobe Photoshop TIFF Technical Notes), the ICC profile (ICC.1, B.4) and the processing
// software that some editors record.
constexpr auto kTiffTags = std::to_array<NamedTag>({
    {0x000B, "ProcessingSoftware"},
    {0x00FE, "NewSubfileType"},
    {0x00FF, "SubfileType"},
    {0x0100, "ImageWidth"},
    {0x0101, "ImageLength"},
    {0x0102, "BitsPerSample"},
    {0x0103, "Compression"},
    {0x0106, "PhotometricInterpretation"},
    {0x0107, "Threshholding"},
    {0x0108, "CellWidth"},
    {0x0109, "CellLength"},
    {0x010A, "FillOrder"},
    {0x010D, "DocumentName"},
    {0x010E, "ImageDescription"},
    {0x010F, "Make"},
    {0x0110, "Model"},
    {0x0111, "StripOffsets"},
    {0x0112, "Orientation"},
    {0x0115, "SamplesPerPixel"},
    {0x0116, "RowsPerStrip"},
    {0x0117, "StripByteCounts"},
    {0x0118, "MinSampleValue"},
    {0x0119, "MaxSampleValue"},
    {0x011A, "XResolution"},
    {0x011B, "YResolution"},
    {0x011C, "PlanarConfiguration"},
    {0x011D, "PageName"},
    {0x011E, "XPosition"},
    {0x011F, "YPosition"},
    {0x0120, "FreeOffsets"},
    {0x0121, "FreeByteCounts"},
    {0x0122, "GrayResponseUnit"},
    {0x0123, "GrayResponseCurve"},
    {0x0124, "T4Options"},
    {0x0125, "T6Options"},
    {0x0128, "ResolutionUnit"},
    {0x0129, "PageNumber"},
    {0x012D, "TransferFunction"},
    {0x0131, "Software"},
    {0x0132, "DateTime"},
    {0x013B, "Artist"},
    {0x013C, "HostComputer"},
    {0x013D, "Predictor"},
    {0x013E, "WhitePoint"},
    {0x013F, "PrimaryChromaticities"},
    {0x0140, "ColorMap"},
    {0x0141, "HalftoneHints"},
    {0x0142, "TileWidth"},
    {0x0143, "TileLength"},
    {0x0144, "TileOffsets"},
    {0x0145, "TileByteCounts"},
    {0x014C, "InkSet"},
    {0x014D, "InkNames"},
    {0x014E, "NumberOfInks"},
    {0x0150, "DotRange"},
    {0x0151, "TargetPrinter"},
    {0x0152, "ExtraSamples"},
    {0x0153, "SampleFormat"},
    {0x0154, "SMinSampleValue"},
    {0x0155, "SMaxSampleValue"},
    {0x0156, "TransferRange"},
    {0x0200, "JPEGProc"},
    {0x0201, "JPEGInterchangeFormat"},
    {0x0202, "JPEGInterchangeFormatLength"},
    {0x0203, "JPEGRestartInterval"},
    {0x0205, "JPEGLosslessPredictors"},
    {0x0206, "JPEGPointTransforms"},
    {0x0207, "JPEGQTables"},
    {0x0208, "JPEGDCTables"},
    {0x0209, "JPEGACTables"},
    {0x0211, "YCbCrCoefficients"},
    {0x0212, "YCbCrSubSampling"},
    {0x0213, "YCbCrPositioning"},
    {0x0214, "ReferenceBlackWhite"},
    {0x02BC, "XMP"},
    {0x8298, "Copyright"},
    {0x8649, "Photoshop"},
    {0x8769, "ExifIFDPointer"},
    {0x8773, "InterColorProfile"},
    {0x8825, "GPSInfoIFDPointer"},
});

// The Exif IFD: Exif 2.32 (CIPA DC-008-2019), 4.6.5, Table 7 to Table 11.
constexpr auto kExifTags = std::to_array<NamedTag>({
    {0x829A, "ExposureTime"},
    {0x829D, "FNumber"},
    {0x8822, "ExposureProgram"},
    {0x8824, "SpectralSensitivity"},
    {0x8827, "PhotographicSensitivity"},
    {0x8828, "OECF"},
    {0x8830, "SensitivityType"},
    {0x8831, "StandardOutputSensitivity"},
    {0x8832, "RecommendedExposureIndex"},
    {0x8833, "ISOSpeed"},
    {0x8834, "ISOSpeedLatitudeyyy"},
    {0x8835, "ISOSpeedLatitudezzz"},
    {0x9000, "ExifVersion"},
    {0x9003, "DateTimeOriginal"},
    {0x9004, "DateTimeDigitized"},
    {0x9010, "OffsetTime"},
    {0x9011, "OffsetTimeOriginal"},
    {0x9012, "OffsetTimeDigitized"},
    {0x9101, "ComponentsConfiguration"},
    {0x9102, "CompressedBitsPerPixel"},
    {0x9201, "ShutterSpeedValue"},
    {0x9202, "ApertureValue"},
    {0x9203, "BrightnessValue"},
    {0x9204, "ExposureBiasValue"},
    {0x9205, "MaxApertureValue"},
    {0x9206, "SubjectDistance"},
    {0x9207, "MeteringMode"},
    {0x9208, "LightSource"},
    {0x9209, "Flash"},
    {0x920A, "FocalLength"},
    {0x9214, "SubjectArea"},
    {0x927C, "MakerNote"},
    {0x9286, "UserComment"},
    {0x9290, "SubSecTime"},
    {0x9291, "SubSecTimeOriginal"},
    {0x9292, "SubSecTimeDigitized"},
    {0x9400, "Temperature"},
    {0x9401, "Humidity"},
    {0x9402, "Pressure"},
    {0x9403, "WaterDepth"},
    {0x9404, "Acceleration"},
    {0x9405, "CameraElevationAngle"},
    {0xA000, "FlashpixVersion"},
    {0xA001, "ColorSpace"},
    {0xA002, "PixelXDimension"},
    {0xA003, "PixelYDimension"},
    {0xA004, "RelatedSoundFile"},
    {0xA005, "InteroperabilityIFDPointer"},
    {0xA20B, "FlashEnergy"},
    {0xA20C, "SpatialFrequencyResponse"},
    {0xA20E, "FocalPlaneXResolution"},
    {0xA20F, "FocalPlaneYResolution"},
    {0xA210, "FocalPlaneResolutionUnit"},
    {0xA214, "SubjectLocation"},
    {0xA215, "ExposureIndex"},
    {0xA217, "SensingMethod"},
    {0xA300, "FileSource"},
    {0xA301, "SceneType"},
    {0xA302, "CFAPattern"},
    {0xA401, "CustomRendered"},
    {0xA402, "ExposureMode"},
    {0xA403, "WhiteBalance"},
    {0xA404, "DigitalZoomRatio"},
    {0xA405, "FocalLengthIn35mmFilm"},
    {0xA406, "SceneCaptureType"},
    {0xA407, "GainControl"},
    {0xA408, "Contrast"},
    {0xA409, "Saturation"},
    {0xA40A, "Sharpness"},
    {0xA40B, "DeviceSettingDescription"},
    {0xA40C, "SubjectDistanceRange"},
    {0xA420, "ImageUniqueID"},
    {0xA430, "CameraOwnerName"},
    {0xA431, "BodySerialNumber"},
    {0xA432, "LensSpecification"},
    {0xA433, "LensMake"},
    {0xA434, "LensModel"},
    {0xA435, "LensSerialNumber"},
    {0xA460, "CompositeImage"},
    {0xA461, "SourceImageNumberOfCompositeImage"},
    {0xA462, "SourceExposureTimesOfCompositeImage"},
    {0xA500, "Gamma"},
});

// Fields that Windows and printers add to IFD0 and the Exif IFD: Microsoft's rating, Windows
// properties and padding (Windows Imaging Component, "Photo Metadata Policy") and Epson's
// PRINT Image Matching block.
constexpr auto kVendorTags = std::to_array<NamedTag>({
    {0x4746, "Rating"},
    {0x4749, "RatingPercent"},
    {0x9C9B, "XPTitle"},
    {0x9C9C, "XPComment"},
    {0x9C9D, "XPAuthor"},
    {0x9C9E, "XPKeywords"},
    {0x9C9F, "XPSubject"},
    {0xC4A5, "PrintIM"},
    {0xEA1C, "Padding"},
    {0xEA1D, "OffsetSchema"},
});

// The GPS IFD: Exif 2.32, 4.6.6, Table 12.
constexpr auto kGpsTags = std::to_array<NamedTag>({
    {0x0000, "GPSVersionID"},       {0x0001, "GPSLatitudeRef"},
    {0x0002, "GPSLatitude"},        {0x0003, "GPSLongitudeRef"},
    {0x0004, "GPSLongitude"},       {0x0005, "GPSAltitudeRef"},
    {0x0006, "GPSAltitude"},        {0x0007, "GPSTimeStamp"},
    {0x0008, "GPSSatellites"},      {0x0009, "GPSStatus"},
    {0x000A, "GPSMeasureMode"},     {0x000B, "GPSDOP"},
    {0x000C, "GPSSpeedRef"},        {0x000D, "GPSSpeed"},
    {0x000E, "GPSTrackRef"},        {0x000F, "GPSTrack"},
    {0x0010, "GPSImgDirectionRef"}, {0x0011, "GPSImgDirection"},
    {0x0012, "GPSMapDatum"},        {0x0013, "GPSDestLatitudeRef"},
    {0x0014, "GPSDestLatitude"},    {0x0015, "GPSDestLongitudeRef"},
    {0x0016, "GPSDestLongitude"},   {0x0017, "GPSDestBearingRef"},
    {0x0018, "GPSDestBearing"},     {0x0019, "GPSDestDistanceRef"},
    {0x001A, "GPSDestDistance"},    {0x001B, "GPSProcessingMethod"},
    {0x001C, "GPSAreaInformation"}, {0x001D, "GPSDateStamp"},
    {0x001E, "GPSDifferential"},    {0x001F, "GPSHPositioningError"},
});

// The Interoperability IFD: Exif 2.32, 4.6.7, Table 13, and the fields of the DCF's
// Interoperability rules (the version and the related image file) that cameras write there.
constexpr auto kInteropTags = std::to_array<NamedTag>({
    {0x0001, "InteroperabilityIndex"},
    {0x0002, "InteroperabilityVersion"},
    {0x1000, "RelatedImageFileFormat"},
    {0x1001, "RelatedImageWidth"},
    {0x1002, "RelatedImageLength"},
});

// MakerNote entries the analysis and the codec read, under the makers' names. Each maker's
// numbering holds only for the MakerNote layout named (0: every layout of that maker); a
// sub-directory's entry is numbered parent << 16 | tag.
struct MakerNoteTag {
    // A maker code compared with TagPlace.maker. A row never matches an entry of another maker, so
    // the same tag number can carry different names under different makers.
    int32_t maker;
    // 0 matches every MakerNote layout of the maker. Any other value matches only an equal
    // TagPlace.makerNoteLayout, so the Nikon rows below give no name for a Nikon MakerNote
    // identified with another layout.
    int32_t layout;
    // Compared whole with the caller's tagNoID. A sub-directory row therefore matches only an
    // entry with the same parent in its upper 16 bits, and a top-level row only an entry with zero
    // there.
    uint32_t tag;
    std::string_view name;
};

// Packs a sub-directory entry's number into the codec's 32-bit form, with the parent in the high
// half and the tag in the low half. Example: SubEntry(0x2020, 0x0101) gives 0x20200101. Both
// arguments must fit in 16 bits: a larger tag would spill into the parent's bits, and a larger
// parent would lose its top bits in the shift.
constexpr uint32_t SubEntry(uint32_t parent, uint32_t tag) {
    return parent << 16 | tag;
}

constexpr int32_t kNikonLayoutWithTiffHeader = 3; // "Nikon\0" followed by its own TIFF header

// Scanned linearly rather than by binary search, so its rows need no order and the sortedness
// check below leaves it out. The first row whose maker, tag and layout all match gives the name,
// so if two rows could match one entry, the earlier one decides.
constexpr auto kMakerNoteTags = std::to_array<MakerNoteTag>({
    {kMakerCanon, 0, 0x0096, "InternalSerialNumber"},
    {kMakerCanon, 0, 0x009A, "AspectInfo"},
    {kMakerNikon, kNikonLayoutWithTiffHeader, 0x0002, "ISO"},
    {kMakerNikon, kNikonLayoutWithTiffHeader, 0x0011, "PreviewIFD"},
    {kMakerNikon, kNikonLayoutWithTiffHeader, 0x0016, "ImageBoundary"},
    {kMakerNikon, kNikonLayoutWithTiffHeader, 0x00A2, "ImageDataSize"},
    {kMakerNikon, kNikonLayoutWithTiffHeader, SubEntry(0x0011, 0x0201), "PreviewImageStart"},
    {kMakerNikon, kNikonLayoutWithTiffHeader, SubEntry(0x0011, 0x0202), "PreviewImageLength"},
    {kMakerSony, 0, 0x2001, "PreviewImage"},
    {kMakerSony, 0, 0xB02B, "FullImageSize"},
    {kMakerOlympus, 0, 0x0100, "ThumbnailImage"},
    {kMakerOlympus, 0, 0x2010, "Equipment"},
    {kMakerOlympus, 0, 0x2020, "CameraSettings"},
    {kMakerOlympus, 0, 0x2030, "RawDevelopment"},
    {kMakerOlympus, 0, 0x2040, "ImageProcessing"},
    {kMakerOlympus, 0, 0x2050, "FocusInfo"},
    {kMakerOlympus, 0, SubEntry(0x2020, 0x0100), "PreviewImageValid"},
    {kMakerOlympus, 0, SubEntry(0x2020, 0x0101), "PreviewImageStart"},
    {kMakerOlympus, 0, SubEntry(0x2020, 0x0102), "PreviewImageLength"},
    {kMakerOlympus, 0, SubEntry(0x2040, 0x0614), "CropWidth"},
    {kMakerOlympus, 0, SubEntry(0x2040, 0x0615), "CropHeight"},
    {kMakerEpson, 0, 0x0280, "PreviewImage"},
});

// Checks ascending order with a strict less-than, so adjacent rows with equal tags still pass; for
// such a pair Find returns the first. Being constexpr, it runs at compile time inside the
// static_assert.
constexpr bool IsSorted(std::span<const NamedTag> table) {
    return std::is_sorted(table.begin(), table.end(),
                          [](const NamedTag& a, const NamedTag& b) { return a.tag < b.tag; });
}
// Every table that Find searches is checked here, so a row added out of order fails the build
// instead of making lookups miss.
static_assert(IsSorted(kTiffTags) && IsSorted(kExifTags) && IsSorted(kVendorTags) && IsSorted(kGpsTags) &&
              IsSorted(kInteropTags));

// Binary search of a sorted table: lower_bound finds the first row whose tag is not below the
// wanted one, and equality then confirms the match. Example in the Interoperability table: 0x0002
// lands on InteroperabilityVersion and is returned, 0x0003 lands on the 0x1000 row and fails the
// equality check, and 0x2000 runs past the end.
std::string_view Find(std::span<const NamedTag> table, uint32_t tag) {
    // The predicate takes a row first and the bare number second, which is the argument order
    // lower_bound uses.
    const auto at =
        std::lower_bound(table.begin(), table.end(), tag,
                         [](const NamedTag& entry, uint32_t wanted) { return entry.tag < wanted; });
    // An empty view means no name, and TagName treats empty as not found.
    return at != table.end() && at->tag == tag ? at->name : std::string_view();
}

// Linear scan of kMakerNoteTags on the entry's maker, its full 32-bit tag number and its layout.
// Example: an Olympus entry 0x0101 in sub-directory 0x2020 arrives as 0x20200101 and matches
// PreviewImageStart whatever place.makerNoteLayout is, because those rows use layout 0. A bare
// 0x0101 from an Olympus MakerNote matches no row.
std::string_view MakerNoteName(const TagPlace& place, uint32_t tagNoID) {
    for (const MakerNoteTag& entry : kMakerNoteTags)
        if (entry.maker == place.maker && entry.tag == tagNoID &&
            (entry.layout == 0 || entry.layout == place.makerNoteLayout))
            return entry.name;
    // No row matched: the maker is not listed, the tag is not listed, or the layout differs.
    return {};
}

} // namespace

// The table set is chosen by place.ifd, because tag numbers are unique only within one kind of
// directory. For example, 0x000B is ProcessingSoftware in IFD0 but GPSDOP in the GPS IFD, and
// 0x0001 is either GPSLatitudeRef or InteroperabilityIndex. The maker and layout fields are read
// only for MakerNote entries.
std::string_view TagName(const TagPlace& place, uint32_t tagNoID) {
    switch (place.ifd) {
    case kIfd0:
    case kIfd1:
    // IFD0, IFD1 and the Exif IFD share one search through three tables in turn (TIFF, then Exif,
    // then vendor), and the first non-empty name is returned.
    case kIfdExif: {
        // The TIFF and Exif numbers do not overlap, so a field written into the other
        // directory than the standard puts it in keeps its name.
        for (const auto table : {std::span<const NamedTag>(kTiffTags), std::span<const NamedTag>(kExifTags),
                                 std::span<const NamedTag>(kVendorTags)})
            if (const std::string_view name = Find(table, tagNoID); !name.empty()) return name;
        return {};
    }
    // The GPS and Interoperability tables are searched alone, so a TIFF or Exif number written
    // into these directories gets no name.
    case kIfdGps:
        return Find(kGpsTags, tagNoID);
    case kIfdInterop:
        return Find(kInteropTags, tagNoID);
    case kIfdMakerNote:
        return MakerNoteName(place, tagNoID);
    // Any selector not listed above gets an empty name; no table is searched for it.
    default:
        return {};
    }
}

} // namespace pellvane
