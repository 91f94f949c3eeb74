// A temporary folder that takes no file: the codec still hands the embedded images' bytes, as
// the file holds them, and states what the folder did not take.

#include "codec/cExifCodec.h"
#include "imaging/cDIBSection.h"
#include "support/TempFolder.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace pellvane {
namespace {

namespace fs = std::filesystem;

const fs::path kPanasonic = fs::path(PELLVANE_CORPUS_DIR) / "camera" / "Panasonic Lumix DMC-LX7.jpg";

ByteArray ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ByteArray(std::istreambuf_iterator<char>(in), {});
}

bool Decodes(std::span<const uint8_t> bytes) {
    return cDIBSection().LoadPicture_Stream(bytes);
}

// The facts of the codec's finding `rule`; empty when it made none.
std::vector<Fact> FactsOf(const cExifCodec& codec, const std::string& rule) {
    for (const Finding& finding : codec.CodecFindings())
        if (finding.rule == rule) return finding.facts;
    return {};
}

TEST(TemporaryFolder, EmbeddedImagesAreReadFromTheFileWhenNoCopyCanBeWritten) {
    if (!fs::exists(kPanasonic)) GTEST_SKIP() << "no corpus";
    test::ScopedTempFolder temp;
    cExifCodec written;
    written.SetPictureCheck(Decodes);
    ASSERT_EQ(written.OpenFile(kPanasonic.string()), kOpenOk);
    ASSERT_EQ(written.MPFImageCount(), 2);
    ASSERT_FALSE(written.MPFImageStreamPath(1).empty());
    const ByteArray mpfImage = written.MPFImageBytes(1);
    EXPECT_EQ(mpfImage, ReadAll(written.MPFImageStreamPath(1)));
    EXPECT_TRUE(written.MPFImageBytes(0).empty()) << "the primary image is never extracted";
    const ByteArray thumbnail = written.ThumbnailBytes();
    EXPECT_EQ(thumbnail, written.Thumbnail());
    EXPECT_TRUE(FactsOf(written, "temp.files-not-written").empty());

    // procfs takes no new file, whoever asks: a folder that cannot be written.
    ::setenv("TEMP", "/proc/self", 1);
    cExifCodec held;
    held.SetPictureCheck(Decodes);
    ASSERT_EQ(held.OpenFile(kPanasonic.string()), kOpenOk);
    ::setenv("TEMP", temp.Path().c_str(), 1);
    EXPECT_TRUE(held.MPFImageStreamPath(1).empty());
    EXPECT_TRUE(held.ThumbnailCachePath().empty());
    EXPECT_EQ(held.MPFImageBytes(1), mpfImage);
    EXPECT_EQ(held.ThumbnailBytes(), thumbnail);
    EXPECT_TRUE(held.ThumbnailValid()) << "the thumbnail is judged from its bytes";
    EXPECT_EQ(held.MPFValid(), written.MPFValid());
    const std::vector<Fact> expected = {{"files", int64_t{2}},
                                        {"bytes", static_cast<int64_t>(mpfImage.size() + thumbnail.size())},
                                        {"folder", std::string("/proc/self")}};
    EXPECT_EQ(FactsOf(held, "temp.files-not-written"), expected);

    // The next file starts afresh; a closed codec holds no bytes.
    ASSERT_EQ(held.OpenFile(kPanasonic.string()), kOpenOk);
    EXPECT_TRUE(FactsOf(held, "temp.files-not-written").empty());
    held.CloseFile();
    EXPECT_TRUE(held.MPFImageBytes(1).empty());
    EXPECT_TRUE(held.ThumbnailBytes().empty());
    written.CloseFile();
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

// A file read from memory gives the same model as the same bytes read from disk.
TEST(TemporaryFolder, AFileHeldInMemoryReadsAsTheSameFileOnDisk) {
    if (!fs::exists(kPanasonic)) GTEST_SKIP() << "no corpus";
    test::ScopedTempFolder temp;
    cExifCodec onDisk, inMemory;
    const ByteArray bytes = ReadAll(kPanasonic);
    ASSERT_EQ(onDisk.OpenFile(kPanasonic.string()), kOpenOk);
    ASSERT_EQ(inMemory.OpenBytes(bytes), kOpenOk);
    EXPECT_EQ(inMemory.MarkerCount(), onDisk.MarkerCount());
    EXPECT_EQ(inMemory.ComprSignature(), onDisk.ComprSignature());
    ASSERT_GT(onDisk.IFDEntryCount(0), 100);
    EXPECT_EQ(inMemory.IFDEntryCount(0), onDisk.IFDEntryCount(0));
    EXPECT_EQ(inMemory.streamSize(), onDisk.streamSize());
    EXPECT_EQ(inMemory.MPFValid(), onDisk.MPFValid());
    EXPECT_EQ(inMemory.MakerNoteIsOriginal(), onDisk.MakerNoteIsOriginal());
    EXPECT_EQ(inMemory.FileSize(false), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(inMemory.OpenBytes(ByteArray{0x00, 0x01}), kOpenNotImage);
    inMemory.CloseFile();
    onDisk.CloseFile();
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

// Bytes handed over in memory are copied for the code that opens files by path: to the
// temporary folder, or, when it takes no file, to an anonymous file in memory.
TEST(TemporaryFolder, APrivateCopyIsKeptInMemoryWhenTheFolderTakesNoFile) {
    if (!fs::exists(kPanasonic)) GTEST_SKIP() << "no corpus";
    test::ScopedTempFolder temp;
    const ByteArray bytes = ReadAll(kPanasonic);
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "a writable folder" : "a folder that takes no file");
        if (!writable) ::setenv("TEMP", "/proc/self", 1);
        std::string path;
        {
            const cPrivateCopy copy("PVB", ".jpg", bytes);
            ::setenv("TEMP", temp.Path().c_str(), 1);
            path = copy.Path();
            EXPECT_EQ(copy.InMemory(), !writable);
            EXPECT_EQ(temp.LeftoverFiles().size(), writable ? 1u : 0u);
            EXPECT_EQ(ReadAll(path), bytes);
            cExifCodec codec;
            EXPECT_EQ(codec.OpenFile(path), kOpenOk);
            EXPECT_EQ(codec.MPFImageCount(), 2);
        }
        EXPECT_TRUE(temp.LeftoverFiles().empty());
        EXPECT_FALSE(cFileHandle(OpenFileHandle(path, true)).IsValid()) << "the copy is gone";
    }
}

// A process pool forks workers from a process that holds temporary files; a worker ended by a
// signal removes its own files, never those its parent still reads.
TEST(TemporaryFolder, AForkedChildThatEndsLeavesItsParentsFilesAlone) {
    test::ScopedTempFolder temp;
    const std::array<uint8_t, 3> bytes{1, 2, 3};
    const std::string parents = WriteTempFile("PVP", ".bin", bytes);
    ASSERT_FALSE(parents.empty());
    const size_t held = LiveTempFileCount();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool ownsNone = LiveTempFileCount() == 0;
        const bool wrote = !WriteTempFile("PVC", ".bin", bytes).empty();
        RemoveEveryTempFile(); // what an ending signal does
        ::_exit(ownsNone && wrote ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child counted its parent's files";
    EXPECT_TRUE(fs::exists(parents));
    EXPECT_EQ(LiveTempFileCount(), held);
    EXPECT_EQ(temp.LeftoverFiles().size(), 1u) << "the child's own file is gone, the parent's is there";
    DeleteFileQuietly(parents);
}

} // namespace
} // namespace pellvane
