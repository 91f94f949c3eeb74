// The exemplar library: what it keeps, and what it does when two programs write at once, when a
// program is killed inside a write, and when the file is damaged, foreign, older or newer.

#include "analysis/exemplars/ExemplarLibrary.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pellvane {
namespace {

namespace fs = std::filesystem;

// Builds a 64-character digest-shaped string by padding the decimal form of n on the left with
// 'a'. For example, Sha(7) is 63 'a's followed by "7", and Sha(1000) is 60 'a's followed by
// "1000", so each n gives a different digest.
std::string Sha(int n) {
    std::string hex = std::to_string(n);
    return std::string(64 - hex.size(), 'a') + hex;
}

// The id of 0 is left for the library to assign. The make is always "Canon", so ExemplarsOf can
// tell exemplars apart only by model, and the "tables" group carries n plus 120 'x's so that every
// signature is distinct.
Exemplar MakeExemplar(int n, const std::string& model = "EOS 5D") {
    return {0, "IMG_" + std::to_string(n) + ".JPG", Sha(n), "2026-01-02T03:04:05Z",
            HeaderSignature{"Canon",
                            model,
                            {{"tables", "q" + std::to_string(n) + std::string(120, 'x')}, {"layout", "l"}}}};
}

// Reads the whole file as bytes so a test can check that an open left it unchanged; a missing file
// reads as an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Keeps the digests in the order List returned them, so a comparison checks both which exemplars
// are held and their order.
std::vector<std::string> Shas(const std::vector<Exemplar>& exemplars) {
    std::vector<std::string> shas;
    for (const Exemplar& exemplar : exemplars)
        shas.push_back(exemplar.sha256);
    return shas;
}

// Runs SQL on a file directly, as another program (or an older version of this one) would.
void RunSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT_EQ in a void helper only returns from this function; the calling test carries on
    // after a failed open.
    ASSERT_EQ(::sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    // sqlite3_exec runs every statement of sql in turn; any error text is shown with the failure
    // and then freed.
    EXPECT_EQ(::sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    ::sqlite3_free(error);
    ::sqlite3_close(db);
}

// Each test gets its own temporary folder; the "library" subfolder in path is not created here, so
// a test can check whether anything created it.
struct ExemplarLibrary : ::testing::Test {
    test::ScopedTempFolder temp;
    std::string path = (temp.Path() / "library" / "exemplars.sqlite").string();

    // An open problem fails the test, but the library is still returned, so later steps run
    // against it and fail on their own.
    cExemplarLibrary OpenForWriting() {
        cExemplarLibrary library;
        EXPECT_EQ(library.Open(path, LibraryAccess::Write), "");
        return library;
    }
    // A separate reader on the same file shows only what was committed to disk, not what the
    // writing object holds.
    std::vector<Exemplar> ListedAfresh() {
        cExemplarLibrary library;
        EXPECT_EQ(library.Open(path, LibraryAccess::Read), "");
        const auto listed = library.List();
        EXPECT_EQ(listed.problem, "");
        return listed.value;
    }
};

TEST_F(ExemplarLibrary, KeepsFindsAndRemovesExemplars) {
    cExemplarLibrary library = OpenForWriting();
    const LearnResult first = library.Add(MakeExemplar(1));
    EXPECT_EQ(first.outcome, LearnOutcome::Learned);
    EXPECT_EQ(library.Add(MakeExemplar(2, "EOS R5")).outcome, LearnOutcome::Learned);
    // The same file again is the same exemplar, whatever it is called now.
    Exemplar again = MakeExemplar(1);
    // Only the name differs and the digest stays Sha(1), so Add matches on the digest and hands
    // back the first exemplar's id.
    again.fileName = "copy.jpg";
    const LearnResult known = library.Add(again);
    EXPECT_EQ(known.outcome, LearnOutcome::AlreadyKnown);
    EXPECT_EQ(known.id, first.id);

    const auto ofModel = library.ExemplarsOf("Canon", "EOS 5D");
    ASSERT_EQ(ofModel.value.size(), 1u);
    const Exemplar expected = MakeExemplar(1);
    EXPECT_EQ(ofModel.value[0].signature, expected.signature);
    EXPECT_EQ(ofModel.value[0].fileName, expected.fileName);
    EXPECT_EQ(ofModel.value[0].learnedAt, expected.learnedAt);
    // Models must match exactly: "EOS" is a prefix of "EOS 5D" and still finds nothing.
    EXPECT_TRUE(library.ExemplarsOf("Canon", "EOS").value.empty());

    // Remove takes an id written as decimal text as well as a digest.
    EXPECT_EQ(library.Remove(std::to_string(first.id)).value, 1u);
    // The upper-cased digest still removes one exemplar, so the library compares digests without
    // regard to case.
    std::string upper = Sha(2);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(c));
    EXPECT_EQ(library.Remove(upper).value, 1u);
    EXPECT_EQ(library.Remove(Sha(3)).value, 0u);
    // "EOS" is neither an id nor a digest, so it is reported as a problem rather than removing
    // nothing.
    EXPECT_NE(library.Remove("EOS").problem, "");
    EXPECT_TRUE(ListedAfresh().empty());
}

TEST_F(ExemplarLibrary, ReadingNeverCreatesTheLibrary) {
    cExemplarLibrary library;
    EXPECT_NE(library.Open(path, LibraryAccess::Read), "");
    // The lookup is made before the file exists: it reports an empty set with no problem, and the
    // parent folder stays absent.
    cExemplarLookup lookup(path);
    const ExemplarSet set = lookup.Of("Canon", "EOS 5D");
    EXPECT_EQ(set.library, path);
    EXPECT_EQ(set.problem, "");
    EXPECT_TRUE(set.ofModel.empty());
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));

    // Once learned, the same lookup finds it.
    OpenForWriting().Add(MakeExemplar(1));
    // The same lookup object finds the exemplar learned later, so its earlier miss does not stick.
    EXPECT_EQ(lookup.Of("Canon", "EOS 5D").ofModel.size(), 1u);
}

TEST_F(ExemplarLibrary, ExportAndImportCarryEveryExemplar) {
    cExemplarLibrary source = OpenForWriting();
    source.Add(MakeExemplar(1));
    source.Add(MakeExemplar(2, "EOS R5"));
    const auto exported = source.ExportJson();
    ASSERT_EQ(exported.problem, "");

    cExemplarLibrary target;
    ASSERT_EQ(target.Open((temp.Path() / "other.sqlite").string(), LibraryAccess::Write), "");
    const auto imported = target.ImportJson(exported.value);
    EXPECT_EQ(imported.problem, "");
    EXPECT_EQ(imported.value.added, 2u);
    // A second import of the same export adds nothing and counts both exemplars as known.
    EXPECT_EQ(target.ImportJson(exported.value).value.known, 2u);
    const auto listed = target.List().value;
    ASSERT_EQ(listed.size(), 2u);
    // The second exemplar added is listed second, and its learnedAt keeps the exported time rather
    // than the time of import.
    EXPECT_EQ(listed[1].signature, MakeExemplar(2, "EOS R5").signature);
    EXPECT_EQ(listed[1].learnedAt, "2026-01-02T03:04:05Z");

    // A faulty export adds nothing, not even its sound exemplars.
    std::string faulty = exported.value;
    // Only the first digest is spoiled, yet the import must fail as a whole, so the sound second
    // exemplar must not land either.
    faulty.replace(faulty.find(Sha(1)), 64, "not a digest");
    cExemplarLibrary third;
    ASSERT_EQ(third.Open((temp.Path() / "third.sqlite").string(), LibraryAccess::Write), "");
    EXPECT_NE(third.ImportJson(faulty).problem, "");
    // An export of an unknown version is refused even when its list is empty.
    EXPECT_NE(third.ImportJson(R"({"format":"pellvane-exemplars","version":9,"exemplars":[]})").problem, "");
    // These are, in turn, broken JSON, fields of the wrong types, a list that is not an array, and
    // an exemplar whose digest is a number.
    for (const char* notAnExport :
         {"[1, 2", R"({"format":7,"version":"1","exemplars":[]})",
          R"({"format":"pellvane-exemplars","version":1,"exemplars":"x"})",
          R"({"format":"pellvane-exemplars","version":1,"exemplars":[{"sha256":1}]})"})
        EXPECT_NE(third.ImportJson(notAnExport).problem, "") << notAnExport;
    EXPECT_TRUE(third.List().value.empty());
}

// Two programs learning at the same time, both creating the library: every exemplar of both
// lands.
TEST_F(ExemplarLibrary, TwoWritersAtOnceBothLand) {
    // The pipe is a starting gate: each child blocks on its one-byte read until the parent writes
    // both bytes at once.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> writers;
    for (int writer = 0; writer < 2; ++writer) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char start = 0;
            // The distinct exit codes show which step failed: 3 for the gate, 2 for the open, 1
            // for an Add that did not learn.
            if (::read(go[0], &start, 1) != 1) ::_exit(3);
            cExemplarLibrary library;
            if (const std::string problem = library.Open(path, LibraryAccess::Write); !problem.empty()) {
                std::fprintf(stderr, "%s\n", problem.c_str());
                ::_exit(2);
            }
            // The digests come from writer * 1000 + n, so the writers' ranges are 0..149 and
            // 1000..1149. They never overlap, and all 300 must be learned.
            for (int n = 0; n < 150; ++n)
                if (library.Add(MakeExemplar(writer * 1000 + n)).outcome != LearnOutcome::Learned) ::_exit(1);
            ::_exit(0);
        }
        // Only the parent reaches this line, since every child ends with _exit.
        writers.push_back(pid);
    }
    // Both start together.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    for (const pid_t pid : writers) {
        int status = -1;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(go[0]);
    ::close(go[1]);
    // 300 is 2 writers times 150 exemplars, so no write was lost to the other writer.
    EXPECT_EQ(ListedAfresh().size(), 300u);
}

// A program killed inside a write: the library opens and holds what was committed, nothing of
// the write it was in.
TEST_F(ExemplarLibrary, AWriteKilledMidwayLeavesTheCommittedExemplars) {
    // The child writes to this pipe once it is inside the second write, so the parent kills it at
    // exactly that point.
    int inside[2];
    ASSERT_EQ(::pipe(inside), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        cExemplarLibrary library;
        if (!library.Open(path, LibraryAccess::Write).empty()) ::_exit(2);
        library.Add(MakeExemplar(1));
        // The hook runs inside the second Add. It signals the parent, then pauses for ever, so the
        // write is still uncommitted when SIGKILL arrives.
        library.SetInsideWrite([&] {
            if (::write(inside[1], "x", 1) != 1) ::_exit(3);
            for (;;)
                ::pause();
        });
        // If the hook never ran, the child reaches _exit(1), which the WIFSIGNALED check below
        // catches.
        library.Add(MakeExemplar(2));
        ::_exit(1);
    }
    char signal = 0;
    ASSERT_EQ(::read(inside[0], &signal, 1), 1); // the child is inside the second write
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    ::close(inside[0]);
    ::close(inside[1]);

    // Only the first exemplar, committed before the hook was set, survives the kill.
    EXPECT_EQ(Shas(ListedAfresh()), std::vector<std::string>{Sha(1)});
    // The killed program's lock is gone: the same exemplar is learned now.
    EXPECT_EQ(OpenForWriting().Add(MakeExemplar(2)).outcome, LearnOutcome::Learned);
}

TEST_F(ExemplarLibrary, ADamagedLibraryIsRefusedAndLeftAsItIs) {
    {
        cExemplarLibrary library = OpenForWriting();
        for (int n = 0; n < 100; ++n)
            library.Add(MakeExemplar(n));
    }
    {
        // The second page (where the exemplars' table starts) overwritten.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        // With 4096-byte pages this lands 8 bytes into the second page, and 2048 bytes of 0xA5 are
        // written over it.
        file.seekp(4096 + 8);
        const std::string junk(2048, '\xA5');
        file.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // The snapshot taken before both opens shows that neither reading nor writing repairs or
    // rewrites a damaged file.
    const std::string before = ReadAll(path);
    for (const LibraryAccess access : {LibraryAccess::Read, LibraryAccess::Write}) {
        cExemplarLibrary library;
        EXPECT_NE(library.Open(path, access).find("the exemplar library is damaged"), std::string::npos);
    }
    // The lookup reports the damage in its problem field instead of returning an empty set as if
    // nothing were wrong.
    const ExemplarSet set = cExemplarLookup(path).Of("Canon", "EOS 5D");
    EXPECT_NE(set.problem.find("damaged"), std::string::npos);
    EXPECT_EQ(ReadAll(path), before);
}

TEST_F(ExemplarLibrary, AForeignFileIsRefusedAndLeftAsItIs) {
    fs::create_directories(fs::path(path).parent_path());
    // The length of 29 is given because the literal holds zero bytes, which would otherwise end
    // the string early.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
    struct Case {
        const char* name;
        std::function<void()> write;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"png", [&] { std::ofstream(path, std::ios::binary) << png; }, "not an SQLite database"},
        {"text", [&] { std::ofstream(path) << "SQLite format 2 is not this\n"; }, "not an SQLite database"},
        {"another program's database",
         [&] { RunSql(path, "CREATE TABLE places(url TEXT); INSERT INTO places VALUES('x');"); },
         "an SQLite database of another program"},
        {"a newer library",
         [&] {
             // This sets the application id this library expects and a user_version of 3; a table
             // is created so the file is written out, and Open names the newer version.
             RunSql(path, "PRAGMA application_id = 1347832920; PRAGMA user_version = 3; CREATE TABLE t(x);");
         },
         "written by a newer version of this program (library version 3"},
    };
    for (const Case& c : cases) {
        // Each case starts from no file; otherwise RunSql would add to the previous case's
        // database.
        fs::remove(path);
        c.write();
        const std::string before = ReadAll(path);
        cExemplarLibrary library;
        EXPECT_NE(library.Open(path, LibraryAccess::Write).find(c.problem), std::string::npos) << c.name;
        EXPECT_EQ(ReadAll(path), before) << c.name;
    }
}

// A library of the first layout (no file names) and an SQLite file with nothing in it yet are
// both brought up to the current layout, keeping what they hold.
TEST_F(ExemplarLibrary, AnOlderLayoutIsUpdatedKeepingItsExemplars) {
    fs::create_directories(fs::path(path).parent_path());
    // This is the version-1 layout, with no file-name column; the signature groups are inserted
    // out of position order on purpose.
    RunSql(path, "PRAGMA application_id = 1347832920; PRAGMA user_version = 1;"
                 "CREATE TABLE exemplars(id INTEGER PRIMARY KEY, sha256 TEXT NOT NULL UNIQUE, "
                 "learned_at TEXT NOT NULL, make TEXT NOT NULL, model TEXT NOT NULL);"
                 "CREATE TABLE signature_groups(exemplar_id INTEGER NOT NULL, position INTEGER NOT NULL, "
                 "name TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY(exemplar_id, position));"
                 "INSERT INTO exemplars VALUES(7, '" +
                     Sha(7) +
                     "', '2020-05-06T07:08:09Z', 'Nikon', 'D850');"
                     "INSERT INTO signature_groups VALUES(7, 1, 'b', '2'), (7, 0, 'a', '1');");
    // Opening for writing brings the file up to the current layout and keeps the existing id 7.
    cExemplarLibrary library = OpenForWriting();
    const auto found = library.ExemplarsOf("Nikon", "D850");
    ASSERT_EQ(found.value.size(), 1u);
    EXPECT_EQ(found.value[0].id, 7);
    EXPECT_EQ(found.value[0].learnedAt, "2020-05-06T07:08:09Z");
    // The groups come back ordered by position, not by the order they were inserted.
    EXPECT_EQ(found.value[0].signature.groups, (std::vector<SignatureGroup>{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(library.Add(MakeExemplar(1)).outcome, LearnOutcome::Learned);
    // A file name stored after the update reads back, so the update added room for it.
    EXPECT_EQ(ListedAfresh().back().fileName, "IMG_1.JPG");

    const std::string empty = (temp.Path() / "empty.sqlite").string();
    // Creating and dropping a table leaves a valid SQLite file that holds no tables.
    RunSql(empty, "CREATE TABLE t(x); DROP TABLE t;");
    cExemplarLibrary fresh;
    // A file with no tables counts as an empty library, is set up, and accepts writes.
    ASSERT_EQ(fresh.Open(empty, LibraryAccess::Write), "");
    EXPECT_EQ(fresh.Add(MakeExemplar(1)).outcome, LearnOutcome::Learned);
}

} // namespace
} // namespace pellvane
