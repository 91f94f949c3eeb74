// The compression history checks on pictures built here with libjpeg, whose history is known:
// compressed once, saved again with the same tables with a region pasted in from a picture
// compressed with other tables on a shifted grid, and quantized twice with different tables.

#include "FakeCodec.h"
#include "analysis/further/CompressionHistory.h"
#include "base/StatusLevel.h"
#include "imaging/DctCoefficients.h"
#include "support/HostileFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace pellvane {
namespace {

constexpr int kSide = 256;

using Grey = std::vector<uint8_t>; // kSide x kSide, top row first

// A textured picture: smoothed noise of a fixed seed over a gradient, as photos have both.
Grey Texture(uint32_t seed) {
    std::vector<int> noise(kSide * kSide);
    for (int& value : noise) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<int>(seed >> 24);
    }
    Grey picture(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += noise[std::clamp(y + dy, 0, kSide - 1) * kSide + std::clamp(x + dx, 0, kSide - 1)];
            picture[y * kSide + x] = static_cast<uint8_t>((sum / 9 + x / 2 + y / 4) / 2 + 20);
        }
    return picture;
}

std::vector<uint8_t> Compress(const Grey& picture, int quality, bool progressive = false) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSide;
    cinfo.image_height = kSide;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&picture[cinfo.next_scanline * kSide]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return bytes;
}

Grey Decompress(const std::vector<uint8_t>& bytes) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    Grey picture(kSide * kSide);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = &picture[cinfo.output_scanline * kSide];
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return picture;
}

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
        // Below quality 94 a single compression is as stable as a second: nothing to judge.
        EXPECT_EQ(rows.recompression.has_value(), quality >= compression_history::kMinStableQuality);
    }
}

TEST(CompressionHistory, PictureSavedAgainWithItsTablesIsSuspectAndPastedRegionIsHottest) {
    constexpr int kQuality = 97;
    Grey picture = Decompress(Compress(Texture(7), kQuality));
    // A region from another picture compressed at quality 50 on a grid shifted by (3, 5).
    const Grey other = Decompress(Compress(Texture(99), 50));
    constexpr int kLeft = 96 + 3, kTop = 128 + 5, kRegion = 80;
    for (int y = 0; y < kRegion; ++y)
        for (int x = 0; x < kRegion; ++x)
            picture[(kTop + y) * kSide + kLeft + x] = other[(kTop + y) * kSide + kLeft + x];
    const std::vector<uint8_t> edited = Compress(picture, kQuality);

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
