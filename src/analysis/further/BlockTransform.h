#pragma once
// The 8 x 8 discrete cosine transform in its orthonormal form, on floats: what a JPEG encoder
// computes before quantizing and a decoder after, and by which the compression history checks
// replay a compression. Orthonormal, so an error's energy is the same in pixels and
// coefficients.

#include "imaging/DctCoefficients.h"

#include <array>
#include <cstdint>
#include <span>

namespace pellvane::further {

using FloatBlock = std::array<float, kBlockArea>;

// basis[u][x]: the weight of frequency u at position x.
using Basis = std::array<std::array<float, kBlockSide>, kBlockSide>;

// A separable transform's weights w(k, j) of input j in output k, in both arrangements: byOutput
// [k][j] for the pass down the columns, byInput [j][k] for the pass along the rows. Each pass
// runs over eight outputs side by side, which the compiler vectorises; every output is still
// summed over its inputs in ascending order, so the values are those of summing one output at a
// time.
struct DctWeights {
    Basis byOutput{};
    Basis byInput{};
};
const DctWeights& ForwardDctWeights();

// The pass along the rows: out[r][k] = the sum of in[r][j] * w(k, j) for `rows` rows of eight.
void TransformRows(const float* in, const DctWeights& weights, float* out, int rows);
// The pass down the columns of eight rows: out[k][c] = the sum of w(k, r) * rows[r][c].
void TransformColumns(const float* rows, const DctWeights& weights, float* out);

// Coefficients (natural order) to pixel values around zero, and back.
void InverseDct(const FloatBlock& coefficients, FloatBlock& pixels);
void ForwardDct(const FloatBlock& pixels, FloatBlock& coefficients);

// A quantized block as its decoder shows it: dequantized, transformed back, shifted by 128,
// rounded and clamped to 0..255. Returns whether any pixel had to be clamped.
bool DecodeBlock(std::span<const int16_t> quantized, const QuantizationTable& table, FloatBlock& pixels);

// The nearest whole number, halves away from zero, for values well within int32_t: the
// library's rounding functions are calls, and they run for every coefficient.
inline int32_t RoundToInt(float value) {
    return static_cast<int32_t>(value + (value >= 0.0F ? 0.5F : -0.5F));
}

// The table libjpeg derives from its standard luminance table for a quality of 1 to 100.
QuantizationTable StandardLuminanceTable(int quality);

} // namespace pellvane::further
