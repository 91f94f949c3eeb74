#include "analysis/further/BlockTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellvane::further {

namespace {

// basis[u][x]: the weight of frequency u at position x.
using Basis = std::array<std::array<float, kBlockSide>, kBlockSide>;

const Basis& CosineBasis() {
    static const Basis basis = [] {
        Basis table{};
        for (int u = 0; u < kBlockSide; ++u)
            for (int x = 0; x < kBlockSide; ++x) {
                const double scale = u == 0 ? std::sqrt(1.0 / kBlockSide) : std::sqrt(2.0 / kBlockSide);
                table[u][x] = static_cast<float>(scale * std::cos((2 * x + 1) * u * std::numbers::pi / 16));
            }
        return table;
    }();
    return basis;
}

// out[r][k] = sum over j of in[r][j] * weight(k, j), for both directions of the separable transform.
template <bool kForward> void TransformRows(const FloatBlock& in, FloatBlock& out) {
    const Basis& basis = CosineBasis();
    for (int r = 0; r < kBlockSide; ++r)
        for (int k = 0; k < kBlockSide; ++k) {
            float sum = 0;
            for (int j = 0; j < kBlockSide; ++j)
                sum += in[r * kBlockSide + j] * (kForward ? basis[k][j] : basis[j][k]);
            out[k * kBlockSide + r] = sum; // transposed, so the second pass works on columns
        }
}

constexpr std::array<uint8_t, kBlockArea> kStandardLuminance = {
    16, 11,  10,  16, 24, 40, 51, 61, 12,  12,  14,  19,  26, 58, 60, 55,  14,  13,  16,  24, 40, 57,
    69, 56,  14,  17, 22, 29, 51, 87, 80,  62,  18,  22,  37, 56, 68, 109, 103, 77,  24,  35, 55, 64,
    81, 104, 113, 92, 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98,  112, 100, 103, 99};

} // namespace

void InverseDct(const FloatBlock& coefficients, FloatBlock& pixels) {
    FloatBlock half;
    TransformRows<false>(coefficients, half);
    TransformRows<false>(half, pixels);
}

void ForwardDct(const FloatBlock& pixels, FloatBlock& coefficients) {
    FloatBlock half;
    TransformRows<true>(pixels, half);
    TransformRows<true>(half, coefficients);
}

bool DecodeBlock(std::span<const int16_t> quantized, const QuantizationTable& table, FloatBlock& pixels) {
    FloatBlock coefficients;
    for (int k = 0; k < kBlockArea; ++k)
        coefficients[k] = static_cast<float>(quantized[k]) * static_cast<float>(table[k]);
    InverseDct(coefficients, pixels);
    bool clamped = false;
    for (float& value : pixels) {
        const auto level = static_cast<float>(RoundToInt(value + 128.0F));
        clamped = clamped || level < 0.0F || level > 255.0F;
        value = std::clamp(level, 0.0F, 255.0F);
    }
    return clamped;
}

QuantizationTable StandardLuminanceTable(int quality) {
    quality = std::clamp(quality, 1, 100);
    const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
    QuantizationTable table{};
    for (int k = 0; k < kBlockArea; ++k)
        table[k] = static_cast<uint16_t>(std::clamp((kStandardLuminance[k] * scale + 50) / 100, 1, 255));
    return table;
}

} // namespace pellvane::further
