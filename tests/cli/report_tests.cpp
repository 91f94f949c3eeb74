// The command line's report files and image-data comparison, checked against independent
// witnesses: sha256sum for the hashes, exiftool for a metadata-only edit, djpeg and cjpeg for a
// re-saved copy.

#include "cli/ValidateRun.h"
#include "support/Commands.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <sys/wait.h>

namespace pellvane {
namespace {

namespace fs = std::filesystem;
using test::ShellQuoted;

// Corpus root one level above the source folder; the folder test walks its camera and edited
// subfolders.
const std::string kCorpus = std::string(PELLVANE_SOURCE_DIR) + "/../shared/corpus";

// The bundled example photo; most tests here read it in place or copy it into the temporary
// folder.
std::string Sample() {
    return std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";
}

// Reads the whole file through rdbuf so binary bytes, NULs included, are kept; a file that cannot
// be opened yields an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The exit status of the command line with these arguments; its output goes to `out`.
int Validate(const std::string& arguments, const fs::path& out) {
    // The arguments go to the shell as they are, so callers quote paths themselves; stdout and
    // stderr both land in `out`, so one file holds every message a test looks for.
    const std::string command =
        std::string(PELLVANE_VALIDATE_EXE) + " " + arguments + " >" + ShellQuoted(out.string()) + " 2>&1";
    // std::system returns a wait status, not the exit code: a process killed by a signal maps to
    // -1, which never equals the 0, 1 or 2 the tests expect.
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Turns each %XY escape into the byte with hex value XY and copies other characters; for example
// "a%20b.html" becomes "a b.html", matching the file name on disk.
std::string PercentDecoded(const std::string& url) {
    std::string text;
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            text += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += url[i];
        }
    }
    return text;
}

std::string Sha256Sum(const fs::path& path) {
    // sha256sum prints the digest, then the file name; cut and substr keep only the 64 hex digits,
    // without the trailing newline.
    return test::RunCommand("sha256sum " + ShellQuoted(path.string()) + " | cut -c1-64").substr(0, 64);
}

// Each call overwrites json.txt and ignores the exit status; parse throws on output that is not
// JSON, which fails the calling test.
nlohmann::json JsonOf(const fs::path& photo, const test::ScopedTempFolder& temp) {
    const fs::path out = temp.Input("json.txt");
    Validate("--json " + ShellQuoted(photo.string()), out);
    return nlohmann::json::parse(ReadAll(out));
}

// Three copies of the sample: the original, one with only its Artist tag changed by exiftool, and
// one decoded and re-encoded at quality 92, whose compressed data differs.
TEST(ReportCommands, ImageDataHashIsTheHashOfTheStreamBytesAndSurvivesAMetadataEditOnly) {
    test::ScopedTempFolder temp;
    const fs::path original = temp.Input("original.jpg");
    const fs::path edited = temp.Input("edited.jpg");
    const fs::path resaved = temp.Input("resaved.jpg");
    fs::copy_file(Sample(), original);
    fs::copy_file(Sample(), edited);
    test::RunCommand("exiftool -q -overwrite_original -Artist='Report Test' " + ShellQuoted(edited.string()));
    test::RunCommand("djpeg " + ShellQuoted(original.string()) + " | cjpeg -quality 92 > " +
                     ShellQuoted(resaved.string()));
    // Without this guard, a missing or failed exiftool would leave two identical files and the
    // equal-hash check below would pass for the wrong reason.
    ASSERT_NE(ReadAll(original), ReadAll(edited)) << "exiftool did not edit the copy";

    const nlohmann::json codec = JsonOf(original, temp).at("codec");
    // The offset and size locate the compressed image data within the file, in bytes.
    const int64_t offset = codec.at("streamOffset"), size = codec.at("streamSize");
    // tail -c +N counts from 1, so offset + 1 starts exactly at byte `offset`: with offset 620,
    // tail -c +621; head then keeps `size` bytes, giving a hash computed outside the program.
    const std::string witness =
        test::RunCommand("tail -c +" + std::to_string(offset + 1) + " " + ShellQuoted(original.string()) +
                         " | head -c " + std::to_string(size) + " | sha256sum | cut -c1-64");
    EXPECT_EQ(codec.at("imageDataSha256"), witness.substr(0, 64));
    EXPECT_EQ(JsonOf(edited, temp).at("codec").at("imageDataSha256"), codec.at("imageDataSha256"));
    EXPECT_NE(JsonOf(resaved, temp).at("codec").at("imageDataSha256"), codec.at("imageDataSha256"));

    // --same-picture exits 0 for the same image data, 1 for different data and 2 when a file
    // cannot be opened; the three calls below check each status and its message.
    const fs::path out = temp.Input("same.txt");
    EXPECT_EQ(
        Validate("--same-picture " + ShellQuoted(original.string()) + " " + ShellQuoted(edited.string()),
                 out),
        0);
    EXPECT_NE(ReadAll(out).find("same picture"), std::string::npos) << ReadAll(out);
    EXPECT_EQ(
        Validate("--same-picture " + ShellQuoted(original.string()) + " " + ShellQuoted(resaved.string()),
                 out),
        1);
    EXPECT_NE(ReadAll(out).find("different pictures"), std::string::npos) << ReadAll(out);
    EXPECT_EQ(Validate("--same-picture " + ShellQuoted(original.string()) + " /no/such/file.jpg", out), 2);
    EXPECT_NE(ReadAll(out).find("/no/such/file.jpg: the file cannot be opened"), std::string::npos);

    // The same answers as one JSON object.
    const auto sameJson = [&](const fs::path& other) {
        // stderr is dropped here so that `out` holds only the JSON object; the lambda returns the
        // exit status together with the parsed object.
        const std::string command = std::string(PELLVANE_VALIDATE_EXE) + " --json --same-picture " +
                                    ShellQuoted(original.string()) + " " + ShellQuoted(other.string()) +
                                    " >" + ShellQuoted(out.string()) + " 2>/dev/null";
        const int raw = std::system(command.c_str());
        return std::pair{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, nlohmann::json::parse(ReadAll(out))};
    };
    const auto [sameStatus, same] = sameJson(edited);
    EXPECT_EQ(sameStatus, 0);
    EXPECT_EQ(same.at("samePicture"), true);
    // Entry 1 of "files" describes the second argument, the file compared against the original.
    EXPECT_EQ(same.at("files").at(1).at("file"), edited.string());
    EXPECT_EQ(same.at("files").at(1).at("imageDataSha256"), codec.at("imageDataSha256"));
    EXPECT_EQ(sameJson(resaved).second.at("samePicture"), false);
    const auto [unreadableStatus, unreadable] = sameJson("/no/such/file.jpg");
    EXPECT_EQ(unreadableStatus, 2);
    // For an unreadable file the answer is null rather than false, so a missing file is never
    // reported as a different picture.
    EXPECT_TRUE(unreadable.at("samePicture").is_null());
    EXPECT_EQ(unreadable.at("files").at(1).at("error"), "the file cannot be opened");
    EXPECT_TRUE(unreadable.at("files").at(1).at("imageDataSha256").is_null());
}

// The JSON names the file as found, against sha256sum and md5sum, and the program's version.
TEST(ReportCommands, JsonCarriesTheFilesSizeTimeAndHashesAndTheToolsVersion) {
    test::ScopedTempFolder temp;
    const fs::path photo = temp.Input("photo.jpg");
    fs::copy_file(Sample(), photo);
    // The time is given in UTC, so the expected "Z" timestamp does not depend on the machine's
    // time zone.
    test::RunCommand("touch -d '2021-03-04 05:06:07 UTC' " + ShellQuoted(photo.string()));
    const nlohmann::json json = JsonOf(photo, temp);
    const nlohmann::json& identity = json.at("fileIdentity");
    EXPECT_EQ(identity.at("size"), fs::file_size(photo));
    EXPECT_EQ(identity.at("modified"), "2021-03-04T05:06:07Z");
    EXPECT_EQ(identity.at("sha256"), Sha256Sum(photo));
    EXPECT_EQ(identity.at("md5"),
              test::RunCommand("md5sum " + ShellQuoted(photo.string()) + " | cut -c1-32").substr(0, 32));
    EXPECT_FALSE(json.at("tool").at("version").get<std::string>().empty());
    // gone.jpg is never created: the JSON line is still printed, with a null fileIdentity.
    const std::string gone = test::RunCommand(std::string(PELLVANE_VALIDATE_EXE) + " --json " +
                                              ShellQuoted(temp.Input("gone.jpg").string()) + " 2>/dev/null");
    EXPECT_TRUE(nlohmann::json::parse(gone).at("fileIdentity").is_null());
}

// No report stands for a file that cannot be opened: --report refuses with the reason, and
// --report-dir writes the others' reports and an index without it.
TEST(ReportCommands, NoReportIsWrittenForAFileThatCannotBeOpened) {
    test::ScopedTempFolder temp;
    const fs::path report = temp.Input("gone.html");
    const fs::path missing = temp.Input("gone.jpg");
    const fs::path out = temp.Input("out.txt");
    // Exit status 1, and nothing may exist at the report path afterwards.
    EXPECT_EQ(Validate("--report " + ShellQuoted(report.string()) + " " + ShellQuoted(missing.string()), out),
              1);
    EXPECT_FALSE(fs::exists(report));
    EXPECT_NE(ReadAll(out).find(report.string() + ": no report written: the photo cannot be read: "),
              std::string::npos)
        << ReadAll(out);

    // The reports folder does not exist beforehand; directory_iterator below throws if
    // --report-dir did not create it.
    const fs::path folder = temp.Path() / "reports";
    // One readable photo and one missing photo: the run exits 1, yet the readable photo's report
    // and the index are still written.
    EXPECT_EQ(Validate("--report-dir " + ShellQuoted(folder.string()) + " " + ShellQuoted(Sample()) + " " +
                           ShellQuoted(missing.string()),
                       out),
              1);
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written.insert(entry.path().filename().string());
    // Each report is named after its photo's stem with .html added, next to index.html.
    EXPECT_EQ(written, (std::set<std::string>{"index.html", "sample.html"}));
    EXPECT_EQ(ReadAll(folder / "index.html").find("gone"), std::string::npos);
    EXPECT_NE(ReadAll(out).find("report written: " + (folder / "sample.html").string() + "\n"),
              std::string::npos)
        << ReadAll(out);
    EXPECT_NE(ReadAll(out).find("index written: " + (folder / "index.html").string() + "\n"),
              std::string::npos);
}

// A report named .pdf is printed by Chromium; without one it is refused with the reason, and
// nothing is left under the name.
TEST(ReportCommands, ReportNamedPdfIsPrintedOrRefusedWithTheReason) {
    test::ScopedTempFolder temp;
    // A capitalised extension and a space in the name check that .PDF is recognised and that the
    // path is quoted.
    const fs::path pdf = temp.Input("Sample Report.PDF");
    const std::string arguments = "--report " + ShellQuoted(pdf.string()) + " " + ShellQuoted(Sample());
    // Unsetting PELLVANE_CHROMIUM and emptying PATH leaves no Chromium to find, whatever the
    // machine has installed.
    const test::ProcessRun without =
        test::RunValidate(arguments, temp, "env -u PELLVANE_CHROMIUM PATH=/nonexistent");
    EXPECT_EQ(without.status, 1);
    EXPECT_NE(without.err.find("a PDF report needs Chromium, which is not installed"), std::string::npos)
        << without.err;
    EXPECT_FALSE(fs::exists(pdf));

    // Everything after this needs a real chromium on PATH.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0) GTEST_SKIP() << "no chromium to print";
    const test::ProcessRun printed = test::RunValidate(arguments, temp);
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
    EXPECT_EQ(printed.err, "pellvane-validate: report written: " + pdf.string() + "\n");
    // Cutting the PDF to 10 bytes marks it: if a later run overwrote the file, its size would
    // change.
    fs::resize_file(pdf, 10);
    const test::ProcessRun again = test::RunValidate(arguments, temp);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(fs::file_size(pdf), 10u);
}

TEST(ReportCommands, ReportHoldsTheHashesRowsAndClassAndIsNeverOverwrittenWithoutForce) {
    test::ScopedTempFolder temp;
    const fs::path report = temp.Input("sample report.html");
    const fs::path out = temp.Input("out.txt");
    ASSERT_EQ(Validate("--report " + ShellQuoted(report.string()) + " " + ShellQuoted(Sample()), out), 0)
        << ReadAll(out);
    const std::string html = ReadAll(report);
    // The report must carry the file's SHA-256 and MD5 as the coreutils tools print them.
    EXPECT_NE(html.find(Sha256Sum(Sample())), std::string::npos);
    EXPECT_NE(html.find(test::RunCommand("md5sum " + ShellQuoted(Sample()) + " | cut -c1-32").substr(0, 32)),
              std::string::npos);
    const nlohmann::json json = JsonOf(Sample(), temp);
    EXPECT_NE(html.find(json.at("codec").at("imageDataSha256").get<std::string>()), std::string::npos);
    // Each text as an element's whole content.
    const auto element = [](const nlohmann::json& text) {
        // Wrapping the text in ">" and "<" only matches text that is an element's entire content,
        // not a fragment of a longer text.
        return std::string(">").append(text.get<std::string>()).append("<");
    };
    EXPECT_NE(html.find(element(json.at("title"))), std::string::npos);
    for (const nlohmann::json& row : json.at("rows"))
        EXPECT_NE(html.find(element(row.at("test"))), std::string::npos) << row.at("test");
    // Nothing outside the file: no address other than data: URIs (and the SVG namespaces).
    EXPECT_FALSE(
        std::regex_search(html, std::regex(R"re((src|href)\s*=\s*"(https?|file):)re", std::regex::icase)));
    EXPECT_NE(html.find("data:image/jpeg;base64,"), std::string::npos) << "the picture is missing";

    // A second run leaves the report as it is, unless forced.
    fs::resize_file(report, 10);
    // The report now exists (cut to 10 bytes above), so a second run without --force must exit 1
    // and leave its size at 10.
    EXPECT_EQ(Validate("--report " + ShellQuoted(report.string()) + " " + ShellQuoted(Sample()), out), 1);
    EXPECT_NE(ReadAll(out).find("exists already"), std::string::npos) << ReadAll(out);
    EXPECT_EQ(fs::file_size(report), 10u);
    // With --force the same command rewrites the report, restoring the full hashes.
    EXPECT_EQ(Validate("--force --report " + ShellQuoted(report.string()) + " " + ShellQuoted(Sample()), out),
              0);
    EXPECT_NE(ReadAll(report).find(Sha256Sum(Sample())), std::string::npos) << "--force did not rewrite it";

    // Two photos with a single --report file is a usage error, exit status 2.
    EXPECT_EQ(Validate("--report x.html " + ShellQuoted(Sample()) + " " + ShellQuoted(Sample()), out), 2);
}

// Every camera and edited picture of the corpus in one run: one report each, an index linking
// all of them, and a second run without --force that overwrites nothing.
TEST(ReportCommands, ReportFolderOverTheCorpusIndexesEveryPhotoAndOverwritesNothing) {
    test::ScopedTempFolder temp;
    const fs::path folder = temp.Path() / "reports";
    const std::string photos = ShellQuoted(kCorpus + "/camera") + " " + ShellQuoted(kCorpus + "/edited");
    const fs::path out = temp.Input("out.txt");
    // The first run's status is not checked; its result is judged below by the files it leaves.
    Validate("--jobs 2 --report-dir " + ShellQuoted(folder.string()) + " " + photos, out);

    size_t photoCount = 0;
    // Counts .jpg and .jpeg files, in any case, recursively under both folders; the reports folder
    // should hold one report for each, plus the index.
    for (const char* sub : {"/camera", "/edited"})
        for (const auto& entry : fs::recursive_directory_iterator(kCorpus + sub))
            if (std::regex_match(entry.path().extension().string(),
                                 std::regex(R"(\.jpe?g)", std::regex::icase)))
                ++photoCount;
    std::map<std::string, fs::file_time_type> written;
    for (const auto& entry : fs::directory_iterator(folder))
        written[entry.path().filename().string()] = entry.last_write_time();
    // The folder is listed flat, so this count also requires every photo to get a distinct report
    // name.
    ASSERT_EQ(written.size(), photoCount + 1) << ReadAll(out);
    // The index links every report, each name percent-encoded as a relative URL.
    const std::string index = ReadAll(folder / "index.html");
    std::set<std::string> linked;
    // Captures each href value in the index; these are percent-encoded relative URLs.
    const std::regex link(R"re(href="([^"]*)")re");
    for (auto match = std::sregex_iterator(index.begin(), index.end(), link); match != std::sregex_iterator();
         ++match)
        linked.insert(PercentDecoded((*match)[1].str()));
    std::set<std::string> reports;
    for (const auto& [name, time] : written)
        if (name != "index.html") reports.insert(name);
    // The decoded links and the report files must match exactly: no report left out, and no link
    // to a file that does not exist.
    EXPECT_EQ(linked, reports);

    // The rerun without --force must refuse with exit 1 because the reports already exist.
    EXPECT_EQ(Validate("--report-dir " + ShellQuoted(folder.string()) + " " + photos, out), 1);
    EXPECT_NE(ReadAll(out).find("exists already"), std::string::npos);
    // Unchanged modification times show that the refused run rewrote neither the reports nor the
    // index.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_EQ(entry.last_write_time(), written.at(entry.path().filename().string())) << entry.path();
    }
}

} // namespace
} // namespace pellvane
