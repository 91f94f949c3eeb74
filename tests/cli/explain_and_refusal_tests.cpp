// What the command line says about a verdict and a refusal: --explain marks the finding that
// decided each row, and a refused file's refusal comes with the reason in plain words.

#include "cli/ValidateRun.h"
#include "support/Commands.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace pellvane {
namespace {

using test::ProcessRun;
using test::RunValidate;

const std::string kSample = std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";
// Its EXIF External Consistency row: two findings that set Pass, then the one that sets Fail.
const std::string kNikon = std::string(PELLVANE_SOURCE_DIR) + "/../shared/corpus/camera/Nikon D70.jpg";

ByteArray FirstBytes(const std::string& path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    ByteArray bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(std::min(count, bytes.size()));
    return bytes;
}

// A 1 x 1 PNG picture that decodes.
const ByteArray kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x78,
                        0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0xC9, 0xFE, 0x92,
                        0xEF, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

TEST(Refusals, EveryRefusedFileKeepsItsTextAndSaysWhy) {
    test::ScopedTempFolder temp;
    struct Case {
        std::string file;
        std::string error;
        std::string reason;
    };
    // The JPEG cut short inside its picture data decodes to a grey bottom with a warning only.
    const Case cases[] = {
        {temp.Input("gone.jpg").string(), "Unsupported file format!",
         "cannot be opened: No such file or directory"},
        {test::WriteFile(temp.Input("empty.jpg"), {}), "Unsupported file format!", "an empty file"},
        {test::WriteFile(temp.Input("notes.jpg"), ByteArray(100, 'x')), "Unsupported file format!",
         "not a picture"},
        {test::WriteFile(temp.Input("picture.jpg"), kPng), "Unsupported image format!",
         "a PNG picture, not a JPEG"},
        {test::WriteFile(temp.Input("cut.jpg"), FirstBytes(kSample, 120000)), "Unsupported file format!",
         "truncated at byte 120000"},
        {test::WriteFile(temp.Input("headers.jpg"), FirstBytes(kSample, 300)), "Unsupported file format!",
         "truncated at byte 300"},
    };
    for (const Case& c : cases) {
        const ProcessRun run = RunValidate("--json " + test::ShellQuoted(c.file), temp);
        EXPECT_EQ(run.status, 1) << c.file;
        const auto object = nlohmann::json::parse(run.out);
        EXPECT_EQ(object["status"], "refused") << c.file;
        EXPECT_EQ(object["error"], c.error) << c.file;
        EXPECT_EQ(object["refusal"]["text"], c.error) << c.file;
        EXPECT_EQ(object["refusal"]["reason"], c.reason) << c.file;
        // Standard error names the file with the reason.
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
    const auto analysed =
        nlohmann::json::parse(RunValidate("--json " + test::ShellQuoted(kSample), temp).out);
    EXPECT_TRUE(analysed["refusal"].is_null());
}

TEST(Refusals, TheReadableOutputKeepsTheRefusalTextAndAddsTheReason) {
    test::ScopedTempFolder temp;
    const std::string cut = test::WriteFile(temp.Input("cut.jpg"), FirstBytes(kSample, 120000));
    const ProcessRun run = RunValidate(test::ShellQuoted(cut), temp);
    EXPECT_NE(run.out.find("Not analysed: Unsupported file format! (truncated at byte 120000)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("cut.jpg: Unsupported file format! (truncated at byte 120000)"), std::string::npos)
        << run.err;
}

// The lines printed under one row by --explain.
std::vector<std::string> EvidenceUnder(const std::string& out, const std::string& caption) {
    std::istringstream text(out);
    std::vector<std::string> lines;
    bool inRow = false;
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("  " + caption + " ")) {
            inRow = true;
        } else if (inRow && line.starts_with("      ")) {
            lines.push_back(line.substr(6));
        } else if (inRow) {
            break;
        }
    }
    return lines;
}

TEST(Explain, OnlyTheFindingThatDecidedTheRowIsMarkedAsDeciding) {
    test::ScopedTempFolder temp;
    const ProcessRun run = RunValidate("--explain " + test::ShellQuoted(kNikon), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto object = nlohmann::json::parse(RunValidate("--json " + test::ShellQuoted(kNikon), temp).out);
    const nlohmann::json* row = nullptr;
    for (const auto& candidate : object["rows"])
        if (candidate["key"] == "Window.Main.Results.ExifExtConsistency") row = &candidate;
    ASSERT_NE(row, nullptr);
    const nlohmann::json& evidence = (*row)["evidence"];
    ASSERT_EQ(evidence.size(), 3u);
    EXPECT_EQ(evidence[0]["effect"], 5);
    EXPECT_EQ(evidence[1]["effect"], 5);
    EXPECT_EQ(evidence[2]["effect"], 1);

    const std::vector<std::string> lines = EvidenceUnder(run.out, (*row)["test"]);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(lines[i], "\u2022 " + evidence[i]["text"].get<std::string>());
    EXPECT_EQ(lines[2], "\u25B6 " + evidence[2]["text"].get<std::string>());
    // Every row has exactly one deciding finding.
    for (const auto& each : object["rows"]) {
        const std::vector<std::string> under = EvidenceUnder(run.out, each["test"]);
        EXPECT_EQ(std::count_if(under.begin(), under.end(),
                                [](const std::string& line) { return line.starts_with("\u25B6 "); }),
                  1)
            << each["test"];
    }
}

// The report written for a photo shows the codec's facts under readable names, the JSON key
// beside each, and coded values with their meaning.
TEST(ReportFile, CodecFactsHaveReadableNamesWithTheirKeysBeside) {
    test::ScopedTempFolder temp;
    const std::string report = temp.Input("nikon.html").string();
    ASSERT_EQ(
        RunValidate("--report " + test::ShellQuoted(report) + " " + test::ShellQuoted(kNikon), temp).status,
        0);
    std::ifstream in(report);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("<td>File type <code class=\"raw\">fileType</code></td><td>JPEG (0)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<code class=\"raw\">makerNoteByteOrder</code></td><td>big-endian, MM (1)</td>"),
              std::string::npos);
    EXPECT_NE(html.find("<code class=\"raw\">arotCount</code></td><td>0</td>"), std::string::npos);
    EXPECT_EQ(html.find("<td class=\"mono\">"), std::string::npos);
}

} // namespace
} // namespace pellvane
