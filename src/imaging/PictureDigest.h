#pragma once
// What the analysis reads of a picture: its size, its alpha class, its fingerprint and its sampled
// histogram. A digest is built from rows, whichever way they come: from a whole pixel buffer (the
// window, which shows the picture), or straight from the decoder, which streams a JPEG's rows
// through a strip of a few rows, so that a picture of any size is summarised in a few strips'
// memory. Both ways run the same code, so their digests cannot differ.

#include "imaging/DctCoefficients.h"
#include "imaging/Resample.h"
#include "imaging/cDIBSection.h"
#include "imaging/cHistogram.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellvane {

// Which parts of a digest to compute; the size and alpha class come always.
struct DigestParts {
    bool fingerprint = true;
    bool histogram = true;
    bool reduced = false; // the reduced picture the further checks compare embedded images with
    // For a JPEG decoded from its bytes: the luminance blocks taken on the way, these whole;
    // null to take none.
    const KeptBlocks* luminanceBlocks = nullptr;
};

// What comparing an embedded image with the main picture needs.
inline constexpr DigestParts kEmbeddedDigestParts{.fingerprint = true, .histogram = false, .reduced = true};

// The main picture's digest for an analysis: everything, with the reduced picture.
inline constexpr DigestParts kAnalysisDigestParts{.fingerprint = true, .histogram = true, .reduced = true};

// The longest side of a reduced picture: enough to see a local change in a thumbnail-sized
// comparison and to find a crop of down to a third of the picture.
inline constexpr int32_t kReducedSide = 320;

// A picture shrunk by area averaging to at most kReducedSide pixels on its longer side, keeping
// its proportions; 4 bytes a pixel (blue, green, red, alpha), top row first.
struct ReducedPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    bool operator==(const ReducedPicture&) const = default;
};

// The size a picture of width x height is reduced to.
struct ReducedSize {
    int32_t width = 0;
    int32_t height = 0;
};
ReducedSize ReducedSizeOf(int32_t width, int32_t height);

struct PictureDigest {
    int32_t imageType = image_type::kNoBuffer; // format code from the first two bytes
    int32_t width = 0;                         // stored size, before any EXIF orientation
    int32_t height = 0;
    int32_t alpha = alpha_class::kOpaque;
    // The fingerprint of the picture shrunk to 8 x 8 by area averaging, as MakeFingerprint makes
    // it; empty when not asked for.
    std::optional<HashValue> fingerprint;
    // The sampled histogram the analysis judges; not loaded when not asked for.
    cHistogram histogram;
    // The picture reduced, from the same rows as the fingerprint; empty when not asked for.
    std::optional<ReducedPicture> reduced;
    // The luminance blocks the decode took when asked to; shared, as digests are copied.
    std::shared_ptr<const DctCoefficients> luminanceBlocks;
};

// Shrinks a picture that arrives row by row, in any order, to its reduced size by averaging the
// pixels that fall into each target pixel. A large picture is sampled every few rows and
// columns: the comparison it serves looks at a few hundred pixels, and the full decode's every
// pixel would cost it more than the rest of the analysis together.
class cReducedAccumulator {
  public:
    cReducedAccumulator(int32_t width, int32_t height);
    void AddRow(int32_t memoryRow, std::span<const uint8_t> pixels);
    std::optional<ReducedPicture> Finish() const;

  private:
    ReducedSize size_;
    int32_t sourceHeight_ = 0;
    int32_t step_ = 1;
    std::vector<int32_t> columnBins_;    // the target column of every sampled source column
    std::vector<uint32_t> columnCounts_; // the sampled source columns of every target column
    std::vector<uint32_t> rowCounts_;    // the source rows added to every target row
    std::vector<uint32_t> sums_;         // blue, green and red of every target pixel
};

// Builds a digest from the rows of a picture, handed in any order (row 0 is the bottom row).
class cDigestBuilder {
  public:
    cDigestBuilder(int32_t width, int32_t height, DigestParts parts,
                   ResampleQuality quality = ResampleQuality::kSmooth);
    void AddRow(int32_t memoryRow, std::span<const uint8_t> pixels);
    PictureDigest Finish(int32_t imageType, int32_t alpha);

  private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::optional<cRowResampler> reduction_;
    std::optional<cHistogram> histogram_;
    std::optional<cReducedAccumulator> reducedPicture_;
};

// The digest of a decoded picture; an empty buffer gives a digest without fingerprint or
// histogram.
PictureDigest DigestPicture(const cDIBSection& picture, DigestParts parts = {});

// Decodes the file and digests it; nothing when it does not decode. A JPEG is streamed from the
// file, the other formats are decoded whole first. The decoder's failures are those of
// cDIBSection::LoadPicture_File.
// The decode has the budget of the file's size; the second form takes the budget, which then
// holds the cut of a picture over it.
std::optional<PictureDigest> DigestPictureFile(const std::filesystem::path& path, DigestParts parts = {});
std::optional<PictureDigest> DigestPictureFile(const std::filesystem::path& path, DigestParts parts,
                                               cDecodingBudget& budget);
// The same within what is left of an allowance, which the decode then spends; nothing once
// the allowance is spent.
std::optional<PictureDigest> DigestPictureFile(const std::filesystem::path& path, DigestParts parts,
                                               cDecodeAllowance& allowance);

// The same for a picture held in memory: an embedded image, read from the file that holds it;
// with the budget of its size, a budget of the caller's, or within what is left of an allowance.
std::optional<PictureDigest> DigestPictureBytes(std::span<const uint8_t> bytes, DigestParts parts = {});
std::optional<PictureDigest> DigestPictureBytes(std::span<const uint8_t> bytes, DigestParts parts,
                                                cDecodingBudget& budget);
std::optional<PictureDigest> DigestPictureBytes(std::span<const uint8_t> bytes, DigestParts parts,
                                                cDecodeAllowance& allowance);

// Digesting a file's bytes on a thread of its own while the caller does other work; the caller
// holds the bytes until the job ends. The digest is the one DigestPictureFile makes.
class cDigestJob {
  public:
    cDigestJob(std::span<const uint8_t> bytes, DigestParts parts);
    cDigestJob(const cDigestJob&) = delete;
    cDigestJob& operator=(const cDigestJob&) = delete;
    ~cDigestJob();

    std::optional<PictureDigest> Finish();
    // After Finish: the limit of the budget the picture exceeded, if it did.
    std::optional<DecodeCut> BudgetCut() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Whether the file at `path` decodes as a picture: the check the codec is handed to judge its
// thumbnail, so that the codec itself needs no decoder. A picture of any format that declares
// more than a thumbnail's pixels is not decoded and does not count as one.
bool DecodesAsPicture(const std::string& path);
// The same for bytes held in memory, within the same thumbnail's budget.
bool BytesDecodeAsPicture(std::span<const uint8_t> bytes);

} // namespace pellvane
