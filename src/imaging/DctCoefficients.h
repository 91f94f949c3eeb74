#pragma once
// The quantized DCT coefficients of a JPEG, as the file stores them: what a picture's
// compression history is read from. Reading them costs the entropy decoding of the whole file
// and the memory of every coefficient, so a read goes through a decoding allowance like any
// other decode, and keeps only the luminance blocks.

#include "imaging/DecodeBudget.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pellvane {

inline constexpr int32_t kBlockSide = 8;
inline constexpr int32_t kBlockArea = kBlockSide * kBlockSide;

// A 64-entry block or table in natural (row by row) order, not the file's zigzag order.
using QuantizationTable = std::array<uint16_t, kBlockArea>;

// The first ten coefficients in the file's zigzag order (the mean and the lowest frequencies),
// as natural indices: every block's are counted.
inline constexpr std::array<int, 10> kLeadingCoefficients = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24};
// The counts of each leading frequency after the mean run over the values -reach..reach.
inline constexpr int32_t kLeadingHistogramReach = 60;
using LeadingHistogram = std::array<int32_t, 2 * kLeadingHistogramReach + 1>;

// Which blocks a read keeps whole: a block is kept when its row's kinds and its column's kinds
// share a bit, so that a few sampling patterns (say, blocks on one grid and pairs of blocks on
// another) are kept without a flag for every block. Without the functions every block is kept.
// Kinds use the low kKeptKindBits bits.
inline constexpr int kKeptKindBits = 2;
struct KeptBlocks {
    uint8_t (*rowKinds)(int32_t across, int32_t down, int32_t row) = nullptr;
    uint8_t (*columnKinds)(int32_t across, int32_t down, int32_t column) = nullptr;
};

// One component's blocks, top row of blocks first. Every block's leading coefficients are
// counted; whole blocks (64 quantized values in natural order) are kept only where the reader
// was asked to keep them, so that a large picture costs a few megabytes.
struct CoefficientPlane {
    int32_t widthInBlocks = 0;
    int32_t heightInBlocks = 0;
    QuantizationTable quantization{};
    std::vector<int16_t> coefficients; // the kept blocks, row after row, left to right
    std::vector<uint8_t> rowKinds;     // for every row of blocks
    std::vector<uint8_t> columnKinds;  // for every column of blocks
    std::vector<int64_t> rowFirst;     // for every row, the place of its first kept block
    int64_t keptBlocks = 0;
    // For each row kinds, every column's place among the columns that row keeps.
    std::array<std::vector<int32_t>, size_t{1} << kKeptKindBits> columnPlace;
    // The histograms of the leading frequencies after the mean, over every block.
    std::array<LeadingHistogram, kLeadingCoefficients.size() - 1> leadingHistograms{};
    int64_t blocksCounted = 0;

    bool HasBlock(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < widthInBlocks && row < heightInBlocks &&
               (rowKinds[static_cast<size_t>(row)] & columnKinds[static_cast<size_t>(column)]) != 0;
    }
    // A kept block's place among the kept blocks.
    size_t PlaceOf(int32_t column, int32_t row) const {
        const auto r = static_cast<size_t>(row);
        return static_cast<size_t>(rowFirst[r]) +
               static_cast<size_t>(columnPlace[rowKinds[r]][static_cast<size_t>(column)]);
    }
    // A kept block; empty for one that was not kept.
    std::span<const int16_t> Block(int32_t column, int32_t row) const {
        if (!HasBlock(column, row)) return {};
        return std::span<const int16_t>(coefficients).subspan(PlaceOf(column, row) * kBlockArea, kBlockArea);
    }
};

struct DctCoefficients {
    int32_t width = 0; // the picture's pixels, as declared in its frame header
    int32_t height = 0;
    int32_t components = 0;
    bool progressive = false;
    // The quantization table of each component, luminance first.
    std::vector<QuantizationTable> tables;
    // The first component's blocks (the luminance of a colour picture).
    CoefficientPlane luminance;
};

// Reads the coefficients of a JPEG held in memory within what is left of `allowance`, which the
// read then spends. Nothing when the bytes are no JPEG that decodes, the allowance is spent, or
// the picture needs more coefficient memory or work than it grants. Nothing is printed and no
// exception escapes.
// What a picture's own decode is asked to keep of its luminance blocks as it goes (see
// decoding::JpegInput): the blocks `keep` names whole, the leading coefficients of all. `taken` is
// set when the decode handed over every block; a picture whose blocks would take more memory
// than its budget grants is decoded without them.
struct LuminanceRequest {
    KeptBlocks keep;
    DctCoefficients coefficients;
    bool taken = false;
};

// `keep` names the blocks kept whole; without it every block is.
std::optional<DctCoefficients> ReadDctCoefficients(std::span<const uint8_t> bytes,
                                                   cDecodeAllowance& allowance, KeptBlocks keep = {});

} // namespace pellvane
