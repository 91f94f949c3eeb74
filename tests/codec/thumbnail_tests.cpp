// The IFD1 thumbnail and the legacy editor block.

#include "codec/cExifCodec.h"
#include "codec/extensions/LegacyBlock.h"
#include "imaging/cDIBSection.h"
#include "support/Aes.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace pellvane {
namespace {

using namespace test;

// Copies at most 16 bytes of the text into a zero-filled block, so shorter text such as "pelvn" is
// padded with zeros and longer text is cut at 16.
std::array<uint8_t, 16> Plaintext(const char* text) {
    std::array<uint8_t, 16> block{};
    std::memcpy(block.data(), text, std::min<size_t>(std::strlen(text), 16));
    return block;
}

// Enciphered with OpenSSL, independently of the codec's own decipherer.
ByteArray SealedBlock(const char* text) {
    // The cases below expect a block enciphered here to give a version and the same text left as
    // plain bytes to give 0.
    return test::EncipherAes128Block(LegacyEditorKey(), Plaintext(text));
}

// A TIFF structure with IFD1 pointing at `thumbnail`, which is appended after the
// structure (after `gap` filler bytes).
ByteArray TiffWithJpegThumbnail(const ByteArray& thumbnail, const ByteArray& gap = {}) {
    // The sixth TiffSpec field is IFD1: compression 6 (old-style JPEG), 0x0201 the thumbnail
    // offset and 0x0202 its byte count, both standard EXIF tags.
    auto build = [&](uint32_t offset) {
        return BuildTiff({false,
                          {Ascii(0x010F, "Canon")},
                          {Short(0x8827, {100})},
                          {},
                          {},
                          {Short(0x0103, {6}), Long(0x0201, {offset}),
                           Long(0x0202, {static_cast<uint32_t>(thumbnail.size())})},
                          {}});
    };
    // Built once with offset 0 only to measure the structure, since the LONG holding the offset
    // has the same width whatever its value; a 150-byte structure with a 4-byte gap puts the
    // thumbnail at 154.
    const auto size = static_cast<uint32_t>(build(0).size() + gap.size());
    return Concat({build(size), gap, thumbnail});
}

// The decoder the analysis hands the codec to decide ThumbnailValid.
bool Decodes(std::span<const uint8_t> bytes) {
    // A fresh picture per call, so no earlier decode affects the answer.
    return cDIBSection().LoadPicture_Stream(bytes);
}

class Thumbnail : public ::testing::Test {
  protected:
    // Set before each Open, since a check handed over later only decides the next file's
    // thumbnail.
    void SetUp() override { codec.SetPictureCheck(Decodes); }
    int32_t Open(const ByteArray& tiff, bool cacheThumbnail = true) {
        // Wraps the TIFF in an Exif segment of a small JPEG and writes it to the temporary folder
        // before opening; cacheThumbnail false keeps the thumbnail from being written out as a
        // file.
        const ByteArray jpeg = BuildJpeg({{ExifSegment(tiff)}, {1, 2}, true, {}});
        return codec.OpenFile(WriteFile(temp.Input("thumb.jpg"), jpeg), std::nullopt, cacheThumbnail);
    }
    ScopedTempFolder temp;
    cExifCodec codec;
};

TEST_F(Thumbnail, AJpegThumbnailIsExtractedAndDecodes) {
    const ByteArray small = EncodeSmallJpeg(16, 12);
    ASSERT_EQ(Open(TiffWithJpegThumbnail(small)), kOpenOk);
    EXPECT_GT(codec.ThumbPtr(), 0);
    EXPECT_EQ(codec.ThumbSize(), static_cast<int32_t>(small.size()));
    const std::filesystem::path path = codec.ThumbnailCachePath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.filename().string().starts_with("IFD1"));
    EXPECT_EQ(path.extension(), ".JPG");
    EXPECT_EQ(std::filesystem::file_size(path), small.size());
    EXPECT_TRUE(codec.ThumbnailValid());
    EXPECT_EQ(codec.Thumbnail(), small);
    // CloseFile must clear the cached path, the size and the validity, and delete the cached file
    // from the folder.
    codec.CloseFile();
    EXPECT_TRUE(codec.ThumbnailCachePath().empty());
    EXPECT_EQ(codec.ThumbSize(), 0);
    EXPECT_FALSE(codec.ThumbnailValid());
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

TEST_F(Thumbnail, BytesThatDoNotDecodeAreExtractedButNotValid) {
    // 300 bytes of 0xAB are still written to the cache, but the picture check refuses them.
    ASSERT_EQ(Open(TiffWithJpegThumbnail(ByteArray(300, 0xAB))), kOpenOk);
    EXPECT_FALSE(codec.ThumbnailCachePath().empty());
    EXPECT_FALSE(codec.ThumbnailValid());
}

TEST_F(Thumbnail, WithoutAPictureCheckNoThumbnailIsValid) {
    // With no check, even a real JPEG thumbnail is never valid.
    codec.SetPictureCheck(nullptr);
    ASSERT_EQ(Open(TiffWithJpegThumbnail(EncodeSmallJpeg(16, 12))), kOpenOk);
    EXPECT_FALSE(codec.ThumbnailCachePath().empty());
    EXPECT_FALSE(codec.ThumbnailValid());
    // A check handed over later decides the next file's thumbnail.
    codec.SetPictureCheck([](std::span<const uint8_t> bytes) { return !bytes.empty(); });
    ASSERT_EQ(Open(TiffWithJpegThumbnail(ByteArray(300, 0xAB))), kOpenOk);
    EXPECT_TRUE(codec.ThumbnailValid());
}

TEST_F(Thumbnail, IsLeftInTheFileWhenTheOptionIsOff) {
    ASSERT_EQ(Open(TiffWithJpegThumbnail(EncodeSmallJpeg(8, 8)), false), kOpenOk);
    EXPECT_GT(codec.ThumbSize(), 0);
    EXPECT_TRUE(codec.ThumbnailCachePath().empty());
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

TEST_F(Thumbnail, UncompressedStripsAddUpTheirShortCounts) {
    const ByteArray tiff =
        BuildTiff({false,
                   {Ascii(0x010F, "Canon")},
                   {},
                   {},
                   {},
                   {Short(0x0103, {1}), Long(0x0111, {200, 300, 400}), Short(0x0117, {100, 100, 56})},
                   {}});
    // Compression 1 with strips at 200, 300 and 400: the pointer is the first strip and the size
    // the sum 100 + 100 + 56 = 256; the 600 trailing zeros make the file long enough to hold the
    // strips.
    ASSERT_EQ(Open(Concat({tiff, ByteArray(600, 0)})), kOpenOk);
    EXPECT_EQ(codec.ThumbPtr(), 200);
    EXPECT_EQ(codec.ThumbSize(), 256);
}

TEST_F(Thumbnail, ReachingTheEndOfTheFirst64KiBIsNotExtracted) {
    // Offset 65000 plus 536 bytes ends at exactly 65536, the end of the first 64 KiB: the pointer
    // and size are still reported, but nothing is cached or judged valid.
    const ByteArray tiff = BuildTiff({false,
                                      {Ascii(0x010F, "Canon")},
                                      {},
                                      {},
                                      {},
                                      {Short(0x0103, {6}), Long(0x0201, {65000}), Long(0x0202, {536})},
                                      {}});
    ASSERT_EQ(Open(tiff), kOpenOk);
    EXPECT_EQ(codec.ThumbPtr(), 65000);
    EXPECT_EQ(codec.ThumbSize(), 536);
    EXPECT_TRUE(codec.ThumbnailCachePath().empty());
    EXPECT_FALSE(codec.ThumbnailValid());
}

struct LegacyCase {
    const char* plaintext;
    int16_t version;
};

TEST(LegacyBlock, ReadsTheEditorVersionFromAnEncipheredBlock) {
    // The expectations: "pelvn" in any case followed by digits, read up to the first non-digit
    // ("pelvn95.7 beta" gives 95), no digits or a wrong prefix give 0, and a number too large for
    // int16_t gives 32767.
    const LegacyCase cases[] = {
        {"pelvn280", 280}, {"PELVN1260", 1260}, {"Pelvn95", 95},   {"pelvn95.7 beta", 95},   {"pelvn", 0},
        {"pelvnX12", 0},   {"pelv280", 0},      {"other text", 0}, {"pelvn99999999", 32767},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckLegacyBlock(SealedBlock(c.plaintext)), c.version) << c.plaintext;
    const auto plain = Plaintext("pelvn280");
    EXPECT_EQ(CheckLegacyBlock(plain), 0) << "an unciphered block is no legacy block";
    // A block one byte short gives 0.
    EXPECT_EQ(CheckLegacyBlock(std::span<const uint8_t>(SealedBlock("pelvn280")).first(15)), 0);
}

TEST_F(Thumbnail, TheLegacyBlockAfterIfd0GivesTheVersion) {
    // The seventh TiffSpec field places the enciphered block directly after IFD0.
    TiffSpec spec{false, {Ascii(0x010F, "Canon")}, {Short(0x8827, {100})}, {}, {},
                  {},    SealedBlock("pelvn1260")};
    ASSERT_EQ(Open(BuildTiff(spec)), kOpenOk);
    EXPECT_EQ(codec.PelvnVersion(), 1260);
}

TEST_F(Thumbnail, TheLegacyBlockBeforeTheThumbnailGivesTheVersion) {
    const ByteArray block = SealedBlock("pelvn280");
    // Four zero bytes between the block and the thumbnail still let the block be found.
    ASSERT_EQ(Open(TiffWithJpegThumbnail(EncodeSmallJpeg(8, 8), Concat({block, {0, 0, 0, 0}}))), kOpenOk);
    EXPECT_EQ(codec.PelvnVersion(), 280);
    // A second codec with no picture check, opened with the default arguments.
    cExifCodec other;
    // Five zero bytes are one too many: the block is not found.
    const ByteArray jpeg = BuildJpeg(
        {{ExifSegment(TiffWithJpegThumbnail(EncodeSmallJpeg(8, 8), Concat({block, {0, 0, 0, 0, 0}})))},
         {1},
         true,
         {}});
    ASSERT_EQ(other.OpenFile(WriteFile(temp.Input("five.jpg"), jpeg)), kOpenOk);
    EXPECT_EQ(other.PelvnVersion(), 0);
}

} // namespace
} // namespace pellvane
