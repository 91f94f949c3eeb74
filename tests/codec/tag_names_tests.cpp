// Tag names by directory: the same number names different fields in different directories,
// and a MakerNote's numbers mean something only for the maker and layout that wrote them.

#include "codec/ExifTags.h"
#include "codec/Makers.h"
#include "codec/TagNames.h"

#include <gtest/gtest.h>

namespace pellvane {
namespace {

struct NameCase {
    TagPlace place;
    uint32_t tag;
    std::string_view name; // "" for a tag that must stay unnamed
};

constexpr int32_t kNikonWithTiffHeader = 3;
constexpr int32_t kNikonOldLayout = 1;

TEST(TagNames, EachDirectoryNamesItsOwnTags) {
    const NameCase cases[] = {
        {{kIfd0}, 0x0110, "Model"},
        {{kIfd0}, 0x8769, "ExifIFDPointer"},
        {{kIfd1}, 0x0201, "JPEGInterchangeFormat"},
        {{kIfd1}, 0x0202, "JPEGInterchangeFormatLength"},
        {{kIfdExif}, 0x9003, "DateTimeOriginal"},
        {{kIfdExif}, 0x8827, "PhotographicSensitivity"},
        {{kIfdExif}, 0xA462, "SourceExposureTimesOfCompositeImage"},
        {{kIfdExif}, 0x0132, "DateTime"},  // a TIFF field written into the Exif IFD
        {{kIfd0}, 0xA403, "WhiteBalance"}, // and an Exif field written into IFD0
        {{kIfd0}, 0x9C9D, "XPAuthor"},
        {{kIfdGps}, 0x0000, "GPSVersionID"},
        {{kIfdGps}, 0x0002, "GPSLatitude"},
        {{kIfdGps}, 0x001F, "GPSHPositioningError"},
        {{kIfdInterop}, 0x0001, "InteroperabilityIndex"},
        {{kIfdInterop}, 0x0002, "InteroperabilityVersion"},
        {{kIfdInterop}, 0x1001, "RelatedImageWidth"},
        // Numbers without a field in that directory
        {{kIfdGps}, 0x0110, ""},
        {{kIfdInterop}, 0x0007, ""},
        {{kIfd0}, 0xFFFF, ""},
        {{kIfdAny}, 0x0110, ""},
        // MakerNote entries, by maker and layout
        {{kIfdMakerNote, kMakerNikon, kNikonWithTiffHeader}, 0x0016, "ImageBoundary"},
        {{kIfdMakerNote, kMakerNikon, kNikonWithTiffHeader}, 0x0002, "ISO"},
        {{kIfdMakerNote, kMakerNikon, kNikonWithTiffHeader}, 0x00A2, "ImageDataSize"},
        {{kIfdMakerNote, kMakerNikon, kNikonWithTiffHeader}, 0x0011 << 16 | 0x0201, "PreviewImageStart"},
        {{kIfdMakerNote, kMakerNikon, kNikonWithTiffHeader}, 0x0201, ""}, // only in the preview directory
        {{kIfdMakerNote, kMakerNikon, kNikonOldLayout}, 0x0002, ""},      // another meaning there
        {{kIfdMakerNote, kMakerCanon, 1}, 0x0016, ""},
        {{kIfdMakerNote, kMakerCanon, 1}, 0x0096, "InternalSerialNumber"},
        {{kIfdMakerNote, kMakerSony, 1}, 0xB02B, "FullImageSize"},
        {{kIfdMakerNote, kMakerOlympus, 1}, 0x2040 << 16 | 0x0614, "CropWidth"},
        {{kIfdMakerNote, kMakerUnknown, 0}, 0x0016, ""},
        {{kIfdExif, kMakerNikon, kNikonWithTiffHeader}, 0x0016, ""}, // the maker names no Exif field
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(TagName(c.place, c.tag), c.name)
            << "directory " << c.place.ifd << ", maker " << c.place.maker << ", tag 0x" << std::hex << c.tag;
}

} // namespace
} // namespace pellvane
