// The JPEG stream's part of a header signature: its tables, its frame and the sequence of its
// segments, as a camera's encoder fixes them for a given setting.

#include "analysis/exemplars/SignatureParts.h"

#include "base/ByteDigest.h"
#include "base/ByteReader.h"

#include <cctype>
#include <string>

namespace pellvane::signature {
namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kDqt = 0xDB;
constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kDri = 0xDD;
constexpr size_t kMaxSegments = 512;

bool IsFrameMarker(uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != kDht && marker != 0xC8 && marker != 0xCC;
}

bool IsStandalone(uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

std::string Hex2(uint8_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    return {kDigits[value >> 4], kDigits[value & 15]};
}

// The identifier an application segment starts with ("Exif", "ICC_PROFILE", "MPF"), printable
// characters only, so that two segments of one kind read alike whatever they carry.
std::string Identifier(const cByteReader& reader, const Segment& segment) {
    std::string id;
    for (int64_t i = 0; i < std::min<int64_t>(segment.length, 16); ++i) {
        const uint8_t c = reader.ByteOrZero(segment.payload + i);
        if (c == 0 || !std::isprint(c)) break;
        id += static_cast<char>(c);
    }
    return id;
}

std::string MarkerName(uint8_t marker) {
    if (marker >= 0xE0 && marker <= 0xEF) return "APP" + std::to_string(marker - 0xE0);
    if (IsFrameMarker(marker)) return "SOF" + std::to_string(marker - 0xC0);
    switch (marker) {
    case kDqt:
        return "DQT";
    case kDht:
        return "DHT";
    case kDri:
        return "DRI";
    case kSos:
        return "SOS";
    case 0xFE:
        return "COM";
    default:
        return std::string("M").append(Hex2(marker));
    }
}

} // namespace

std::vector<Segment> SegmentsBeforeScan(std::span<const uint8_t> jpeg) {
    const cByteReader reader(jpeg);
    std::vector<Segment> segments;
    if (reader.ByteOrZero(0) != 0xFF || reader.ByteOrZero(1) != kSoi) return segments;
    int64_t at = 2;
    while (segments.size() < kMaxSegments && reader.ByteOrZero(at) == 0xFF) {
        while (reader.ByteOrZero(at + 1) == 0xFF)
            ++at; // fill bytes
        const auto marker = reader.U8(at + 1);
        if (!marker) break;
        if (IsStandalone(*marker)) {
            at += 2;
            continue;
        }
        const auto length = reader.U16(at + 2, true);
        if (!length || *length < 2 || !reader.Has(at + 4, *length - 2)) break;
        segments.push_back({*marker, at + 4, *length - 2});
        if (*marker == kSos) break;
        at += 2 + *length;
    }
    return segments;
}

// Every quantization table in the order the file defines them: its number, its precision and its
// 64 values in the file's (zig-zag) order.
std::string QuantizationText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments) {
    const cByteReader reader(jpeg);
    std::string text;
    for (const Segment& segment : segments) {
        if (segment.marker != kDqt) continue;
        for (int64_t at = segment.payload; at < segment.payload + segment.length;) {
            const uint8_t head = reader.ByteOrZero(at);
            const int width = (head >> 4) != 0 ? 2 : 1;
            if (!text.empty()) text += " | ";
            text.append("q").append(std::to_string(head & 15)).append(width == 2 ? "/16:" : ":");
            for (int i = 0; i < 64; ++i) {
                const auto wide = reader.U16(at + 1 + 2 * i, true);
                const auto narrow = reader.U8(at + 1 + i);
                const bool known = width == 2 ? wide.has_value() : narrow.has_value();
                const int value = width == 2 ? wide.value_or(0) : narrow.value_or(0);
                text.append(i ? "," : "").append(known ? std::to_string(value) : std::string("?"));
            }
            at += 1 + 64 * width;
        }
    }
    return text.empty() ? "none" : text;
}

// The Huffman tables by class, number and symbol count, and a digest of their codes: the
// tables are long and only their equality matters.
std::string HuffmanText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments) {
    const cByteReader reader(jpeg);
    std::string summary;
    std::vector<uint8_t> tables;
    for (const Segment& segment : segments) {
        if (segment.marker != kDht) continue;
        for (int64_t at = segment.payload; at + 17 <= segment.payload + segment.length;) {
            const uint8_t head = reader.ByteOrZero(at);
            int64_t symbols = 0;
            for (int i = 1; i <= 16; ++i)
                symbols += reader.ByteOrZero(at + i);
            const auto table = reader.Slice(at, 17 + symbols);
            tables.insert(tables.end(), table.begin(), table.end());
            summary += std::string(summary.empty() ? "" : " ") + ((head >> 4) != 0 ? "AC" : "DC") +
                       std::to_string(head & 15) + "(" + std::to_string(symbols) + ")";
            at += 17 + symbols;
        }
    }
    if (tables.empty()) return "none";
    return summary + " #" + HashHex(HashKind::Sha256, tables).substr(0, 16);
}

// The frame: coding process, precision, size, each component's sampling and table, the restart
// interval and the first scan's table choice.
std::string FrameText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments) {
    const cByteReader reader(jpeg);
    std::string text;
    std::string restart = " dri=0";
    for (const Segment& segment : segments) {
        const int64_t p = segment.payload;
        if (IsFrameMarker(segment.marker) && text.empty()) {
            const int components = reader.ByteOrZero(p + 5);
            text = MarkerName(segment.marker) + " " + std::to_string(reader.ByteOrZero(p)) + "bit " +
                   std::to_string(reader.U16(p + 3, true).value_or(0)) + "x" +
                   std::to_string(reader.U16(p + 1, true).value_or(0));
            for (int c = 0; c < components && c < 8; ++c) {
                const int64_t at = p + 6 + 3 * c;
                const uint8_t sampling = reader.ByteOrZero(at + 1);
                text += " c" + std::to_string(reader.ByteOrZero(at)) + ":" + std::to_string(sampling >> 4) +
                        "x" + std::to_string(sampling & 15) + "q" + std::to_string(reader.ByteOrZero(at + 2));
            }
        } else if (segment.marker == kDri) {
            restart = " dri=" + std::to_string(reader.U16(p, true).value_or(0));
        } else if (segment.marker == kSos) {
            text += restart + " scan";
            const int components = reader.ByteOrZero(p);
            for (int c = 0; c < components && c < 8; ++c)
                text.append(" ")
                    .append(std::to_string(reader.ByteOrZero(p + 1 + 2 * c)))
                    .append("/")
                    .append(Hex2(reader.ByteOrZero(p + 2 + 2 * c)));
        }
    }
    return text.empty() ? "none" : text;
}

// The segments in their order; application segments by their identifier (their length follows
// what they carry), the others with their length, which the encoder fixes. A run of application
// segments of one kind reads as one, marked "+": how many segments a long payload takes (a
// Content Credentials store, an extended XMP) follows its size, not the camera's habit.
std::string SegmentsText(std::span<const uint8_t> jpeg, const std::vector<Segment>& segments) {
    const cByteReader reader(jpeg);
    std::string text;
    std::string previous;
    for (const Segment& segment : segments) {
        std::string label = MarkerName(segment.marker);
        const bool application = segment.marker >= 0xE0 && segment.marker <= 0xEF;
        if (application)
            label.append("(").append(Identifier(reader, segment)).append(")");
        else if (segment.marker != 0xFE)
            label.append(":").append(std::to_string(segment.length));
        if (application && label == previous) {
            if (!text.ends_with('+')) text += '+';
            continue;
        }
        if (!text.empty()) text += ' ';
        text += label;
        previous = std::move(label);
    }
    return text.empty() ? "none" : text;
}

} // namespace pellvane::signature
