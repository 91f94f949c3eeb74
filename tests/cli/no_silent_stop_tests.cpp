// What the command line says of a camera photo must not depend on how many segments pad it or on
// whether the temporary folder takes files: the limits are findings, and the verdict stays.

#include "support/Commands.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace pellvane {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const fs::path kCamera = fs::path(PELLVANE_SOURCE_DIR) / ".." / "shared" / "corpus" / "camera";

// The JSON line of one file; `prefix` goes before the command (variables, limits).
json ValidateJson(const fs::path& photo, const std::string& prefix = "") {
    const std::string out = test::RunCommand(prefix + " exec " + test::ShellQuoted(PELLVANE_VALIDATE_EXE) +
                                             " --json " + test::ShellQuoted(photo.string()) + " 2>/dev/null");
    return json::parse(out, nullptr, false);
}

std::optional<json> CodecFinding(const json& line, const std::string& rule) {
    for (const json& finding : line["codec"]["findings"])
        if (finding["rule"] == rule) return finding;
    return std::nullopt;
}

// The rows as they judge: each test, its status and the rules that decided it with their effects.
// Facts may differ where they say where something lies in the file (the EXIF segment's offset).
json Judgements(const json& rows) {
    json judged = json::array();
    for (const json& row : rows) {
        json findings = json::array();
        for (const json& finding : row["evidence"])
            findings.push_back({finding["rule"], finding["effect"]});
        judged.push_back({row["test"], row["status"], row["word"], findings});
    }
    return judged;
}

void ExpectSameVerdict(const json& line, const json& expected, bool sameLayout = true) {
    ASSERT_TRUE(line.is_object());
    EXPECT_EQ(line["status"], expected["status"]);
    EXPECT_EQ(line["class"], expected["class"]);
    EXPECT_EQ(line["message"], expected["message"]);
    EXPECT_EQ(line["description"], expected["description"]);
    if (sameLayout)
        EXPECT_EQ(line["rows"], expected["rows"]);
    else
        EXPECT_EQ(Judgements(line["rows"]), Judgements(expected["rows"]));
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// 40,000 empty APP5 segments, more than the segment list holds, before the EXIF segment or
// after it: every row, the class and the image data's hash stay those of the photo.
TEST(NoSilentStop, APhotoPaddedWithEmptySegmentsKeepsItsRowsAndImageDataHash) {
    const fs::path photo = kCamera / "Panasonic FZ20.jpg";
    if (!fs::exists(photo)) GTEST_SKIP() << "no corpus";
    test::ScopedTempFolder temp;
    const json original = ValidateJson(photo);
    ASSERT_TRUE(original.is_object());
    ASSERT_GE(original["rows"].size(), 9u);
    const std::vector<uint8_t> bytes = ReadAll(photo);
    ASSERT_EQ(bytes[3], 0xE1) << "the EXIF segment comes first";
    const size_t afterExif = 4 + (bytes[4] << 8 | bytes[5]);
    for (const size_t at : {size_t{2}, afterExif}) {
        SCOPED_TRACE(at == 2 ? "after the start of image" : "after the EXIF segment");
        std::vector<uint8_t> padded(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        for (int i = 0; i < 40000; ++i)
            padded.insert(padded.end(), {0xFF, 0xE5, 0x00, 0x02});
        padded.insert(padded.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
        const fs::path path = temp.Input("padded.jpg");
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(padded.data()), static_cast<std::streamsize>(padded.size()));

        const json line = ValidateJson(path);
        ExpectSameVerdict(line, original, false);
        EXPECT_EQ(line["codec"]["imageDataSha256"], original["codec"]["imageDataSha256"]);
        EXPECT_EQ(line["codec"]["streamSize"], original["codec"]["streamSize"]);
        EXPECT_EQ(line["codec"]["markerCount"], 32767);
        const auto limit = CodecFinding(line, "budget.segments-not-listed");
        ASSERT_TRUE(limit);
        EXPECT_EQ((*limit)["facts"]["segments"], original["codec"]["markerCount"].get<int>() + 40000 - 1)
            << "the end of image after the data is found, not walked";
        EXPECT_EQ((*limit)["facts"]["listed"], 32767);
        EXPECT_FALSE(CodecFinding(original, "budget.segments-not-listed"));
    }
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

// Every way the temporary folder can fail that can be made to fail for any user, root
// included: the verdict is the one a writable folder gives, and the folder stays empty.
TEST(NoSilentStop, ATemporaryFolderThatTakesNoFileChangesNoVerdict) {
    for (const char* name : {"Panasonic Lumix DMC-LX7.jpg", "Nikon D40.jpg"}) {
        const fs::path photo = kCamera / name;
        if (!fs::exists(photo)) GTEST_SKIP() << "no corpus";
        SCOPED_TRACE(name);
        test::ScopedTempFolder temp;
        const json expected = ValidateJson(photo);
        ASSERT_TRUE(expected.is_object());
        EXPECT_FALSE(CodecFinding(expected, "temp.files-not-written"));

        const std::string folder = test::ShellQuoted(temp.Path().string());
        const fs::path aFile = temp.Input("not-a-folder");
        std::ofstream(aFile) << "kept";
        const fs::path missing = temp.Path() / "missing";
        struct Case {
            const char* failure;
            std::string prefix;
            bool noted; // the codec's copies were refused
        };
        const Case cases[] = {
            // procfs creates no file for anyone.
            {"no file can be created", "export TEMP=/proc/self", true},
            // Files are created but no more than 4 KiB is written: as on a full disk.
            {"the folder is full", "trap '' XFSZ; ulimit -f 4; export TEMP=" + folder, true},
            // The system's folder serves instead.
            {"TEMP names a file", "export TEMP=" + test::ShellQuoted(aFile.string()), false},
            {"TEMP names no folder", "export TEMP=" + test::ShellQuoted(missing.string()), false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.failure);
            const json line = ValidateJson(photo, c.prefix + ";");
            ExpectSameVerdict(line, expected);
            const auto noted = CodecFinding(line, "temp.files-not-written");
            EXPECT_EQ(noted.has_value(), c.noted);
            if (noted) {
                EXPECT_GE((*noted)["facts"]["files"], 1);
            }
            EXPECT_TRUE(temp.LeftoverFiles().empty());
        }
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_EQ(ReadAll(aFile), (std::vector<uint8_t>{'k', 'e', 'p', 't'}));
    }
}

} // namespace
} // namespace pellvane
