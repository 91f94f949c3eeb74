#pragma once
// The pieces a header signature is made of: the JPEG stream's tables and segments, and the TIFF
// structure inside the EXIF, MPF and thumbnail. Each returns the canonical text of its group.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellvane::signature {

// A segment before the first scan: its marker byte, where its payload starts and how long it is.
struct Segment {
    uint8_t marker = 0;
    int64_t payload = 0; // offset of the bytes after the length field
    int64_t length = 0;  // payload length (the length field less its own two bytes)
};

// The segments from the start-of-image marker up to and including the first start-of-scan.
std::vector<Segment> SegmentsBeforeScan(std::span<const uint8_t> jpeg);

// The groups of the JPEG stream itself.
std::string QuantizationText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments);
std::string HuffmanText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments);
std::string FrameText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments);
std::string SegmentsText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments);

// How the EXIF layout ends: after a structure of odd length, unpadded or padded to even; after
// one of even length.
inline constexpr std::string_view kTailOdd = "end-odd";
inline constexpr std::string_view kTailPadded = "end-padded";
inline constexpr std::string_view kTailEven = "end-even";

// The groups read from the EXIF: its layout, the MakerNote's, and the thumbnail's.
struct ExifGroups {
    std::string layout = "none";
    std::string makerNote = "none";
    std::string thumbnail = "none";
};
ExifGroups ExifLayoutTexts(std::span<const uint8_t> tiff);

// The layout of an MPF segment's payload after its "MPF\0" identifier.
std::string MpfLayoutText(std::span<const uint8_t> tiff);

} // namespace pellvane::signature
