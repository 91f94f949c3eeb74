// The report library's pieces: text that cannot break the document, data: URIs, digests, and a
// report for a file the analysis refused.

#include "analysis/AnalysisReport.h"
#include "base/ByteDigest.h"
#include "base/Text.h"
#include "codec/mFile.h"
#include "report/CsvReport.h"
#include "report/Digest.h"
#include "report/EvidenceText.h"
#include "report/Examine.h"
#include "report/HtmlParts.h"
#include "report/HtmlReport.h"
#include "report/JsonReport.h"
#include "report/PdfPrint.h"
#include "report/ReportText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pellvane::report {
namespace {

// Views the string's bytes as unsigned without copying, so the span is valid only while text
// lives.
std::span<const uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(HtmlText, EscapesMarkupAndReplacesInvalidUtf8) {
    // Markup characters are escaped, including the single quote as &#39;. Each invalid byte of a
    // bad sequence becomes U+FFFD: the overlong pair gives two, the surrogate three, and the
    // truncated pair two. Controls and the right-to-left override appear as visible "<U+XXXX>"
    // text, while tab, CR and LF stay as they are.
    const std::pair<std::string, std::string> cases[] = {
        {"<b>\"Tom\" & 'Jerry'</b>", "&lt;b&gt;&quot;Tom&quot; &amp; &#39;Jerry&#39;&lt;/b&gt;"},
        {"Ä ü 漢字 €", "Ä ü 漢字 €"},                             // valid UTF-8 stays
        {"caf\xE9 <", "caf\xEF\xBF\xBD &lt;"},                    // a Windows-1252 byte from a file
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // a surrogate
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // cut short at the end
        {"a\xE2\x80\xAEgpj.exe", "a&lt;U+202E&gt;gpj.exe"},       // a right-to-left override
        {"\x1b[2J\x7f\xC2\x9B", "&lt;U+001B&gt;[2J&lt;U+007F&gt;&lt;U+009B&gt;"}, // controls
        {"line\tone\r\nline two", "line\tone\r\nline two"},                       // tabs and line breaks
    };
    for (const auto& [text, html] : cases)
        EXPECT_EQ(HtmlEscape(text), html) << text;
    // Spaces and parentheses are percent-encoded, so a file name can be used as a link path.
    EXPECT_EQ(UrlPathEscape("Sony Cybershot (1).html"), "Sony%20Cybershot%20%281%29.html");
}

TEST(PrintableText, SteeringCodePointsAndStrayBytesBecomeEscapes) {
    const std::pair<std::string, std::string> cases[] = {
        {"Canon EOS 5D", "Canon EOS 5D"},
        {"Ä ü 漢字 € — \u2028", "Ä ü 漢字 € — \u2028"},                        // printable UTF-8 stays
        {std::string("ASCII\0\0", 7), "ASCII"},                                // a tag's terminating zeros
        {std::string("a\0b", 3), "a\\x00b"},                                   // a zero within
        {"\x1b]0;title\x07\r\n\t", "\\x1b]0;title\\x07\\x0d\\x0a\\x09"},       // C0, line breaks too
        {"\x7f", "\\x7f"},                                                     // DEL
        {"\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0", "\\u0080\\u009b\\u009f\xC2\xA0"}, // C1; NBSP stays
        {"\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9", "\\u202a\\u202e\\u2066\\u2069"}, // bidi
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200e\\u200f\\u061c"}, // direction marks
        {"caf\xE9 \x9B\xC0\xAF\xED\xA0\x80\xE2\x82", "caf\\xe9 \\x9b\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(Printable(text), shown) << text;
}

TEST(PrintableText, AJsonLineEscapesWhatSteersATerminalAndKeepsTheValueExact) {
    // The value mixes a terminal escape, DEL, a C1 code point, bidi overrides and printable
    // non-ASCII text.
    const std::string value = "\x1b[2J \x7f \xC2\x9B \xE2\x80\xAEgpj \xE2\x81\xA6 \u00e9\u2014";
    const std::string line = JsonLine({{"file", value}});
    EXPECT_EQ(line, "{\"file\":\"\\u001b[2J \\u007f \\u009b \\u202egpj \\u2066 \u00e9\u2014\"}\n");
    // Parsing the line back gives the original value byte for byte, so the escaping loses nothing.
    EXPECT_EQ(nlohmann::json::parse(line)["file"], value);
}

TEST(HtmlText, Base64FollowsTheStandardVectors) {
    // One input byte gives two characters and "==", two bytes give three characters and "=", and
    // three give four with no padding. "\xFF\xFE" checks the '/' character of the alphabet.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}};
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Base64(Bytes(bytes)), text) << bytes;
}

TEST(Digests, MatchTheStandardVectorsAndRefuseRangesOutsideTheFile) {
    EXPECT_EQ(DigestHex(DigestKind::Sha256, Bytes("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(DigestHex(DigestKind::Md5, Bytes("abc")), "900150983cd24fb0d6963f7d28e17f72");
    const std::string sample = std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";
    const uintmax_t size = std::filesystem::file_size(sample);
    // IdentifyFile returns an optional-like result carrying size and sha256. It is empty for a
    // missing file, as checked at the end of this test.
    EXPECT_EQ(IdentifyFile(sample)->size, size);
    // Hashing the range from offset 0 over the whole size gives the same SHA-256 as the whole-file
    // identity.
    EXPECT_EQ(ImageDataSha256(sample, 0, static_cast<int64_t>(size)), IdentifyFile(sample)->sha256);
    // Each range is refused: zero length, a negative offset, a range ending one byte past the end
    // (size-4 plus 5), and one starting past the end.
    for (const auto& [offset, length] : {std::pair<int64_t, int64_t>{0, 0},
                                         {-1, 10},
                                         {static_cast<int64_t>(size) - 4, 5},
                                         {static_cast<int64_t>(size) + 1, 1}})
        EXPECT_FALSE(ImageDataSha256(sample, offset, length)) << offset << " + " << length;
    EXPECT_FALSE(IdentifyFile("/no/such/file.jpg"));
}

// A refused file has no codec model and no picture: the report still names the file, its
// hashes and the reason, and has no pictures or listings to show.
TEST(HtmlReportDocument, ARefusedFileStillGetsAWholeDocument) {
    AnalysisReport analysis;
    analysis.refused = true;
    analysis.refusal = "Unsupported <image> format!";
    const std::string sample = std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";
    const std::string html =
        HtmlReport({.examination = {sample, kFileNotOpened, &analysis, nullptr, std::nullopt},
                    .histogram = nullptr,
                    .tool = ThisTool("report_tests", 1260, true),
                    .analysedAt = std::chrono::system_clock::from_time_t(0),
                    .caseDetails = {}});
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("Unsupported &lt;image&gt; format!"), std::string::npos);
    EXPECT_NE(html.find(IdentifyFile(sample)->sha256), std::string::npos);
    // Epoch time zero is printed as UTC "1970-01-01T00:00:00Z".
    EXPECT_NE(html.find("1970-01-01T00:00:00Z"), std::string::npos);
    EXPECT_NE(html.find("external codec component"), std::string::npos);
    // Without a codec there is no codec section and no embedded JPEG picture, but the text still
    // mentions the external codec component.
    EXPECT_EQ(html.find("id=\"codec\""), std::string::npos);
    EXPECT_EQ(html.find("data:image/jpeg"), std::string::npos);
    EXPECT_NE(html.rfind("</html>"), std::string::npos);
}

// An analysis with one row whose first two findings set Pass and whose last sets Fail.
AnalysisReport RowDecidedLast() {
    AnalysisReport analysis;
    ResultRow row;
    row.caption = "EXIF External Consistency";
    row.key = "Window.Main.Results.ExifExtConsistency";
    row.level = 1;
    row.word = "Fail";
    // Two findings with the same rule, one for each recorded dimension, both with the same frame
    // of 3008 by 2000.
    for (const int64_t recorded : {2000, 3008})
        row.findings.push_back(StatusFinding("external.pixel-dimension", 5)
                                   .With("tag", "Pixel" + std::to_string(recorded))
                                   .With("recorded", recorded)
                                   .With("frameWidth", 3008)
                                   .With("frameHeight", 2000));
    // The last finding that sets a status; the tests below expect it to be the one marked
    // deciding.
    row.findings.push_back(StatusFinding("external.makernote-size", 1)
                               .With("tag", "0x0016")
                               .With("element", 2)
                               .With("recorded", 49163)
                               .With("frameWidth", 3008)
                               .With("frameHeight", 2000));
    analysis.rows.push_back(row);
    analysis.ratingClass = 1;
    analysis.title = "Class 1";
    return analysis;
}

// Builds the HTML for the sample path without opening it: no codec, no picture, epoch time, and
// case details only when given.
std::string SampleReport(const AnalysisReport& analysis, const CaseDetails& details = {}) {
    const std::string sample = std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";
    return HtmlReport({.examination = {sample, kFileNotOpened, &analysis, nullptr, std::nullopt},
                       .histogram = nullptr,
                       .tool = ThisTool("report_tests", 0, false),
                       .analysedAt = std::chrono::system_clock::from_time_t(0),
                       .caseDetails = details});
}

// Counts overlapping occurrences, the same way as the helper in the compression map tests.
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(DecidingFinding, IsMarkedOnTheLastFindingThatSetsAStatusInTheHtmlAndTheCopiedText) {
    const AnalysisReport analysis = RowDecidedLast();
    const std::string html = SampleReport(analysis);
    // Exactly one list item is marked deciding. It carries its rule in data-rule and a ▶ marker,
    // while the two earlier findings keep • bullets.
    EXPECT_EQ(Count(html, "<li class=\"deciding\""), 1u);
    EXPECT_NE(
        html.find("<li class=\"deciding\" data-rule=\"external.makernote-size\">\u25B6 MakerNote size entry"),
        std::string::npos);
    EXPECT_EQ(Count(html, "\u2022 Pixel"), 2u);

    FileSummary file;
    file.name = "photo.jpg";
    // In the text form, evidence lines are the ones indented by four spaces. They keep the
    // findings' order and use the same markers as the HTML.
    const std::string text = ReportAsText(file, analysis, {.heading = "TRUST RATING:"});
    std::istringstream lines(text);
    std::vector<std::string> evidence;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("    ")) evidence.push_back(line.substr(4));
    ASSERT_EQ(evidence.size(), 3u) << text;
    EXPECT_TRUE(evidence[0].starts_with("\u2022 Pixel2000 records 2000 pixels")) << evidence[0];
    EXPECT_TRUE(evidence[1].starts_with("\u2022 Pixel3008 records 3008 pixels")) << evidence[1];
    EXPECT_TRUE(evidence[2].starts_with("\u25B6 MakerNote size entry 0x0016")) << evidence[2];
}

TEST(HtmlReportDocument, ARefusalNamesItsReason) {
    AnalysisReport analysis;
    analysis.refused = true;
    analysis.refusal = "Unsupported file format!";
    // The reason is separate from the refusal and is escaped like any other text from the file.
    analysis.refusalReason = "truncated at byte <4096>";
    const std::string html = SampleReport(analysis);
    EXPECT_NE(html.find("Unsupported file format!"), std::string::npos);
    EXPECT_NE(html.find("truncated at byte &lt;4096&gt;"), std::string::npos);
}

// The case fields stand before the verdict, each only when given; a report without any has no
// case section and no entry for it in the contents.
TEST(HtmlReportDocument, CaseFieldsStandAtTheTopWhenGiven) {
    const AnalysisReport analysis = RowDecidedLast();
    // The exhibit is empty, so its label must not appear. The case number carries markup that must
    // be escaped.
    const std::string html =
        SampleReport(analysis, {.caseNumber = "2026/<17>", .exhibit = "", .examiner = "A. Examiner"});
    const size_t caseAt = html.find("id=\"case\"");
    ASSERT_NE(caseAt, std::string::npos);
    // The case section must come before the verdict in the document.
    EXPECT_LT(caseAt, html.find("id=\"verdict\""));
    EXPECT_NE(html.find("2026/&lt;17&gt;"), std::string::npos);
    EXPECT_NE(html.find("A. Examiner"), std::string::npos);
    EXPECT_EQ(html.find(">Exhibit<"), std::string::npos);
    EXPECT_NE(html.find("href=\"#case\""), std::string::npos);

    const std::string without = SampleReport(analysis);
    EXPECT_EQ(without.find("id=\"case\""), std::string::npos);
    EXPECT_EQ(without.find("href=\"#case\""), std::string::npos);
}

// Every section the contents list links to is in the document, and the page numbers and the
// rule that keeps collapsed listings off paper are in its print styles.
TEST(HtmlReportDocument, ContentsLinkToSectionsAndPrintNumbersThePages) {
    const std::string html = SampleReport(RowDecidedLast());
    // Each contents link to a lowercase anchor must have a matching id, and there must be at least
    // six such links.
    const std::regex link("href=\"#([a-z]+)\"");
    size_t links = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), link); it != std::sregex_iterator();
         ++it, ++links)
        EXPECT_NE(html.find("id=\"" + (*it)[1].str() + "\""), std::string::npos) << (*it)[1];
    EXPECT_GE(links, 6u);
    EXPECT_NE(html.find("counter(page)"), std::string::npos);
    // In print, a collapsed details element is hidden, so unopened listings do not reach paper.
    EXPECT_NE(html.find("details:not([open]){display:none}"), std::string::npos);
    EXPECT_NE(html.find("id=\"method\""), std::string::npos);
    // The report names the examined file by its absolute, normalised path.
    EXPECT_NE(html.find(std::filesystem::absolute(PELLVANE_SOURCE_DIR "/examples/sample.jpg")
                            .lexically_normal()
                            .string()),
              std::string::npos);
}

// Headings come from the interface language's "Report" section.
TEST(HtmlReportDocument, HeadingsSpeakTheInterfaceLanguage) {
    // Supplies only the Results heading. Returning nullopt for every other key leaves those at
    // their default English text.
    SetTextProvider([](std::string_view section, std::string_view key) -> std::optional<std::string> {
        if (section == "Report" && key == "Report.Results") return "Tests und Belege";
        return std::nullopt;
    });
    const std::string html = SampleReport(RowDecidedLast());
    // Resets the provider straight after the report is built, so later tests see the default
    // headings.
    SetTextProvider(nullptr);
    EXPECT_NE(html.find("<h2>Tests und Belege</h2>"), std::string::npos);
    EXPECT_EQ(html.find("<h2>Tests and evidence</h2>"), std::string::npos);
}

// Reads the whole file as binary into a string; a missing file gives an empty string.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A private folder to print into, removed at the end of the test.
struct PrintFolder {
    // A random suffix keeps parallel runs apart, and the destructor removes the folder with
    // everything printed into it.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("pvpdf-" + RandomName(1, 12));
    PrintFolder() { std::filesystem::create_directories(path); }
    ~PrintFolder() { std::filesystem::remove_all(path); }
};

TEST(PdfPrint, TheBrowserPrintsTheHtmlIntoThePdfAndLeavesNoTemporaryFile) {
    const std::filesystem::path printer = FindPdfPrinter();
    // The test is skipped, not failed, when no PDF printer is found.
    if (printer.empty()) GTEST_SKIP() << "chromium is not installed";
    PrintFolder folder;
    const auto pdf = folder.path / "report with spaces.pdf";
    // An older file already stands at the target, so the print must replace it.
    std::ofstream(pdf) << "an older file that the print replaces";
    // The count of live temporary files must be the same after the print as before it.
    const size_t before = LiveTempFileCount();
    const PdfOutcome outcome = PrintHtmlToPdf("<!doctype html><p>Exhibit 7</p>", pdf, printer);
    ASSERT_TRUE(outcome.written) << outcome.error;
    EXPECT_EQ(FileText(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(LiveTempFileCount(), before);
    // Readable as any file the user writes, not private as the temporary file was.
    std::ofstream(folder.path / "plain") << "x";
    // The PDF's permissions must equal those of a plain file created in the same folder.
    EXPECT_EQ(std::filesystem::status(pdf).permissions(),
              std::filesystem::status(folder.path / "plain").permissions());
}

TEST(PdfPrint, AFailedPrintSaysWhyAndWritesNothing) {
    PrintFolder folder;
    const auto pdf = folder.path / "report.pdf";
    // Three failures: an empty printer path, a program that exits with failure, and one that exits
    // with success but writes nothing. Each error must contain its phrase.
    const std::pair<std::filesystem::path, std::string> cases[] = {
        {"", "no browser"},                // none installed
        {"/bin/false", "failed to print"}, // the browser fails
        {"/bin/true", "printed nothing"},  // the browser ends without printing
    };
    for (const auto& [printer, why] : cases) {
        const PdfOutcome outcome = PrintHtmlToPdf("<p>x</p>", pdf, printer);
        EXPECT_FALSE(outcome.written) << printer;
        EXPECT_NE(outcome.error.find(why), std::string::npos) << outcome.error;
        // Nothing existed at the target beforehand, so its absence shows that no failed print left
        // a file behind.
        EXPECT_FALSE(std::filesystem::exists(pdf)) << printer;
    }
}

} // namespace
} // namespace pellvane::report

namespace pellvane::report {
namespace {

// The same whole-file read as FileText, returned as bytes for hashing.
std::vector<uint8_t> FileBytes(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A file rewritten while it is examined: the JSON object, the HTML report and the CSV row name
// the change, and every hash they print is that of the bytes judged.
TEST(ExaminedEvidence, AFileChangedWhileExaminedIsNamedInEveryFormWithTheHashesOfTheBytesJudged) {
    // The sample is copied into a unique folder, so rewriting the copy leaves the source
    // untouched.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pv-evidence-" + RandomName(1, 12));
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / "photo.jpg";
    std::filesystem::copy_file(std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg", path);
    // The bytes the examination will judge are read before anything rewrites the file.
    const std::vector<uint8_t> judged = FileBytes(path);

    cExaminer examiner;
    // The beforeRecheck hook truncates the file and writes nine other bytes. The recheck then
    // finds both its size and its modification time changed, which is the "(size, modified)" the
    // text below names.
    examiner.SetEvidenceSeams({.open = nullptr, .beforeRecheck = [&] {
                                   std::ofstream(path, std::ios::binary | std::ios::trunc) << "rewritten";
                               }});
    const FileExamination examination = examiner.Examine(path.string(), {.json = true, .forReport = true});
    const nlohmann::json& object = examination.json;
    EXPECT_EQ(object["evidence"]["changedDuringAnalysis"], true);
    EXPECT_EQ(object["evidence"]["findings"][0]["rule"], "evidence.changed-during-analysis");
    // Every identity hash is that of the bytes read before the rewrite, not of the file as it now
    // stands.
    EXPECT_EQ(object["fileIdentity"]["sha256"], HashHex(HashKind::Sha256, judged));
    EXPECT_EQ(object["fileIdentity"]["md5"], HashHex(HashKind::Md5, judged));
    EXPECT_EQ(object["fileIdentity"]["size"], judged.size());
    EXPECT_TRUE(object["codec"]["imageDataSha256"].is_string());
    // The change is reported, yet the analysis of the judged bytes still stands and is not a
    // refusal.
    EXPECT_FALSE(examination.analysis.refused);

    const std::string text = ChangedDuringAnalysisText(examination.analysis.evidence);
    EXPECT_NE(text.find("changed while it was examined (size, modified)"), std::string::npos) << text;
    const std::string html =
        HtmlReport({.examination = {path.string(), examination.openResult, &examination.analysis,
                                    &examiner.Codec(), examination.picture},
                    .histogram = &examination.histogram,
                    .tool = ThisTool("pellvane-validate", 0, false),
                    .analysedAt = {},
                    .caseDetails = {}});
    EXPECT_NE(html.find("id=\"changed-during-analysis\""), std::string::npos);
    EXPECT_NE(html.find(HashHex(HashKind::Sha256, judged)), std::string::npos);
    // The CSV row also carries the MD5 of the judged bytes.
    EXPECT_NE(CsvRow(path.string(), examination, &examiner.Codec(), std::nullopt)
                  .find(HashHex(HashKind::Md5, judged)),
              std::string::npos);
    // The examiner is closed before the folder holding the photo is removed.
    examiner.Close();
    std::filesystem::remove_all(folder);
}

// Bytes held in memory are examined where they are, and answer as the file of them does.
TEST(ExaminedEvidence, BytesInMemoryAnswerAsTheirFile) {
    const std::string sample = std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";
    const std::vector<uint8_t> bytes = FileBytes(sample);
    cExaminer examiner;
    nlohmann::json fromFile = examiner.ExamineJson(sample);
    // The name given in memory becomes the "file" member. With no file on disk there is no
    // modification time, and nothing can change during analysis.
    nlohmann::json fromBytes = examiner.ExamineBytesJson(bytes, "sample.jpg");
    EXPECT_EQ(fromBytes["file"], "sample.jpg");
    EXPECT_TRUE(fromBytes["fileIdentity"]["modified"].is_null());
    EXPECT_EQ(fromBytes["evidence"]["changedDuringAnalysis"], false);
    // Once the name and modification time are removed, every other member must equal the result
    // from the file.
    for (nlohmann::json* object : {&fromFile, &fromBytes}) {
        object->erase("file");
        (*object)["fileIdentity"].erase("modified");
    }
    EXPECT_EQ(fromBytes, fromFile);
}

} // namespace
} // namespace pellvane::report
