/*
 * Builds a picture's digest from a file or from bytes: its size, type and alpha, and on request a
 * fingerprint hashed from an 8 by 8 reduction, a histogram, a reduced copy and a JPEG's luminance
 * blocks. A JPEG streams through decoding::StreamJpeg into cDigestSink, which hands each row,
 * renumbered bottom-up, to cDigestBuilder, so no whole pixel buffer is made. Any other format
 * loads into a cDIBSection, whose rows DigestPicture feeds to the same builder. Entry points take
 * a budget, make one from the input's size, or draw limits from an allowance and charge it
 * afterwards; cDigestJob digests bytes on its own thread when one can be started.
 */
#include "imaging/PictureDigest.h"

#include "imaging/Decoders.h"
#include "imaging/RegularFile.h"

#include <algorithm>
#include <future>
#include <new>
#include <system_error>
#include <vector>

namespace pellvane {

namespace {

constexpr int32_t kFingerprintSide = 8;
constexpr size_t kPixelBytes = cDIBSection::kBytesPerPixel;
constexpr size_t kSummedChannels = 3; // blue, green and red; alpha is always opaque

// Takes the rows a streaming decoder delivers, top row first, through a strip of a few rows into
// a digest. The strip's memory stays with the thread for the next picture it digests.
class cDigestSink final : public decoding::IRowSink {
  public:
    explicit cDigestSink(DigestParts parts) : parts_(parts) {}

    // A picture over the pixel limit, or one whose builder or strip cannot be allocated, makes the
    // decode fail rather than throw.
    bool Begin(int32_t width, int32_t height) override {
        if (!FitsPixelLimit(width, height)) return false;
        try {
            builder_.emplace(width, height, parts_);
            stride_ = static_cast<size_t>(width) * kPixelBytes;
            // The strip holds kRowsPerRead rows, as many as the decoder asks for in one call, so
            // each row of a call gets its own slot.
            strip_.resize(stride_ * decoding::kRowsPerRead);
        } catch (const std::bad_alloc&) {
            return false;
        }
        height_ = height;
        return true;
    }
    // Rows first to first + n - 1, with n at most kRowsPerRead, fall in distinct slots; RowsDone
    // empties them before the next call reuses them.
    std::span<uint8_t> RowFor(int32_t topRow) override {
        return {strip_.data() + static_cast<size_t>(topRow % decoding::kRowsPerRead) * stride_, stride_};
    }
    void RowsDone(int32_t firstTopRow, int32_t count) override {
        // The builder numbers rows bottom-up, as a pixel buffer stores them: with height 100, top
        // row 0 is memory row 99.
        for (int32_t row = firstTopRow; row < firstTopRow + count; ++row)
            builder_->AddRow(height_ - 1 - row, RowFor(row));
    }
    // It is called only after a successful decode, so Begin has made the builder; JPEG pixels are
    // always opaque.
    PictureDigest Finish() {
        PictureDigest digest = builder_->Finish(image_type::kJpeg, alpha_class::kOpaque);
        // The coefficients move out of the request into a shared, read-only copy.
        if (luminance_.taken)
            digest.luminanceBlocks =
                std::make_shared<const DctCoefficients>(std::move(luminance_.coefficients));
        return digest;
    }
    // What the decode is asked to take besides the rows; null when the parts ask for nothing.
    LuminanceRequest* Luminance() {
        // The request lives in the sink, so the pointer stays valid while the decode writes to it.
        if (parts_.luminanceBlocks == nullptr) return nullptr;
        luminance_.keep = *parts_.luminanceBlocks;
        return &luminance_;
    }

  private:
    DigestParts parts_;
    std::optional<cDigestBuilder> builder_;
    size_t stride_ = 0;
    int32_t height_ = 0;
    static thread_local std::vector<uint8_t> strip_;
    LuminanceRequest luminance_;
};

thread_local std::vector<uint8_t> cDigestSink::strip_;

std::optional<PictureDigest> DigestJpegWhole(const cRegularFile& file, DigestParts parts,
                                             cDecodingBudget& budget) {
    cDigestSink sink(parts);
    if (!decoding::StreamJpeg(decoding::JpegInput{{}, &file, &budget, sink.Luminance()}, sink))
        return std::nullopt;
    return sink.Finish();
}

std::optional<PictureDigest> DigestOtherFormat(const std::filesystem::path& path, DigestParts parts,
                                               cDecodingBudget& budget) {
    cDIBSection picture;
    // A file in any other format loads whole, under the same budget, before its rows are digested.
    if (!picture.LoadPicture_File(path, budget)) return std::nullopt;
    return DigestPicture(picture, parts);
}

std::optional<PictureDigest> DigestOtherFormat(std::span<const uint8_t> bytes, DigestParts parts,
                                               cDecodingBudget& budget) {
    cDIBSection picture;
    if (!picture.LoadPicture_Stream(bytes, budget)) return std::nullopt;
    return DigestPicture(picture, parts);
}

std::optional<PictureDigest> DigestJpegWhole(std::span<const uint8_t> bytes, DigestParts parts,
                                             cDecodingBudget& budget) {
    cDigestSink sink(parts);
    if (!decoding::StreamJpeg(decoding::JpegInput{bytes, nullptr, &budget, sink.Luminance()}, sink))
        return std::nullopt;
    return sink.Finish();
}

} // namespace

ReducedSize ReducedSizeOf(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return {};
    const int32_t longer = std::max(width, height);
    // Otherwise the longer side becomes exactly kReducedSide, since (longer * kReducedSide +
    // longer / 2) / longer is kReducedSide, and the shorter side scales by the same ratio, rounded
    // half up, never below 1.
    if (longer <= kReducedSide) return {width, height};
    const auto scaled = [longer](int32_t side) {
        return std::max<int32_t>(1,
                                 static_cast<int32_t>((int64_t{side} * kReducedSide + longer / 2) / longer));
    };
    return {scaled(width), scaled(height)};
}

// Every source pixel a target pixel averages when the picture is at most this many times its size.
constexpr int32_t kDenseSampling = 2;

cReducedAccumulator::cReducedAccumulator(int32_t width, int32_t height)
    : size_(ReducedSizeOf(width, height)), sourceHeight_(height) {
    if (size_.width <= 0) return;
    // Every step_-th pixel in each direction is sampled: were the reduced size 400 by 300 for a
    // 4000 by 3000 picture, the ratio 10 halves to step 5, so each target pixel averages 2 by 2
    // samples.
    step_ = std::max(1, std::min(width / size_.width, height / size_.height) / kDenseSampling);
    for (int32_t x = 0; x < width; x += step_)
        columnBins_.push_back(static_cast<int32_t>(int64_t{x} * size_.width / width));
    columnCounts_.assign(static_cast<size_t>(size_.width), 0);
    for (const int32_t bin : columnBins_)
        ++columnCounts_[static_cast<size_t>(bin)];
    rowCounts_.assign(static_cast<size_t>(size_.height), 0);
    sums_.assign(static_cast<size_t>(size_.width) * static_cast<size_t>(size_.height) * kSummedChannels, 0);
}

void cReducedAccumulator::AddRow(int32_t memoryRow, std::span<const uint8_t> pixels) {
    const int32_t topRow = sourceHeight_ - 1 - memoryRow;
    if (sums_.empty() || topRow < 0 || topRow % step_ != 0) return;
    // The row must reach the last sampled pixel, (bins - 1) * step_ + 1 pixels in; a shorter row
    // is ignored.
    if (pixels.size() <
        columnBins_.size() * static_cast<size_t>(step_) * kPixelBytes - (step_ - 1) * kPixelBytes)
        return;
    // rowCounts_ counts the sampled rows of each target row, the other factor in each target
    // pixel's sample count.
    const auto targetRow = static_cast<size_t>(int64_t{topRow} * size_.height / sourceHeight_);
    ++rowCounts_[targetRow];
    uint32_t* row = sums_.data() + targetRow * static_cast<size_t>(size_.width) * kSummedChannels;
    const uint8_t* pixel = pixels.data();
    for (const int32_t bin : columnBins_) {
        uint32_t* sum = row + static_cast<size_t>(bin) * kSummedChannels;
        sum[0] += pixel[0];
        sum[1] += pixel[1];
        sum[2] += pixel[2];
        pixel += static_cast<size_t>(step_) * kPixelBytes;
    }
}

// Each mean rounded half up: (sum + count / 2) / count. The quotient is taken in double precision,
// which the compiler vectorises: for sums below 2^53 and counts below 2^20 (a target pixel
// averages a few dozen samples) the rounding of a division cannot carry it across a whole
// number, so truncating gives the integer quotient exactly.
std::optional<ReducedPicture> cReducedAccumulator::Finish() const {
    if (sums_.empty()) return std::nullopt;
    ReducedPicture reduced{size_.width, size_.height,
                           std::vector<uint8_t>(static_cast<size_t>(size_.width) *
                                                static_cast<size_t>(size_.height) * kPixelBytes)};
    const auto width = static_cast<size_t>(size_.width);
    for (size_t y = 0; y < static_cast<size_t>(size_.height); ++y) {
        const uint32_t* sum = sums_.data() + y * width * kSummedChannels;
        uint8_t* out = reduced.pixels.data() + y * width * kPixelBytes;
        for (size_t x = 0; x < width; ++x, sum += kSummedChannels, out += kPixelBytes) {
            // A target pixel's samples are its row count times its column count; a pixel that no
            // sample reached gets count 1 and comes out 0. For a sum of 1001 over 4 samples, half
            // is 2 and 1003 / 4 = 250.75 truncates to 250.
            const uint32_t count = std::max<uint32_t>(rowCounts_[y] * columnCounts_[x], 1);
            const double half = count / 2;
            for (size_t channel = 0; channel < kSummedChannels; ++channel)
                out[channel] = static_cast<uint8_t>((sum[channel] + half) / count);
            out[3] = 255;
        }
    }
    return reduced;
}

// What a job works on: bytes its caller holds until the job ends.
struct cDigestJob::State {
    State(std::span<const uint8_t> pictureBytes, DigestParts digestParts)
        : bytes(pictureBytes), jpeg(TestImageType(pictureBytes) == image_type::kJpeg), parts(digestParts),
          budget(DecodeLimits::ForInput(static_cast<int64_t>(pictureBytes.size()))) {}

    std::optional<PictureDigest> Digest() {
        if (!jpeg) return DigestOtherFormat(bytes, parts, budget);
        // A JPEG shorter than kMinPictureBytes gives nothing without decoding.
        if (bytes.size() < kMinPictureBytes) return std::nullopt;
        return DigestJpegWhole(bytes, parts, budget);
    }

    std::span<const uint8_t> bytes;
    bool jpeg = false;
    DigestParts parts;
    cDecodingBudget budget;
    // Empty when no thread could be started.
    std::future<std::optional<PictureDigest>> digest;
};

// The picture is decoded once, whole: a band below the top would have to entropy-decode every
// row above it to find where its data begins, which costs more time in all than it saves.
cDigestJob::cDigestJob(std::span<const uint8_t> bytes, DigestParts parts)
    : state_(std::make_unique<State>(bytes, parts)) {
    State& state = *state_;
    try {
        // The lambda holds a reference into the heap-held State, which stays at one address as
        // long as state_ holds it.
        state.digest = std::async(std::launch::async, [&state] { return state.Digest(); });
    } catch (const std::system_error&) {
        // No thread to be had: Finish does it all.
    }
}

// State's future comes from std::async, whose destructor waits for the thread, so destroying an
// unfinished job blocks until its digest ends and the bytes are no longer read.
cDigestJob::~cDigestJob() = default;

std::optional<PictureDigest> cDigestJob::Finish() {
    State& state = *state_;
    // A job whose thread never started digests on the caller's thread here.
    return state.digest.valid() ? state.digest.get() : state.Digest();
}

cDigestBuilder::cDigestBuilder(int32_t width, int32_t height, DigestParts parts, ResampleQuality quality)
    : width_(width), height_(height) {
    // A picture without pixels gets no parts, and Finish reports only its size, type and alpha.
    if (width <= 0 || height <= 0) return;
    if (parts.fingerprint) reduction_.emplace(width, height, kFingerprintSide, kFingerprintSide, quality);
    if (parts.histogram) {
        histogram_.emplace();
        histogram_->BeginRows(width, height, true);
    }
    if (parts.reduced) {
        reducedPicture_.emplace(width, height);
    }
}

// Rows arrive bottom first from DigestPicture and top first from the sink; each part places a row
// by its memory number, so either order works.
void cDigestBuilder::AddRow(int32_t memoryRow, std::span<const uint8_t> pixels) {
    if (reduction_) reduction_->AddRow(memoryRow, pixels);
    if (histogram_) histogram_->CountRow(memoryRow, pixels);
    if (reducedPicture_) reducedPicture_->AddRow(memoryRow, pixels);
}

PictureDigest cDigestBuilder::Finish(int32_t imageType, int32_t alpha) {
    PictureDigest digest{imageType,    width_,       height_,      alpha,
                         std::nullopt, cHistogram(), std::nullopt, nullptr};
    if (reduction_) {
        cDIBSection reduced;
        // The 8 by 8 reduction is written into a small pixel buffer and hashed; if that buffer
        // cannot be made, the digest has no fingerprint.
        if (reduced.InitializeDIBForOverwrite(kFingerprintSide, kFingerprintSide)) {
            reduction_->Finish({reduced.BitsPointer(), kFingerprintSide, kFingerprintSide});
            digest.fingerprint = reduced.GetHashValue();
        }
    }
    if (histogram_) {
        histogram_->EndRows();
        digest.histogram = std::move(*histogram_);
    }
    if (reducedPicture_) digest.reduced = reducedPicture_->Finish();
    return digest;
}

PictureDigest DigestPicture(const cDIBSection& picture, DigestParts parts) {
    // An empty picture reports its type and alpha with size 0 by 0 and no parts.
    if (picture.IsEmpty())
        return PictureDigest{picture.ImageType(), 0,      0, picture.Alpha(), std::nullopt, {},
                             std::nullopt,        nullptr};
    const ResampleQuality quality =
        picture.HighQualityInterpolation() ? ResampleQuality::kSmooth : ResampleQuality::kNearest;
    cDigestBuilder builder(picture.Width(), picture.Height(), parts, quality);
    // Memory row 0 is the picture's bottom row, so rows go bottom first.
    for (int32_t row = 0; row < picture.Height(); ++row)
        builder.AddRow(row, picture.MemoryRow(row));
    return builder.Finish(picture.ImageType(), picture.Alpha());
}

std::optional<DecodeCut> cDigestJob::BudgetCut() const {
    return state_->budget.Cut();
}

std::optional<PictureDigest> DigestPictureFile(const std::filesystem::path& path, DigestParts parts) {
    const cRegularFile file(path);
    cDecodingBudget budget(DecodeLimits::ForInput(file.Size()));
    return DigestPictureFile(path, parts, budget);
}

std::optional<PictureDigest> DigestPictureFile(const std::filesystem::path& path, DigestParts parts,
                                               cDecodingBudget& budget) {
    // Only a JPEG streams; every other format loads whole into a pixel buffer.
    if (TestImageType(path) != image_type::kJpeg) return DigestOtherFormat(path, parts, budget);
    const cRegularFile file(path);
    // An unreadable file, or a JPEG below kMinPictureBytes, gives nothing before any decoding.
    if (!file.IsValid() || file.Size() < static_cast<int64_t>(kMinPictureBytes)) return std::nullopt;
    return DigestJpegWhole(file, parts, budget);
}

std::optional<PictureDigest> DigestPictureFile(const std::filesystem::path& path, DigestParts parts,
                                               cDecodeAllowance& allowance) {
    // The allowance may refuse the next input by its size; otherwise it gives limits, and
    // afterwards it is charged with the budget spent and the digest's pixels, 0 when the digest
    // failed.
    const std::optional<DecodeLimits> limits = allowance.Next(cRegularFile(path).Size());
    if (!limits) return std::nullopt;
    cDecodingBudget budget(*limits);
    std::optional<PictureDigest> digest = DigestPictureFile(path, parts, budget);
    allowance.Spend(budget, digest ? int64_t{digest->width} * digest->height : 0);
    return digest;
}

std::optional<PictureDigest> DigestPictureBytes(std::span<const uint8_t> bytes, DigestParts parts) {
    cDecodingBudget budget(DecodeLimits::ForInput(static_cast<int64_t>(bytes.size())));
    return DigestPictureBytes(bytes, parts, budget);
}

std::optional<PictureDigest> DigestPictureBytes(std::span<const uint8_t> bytes, DigestParts parts,
                                                cDecodingBudget& budget) {
    if (TestImageType(bytes) != image_type::kJpeg) {
        cDIBSection picture;
        if (!picture.LoadPicture_Stream(bytes, budget)) return std::nullopt;
        return DigestPicture(picture, parts);
    }
    if (bytes.size() < kMinPictureBytes) return std::nullopt;
    cDigestSink sink(parts);
    if (!decoding::StreamJpeg(decoding::JpegInput{bytes, nullptr, &budget, sink.Luminance()}, sink))
        return std::nullopt;
    return sink.Finish();
}

std::optional<PictureDigest> DigestPictureBytes(std::span<const uint8_t> bytes, DigestParts parts,
                                                cDecodeAllowance& allowance) {
    const std::optional<DecodeLimits> limits = allowance.Next(static_cast<int64_t>(bytes.size()));
    if (!limits) return std::nullopt;
    cDecodingBudget budget(*limits);
    std::optional<PictureDigest> digest = DigestPictureBytes(bytes, parts, budget);
    allowance.Spend(budget, digest ? int64_t{digest->width} * digest->height : 0);
    return digest;
}

bool DecodesAsPicture(const std::string& path) {
    const cRegularFile file(path);
    // Thumbnail limits apply, and whether any digest comes back is the whole answer.
    cDecodingBudget budget(DecodeLimits::ForThumbnail(file.Size()));
    return DigestPictureFile(path, DigestParts{false, false}, budget).has_value();
}

bool BytesDecodeAsPicture(std::span<const uint8_t> bytes) {
    cDecodingBudget budget(DecodeLimits::ForThumbnail(static_cast<int64_t>(bytes.size())));
    return DigestPictureBytes(bytes, DigestParts{false, false}, budget).has_value();
}

} // namespace pellvane
