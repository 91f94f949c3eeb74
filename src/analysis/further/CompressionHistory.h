#pragma once
// The picture's compression history, read from its quantized DCT coefficients: whether it was
// compressed more than once, and where its blocks disagree with the rest. A picture decoded,
// changed and saved again with its camera's own tables, its tags and thumbnail put back, passes
// every test of the file's structure; what remains are the traces a second compression leaves.
//
// Three further checks read it:
// - recompression stability, after Huang, Huang and Shi, "Detecting double JPEG compression
//   with the same quantization matrix" (2010): a picture compressed once changes many of its
//   coefficients when decoded and compressed again with its own tables; one already saved twice
//   changes few, as repeated compression converges;
// - aligned double quantization with other tables, after Lukas and Fridrich, "Estimation of
//   primary quantization matrix in double compressed JPEG images" (2003): quantizing twice with
//   different steps leaves periodic gaps and peaks in the histograms of the coefficients;
// - a shifted block grid, after Nikoukhah, Anger, Ehret, Colom, Morel and Grompone von Gioi,
//   "JPEG grid detection based on the number of DCT zeros and its application to automatic and
//   localized forgery detection" (2019): 8 x 8 windows on the grid of an earlier compression hold
//   more zero coefficients than others, and an a-contrario test bounds the number of false
//   alarms of a grid other than the file's own.
//
// The maps are aids for the eye, not verdicts: the per-block likelihood that a block missed the
// picture's second compression (in the manner of Bianchi and Piva, "Image forgery localization
// via block-grained analysis of JPEG artifacts", 2012), the error level of one more compression
// and the noise residual.

#include "analysis/further/CompressionMaps.h"
#include "analysis/further/FurtherContext.h"
#include "imaging/DctCoefficients.h"
#include "imaging/DecodeBudget.h"

#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace pellvane {

struct CompressionHistory {
    int32_t width = 0;
    int32_t height = 0;
    int32_t blockStride = 1;    // every how many blocks across and down one was sampled
    int64_t blocksSampled = 0;  // sampled blocks of the luminance that need no clamping
    int32_t primaryQuality = 0; // the quality of the standard table nearest the file's own

    // Recompression with the file's own tables.
    int64_t coefficientsCompared = 0;
    int64_t coefficientsChanged = 0;
    double changedShare = 0;
    // The share pixel rounding alone would change in a block of evenly spread values: the mean
    // over the table's steps of 0.23 / step (the mean rounding error of a coefficient over its
    // step), at most 1. The changed share is judged against it, so that one threshold serves
    // every quality.
    double roundingShare = 0;
    double changedToRounding = 0;
    // What fresh rounding noise of the pixels (uniform, standard deviation 0.29, the same in
    // coefficients since the transform is orthonormal) would change: per coefficient the chance
    // that the noise passes half its step, P(|N(0, 0.29)| > step / 2), averaged over the table,
    // and times the coefficients compared. A picture compressed once changes about as many; one
    // decoded and saved again with the same tables about half as many, at every quality whose
    // steps let rounding change anything.
    double expectedShare = 0;
    double expectedChanges = 0;
    double changedToExpected = 0;
    int64_t cellsMissingSecondCompression = 0; // map cells whose likelihood exceeds 0.95

    // Double quantization: how far the histograms of the low frequencies depart from smooth
    // (about 1 for a smooth histogram with counting noise; a true departure grows with the
    // number of blocks, so it is given per thousand blocks as well), and the step of the earlier
    // compression the largest departure points to, or 0.
    double histogramPeriodicity = 0;
    double periodicityPerThousandBlocks = 0;
    int32_t frequenciesPeriodic = 0;
    int32_t estimatedPrimaryStep = 0;
    int32_t currentStep = 0;

    // Grid: the votes of sampled windows, the foreign grid with the most, and the base-10
    // logarithm of its number of false alarms.
    int64_t gridVotes = 0;
    int64_t ownGridVotes = 0;
    int32_t foreignGridX = 0;
    int32_t foreignGridY = 0;
    int64_t foreignGridVotes = 0;
    double foreignGridLog10Nfa = 0;

    CompressionMaps maps;
};

// Measures the history of a JPEG held in memory within a decoding allowance of its size.
// Nothing for bytes that are no JPEG, a picture of fewer than 2 x 2 blocks, or one over the
// allowance.
std::optional<CompressionHistory> MeasureCompressionHistory(std::span<const uint8_t> bytes);
// The same from blocks already read (every row BlockRowMeasured names kept whole).
std::optional<CompressionHistory> MeasureCompressionHistory(const DctCoefficients& coefficients);
// The same within what is left of the caller's allowance, which the read then spends.
std::optional<CompressionHistory> MeasureCompressionHistory(std::span<const uint8_t> bytes,
                                                            cDecodeAllowance& allowance);

// The thresholds, set on camera originals and on edits of them saved again.
namespace compression_history {
// Fewer expected changes than this are too few to count: the table's steps are so coarse that
// rounding changes next to nothing, and what does change comes from clamped pixels.
inline constexpr double kMinExpectedChanges = 40.0;
// A picture whose changes, against the expected ones, are below this was saved at least twice:
// the 16 camera originals of the corpus it judges (quality 92 to 99) measured 0.76 to 1.02, the
// same pictures decoded and saved again with their own tables, with and without a square pasted
// in, 0.37 to 0.60.
inline constexpr double kResavedChangedToExpected = 0.66;
// Histogram departure from smooth above which a frequency counts as periodic, and the number of
// periodic frequencies that show a double quantization.
// A frequency counts as periodic when its histogram departs from smooth by more than this
// (counting noise gives about 1) and by more than the per-thousand-blocks threshold: camera
// originals of 5 000 to 40 000 blocks departed by up to 85 in all, below 10 per thousand
// blocks, while a quality 50 picture saved again at 90 departs by about 250 per thousand.
inline constexpr double kMinDeparture = 20.0;
inline constexpr double kPeriodicDeparture = 20.0;
inline constexpr int32_t kPeriodicFrequencies = 1;
// The number of false alarms below which a foreign grid counts (base-10 logarithm).
// The votes of sampled windows are not independent (texture, edges): camera originals reached
// 10^-11, so a foreign grid counts only well below that.
inline constexpr double kForeignGridLog10Nfa = -15.0;
} // namespace compression_history

// Whether recompression can judge the picture (enough changes expected), and whether it finds it
// saved more than once.
bool RecompressionJudged(const CompressionHistory& history);
bool SavedMoreThanOnce(const CompressionHistory& history);

// The further checks. Each measures the history once per file and thread (the three share it).
// The compression history of a picture's decoded blocks, measured once for the three checks:
// on a thread of its own while the run does other work, or when first asked for. A measure that
// fails unexpectedly gives no history.
class cHistoryAhead {
  public:
    cHistoryAhead(std::shared_ptr<const DctCoefficients> blocks, bool ownThread);
    cHistoryAhead(const cHistoryAhead&) = delete;
    cHistoryAhead& operator=(const cHistoryAhead&) = delete;
    ~cHistoryAhead();

    // Whether there are blocks to measure: a picture decoded without them is read again.
    bool HasBlocks() const { return blocks_ != nullptr; }
    const std::optional<CompressionHistory>& Get() const;

  private:
    std::shared_ptr<const DctCoefficients> blocks_;
    mutable std::future<std::optional<CompressionHistory>> pending_;
    mutable std::optional<CompressionHistory> history_;
    mutable bool settled_ = false;
};

Findings RecompressionStabilityCheck(const FurtherContext& context);
Findings DoubleQuantizationCheck(const FurtherContext& context);
Findings ShiftedGridCheck(const FurtherContext& context);

// The maps of a file, for the window's overlay and the report; nothing as for the measure.
std::optional<CompressionMaps> CompressionMapsOf(std::span<const uint8_t> bytes);

} // namespace pellvane
