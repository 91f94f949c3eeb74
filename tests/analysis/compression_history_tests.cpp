// The compression history checks on pictures built here with libjpeg, whose history is known:
// compressed once, saved again with the same tables with a region pasted in from a picture
// compressed with other tables on a shifted grid, and quantized twice with different tables.

#include "FakeCodec.h"
#include "analysis/further/CompressionHistory.h"
#include "base/StatusLevel.h"
#include "imaging/DctCoefficients.h"
#include "support/HistoryPictures.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace pellvane {
namespace {

using test::Compress;
using test::Decompress;
using test::Grey;
using test::kSide;
using test::Texture;

struct Rows {
    std::optional<int16_t> recompression, doubleQuantization, shiftedGrid;
};

Rows RowsOf(const std::vector<uint8_t>& bytes) {
    const test::cFakeCodec codec;
    const PictureDigest picture;
    const FurtherContext context{codec, picture, bytes, 5};
    return {DecidedStatus(RecompressionStabilityCheck(context)),
            DecidedStatus(DoubleQuantizationCheck(context)), DecidedStatus(ShiftedGridCheck(context))};
}

TEST(CompressionHistory, PicturesCompressedOnceGetNoSuspectRow) {
    for (const int quality : {80, 95, 97, 99}) {
        SCOPED_TRACE(quality);
        const Rows rows = RowsOf(Compress(Texture(7), quality));
        for (const std::optional<int16_t>& status :
             {rows.recompression, rows.doubleQuantization, rows.shiftedGrid})
            EXPECT_TRUE(!status || *status > kStatusHighlySuspected);
        EXPECT_TRUE(rows.doubleQuantization.has_value());
        EXPECT_FALSE(CompressionMapsOf(Compress(Texture(7), quality))->region.has_value());
        // Below quality 94 a single compression is as stable as a second: nothing to judge.
        EXPECT_EQ(rows.recompression.has_value(), quality >= compression_history::kMinStableQuality);
    }
}

TEST(CompressionHistory, PictureSavedAgainWithItsTablesIsSuspectAndPastedRegionIsHottest) {
    const test::PastedPicture pasted = test::PastedRegionPicture();
    const std::vector<uint8_t>& edited = pasted.bytes;
    constexpr int kLeft = test::PastedPicture::kLeft, kTop = test::PastedPicture::kTop,
                  kRegion = test::PastedPicture::kRegion;

    EXPECT_LE(RowsOf(edited).recompression.value_or(kStatusPass), kStatusHighlySuspected);
    const std::optional<CompressionMaps> maps = CompressionMapsOf(edited);
    ASSERT_TRUE(maps.has_value());
    const CompressionMap& map = maps->secondCompressionMissed;
    ASSERT_GT(map.columns, 0);
    std::vector<std::pair<float, int>> cells;
    for (int cell = 0; cell < map.columns * map.rows; ++cell)
        cells.emplace_back(map.values[static_cast<size_t>(cell)], cell);
    std::sort(cells.rbegin(), cells.rend());
    // The hottest cells lie in the pasted region (a cell touching it counts), the cells well
    // outside it are cool.
    for (int i = 0; i < 2; ++i) {
        const int x = cells[static_cast<size_t>(i)].second % map.columns * map.cellPixels;
        const int y = cells[static_cast<size_t>(i)].second / map.columns * map.cellPixels;
        EXPECT_TRUE(x + map.cellPixels > kLeft && x < kLeft + kRegion && y + map.cellPixels > kTop &&
                    y < kTop + kRegion)
            << "hot cell at " << x << "," << y << " value " << cells[static_cast<size_t>(i)].first;
        EXPECT_GT(cells[static_cast<size_t>(i)].first, 0.9F);
    }
    for (int row = 0; row < map.rows; ++row)
        for (int column = 0; column < map.columns; ++column) {
            const int x = column * map.cellPixels;
            const int y = row * map.cellPixels;
            const bool far = x + 2 * map.cellPixels <= kLeft || x >= kLeft + kRegion + map.cellPixels ||
                             y + 2 * map.cellPixels <= kTop || y >= kTop + kRegion + map.cellPixels;
            if (far) {
                EXPECT_LT(map.At(column, row), 0.5F) << "cell at " << x << "," << y;
            }
        }
    // The region the map points at overlaps the pasted one and lies within a cell of it.
    ASSERT_TRUE(maps->region.has_value());
    const MapRegion& region = *maps->region;
    EXPECT_GT(region.cells, 0);
    EXPECT_GE(region.left, kLeft - map.cellPixels);
    EXPECT_GE(region.top, kTop - map.cellPixels);
    EXPECT_LE(region.left + region.width, kLeft + kRegion + map.cellPixels);
    EXPECT_LE(region.top + region.height, kTop + kRegion + map.cellPixels);
}

TEST(CompressionHistory, QuantizedTwiceWithOtherTablesIsSuspect) {
    const std::vector<uint8_t> twice = Compress(Decompress(Compress(Texture(7), 50)), 90);
    const test::cFakeCodec codec;
    const PictureDigest picture;
    const Findings findings = DoubleQuantizationCheck(FurtherContext{codec, picture, twice, 5});
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(DecidedStatus(findings), kStatusHighlySuspected)
        << testing::PrintToString(findings.back().facts);
}

TEST(CompressionHistory, ProgressiveFilesGiveTheCoefficientsOfBaselineOnes) {
    const Grey picture = Texture(3);
    cDecodeAllowance allowance(2, int64_t{1} << 30, int64_t{1} << 30);
    const std::optional<DctCoefficients> baseline = ReadDctCoefficients(Compress(picture, 85), allowance);
    const std::optional<DctCoefficients> progressive =
        ReadDctCoefficients(Compress(picture, 85, true), allowance);
    ASSERT_TRUE(baseline && progressive);
    EXPECT_FALSE(baseline->progressive);
    EXPECT_TRUE(progressive->progressive);
    EXPECT_EQ(progressive->luminance.coefficients, baseline->luminance.coefficients);
    EXPECT_EQ(progressive->tables, baseline->tables);
}

TEST(CompressionHistory, ReadsStayWithinTheirAllowance) {
    const std::vector<uint8_t> once = Compress(Texture(7), 90);
    cDecodeAllowance allowance(1, int64_t{1} << 30, int64_t{1} << 30);
    const std::optional<DctCoefficients> coefficients = ReadDctCoefficients(once, allowance);
    ASSERT_TRUE(coefficients.has_value());
    EXPECT_EQ(coefficients->luminance.widthInBlocks, kSide / 8);
    EXPECT_EQ(coefficients->luminance.coefficients.size(), size_t{kSide / 8 * kSide / 8 * 64});
    EXPECT_FALSE(ReadDctCoefficients(once, allowance).has_value()) << "the allowance was for one read";

    cDecodeAllowance littleWork(1, int64_t{1} << 30, 100);
    EXPECT_FALSE(ReadDctCoefficients(once, littleWork).has_value());
    // Pictures whose few bytes ask for huge memory or endless scans are refused, not read.
    EXPECT_FALSE(MeasureCompressionHistory(test::DeclaredHugeJpeg(16000, 15000)).has_value());
    EXPECT_EQ(RowsOf(test::ManyScanJpeg(1024, 1024, 500, true)).recompression, std::nullopt);
}

} // namespace
} // namespace pellvane
