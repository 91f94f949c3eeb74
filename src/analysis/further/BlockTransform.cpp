/*
 * Computes a square block's two-dimensional DCT as two separable passes, rows then columns, each a
 * sum of scaled contiguous rows built with AddScaled. Forward and inverse weights come from one
 * orthonormal cosine basis and its transpose, built once. DecodeBlock dequantizes, inverts, shifts
 * by 128 and clamps to 0..255. StandardLuminanceTable scales a fixed table by quality.
 */
#include "analysis/further/BlockTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellvane::further {

namespace {

Basis CosineBasis() {
    Basis table{};
    for (int u = 0; u < kBlockSide; ++u)
        for (int x = 0; x < kBlockSide; ++x) {
            // These scales make the basis orthonormal, so its transpose is its inverse; with
            // kBlockSide of 8, each u = 0 entry is sqrt(1/8) ≈ 0.354.
            const double scale = u == 0 ? std::sqrt(1.0 / kBlockSide) : std::sqrt(2.0 / kBlockSide);
            table[u][x] = static_cast<float>(scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16));
        }
    return table;
}

Basis Transposed(const Basis& basis) {
    Basis table{};
    for (int a = 0; a < kBlockSide; ++a)
        for (int b = 0; b < kBlockSide; ++b)
            table[b][a] = basis[a][b];
    return table;
}

// Forward: w(k, j) = basis[k][j]; inverse: w(k, j) = basis[j][k].
const DctWeights& ForwardWeights() {
    // Function-local static: built on the first call and shared by every later one.
    static const DctWeights weights{CosineBasis(), Transposed(CosineBasis())};
    return weights;
}

const DctWeights& InverseWeights() {
    static const DctWeights weights{Transposed(CosineBasis()), CosineBasis()};
    return weights;
}

// The first pass writes a separate buffer, so in is fully read before out is written, and the two
// may be the same block.
void Transform(const DctWeights& weights, const FloatBlock& in, FloatBlock& out) {
    FloatBlock rows;
    TransformRows(in.data(), weights, rows.data(), kBlockSide);
    TransformColumns(rows.data(), weights, out.data());
}

constexpr std::array<uint8_t, kBlockArea> kStandardLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

} // namespace

// Where the processor has them, the passes use vectors of eight floats instead of four. Neither
// variant fuses a multiply with its add, so both give the same values.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) &&                            \
    !defined(__SANITIZE_THREAD__)
#define PELLVANE_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PELLVANE_WIDE_VECTORS
#endif

namespace {

// out[k] += weight * in[k] for eight outputs side by side.
inline void AddScaled(float* __restrict out, float weight, const float* __restrict in) {
    for (int k = 0; k < kBlockSide; ++k)
        out[k] += weight * in[k];
}

} // namespace

PELLVANE_WIDE_VECTORS void TransformRows(const float* in, const DctWeights& weights, float* out, int rows) {
    for (int r = 0; r < rows; ++r) {
        float* sums = out + r * kBlockSide;
        // Each output row starts at zero because AddScaled only accumulates.
        std::fill(sums, sums + kBlockSide, 0.0F);
        for (int j = 0; j < kBlockSide; ++j)
            AddScaled(sums, in[r * kBlockSide + j], weights.byInput[j].data());
    }
}

PELLVANE_WIDE_VECTORS void TransformColumns(const float* rows, const DctWeights& weights, float* out) {
    for (int k = 0; k < kBlockSide; ++k) {
        float* sums = out + k * kBlockSide;
        std::fill(sums, sums + kBlockSide, 0.0F);
        // Output row k is a weighted sum of whole first-pass rows, so this pass also works on
        // contiguous floats.
        for (int r = 0; r < kBlockSide; ++r)
            AddScaled(sums, weights.byOutput[k][r], rows + r * kBlockSide);
    }
}

const DctWeights& ForwardDctWeights() {
    return ForwardWeights();
}

void InverseDct(const FloatBlock& coefficients, FloatBlock& pixels) {
    Transform(InverseWeights(), coefficients, pixels);
}

void ForwardDct(const FloatBlock& pixels, FloatBlock& coefficients) {
    Transform(ForwardWeights(), pixels, coefficients);
}

bool DecodeBlock(std::span<const int16_t> quantized, const QuantizationTable& table, FloatBlock& pixels) {
    FloatBlock coefficients;
    for (int k = 0; k < kBlockArea; ++k)
        coefficients[k] =
            static_cast<float>(quantized[static_cast<size_t>(k)]) * static_cast<float>(table[k]);
    InverseDct(coefficients, pixels);
    // Set when any level falls outside 0..255; e.g. -130.4 shifts to -2.4, rounds to -2, is stored
    // as 0 and makes the result true.
    int clamped = 0;
    for (float& value : pixels) {
        const auto level = static_cast<float>(RoundToInt(value + 128.0F));
        clamped |= (level < 0.0F ? 1 : 0) | (level > 255.0F ? 1 : 0);
        value = std::clamp(level, 0.0F, 255.0F);
    }
    return clamped != 0;
}

QuantizationTable StandardLuminanceTable(int quality) {
    quality = std::clamp(quality, 1, 100);
    // Quality 50 gives scale 100 and keeps the table. Quality 75 gives 50, turning 16 into
    // (16*50+50)/100 = 8. At 100 the scale is 0 and the clamp raises every entry to 1. Clamping
    // quality first keeps 5000 / quality from dividing by zero.
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    QuantizationTable table{};
    for (int k = 0; k < kBlockArea; ++k)
        table[k] = static_cast<uint16_t>(std::clamp((kStandardLuminance[k] * scale + 50) / 100, 1, 255));
    return table;
}

} // namespace pellvane::further
