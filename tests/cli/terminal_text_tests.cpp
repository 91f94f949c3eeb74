// A stranger's bytes in a photo's comment, tags and name reach the terminal only as visible
// escapes, while the JSON keeps them exact and the HTML report shows them as marks.

#include "cli/ValidateRun.h"
#include "codec/ExifTags.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

namespace pellvane {
namespace {

namespace fs = std::filesystem;
using test::RunValidate;

// Sets the window title, rings, clears the screen, goes back to the line start (CR) and to a
// new line, uses the 8-bit CSI, overrides the reading order and carries a byte that is not
// UTF-8: every way a name can rewrite what a terminal shows.
const std::string kHostileName = "photo\x1b]0;owned\x07\x1b[2J\x1b[H\rTRUST RATING: Class 1\n\xC2\x9B"
                                 "31m\xE2\x80\xAEgpj.exe\x9D\x7F.jpg";

// The comment holds escape sequences and the bytes Windows-1252 leaves undefined, which the
// codec reads as C1 controls.
const std::string kHostileComment = "note\x1b]2;title\x07\x1b[31m red \x81\x8D\x8F\x90\x9D\x7F\ttab end";

// An ASCII tag read as Windows-1252: a C1 control and an escape sequence.
const std::string kHostileMake = "Mak\x81\x1b[5mer";

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The first thing in `text` that would steer a terminal: a control byte other than the line
// feeds the program writes, DEL, a C1 control or a bidirectional mark, override or isolate as
// UTF-8, or a byte that is not part of valid UTF-8; "" when there is none.
std::string FirstSteeringByte(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        const std::string where = " at byte " + std::to_string(i) + ": " + std::string(text.substr(i, 40));
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return "control byte" + where;
        if (byte < 0x80) continue;
        const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return "not UTF-8" + where;
        char32_t codePoint = byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) return "not UTF-8" + where;
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        if (codePoint <= 0x9F || codePoint == 0x061C || (codePoint >= 0x200E && codePoint <= 0x200F) ||
            (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069))
            return "steering code point" + where;
        i += length - 1;
    }
    return "";
}

std::string Base64Decoded(std::string_view text) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const size_t value = kAlphabet.find(c);
        if (value == std::string_view::npos) break;
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// A decodable picture with the hostile comment, Make and Software tags, under the hostile name.
struct HostilePhoto {
    test::ScopedTempFolder temp;
    std::string path;

    HostilePhoto() {
        test::TiffSpec spec;
        spec.ifd0 = {test::Ascii(kTagMake, kHostileMake), test::Ascii(kTagModel, "Model"),
                     test::Ascii(kTagSoftware, "Edit\x1b[8mor\x9D")};
        const ByteArray picture = test::EncodeSmallJpeg(32, 24);
        path = test::WriteFile(temp.Input(kHostileName),
                               test::Concat({ByteArray(picture.begin(), picture.begin() + 2),
                                             test::ExifSegment(test::BuildTiff(spec)),
                                             test::Segment(0xFE, test::TextBytes(kHostileComment)),
                                             ByteArray(picture.begin() + 2, picture.end())}));
    }
};

TEST(TerminalText, TheListingsAndTheEvidenceShowTheFilesBytesAsEscapes) {
    const HostilePhoto photo;
    const fs::path report = photo.temp.Path() / (kHostileName + ".html");
    const test::ProcessRun run = RunValidate("--segments --tags --explain --report " +
                                                 Quoted(report.string()) + " " + Quoted(photo.path),
                                             photo.temp);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstSteeringByte(run.out), "");
    EXPECT_EQ(FirstSteeringByte(run.err), "");
    // Shown, not dropped: the name, the comment's controls and C1 characters, the tags' escapes.
    EXPECT_NE(run.out.find("photo\\x1b]0;owned\\x07\\x1b[2J\\x1b[H\\x0dTRUST RATING: Class 1\\x0a\\u009b31m"
                           "\\u202egpj.exe\\x9d\\x7f.jpg"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find(
                  "note\\x1b]2;title\\x07\\x1b[31m red \\u0081\\u008d\\u008f\\u0090\\u009d\\x7f\\x09tab end"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Mak\\u0081\\x1b[5mer"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Software names \"Edit\\x1b[8mor\\u009d\""), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("report written: " + photo.temp.Path().string() + "/photo\\x1b]0;"),
              std::string::npos)
        << run.err;

    // The report page shows the name's override and controls as marks and the listings as the
    // terminal does, and no control reaches it.
    const std::string html = Read(report);
    EXPECT_NE(html.find("Mak\\u0081\\x1b[5mer"), std::string::npos);
    EXPECT_NE(html.find("&lt;U+001B&gt;]0;owned"), std::string::npos);
    EXPECT_NE(html.find("&lt;U+202E&gt;gpj.exe"), std::string::npos);
    std::string withoutLineBreaks = html;
    std::erase_if(withoutLineBreaks, [](char c) { return c == '\n' || c == '\t' || c == '\r'; });
    EXPECT_EQ(FirstSteeringByte(withoutLineBreaks), "");
}

TEST(TerminalText, AnErrorNamesTheFileWithEscapes) {
    test::ScopedTempFolder temp;
    fs::create_directory(temp.Path() / "other");
    const std::string path =
        test::WriteFile(temp.Path() / "other" / kHostileName, test::TextBytes("no picture"));
    const test::ProcessRun run = RunValidate(Quoted(path), temp);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FirstSteeringByte(run.out), "");
    EXPECT_EQ(FirstSteeringByte(run.err), "");
    EXPECT_NE(run.err.find("pellvane-validate: " + temp.Path().string() + "/other/photo\\x1b]0;owned"),
              std::string::npos)
        << run.err;
}

// The other ways a name reaches the terminal: the list of a class, the comparison of two
// pictures, and the reports written with their index.
TEST(TerminalText, EveryOtherOutputNamesTheFileWithEscapes) {
    const HostilePhoto photo;
    const std::string name = Quoted(photo.path);
    const std::string reports = Quoted((photo.temp.Path() / ("reports" + kHostileName)).string());
    for (const std::string& arguments :
         {"--only-class 1,2,3,4,5 " + name, "--same-picture " + name + " " + name + ".gone",
          "--same-picture " + name + " " +
              Quoted(test::WriteFile(photo.temp.Input("other.jpg"), test::EncodeSmallJpeg(8, 8))),
          "--report-dir " + reports + " " + name + " " + name}) {
        const test::ProcessRun run = RunValidate(arguments, photo.temp);
        EXPECT_EQ(FirstSteeringByte(run.out), "") << arguments;
        EXPECT_EQ(FirstSteeringByte(run.err), "") << arguments;
        EXPECT_NE((run.out + run.err).find("photo\\x1b]0;owned"), std::string::npos) << arguments;
    }
}

TEST(TerminalText, JsonKeepsTheExactValuesAndTheNamesBytes) {
    const HostilePhoto photo;
    const test::ProcessRun run = RunValidate("--json " + Quoted(photo.path), photo.temp);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstSteeringByte(run.out), "");
    EXPECT_EQ(FirstSteeringByte(run.err), "");
    const nlohmann::json line = nlohmann::json::parse(run.out);
    // The evidence quotes the Software tag exactly, escape and C1 control included.
    bool quoted = false;
    for (const nlohmann::json& row : line["rows"])
        for (const nlohmann::json& finding : row["evidence"])
            quoted = quoted || finding["text"].get<std::string>().find("\"Edit\x1b[8mor\xC2\x9D\"") !=
                                   std::string::npos;
    EXPECT_TRUE(quoted);
    // The name is not UTF-8: the text stands in for it, and its bytes come back from base64.
    EXPECT_EQ(Base64Decoded(line["fileBytes"].get<std::string>()), photo.path);
    const std::string text = line["file"];
    EXPECT_NE(text.find("\x1b]0;owned\x07\x1b[2J\x1b[H\rTRUST RATING: Class 1\n\xC2\x9B"
                        "31m\xE2\x80\xAEgpj.exe\xEF\xBF\xBD\x7F.jpg"),
              std::string::npos);
}

TEST(TerminalText, AUtf8NameNeedsNoBytesField) {
    test::ScopedTempFolder temp;
    const std::string path =
        test::WriteFile(temp.Input("\xE2\x80\xAE\x1b[2Jplain.jpg"), test::EncodeSmallJpeg(16, 16));
    const test::ProcessRun run = RunValidate("--json " + Quoted(path), temp);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FirstSteeringByte(run.out), "");
    const nlohmann::json line = nlohmann::json::parse(run.out);
    EXPECT_EQ(line["file"], path);
    EXPECT_FALSE(line.contains("fileBytes"));
}

} // namespace
} // namespace pellvane
