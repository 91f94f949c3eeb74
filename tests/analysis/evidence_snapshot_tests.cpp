// The evidence of one examination: the file opened once, its bytes held and hashed in the same
// pass, and a file that changes while it is examined named as such, with the hashes of the
// bytes that were judged.

#include "analysis/AnalyzeFile.h"
#include "base/ByteDigest.h"
#include "base/EvidenceSnapshot.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace pellvane {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = PELLVANE_CORPUS_DIR;

// "abc" and its digests as sha256sum and md5sum print them.
constexpr std::string_view kAbcSha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr std::string_view kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::string Facts(const Finding& finding, const std::string& name) {
    for (const Fact& fact : finding.facts)
        if (fact.name == name && std::holds_alternative<std::string>(fact.value))
            return std::get<std::string>(fact.value);
    return "";
}

TEST(EvidenceSnapshot, HoldsAndHashesTheBytesInMemoryAndBeyondTheResidentLimit) {
    test::ScopedTempFolder temp;
    const std::string path = test::WriteFile(temp.Input("abc.bin"), {'a', 'b', 'c'});
    // Resident, and copied to a private mapped file when over a resident limit of one byte.
    for (const int64_t resident : {int64_t{1} << 20, int64_t{1}}) {
        SCOPED_TRACE(resident);
        const EvidencePtr evidence =
            cEvidenceSnapshot::OfFile(path, {.maxFileBytes = 100, .residentBytes = resident});
        ASSERT_TRUE(evidence->Held());
        EXPECT_EQ(std::string(evidence->Bytes().begin(), evidence->Bytes().end()), "abc");
        EXPECT_EQ(evidence->Sha256(), kAbcSha256);
        EXPECT_EQ(evidence->Md5(), kAbcMd5);
        EXPECT_EQ(evidence->RangeSha256(0, 3), kAbcSha256);
        EXPECT_EQ(evidence->RangeSha256(1, 3), std::nullopt);
        EXPECT_EQ(evidence->Recheck(), std::nullopt);
    }
    // Nothing of the copy is left behind: it never had a name.
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

TEST(EvidenceSnapshot, RefusesWhatIsNoRegularFileAtOnceAndHashesAFileOverTheLimitUnheld) {
    test::ScopedTempFolder temp;
    const fs::path pipe = temp.Input("pipe.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directories(temp.Input("folder.jpg"));
    const EvidenceLimits limits{.maxFileBytes = 2, .residentBytes = 100};

    // A pipe without a writer would block a reader for ever.
    const EvidencePtr fromPipe = cEvidenceSnapshot::OfFile(pipe.string(), limits);
    EXPECT_EQ(fromPipe->State(), EvidenceState::NotRegularFile);
    EXPECT_FALSE(fromPipe->NamesFolder());
    const EvidencePtr folder = cEvidenceSnapshot::OfFile(temp.Input("folder.jpg").string(), limits);
    EXPECT_EQ(folder->State(), EvidenceState::NotRegularFile);
    EXPECT_TRUE(folder->NamesFolder());
    const EvidencePtr missing = cEvidenceSnapshot::OfFile(temp.Input("missing.jpg").string(), limits);
    EXPECT_EQ(missing->State(), EvidenceState::CannotOpen);
    EXPECT_EQ(missing->OpenError(), ENOENT);

    const EvidencePtr large =
        cEvidenceSnapshot::OfFile(test::WriteFile(temp.Input("abc.jpg"), {'a', 'b', 'c'}), limits);
    EXPECT_EQ(large->State(), EvidenceState::TooLarge);
    EXPECT_TRUE(large->Bytes().empty());
    EXPECT_EQ(large->Sha256(), kAbcSha256);
    EXPECT_EQ(large->Recheck(), std::nullopt);
}

// A run whose file is rewritten between being read and being compared again.
struct RewrittenRun {
    AnalysisReport report;
    std::vector<uint8_t> examined;
};

RewrittenRun AnalyzeRewritten(const std::string& path, const std::function<void()>& rewrite) {
    RewrittenRun run;
    run.examined = ReadBytes(path);
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver silent;
    AnalysisSettings settings{.keepPicture = false};
    settings.evidenceSeams.beforeRecheck = rewrite;
    run.report = AnalyzeFile(path, codec, settings, silent);
    return run;
}

TEST(EvidenceSnapshot, AFileChangedWhileExaminedIsNamedAndItsHashesAreThoseOfTheBytesJudged) {
    test::ScopedTempFolder temp;
    const ByteArray original = test::EncodeSmallJpeg(64, 48);
    const ByteArray other = test::EncodeSmallJpeg(32, 32);
    const std::string path = test::WriteFile(temp.Input("photo.jpg"), original);
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver silent;
    const AnalysisReport unchanged = AnalyzeFile(path, codec, {.keepPicture = false}, silent);
    EXPECT_FALSE(unchanged.evidence.ChangedDuringAnalysis());

    struct Case {
        std::string how;
        std::function<void()> change;
        std::string changed;
    };
    const std::string replacement = temp.Input("replacement.jpg").string();
    const Case cases[] = {
        {"rewritten in place", [&] { test::WriteFile(path, other); }, "size"},
        {"replaced", [&] { test::WriteFile(replacement, original), fs::rename(replacement, path); }, "inode"},
        {"removed", [&] { fs::remove(path); }, "removed"},
    };
    for (const Case& change : cases) {
        SCOPED_TRACE(change.how);
        test::WriteFile(path, original);
        const RewrittenRun run = AnalyzeRewritten(path, change.change);
        const EvidenceRecord& evidence = run.report.evidence;
        ASSERT_EQ(evidence.findings.size(), 1u);
        EXPECT_EQ(evidence.findings[0].rule, "evidence.changed-during-analysis");
        EXPECT_NE(Facts(evidence.findings[0], "changed").find(change.changed), std::string::npos)
            << Facts(evidence.findings[0], "changed");
        EXPECT_EQ(evidence.sha256, HashHex(HashKind::Sha256, run.examined));
        EXPECT_EQ(evidence.md5, HashHex(HashKind::Md5, run.examined));
        EXPECT_EQ(evidence.size, static_cast<int64_t>(original.size()));
        // The results are those of the bytes judged, exactly as for the file left alone.
        EXPECT_EQ(run.report.ratingClass, unchanged.ratingClass);
        EXPECT_EQ(run.report.rows, unchanged.rows);
        EXPECT_EQ(run.report.messages.message, unchanged.messages.message);
    }
}

// Every layer reads the snapshot: the file is opened once, and moved away the moment it is open,
// the run still judges it exactly as a file left in place (only the move is named).
TEST(EvidenceSnapshot, ARunReadsTheFileOnlyThroughItsOneOpen) {
    test::ScopedTempFolder temp;
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver silent;
    for (const char* name : {"camera/Nikon D70.jpg", "camera/Apple iPhone 4.jpg"}) {
        for (const bool overlap : {false, true}) {
            SCOPED_TRACE(std::string(name) + (overlap ? ", overlapped" : ", in turn"));
            const fs::path path = temp.Input("photo.jpg");
            fs::copy_file(kCorpus / name, path, fs::copy_options::overwrite_existing);
            const AnalysisSettings plain{.keepPicture = !overlap, .overlapDecoding = overlap};
            const AnalysisReport inPlace = AnalyzeFile(path.string(), codec, plain, silent);
            int opens = 0;
            AnalysisSettings settings = plain;
            settings.evidenceSeams.open = [&](const char* opened, int flags) {
                const int fd = ::open(opened, flags);
                ++opens;
                fs::rename(path, temp.Input("moved.jpg"));
                return fd;
            };
            const AnalysisReport moved = AnalyzeFile(path.string(), codec, settings, silent);
            EXPECT_EQ(opens, 1);
            EXPECT_FALSE(moved.refused) << moved.refusalReason;
            EXPECT_EQ(moved.ratingClass, inPlace.ratingClass);
            EXPECT_EQ(moved.rows, inPlace.rows);
            EXPECT_EQ(moved.evidence.sha256, inPlace.evidence.sha256);
            EXPECT_EQ(moved.evidence.imageDataSha256, inPlace.evidence.imageDataSha256);
            ASSERT_EQ(moved.evidence.findings.size(), 1u);
            EXPECT_EQ(Facts(moved.evidence.findings[0], "changed"), "removed");
        }
    }
}

// The hashes of every file of the shared corpus are those of its bytes as a reader of the file
// finds them (sha256sum and md5sum agree by hand).
TEST(EvidenceSnapshot, HashesEveryCorpusFileAsItsBytesAre) {
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver silent;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().string());
        const std::vector<uint8_t> bytes = ReadBytes(entry.path());
        const AnalysisReport report =
            AnalyzeFile(entry.path().string(), codec, {.keepPicture = false}, silent);
        EXPECT_EQ(report.evidence.sha256, HashHex(HashKind::Sha256, bytes));
        EXPECT_EQ(report.evidence.md5, HashHex(HashKind::Md5, bytes));
        EXPECT_EQ(report.evidence.size, static_cast<int64_t>(bytes.size()));
        EXPECT_FALSE(report.evidence.ChangedDuringAnalysis());
        ++files;
    }
    EXPECT_GT(files, 100u);
}

} // namespace
} // namespace pellvane
