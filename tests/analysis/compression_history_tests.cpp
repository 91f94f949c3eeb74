// The compression history checks on pictures built here with libjpeg, whose history is known:
// compressed once, saved again with the same tables with a region pasted in from a picture
// compressed with other tables on a shifted grid, and quantized twice with different tables.

#include "FakeCodec.h"
#include "analysis/further/CompressionHistory.h"
#include "base/StatusLevel.h"
#include "imaging/DctCoefficients.h"
#include "imaging/PictureFixtures.h"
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

// Holds the decided status of each of the three checks. An empty value means the check reached no
// decision, as the recompression row does at quality 80 in the first test.
struct Rows {
    std::optional<int16_t> recompression, doubleQuantization, shiftedGrid;
};

// Runs the three checks on one context built around the same bytes, so the three rows always
// describe one file. The context uses a fake codec and a default PictureDigest, so only the
// compressed bytes can drive the results.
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
        // Unlike the recompression row, the double quantization row must decide at every quality,
        // including 80.
        EXPECT_TRUE(rows.doubleQuantization.has_value());
        // A picture compressed once must give maps that point at no region at all.
        EXPECT_FALSE(CompressionMapsOf(Compress(Texture(7), quality))->region.has_value());
        // At quality 80 the steps are too coarse for rounding to change anything: nothing to judge.
        EXPECT_EQ(rows.recompression.has_value(), quality != 80);
    }
}

TEST(CompressionHistory, PictureSavedAgainWithItsTablesIsSuspectAndPastedRegionIsHottest) {
    // The fixture is the edited picture described at the top of the file. kLeft, kTop and kRegion
    // give the pasted square in pixels.
    const test::PastedPicture pasted = test::PastedRegionPicture();
    const std::vector<uint8_t>& edited = pasted.bytes;
    constexpr int kLeft = test::PastedPicture::kLeft, kTop = test::PastedPicture::kTop,
                  kRegion = test::PastedPicture::kRegion;

    // value_or(kStatusPass) turns an undecided row into a pass, so this expectation fails both
    // when the check passes the file and when it decides nothing.
    EXPECT_LE(RowsOf(edited).recompression.value_or(kStatusPass), kStatusHighlySuspected);
    const std::optional<CompressionMaps> maps = CompressionMapsOf(edited);
    ASSERT_TRUE(maps.has_value());
    const CompressionMap& map = maps->secondCompressionMissed;
    ASSERT_GT(map.columns, 0);
    // Pairs each cell's value with its index. Sorting through reverse iterators orders the pairs
    // from largest to smallest value, so cells[0] is the hottest cell. Equal values fall back to
    // the higher index first.
    std::vector<std::pair<float, int>> cells;
    for (int cell = 0; cell < map.columns * map.rows; ++cell)
        cells.emplace_back(map.values[static_cast<size_t>(cell)], cell);
    std::sort(cells.rbegin(), cells.rend());
    // The hottest cells lie in the pasted region (a cell touching it counts), the cells well
    // outside it are cool.
    for (int i = 0; i < 2; ++i) {
        // Turns a cell index into the pixel origin of that cell; % and * bind left to right. For
        // example, with 10 columns and 16-pixel cells, cell 23 gives x = 3·16 = 48 and y = 2·16 =
        // 32.
        const int x = cells[static_cast<size_t>(i)].second % map.columns * map.cellPixels;
        const int y = cells[static_cast<size_t>(i)].second / map.columns * map.cellPixels;
        // Half-open rectangle overlap: the cell [x, x+cellPixels) must meet [kLeft,
        // kLeft+kRegion), and the same holds for y.
        EXPECT_TRUE(x + map.cellPixels > kLeft && x < kLeft + kRegion && y + map.cellPixels > kTop &&
                    y < kTop + kRegion)
            << "hot cell at " << x << "," << y << " value " << cells[static_cast<size_t>(i)].first;
        EXPECT_GT(cells[static_cast<size_t>(i)].first, 0.9F);
    }
    for (int row = 0; row < map.rows; ++row)
        for (int column = 0; column < map.columns; ++column) {
            const int x = column * map.cellPixels;
            const int y = row * map.cellPixels;
            // A cell counts as far when at least one whole cell lies between it and the pasted
            // square on some side. The ring of direct neighbours is left unchecked, because each
            // cell's likelihood also weighs its neighbours.
            const bool far = x + 2 * map.cellPixels <= kLeft || x >= kLeft + kRegion + map.cellPixels ||
                             y + 2 * map.cellPixels <= kTop || y >= kTop + kRegion + map.cellPixels;
            if (far) {
                EXPECT_LT(map.At(column, row), 0.5F) << "cell at " << x << "," << y;
            }
        }
    // The region the map points at overlaps the pasted one and reaches no further than the
    // cells around the ones it touches (each cell's likelihood weighs its neighbours).
    ASSERT_TRUE(maps->region.has_value());
    const MapRegion& region = *maps->region;
    // The region may stretch up to two cells past the pasted square on each side: the touching
    // cell and then its neighbour.
    const int reach = 2 * map.cellPixels;
    EXPECT_GE(region.cells, 4);
    EXPECT_GE(region.left, kLeft - reach);
    EXPECT_GE(region.top, kTop - reach);
    EXPECT_LE(region.left + region.width, kLeft + kRegion + reach);
    EXPECT_LE(region.top + region.height, kTop + kRegion + reach);
    // Beyond staying inside the allowed reach, the region must actually overlap the pasted square.
    EXPECT_TRUE(region.left < kLeft + kRegion && region.left + region.width > kLeft &&
                region.top < kTop + kRegion && region.top + region.height > kTop);
}

TEST(CompressionHistory, QuantizedTwiceWithOtherTablesIsSuspect) {
    // The picture is quantized at quality 50, decoded to pixels, then quantized again at 90, so
    // its coefficients carry two different sets of tables.
    const std::vector<uint8_t> twice = Compress(Decompress(Compress(Texture(7), 50)), 90);
    const test::cFakeCodec codec;
    const PictureDigest picture;
    // The check is called directly, not through RowsOf, so that on failure the facts of its last
    // finding can be printed.
    const Findings findings = DoubleQuantizationCheck(FurtherContext{codec, picture, twice, 5});
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(DecidedStatus(findings), kStatusHighlySuspected)
        << testing::PrintToString(findings.back().facts);
}

TEST(CompressionHistory, ProgressiveFilesGiveTheCoefficientsOfBaselineOnes) {
    const Grey picture = Texture(3);
    // The first argument counts the reads the allowance permits, as ReadsStayWithinTheirAllowance
    // shows; two are needed here. The last argument bounds the work of a read.
    cDecodeAllowance allowance(2, int64_t{1} << 30, int64_t{1} << 30);
    const std::optional<DctCoefficients> baseline = ReadDctCoefficients(Compress(picture, 85), allowance);
    const std::optional<DctCoefficients> progressive =
        ReadDctCoefficients(Compress(picture, 85, true), allowance);
    ASSERT_TRUE(baseline && progressive);
    EXPECT_FALSE(baseline->progressive);
    EXPECT_TRUE(progressive->progressive);
    // The progressive scans must rebuild exactly the same luminance coefficients and tables as the
    // baseline file of the same quality. Only the progressive flag tells the two apart.
    EXPECT_EQ(progressive->luminance.coefficients, baseline->luminance.coefficients);
    EXPECT_EQ(progressive->tables, baseline->tables);
}

// A colour picture of a size no block grid fits, with its chroma halved both ways, as cameras
// write them.
std::vector<uint8_t> ColourPicture(int width, int height, bool progressive) {
    // Each channel c samples the grey tile row by row, with its column stretched by c+1 and
    // wrapped by kSide. This makes the three channels differ, and pictures wider or taller than
    // the tile repeat it.
    const Grey texture = Texture(11);
    test::RgbaPicture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto channel = [&](int c) {
                return texture[static_cast<size_t>((y % kSide) * kSide + (x * (c + 1)) % kSide)];
            };
            picture.At(x, y) = test::Rgba{channel(0), channel(1), channel(2), 255};
        }
    test::JpegOptions options;
    options.quality = 90;
    options.progressive = progressive;
    return test::EncodeJpeg(picture, options);
}

// The luminance blocks as libjpeg's transcoding interface reads them, top row first.
std::vector<int16_t> TranscodedLuminance(const std::vector<uint8_t>& bytes) {
    // Serves as an independent reference: libjpeg's own coefficient reader, with no code of the
    // project in between.
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
    std::vector<int16_t> blocks;
    const jpeg_component_info& luminance = cinfo.comp_info[0];
    // height_in_blocks and width_in_blocks are the component's block counts without padding to
    // whole MCUs. For 203×150 they are ceil(203/8)=26 and ceil(150/8)=19. Each row is fetched
    // alone and read-only, and is copied kBlockArea coefficients per block.
    for (JDIMENSION row = 0; row < luminance.height_in_blocks; ++row) {
        JBLOCKARRAY line = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo), arrays[0],
                                                            row, 1, FALSE);
        for (JDIMENSION column = 0; column < luminance.width_in_blocks; ++column)
            blocks.insert(blocks.end(), line[0][column], line[0][column] + kBlockArea);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return blocks;
}

// Two sampling patterns at once: every third row's even columns, and every fifth row's blocks
// in columns 7 and 8.
uint8_t TestRowKinds(int32_t, int32_t, int32_t row) {
    // Returns a bit mask: bit 1 for rows divisible by 3, bit 2 for rows divisible by 5. The
    // unnamed leading arguments are ignored.
    return static_cast<uint8_t>((row % 3 == 0 ? 1 : 0) | (row % 5 == 0 ? 2 : 0));
}
uint8_t TestColumnKinds(int32_t, int32_t, int32_t column) {
    // Bit 1 marks even columns and bit 2 marks columns 7 and 8. The test expects a block to be
    // kept when its row and column masks share a bit. Row 15 (mask 3) with column 7 (mask 2) is
    // kept; row 3 (mask 1) with column 7 is not.
    return static_cast<uint8_t>((column % 2 == 0 ? 1 : 0) | (column == 7 || column == 8 ? 2 : 0));
}

TEST(CompressionHistory, BlocksTakenDuringTheDecodeAreTheFilesOwn) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive);
        // With chroma halved both ways the MCU is 16×16, and neither 203 nor 150 is a multiple of
        // it. Partial blocks and MCU padding are therefore exercised.
        const std::vector<uint8_t> bytes = ColourPicture(203, 150, progressive);
        const std::vector<int16_t> expected = TranscodedLuminance(bytes);
        cDecodeAllowance allowance(2, int64_t{1} << 30, int64_t{1} << 30);
        const std::optional<DctCoefficients> all = ReadDctCoefficients(bytes, allowance);
        const std::optional<DctCoefficients> some =
            ReadDctCoefficients(bytes, allowance, KeptBlocks{TestRowKinds, TestColumnKinds});
        ASSERT_TRUE(all && some);
        const CoefficientPlane& plane = all->luminance;
        ASSERT_EQ(plane.widthInBlocks, 26);
        ASSERT_EQ(plane.heightInBlocks, 19);
        EXPECT_EQ(plane.coefficients, expected);
        // The histograms of the leading frequencies count every block once.
        std::array<LeadingHistogram, kLeadingCoefficients.size() - 1> counted{};
        for (int32_t row = 0; row < plane.heightInBlocks; ++row) {
            for (int32_t column = 0; column < plane.widthInBlocks; ++column) {
                const std::span<const int16_t> block = plane.Block(column, row);
                const bool kept =
                    (row % 3 == 0 && column % 2 == 0) || (row % 5 == 0 && (column == 7 || column == 8));
                ASSERT_EQ(some->luminance.HasBlock(column, row), kept) << column << ", " << row;
                if (kept) {
                    EXPECT_TRUE(std::ranges::equal(some->luminance.Block(column, row), block));
                } else {
                    EXPECT_TRUE(some->luminance.Block(column, row).empty());
                }
                // Index 0 of kLeadingCoefficients is skipped, so histogram i-1 belongs to
                // coefficient i. Values outside ±kLeadingHistogramReach are not counted. A value v
                // lands in bin v+reach, so -reach goes to bin 0.
                for (size_t i = 1; i < kLeadingCoefficients.size(); ++i) {
                    const int value = block[static_cast<size_t>(kLeadingCoefficients[i])];
                    if (std::abs(value) <= kLeadingHistogramReach)
                        ++counted[i - 1][static_cast<size_t>(value + kLeadingHistogramReach)];
                }
            }
        }
        // The partial read still counts all 26·19 blocks into its histograms, even though it
        // stores only the kept ones.
        EXPECT_EQ(some->luminance.blocksCounted, 26 * 19);
        EXPECT_EQ(some->luminance.leadingHistograms, counted);
        // Seven rows of 13 even columns; rows 5 and 10 keep columns 7 and 8; rows 0 and 15 add
        // column 7 to their even ones.
        EXPECT_EQ(some->luminance.coefficients.size(), size_t{(7 * 13 + 2 * 2 + 2) * kBlockArea});
    }
}

TEST(CompressionHistory, ReadsStayWithinTheirAllowance) {
    const std::vector<uint8_t> once = Compress(Texture(7), 90);
    cDecodeAllowance allowance(1, int64_t{1} << 30, int64_t{1} << 30);
    const std::optional<DctCoefficients> coefficients = ReadDctCoefficients(once, allowance);
    ASSERT_TRUE(coefficients.has_value());
    EXPECT_EQ(coefficients->luminance.widthInBlocks, kSide / 8);
    EXPECT_EQ(coefficients->luminance.coefficients.size(), size_t{kSide / 8 * kSide / 8 * 64});
    // The allowance was built for one read, so a second read with it is refused.
    EXPECT_FALSE(ReadDctCoefficients(once, allowance).has_value()) << "the allowance was for one read";

    cDecodeAllowance littleWork(1, int64_t{1} << 30, 100);
    // A work bound of 100 is too little for even one read of this picture.
    EXPECT_FALSE(ReadDctCoefficients(once, littleWork).has_value());
    // Pictures whose few bytes ask for huge memory or endless scans are refused, not read.
    EXPECT_FALSE(MeasureCompressionHistory(test::DeclaredHugeJpeg(16000, 15000)).has_value());
    EXPECT_EQ(RowsOf(test::ManyScanJpeg(1024, 1024, 500, true)).recompression, std::nullopt);
}

} // namespace
} // namespace pellvane
