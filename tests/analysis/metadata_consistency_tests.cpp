// The metadata checks beside the fourteen tests, on files built in code and read by the real
// codec: each comparison on a file as a camera writes it and on its edit, and the disagreement
// naming both values and where each was read; then on camera pictures edited with jpegtran and
// exiftool, as a user receives them.

#include "analysis/Evidence.h"
#include "analysis/checks/ConsistencyFixture.h"
#include "analysis/further/MetadataConsistency.h"
#include "base/StatusLevel.h"
#include <cstdlib>
#include <filesystem>

namespace pellvane {
namespace {

using namespace test;

// Describes one JPEG for JpegOf to build. Tests fill it by aggregate initialization, so the braces
// map in member order: IFD0, EXIF, GPS, then IFD1. For example, {{DateTimeEntry(kShot)},
// {Original(kShot)}} fills only IFD0 and EXIF. The frame defaults to 640x480. Tiff puts `make`
// first in IFD0, so every built file names a make even when the case gives none.
struct File {
    std::vector<IfdEntry> ifd0 = {};
    std::vector<IfdEntry> exif = {};
    std::vector<IfdEntry> gps = {};
    std::vector<IfdEntry> ifd1 = {};
    std::string xmp = {};     // the packet; none when empty
    ByteArray iptc = {};      // the IPTC datasets; none when empty
    ByteArray thumbnail = {}; // a JPEG in IFD1; none when empty
    uint16_t width = 640;
    uint16_t height = 480;
    NoteMaker note = nullptr;
    std::string make = "Canon";
    ByteArray mpfImage = {}; // a second image after the picture, in an MP index; none when empty
};

// A command's argument quoted for the shell.
std::string Quoted(const std::string& argument) {
    // Every character is copied inside single quotes. Each embedded quote closes the quoting, adds
    // an escaped quote and reopens, so it's becomes 'it'\''s' and the shell sees one word.
    std::string quoted = "'";
    for (const char c : argument)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// An APP1 segment whose payload is the XMP namespace identifier, a NUL, then the packet as given.
ByteArray XmpSegment(const std::string& packet) {
    return Segment(0xE1, Concat({Text("http://ns.adobe.com/xap/1.0/"), {0}, Text(packet)}));
}

// The datasets as the Photoshop resource 0x0404 of an APP13 segment.
ByteArray IptcSegment(const ByteArray& datasets) {
    // The length is written as four big-endian bytes after the resource ID 0x0404 and two zero
    // bytes. A payload of 5 bytes gives {0,0,0,5}.
    const auto size = static_cast<uint32_t>(datasets.size());
    ByteArray resource =
        Concat({Text("Photoshop 3.0"),
                {0},
                Text("8BIM"),
                {0x04, 0x04, 0, 0},
                {uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size)},
                datasets});
    // An odd payload gets one zero byte after it so the resource ends on an even length. The
    // recorded size still counts only the datasets.
    if (size % 2 == 1) resource.push_back(0);
    return Segment(0xED, resource);
}

// One dataset of record 2: the 0x1C marker, the record and dataset numbers, a two-byte big-endian
// length, then the value. A 10-byte value gives the length bytes {0, 10}.
ByteArray IptcDatasetBytes(uint8_t dataset, const std::string& value) {
    const auto size = static_cast<uint16_t>(value.size());
    return Concat({{0x1C, 2, dataset, uint8_t(size >> 8), uint8_t(size)}, Text(value)});
}

// Builds the TIFF body of the EXIF segment, with any thumbnail appended after it.
ByteArray Tiff(const File& f) {
    // `thumbnailAt` is written only into IFD1's offset entry. A Long has a fixed width, so the
    // result's length does not depend on this value.
    auto build = [&](uint32_t thumbnailAt) {
        TiffSpec spec{false, f.ifd0, f.exif, f.gps, {}, f.ifd1, {}};
        spec.ifd0.insert(spec.ifd0.begin(), Ascii(0x010F, f.make));
        // An empty EXIF IFD gets one entry (0xA001 = 1), so the EXIF directory always holds at
        // least one entry.
        if (spec.exif.empty()) spec.exif.push_back(Short(0xA001, {1}));
        if (!f.thumbnail.empty()) {
            // A thumbnail is recorded in IFD1 by three entries: compression 6, the offset where
            // its bytes start and their length.
            spec.ifd1.push_back(Short(0x0103, {6}));
            spec.ifd1.push_back(Long(0x0201, {thumbnailAt}));
            spec.ifd1.push_back(Long(0x0202, {static_cast<uint32_t>(f.thumbnail.size())}));
        }
        // A maker note builder, when present, routes the spec through TiffWithMakerNote; otherwise
        // the plain TIFF is built.
        return f.note ? TiffWithMakerNote(spec, f.note) : BuildTiff(spec);
    };
    if (f.thumbnail.empty()) return build(0);
    // The first build measures the TIFF. The second records that length as the thumbnail offset,
    // and the thumbnail is appended there. If the TIFF is 300 bytes, IFD1 says 300 and the
    // thumbnail starts at byte 300.
    return Concat({build(static_cast<uint32_t>(build(0).size())), f.thumbnail});
}

// Writes the low `bytes` bytes of `value`, least significant first. LittleEndian(0x0102, 2) gives
// {0x02, 0x01}, and higher bytes are dropped.
ByteArray LittleEndian(uint32_t value, int bytes) {
    ByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return out;
}

// An MP index of the picture (`pictureSize` bytes) and one large thumbnail right after it; offsets
// count from the MP header at `headerAt` in the file.
ByteArray MpfSegment(uint32_t pictureSize, uint32_t imageSize, uint32_t headerAt) {
    // One 12-byte IFD entry in little-endian order: tag, format and count, then `value`. The value
    // must be exactly four bytes for the entry to keep its width.
    auto entry = [](uint16_t tag, uint16_t format, uint32_t count, const ByteArray& value) {
        return Concat({LittleEndian(tag, 2), LittleEndian(format, 2), LittleEndian(count, 4), value});
    };
    // The entry table's offset from the MP header: 8 for the header, 2 for the entry count, 36 for
    // three entries and 4 for the next-IFD offset, which is 50. It lands right after the index
    // IFD.
    constexpr uint32_t kEntriesAt = 8 + 2 + 3 * 12 + 4;
    // The APP2 payload is "MPF", a NUL, then a little-endian TIFF header whose IFD starts at 8.
    // Its three entries are the version, an image count of 2 and the 32-byte table of two 16-byte
    // image entries. Each entry holds an attribute word, a size, an offset and two zero words. The
    // first image's offset is 0. The second sits right after the picture, so its offset is
    // pictureSize - headerAt, which assumes the picture extends past the header.
    return Segment(0xE2, Concat({Text("MPF"),
                                 {0},
                                 Text("II*"),
                                 {0},
                                 LittleEndian(8, 4),
                                 LittleEndian(3, 2),
                                 entry(0xB000, 7, 4, Text("0100")),
                                 entry(0xB001, 4, 1, LittleEndian(2, 4)),
                                 entry(0xB002, 7, 32, LittleEndian(kEntriesAt, 4)),
                                 LittleEndian(0, 4),
                                 LittleEndian(0x20030000, 4),
                                 LittleEndian(pictureSize, 4),
                                 LittleEndian(0, 4),
                                 LittleEndian(0, 4),
                                 LittleEndian(0x00010002, 4),
                                 LittleEndian(imageSize, 4),
                                 LittleEndian(pictureSize - headerAt, 4),
                                 LittleEndian(0, 4)}));
}

// The EXIF segment is built once and reused in both passes, so its size is fixed before the MPF
// header's position is computed.
ByteArray JpegOf(const File& f) {
    const ByteArray exif = ExifSegment(Tiff(f));
    auto build = [&](uint32_t pictureSize) {
        JpegSpec jpeg;
        jpeg.segments = {exif};
        if (!f.mpfImage.empty()) {
            // The MPF segment directly follows SOI and the EXIF segment. The 8 covers its marker,
            // length and "MPF" with its NUL, so the header starts at 2 + exif.size() + 8.
            const auto headerAt = static_cast<uint32_t>(2 + exif.size() + 8);
            jpeg.segments.push_back(
                MpfSegment(pictureSize, static_cast<uint32_t>(f.mpfImage.size()), headerAt));
            jpeg.trailing = f.mpfImage;
        }
        // Segments go in the order EXIF, MPF, XMP, IPTC, then the frame, and any second image
        // trails the whole JPEG.
        if (!f.xmp.empty()) jpeg.segments.push_back(XmpSegment(f.xmp));
        if (!f.iptc.empty()) jpeg.segments.push_back(IptcSegment(f.iptc));
        jpeg.segments.push_back(Sof(0xC0, f.width, f.height));
        return BuildJpeg(jpeg);
    };
    // The draft's size value does not change any segment's length, so the draft and the final
    // build have the same length. The picture is everything before the trailing image. With no
    // second image, the subtraction removes 0 and the value goes unused.
    const ByteArray draft = build(0);
    return build(static_cast<uint32_t>(draft.size() - f.mpfImage.size()));
}

// A large thumbnail as a camera stores it after the picture, with EXIF of its own.
ByteArray MpfImage(std::vector<IfdEntry> ifd0, std::vector<IfdEntry> exif, uint16_t width, uint16_t height) {
    // The trailing image gets its own TIFF with only IFD0 and EXIF, and a frame of the given size.
    // No make is inserted here, so callers pass it in `ifd0` when they need it.
    TiffSpec spec{false, std::move(ifd0), std::move(exif), {}, {}, {}, {}};
    return Jpeg({ExifSegment(BuildTiff(spec)), Sof(0xC0, width, height)});
}

// A thumbnail's frame.
ByteArray ThumbnailOf(uint16_t width, uint16_t height) {
    // A JPEG holding only a frame header: enough for its width and height to be read.
    return Jpeg({Sof(0xC0, width, height)});
}

// `properties` is inserted into the attribute list of the single rdf:Description, just before the
// template's "/>".
std::string XmpWith(const std::string& properties) {
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF><rdf:Description rdf:about=\"\" " + properties +
           "/></rdf:RDF></x:xmpmeta>";
}

// The fixture holds one codec and one PictureDigest that every case in a test reuses, and a
// temporary folder for the written files.
class MetadataConsistency : public ::testing::Test {
  protected:
    Findings Run(const File& f, FurtherCheckFunction check) {
        // Each call overwrites the same picture.jpg, so a case always reads the file it just
        // built.
        return RunPath(WriteFile(temp.Input("picture.jpg"), JpegOf(f)), check);
    }
    Findings RunPath(const std::string& path, FurtherCheckFunction check) {
        // The previous case's file is closed first so the codec never answers from it.
        codec.CloseFile();
        // EXPECT rather than ASSERT: a file that fails to open is still handed to the check and
        // reported.
        EXPECT_EQ(codec.OpenFile(path, true, true), kOpenOk);
        // The frame's own size is copied into the digest so the checks can compare recorded sizes
        // against it.
        picture.width = codec.ImageWidth();
        picture.height = codec.ImageHeight();
        // No raw bytes are passed. The vector outlives the check, which runs inside this call.
        const std::vector<uint8_t> bytes;
        return check(FurtherContext{codec, picture, bytes, 5});
    }

    ScopedTempFolder temp;
    cExifCodec codec;
    PictureDigest picture;
};

// The two times are exactly 3600 seconds apart, the figure the disagreement test expects in
// secondsApart.
const char* const kShot = "2019:09:26 16:38:00";
const char* const kHourLater = "2019:09:26 17:38:00";

// An OffsetTimeOriginal entry (0x9011) carrying the given zone text.
IfdEntry OffsetOriginal(const char* zone) {
    return Ascii(0x9011, zone);
}

TEST_F(MetadataConsistency, DatesOfTheCaptureMustAgreeWhereverTheFileKeepsThem) {
    // `status` is the decided status, where nullopt means the check decided nothing. `rule` is
    // checked only when non-null.
    struct Case {
        const char* name;
        File file;
        std::optional<int16_t> status;
        const char* rule; // the deciding finding's
    };
    // A fourth brace group fills IFD1, after an empty GPS group. That is how the IFD1 file time is
    // kept at kShot while every other date moves an hour.
    const Case cases[] = {
        {"as the camera wrote them",
         {{DateTimeEntry(kShot)}, {Original(kShot), Digitized(kShot)}},
         5,
         "further.dates.agree"},
        {"the capture time rewritten alone",
         {{DateTimeEntry(kShot)}, {Original(kHourLater), Digitized(kShot)}},
         2,
         "further.dates.capture-time-moved"},
        {"the digitizing time alone differs (a phone's fixed one)",
         {{DateTimeEntry(kShot)}, {Original(kShot), Digitized("2002:12:08 12:00:00")}},
         4,
         "further.dates.digitized-time-differs"},
        {"capture and digitizing differ, no file time",
         {{}, {Original(kShot), Digitized(kHourLater)}},
         3,
         "further.dates.capture-and-digitized-differ"},
        {"the file time before the capture",
         {{DateTimeEntry(kShot)}, {Original(kHourLater)}},
         2,
         "further.dates.file-time-before-capture"},
        {"the file written a minute after a long exposure",
         {{DateTimeEntry("2019:09:26 16:39:00")}, {Original(kShot)}},
         5,
         "further.dates.agree"},
        {"the file saved again an hour later",
         {{DateTimeEntry(kHourLater)}, {Original(kShot)}},
         3,
         "further.dates.file-time-after-capture"},
        {"every EXIF date moved, IFD1's file time kept",
         {{DateTimeEntry(kHourLater)},
          {Original(kHourLater), Digitized(kHourLater)},
          {},
          {DateTimeEntry(kShot)}},
         2,
         "further.dates.copy-differs"},
        {"fractions of a second alike",
         {{DateTimeEntry(kShot)},
          {Original(kShot), Digitized(kShot), Ascii(0x9291, "02"), Ascii(0x9292, "02")}},
         5,
         "further.dates.agree"},
        {"fractions of a second differ",
         {{DateTimeEntry(kShot)},
          {Original(kShot), Digitized(kShot), Ascii(0x9291, "02"), Ascii(0x9292, "57")}},
         4,
         "further.dates.subseconds-differ"},
        {"the capture time alone: nothing to hold it against",
         {{}, {Original(kShot)}},
         std::nullopt,
         nullptr},
        {"no capture time", {{DateTimeEntry(kShot)}, {Digitized(kShot)}}, std::nullopt, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Findings findings = Run(c.file, MetadataDatesCheck);
        EXPECT_EQ(DecidedStatus(findings), c.status);
        if (c.rule) {
            // The last finding is taken as the deciding one.
            EXPECT_EQ(findings.back().rule, c.rule);
        }
    }
}

TEST_F(MetadataConsistency, CopiesInXmpIptcAndTheMakerNoteMustNameTheCaptureTime) {
    // Every EXIF date agrees at kShot, so only the XMP copy under test can disagree.
    auto withXmp = [](const std::string& properties) {
        File f{{DateTimeEntry(kShot)}, {Original(kShot), Digitized(kShot)}};
        f.xmp = XmpWith(properties);
        return f;
    };
    auto withIptc = [](const std::string& date, const std::string& time) {
        File f{{DateTimeEntry(kShot)}, {Original(kShot), Digitized(kShot)}};
        // Datasets 55 and 60 carry IPTC's date and time as given, for example "20190926" and
        // "163800+0200".
        f.iptc = Concat({IptcDatasetBytes(55, date), IptcDatasetBytes(60, time)});
        return f;
    };
    File pentax{{DateTimeEntry(kShot)}, {Original(kShot)}};
    // The maker note holds two entries in one directory. The case name gives their meaning.
    pentax.note = [](uint32_t mn) {
        MakerNoteBlock b(false, mn);
        b.Put(0, {}).Directory(0, {Undefined(0x0006, {0x07, 0xE3, 9, 26}), Undefined(0x0007, {15, 38, 0})});
        return b.Bytes();
    };
    // The make that Tiff inserts into IFD0 becomes PENTAX instead of the default Canon.
    pentax.make = "PENTAX";
    struct Case {
        const char* name;
        File file;
        int16_t status;
    };
    const Case cases[] = {
        {"XMP's copy with its zone", withXmp("exif:DateTimeOriginal=\"2019-09-26T16:38:00+02:00\""), 5},
        {"XMP's copy as an element",
         withXmp(">\n<exif:DateTimeOriginal>2019-09-26T17:38:00</exif:DateTimeOriginal"), 2},
        {"XMP's copy kept while EXIF's moved", withXmp("exif:DateTimeOriginal=\"2019-09-26T17:38:00+02:00\""),
         2},
        {"XMP's copy written in UTC", withXmp("exif:DateTimeOriginal=\"2019-09-26T14:38:00Z\""), 4},
        {"xmp:CreateDate of another day", withXmp("xmp:CreateDate=\"2019-09-27T16:38:00\""), 3},
        {"photoshop:DateCreated, a date alone, the same day", withXmp("photoshop:DateCreated=\"2019-09-26\""),
         5},
        {"IPTC's date and time", withIptc("20190926", "163800+0200"), 5},
        {"IPTC's date of another day", withIptc("20190620", "163800+0200"), 3},
        {"Pentax's own date an hour off", pentax, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecidedStatus(Run(c.file, MetadataDatesCheck)), c.status);
    }
}

// Worked cases: 16:38 at UTC+2 is 14:38 UTC on the 26th, and at UTC-10 it is 02:38 UTC on the
// 27th, so both stamps fit some zone. With +02:00 named, 17:38 UTC is three hours from the
// expected 14:38.
TEST_F(MetadataConsistency, GpsTimeMustLieWithinTheZonesOfTheCapture) {
    // The capture at 16:38 local; the GPS stamps in UTC.
    struct Case {
        const char* name;
        const char* gpsDate;
        // Held as uint32_t so a stamp far outside any hour (4000000000) can be written.
        uint32_t gpsHour;
        const char* zone; // OffsetTimeOriginal, "" for none
        int16_t status;
    };
    const Case cases[] = {
        {"UTC+2 without a zone", "2019:09:26", 14, "", 5},
        {"UTC-10 without a zone", "2019:09:27", 2, "", 5},
        {"a fix a day older (a phone's last one)", "2019:09:25", 13, "", 4},
        {"a fix years older", "2001:01:01", 0, "", 3},
        {"a fix two days after the capture", "2019:09:28", 16, "", 3},
        {"the zone named and met", "2019:09:26", 14, "+02:00", 5},
        {"the zone named and missed by three hours", "2019:09:26", 17, "+02:00", 3},
        {"a stamp that is no time of day", "2019:09:26", 4000000000, "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        File f{{DateTimeEntry(kShot)},
               {Original(kShot), Digitized(kShot)},
               {GpsDate(c.gpsDate), GpsTime(c.gpsHour, 38, {0, 1})}};
        // OffsetTimeOriginal is added only when the case's zone text has a first character.
        if (*c.zone) f.exif.push_back(OffsetOriginal(c.zone));
        EXPECT_EQ(DecidedStatus(Run(f, MetadataDatesCheck)), c.status);
    }
}

TEST_F(MetadataConsistency, DisagreementNamesBothValuesAndWhereEachWasRead) {
    const Findings findings =
        Run({{DateTimeEntry(kShot)}, {Original(kHourLater), Digitized(kShot)}}, MetadataDatesCheck);
    // Asserted first, so back() below is never taken on an empty list.
    ASSERT_FALSE(findings.empty());
    // Facts compare in order: the moved value and its tag, then the value it disagrees with, its
    // tag and the distance in seconds.
    const std::vector<Fact> expected = {{"value", std::string(kHourLater)},
                                        {"readFrom", std::string("Exif DateTimeOriginal")},
                                        {"against", std::string(kShot)},
                                        {"againstFrom", std::string("Exif DateTimeDigitized")},
                                        {"secondsApart", int64_t{3600}}};
    EXPECT_EQ(findings.back().facts, expected);
    EXPECT_EQ(
        EvidenceText(findings.back()),
        "Exif DateTimeOriginal reads 2019:09:26 17:38:00, 3600 seconds from 2019:09:26 16:38:00 in Exif "
        "DateTimeDigitized, with which the file time agrees: the capture time was moved.");
}

// PixelXDimension (0xA002) and, below, PixelYDimension (0xA003) as EXIF records them.
IfdEntry PixelX(uint32_t v) {
    return Long(0xA002, {v});
}
IfdEntry PixelY(uint32_t v) {
    return Long(0xA003, {v});
}

TEST_F(MetadataConsistency, EverySizeRecordedMustNameThePictureAndItsOrientation) {
    // The IFD lists come from the case and the frame size is set apart, so a recorded size can be
    // checked against a different frame.
    auto sized = [](std::vector<IfdEntry> ifd0, std::vector<IfdEntry> exif, uint16_t width, uint16_t height) {
        File f{std::move(ifd0), std::move(exif)};
        f.width = width;
        f.height = height;
        return f;
    };
    // A file with no size entries, whose thumbnail frame alone is checked against the picture's
    // frame.
    auto thumbnailed = [](uint16_t width, uint16_t height, uint16_t thumbWidth, uint16_t thumbHeight) {
        File f;
        f.width = width;
        f.height = height;
        f.thumbnail = ThumbnailOf(thumbWidth, thumbHeight);
        return f;
    };
    // XMP records 4000x3000 (4:3) while the frame is 1000x800 (5:4): another shape, not a scaling.
    File xmpCrop = sized({}, {}, 1000, 800);
    xmpCrop.xmp = XmpWith("tiff:ImageWidth=\"4000\" tiff:ImageLength=\"3000\"");
    File interopCrop = sized({}, {}, 1000, 800);
    // IFD0 says orientation 6 and IFD1 says 1, with EXIF and GPS left empty.
    File orientations{{Short(0x0112, {6})}, {}, {}, {Short(0x0112, {1})}};
    File xmpOrientation{{Short(0x0112, {6})}};
    xmpOrientation.xmp = XmpWith("tiff:Orientation=\"6\"");
    struct Case {
        const char* name;
        File file;
        std::optional<int16_t> status;
    };
    // 4000x2992 against 3000 rows differs by 8, the size of one coding block. A swapped 3000x4000
    // frame is a turn, and 800x600 keeps the 4:3 shape.
    const Case cases[] = {
        {"EXIF's size is the picture's", sized({}, {PixelX(4000), PixelY(3000)}, 4000, 3000), 5},
        {"within a coding block", sized({}, {PixelX(4000), PixelY(3000)}, 4000, 2992), 5},
        {"the picture turned", sized({}, {PixelX(4000), PixelY(3000)}, 3000, 4000), 3},
        {"the picture scaled", sized({}, {PixelX(4000), PixelY(3000)}, 800, 600), 3},
        {"the picture cropped", sized({}, {PixelX(4000), PixelY(3000)}, 1000, 800), 2},
        {"IFD0's size of another shape", sized({Long(0x0100, {4000}), Long(0x0101, {3000})}, {}, 1000, 800),
         2},
        {"XMP's size of another shape", xmpCrop, 2},
        {"IFD1's orientation differs", orientations, 3},
        {"XMP's orientation agrees", xmpOrientation, 5},
        {"a thumbnail of the picture's shape", thumbnailed(4000, 3000, 160, 120), 5},
        {"a 3:2 picture letterboxed into a 4:3 thumbnail", thumbnailed(3000, 2000, 160, 120), 5},
        {"a thumbnail turned against the picture", thumbnailed(3000, 4000, 160, 120), 3},
        {"a thumbnail wider than the picture", thumbnailed(1000, 800, 160, 120), 3},
        {"nothing recorded", sized({}, {}, 4000, 3000), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecidedStatus(Run(c.file, MetadataSizesCheck)), c.status);
    }
}

TEST_F(MetadataConsistency, TheCameraMustBeNamedAlikeEverywhere) {
    // Builds IFD0, EXIF and IFD1 from the lists and adds an XMP packet only when `xmp` is
    // non-empty. The make is always the default Canon.
    auto file = [](std::vector<IfdEntry> ifd0, std::vector<IfdEntry> exif, std::vector<IfdEntry> ifd1,
                   std::string xmp) {
        File f{std::move(ifd0), std::move(exif), {}, std::move(ifd1)};
        if (!xmp.empty()) f.xmp = XmpWith(xmp);
        return f;
    };
    const IfdEntry model = Ascii(0x0110, "Canon EOS 1000D");
    // IFD0 names the PowerShot A610 and the maker note's 0x0006 entry carries the given text, so
    // the test compares the model against that text.
    auto canonImageType = [](const char* text) {
        File f{{Ascii(0x0110, "Canon PowerShot A610")}};
        f.note = [text](uint32_t mn) {
            MakerNoteBlock b(false, mn);
            b.Put(0, {}).Directory(0, {Ascii(0x0006, text)});
            return b.Bytes();
        };
        return f;
    };
    struct Case {
        const char* name;
        File file;
        std::optional<int16_t> status;
    };
    const Case cases[] = {
        {"IFD1 names the same model", file({model}, {}, {Ascii(0x0110, "Canon EOS 1000D")}, ""), 5},
        {"IFD1 names another model", file({model}, {}, {Ascii(0x0110, "Canon EOS 40D")}, ""), 2},
        {"XMP's make in other letters and padding", file({model}, {}, {}, "tiff:Make=\"CANON \""), 5},
        {"XMP's model differs", file({model}, {}, {}, "tiff:Model=\"NIKON D70\""), 2},
        {"serial numbers padded and captioned alike",
         file({model}, {Ascii(0xA431, "No= 00002539")}, {}, "aux:SerialNumber=\"2539\""), 5},
        {"serial numbers differ",
         file({model}, {Ascii(0xA431, "330100138")}, {}, "aux:SerialNumber=\"380319450\""), 2},
        {"Canon's image type names the model", canonImageType("IMG:PowerShot A610 JPEG"), 5},
        {"Canon's image type names another model", canonImageType("IMG:PowerShot G11 JPEG"), 2},
        {"Canon's image type names none", canonImageType("IMG:JPEG file"), std::nullopt},
        {"named once only", file({model}, {}, {}, ""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecidedStatus(Run(c.file, CameraIdentityCheck)), c.status);
    }
}

// Camera pictures edited as a user receives them: the row of the original, then of its edit.
TEST_F(MetadataConsistency, EditsOfCameraPicturesAreCaught) {
    // The corpus directory comes from the PELLVANE_CORPUS_DIR macro at build time.
    const std::filesystem::path corpus = PELLVANE_CORPUS_DIR "/camera";
    const std::string sony = (corpus / "Sony DSC-G1.jpg").string();
    const std::string canon = (corpus / "Canon PowerShot G11.jpg").string();
    const std::string redated = temp.Input("redated.jpg").string();
    const std::string allDates = temp.Input("all-dates.jpg").string();
    const std::string turned = temp.Input("turned.jpg").string();
    // Each tool writes a new file with -o or -outfile and leaves the corpus picture untouched. The
    // edits rewrite the Canon's capture time alone, move every Sony date by one hour, and turn the
    // Canon by 90 degrees while copying all its metadata.
    const std::string commands[] = {
        "exiftool -q -q " + Quoted("-DateTimeOriginal=2015:06:01 12:00:00") + " -o " + Quoted(redated) + " " +
            Quoted(canon),
        "exiftool -q -q -AllDates+=1:0:0 -o " + Quoted(allDates) + " " + Quoted(sony),
        "jpegtran -copy all -rotate 90 -outfile " + Quoted(turned) + " " + Quoted(canon)};
    for (const std::string& command : commands)
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    struct Case {
        const char* name;
        std::string path;
        FurtherCheckFunction check;
        int16_t status;
    };
    const Case cases[] = {
        {"the Canon's dates", canon, MetadataDatesCheck, 5},
        {"its capture time rewritten", redated, MetadataDatesCheck, 2},
        {"the Sony's dates", sony, MetadataDatesCheck, 5},
        {"every EXIF date moved an hour", allDates, MetadataDatesCheck, 2},
        {"the Canon's sizes", canon, MetadataSizesCheck, 5},
        {"turned without its thumbnail", turned, MetadataSizesCheck, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops before the check if a path is missing, so the codec never opens an absent file.
        ASSERT_TRUE(std::filesystem::exists(c.path));
        EXPECT_EQ(DecidedStatus(RunPath(c.path, c.check)), c.status);
    }
}

// The camera writes its name, the capture time, the size and the orientation into the EXIF of the
// large thumbnail it stores after the picture; an editor that rewrites the picture's EXIF leaves them.
TEST_F(MetadataConsistency, TheMpfImagesRepeatWhatThePictureRecords) {
    // The main picture is a DMC-LX7 with orientation 1 and both dates at kShot. The trailing
    // image's IFD0, EXIF and frame come from the case.
    auto withImage = [](std::vector<IfdEntry> ifd0, std::vector<IfdEntry> exif, uint16_t width,
                        uint16_t height) {
        File f{{Ascii(0x0110, "DMC-LX7"), Short(0x0112, {1}), DateTimeEntry(kShot)},
               {Original(kShot), Digitized(kShot)}};
        f.make = "Panasonic";
        f.mpfImage = MpfImage(std::move(ifd0), std::move(exif), width, height);
        return f;
    };
    // The make is listed here because MpfImage builds its TIFF without the make that Tiff inserts
    // for the main picture.
    const std::vector<IfdEntry> camera = {Ascii(0x010F, "Panasonic"), Ascii(0x0110, "DMC-LX7"),
                                          Short(0x0112, {1})};
    // Records 1920x1440, a 4:3 size matching the default frame given below. A 1920x1080 frame
    // makes it another shape.
    const std::vector<IfdEntry> exif = {Original(kShot), PixelX(1920), PixelY(1440)};
    struct Case {
        const char* name;
        File file;
        FurtherCheckFunction check;
        int16_t status;
    };
    const Case cases[] = {
        {"the camera's name", withImage(camera, exif, 1920, 1440), CameraIdentityCheck, 5},
        {"the capture time", withImage(camera, exif, 1920, 1440), MetadataDatesCheck, 5},
        {"the size and orientation", withImage(camera, exif, 1920, 1440), MetadataSizesCheck, 5},
        {"another model",
         withImage({Ascii(0x010F, "Panasonic"), Ascii(0x0110, "DMC-FZ20")}, exif, 1920, 1440),
         CameraIdentityCheck, 2},
        {"the picture's capture time moved, the image's kept",
         withImage(camera, {Original(kHourLater)}, 1920, 1440), MetadataDatesCheck, 2},
        {"a size of another shape than its frame", withImage(camera, exif, 1920, 1080), MetadataSizesCheck,
         2},
        {"another orientation", withImage({Short(0x0112, {6})}, exif, 1920, 1440), MetadataSizesCheck, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecidedStatus(Run(c.file, c.check)), c.status);
    }
}

// Truncated, corrupted and fuzzed files: every check reads only what the file holds and judges on.
TEST_F(MetadataConsistency, BrokenFilesAreJudgedWithinTheirBytes) {
    // Counts the files read, so an empty or missing corpus directory cannot pass unnoticed.
    int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PELLVANE_CORPUS_DIR "/broken")) {
        SCOPED_TRACE(entry.path().filename().string());
        codec.CloseFile();
        // The open result is not checked: a broken file may fail to open or open only in part, and
        // the checks must still judge what the codec holds.
        codec.OpenFile(entry.path().string(), true, true);
        picture.width = codec.ImageWidth();
        picture.height = codec.ImageHeight();
        // One context is shared by all three checks on this file.
        const FurtherContext context{codec, picture, {}, 5};
        for (const FurtherCheckFunction check :
             {MetadataDatesCheck, MetadataSizesCheck, CameraIdentityCheck}) {
            const auto status = DecidedStatus(check(context));
            // Each check either decides nothing or gives a status between kStatusFail and
            // kStatusPass, inclusive.
            EXPECT_TRUE(!status || (*status >= kStatusFail && *status <= kStatusPass));
        }
        ++files;
    }
    // The broken corpus is expected to hold more than 50 files.
    EXPECT_GT(files, 50);
}

} // namespace
} // namespace pellvane
