#pragma once
// The decoders behind the pixel buffer's loads, one per picture format. Each decodes a whole
// picture held in memory into the buffer at its stored size, sets the buffer's Alpha, and
// answers false for data it cannot decode (corrupt, truncated, unsupported, or larger than
// kMaxPicturePixels) or whose picture exceeds the decode's budget, which then holds the cut.
// None of them prints anything or lets an exception escape. The buffer's contents after a
// failure are unspecified; the caller empties it.

#include "imaging/DctCoefficients.h"
#include "imaging/DecodeBudget.h"
#include "imaging/RegularFile.h"
#include "imaging/cDIBSection.h"

#include <cstdint>
#include <optional>
#include <span>

namespace pellvane::decoding {

bool DecodeJpeg(std::span<const uint8_t> bytes, cDIBSection& target, cDecodingBudget& budget);

// The most rows a streaming decoder hands on at once.
inline constexpr int32_t kRowsPerRead = 16;

// Where a streaming decoder puts the rows it decodes, top row first: the sink lends room for each
// row and learns when rows are complete, so the whole picture need never exist at once.
class IRowSink {
  public:
    virtual ~IRowSink() = default;
    // The picture's stored size, before its first row; false refuses the picture.
    virtual bool Begin(int32_t width, int32_t height) = 0;
    // Room for the width x 4 bytes (blue, green, red, alpha) of row `topRow`, 0 being the top row.
    virtual std::span<uint8_t> RowFor(int32_t topRow) = 0;
    // Rows first ... first + count - 1 are complete.
    virtual void RowsDone(int32_t firstTopRow, int32_t count) = 0;
};

// Where a JPEG comes from: bytes in memory, or (when `file` is set) a regular file read piece by
// piece.
struct JpegInput {
    std::span<const uint8_t> bytes;
    const cRegularFile* file = nullptr;
    // The budget the decode is checked against; without one, that of the input's size.
    cDecodingBudget* budget = nullptr;
    // The luminance blocks to take on the way, for the compression history; may be null.
    LuminanceRequest* luminance = nullptr;
};

// Decodes a JPEG into the sink row by row, with the same pixels and the same failures as
// DecodeJpeg. The pixels are opaque: every alpha byte is 255. The budget's pixels and coefficient
// memory are checked before the decoder allocates, its work as each scan begins.
bool StreamJpeg(const JpegInput& input, IRowSink& sink);
// DecodeJpeg of a regular file, read piece by piece: the same pixels and failures as decoding the
// whole file in memory.
bool DecodeJpegFile(const cRegularFile& file, cDIBSection& target, cDecodingBudget& budget);
bool DecodePng(std::span<const uint8_t> bytes, cDIBSection& target, cDecodingBudget& budget);
bool DecodeGif(std::span<const uint8_t> bytes, cDIBSection& target, cDecodingBudget& budget);
bool DecodeTiff(std::span<const uint8_t> bytes, cDIBSection& target, cDecodingBudget& budget);
bool DecodeBmp(std::span<const uint8_t> bytes, cDIBSection& target, cDecodingBudget& budget);

// Whether a decoder delivers colours as they are (straight alpha) or already multiplied by their
// alpha.
enum class AlphaStorage { kStraight, kPremultiplied };

// Classifies the alpha bytes of decoded pixels into one of the alpha_class codes. An opaque
// picture gets alpha bytes of 255 throughout; a picture with transparency delivered with straight
// alpha gets its colours premultiplied (colour x alpha / 255, rounded half to even), the form the
// scaler expects.
int32_t ClassifyAlpha(std::span<uint8_t> pixels, AlphaStorage storage);

} // namespace pellvane::decoding
