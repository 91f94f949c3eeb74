#include "imaging/ImageFormat.h"

#include "imaging/RegularFile.h"
#include "imaging/cDIBSection.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace pellvane {

namespace {

struct Signature {
    uint8_t first;
    uint8_t second;
    int32_t type;
};

// "II" and "MM" are the two byte orders of a TIFF file; "GI" starts "GIF87a" and "GIF89a"; "8B"
// starts "8BPS", a Photoshop document.
constexpr std::array<Signature, 7> kSignatures{{
    {0xFF, 0xD8, image_type::kJpeg},
    {0x89, 'P', image_type::kPng},
    {'M', 'M', image_type::kTiff},
    {'I', 'I', image_type::kTiff},
    {'B', 'M', image_type::kBmp},
    {'G', 'I', image_type::kGif},
    {'8', 'B', image_type::kPhotoshop},
}};

} // namespace

int32_t TestImageType(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2) return image_type::kUnknown;
    for (const Signature& signature : kSignatures)
        if (bytes[0] == signature.first && bytes[1] == signature.second) return signature.type;
    return image_type::kUnknown;
}

int32_t TestImageType(const std::filesystem::path& path) {
    const cRegularFile file(path);
    std::array<uint8_t, 2> head{};
    if (!file.IsValid() || !file.ReadFront(head)) return image_type::kUnknown;
    return TestImageType(std::span<const uint8_t>(head));
}

namespace {

// Start-of-frame markers: C0 to CF but for DHT (C4), JPG (C8) and DAC (CC).
bool IsStartOfFrame(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

uint32_t BigEndian16(std::span<const uint8_t> bytes, size_t at) {
    return uint32_t(bytes[at]) << 8 | bytes[at + 1];
}

// The frame header follows the application segments, which hold 64 KiB at most each.
constexpr int64_t kFrameSearchBytes = 4 * 1024 * 1024;

} // namespace

std::optional<DeclaredSize> JpegFrameSize(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return std::nullopt;
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xFF) return std::nullopt;
        const uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const uint32_t length = BigEndian16(bytes, at + 2);
        if (IsStartOfFrame(marker)) {
            // Length, precision, then height and width.
            if (at + 9 > bytes.size() || length < 7) return std::nullopt;
            return DeclaredSize{BigEndian16(bytes, at + 7), BigEndian16(bytes, at + 5)};
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<DeclaredSize> OversizeJpeg(const std::filesystem::path& path) {
    const cRegularFile file(path);
    if (!file.IsValid()) return std::nullopt;
    std::vector<uint8_t> front(size_t(std::clamp<int64_t>(file.Size(), 0, kFrameSearchBytes)));
    if (!file.ReadFront(front)) return std::nullopt;
    const std::optional<DeclaredSize> size = JpegFrameSize(front);
    if (!size || FitsPixelLimit(size->width, size->height)) return std::nullopt;
    return size;
}

} // namespace pellvane

namespace pellvane {

namespace {

// Bytes read from the front of a file to find the size its header declares; a TIFF's first
// directory lies further only in files no program writes.
constexpr size_t kHeaderBytes = 64 * 1024;

int64_t Unsigned(std::span<const uint8_t> bytes, size_t at, size_t count, bool bigEndian) {
    int64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= int64_t{bytes[at + (bigEndian ? i : count - 1 - i)]} << (8 * (count - 1 - i));
    return value;
}

std::optional<DeclaredSize> PngSize(std::span<const uint8_t> head) {
    constexpr std::array<uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (head.size() < 24 || !std::equal(kSignature.begin(), kSignature.end(), head.begin()) ||
        Unsigned(head, 12, 4, true) != 0x49484452) // "IHDR"
        return std::nullopt;
    return DeclaredSize{Unsigned(head, 16, 4, true), Unsigned(head, 20, 4, true)};
}

std::optional<DeclaredSize> GifSize(std::span<const uint8_t> head) {
    if (head.size() < 10 || head[2] != 'F' || head[3] != '8') return std::nullopt;
    return DeclaredSize{Unsigned(head, 6, 2, false), Unsigned(head, 8, 2, false)};
}

std::optional<DeclaredSize> BmpSize(std::span<const uint8_t> head) {
    if (head.size() < 26) return std::nullopt;
    if (Unsigned(head, 14, 4, false) == 12) // the old core header: 16-bit sides
        return DeclaredSize{Unsigned(head, 18, 2, false), Unsigned(head, 20, 2, false)};
    const auto side = [&](size_t at) {
        return std::abs(static_cast<int64_t>(static_cast<int32_t>(Unsigned(head, at, 4, false))));
    };
    return DeclaredSize{side(18), side(22)};
}

// ImageWidth (256) and ImageLength (257) of the first directory, each a SHORT or a LONG.
std::optional<DeclaredSize> TiffSize(std::span<const uint8_t> head) {
    if (head.size() < 8) return std::nullopt;
    const bool big = head[0] == 'M';
    if (Unsigned(head, 2, 2, big) != 42) return std::nullopt;
    const auto directory = static_cast<size_t>(Unsigned(head, 4, 4, big));
    if (directory + 2 > head.size()) return std::nullopt;
    const auto entries = static_cast<size_t>(Unsigned(head, directory, 2, big));
    DeclaredSize size{-1, -1};
    for (size_t i = 0, at = directory + 2; i < entries && at + 12 <= head.size(); ++i, at += 12) {
        const int64_t tag = Unsigned(head, at, 2, big);
        const int64_t type = Unsigned(head, at + 2, 2, big);
        if ((tag != 256 && tag != 257) || (type != 3 && type != 4)) continue;
        const int64_t value = type == 3 ? Unsigned(head, at + 8, 2, big) : Unsigned(head, at + 8, 4, big);
        (tag == 256 ? size.width : size.height) = value;
    }
    if (size.width < 0 || size.height < 0) return std::nullopt;
    return size;
}

} // namespace

std::optional<DeclaredSize> DeclaredPictureSize(std::span<const uint8_t> head) {
    switch (TestImageType(head)) {
    case image_type::kPng:
        return PngSize(head);
    case image_type::kGif:
        return GifSize(head);
    case image_type::kBmp:
        return BmpSize(head);
    case image_type::kTiff:
        return TiffSize(head);
    default:
        return std::nullopt;
    }
}

std::optional<DeclaredSize> DeclaredPictureSize(const std::filesystem::path& path) {
    const cRegularFile file(path);
    if (!file.IsValid()) return std::nullopt;
    std::vector<uint8_t> head(size_t(std::clamp<int64_t>(file.Size(), 0, kHeaderBytes)));
    if (!file.ReadFront(head)) return std::nullopt;
    return DeclaredPictureSize(head);
}

} // namespace pellvane
