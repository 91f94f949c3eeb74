// The conventions users of metadata tools expect of the command line: its version, CSV, a list
// of the files of some classes, progress and a closing summary on standard error, --quiet,
// and usage errors in plain words.

#include "cli/ValidateRun.h"
#include "support/Commands.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace pellvane {
namespace {

namespace fs = std::filesystem;
using test::ProcessRun;
using test::RunValidate;
using test::ShellQuoted;

std::string Example(const std::string& name) {
    return std::string(PELLVANE_SOURCE_DIR) + "/examples/" + name;
}

nlohmann::json JsonOf(const std::string& photo, const test::ScopedTempFolder& temp) {
    return nlohmann::json::parse(RunValidate("--json " + ShellQuoted(photo), temp).out);
}

// The records of a CSV text as RFC 4180 defines them: fields split at commas, quoted fields
// holding commas, doubled quotes and line breaks; records end in CR LF.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        std::string& field = records.back().back();
        if (quoted) {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            records.emplace_back(1);
        } else {
            field += c;
        }
    }
    records.pop_back(); // after the last CR LF
    return records;
}

TEST(CommandLine, VersionIsTheOneTheJsonAndTheReportName) {
    test::ScopedTempFolder temp;
    const ProcessRun run = RunValidate("--version", temp);
    EXPECT_EQ(run.status, 0);
    const nlohmann::json tool = JsonOf(Example("sample.jpg"), temp).at("tool");
    const std::string version = tool.at("version");
    EXPECT_TRUE(std::regex_match(version, std::regex(R"(\d+\.\d+\.\d+)"))) << version;
    EXPECT_EQ(tool.at("name"), "Pellvane Photo Validator");
    EXPECT_EQ(run.out,
              "pellvane-validate " + version + " (build " + tool.at("build").get<std::string>() + ")\n");

    const fs::path report = temp.Input("report.html");
    ASSERT_EQ(RunValidate(
                  "--report " + ShellQuoted(report.string()) + " " + ShellQuoted(Example("sample.jpg")), temp)
                  .status,
              0);
    std::ifstream html(report);
    std::stringstream text;
    text << html.rdbuf();
    EXPECT_NE(text.str().find(version), std::string::npos);
}

TEST(CommandLine, CaseFieldsReachTheReportAsGiven) {
    test::ScopedTempFolder temp;
    const fs::path report = temp.Input("case.html");
    const ProcessRun run =
        RunValidate("--case 2024/117 --exhibit 'A3 <left>' --examiner 'J. Doe & Partner' --report " +
                        ShellQuoted(report.string()) + " " + ShellQuoted(Example("sample.jpg")),
                    temp);
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream html(report);
    std::stringstream text;
    text << html.rdbuf();
    for (const char* shown : {"id=\"case\"", ">2024/117<", ">A3 &lt;left&gt;<", ">J. Doe &amp; Partner<"})
        EXPECT_NE(text.str().find(shown), std::string::npos) << shown;
    // Without any of them the report has no case section.
    ASSERT_EQ(RunValidate("--force --report " + ShellQuoted(report.string()) + " " +
                              ShellQuoted(Example("sample.jpg")),
                          temp)
                  .status,
              0);
    std::ifstream plain(report);
    std::stringstream plainText;
    plainText << plain.rdbuf();
    EXPECT_EQ(plainText.str().find("id=\"case\""), std::string::npos);
}

TEST(CommandLine, CsvHasAHeaderAndOneRowPerFileQuotedAsRfc4180Says) {
    test::ScopedTempFolder temp;
    const std::string awkward = temp.Input("holiday, \"best\" one.jpg").string();
    fs::copy_file(Example("sample.jpg"), awkward);
    const std::string missing = temp.Input("gone.jpg").string();
    const ProcessRun run = RunValidate("--csv " + ShellQuoted(awkward) + " " +
                                           ShellQuoted(Example("camera.jpg")) + " " + ShellQuoted(missing),
                                       temp);
    EXPECT_EQ(run.status, 1); // the missing file
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4) << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\r'), 4) << "every line ends in CR LF";
    const auto records = ParseCsv(run.out);
    ASSERT_EQ(records.size(), 4u) << run.out;
    const std::vector<std::string>& header = records[0];
    for (const auto& record : records)
        EXPECT_EQ(record.size(), header.size());
    std::map<std::string, size_t> column;
    for (size_t i = 0; i < header.size(); ++i)
        column[header[i]] = i;
    for (const char* name : {"file", "status", "class", "reason", "make", "model", "size", "modified",
                             "sha256", "md5", "imageDataSha256", "Compression Signature", "Histogram"})
        EXPECT_TRUE(column.contains(name)) << name;

    // Each row against the JSON and against independent hash programs.
    for (const auto& [row, path] : {std::pair{1u, awkward}, std::pair{2u, Example("camera.jpg")}}) {
        const std::vector<std::string>& fields = records[row];
        const nlohmann::json json = JsonOf(path, temp);
        EXPECT_EQ(fields[column["file"]], path);
        EXPECT_EQ(fields[column["status"]], "analysed");
        EXPECT_EQ(fields[column["class"]], std::to_string(json.at("class").get<int>()));
        for (const nlohmann::json& testRow : json.at("rows"))
            EXPECT_EQ(fields[column.at(testRow.at("test"))], testRow.at("word")) << testRow.at("test");
        EXPECT_EQ(fields[column["sha256"]],
                  test::RunCommand("sha256sum " + ShellQuoted(path) + " | cut -c1-64").substr(0, 64));
        EXPECT_EQ(fields[column["md5"]],
                  test::RunCommand("md5sum " + ShellQuoted(path) + " | cut -c1-32").substr(0, 32));
        EXPECT_EQ(fields[column["size"]], std::to_string(fs::file_size(path)));
        EXPECT_EQ(fields[column["imageDataSha256"]], json.at("codec").at("imageDataSha256"));
    }
    EXPECT_EQ(records[1][column["make"]], "NIKON");
    EXPECT_FALSE(records[2][column["model"]].empty());
    EXPECT_EQ(records[3][column["status"]], "refused");
    EXPECT_TRUE(records[3][column["class"]].empty());
    EXPECT_NE(records[3][column["reason"]].find("cannot be opened"), std::string::npos);
}

TEST(CommandLine, OnlyClassListsTheFilesOfThoseClasses) {
    test::ScopedTempFolder temp;
    const std::string edited = Example("sample.jpg"), camera = Example("camera.jpg"); // classes 1 and 4
    const std::string both = ShellQuoted(edited) + " " + ShellQuoted(camera);
    const ProcessRun processed = RunValidate("--only-class 1,2 " + both, temp);
    EXPECT_EQ(processed.status, 0);
    EXPECT_EQ(processed.out, edited + "\n");
    const ProcessRun json = RunValidate("--json --only-class 4,5 " + both, temp);
    EXPECT_EQ(nlohmann::json::parse(json.out).at("file"), camera);
    EXPECT_EQ(RunValidate("--only-class 3 " + both, temp).out, "");
    for (const char* wrong : {"0", "1,6", "1;2", "x", "1,,2"}) {
        const ProcessRun run = RunValidate("--only-class '" + std::string(wrong) + "' " + both, temp);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_NE(run.err.find("--only-class expects classes from 1 to 5 separated by commas"),
                  std::string::npos)
            << run.err;
    }
}

TEST(CommandLine, SummaryAndProgressGoToStandardErrorOnlyAndQuietDropsThem) {
    test::ScopedTempFolder temp;
    const std::string both = ShellQuoted(Example("sample.jpg")) + " " + ShellQuoted(Example("camera.jpg"));
    const ProcessRun one = RunValidate(ShellQuoted(Example("sample.jpg")), temp);
    const ProcessRun other = RunValidate(ShellQuoted(Example("camera.jpg")), temp);
    EXPECT_EQ(one.err, "") << "a single file needs no summary";

    const ProcessRun run = RunValidate(both, temp);
    EXPECT_EQ(run.out, one.out + other.out);
    EXPECT_EQ(run.err, "pellvane-validate: 2 files examined (class 1: 1, class 4: 1)\n");
    const ProcessRun missing = RunValidate(both + " " + ShellQuoted(temp.Input("gone.jpg").string()), temp);
    EXPECT_NE(missing.err.find("3 files examined (class 1: 1, class 4: 1, refused: 1)\n"), std::string::npos)
        << missing.err;

    const ProcessRun quiet = RunValidate("--quiet --progress " + both, temp);
    EXPECT_EQ(quiet.out, run.out);
    EXPECT_EQ(quiet.err, "");
    // Piped, progress is shown only when asked for; each count replaces the line before.
    const ProcessRun progress = RunValidate("--progress " + both, temp);
    EXPECT_EQ(progress.out, run.out);
    EXPECT_NE(progress.err.find("\r[1/2] files examined"), std::string::npos) << progress.err;
    EXPECT_NE(progress.err.find("\r[2/2] files examined"), std::string::npos) << progress.err;
    EXPECT_TRUE(progress.err.ends_with("\rpellvane-validate: 2 files examined (class 1: 1, class 4: 1)\n"))
        << progress.err;

    const std::optional<std::string> terminal = test::RunOnTerminal("", both);
    if (!terminal) GTEST_SKIP() << "no `script` to provide a terminal";
    EXPECT_NE(terminal->find("[2/2] files examined"), std::string::npos) << *terminal;
    const std::optional<std::string> without = test::RunOnTerminal("", "--no-progress " + both);
    EXPECT_EQ(without->find("files examined]"), std::string::npos);
    EXPECT_EQ(without->find("[1/2]"), std::string::npos) << *without;
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongInPlainWords) {
    test::ScopedTempFolder temp;
    const std::string photo = ShellQuoted(Example("sample.jpg"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"--same-picture " + photo + " " + photo + " " + photo,
         "--same-picture expects two files, got three"},
        {"--same-picture " + photo, "--same-picture expects two files, got one"},
        {"--jobs 0 " + photo, "--jobs expects a number from 1 to 256, got 0"},
        {"--jobs many " + photo, "--jobs expects a number from 1 to 256, got many"},
        {"--no-such-option " + photo, "unknown option: --no-such-option"},
        {"--json --csv " + photo, "--json and --csv exclude each other"},
        {"--report a.html --report-dir b " + photo, "--report and --report-dir exclude each other"},
        {"--report a.html " + photo + " " + photo, "--report expects one photo, got two"},
        {photo + " --report", "--report expects a FILE after it"},
        {"", "expects a photo or a folder to analyse, got none"},
        {"--case 17 " + photo, "--case, --exhibit and --examiner name what a report is for"},
    };
    for (const auto& [arguments, message] : cases) {
        const ProcessRun run = RunValidate(arguments, temp);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_TRUE(run.err.starts_with("pellvane-validate: " + message)) << arguments << "\n" << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace pellvane
