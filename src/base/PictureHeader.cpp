/*
 * Reads the width and height a picture declares from its leading bytes by trying four format
 * readers in turn, each checking its own signature through cByteReader and then reading the sides
 * at fixed offsets in that format's byte order. The first reader that yields both sides decides;
 * any failed read inside a reader gives nothing rather than a partial size.
 */
#include "base/PictureHeader.h"

#include "base/ByteReader.h"

#include <cstdlib>

namespace pellvane {

namespace {

constexpr bool kBig = true;
constexpr bool kLittle = false;

// Both sides or nothing: a side that could not be read means the bytes did not hold the header
// whole.
std::optional<PictureSides> Sides(std::optional<int64_t> width, std::optional<int64_t> height) {
    if (!width || !height) return std::nullopt;
    return PictureSides{*width, *height};
}

std::optional<PictureSides> PngSides(const cByteReader& head) {
    if (head.U8(0) != 0x89 || !head.Matches(1, "PNG\r\n\x1A\n") || !head.Matches(12, "IHDR"))
        return std::nullopt;
    return Sides(head.U32(16, kBig), head.U32(20, kBig));
}

std::optional<PictureSides> GifSides(const cByteReader& head) {
    if (!head.Matches(0, "GIF8")) return std::nullopt;
    return Sides(head.U16(6, kLittle), head.U16(8, kLittle));
}

std::optional<PictureSides> BmpSides(const cByteReader& head) {
    const std::optional<uint32_t> headerSize = head.U32(14, kLittle);
    if (!head.Matches(0, "BM") || !headerSize) return std::nullopt;
    // A 12-byte header stores unsigned 16-bit sides at 18 and 20; longer headers store signed
    // 32-bit sides at 18 and 22, widened before std::abs so that a height of -480 becomes 480.
    if (*headerSize == 12) return Sides(head.U16(18, kLittle), head.U16(20, kLittle)); // the old core header
    const std::optional<int32_t> width = head.I32(18, kLittle);
    const std::optional<int32_t> height = head.I32(22, kLittle); // negative for rows stored top-down
    if (!width || !height) return std::nullopt;
    return PictureSides{std::abs(int64_t{*width}), std::abs(int64_t{*height})};
}

// ImageWidth (256) and ImageLength (257) of the first directory, each a SHORT or a LONG.
std::optional<PictureSides> TiffSides(const cByteReader& head) {
    // "MM" selects big-endian reads for every later field, "II" little-endian; any other start is
    // not a TIFF.
    const bool big = head.Matches(0, "MM");
    if (!big && !head.Matches(0, "II")) return std::nullopt;
    const std::optional<uint32_t> directory = head.U32(4, big);
    if (head.U16(2, big) != 42 || !directory) return std::nullopt;
    const std::optional<uint16_t> entries = head.U16(*directory, big);
    std::optional<int64_t> width, height;
    // Entries are 12 bytes each, after the 2-byte count at the directory offset; the walk stops at
    // the count or where the bytes end, so a cut-off directory can leave a side unset.
    for (int64_t i = 0, at = int64_t{*directory} + 2; entries && i < *entries && head.Has(at, 12);
         ++i, at += 12) {
        const uint16_t tag = head.U16(at, big).value_or(0);
        const uint16_t type = head.U16(at + 2, big).value_or(0);
        // Other tags, and entries that are neither type 3 nor type 4, are skipped; a repeated tag
        // overwrites the earlier value.
        if ((tag != 256 && tag != 257) || (type != 3 && type != 4)) continue;
        const std::optional<int64_t> value = type == 3 ? std::optional<int64_t>(head.U16(at + 8, big))
                                                       : std::optional<int64_t>(head.U32(at + 8, big));
        (tag == 256 ? width : height) = value;
    }
    return Sides(width, height);
}

} // namespace

std::optional<PictureSides> DeclaredPictureSides(std::span<const uint8_t> bytes) {
    const cByteReader head(bytes);
    for (const auto reader : {PngSides, GifSides, BmpSides, TiffSides})
        if (std::optional<PictureSides> sides = reader(head)) return sides;
    return std::nullopt;
}

} // namespace pellvane
