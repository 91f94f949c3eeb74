// The listings of `--tags` and `--segments`, as a user reads them.

#include "cli/ValidateRun.h"
#include "codec/ExifTags.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pellvane {
namespace {

using test::RunValidate;

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A decodable picture carrying these directories.
ByteArray WithExif(const ByteArray& tiff) {
    const ByteArray picture = test::EncodeSmallJpeg(32, 24);
    const ByteArray startOfImage(picture.begin(), picture.begin() + 2);
    return test::Concat(
        {startOfImage, test::ExifSegment(tiff), ByteArray(picture.begin() + 2, picture.end())});
}

// The listing's line for a directory and a tag: "  GPS       0x0002 GPSLatitude ...".
bool Lists(const std::string& listing, const std::string& directory, const std::string& tagAndName) {
    const std::regex line("\n  " + directory + " +" + tagAndName + "(?=\\s)");
    return std::regex_search(listing, line);
}

TEST(Listings, TagsAreListedWithTheirNumberAndTheirDirectorysName) {
    test::ScopedTempFolder temp;
    test::TiffSpec spec;
    spec.ifd0 = {test::Ascii(kTagMake, "Maker"), test::Ascii(kTagModel, "Model One")};
    spec.exif = {test::Ascii(kTagDateTimeOriginal, "2024:05:06 07:08:09"), test::Short(0xA403, {0})};
    spec.gps = {test::Bytes(0x0000, {2, 3, 0, 0}), test::Ascii(0x0001, "N"),
                test::Rational(0x0002, {{48, 1}, {8, 1}, {0, 1}})};
    spec.interop = {test::Ascii(0x0001, "R98"), test::Undefined(0x0002, test::TextBytes("0100"))};
    spec.ifd1 = {test::Short(kTagCompression, {6}), test::Long(0xABCD, {1})};
    const std::string file = test::WriteFile(temp.Input("tags.jpg"), WithExif(test::BuildTiff(spec)));

    const test::ProcessRun run = RunValidate("--tags " + Quoted(file), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Lists(run.out, "IFD0", "0x010F Make"));
    EXPECT_TRUE(Lists(run.out, "IFD0", "0x0110 Model"));
    EXPECT_TRUE(Lists(run.out, "IFD0", "0x8769 ExifIFDPointer"));
    EXPECT_TRUE(Lists(run.out, "Exif", "0x9003 DateTimeOriginal"));
    EXPECT_TRUE(Lists(run.out, "Exif", "0xA403 WhiteBalance"));
    // GPS and Interoperability numbers overlap: each directory names its own.
    EXPECT_TRUE(Lists(run.out, "GPS", "0x0000 GPSVersionID"));
    EXPECT_TRUE(Lists(run.out, "GPS", "0x0001 GPSLatitudeRef"));
    EXPECT_TRUE(Lists(run.out, "GPS", "0x0002 GPSLatitude"));
    EXPECT_TRUE(Lists(run.out, "Interop", "0x0001 InteroperabilityIndex"));
    EXPECT_TRUE(Lists(run.out, "Interop", "0x0002 InteroperabilityVersion"));
    EXPECT_TRUE(Lists(run.out, "IFD1", "0x0103 Compression"));
    // A number without a name keeps its column empty; the line is still there.
    EXPECT_TRUE(Lists(run.out, "IFD1", "0xABCD +0x0000 LONG"));
}

TEST(Listings, MakerNoteEntriesTheAnalysisReadsAreNamed) {
    test::ScopedTempFolder temp;
    const std::string nikon = std::string(PELLVANE_SOURCE_DIR) + "/../shared/corpus/camera/Nikon D40.jpg";
    const test::ProcessRun run = RunValidate("--tags " + Quoted(nikon), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Lists(run.out, "MakerNote", "0x0016 ImageBoundary +0x0000 SHORT +4  0, 0, 3008, 2000"));
    EXPECT_TRUE(Lists(run.out, "MakerNote", "0x0002 ISO"));
    EXPECT_TRUE(Lists(run.out, "MakerNote", "0x00A2 ImageDataSize"));
    EXPECT_TRUE(Lists(run.out, "MakerNote", "0x0201 PreviewImageStart +0x0011"));
    EXPECT_TRUE(Lists(run.out, "MakerNote", "0x0003 +0x0000 ASCII")); // not read, not named
}

// A progressive picture is coded in several scans, each after its own Huffman tables; the
// segment list ends at the first scan, and the listing shows the others within the image data.
TEST(Listings, AProgressivePictureListsEveryScan) {
    test::ScopedTempFolder temp;
    const std::string file =
        test::WriteFile(temp.Input("progressive.jpg"), test::EncodeSmallJpeg(64, 48, true));
    const test::ProcessRun run = RunValidate("--segments " + Quoted(file), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    const test::ProcessRun json = RunValidate("--json " + Quoted(file), temp);
    const int markerCount = nlohmann::json::parse(json.out).at("codec").at("markerCount").get<int>();

    int scans = 0, numbered = 0, tablesBetweenScans = 0, lastOffset = -1;
    std::string lastName;
    // "  #  name  offset  size  identifier"; the segments' descriptions are indented further.
    const std::regex segment(R"(^  ([ 0-9-]{5})  ([A-Z][A-Z0-9]*) +(\d+) +(\d+)  .*$)");
    for (const std::string& line : Lines(run.out)) {
        std::smatch m;
        if (!std::regex_match(line, m, segment)) continue;
        const int offset = std::stoi(m[3]);
        EXPECT_GT(offset, lastOffset) << line; // in file order
        lastOffset = offset;
        lastName = m[2];
        scans += lastName == "SOS";
        const bool betweenScans = m[1].str().find('-') != std::string::npos;
        numbered += !betweenScans;
        tablesBetweenScans += betweenScans && lastName == "DHT";
    }
    EXPECT_EQ(scans, 6); // libjpeg's progression for one component
    EXPECT_GE(tablesBetweenScans, 1);
    EXPECT_EQ(lastName, "EOI");
    // The segment list the analysis reads is unchanged: only the first scan is in it.
    EXPECT_EQ(numbered, markerCount);
}

TEST(Listings, ABaselinePictureListsOneScan) {
    test::ScopedTempFolder temp;
    const std::string file = test::WriteFile(temp.Input("baseline.jpg"), test::EncodeSmallJpeg(64, 48));
    const test::ProcessRun run = RunValidate("--segments " + Quoted(file), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("(between scans)"), std::string::npos);
    EXPECT_NE(run.out.find(" SOS "), std::string::npos);
}

} // namespace
} // namespace pellvane
