#pragma once
// The budget of one picture decode: the pixels it may hold, the coefficient memory a JPEG of
// several scans needs, and the work of passing over those coefficients scan after scan. Each
// limit is a floor plus a multiple of the bytes decoded, so a real photo always fits, whatever
// its size, while a few bytes that declare a huge picture or hundreds of scans are stopped
// before the memory is taken or the work is done. Every decoder checks its picture against a
// budget before it allocates anything; the first limit a decode meets is kept as its cut.

#include <cstdint>
#include <optional>

namespace pellvane {

namespace decode_budget {
inline constexpr int64_t kMiB = 1024 * 1024;
// Pixels: a floor that any small picture fits, plus what the bytes may plausibly hold.
inline constexpr int64_t kPixelsFloor = 16 * kMiB;
inline constexpr int64_t kPixelsPerInputByte = 64;
// The whole-picture coefficient buffer of a progressive or multi-scan JPEG (128 bytes a block).
inline constexpr int64_t kCoefficientBytesFloor = 32 * kMiB;
inline constexpr int64_t kCoefficientBytesPerInputByte = 128;
// Work: coefficient blocks passed over, summed over the scans. A block costs up to about 80 ns
// a pass; camera files need about one block-scan a byte.
inline constexpr int64_t kBlockScansFloor = 4 * kMiB;
inline constexpr int64_t kBlockScansPerInputByte = 16;
// An embedded thumbnail is decoded only when it declares at most this many pixels.
inline constexpr int64_t kThumbnailPixels = 16 * kMiB;
} // namespace decode_budget

struct DecodeLimits {
    int64_t pixels = 0;
    int64_t coefficientBytes = 0;
    int64_t blockScans = 0;

    // The limits of decoding `inputBytes` bytes of a picture.
    static DecodeLimits ForInput(int64_t inputBytes);
    // The same, with the pixels of a thumbnail's budget.
    static DecodeLimits ForThumbnail(int64_t inputBytes);
};

// Which limit stopped a decode, with the figures: what the picture needed and the limit.
enum class DecodeCutKind { kPixels, kCoefficientMemory, kWork };
struct DecodeCut {
    DecodeCutKind kind = DecodeCutKind::kPixels;
    int64_t needed = 0;
    int64_t limit = 0;
    bool operator==(const DecodeCut&) const = default;
};

// The name of the limit in findings: "pixels", "coefficientMemory" or "work".
const char* DecodeCutName(DecodeCutKind kind);

// One decode's budget. Not shared between threads: each decode holds its own.
class cDecodingBudget {
  public:
    explicit cDecodingBudget(DecodeLimits limits) : limits_(limits) {}

    // False, keeping the cut, when a picture of this size would exceed the pixels.
    bool AllowPixels(int64_t width, int64_t height);
    bool AllowCoefficientBytes(int64_t bytes);
    // Counts the blocks of one more pass; false, keeping the cut, once the sum is over.
    bool AllowBlockScans(int64_t blocks);

    const DecodeLimits& Limits() const { return limits_; }
    // The blocks passed over so far, and what the pixels of a decoded picture took.
    int64_t BlockScans() const { return blockScans_; }
    const std::optional<DecodeCut>& Cut() const { return cut_; }

  private:
    bool Within(DecodeCutKind kind, int64_t needed, int64_t limit);

    DecodeLimits limits_;
    int64_t blockScans_ = 0;
    std::optional<DecodeCut> cut_;
};

// What the embedded images of one file may cost together, decoded one after the other: at
// most `images` of them, their pixels and their work in all within the totals. Each decode
// gets the budget of its own size, cut down to what is left.
class cDecodeAllowance {
  public:
    cDecodeAllowance(int32_t images, int64_t pixels, int64_t blockScans)
        : imagesLeft_(images), pixelsLeft_(pixels), blockScansLeft_(blockScans), pixels_(pixels),
          blockScans_(blockScans) {}

    // The limits of the next decode; nothing when the allowance is spent.
    std::optional<DecodeLimits> Next(int64_t inputBytes) const;
    // Takes off what a decode took: its work, and the pixels of a picture it decoded.
    void Spend(const cDecodingBudget& budget, int64_t decodedPixels);
    // Once Next gives nothing: the total that is spent, with what the decodes took of it.
    DecodeCut SpentCut() const;

  private:
    int32_t imagesLeft_ = 0;
    int64_t pixelsLeft_ = 0;
    int64_t blockScansLeft_ = 0;
    int64_t pixels_ = 0;
    int64_t blockScans_ = 0;
};

} // namespace pellvane
