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
// as natural indices: what every block keeps.
inline constexpr std::array<int, 10> kLeadingCoefficients = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24};

// One component's blocks, top row of blocks first. Every block's leading coefficients are kept;
// whole blocks (64 quantized values in natural order) only for the rows the reader was asked to
// keep, so that a large picture costs a few megabytes.
struct CoefficientPlane {
    int32_t widthInBlocks = 0;
    int32_t heightInBlocks = 0;
    QuantizationTable quantization{};
    std::vector<int16_t> coefficients; // the kept rows' blocks, row after row
    std::vector<int32_t> rowSlot;      // for every row of blocks, its place among the kept, or -1
    std::vector<int16_t> leading;      // kLeadingCoefficients.size() values for every block

    bool HasRow(int32_t row) const { return rowSlot[static_cast<size_t>(row)] >= 0; }
    // A block of a kept row.
    std::span<const int16_t> Block(int32_t column, int32_t row) const {
        const auto first =
            (static_cast<size_t>(rowSlot[static_cast<size_t>(row)]) * static_cast<size_t>(widthInBlocks) +
             static_cast<size_t>(column)) *
            kBlockArea;
        return std::span<const int16_t>(coefficients).subspan(first, kBlockArea);
    }
};

// Which rows of blocks a read keeps whole, given the picture's blocks across and down and the row.
using KeptBlockRows = bool (*)(int32_t across, int32_t down, int32_t row);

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
// decoding::JpegInput): the rows `keep` names whole, the leading coefficients of all. `taken` is
// set when the decode handed over every block; a picture whose blocks would take more memory
// than its budget grants is decoded without them.
struct LuminanceRequest {
    KeptBlockRows keep = nullptr;
    DctCoefficients coefficients;
    bool taken = false;
};

// `keep` names the rows of blocks kept whole; without it every row is.
std::optional<DctCoefficients> ReadDctCoefficients(std::span<const uint8_t> bytes,
                                                   cDecodeAllowance& allowance, KeptBlockRows keep = nullptr);

} // namespace pellvane
