#include "analysis/further/HistoryMeasures.h"

#include "analysis/further/BlockTransform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <math.h>
#include <numbers>

namespace pellvane::further {

namespace {

// The one number of blocks across and down between samples that keeps their count in bounds.
int32_t SampleStride(int64_t across, int64_t down, int64_t maxSamples) {
    int32_t stride = 1;
    while ((across / stride) * (down / stride) > maxSamples)
        ++stride;
    return stride;
}

struct BlockSample {
    int32_t column = 0;
    int32_t row = 0;
    int32_t changed = 0;     // coefficients that change when compressed again with the own table
    bool informative = true; // whether any frequency above the mean was kept
    float errorLevel = 0;    // RMS error of one more compression at the reference quality
    float noise = 0;         // mean distance of a pixel from the mean of its 3 x 3 neighbourhood
};

// The pixels are whole numbers after decoding, so the neighbourhood's sums are exact in any
// order: each is summed from the sums of three along its rows.
float NoiseResidual(const FloatBlock& pixels) {
    FloatBlock threes{};
    for (int y = 0; y < kBlockSide; ++y)
        for (int x = 1; x < kBlockSide - 1; ++x)
            threes[y * kBlockSide + x] =
                pixels[y * kBlockSide + x - 1] + pixels[y * kBlockSide + x] + pixels[y * kBlockSide + x + 1];
    float sum = 0;
    for (int y = 1; y < kBlockSide - 1; ++y)
        for (int x = 1; x < kBlockSide - 1; ++x) {
            const float neighbourhood = threes[(y - 1) * kBlockSide + x] + threes[y * kBlockSide + x] +
                                        threes[(y + 1) * kBlockSide + x];
            sum += std::abs(pixels[y * kBlockSide + x] - neighbourhood / 9.0F);
        }
    return sum / static_cast<float>((kBlockSide - 2) * (kBlockSide - 2));
}

// The steps a replay rounds by: the file's own table's and the reference table's, at least 1.
struct ReplaySteps {
    FloatBlock own{};
    FloatBlock reference{};
};

ReplaySteps StepsOf(const QuantizationTable& own, const QuantizationTable& reference) {
    ReplaySteps steps;
    for (int k = 0; k < kBlockArea; ++k) {
        steps.own[k] = std::max<float>(own[k], 1.0F);
        steps.reference[k] = std::max<float>(reference[k], 1.0F);
    }
    return steps;
}

// Decodes one block as a decoder does and compresses it again; nothing for a block that needed
// clamping or was not kept, whose replay says nothing about its history. The loops over the 64
// coefficients are kept apart so that the compiler vectorises them; the error's sum runs in
// order.
std::optional<BlockSample> ReplayBlock(const CoefficientPlane& plane, int32_t column, int32_t row,
                                       const ReplaySteps& steps) {
    const std::span<const int16_t> quantized = plane.Block(column, row);
    if (quantized.empty()) return std::nullopt;
    FloatBlock pixels;
    if (DecodeBlock(quantized, plane.quantization, pixels)) return std::nullopt;
    FloatBlock shifted;
    for (int k = 0; k < kBlockArea; ++k)
        shifted[k] = pixels[k] - 128.0F;
    FloatBlock transformed;
    ForwardDct(shifted, transformed);
    BlockSample sample{column, row};
    sample.informative =
        std::any_of(quantized.begin() + 1, quantized.end(), [](int16_t v) { return v != 0; });
    std::array<int32_t, kBlockArea> requantized;
    FloatBlock left;
    for (int k = 0; k < kBlockArea; ++k) {
        requantized[k] = RoundToInt(transformed[k] / steps.own[k]);
        const float coarse = steps.reference[k];
        left[k] = transformed[k] - static_cast<float>(RoundToInt(transformed[k] / coarse)) * coarse;
    }
    for (int k = 0; k < kBlockArea; ++k)
        sample.changed += requantized[k] != quantized[static_cast<size_t>(k)] ? 1 : 0;
    double error = 0;
    for (const float value : left)
        error += double{value} * value;
    sample.errorLevel = static_cast<float>(std::sqrt(error / kBlockArea));
    sample.noise = NoiseResidual(pixels);
    return sample;
}

// The quality of the standard table nearest the file's own, by the sum of absolute differences.
int32_t NearestQuality(const QuantizationTable& table) {
    int32_t best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int quality = 1; quality <= 100; ++quality) {
        const QuantizationTable standard = StandardLuminanceTable(quality);
        int64_t distance = 0;
        for (int k = 0; k < kBlockArea; ++k)
            distance += std::abs(int64_t{standard[k]} - table[k]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = quality;
        }
    }
    return best;
}

CompressionMap EmptyMap(const CoefficientPlane& plane, int32_t stride) {
    const int32_t wanted = std::max(
        (std::max(plane.widthInBlocks, plane.heightInBlocks) + kMapCells - 1) / kMapCells, kMinCellBlocks);
    const int32_t cellBlocks = (std::max(wanted, 1) + stride - 1) / stride * stride;
    CompressionMap map;
    map.cellPixels = cellBlocks * kBlockSide;
    map.columns = (plane.widthInBlocks + cellBlocks - 1) / cellBlocks;
    map.rows = (plane.heightInBlocks + cellBlocks - 1) / cellBlocks;
    map.values.assign(static_cast<size_t>(map.columns) * static_cast<size_t>(map.rows), 0.0F);
    return map;
}

constexpr float kNoCell = -1.0F;

// What a cell shows of its samples' values: their sum, their mean, or their mean divided by the
// 99th percentile of the cells' means (so that one outlier does not wash out the rest).
enum class MapValue { kSum, kMean, kScaledMean };

// Each cell's value, or kNoCell for a cell without samples.
template <typename ValueOf>
CompressionMap MapOf(const CoefficientPlane& plane, int32_t stride, const std::vector<BlockSample>& samples,
                     ValueOf valueOf, MapValue shown) {
    CompressionMap map = EmptyMap(plane, stride);
    std::vector<int32_t> counts(map.values.size(), 0);
    const int32_t cellBlocks = map.cellPixels / kBlockSide;
    for (const BlockSample& sample : samples) {
        const std::optional<float> value = valueOf(sample);
        if (!value) continue;
        const size_t cell = static_cast<size_t>(sample.row / cellBlocks) * static_cast<size_t>(map.columns) +
                            static_cast<size_t>(sample.column / cellBlocks);
        map.values[cell] += *value;
        ++counts[cell];
    }
    std::vector<float> means;
    for (size_t cell = 0; cell < map.values.size(); ++cell)
        if (counts[cell] > 0 && shown != MapValue::kSum)
            means.push_back(map.values[cell] /= static_cast<float>(counts[cell]));
    float top = 1.0F;
    if (shown == MapValue::kSum) {
        for (size_t cell = 0; cell < map.values.size(); ++cell)
            map.values[cell] = counts[cell] == 0 ? kNoCell : map.values[cell];
        return map;
    }
    if (shown == MapValue::kScaledMean && !means.empty()) {
        const auto at = means.begin() + static_cast<std::ptrdiff_t>((means.size() - 1) * 99 / 100);
        std::nth_element(means.begin(), at, means.end());
        top = std::max(*at, 1e-6F);
    }
    for (size_t cell = 0; cell < map.values.size(); ++cell)
        map.values[cell] = counts[cell] == 0 ? kNoCell : std::min(map.values[cell] / top, 1.0F);
    return map;
}

} // namespace

namespace {

// The likelihood that the blocks of a cell missed the picture's second compression, in the
// manner of Bianchi and Piva: the changes of their replays, under a binomial model, are weighed
// between the rate of a picture saved twice and that of one compressed once, both in proportion
// to the rounding share of the picture's table (the rates the calibration measured). Single
// blocks change too few coefficients to tell, so the evidence of a cell's blocks is summed.
// Blocks that kept nothing but their mean tell nothing and are left out.
constexpr double kResavedToRounding = 0.10;
constexpr double kOnceToRounding = 0.20;
// The mean absolute rounding error of a pixel (uniform in -0.5..0.5, standard deviation 0.29),
// as a coefficient of the orthonormal transform: about 0.23.
constexpr double kMeanRoundingError = 0.23;
// The standard deviation of a pixel's rounding error, uniform in -0.5..0.5: the square root of
// 1/12.
constexpr double kPixelRoundingNoise = 0.2887;

struct ReplayRates {
    double resaved = 0;
    double once = 0;
};

std::optional<float> Evidence(const BlockSample& sample, const ReplayRates& rates) {
    if (!sample.informative) return std::nullopt;
    const double changed = sample.changed;
    const double kept = kBlockArea - changed;
    return static_cast<float>(changed * std::log(rates.once / rates.resaved) +
                              kept * std::log((1.0 - rates.once) / (1.0 - rates.resaved)));
}

// Turns a map of each cell's summed evidence into likelihoods, each cell with the evidence of
// its eight neighbours added: a region the second compression missed is seldom smaller than a
// few cells, while one cell's blocks alone may change many coefficients by chance.
void EvidenceToLikelihood(CompressionMap& map) {
    const std::vector<float> evidence = map.values;
    for (int32_t row = 0; row < map.rows; ++row)
        for (int32_t column = 0; column < map.columns; ++column) {
            float& value = map.values[static_cast<size_t>(row) * static_cast<size_t>(map.columns) +
                                      static_cast<size_t>(column)];
            if (value == kNoCell) continue;
            double sum = 0;
            for (int32_t y = std::max(row - 1, 0); y <= std::min(row + 1, map.rows - 1); ++y)
                for (int32_t x = std::max(column - 1, 0); x <= std::min(column + 1, map.columns - 1); ++x) {
                    const float near = evidence[static_cast<size_t>(y) * static_cast<size_t>(map.columns) +
                                                static_cast<size_t>(x)];
                    sum += near == kNoCell ? 0.0 : near;
                }
            value = static_cast<float>(1.0 / (1.0 + std::exp(-std::clamp(sum, -50.0, 50.0))));
        }
}

// Fewer hot cells than this in a group are too few to point at: single cells and pairs come
// and go with the picture's texture.
constexpr int32_t kMinRegionCells = 4;

// The largest group of hot cells touching one another (across, down or corner to corner), as a
// region of the picture; nothing when it is small, when it holds less than half the hot cells,
// or when it covers more than half the sampled cells: then the whole picture behaves alike and
// the map points at no part of it.
std::optional<MapRegion> HotRegion(const CompressionMap& map) {
    std::vector<int32_t> group(map.values.size(), -1);
    std::optional<MapRegion> best;
    int64_t sampled = 0;
    int32_t hot = 0;
    for (const float value : map.values) {
        sampled += value >= 0.0F ? 1 : 0;
        hot += value > kHotCell ? 1 : 0;
    }
    for (size_t seed = 0; seed < map.values.size(); ++seed) {
        if (map.values[seed] <= kHotCell || group[seed] >= 0) continue;
        std::vector<size_t> pending{seed};
        group[seed] = static_cast<int32_t>(seed);
        int32_t left = map.columns, top = map.rows, right = -1, bottom = -1, cells = 0;
        while (!pending.empty()) {
            const size_t cell = pending.back();
            pending.pop_back();
            const auto column = static_cast<int32_t>(cell % static_cast<size_t>(map.columns));
            const auto row = static_cast<int32_t>(cell / static_cast<size_t>(map.columns));
            left = std::min(left, column), right = std::max(right, column);
            top = std::min(top, row), bottom = std::max(bottom, row);
            ++cells;
            for (int32_t y = std::max(row - 1, 0); y <= std::min(row + 1, map.rows - 1); ++y)
                for (int32_t x = std::max(column - 1, 0); x <= std::min(column + 1, map.columns - 1); ++x) {
                    const size_t near =
                        static_cast<size_t>(y) * static_cast<size_t>(map.columns) + static_cast<size_t>(x);
                    if (group[near] >= 0 || map.values[near] <= kHotCell) continue;
                    group[near] = static_cast<int32_t>(seed);
                    pending.push_back(near);
                }
        }
        if (!best || cells > best->cells)
            best = MapRegion{left * map.cellPixels, top * map.cellPixels, (right - left + 1) * map.cellPixels,
                             (bottom - top + 1) * map.cellPixels, cells};
    }
    // A region stands out when it holds at least half the hot cells: hot cells spread over the
    // picture in small groups are the scatter of a picture saved again as a whole.
    if (!best || best->cells < kMinRegionCells || 2 * best->cells < hot || 2 * int64_t{best->cells} > sampled)
        return std::nullopt;
    return best;
}

} // namespace

namespace {

// The kinds of blocks the measures read whole.
constexpr uint8_t kSampledBlock = 1;
constexpr uint8_t kWindowBlock = 2;

// A row's or column's kinds, from its index and the number of blocks across (or down) and
// the two strides.
uint8_t MeasuredKinds(int32_t index, int32_t blockStride, int32_t windowStride) {
    uint8_t kinds = index % blockStride == 0 ? kSampledBlock : 0;
    if (index % windowStride == 0 || (index > 0 && (index - 1) % windowStride == 0)) kinds |= kWindowBlock;
    return kinds;
}

uint8_t MeasuredRowKinds(int32_t across, int32_t down, int32_t row) {
    return MeasuredKinds(row, SampleStride(across, down, kMaxSampledBlocks),
                         SampleStride(across - 1, down - 1, kMaxGridWindows));
}

uint8_t MeasuredColumnKinds(int32_t across, int32_t down, int32_t column) {
    return MeasuredKinds(column, SampleStride(across, down, kMaxSampledBlocks),
                         SampleStride(across - 1, down - 1, kMaxGridWindows));
}

} // namespace

const KeptBlocks kMeasuredBlocks{MeasuredRowKinds, MeasuredColumnKinds};

void MeasureBlocks(const CoefficientPlane& plane, CompressionHistory& history) {
    const int32_t stride = SampleStride(plane.widthInBlocks, plane.heightInBlocks, kMaxSampledBlocks);
    const ReplaySteps steps = StepsOf(plane.quantization, StandardLuminanceTable(90));
    std::vector<BlockSample> samples;
    for (int32_t row = 0; row < plane.heightInBlocks; row += stride)
        for (int32_t column = 0; column < plane.widthInBlocks; column += stride)
            if (const std::optional<BlockSample> sample = ReplayBlock(plane, column, row, steps)) {
                samples.push_back(*sample);
                history.coefficientsChanged += sample->changed;
            }
    history.blockStride = stride;
    history.blocksSampled = static_cast<int64_t>(samples.size());
    history.coefficientsCompared = history.blocksSampled * kBlockArea;
    history.primaryQuality = NearestQuality(plane.quantization);
    for (const uint16_t step : plane.quantization)
        history.roundingShare += std::min(1.0, kMeanRoundingError / std::max<double>(step, 1.0)) / kBlockArea;
    history.changedShare = history.coefficientsCompared == 0
                               ? 0.0
                               : static_cast<double>(history.coefficientsChanged) /
                                     static_cast<double>(history.coefficientsCompared);
    history.changedToRounding = history.changedShare / history.roundingShare;
    for (const uint16_t step : plane.quantization)
        history.expectedShare +=
            std::erfc(std::max<double>(step, 1.0) / 2.0 / kPixelRoundingNoise / std::numbers::sqrt2) /
            kBlockArea;
    history.expectedChanges = history.expectedShare * static_cast<double>(history.coefficientsCompared);
    history.changedToExpected =
        history.expectedShare > 0 ? history.changedShare / history.expectedShare : 0.0;

    const ReplayRates rates{std::clamp(kResavedToRounding * history.roundingShare, 1e-4, 0.5),
                            std::clamp(kOnceToRounding * history.roundingShare, 2e-4, 0.6)};
    const auto evidence = [&](const BlockSample& s) { return Evidence(s, rates); };
    history.maps.secondCompressionMissed = MapOf(plane, stride, samples, evidence, MapValue::kSum);
    EvidenceToLikelihood(history.maps.secondCompressionMissed);
    for (const float value : history.maps.secondCompressionMissed.values)
        history.cellsMissingSecondCompression += value > kHotCell ? 1 : 0;
    history.maps.region = HotRegion(history.maps.secondCompressionMissed);
    history.maps.errorLevel = MapOf(
        plane, stride, samples, [](const BlockSample& s) { return std::optional<float>(s.errorLevel); },
        MapValue::kScaledMean);
    history.maps.noiseResidual = MapOf(
        plane, stride, samples, [](const BlockSample& s) { return std::optional<float>(s.noise); },
        MapValue::kScaledMean);
}

namespace {

// The first AC frequencies in zigzag order: the leading coefficients after the mean.
constexpr size_t kLowFrequencies = kLeadingCoefficients.size() - 1;
constexpr int32_t kHistogramReach = 60;   // values -60..60
constexpr double kMinExpectedCount = 8.0; // bins expected to hold fewer are too noisy to judge
constexpr int kMinJudgedBins = 6;

using Histogram = std::array<double, 2 * kHistogramReach + 1>;

// What a bin holds next to its four neighbours: their arithmetic mean, which says whether the
// bin is populated enough to judge, and their geometric mean (of the counts plus one), which a
// smooth histogram falling off exponentially follows while a second quantization's peaks and
// gaps stand far off it.
struct Neighbourhood {
    double mean = 0;
    double expected = 0;
};

Neighbourhood Neighbours(const Histogram& histogram, int bin) {
    double sum = 0;
    double logSum = 0;
    for (const int offset : {-2, -1, 1, 2}) {
        sum += histogram[bin + offset];
        logSum += std::log(histogram[bin + offset] + 1.0);
    }
    return {sum / 4.0, std::exp(logSum / 4.0)};
}

struct Departure {
    double value = 0; // mean squared departure over the expected count; about 1 when smooth
    int32_t period = 0;
    bool judged = false;
};

// The departure of a histogram from smooth, over the bins away from zero, and the lag at which
// its departures repeat best.
Departure DepartureOf(const Histogram& histogram) {
    std::array<double, 2 * kHistogramReach + 1> residual{};
    double sum = 0;
    int judged = 0;
    for (int bin = 2; bin + 2 < static_cast<int>(histogram.size()); ++bin) {
        if (std::abs(bin - kHistogramReach) < 3) continue;
        const Neighbourhood around = Neighbours(histogram, bin);
        if (around.mean < kMinExpectedCount) continue;
        const double expected = around.expected;
        residual[bin] = histogram[bin] - expected;
        sum += residual[bin] * residual[bin] / expected;
        ++judged;
    }
    Departure departure;
    if (judged < kMinJudgedBins) return departure;
    departure.judged = true;
    departure.value = sum / judged;
    double best = 0;
    for (int lag = 2; lag <= 12; ++lag) {
        double correlation = 0;
        for (size_t bin = 0; bin + lag < residual.size(); ++bin)
            correlation += residual[bin] * residual[bin + lag];
        if (correlation > best) {
            best = correlation;
            departure.period = lag;
        }
    }
    return departure;
}

} // namespace

void MeasureHistograms(const CoefficientPlane& plane, CompressionHistory& history) {
    using namespace compression_history;
    // The decode counted the histograms of all the frequencies as it went.
    std::array<Histogram, kLowFrequencies> histograms{};
    static_assert(kHistogramReach == kLeadingHistogramReach);
    for (size_t i = 0; i < kLowFrequencies; ++i)
        std::copy(plane.leadingHistograms[i].begin(), plane.leadingHistograms[i].end(),
                  histograms[i].begin());
    const double thousands = static_cast<double>(plane.blocksCounted) / 1000.0;
    double largest = 0;
    for (size_t i = 0; i < kLowFrequencies; ++i) {
        const Departure departure = DepartureOf(histograms[i]);
        if (!departure.judged) continue;
        if (departure.value > kMinDeparture && departure.value / thousands > kPeriodicDeparture)
            ++history.frequenciesPeriodic;
        if (departure.value > largest) {
            largest = departure.value;
            history.currentStep = plane.quantization[static_cast<size_t>(kLeadingCoefficients[i + 1])];
            history.estimatedPrimaryStep = departure.period * history.currentStep;
        }
    }
    history.histogramPeriodicity = largest;
    history.periodicityPerThousandBlocks = thousands > 0 ? largest / thousands : 0.0;
}

namespace {

constexpr int32_t kWindowSide = 2 * kBlockSide;
constexpr int32_t kGrids = kBlockArea; // the 64 offsets a grid of 8 x 8 blocks may have

using Window = std::array<float, kWindowSide * kWindowSide>;

// The grids one pixel off the own one, across, down or both (dy * 8 + dx, offsets modulo 8).
constexpr std::array<int, 8> kNearOwnGrid = {1, 7, 8, 9, 15, 56, 57, 63};

// The pixels of the 2 x 2 blocks from (column, row), as a decoder gives them; nothing when a
// block was not kept.
std::optional<Window> DecodeWindow(const CoefficientPlane& plane, int32_t column, int32_t row) {
    Window window{};
    if (!plane.HasBlock(column, row) || !plane.HasBlock(column + 1, row + 1) ||
        !plane.HasBlock(column + 1, row) || !plane.HasBlock(column, row + 1))
        return std::nullopt;
    for (int32_t by = 0; by < 2; ++by)
        for (int32_t bx = 0; bx < 2; ++bx) {
            FloatBlock pixels;
            DecodeBlock(plane.Block(column + bx, row + by), plane.quantization, pixels);
            for (int y = 0; y < kBlockSide; ++y)
                for (int x = 0; x < kBlockSide; ++x)
                    window[(by * kBlockSide + y) * kWindowSide + bx * kBlockSide + x] =
                        pixels[y * kBlockSide + x];
        }
    return window;
}

// The grid (dy * 8 + dx) whose 8 x 8 block in the window holds the most coefficients that round
// to zero, or -1 when several hold as many: a flat window votes for none.
int VoteOf(const Window& window) {
    // A grid's 8 x 8 block starts at (dx, dy); the pass along its rows depends on dx alone, so
    // each of the window's rows is transformed once for every dx and shared by the eight dy.
    constexpr int kRowsUsed = kWindowSide - 1;
    const DctWeights& weights = ForwardDctWeights();
    std::array<std::array<float, kRowsUsed * kBlockSide>, kBlockSide> rowsAt;
    for (int dx = 0; dx < kBlockSide; ++dx) {
        std::array<float, kRowsUsed * kBlockSide> shifted;
        for (int y = 0; y < kRowsUsed; ++y)
            for (int x = 0; x < kBlockSide; ++x)
                shifted[y * kBlockSide + x] = window[y * kWindowSide + dx + x] - 128.0F;
        TransformRows(shifted.data(), weights, rowsAt[dx].data(), kRowsUsed);
    }
    int best = -1;
    int bestZeros = -1;
    bool tie = false;
    for (int grid = 0; grid < kGrids; ++grid) {
        const int dx = grid % kBlockSide;
        const int dy = grid / kBlockSide;
        FloatBlock transformed;
        TransformColumns(rowsAt[dx].data() + dy * kBlockSide, weights, transformed.data());
        int zeros = 0;
        for (const float v : transformed)
            zeros += std::abs(v) < 0.5F ? 1 : 0;
        if (zeros > bestZeros) {
            bestZeros = zeros;
            best = grid;
            tie = false;
        } else if (zeros == bestZeros) {
            tie = true;
        }
    }
    return tie ? -1 : best;
}

} // namespace

void MeasureGrid(const CoefficientPlane& plane, CompressionHistory& history) {
    const int32_t stride = SampleStride(plane.widthInBlocks - 1, plane.heightInBlocks - 1, kMaxGridWindows);
    std::array<int64_t, kGrids> votes{};
    for (int32_t row = 0; row + 1 < plane.heightInBlocks; row += stride)
        for (int32_t column = 0; column + 1 < plane.widthInBlocks; column += stride) {
            const std::optional<Window> window = DecodeWindow(plane, column, row);
            if (!window) continue;
            const int vote = VoteOf(*window);
            if (vote < 0) continue;
            ++votes[static_cast<size_t>(vote)];
            ++history.gridVotes;
        }
    history.ownGridVotes = votes[0];
    // A window one pixel off the own grid shares most of its zeros: those grids are not
    // foreign, and their votes count as the own grid's.
    for (const int near : kNearOwnGrid) {
        history.ownGridVotes += votes[static_cast<size_t>(near)];
        votes[static_cast<size_t>(near)] = 0;
    }
    const auto foreign = std::max_element(votes.begin() + 1, votes.end());
    const auto grid = static_cast<int32_t>(foreign - votes.begin());
    history.foreignGridX = grid % kBlockSide;
    history.foreignGridY = grid / kBlockSide;
    history.foreignGridVotes = *foreign;
    // Among the windows that did not vote for the file's own grid, a foreign grid is expected to
    // get an equal share; the number of false alarms counts the grids tried.
    constexpr double kForeignGrids = kGrids - 1 - std::ssize(kNearOwnGrid);
    const int64_t others = history.gridVotes - history.ownGridVotes;
    history.foreignGridLog10Nfa =
        others == 0 ? 0.0
                    : std::log10(kForeignGrids) + Log10BinomialTail(others, *foreign, 1.0 / kForeignGrids);
}

// The log-gamma function without std::lgamma's write to the global `signgam`: files are analysed
// on several threads at once, and the arguments here are positive, so the sign is never needed.
namespace {
double LogGamma(double x) {
    int sign = 0;
    return ::lgamma_r(x, &sign);
}
} // namespace

double Log10BinomialTail(int64_t trials, int64_t hits, double probability) {
    if (hits <= 0) return 0.0;
    if (hits > trials) return -std::numeric_limits<double>::infinity();
    const double logChance = std::log(probability);
    const double logMiss = std::log1p(-probability);
    double total = -std::numeric_limits<double>::infinity();
    for (int64_t i = hits; i <= trials; ++i) {
        const double term = LogGamma(trials + 1.0) - LogGamma(i + 1.0) - LogGamma(trials - i + 1.0) +
                            static_cast<double>(i) * logChance + static_cast<double>(trials - i) * logMiss;
        const double high = std::max(total, term);
        total = high + std::log1p(std::exp(std::min(total, term) - high));
    }
    return total / std::numbers::ln10;
}

} // namespace pellvane::further
