/*
 * Measures a picture's compression history once per file and thread and turns it into the rows of
 * the three further checks. Each check asks HistoryOf for the history. HistoryOf prefers the
 * context's cHistoryAhead result when that has blocks. Otherwise it uses a thread-local cache
 * keyed by the bytes' size and checksum, measured from the already decoded blocks or by reading
 * the bytes again. The measure runs MeasureBlocks, MeasureHistograms and MeasureGrid on the
 * luminance plane, then keeps the suspect region only for a picture judged saved more than once.
 * Only the recompression check hands the maps to the report's pictures.
 */
#include "analysis/further/CompressionHistory.h"

#include "analysis/further/BlockTransform.h"
#include "analysis/further/HistoryMeasures.h"
#include "base/StatusLevel.h"
#include "codec/ExifTags.h"
#include "codec/ExifValue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>

namespace pellvane {

namespace {

using namespace compression_history;

// One measure per file and thread: the three checks of a file run one after the other on the
// same bytes. The key is the bytes' size and checksum, never their address, which another
// file's buffer may reuse.
struct MeasuredFile {
    // The cache key: both must match before a cached history is reused.
    size_t size = 0;
    uint64_t checksum = 0;
    // Kept even when empty, so a file that could not be measured is not read again by the next
    // check.
    std::optional<CompressionHistory> history;
};

// Every byte counts, eight at a time so that a camera file costs well under a millisecond.
uint64_t Checksum(std::span<const uint8_t> bytes) {
    constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    // The length seeds the hash, so it takes part even before any byte is mixed in.
    uint64_t hash = bytes.size();
    size_t at = 0;
    for (; at + sizeof(uint64_t) <= bytes.size(); at += sizeof(uint64_t)) {
        uint64_t word = 0;
        // memcpy reads an unaligned word without undefined behaviour; the word is in host byte
        // order, which only matters within one process.
        std::memcpy(&word, bytes.data() + at, sizeof word);
        hash = (std::rotl(hash, 29) ^ word) * kMultiplier;
    }
    // The last zero to seven bytes, one at a time.
    for (; at < bytes.size(); ++at)
        hash = (std::rotl(hash, 29) ^ bytes[at]) * kMultiplier;
    // Folds the high half into the low so that both halves of the product affect the low bits.
    return hash ^ (hash >> 32);
}

// The blocks the picture's decode took when it did; otherwise the bytes are read for them.
const std::optional<CompressionHistory>& HistoryOf(std::span<const uint8_t> bytes,
                                                   const DctCoefficients* decoded = nullptr) {
    // One slot per thread, so the checks need no lock; a file measured on another thread is
    // measured again here.
    thread_local std::optional<MeasuredFile> last;
    const uint64_t checksum = Checksum(bytes);
    // On a miss the slot is replaced whole. `decoded` is used only on a miss, so blocks passed for
    // already cached bytes are ignored.
    if (!last || last->size != bytes.size() || last->checksum != checksum)
        last = MeasuredFile{bytes.size(), checksum,
                            decoded != nullptr ? MeasureCompressionHistory(*decoded)
                                               : MeasureCompressionHistory(bytes)};
    return last->history;
}

const std::optional<CompressionHistory>& HistoryOf(const FurtherContext& context) {
    // An ahead-measure without blocks counts as absent, and the fallback may itself be handed null
    // blocks, in which case the bytes are read.
    if (context.historyAhead != nullptr && context.historyAhead->HasBlocks())
        return context.historyAhead->Get();
    return HistoryOf(context.fileBytes, context.picture.luminanceBlocks.get());
}

// Any std::exception becomes an empty history, so neither the async task nor a lazy Get lets one
// escape.
std::optional<CompressionHistory> MeasureGuarded(const DctCoefficients* blocks) {
    if (blocks == nullptr) return std::nullopt;
    try {
        return MeasureCompressionHistory(*blocks);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Findings NothingToJudge(const char* rule) {
    Findings findings;
    // `measured` false marks a row that judged nothing.
    findings.push_back(NoteFinding(rule).With("measured", false));
    return findings;
}

// Returns the same finding so that each check can chain its own facts after the sample's.
Finding& WithSample(Finding& finding, const CompressionHistory& history) {
    return finding.With("width", history.width)
        .With("height", history.height)
        .With("blockStride", history.blockStride)
        .With("blocksSampled", history.blocksSampled)
        .With("quality", history.primaryQuality);
}

// The maps go to the report's pictures, turned as the preview turns the picture.
void LeaveMaps(const FurtherContext& context, const CompressionHistory& history) {
    if (context.pictures == nullptr) return;
    // A copy: the cached history stays as measured, and only the report's maps get the
    // orientation.
    CompressionMaps maps = history.maps;
    if (context.codec.IsTagExisted(kTagOrientation, kIfd0, true)) {
        const int64_t value = ValueElement(context.codec.TagValue(kTagOrientation, kIfd0), 0);
        // A value outside 1..8 means no turn; when the tag is absent the maps keep the orientation
        // they were measured with.
        maps.orientation = value >= 1 && value <= 8 ? static_cast<int32_t>(value) : 1;
    }
    context.pictures->compression = std::move(maps);
}

} // namespace

cHistoryAhead::cHistoryAhead(std::shared_ptr<const DctCoefficients> blocks, bool ownThread)
    : blocks_(std::move(blocks)) {
    // Without its own thread, or without blocks, pending_ stays invalid and Get measures on first
    // call.
    if (!ownThread || blocks_ == nullptr) return;
    try {
        // std::async throws std::system_error when no thread can be started.
        pending_ = std::async(std::launch::async, MeasureGuarded, blocks_.get());
    } catch (const std::system_error&) {
        // No thread to spare: measured when first asked for.
    }
}

cHistoryAhead::~cHistoryAhead() {
    // The task holds a raw pointer into blocks_, so it must finish before the members go.
    if (pending_.valid()) pending_.wait();
}

const std::optional<CompressionHistory>& cHistoryAhead::Get() const {
    if (!settled_) {
        // A future's get may run only once; settled_ keeps later calls on the stored history_.
        history_ = pending_.valid() ? pending_.get() : MeasureGuarded(blocks_.get());
        settled_ = true;
    }
    return history_;
}

bool RecompressionJudged(const CompressionHistory& history) {
    // Judged only with coefficients compared and at least kMinExpectedChanges (40) changes
    // expected, so 39.5 expected changes judges nothing.
    return history.coefficientsCompared > 0 && history.expectedChanges >= kMinExpectedChanges;
}

bool SavedMoreThanOnce(const CompressionHistory& history) {
    // With the threshold 0.66, a ratio of 0.50 reads as saved more than once, and 0.90 does not.
    return RecompressionJudged(history) && history.changedToExpected < kResavedChangedToExpected;
}

Findings RecompressionStabilityCheck(const FurtherContext& context) {
    constexpr const char* kRule = "further.compression.recompression-stability";
    const std::optional<CompressionHistory>& history = HistoryOf(context);
    // The maps are left even when the picture cannot be judged.
    if (history) LeaveMaps(context, *history);
    if (!history || history->coefficientsCompared == 0) return NothingToJudge(kRule);
    if (!RecompressionJudged(*history)) {
        // The note says why nothing was judged: the quality and the expected changes against the
        // minimum.
        Findings findings = NothingToJudge(kRule);
        findings.back()
            .With("quality", history->primaryQuality)
            .With("expectedChanges", static_cast<int64_t>(std::llround(history->expectedChanges)))
            .With("minimumExpectedChanges", kMinExpectedChanges);
        return findings;
    }
    const bool resaved = SavedMoreThanOnce(*history);
    Finding finding = StatusFinding(kRule, resaved ? kStatusHighlySuspected : kStatusPass);
    WithSample(finding, *history)
        .With("coefficientsCompared", history->coefficientsCompared)
        .With("coefficientsChanged", history->coefficientsChanged)
        .With("changedShare", history->changedShare)
        .With("expectedChanges", static_cast<int64_t>(std::llround(history->expectedChanges)))
        .With("changedToExpected", history->changedToExpected)
        .With("threshold", kResavedChangedToExpected)
        .With("cellsMissingSecondCompression", history->cellsMissingSecondCompression)
        .With("hotCell", static_cast<double>(kHotCell))
        .With("savedMoreThanOnce", resaved);
    return {finding};
}

Findings DoubleQuantizationCheck(const FurtherContext& context) {
    constexpr const char* kRule = "further.compression.double-quantization";
    const std::optional<CompressionHistory>& history = HistoryOf(context);
    if (!history || history->blocksSampled == 0) return NothingToJudge(kRule);
    // With kPeriodicFrequencies at 1, a single periodic frequency is enough.
    const bool twice = history->frequenciesPeriodic >= kPeriodicFrequencies;
    Finding finding = StatusFinding(kRule, twice ? kStatusHighlySuspected : kStatusPass);
    WithSample(finding, *history)
        .With("histogramPeriodicity", history->histogramPeriodicity)
        .With("periodicityPerThousandBlocks", history->periodicityPerThousandBlocks)
        .With("periodicDeparture", kPeriodicDeparture)
        .With("frequenciesPeriodic", history->frequenciesPeriodic)
        .With("threshold", kPeriodicFrequencies)
        .With("currentStep", history->currentStep)
        .With("estimatedPrimaryStep", history->estimatedPrimaryStep)
        .With("quantizedTwice", twice);
    return {finding};
}

Findings ShiftedGridCheck(const FurtherContext& context) {
    constexpr const char* kRule = "further.compression.shifted-grid";
    const std::optional<CompressionHistory>& history = HistoryOf(context);
    if (!history || history->gridVotes == 0) return NothingToJudge(kRule);
    // Both conditions must hold: a log10 NFA of -20 with foreign votes is suspected, while -11
    // passes.
    const bool shifted = history->foreignGridVotes > 0 && history->foreignGridLog10Nfa < kForeignGridLog10Nfa;
    Finding finding = StatusFinding(kRule, shifted ? kStatusHighlySuspected : kStatusPass);
    WithSample(finding, *history)
        .With("gridVotes", history->gridVotes)
        .With("ownGridVotes", history->ownGridVotes)
        .With("foreignGridX", history->foreignGridX)
        .With("foreignGridY", history->foreignGridY)
        .With("foreignGridVotes", history->foreignGridVotes)
        .With("foreignGridLog10Nfa", history->foreignGridLog10Nfa)
        .With("threshold", kForeignGridLog10Nfa)
        .With("shiftedGrid", shifted);
    return {finding};
}

std::optional<CompressionMaps> CompressionMapsOf(std::span<const uint8_t> bytes) {
    // Goes through the same cache, so after the checks it costs only a checksum on the same
    // thread.
    const std::optional<CompressionHistory>& history = HistoryOf(bytes);
    if (!history) return std::nullopt;
    return history->maps;
}

std::optional<CompressionHistory> MeasureCompressionHistory(std::span<const uint8_t> bytes) {
    // The limits scale with the input's size, so a small file cannot claim a huge decode.
    const DecodeLimits limits = DecodeLimits::ForInput(static_cast<int64_t>(bytes.size()));
    cDecodeAllowance allowance(1, limits.pixels, limits.blockScans);
    return MeasureCompressionHistory(bytes, allowance);
}

std::optional<CompressionHistory> MeasureCompressionHistory(std::span<const uint8_t> bytes,
                                                            cDecodeAllowance& allowance) {
    const std::optional<DctCoefficients> coefficients =
        ReadDctCoefficients(bytes, allowance, further::kMeasuredBlocks);
    // Bytes that are not a JPEG, or that go over the allowance, give no history.
    if (!coefficients) return std::nullopt;
    return MeasureCompressionHistory(*coefficients);
}

std::optional<CompressionHistory> MeasureCompressionHistory(const DctCoefficients& coefficients) {
    const CoefficientPlane& plane = coefficients.luminance;
    // Fewer than two blocks across or down gives nothing; grid and histogram comparisons need
    // neighbours.
    if (plane.widthInBlocks < 2 || plane.heightInBlocks < 2) return std::nullopt;
    CompressionHistory history;
    history.width = coefficients.width;
    history.height = coefficients.height;
    further::MeasureBlocks(plane, history);
    further::MeasureHistograms(plane, history);
    further::MeasureGrid(plane, history);
    history.maps.width = history.width;
    history.maps.height = history.height;
    // Only a picture saved again as a whole has a rest that a missed region stands out from.
    if (!RecompressionJudged(history) || !SavedMoreThanOnce(history)) history.maps.region.reset();
    if (history.maps.region) {
        // The last cells of a row or column may reach past the picture's edge.
        MapRegion& region = *history.maps.region;
        // The cells cover whole blocks. With a width of 1000, a left of 960 and a region width of
        // 64, the width becomes 40.
        region.width = std::min(region.width, history.width - region.left);
        region.height = std::min(region.height, history.height - region.top);
    }
    return history;
}

} // namespace pellvane
