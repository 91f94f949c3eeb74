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

// One component's blocks, top row of blocks first, each block's 64 quantized values in
// natural order.
struct CoefficientPlane {
    int32_t widthInBlocks = 0;
    int32_t heightInBlocks = 0;
    QuantizationTable quantization{};
    std::vector<int16_t> coefficients;

    std::span<const int16_t> Block(int32_t column, int32_t row) const {
        const auto first =
            (static_cast<size_t>(row) * static_cast<size_t>(widthInBlocks) + static_cast<size_t>(column)) *
            kBlockArea;
        return std::span<const int16_t>(coefficients).subspan(first, kBlockArea);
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
std::optional<DctCoefficients> ReadDctCoefficients(std::span<const uint8_t> bytes,
                                                   cDecodeAllowance& allowance);

} // namespace pellvane
