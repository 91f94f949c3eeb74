/*
 * Reads the metadata that lies outside the EXIF directories. Date-time texts are parsed into
 * Moments by a small left-to-right scanner. XMP properties are found by a text search of the
 * packet. IPTC datasets are walked out of the Photoshop resources in APP13 segments, and embedded
 * JPEGs are opened with a separate cExifCodec to read their frame size and a few tags. ParseMoment
 * and ParseZoneOffset share cMomentScanner and ZoneAt; IptcDatasets goes through
 * ReadPhotoshopResources into ReadIptcBlock, and the MPF images and the thumbnail both pass
 * through MetadataOfJpeg.
 */
#include "analysis/further/MetadataSources.h"

#include "base/ByteReader.h"
#include "codec/cExifCodec.h"

#include <algorithm>
#include <cstdio>

namespace pellvane {
namespace {

// Reads a date-time text from left to right; every step consumes what it expects or fails.
class cMomentScanner {
  public:
    // The scanner keeps only a view, so the text must outlive it; ParseMoment passes a trimmed
    // view of its caller's text.
    explicit cMomentScanner(std::string_view text) : text_(text) {}

    // Exactly `count` decimal digits.
    std::optional<int32_t> Digits(size_t count) {
        // A failed read, past the end or on a non-digit, leaves the position where it was. For
        // "2010:12", Digits(4) gives 2010 and moves to 4.
        if (at_ + count > text_.size()) return std::nullopt;
        int32_t value = 0;
        for (size_t i = 0; i < count; ++i) {
            const char c = text_[at_ + i];
            if (c < '0' || c > '9') return std::nullopt;
            // Callers ask for two or four digits, so the value stays far inside int32_t.
            value = value * 10 + (c - '0');
        }
        at_ += count;
        return value;
    }
    // One of `accepted`, if it stands next.
    bool Optional(std::string_view accepted) {
        // `accepted` is a set of characters: Optional(":-") takes either separator, and gives
        // false at the end of the text.
        if (at_ >= text_.size() || accepted.find(text_[at_]) == std::string_view::npos) return false;
        ++at_;
        return true;
    }
    // Without a leading "." this gives 0.0 and consumes nothing. ".25" adds 0.2 and then 0.05,
    // giving 0.25, and a "." with no digits after it gives 0.0 but is consumed.
    double Fraction() {
        double value = 0.0;
        double scale = 0.1;
        if (!Optional(".")) return value;
        for (; at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9'; ++at_, scale /= 10)
            value += (text_[at_] - '0') * scale;
        return value;
    }
    // Gives '\0' at the end, so callers can peek without checking the position first.
    char Next() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool AtEnd() const { return at_ == text_.size(); }

  private:
    std::string_view text_;
    size_t at_ = 0;
};

// "Z", "+01:00", "+0100" or "-05"; nothing when the scanner is not at one.
std::optional<int32_t> ZoneAt(cMomentScanner& scan) {
    // "Z" is UTC, an offset of 0 minutes.
    if (scan.Optional("Z")) return 0;
    // The sign is read before Optional consumes it, because it is needed afterwards to choose the
    // direction.
    const char sign = scan.Next();
    if (!scan.Optional("+-")) return std::nullopt;
    const auto hours = scan.Digits(2);
    if (!hours) return std::nullopt;
    scan.Optional(":");
    // Minutes may be absent: "-05" gives -300, and "+0100" reads hours 01 and minutes 00 without a
    // colon, giving 60.
    const int32_t minutes = scan.Digits(2).value_or(0);
    // Offsets beyond 14 hours or 59 minutes are refused, so "+05:30" gives 330 but "+15:00" gives
    // nothing.
    if (*hours > 14 || minutes > 59) return std::nullopt;
    return (sign == '-' ? -1 : 1) * (*hours * 60 + minutes);
}

std::string_view Trimmed(std::string_view text) {
    // The length is written out so that the zero byte is part of the set; the literal alone would
    // stop at it.
    constexpr std::string_view kPadding(" \0\t\r\n", 5);
    const size_t first = text.find_first_not_of(kPadding);
    // A text of nothing but padding becomes the empty view.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kPadding) - first + 1);
}

// Only the five named entities are replaced, and numeric references such as "&#38;" are copied as
// they stand. The pass is single, so "&amp;lt;" becomes "&lt;" and not "<".
std::string XmlUnescaped(std::string_view text) {
    constexpr std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string result;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (const auto& [entity, character] : kEntities)
            if (text.substr(i, entity.size()) == entity) {
                result += character;
                i += entity.size();
                replaced = true;
                break;
            }
        if (!replaced) result += text[i++];
    }
    return result;
}

// Whether a name found at `at` stands alone: after a blank or the opening of a tag.
bool StartsAName(std::string_view packet, size_t at) {
    // Without this check, a search for a name would also match a longer name that merely ends with
    // it.
    if (at == 0) return true;
    const char before = packet[at - 1];
    return before == ' ' || before == '\t' || before == '\r' || before == '\n' || before == '<';
}

// The explicit length keeps the closing zero byte in the comparison.
constexpr std::string_view kPhotoshopSignature("Photoshop 3.0\0", 14);
constexpr uint16_t kIptcResource = 0x0404;
constexpr uint8_t kIptcTagMarker = 0x1C;

// Each dataset has the marker at 0, the record at 1, the dataset number at 2, its length at 3 and
// its data from 5. The walk ends at the first byte that is not the marker and keeps the datasets
// read before it.
void ReadIptcBlock(const cByteReader& block, std::vector<IptcDataset>& datasets) {
    int64_t at = 0;
    while (block.U8(at) == kIptcTagMarker) {
        const auto length = block.U16(at + 3, true);
        // An extended dataset (the high bit set) names its length elsewhere; nothing the dates
        // need is written so.
        if (!length || (*length & 0x8000) != 0 || !block.Has(at + 5, *length)) return;
        const auto bytes = block.Slice(at + 5, *length);
        datasets.push_back({block.ByteOrZero(at + 1), block.ByteOrZero(at + 2),
                            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())});
        // A dataset of 10 bytes puts the next marker 15 bytes on.
        at += 5 + *length;
    }
}

// The Photoshop resources of one APP13 segment: "8BIM", the resource id, a padded Pascal name,
// the data's length and the data, padded to an even length.
void ReadPhotoshopResources(const cByteReader& segment, std::vector<IptcDataset>& datasets) {
    // Skips the two leading bytes and the signature, the same offset IsPhotoshopSegment compares
    // at.
    int64_t at = 2 + static_cast<int64_t>(kPhotoshopSignature.size());
    while (segment.Matches(at, "8BIM")) {
        const auto id = segment.U16(at + 4, true);
        // The name's length byte and its characters are rounded up to an even count: an empty name
        // takes 2 bytes, and a 3-character name takes 4.
        const int64_t nameBytes = (1 + segment.ByteOrZero(at + 6) + 1) & ~int64_t{1};
        const auto length = segment.U32(at + 6 + nameBytes, true);
        const int64_t dataAt = at + 6 + nameBytes + 4;
        // Any field missing or running past the segment ends the walk; the datasets already
        // gathered stay.
        if (!id || !length || !segment.Has(dataAt, *length)) return;
        if (*id == kIptcResource) ReadIptcBlock(cByteReader(segment.Slice(dataAt, *length)), datasets);
        // Data of odd length is followed by one pad byte: length 5 moves the cursor 6 bytes past
        // dataAt.
        at = dataAt + *length + (*length & 1);
    }
}

bool IsPhotoshopSegment(const ByteArray& data) {
    // The size check keeps the comparison from reading past a short segment.
    return data.size() >= 2 + kPhotoshopSignature.size() &&
           std::equal(kPhotoshopSignature.begin(), kPhotoshopSignature.end(), data.begin() + 2,
                      [](char c, uint8_t b) { return static_cast<uint8_t>(c) == b; });
}

// Embedded images read at most: their metadata repeats itself, and a hostile index may name
// thousands.
constexpr int32_t kMpfImagesRead = 8;

std::optional<EmbeddedMetadata> MetadataOfJpeg(const ByteArray& bytes, std::string image) {
    // An empty byte array, such as a missing thumbnail, gives nothing.
    if (bytes.empty()) return std::nullopt;
    cExifCodec embedded;
    // The embedded codec has its MPF extraction turned off.
    embedded.SetExtractMPF(false);
    // A thumbnail has no EXIF of its own; its frame is enough.
    const int32_t opened = embedded.OpenBytes(bytes, false, false);
    // Any other open result drops the image entirely. A JPEG without EXIF still yields its frame
    // size, with the text fields empty and the numbers 0.
    if (opened != kOpenOk && opened != kOpenNoExif) return std::nullopt;
    EmbeddedMetadata data;
    data.image = std::move(image);
    data.sofWidth = embedded.ImageWidth();
    data.sofHeight = embedded.ImageHeight();
    data.make = TrimmedTagText(embedded, kTagMake, kIfd0);
    data.model = TrimmedTagText(embedded, kTagModel, kIfd0);
    data.dateTimeOriginal = TrimmedTagText(embedded, kTagDateTimeOriginal, kIfdExif);
    // An absent tag gives 0, the "not recorded" value of EmbeddedMetadata.
    auto number = [&](uint32_t tag, int32_t ifd) -> int64_t {
        if (!embedded.IsTagExisted(tag, ifd, true)) return 0;
        return ValueElement(embedded.TagValue(tag, ifd), 0, true);
    };
    data.pixelX = number(kTagPixelXDimension, kIfdExif);
    data.pixelY = number(kTagPixelYDimension, kIfdExif);
    data.orientation = number(kTagOrientation, kIfd0);
    return data;
}

} // namespace

// Separators are optional, so "20020620" and "2002:06:20" read alike. Tracing "20020620
// 124135+0100": the date is 2002-06-20, the space starts the time 12:41:35 with fraction 0, and
// the zone is 60.
std::optional<Moment> ParseMoment(std::string_view text) {
    cMomentScanner scan(Trimmed(text));
    Moment moment;
    const auto year = scan.Digits(4);
    scan.Optional(":-");
    const auto month = scan.Digits(2);
    scan.Optional(":-");
    const auto day = scan.Digits(2);
    if (!year || !month || !day) return std::nullopt;
    DateTime& clock = moment.clock;
    clock = {*year, *month, *day, 0, 0, 0.0};
    // Either a "T" or a blank starts the time of day; a date alone keeps hasTime false and the
    // time 00:00:00.
    if (scan.Optional("T ")) {
        const auto hour = scan.Digits(2);
        scan.Optional(":");
        const auto minute = scan.Digits(2);
        if (!hour || !minute) return std::nullopt;
        scan.Optional(":");
        clock.hour = *hour;
        clock.minute = *minute;
        // Seconds may be absent: "12:41" gives 0.
        clock.second = scan.Digits(2).value_or(0);
        clock.second += scan.Fraction();
        moment.hasTime = true;
        moment.offsetMinutes = ZoneAt(scan);
    }
    // Anything left over is refused, for example a zone after a date with no time, as in
    // "2002-06-20Z".
    if (!scan.AtEnd()) return std::nullopt;
    // The date must exist: the EXIF reader decides that.
    char readable[48];
    // The fraction of a second is dropped for this check only; the moment keeps it.
    std::snprintf(readable, sizeof readable, "%04d-%02d-%02d %02d:%02d:%02d", clock.year, clock.month,
                  clock.day, clock.hour, clock.minute, static_cast<int>(clock.second));
    if (!ParseDateTime(readable)) return std::nullopt;
    return moment;
}

// Accepts a zone and nothing else, so a blank text or "+01:00 extra" gives nothing.
std::optional<int32_t> ParseZoneOffset(std::string_view text) {
    cMomentScanner scan(Trimmed(text));
    auto offset = ZoneAt(scan);
    if (!scan.AtEnd()) return std::nullopt;
    return offset;
}

std::string TrimmedTagText(const IExifCodec& codec, uint32_t tag, int32_t ifd) {
    if (!codec.IsTagExisted(tag, ifd, true)) return "";
    const std::string text = codec.TagValueString(tag, ifd);
    // Cuts at the first zero byte before trimming; a text with none is kept whole. An absent tag
    // gives the empty string.
    return std::string(Trimmed(std::string_view(text).substr(0, text.find('\0'))));
}

std::optional<std::string> XmpProperty(std::string_view packet, std::string_view qualifiedName) {
    // A text search, not an XML parse: the first occurrence in either form wins.
    for (size_t at = packet.find(qualifiedName); at != std::string_view::npos;
         at = packet.find(qualifiedName, at + 1)) {
        if (!StartsAName(packet, at)) continue;
        const size_t after = at + qualifiedName.size();
        // The "=" must stand right after the name, with no blank around it.
        if (packet.substr(after, 2) == "=\"" || packet.substr(after, 2) == "='") {
            // The value ends at the next quote of the same kind that opened it, and an unclosed
            // quote gives nothing without searching further.
            const size_t end = packet.find(packet[after + 1], after + 2);
            if (end == std::string_view::npos) return std::nullopt;
            return XmlUnescaped(Trimmed(packet.substr(after + 2, end - after - 2)));
        }
        // The element form needs "<" just before the name and ">" just after it, so an element
        // carrying attributes is not read this way.
        if (packet[at - 1] == '<' && packet.substr(after, 1) == ">") {
            const size_t end = packet.find('<', after + 1);
            if (end == std::string_view::npos) return std::nullopt;
            return XmlUnescaped(Trimmed(packet.substr(after + 1, end - after - 1)));
        }
    }
    return std::nullopt;
}

std::vector<IptcDataset> IptcDatasets(const IExifCodec& codec) {
    std::vector<IptcDataset> datasets;
    // The datasets of every APP13 segment with the signature are joined in marker order.
    for (int32_t i = 0; i < codec.MarkerCount(); ++i) {
        if (codec.MarkerNo(i) != kMarkerAPP13) continue;
        const ByteArray data = codec.MarkerData(i);
        if (IsPhotoshopSegment(data)) ReadPhotoshopResources(cByteReader(data), datasets);
    }
    return datasets;
}

std::optional<std::string> IptcValue(const std::vector<IptcDataset>& datasets, uint8_t record,
                                     uint8_t dataset) {
    // The first matching dataset wins; repeats of it later are ignored.
    for (const IptcDataset& d : datasets)
        if (d.record == record && d.dataset == dataset) return std::string(Trimmed(d.value));
    return std::nullopt;
}

std::vector<EmbeddedMetadata> MpfImagesMetadata(const IExifCodec& codec) {
    std::vector<EmbeddedMetadata> images;
    // Index 0, the primary image, is skipped, and the cap keeps at most kMpfImagesRead embedded
    // images. An index naming 20 images reads images 1 to 8.
    const int32_t count = std::min(codec.MPFImageCount(), kMpfImagesRead + 1);
    // Images that fail to open are dropped, so positions in the vector need not follow MPF
    // indices. Each name carries its number counted from 1, so index 1 is "MPF image 2".
    for (int32_t i = 1; i < count; ++i)
        if (auto image = MetadataOfJpeg(codec.MPFImageBytes(i), "MPF image " + std::to_string(i + 1)))
            images.push_back(std::move(*image));
    return images;
}

std::optional<EmbeddedMetadata> ThumbnailMetadata(const IExifCodec& codec) {
    // A file with no thumbnail bytes gives nothing through the empty-input check in
    // MetadataOfJpeg.
    return MetadataOfJpeg(codec.ThumbnailBytes(), "thumbnail");
}

} // namespace pellvane
