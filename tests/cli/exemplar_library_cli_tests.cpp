// The exemplar library through the command line: learning photos, listing, removing, sharing
// as JSON, and the library an analysis reads. Every run has its own data folder and home, so
// that no test touches the user's own library.

#include "cli/ValidateRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace pellvane {
namespace {

namespace fs = std::filesystem;

const std::string kCorpus = std::string(PELLVANE_SOURCE_DIR) + "/../shared/corpus";
const std::string kOriginal = kCorpus + "/camera/Canon EOS 1000D.jpg"; // class 3 or above
const std::string kProcessed = kCorpus + "/edited/Photoshop (1).jpg";  // class 1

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

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

struct LibraryCommandLine : ::testing::Test {
    test::ScopedTempFolder temp;
    fs::path library = temp.Path() / "xdg" / "pellvane" / "exemplars.sqlite";

    test::ProcessRun Run(const std::string& arguments) {
        return test::RunValidate(arguments, temp,
                                 "XDG_DATA_HOME=" + Quoted((temp.Path() / "xdg").string()) +
                                     " HOME=" + Quoted((temp.Path() / "home").string()));
    }
};

TEST_F(LibraryCommandLine, LearnsOriginalsRefusesProcessedFilesAndRemoves) {
    test::ProcessRun run = Run("--learn " + Quoted(kOriginal) + " " + Quoted(kProcessed));
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
    EXPECT_EQ(Lines(run.out)[0].rfind("learned: " + kOriginal + " (exemplar 1, ", 0), 0u) << run.out;
    EXPECT_EQ(Lines(run.out)[1],
              "refused: " + kProcessed +
                  ": rated class 1: an exemplar must be a camera original (--force learns it)");
    EXPECT_NE(run.err.find("1 learned, 0 already known, 1 refused"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::exists(library));

    run = Run("--learn " + Quoted(kOriginal));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "already known: " + kOriginal + " (exemplar 1)\n");
    run = Run("--force --learn " + Quoted(kProcessed));
    EXPECT_EQ(run.status, 0) << run.err;

    run = Run("--library-list");
    ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
    EXPECT_EQ(Lines(run.out)[1].rfind("2\t", 0), 0u);
    EXPECT_NE(Lines(run.out)[1].find("\tPhotoshop (1).jpg\t"), std::string::npos) << run.out;

    run = Run("--library-remove 1");
    EXPECT_EQ(run.status, 0) << run.err;
    run = Run("--library-remove 1");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no exemplar 1"), std::string::npos) << run.err;
    EXPECT_EQ(Lines(Run("--library-list").out).size(), 1u);
}

TEST_F(LibraryCommandLine, AnalysingReadsTheLibraryAndNeverCreatesIt) {
    test::ProcessRun run = Run(Quoted(kOriginal));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(temp.Path() / "xdg"));
    // Until a first exemplar is learned there is no library, and no row or member about it.
    run = Run("--json " + Quoted(kOriginal));
    EXPECT_EQ(run.out.find("\"exemplars\""), std::string::npos);
    EXPECT_EQ(run.out.find("Reference Exemplars"), std::string::npos);
    ASSERT_EQ(Run("--learn " + Quoted(kOriginal)).status, 0);
    run = Run("--json " + Quoted(kOriginal));
    EXPECT_NE(run.out.find("\"exemplars\""), std::string::npos);
    EXPECT_NE(run.out.find("Reference Exemplars"), std::string::npos);
    fs::remove_all(temp.Path() / "xdg");
    EXPECT_EQ(Run("--library-list").status, 0);
    EXPECT_FALSE(fs::exists(temp.Path() / "xdg"));

    // A library that cannot be read does not stop the analysis, and is left as it is.
    const std::string notALibrary = (temp.Path() / "notes.txt").string();
    std::ofstream(notALibrary) << "notes\n";
    run = Run("--library " + Quoted(notALibrary) + " " + Quoted(kOriginal));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadAll(notALibrary), "notes\n");
}

TEST_F(LibraryCommandLine, AForeignOrDamagedLibraryIsNamedAndLeftAsItIs) {
    const std::string before = ReadAll(kOriginal);
    test::ProcessRun run = Run("--library " + Quoted(kOriginal) + " --learn " + Quoted(kOriginal));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "pellvane-validate: " + kOriginal + ": not an exemplar library (not an SQLite database)\n");
    EXPECT_EQ(ReadAll(kOriginal), before);
}

TEST_F(LibraryCommandLine, ExportsAndImportsTheLibrary) {
    ASSERT_EQ(Run("--force --learn " + Quoted(kOriginal) + " " + Quoted(kProcessed)).status, 0);
    const std::string exported = (temp.Path() / "shared.json").string();
    test::ProcessRun run = Run("--library-export " + Quoted(exported));
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(ReadAll(exported));
    EXPECT_EQ(json["format"], "pellvane-exemplars");
    EXPECT_EQ(json["version"], 1);
    EXPECT_EQ(json["exemplars"].size(), 2u);
    // An export is not overwritten unless --force.
    EXPECT_EQ(Run("--library-export " + Quoted(exported)).status, 1);

    const std::string other = (temp.Path() / "colleague.sqlite").string();
    run = Run("--library " + Quoted(other) + " --library-import " + Quoted(exported));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported: 2 added, 0 already known\n");
    EXPECT_EQ(Run("--library " + Quoted(other) + " --library-list --json").out, ReadAll(exported));
}

TEST_F(LibraryCommandLine, MisusedOptionsAreUsageErrors) {
    for (const std::string& arguments : std::vector<std::string>{
             "--learn", "--library-list " + Quoted(kOriginal), "--library-list --library-remove 1",
             "--library-remove EOS", "--learn --library-export x.json " + Quoted(kOriginal)}) {
        const test::ProcessRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.err.find("(--help lists the options)"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(temp.Path() / "xdg"));
}

} // namespace
} // namespace pellvane
