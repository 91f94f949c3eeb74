// The header signature and the "Reference Exemplars" row through the analysis run: a camera
// original against a library learned from it, the same file after exiftool wrote one tag, and a
// library that holds nothing of the model or only another setting of it.

#include "analysis/AnalyzeFile.h"
#include "analysis/exemplars/ExemplarComparison.h"
#include "analysis/exemplars/HeaderSignature.h"
#include "codec/cExifCodec.h"
#include "support/Commands.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace pellvane {
namespace {

const std::string kCamera = std::string(PELLVANE_CORPUS_DIR) + "/camera/Canon PowerShot A610.jpg";
constexpr const char* kRowKey = "Window.Main.Further.ReferenceExemplars";

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

HeaderSignature SignatureOfBytes(const std::vector<uint8_t>& bytes) {
    cExifCodec codec;
    EXPECT_EQ(codec.OpenBytes(bytes, true, false), kOpenOk);
    return MakeHeaderSignature(codec, bytes);
}

std::string Group(const HeaderSignature& signature, std::string_view name) {
    for (const SignatureGroup& group : signature.groups)
        if (group.name == name) return group.value;
    ADD_FAILURE() << "no group " << name;
    return "";
}

AnalysisReport Analyze(const std::string& path,
                       std::function<ExemplarSet(const std::string&, const std::string&)> of) {
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver observer;
    AnalysisSettings settings;
    settings.keepPicture = false;
    settings.exemplarsOf = std::move(of);
    return AnalyzeFile(path, codec, settings, observer);
}

// A library that holds the given exemplars for the A610 and nothing else.
auto LibraryOf(std::vector<Exemplar> exemplars) {
    return [exemplars](const std::string& make, const std::string& model) {
        ExemplarSet set{"/cases/exemplars.db", "", {}};
        if (make == "Canon" && model == "Canon PowerShot A610") set.ofModel = exemplars;
        return set;
    };
}

const ResultRow* Row(const AnalysisReport& report) {
    for (const ResultRow& row : report.furtherChecks)
        if (row.key == kRowKey) return &row;
    return nullptr;
}

Exemplar OriginalExemplar() {
    return {7, "IMG_0001.JPG", "", "2026-01-01T00:00:00Z", SignatureOfBytes(ReadBytes(kCamera))};
}

TEST(HeaderSignature, NamesItsGroupsAndLeavesOutValuesAndPictureData) {
    std::vector<uint8_t> bytes = ReadBytes(kCamera);
    const HeaderSignature original = SignatureOfBytes(bytes);
    EXPECT_EQ(original.make, "Canon");
    EXPECT_EQ(original.model, "Canon PowerShot A610");
    std::vector<std::string> names;
    for (const SignatureGroup& group : original.groups)
        names.push_back(group.name);
    EXPECT_EQ(names, (std::vector<std::string>{"quantization", "huffman", "frame", "segments", "exif-layout",
                                               "makernote-layout", "thumbnail", "mpf-layout"}));
    EXPECT_NE(Group(original, "exif-layout").find("MakerNote"), std::string::npos);
    EXPECT_NE(Group(original, "thumbnail").find("160x120"), std::string::npos);
    // Another shot of the same camera: other dates of the same length, other picture data.
    const std::string date = "2010:05:12";
    auto at = std::search(bytes.begin(), bytes.end(), date.begin(), date.end());
    ASSERT_NE(at, bytes.end());
    std::copy_n("2019:11:30", 10, at);
    for (size_t i = bytes.size() - 4000; i < bytes.size() - 2; ++i)
        if (bytes[i] != 0xFF && bytes[i] != 0x00) bytes[i] ^= 1;
    EXPECT_EQ(SignatureOfBytes(bytes), original);
}

// An application segment of `size` payload bytes: `identifier`, then zeros.
std::vector<uint8_t> ApplicationSegment(uint8_t marker, const std::string& identifier, size_t size) {
    std::vector<uint8_t> segment(4 + size, 0);
    segment[0] = 0xFF;
    segment[1] = marker;
    segment[2] = static_cast<uint8_t>((size + 2) >> 8);
    segment[3] = static_cast<uint8_t>((size + 2) & 0xFF);
    std::copy(identifier.begin(), identifier.end(), segment.begin() + 4);
    return segment;
}

// The original with `segments` put in after its first segment (the EXIF).
std::vector<uint8_t> WithSegments(const std::vector<std::vector<uint8_t>>& segments) {
    std::vector<uint8_t> bytes = ReadBytes(kCamera);
    const size_t afterExif = 4 + ((size_t{bytes[4]} << 8) | bytes[5]);
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment)
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(afterExif), segment->begin(),
                     segment->end());
    return bytes;
}

// How many segments a long payload takes (a Content Credentials store, say) follows its size, not
// the camera: two shots of one phone carried stores of three and six segments. A segment of
// another kind still shows.
TEST(HeaderSignature, ARunOfSegmentsOfOneKindReadsAsOne) {
    const auto store = [](int count) {
        return std::vector<std::vector<uint8_t>>(static_cast<size_t>(count),
                                                 ApplicationSegment(0xEB, "JP", 1000));
    };
    const std::string three = Group(SignatureOfBytes(WithSegments(store(3))), "segments");
    EXPECT_EQ(Group(SignatureOfBytes(WithSegments(store(6))), "segments"), three);
    EXPECT_NE(three.find("APP11(JP)+"), std::string::npos) << three;
    std::vector<std::vector<uint8_t>> withXmp = store(3);
    withXmp.push_back(ApplicationSegment(0xE1, "http://ns.adobe.com/xap/1.0/", 200));
    EXPECT_NE(Group(SignatureOfBytes(WithSegments(withXmp)), "segments"), three);
}

TEST(ReferenceExemplars, NoLibraryAddsNoRow) {
    const AnalysisReport report = Analyze(kCamera, nullptr);
    EXPECT_EQ(Row(report), nullptr);
    EXPECT_FALSE(report.exemplars);
    EXPECT_EQ(Group(report.headerSignature, "frame").substr(0, 19), "SOF0 8bit 2592x1944");
}

TEST(ReferenceExemplars, TheOriginalMatchesItsExemplarAndAnExiftoolRewriteDoesNot) {
    const Exemplar exemplar = OriginalExemplar();
    const AnalysisReport original = Analyze(kCamera, LibraryOf({exemplar}));
    ASSERT_NE(Row(original), nullptr);
    EXPECT_EQ(Row(original)->level, 5);
    EXPECT_EQ(Row(original)->findings.back().rule, "further.exemplars.match");
    ASSERT_TRUE(original.exemplars);
    EXPECT_TRUE(original.exemplars->matched);
    EXPECT_EQ(original.exemplars->compared, 1);
    EXPECT_EQ(original.exemplars->closest->id, 7);
    EXPECT_EQ(original.ratingClass, 5);

    // One tag written by a metadata tool: the tables stay, the layout does not.
    const test::ScopedTempFolder temp;
    const std::string edited = (temp.Path() / "edited.jpg").string();
    std::filesystem::copy_file(kCamera, edited);
    test::RunCommand("exiftool -q -overwrite_original -Artist=Someone " + test::ShellQuoted(edited));
    const AnalysisReport rewritten = Analyze(edited, LibraryOf({exemplar}));
    ASSERT_NE(Row(rewritten), nullptr);
    EXPECT_EQ(Row(rewritten)->level, 2);
    EXPECT_EQ(Row(rewritten)->findings.back().rule, "further.exemplars.layout-differs");
    ASSERT_TRUE(rewritten.exemplars);
    EXPECT_FALSE(rewritten.exemplars->matched);
    EXPECT_TRUE(rewritten.exemplars->tablesMatched);
    EXPECT_EQ(rewritten.exemplars->closest->fileName, "IMG_0001.JPG");
    const auto& differing = rewritten.exemplars->differingGroups;
    EXPECT_NE(std::find(differing.begin(), differing.end(), "exif-layout"), differing.end());
    for (const char* table : {"quantization", "huffman", "frame"})
        EXPECT_EQ(std::find(differing.begin(), differing.end(), table), differing.end()) << table;
    // The first differing group's values stand in its finding, beside the exemplar's.
    EXPECT_EQ(Row(rewritten)->findings.front().rule, "further.exemplars.group-differs");
}

// An empty library for the model, and one that holds the model only at another setting: the row is
// undecided either way and says which.
TEST(ReferenceExemplars, NoExemplarOrOtherTablesLeaveTheRowUncertain) {
    Exemplar otherSetting = OriginalExemplar();
    for (SignatureGroup& group : otherSetting.signature.groups)
        if (group.name == "quantization" || group.name == "exif-layout") group.value += " (other)";
    struct Case {
        std::vector<Exemplar> exemplars;
        std::string rule;
    };
    for (const Case& c : {Case{{}, "further.exemplars.no-exemplar"},
                          Case{{otherSetting}, "further.exemplars.settings-differ"}}) {
        const AnalysisReport report = Analyze(kCamera, LibraryOf(c.exemplars));
        ASSERT_NE(Row(report), nullptr) << c.rule;
        EXPECT_EQ(Row(report)->level, 4) << c.rule;
        EXPECT_EQ(Row(report)->findings.back().rule, c.rule);
        ASSERT_TRUE(report.exemplars);
        EXPECT_FALSE(report.exemplars->matched);
        EXPECT_FALSE(report.exemplars->tablesMatched);
    }
}

// A library that could not be read, and a file that names no camera, say so rather than pass.
TEST(ReferenceExemplars, AnUnreadableLibraryOrAFileWithoutCameraIsUncertain) {
    const Exemplar exemplar = OriginalExemplar();
    const Findings unreadable =
        ExemplarFindings(exemplar.signature, {"/cases/broken.db", "file is not a database", {exemplar}});
    ASSERT_FALSE(unreadable.empty());
    EXPECT_EQ(unreadable.back().rule, "further.exemplars.library-unreadable");
    EXPECT_EQ(unreadable.back().status, 4);
    HeaderSignature anonymous = exemplar.signature;
    anonymous.make.clear();
    anonymous.model.clear();
    const Findings noCamera = ExemplarFindings(anonymous, {"/cases/lib.db", "", {}});
    ASSERT_FALSE(noCamera.empty());
    EXPECT_EQ(noCamera.back().rule, "further.exemplars.no-camera");
    EXPECT_EQ(noCamera.back().status, 4);
}

// Whether a writer pads the EXIF to an even length shows only after a thumbnail of odd length: an
// even end agrees with either habit, an odd end padded disagrees with a model seen leaving one odd.
TEST(ReferenceExemplars, PaddingCountsOnlyWhereAnOddEndShowsTheCamerasHabit) {
    auto ending = [](const char* tail, int64_t id) {
        Exemplar exemplar{
            id, std::string("E").append(std::to_string(id)).append(".JPG"), "", "", {"Maker", "Model", {}}};
        exemplar.signature.groups = {{"quantization", "q0:1,2"},
                                     {"exif-layout", std::string("II@8 IFD0[1: 010f/2] ") + tail}};
        return exemplar;
    };
    struct Case {
        const char* file;
        std::vector<const char*> library;
        bool matched;
    };
    for (const Case& c :
         {Case{"end-padded", {"end-even"}, true}, Case{"end-padded", {"end-even", "end-odd"}, false},
          Case{"end-odd", {"end-even", "end-padded"}, false}, Case{"end-even", {"end-odd"}, true},
          Case{"end-odd", {"end-odd"}, true}, Case{"+pad end", {"end-even"}, false}}) {
        ExemplarSet set{"/cases/lib.db", "", {}};
        for (const char* tail : c.library)
            set.ofModel.push_back(ending(tail, static_cast<int64_t>(set.ofModel.size() + 1)));
        const ExemplarComparison comparison = CompareWithExemplars(ending(c.file, 0).signature, set);
        EXPECT_EQ(comparison.matched, c.matched) << c.file << " against " << c.library.back();
        EXPECT_TRUE(comparison.tablesMatched);
    }
}

} // namespace
} // namespace pellvane
