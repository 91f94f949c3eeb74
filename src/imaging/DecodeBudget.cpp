/*
 * Turns an input's size into decode limits, checks one decode against them, and keeps the first
 * limit crossed as its cut. cDecodeAllowance gives each decode limits shrunk to its remaining
 * totals through Next. After a decode, Spend deducts that budget's block scans and the decoded
 * pixels. Once any total reaches zero, Next yields nothing and SpentCut reports which total ran
 * out.
 */
#include "imaging/DecodeBudget.h"

#include <algorithm>

namespace pellvane {

namespace {

int64_t FloorPlus(int64_t floor, int64_t perByte, int64_t inputBytes) {
    // Input sizes stay below 2^31, so the product cannot overflow.
    return floor + perByte * std::max<int64_t>(inputBytes, 0);
}

} // namespace

DecodeLimits DecodeLimits::ForInput(int64_t inputBytes) {
    using namespace decode_budget;
    // For a 1 MiB input: 16 MiB + 64 × 1 MiB gives 80 Mi pixels, 32 MiB + 128 MiB gives 160 MiB of
    // coefficient bytes, and 4 Mi + 16 Mi gives 20 Mi block scans.
    return {FloorPlus(kPixelsFloor, kPixelsPerInputByte, inputBytes),
            FloorPlus(kCoefficientBytesFloor, kCoefficientBytesPerInputByte, inputBytes),
            FloorPlus(kBlockScansFloor, kBlockScansPerInputByte, inputBytes)};
}

DecodeLimits DecodeLimits::ForThumbnail(int64_t inputBytes) {
    DecodeLimits limits = ForInput(inputBytes);
    limits.pixels = decode_budget::kThumbnailPixels;
    return limits;
}

const char* DecodeCutName(DecodeCutKind kind) {
    switch (kind) {
    case DecodeCutKind::kPixels:
        return "pixels";
    case DecodeCutKind::kCoefficientMemory:
        return "coefficientMemory";
    case DecodeCutKind::kWork:
        return "work";
    }
    return "";
}

bool cDecodingBudget::Within(DecodeCutKind kind, int64_t needed, int64_t limit) {
    if (needed <= limit) return true;
    // Only the first limit crossed is recorded; later failures leave it unchanged.
    if (!cut_) cut_ = DecodeCut{kind, needed, limit};
    return false;
}

bool cDecodingBudget::AllowPixels(int64_t width, int64_t height) {
    // Sides are at most 2^32 - 1 each; their product is taken only when both are positive.
    const int64_t pixels =
        width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX ? width * height : 0;
    return Within(DecodeCutKind::kPixels, pixels, limits_.pixels);
}

bool cDecodingBudget::AllowCoefficientBytes(int64_t bytes) {
    return Within(DecodeCutKind::kCoefficientMemory, bytes, limits_.coefficientBytes);
}

bool cDecodingBudget::AllowBlockScans(int64_t blocks) {
    // Passes accumulate, so each check is against the running total over all scans; a negative
    // count adds nothing.
    blockScans_ += std::max<int64_t>(blocks, 0);
    return Within(DecodeCutKind::kWork, blockScans_, limits_.blockScans);
}

std::optional<DecodeLimits> cDecodeAllowance::Next(int64_t inputBytes) const {
    if (imagesLeft_ <= 0 || pixelsLeft_ <= 0 || blockScansLeft_ <= 0) return std::nullopt;
    DecodeLimits limits = DecodeLimits::ForInput(inputBytes);
    // Coefficient bytes keep their per-input limit, since only pixels and work are shared totals.
    limits.pixels = std::min(limits.pixels, pixelsLeft_);
    limits.blockScans = std::min(limits.blockScans, blockScansLeft_);
    return limits;
}

void cDecodeAllowance::Spend(const cDecodingBudget& budget, int64_t decodedPixels) {
    --imagesLeft_;
    pixelsLeft_ -= decodedPixels;
    blockScansLeft_ -= budget.BlockScans();
}

DecodeCut cDecodeAllowance::SpentCut() const {
    // When both totals are spent, pixels are reported because they are tested first.
    if (pixelsLeft_ <= 0) return {DecodeCutKind::kPixels, pixels_ - pixelsLeft_, pixels_};
    return {DecodeCutKind::kWork, blockScans_ - blockScansLeft_, blockScans_};
}

} // namespace pellvane
