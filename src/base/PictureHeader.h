#pragma once
// The size a PNG, GIF, BMP or TIFF picture declares in its header, read from the first bytes
// of the file without decoding anything: so that the decoders and the codec's thumbnail check
// can hold a picture to a budget before they decode it.

#include <cstdint>
#include <optional>
#include <span>

namespace pellvane {

struct PictureSides {
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const PictureSides&) const = default;
};

// The header chunk of a PNG, the logical screen of a GIF, the bitmap header of a BMP, or
// ImageWidth and ImageLength of a TIFF's first directory. Nothing for any other bytes (a JPEG
// included) and for a header that the bytes do not hold whole.
std::optional<PictureSides> DeclaredPictureSides(std::span<const uint8_t> head);

} // namespace pellvane
