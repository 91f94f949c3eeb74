/*
 * Owns a bottom-up 32-bit pixel buffer, fills it from picture files or memory, and then scales,
 * flips, turns and fingerprints it in place. Loading picks a decoder from the format found in the
 * leading bytes and checks any declared size against the caller's budget before a whole file is
 * read. JPEG files are streamed rather than read whole. A failed public load leaves the buffer
 * empty with ImageType kNoBuffer. Pixel memory comes from AllocatePixels and is released with
 * std::free through FreeMemory. Scaling and quarter turns build a new block and hand it over
 * through ReplacePixels, which keeps the type, alpha class and file name.
 */
#include "imaging/cDIBSection.h"

#include "imaging/Decoders.h"
#include "imaging/RegularFile.h"
#include "imaging/Resample.h"
#include "imaging/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <vector>

namespace pellvane {

namespace {

constexpr size_t kPixelBytes = cDIBSection::kBytesPerPixel;

// A decoded photo touches its pixel memory page by page, and on virtual machines every page
// fault is expensive: for a 10-megapixel picture the faults of small pages cost about as much
// as decoding it. Large buffers are therefore aligned to huge pages and ask for them, where the
// system offers them on request. The hint must come before the first touch.
constexpr size_t kHugePage = size_t{2} << 20;

// Returns null on failure, and each caller checks for it. Buffers of at least 2 MiB are rounded up
// to whole huge pages, because aligned_alloc takes a size that is a multiple of its alignment. For
// example, 40,000,000 bytes (10 megapixels) become 20 pages, which is 41,943,040 bytes. Memory
// from aligned_alloc and from malloc is released by std::free, so FreeMemory serves either.
std::unique_ptr<uint8_t[], FreeMemory> AllocatePixels(size_t byteCount, bool zeroFill) noexcept {
    void* memory = nullptr;
    if (byteCount >= kHugePage) {
        const size_t rounded = (byteCount + kHugePage - 1) / kHugePage * kHugePage;
        memory = std::aligned_alloc(kHugePage, rounded);
        // madvise is only a hint and its result is ignored, so the buffer is usable whether or not
        // huge pages are granted.
        if (memory != nullptr) ::madvise(memory, rounded, MADV_HUGEPAGE);
    } else {
        // At least one byte is requested, so a zero-byte request still yields a non-null pointer
        // and null keeps meaning failure.
        memory = std::malloc(std::max<size_t>(byteCount, 1));
    }
    // Only byteCount bytes are cleared, not the rounded huge-page size.
    if (memory != nullptr && zeroFill) std::memset(memory, 0, byteCount);
    return std::unique_ptr<uint8_t[], FreeMemory>(static_cast<uint8_t*>(memory));
}

// A whole file in memory. The memory is not cleared first, since the read fills all of it.
struct FileBytes {
    std::unique_ptr<uint8_t[], FreeMemory> data;
    size_t size = 0;
    std::span<const uint8_t> View() const { return {data.get(), size}; }
};

std::optional<FileBytes> ReadWholeFile(const std::filesystem::path& path) {
    const cRegularFile file(path);
    if (!file.IsValid()) return std::nullopt;
    const auto size = static_cast<size_t>(file.Size());
    // File bytes share the pixel allocator, so a large file read gets the same huge-page backing.
    FileBytes bytes{AllocatePixels(size, false), size};
    // A zero-length file is not treated as an allocation failure here; DecodeInto turns it away
    // later as shorter than kMinPictureBytes.
    if (bytes.data == nullptr && size > 0) return std::nullopt;
    // A file that shrank since it was opened fails here rather than being decoded from
    // memory that was never filled.
    if (!file.ReadFront({bytes.data.get(), size})) return std::nullopt;
    return bytes;
}

using Decoder = bool (*)(std::span<const uint8_t>, cDIBSection&, cDecodingBudget&);

// Maps a TestImageType code to its in-memory decoder. Every other code, including blank and
// no-buffer, yields nullptr, which the loaders use to refuse a file before reading it.
Decoder DecoderFor(int32_t imageType) {
    switch (imageType) {
    case image_type::kJpeg:
        return decoding::DecodeJpeg;
    case image_type::kPng:
        return decoding::DecodePng;
    case image_type::kGif:
        return decoding::DecodeGif;
    case image_type::kTiff:
        return decoding::DecodeTiff;
    case image_type::kBmp:
        return decoding::DecodeBmp;
    default:
        return nullptr;
    }
}

void SwapPixels(uint8_t* a, uint8_t* b) {
    uint8_t held[kPixelBytes];
    std::memcpy(held, a, kPixelBytes);
    std::memcpy(a, b, kPixelBytes);
    std::memcpy(b, held, kPixelBytes);
}

// Reverses a row by swapping pixels from both ends toward the middle. A one-pixel row is left
// alone. For the row ABC, left starts at A and right at C; one swap gives CBA, the pointers then
// meet at B, and the middle pixel stays.
void MirrorRow(std::span<uint8_t> row) {
    if (row.size() < 2 * kPixelBytes) return;
    uint8_t* left = row.data();
    uint8_t* right = row.data() + row.size() - kPixelBytes;
    for (; left < right; left += kPixelBytes, right -= kPixelBytes)
        SwapPixels(left, right);
}

// A fingerprint bit compares a pixel's grey with the mean grey; both are rounded to whole levels
// first, so a uniformly coloured picture sets every bit.
uint8_t RoundedMean(uint64_t sum, uint64_t count) {
    return static_cast<uint8_t>(RoundedQuotient(sum, count));
}

} // namespace

void FreeMemory::operator()(uint8_t* memory) const noexcept {
    std::free(memory);
}

// Each side is bounded before the product is formed. With the default limit, width * height is
// therefore at most about 6.25e16, well inside int64_t. A 20000 x 20000 picture passes both side
// checks, but its 400,000,000 pixels exceed the limit.
bool FitsPixelLimit(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kMaxPicturePixels && height <= kMaxPicturePixels &&
           width * height <= kMaxPicturePixels;
}

// Copies every field into a pixel block of its own. When that allocation fails, the copy ends up
// empty, with ImageType kNoBuffer and no file name.
cDIBSection::cDIBSection(const cDIBSection& other)
    : width_(other.width_), height_(other.height_), imageType_(other.imageType_), alpha_(other.alpha_),
      highQualityInterpolation_(other.highQualityInterpolation_), fileName_(other.fileName_) {
    if (other.pixels_ == nullptr) return;
    pixels_ = AllocatePixels(other.ByteCount(), false);
    if (pixels_ == nullptr) {
        DestroyDIB();
        return;
    }
    std::memcpy(pixels_.get(), other.pixels_.get(), other.ByteCount());
}

// Builds a complete copy first and then moves it in. If the copy's allocation failed, this object
// becomes empty rather than partly overwritten.
cDIBSection& cDIBSection::operator=(const cDIBSection& other) {
    if (this != &other) *this = cDIBSection(other);
    return *this;
}

// Takes the pixel block and file name, then resets the source to the no-buffer state so that it
// never reports a size without pixels.
cDIBSection::cDIBSection(cDIBSection&& other) noexcept
    : pixels_(std::move(other.pixels_)), width_(other.width_), height_(other.height_),
      imageType_(other.imageType_), alpha_(other.alpha_),
      highQualityInterpolation_(other.highQualityInterpolation_), fileName_(std::move(other.fileName_)) {
    other.DestroyDIB();
}

cDIBSection& cDIBSection::operator=(cDIBSection&& other) noexcept {
    if (this == &other) return *this;
    pixels_ = std::move(other.pixels_);
    width_ = other.width_;
    height_ = other.height_;
    imageType_ = other.imageType_;
    alpha_ = other.alpha_;
    highQualityInterpolation_ = other.highQualityInterpolation_;
    fileName_ = std::move(other.fileName_);
    other.DestroyDIB();
    return *this;
}

// Computed in size_t as width x height x 4. The result is 0 whenever there is no buffer, whatever
// width_ and height_ hold.
size_t cDIBSection::ByteCount() const {
    if (pixels_ == nullptr) return 0;
    return static_cast<size_t>(width_) * static_cast<size_t>(height_) * kPixelBytes;
}

// Rows are indexed in memory order, bottom row first. An out-of-range index or a missing buffer
// gives an empty span. Row 2 of a 100-pixel-wide picture starts at byte 2 x 400 = 800.
std::span<uint8_t> cDIBSection::MemoryRow(int32_t row) {
    if (pixels_ == nullptr || row < 0 || row >= height_) return {};
    return BitsPointer().subspan(static_cast<size_t>(row) * static_cast<size_t>(ScanWidth()),
                                 static_cast<size_t>(ScanWidth()));
}

std::span<const uint8_t> cDIBSection::MemoryRow(int32_t row) const {
    if (pixels_ == nullptr || row < 0 || row >= height_) return {};
    return BitsPointer().subspan(static_cast<size_t>(row) * static_cast<size_t>(ScanWidth()),
                                 static_cast<size_t>(ScanWidth()));
}

// ---------------------------------------------------------------------------------------------
// Creating and releasing the buffer

bool cDIBSection::Allocate(int32_t width, int32_t height, bool zeroFill) {
    // Destroying first means any failure below leaves the buffer empty, with the previous picture,
    // alpha class and file name already gone.
    DestroyDIB();
    // Widened before abs so that INT32_MIN cannot overflow; a height of -480 becomes 480.
    const int64_t rows = std::abs(static_cast<int64_t>(height));
    if (!FitsPixelLimit(width, rows)) return false;
    const size_t byteCount = static_cast<size_t>(width) * static_cast<size_t>(rows) * kPixelBytes;
    pixels_ = AllocatePixels(byteCount, zeroFill);
    if (pixels_ == nullptr) return false;
    // Sizes are stored only after the allocation succeeds, so a failed call never leaves
    // dimensions without pixels.
    width_ = width;
    height_ = static_cast<int32_t>(rows);
    imageType_ = image_type::kBlank;
    return true;
}

bool cDIBSection::InitializeDIB(int32_t width, int32_t height) {
    return Allocate(width, height, true);
}

bool cDIBSection::InitializeDIBForOverwrite(int32_t width, int32_t height) {
    return Allocate(width, height, false);
}

// highQualityInterpolation_ is not reset, so the scaling setting survives every destroy and every
// load.
void cDIBSection::DestroyDIB() {
    pixels_.reset();
    width_ = 0;
    height_ = 0;
    imageType_ = image_type::kNoBuffer;
    alpha_ = alpha_class::kOpaque;
    fileName_.clear();
}

// Keeps the size and the file name; only the pixel bytes, the type and the alpha class change.
void cDIBSection::EraseDIB() {
    if (pixels_ == nullptr) return;
    std::fill(BitsPointer().begin(), BitsPointer().end(), uint8_t{0});
    imageType_ = image_type::kBlank;
    alpha_ = alpha_class::kOpaque;
}

// Takes ownership of a block that must hold width x height x 4 bytes. Type, alpha class,
// interpolation setting and file name are left as they were, which is how scaling and turning keep
// them.
void cDIBSection::ReplacePixels(PixelMemory pixels, int32_t width, int32_t height) {
    pixels_ = std::move(pixels);
    width_ = width;
    height_ = height;
}

// ---------------------------------------------------------------------------------------------
// Loading

bool cDIBSection::DecodeInto(std::span<const uint8_t> bytes, cDecodingBudget& budget) {
    // Starting empty lets the decoder allocate through InitializeDIBForOverwrite, which sets the
    // type to blank. The real type is set below, and only after success.
    DestroyDIB();
    if (bytes.size() < kMinPictureBytes) return false;
    const int32_t imageType = TestImageType(bytes);
    const Decoder decode = DecoderFor(imageType);
    // A decoder that reports success without creating a buffer is treated as a failure. The file
    // name stays empty here; the file-based callers set it afterwards.
    if (decode == nullptr || !decode(bytes, *this, budget) || pixels_ == nullptr) {
        DestroyDIB();
        return false;
    }
    imageType_ = imageType;
    return true;
}

// A JPEG is decoded from the file piece by piece, so a file of any length costs no more memory
// than its picture.
bool cDIBSection::StreamJpegFile(const cRegularFile& file, cDecodingBudget& budget) {
    // The caller has already emptied the buffer, so this early refusal leaves it empty without
    // another DestroyDIB.
    if (file.Size() < static_cast<int64_t>(kMinPictureBytes)) return false;
    if (!decoding::DecodeJpegFile(file, *this, budget) || pixels_ == nullptr) {
        DestroyDIB();
        return false;
    }
    imageType_ = image_type::kJpeg;
    return true;
}

bool cDIBSection::LoadPicture_File(const std::filesystem::path& path) {
    const cRegularFile file(path);
    // The budget is derived from the file's size, and then the budgeted overload does all the
    // work.
    cDecodingBudget budget(DecodeLimits::ForInput(file.Size()));
    return LoadPicture_File(path, budget);
}

bool cDIBSection::LoadPicture_File(const std::filesystem::path& path, cDecodingBudget& budget) {
    DestroyDIB();
    // A file whose first bytes name no format we decode is never read in full, nor one whose
    // header declares a picture over the budget.
    const int32_t imageType = TestImageType(path);
    // Only the leading bytes have been read so far, so an unknown format stops here.
    if (DecoderFor(imageType) == nullptr) return false;
    // JPEG files skip the declared-size test and are streamed, with the budget handed to the JPEG
    // decoder.
    if (imageType == image_type::kJpeg) {
        const cRegularFile file(path);
        if (!file.IsValid() || !StreamJpegFile(file, budget)) return false;
        fileName_ = path;
        return true;
    }
    // When the header gives no size, the file is still read, and the decoder's own budget check
    // applies, as in the TIFF decoder's AllowPixels call.
    if (const std::optional<DeclaredSize> size = DeclaredPictureSize(path);
        size && !budget.AllowPixels(size->width, size->height))
        return false;
    const std::optional<FileBytes> bytes = ReadWholeFile(path);
    if (!bytes || !DecodeInto(bytes->View(), budget)) return false;
    fileName_ = path;
    return true;
}

bool cDIBSection::LoadPicture_FileBytes(std::span<const uint8_t> file, const std::filesystem::path& path,
                                        cDecodingBudget& budget) {
    DestroyDIB();
    const int32_t imageType = TestImageType(file);
    if (DecoderFor(imageType) == nullptr) return false;
    // A JPEG held in memory is decoded from these bytes rather than streamed. Like the file route,
    // it skips the declared-size test, so both routes refuse the same inputs.
    if (imageType != image_type::kJpeg) {
        if (const std::optional<DeclaredSize> size = DeclaredPictureSizeOfFile(file);
            size && !budget.AllowPixels(size->width, size->height))
            return false;
    }
    // DecodeInto clears the file name, so the path is recorded after it.
    if (!DecodeInto(file, budget)) return false;
    fileName_ = path;
    return true;
}

bool cDIBSection::LoadPicture_Stream(std::span<const uint8_t> bytes) {
    cDecodingBudget budget(DecodeLimits::ForInput(static_cast<int64_t>(bytes.size())));
    return LoadPicture_Stream(bytes, budget);
}

bool cDIBSection::LoadPicture_Stream(std::span<const uint8_t> bytes, cDecodingBudget& budget) {
    // A header that declares a picture over the budget is refused before any decoding, as the
    // same bytes in a file are: both ways give one answer.
    if (TestImageType(bytes) != image_type::kJpeg) {
        // An unrecognised format may yield no declared size. It then falls through to DecodeInto,
        // which refuses it.
        if (const std::optional<DeclaredSize> size = DeclaredPictureSizeOfFile(bytes);
            size && !budget.AllowPixels(size->width, size->height)) {
            // Emptied here because DecodeInto does not run, giving the same empty result as any
            // other failed load.
            DestroyDIB();
            return false;
        }
    }
    return DecodeInto(bytes, budget);
}

// ---------------------------------------------------------------------------------------------
// Geometry

std::optional<BestFit> cDIBSection::GetBestFitInfo(int32_t areaWidth, int32_t areaHeight,
                                                   bool enlarge) const {
    // Example: a 1000 x 500 picture in a 400 x 400 area gives ratioX 0.4 and ratioY 0.8. The width
    // becomes 400 and the height round(500 x 0.4) = 200, placed at left 0, top 100. A 100 x 50
    // picture keeps its size at left 150, top 175 unless enlarge is set.
    if (pixels_ == nullptr) return std::nullopt;
    BestFit fit{0, 0, width_, height_};
    if (width_ > areaWidth || height_ > areaHeight || enlarge) {
        // The horizontal ratio is a double and the vertical one a single-precision value; the
        // sizes are computed in double from them. Both choices decide how exact halves round.
        const double ratioX = static_cast<double>(areaWidth) / width_;
        const float ratioY = static_cast<float>(static_cast<double>(areaHeight) / height_);
        // Equal ratios take the else branch, which fits the height and scales the width.
        if (ratioX < ratioY) {
            fit.width = areaWidth;
            fit.height = RoundHalfEvenToInt(height_ * ratioX);
        } else {
            fit.height = areaHeight;
            fit.width = RoundHalfEvenToInt(width_ * static_cast<double>(ratioY));
        }
    }
    // Integer division truncates, so a leftover of 5 pixels gives an offset of 2.
    fit.left = (areaWidth - fit.width) / 2;
    fit.top = (areaHeight - fit.height) / 2;
    return fit;
}

bool cDIBSection::MirrorImage(bool horizontal, bool vertical) {
    // Setting both flags turns the picture half a turn, which RotateImage relies on for multiples
    // of 180 degrees.
    if (pixels_ == nullptr || (!horizontal && !vertical)) return false;
    if (horizontal)
        for (int32_t row = 0; row < height_; ++row)
            MirrorRow(MemoryRow(row));
    // Rows are swapped in pairs from the outside in, and with an odd height the middle row stays.
    if (vertical)
        for (int32_t top = 0, bottom = height_ - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(MemoryRow(top).begin(), MemoryRow(top).end(), MemoryRow(bottom).begin());
    return true;
}

bool cDIBSection::Resize(int32_t newWidth, int32_t newHeight) {
    // Negative sizes are refused here, although CopyImageToDIB would accept them by absolute
    // value.
    if (pixels_ == nullptr || newWidth < 0 || newHeight < 0) return false;
    if (newWidth == 0) newWidth = width_;
    if (newHeight == 0) newHeight = height_;
    // An unchanged size returns at once without touching the pixels.
    if (newWidth == width_ && newHeight == height_) return true;
    cDIBSection scaled;
    if (!CopyImageToDIB(scaled, newWidth, newHeight)) return false;
    // Only the pixel block and size are taken from the scaled copy; type, alpha class and file
    // name stay with this object.
    ReplacePixels(std::move(scaled.pixels_), scaled.width_, scaled.height_);
    return true;
}

bool cDIBSection::CopyImageToDIB(cDIBSection& target, int32_t width, int32_t height) const {
    if (pixels_ == nullptr) return false;
    // Zero keeps the source dimension, and a negative value counts by its absolute value, so a
    // width of -300 becomes 300.
    const int32_t targetWidth = width == 0 ? width_ : std::abs(width);
    const int32_t targetHeight = height == 0 ? height_ : std::abs(height);
    if (&target == this) {
        // Copying a picture onto itself is scaling it in place: build the copy aside first.
        cDIBSection scaled;
        // The recursive call gets positive sizes and a distinct target, so it takes the ordinary
        // path below.
        if (!CopyImageToDIB(scaled, targetWidth, targetHeight)) return false;
        target.ReplacePixels(std::move(scaled.pixels_), scaled.width_, scaled.height_);
        return true;
    }
    // This empties the target first, including its file name, which is never copied. A size above
    // the pixel limit fails here.
    if (!target.InitializeDIBForOverwrite(targetWidth, targetHeight)) return false;
    if (targetWidth == width_ && targetHeight == height_) {
        // Equal sizes need no resampling, so the bytes are copied as they are.
        std::memcpy(target.pixels_.get(), pixels_.get(), ByteCount());
    } else {
        // The smooth or nearest choice follows this picture's setting, not the target's.
        const ResampleQuality quality =
            highQualityInterpolation_ ? ResampleQuality::kSmooth : ResampleQuality::kNearest;
        if (!ResamplePixels({BitsPointer(), width_, height_},
                            {target.BitsPointer(), targetWidth, targetHeight}, quality)) {
            target.DestroyDIB();
            return false;
        }
    }
    // Type and alpha class are copied only after the pixels are in place, so a failed copy leaves
    // the target empty with ImageType kNoBuffer.
    target.imageType_ = imageType_;
    target.alpha_ = alpha_;
    target.highQualityInterpolation_ = highQualityInterpolation_;
    return true;
}

bool cDIBSection::RotateImage(double angle) {
    // Infinite or NaN angles are refused, since fmod would return NaN for them.
    if (pixels_ == nullptr || !std::isfinite(angle)) return false;
    // Traces: 90 gives a turn of 90, positive 90, so a clockwise turn. -90 gives positive 270, so
    // a counter-clockwise turn. 540 gives a turn of 180 and a remainder of 0 against 180, so a
    // flip both ways. 45 snaps to a clockwise quarter turn.
    const double turn = std::fmod(angle, 360.0);
    if (turn == 0.0) return true;
    // -180 leaves -0.0, which compares equal to 0.0, so it also flips both ways.
    if (std::fmod(angle, 180.0) == 0.0) return MirrorImage(true, true);
    const double positive = turn < 0.0 ? turn + 360.0 : turn;
    return RotateQuarterTurn(positive < 180.0);
}

// Seen on screen, a clockwise quarter turn puts the old bottom-left pixel at the new top-left.
// In bottom-up memory that is: new memory row r, column c = old memory row c, column
// oldWidth - 1 - r. Counter-clockwise: new row r, column c = old row oldHeight - 1 - c, column r.
// The copy runs in square tiles so that the column-wise reads stay within the cache.
bool cDIBSection::RotateQuarterTurn(bool clockwise) {
    // A tile row of 64 pixels spans 256 bytes.
    constexpr int32_t kTile = 64;
    const int32_t newWidth = height_;
    const int32_t newHeight = width_;
    // The turned picture has the same pixel count, so the old ByteCount sizes the new block.
    PixelMemory turned = AllocatePixels(ByteCount(), false);
    if (turned == nullptr) return false;
    // width_ and height_ still hold the old sizes throughout the loops; ReplacePixels installs the
    // new ones only at the end.
    const uint8_t* source = pixels_.get();
    const size_t sourceStride = static_cast<size_t>(width_) * kPixelBytes;
    const size_t targetStride = static_cast<size_t>(newWidth) * kPixelBytes;
    for (int32_t tileRow = 0; tileRow < newHeight; tileRow += kTile) {
        for (int32_t tileColumn = 0; tileColumn < newWidth; tileColumn += kTile) {
            // Clamped so that the last tile in each direction may be partial.
            const int32_t rowEnd = std::min(tileRow + kTile, newHeight);
            const int32_t columnEnd = std::min(tileColumn + kTile, newWidth);
            for (int32_t row = tileRow; row < rowEnd; ++row) {
                uint8_t* out = turned.get() + static_cast<size_t>(row) * targetStride +
                               static_cast<size_t>(tileColumn) * kPixelBytes;
                for (int32_t column = tileColumn; column < columnEnd; ++column, out += kPixelBytes) {
                    // Trace for an old picture 3 wide and 2 high: the new one is 2 wide and 3
                    // high, and clockwise, new row 0, column 1 reads old row 1, column 2.
                    const size_t sourceRow = clockwise ? column : height_ - 1 - column;
                    const size_t sourceColumn = clockwise ? width_ - 1 - row : row;
                    std::memcpy(out, source + sourceRow * sourceStride + sourceColumn * kPixelBytes,
                                kPixelBytes);
                }
            }
        }
    }
    ReplacePixels(std::move(turned), newWidth, newHeight);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Fingerprint

std::optional<HashValue> cDIBSection::GetHashValue() {
    constexpr int32_t kSide = 8;
    constexpr uint64_t kPixelCount = kSide * kSide;
    if (pixels_ == nullptr || width_ != kSide || height_ != kSide) return std::nullopt;

    std::span<uint8_t> pixels = BitsPointer();
    // The sums stay small, at most 64 x 255 = 16,320 per channel.
    uint64_t blueSum = 0, greenSum = 0, redSum = 0;
    for (size_t i = 0; i < pixels.size(); i += kPixelBytes) {
        blueSum += pixels[i];
        greenSum += pixels[i + 1];
        redSum += pixels[i + 2];
    }
    HashValue hash;
    hash.meanBlue = RoundedMean(blueSum, kPixelCount);
    hash.meanGreen = RoundedMean(greenSum, kPixelCount);
    hash.meanRed = RoundedMean(redSum, kPixelCount);
    // The grey mean divides the sum of all three channels by 192. It is therefore the mean of the
    // per-pixel greys taken before they are rounded.
    const uint8_t greyMean = RoundedMean(blueSum + greenSum + redSum, kPixelCount * 3);

    for (int32_t row = 0; row < kSide; ++row) {
        std::span<uint8_t> line = MemoryRow(row);
        for (int32_t column = 0; column < kSide; ++column) {
            uint8_t* pixel = line.data() + static_cast<size_t>(column) * kPixelBytes;
            // A pixel's grey is the rounded mean of its three colour bytes, and alpha takes no
            // part; blue 10, green 20, red 30 give 20.
            const uint8_t grey = RoundedMean(uint64_t{pixel[0]} + pixel[1] + pixel[2], 3);
            const bool light = grey >= greyMean;
            // The column is at most 7, so the bit fits a byte, and each row's byte starts at zero
            // from bits{}.
            if (light) hash.bits[static_cast<size_t>(row)] |= static_cast<uint8_t>(1u << column);
            // Pixels can be rewritten during this pass because the means were fixed in the first
            // pass and each pixel is read before it is overwritten. The alpha bytes are kept.
            pixel[0] = light ? 255 : hash.meanBlue;
            pixel[1] = light ? 255 : hash.meanGreen;
            pixel[2] = light ? 255 : hash.meanRed;
        }
    }
    return hash;
}

} // namespace pellvane
