#include "analysis/IccProfile.h"

#include "base/ByteReader.h"

#include <algorithm>

namespace pellvane {
namespace {

constexpr bool kBigEndian = true; // ICC profiles are always big-endian
constexpr int64_t kCreatorAt = 80;
constexpr int64_t kTagCountAt = 128;
constexpr int64_t kTagEntryBytes = 12;
constexpr uint32_t kMaxTags = 200;
constexpr size_t kLongestText = 200;

// An APP2 segment's data: the length field, "ICC_PROFILE" with its zero byte, the segment's
// sequence number and the number of segments, then the profile's part.
constexpr size_t kSegmentHeaderBytes = 2 + 12 + 2;

uint32_t Signature(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint8_t(text[3]);
}

// Printable ASCII only, trimmed: the text is the file's to choose.
std::string Cleaned(std::string text) {
    text.resize(std::min(text.find('\0'), std::min(text.size(), kLongestText)));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Ascii(std::span<const uint8_t> bytes) {
    return Cleaned(std::string(bytes.begin(), bytes.end()));
}

// Version 2 'desc' (textDescriptionType): a count, then that many ASCII bytes; a profile cut
// short keeps what it holds of them.
std::string TextDescription(const cByteReader& reader, int64_t at) {
    const auto count = reader.U32(at + 8, kBigEndian);
    if (!count || !reader.Has(at + 12, 0)) return "";
    const int64_t held =
        std::min<int64_t>({*count, static_cast<int64_t>(kLongestText), reader.Size() - (at + 12)});
    return Ascii(reader.Slice(at + 12, held));
}

// Version 4 'mluc' (multiLocalizedUnicodeType): the first record's UTF-16 text, its ASCII kept.
std::string LocalizedDescription(const cByteReader& reader, int64_t at) {
    const auto records = reader.U32(at + 8, kBigEndian);
    const auto length = reader.U32(at + 20, kBigEndian);
    const auto offset = reader.U32(at + 24, kBigEndian);
    if (!records || *records == 0 || !length || !offset) return "";
    const std::span<const uint8_t> text =
        reader.Slice(at + *offset, std::min<int64_t>(*length, 2 * static_cast<int64_t>(kLongestText)));
    std::string ascii;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        ascii += text[i] == 0 ? static_cast<char>(text[i + 1]) : '?';
    return Cleaned(ascii);
}

std::string Description(const cByteReader& reader) {
    const auto tags = reader.U32(kTagCountAt, kBigEndian);
    if (!tags) return "";
    for (uint32_t i = 0; i < std::min(*tags, kMaxTags); ++i) {
        const int64_t entry = kTagCountAt + 4 + i * kTagEntryBytes;
        if (reader.U32(entry, kBigEndian) != Signature("desc")) continue;
        const auto at = reader.U32(entry + 4, kBigEndian);
        if (!at) return "";
        const auto type = reader.U32(*at, kBigEndian);
        if (type == Signature("desc")) return TextDescription(reader, *at);
        if (type == Signature("mluc")) return LocalizedDescription(reader, *at);
        return "";
    }
    return "";
}

} // namespace

IccProfileNames ReadIccProfileNames(std::span<const uint8_t> profile) {
    const cByteReader reader(profile);
    return {Description(reader), Ascii(reader.Slice(kCreatorAt, 4))};
}

ByteArray IccProfileOf(const IExifCodec& codec) {
    ByteArray profile;
    for (int32_t i = 0; i < codec.MarkerCount(); ++i) {
        if (codec.MarkerNo(i) != kMarkerAPP2) continue;
        const ByteArray data = codec.MarkerData(i);
        const std::string_view identifier = "ICC_PROFILE";
        if (data.size() <= kSegmentHeaderBytes ||
            !std::equal(identifier.begin(), identifier.end(), data.begin() + 2))
            continue;
        profile.insert(profile.end(), data.begin() + kSegmentHeaderBytes, data.end());
    }
    return profile;
}

} // namespace pellvane
