// The decoding budget: a few bytes that declare a huge picture, ask for the whole picture's
// coefficients, or pass over them hundreds of times are stopped before the memory is taken or
// the work is done, in every format and every way a picture is decoded, and the cut says which
// limit it was. How long such files take is measured by bench/bench_budgets.sh, not here.

#include "imaging/DecodeBudget.h"
#include "imaging/ImageFormat.h"
#include "imaging/PictureDigest.h"
#include "imaging/cDIBSection.h"
#include "support/HostileFiles.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace pellvane {
namespace {

struct CutCase {
    const char* name;
    std::function<ByteArray()> build;
    DecodeCutKind kind;
};

const std::vector<CutCase>& CutCases() {
    static const std::vector<CutCase> cases = {
        {"a JPEG of 125 bytes declaring 240 megapixels", [] { return test::DeclaredHugeJpeg(16000, 15000); },
         DecodeCutKind::kPixels},
        {"a sequential CMYK JPEG of four scans", [] { return test::ManyScanJpeg(4000, 4000, 4, false); },
         DecodeCutKind::kCoefficientMemory},
        {"a progressive CMYK JPEG of 500 scans of nothing",
         [] { return test::ManyScanJpeg(1024, 1024, 500, true); }, DecodeCutKind::kWork},
        {"a GIF declaring 240 megapixels", [] { return test::DeclaredHugeGif(16000, 15000); },
         DecodeCutKind::kPixels},
        {"a TIFF declaring 240 megapixels", [] { return test::DeclaredHugeTiff(16000, 15000); },
         DecodeCutKind::kPixels},
        {"a PNG declaring 240 megapixels", [] { return test::DeclaredHugePng(16000, 15000); },
         DecodeCutKind::kPixels},
    };
    return cases;
}

TEST(DecodeBudget, EveryWayOfDecodingStopsAHostilePictureAtTheSameLimit) {
    test::ScopedTempFolder temp;
    for (const CutCase& c : CutCases()) {
        SCOPED_TRACE(c.name);
        const ByteArray bytes = c.build();
        const std::string path = test::WriteFile(temp.Input("hostile"), bytes);
        const DecodeLimits limits = DecodeLimits::ForInput(static_cast<int64_t>(bytes.size()));

        cDecodingBudget whole(limits);
        cDIBSection picture;
        EXPECT_FALSE(picture.LoadPicture_File(path, whole));
        EXPECT_TRUE(picture.IsEmpty());
        ASSERT_TRUE(whole.Cut().has_value());
        EXPECT_EQ(whole.Cut()->kind, c.kind);
        EXPECT_GT(whole.Cut()->needed, whole.Cut()->limit);

        cDecodingBudget fromMemory(limits);
        EXPECT_FALSE(picture.LoadPicture_Stream(bytes, fromMemory));
        EXPECT_EQ(fromMemory.Cut(), whole.Cut());

        cDecodingBudget streamed(limits);
        EXPECT_FALSE(DigestPictureFile(path, DigestParts{}, streamed).has_value());
        EXPECT_EQ(streamed.Cut(), whole.Cut());

        // The picture check the codec judges thumbnails with refuses it as well.
        EXPECT_FALSE(DecodesAsPicture(path));
    }
}

TEST(DecodeBudget, TheLimitsGrowWithTheBytesSoThatRealPicturesFit) {
    test::ScopedTempFolder temp;
    // A progressive picture that its own budget cuts decodes when the budget has room for its
    // scans.
    const ByteArray scans = test::ManyScanJpeg(512, 512, 500, true);
    cDIBSection picture;
    EXPECT_FALSE(picture.LoadPicture_Stream(scans));
    DecodeLimits roomy = DecodeLimits::ForInput(static_cast<int64_t>(scans.size()));
    roomy.blockScans = 500 * 4 * 64 * 64;
    cDecodingBudget budget(roomy);
    EXPECT_TRUE(picture.LoadPicture_Stream(scans, budget));
    EXPECT_FALSE(budget.Cut().has_value());
    EXPECT_EQ(picture.Width(), 512);

    // A photo decodes within the budget of its own size, by every way.
    const ByteArray photo = test::EncodeSmallJpeg(640, 480, true);
    const std::string path = test::WriteFile(temp.Input("photo.jpg"), photo);
    EXPECT_TRUE(picture.LoadPicture_File(path));
    EXPECT_TRUE(DigestPictureFile(path).has_value());
    EXPECT_TRUE(DecodesAsPicture(path));

    const DecodeLimits small = DecodeLimits::ForInput(0);
    const DecodeLimits large = DecodeLimits::ForInput(10'000'000);
    EXPECT_GT(large.pixels, small.pixels);
    EXPECT_GT(large.coefficientBytes, small.coefficientBytes);
    EXPECT_GT(large.blockScans, small.blockScans);
    EXPECT_EQ(DecodeLimits::ForThumbnail(10'000'000).pixels, decode_budget::kThumbnailPixels);
}

TEST(DecodeBudget, AnAllowanceBoundsManyDecodesTogether) {
    test::ScopedTempFolder temp;
    const std::string path = test::WriteFile(temp.Input("photo.jpg"), test::EncodeSmallJpeg(64, 48));
    // Two images allowed: the third decode is not attempted.
    cDecodeAllowance images(2, 1'000'000, 1'000'000);
    EXPECT_TRUE(DigestPictureFile(path, DigestParts{}, images).has_value());
    EXPECT_TRUE(DigestPictureFile(path, DigestParts{}, images).has_value());
    EXPECT_FALSE(DigestPictureFile(path, DigestParts{}, images).has_value());
    // Pixels for one picture and a half: the second is cut by what is left.
    cDecodeAllowance pixels(16, 64 * 48 * 3 / 2, 1'000'000);
    EXPECT_TRUE(DigestPictureFile(path, DigestParts{}, pixels).has_value());
    EXPECT_FALSE(DigestPictureFile(path, DigestParts{}, pixels).has_value());
    // Work: the 500 scans of one file spend it; the photo after them is not decoded.
    const std::string scans =
        test::WriteFile(temp.Input("scans.jpg"), test::ManyScanJpeg(1024, 1024, 500, true));
    cDecodeAllowance work(16, 100'000'000, decode_budget::kBlockScansFloor);
    EXPECT_FALSE(DigestPictureFile(scans, DigestParts{}, work).has_value());
    EXPECT_FALSE(DigestPictureFile(path, DigestParts{}, work).has_value());
}

TEST(DecodeBudget, HeadersOfOtherFormatsTellTheirSize) {
    EXPECT_EQ(DeclaredPictureSize(test::DeclaredHugeGif(300, 200)), (DeclaredSize{300, 200}));
    EXPECT_EQ(DeclaredPictureSize(test::DeclaredHugeTiff(70000, 5)), (DeclaredSize{70000, 5}));
    EXPECT_EQ(DeclaredPictureSize(test::DeclaredHugePng(1, 100000)), (DeclaredSize{1, 100000}));
    EXPECT_FALSE(DeclaredPictureSize(test::EncodeSmallJpeg(64, 48)).has_value());
    EXPECT_FALSE(DeclaredPictureSize(ByteArray{'G', 'I', 'F'}).has_value());
}

} // namespace
} // namespace pellvane
