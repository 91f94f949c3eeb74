#pragma once
// The measures of a picture's compression history, each over a sample of its luminance blocks.

#include "analysis/further/CompressionHistory.h"
#include "imaging/DctCoefficients.h"

namespace pellvane::further {

// At most this many blocks are replayed, spread evenly over the picture, so that the checks
// cost about the same for any picture size.
inline constexpr int64_t kMaxSampledBlocks = 16'000;
// At most this many 16 x 16 windows vote for a grid (each costs 64 transforms).
inline constexpr int64_t kMaxGridWindows = 1'000;
// The maps have at most this many cells across and down.
inline constexpr int32_t kMapCells = 64;
// A cell is at least this many blocks across: one block changes too few coefficients to judge.
inline constexpr int32_t kMinCellBlocks = 4;

// The blocks the measures below read whole: the sampled blocks and the windows' blocks.
extern const KeptBlocks kMeasuredBlocks;

// Recompression with the file's own tables, the error level and noise maps, and the
// per-block likelihood of a missed second compression.
void MeasureBlocks(const CoefficientPlane& plane, CompressionHistory& history);
// Periodicity of the low frequencies' histograms.
void MeasureHistograms(const CoefficientPlane& plane, CompressionHistory& history);
// The vote of windows for the grid they were compressed on.
void MeasureGrid(const CoefficientPlane& plane, CompressionHistory& history);

// The base-10 logarithm of the chance that at least `hits` of `trials` draws of chance
// `probability` hit.
double Log10BinomialTail(int64_t trials, int64_t hits, double probability);

} // namespace pellvane::further
