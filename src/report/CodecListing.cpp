/*
 * Renders a cExifCodec's parsed model as fixed-width terminal text and as a JSON fact set.
 * SegmentsText walks the codec's segment list, splices in the segments found between scans at the
 * point their file offset falls, and adds the MP directory entries and images after the MPF APP2
 * segment. TagsText lists every directory entry with its name, format, count and a length-limited
 * value. CodecFacts gathers the scalar members a report shows, while OpenFailureReason and
 * HasModel interpret an OpenFile result code. Each line's fixed columns are formatted into a stack
 * buffer with snprintf, and the free-length text is then appended through the stream.
 */
#include "report/CodecListing.h"

#include "codec/Budget.h"
#include "codec/SegmentText.h"
#include "codec/TagNames.h"
#include "codec/ValueText.h"
#include "report/ReportText.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <vector>

namespace pellvane::report {
namespace {

// Indexed by an entry's directory number 0..6; TagsText prints "?" for any other number.
constexpr std::array<const char*, 7> kDirectoryNames = {"-",       "IFD0",      "Exif", "GPS",
                                                        "Interop", "MakerNote", "IFD1"};
// Indexed by format code; callers index it only between kFormatByte and kFormatIfd and print the
// number itself otherwise.
constexpr std::array<const char*, 14> kFormatNames = {"?",         "BYTE",  "ASCII",     "SHORT",  "LONG",
                                                      "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                                      "SRATIONAL", "FLOAT", "DOUBLE",    "IFD"};

// Wide enough for most names; a longer one pushes the rest of its line to the right.
constexpr int kTagNameWidth = 28;

// Upper-case hex with a 0x prefix, zero-padded to at least `digits`; for example, Hex(0x112, 4)
// gives "0x0112", and a wider value keeps all its digits.
std::string Hex(uint32_t value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
    return buf;
}

// The value with at most `limit` elements: the text of a longer one is cut anyway.
ExifValue FirstElements(const ExifValue& value, size_t limit) {
    // Works on every alternative of the value variant: monostate passes through, and any other
    // container is returned whole when it is short enough, or as a copy of its first `limit`
    // elements.
    return std::visit(
        [&](const auto& elements) -> ExifValue {
            using T = std::decay_t<decltype(elements)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return elements;
            } else {
                if (elements.size() <= limit) return elements;
                return T(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(limit));
            }
        },
        value);
}

// The length of the text's first `limit` bytes, less a UTF-8 sequence the limit would split.
size_t CutAt(std::string_view text, size_t limit) {
    // Example: with limit 5 and byte 5 a UTF-8 continuation byte (10xxxxxx), cut steps back past
    // continuation bytes to the sequence's lead byte, so the kept prefix ends on a whole
    // character.
    if (text.size() <= limit) return text.size();
    size_t cut = limit;
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

// An entry's value text, cut to the listing's limit with the value's full length stated.
std::string ListedValueText(const cExifCodec& codec, int32_t i) {
    // Elements beyond the byte limit are dropped before formatting, so a huge value is never
    // formatted in full; comparing element counts later tells whether anything was dropped.
    constexpr size_t kLimit = budget::kListingTextBytes;
    const ExifValue full = codec.IFDEntryValue(i);
    const ExifValue value = FirstElements(full, kLimit);
    std::string text =
        EntryValueText(value, codec.IFDEntryFormat(i), codec.IFDEntryTagNoID(i), codec.IFDEntryIFD(i));
    // Trailing NUL characters are stripped before the length test, so they neither show nor count
    // toward the limit.
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    // The text is shown whole only when it fits and no elements were dropped; otherwise it is cut
    // on a character boundary and the entry's full byte length from IFDEntryValueLength is
    // appended.
    if (text.size() <= kLimit && ValueElementCount(value) == ValueElementCount(full)) return Printable(text);
    text.resize(CutAt(text, kLimit));
    return Printable(text) + "... (cut; " + std::to_string(codec.IFDEntryValueLength(i)) + " bytes in all)";
}

// The MP directories' entries and the images they index, indented under the MPF segment.
std::string MpfEntriesText(const cExifCodec& codec) {
    std::ostringstream out;
    char line[200];
    for (int32_t i = 0; i < codec.MPFIFDEntryCount(-1); ++i) {
        const int32_t format = codec.MPFIFDEntryFormat(i);
        // The fixed columns fit the 200-byte buffer, and snprintf truncates rather than overflows
        // if a tag name is long; the value string goes to the stream after the buffer, so it is
        // never cut.
        std::snprintf(
            line, sizeof line, "           MP IFD %d  %-6s %-18s %-9s %7d  ", codec.MPFIFDEntryIFD(i),
            Hex(static_cast<uint32_t>(codec.MPFIFDEntryTagNo(i)), 4).c_str(),
            codec.MPFIFDEntryTagName(i).c_str(),
            format >= kFormatByte && format <= kFormatIfd ? kFormatNames[static_cast<size_t>(format)]
                                                          : std::to_string(format).c_str(),
            codec.MPFIFDEntryComponents(i));
        out << line << Printable(codec.MPFIFDEntryValueString(i)) << "\n";
    }
    // Each MPF image's offset, size and validity; ", extracted" is added only when
    // MPFImageStreamPath is not empty.
    for (int32_t i = 0; i < codec.MPFImageCount(); ++i) {
        const std::string path = codec.MPFImageStreamPath(i);
        std::snprintf(line, sizeof line, "           MP image %d  offset %d, size %d, %s%s\n", i,
                      codec.MPFImageOffset(i), codec.MPFImageStreamSize(i),
                      codec.MPFImageValid(i) ? "valid" : "invalid", path.empty() ? "" : ", extracted");
        out << line;
    }
    return out.str();
}

// A segment's description as lines for a terminal, "" when it has none. The description
// separates its lines with CR LF; a terminal wants LF alone, and each line is shown printable.
std::string DescriptionLines(const std::string& description) {
    // A description that is empty or spaces only yields no lines at all.
    if (description.find_first_not_of(' ') == std::string::npos) return "";
    std::string lines;
    std::string_view rest = description;
    while (true) {
        // Splits on LF and drops one CR before it: "a\r\nb" gives "a\nb\n", while a description
        // ending in CR LF yields a trailing empty line, because the piece after the last LF is
        // still emitted.
        const size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines += Printable(line) + "\n";
        if (end == std::string_view::npos) return lines;
        rest.remove_prefix(end + 1);
    }
}

// The segments between the scans of the picture, numbered "-": they are not in the codec's
// segment list, which ends at the first scan.
std::string BetweenScansText(const std::vector<MarkerRecord>& segments) {
    std::ostringstream out;
    char line[160];
    // Each record prints "-" in place of an index, and its description is built by DescribeSegment
    // from the record's own fields, with the same arguments 11 and 16 that SegmentsText passes to
    // MarkerDataString.
    for (const MarkerRecord& segment : segments) {
        std::snprintf(line, sizeof line, "  %5s  %-8s %10d %8d  %s\n", "-", Printable(segment.name).c_str(),
                      segment.pointer, segment.size, "(between scans)");
        out << line
            << DescriptionLines(DescribeSegment(
                   SegmentView{segment.markerNo, segment.size, segment.identifier, segment.data}, 11, 16));
    }
    return out.str();
}

} // namespace

// kOpenOk, kOpenNoExif and any unlisted code all fall to the default and give "".
std::string OpenFailureReason(int32_t openResult) {
    switch (openResult) {
    case kOpenCannotOpen:
        return "the file cannot be opened";
    case kOpenNotImage:
        return "the file is neither a JPEG nor a TIFF-structured file";
    case kOpenExifError:
        return "the EXIF directories are damaged";
    case kOpenMakerNoteError:
        return "the MakerNote directory is damaged";
    case kOpenNoSegments:
        return "no JPEG segments were found";
    default:
        return "";
    }
}

// kOpenExifError and kOpenMakerNoteError count as having a model, so a file with a damaged
// directory is still reported even though OpenFailureReason also gives a reason for it.
bool HasModel(int32_t openResult) {
    return openResult == kOpenOk || openResult == kOpenExifError || openResult == kOpenMakerNoteError ||
           openResult == kOpenNoExif;
}

nlohmann::json CodecFacts(const cExifCodec& codec) {
    // One count per directory from kIfdAny to kIfd1, in that order, which is the order the facts
    // table's kDirectories names them.
    nlohmann::json counts = nlohmann::json::array();
    for (int32_t d = kIfdAny; d <= kIfd1; ++d)
        counts.push_back(codec.IFDEntryCount(d));
    // A key must also appear in the facts table's kFactNames to be shown there; the order of this
    // object has no effect on that table.
    return {
        {"fileType", codec.FileType()},
        {"markerCount", codec.MarkerCount()},
        {"comprSignature", codec.ComprSignature()},
        {"imageWidth", codec.ImageWidth()},
        {"imageHeight", codec.ImageHeight()},
        {"imageBitDepth", codec.ImageBitDepth()},
        {"streamOffset", codec.streamOffset()},
        {"streamSize", codec.streamSize()},
        {"eofChunkSize", codec.EOFChunkSize()},
        {"ifdEntryCount", counts},
        {"manufacturer", codec.Manufacturer()},
        {"manufacturerString", codec.ManufacturerString()},
        {"xmpExisted", codec.XMPExisted(false)},
        {"arotCount", codec.AROT().size()},
        {"mpfExisted", codec.MPFExisted(false)},
        {"mpfValid", codec.MPFValid()},
        {"mpfImageCount", codec.MPFImageCount()},
        {"mpfMessages", codec.MPFMessages()},
        {"makerNoteIFDType", codec.MakerNoteIFDType()},
        {"makerNoteIsOriginal", codec.MakerNoteIsOriginal()},
        {"makerNoteByteOrder", codec.MakerNoteByteOrder()},
        {"makerNoteImageCount", codec.MakerNoteImageCount()},
        {"thumbPtr", codec.ThumbPtr()},
        {"thumbSize", codec.ThumbSize()},
        {"pelvnVersion", codec.PelvnVersion()},
    };
}

std::string SegmentsText(const cExifCodec& codec) {
    std::ostringstream out;
    char line[160];
    std::snprintf(line, sizeof line, "  %5s  %-8s %10s %8s  %s\n", "#", "name", "offset", "size",
                  "identifier");
    out << line;
    // The between-scans segments are printed once, just before the first listed segment whose
    // offset lies past the first of them, or after the whole list if no segment does.
    const std::vector<MarkerRecord> betweenScans = codec.SegmentsBetweenScans();
    // Starts true when the vector is empty, so front() is read only from a non-empty vector.
    bool betweenScansListed = betweenScans.empty();
    for (int32_t i = 0; i < codec.MarkerCount(); ++i) {
        // The segments within the image data go before the end-of-image marker that follows it.
        if (!betweenScansListed && codec.MarkerPointer(i) > betweenScans.front().pointer) {
            out << BetweenScansText(betweenScans);
            betweenScansListed = true;
        }
        // The identifier goes after the formatted part, so that no fixed length cuts it.
        std::snprintf(line, sizeof line, "  %5d  %-8s %10d %8d  ", i, Printable(codec.MarkerName(i)).c_str(),
                      codec.MarkerPointer(i), codec.MarkerSize(i));
        out << line << Printable(codec.MarkerIndentifier(i)) << "\n"
            << DescriptionLines(codec.MarkerDataString(i, 11, 16));
        // The MP entries and images follow the row whose index FindMarker returns for the MPF APP2
        // segment.
        if (i == codec.FindMarker(kMarkerAPP2, "MPF")) out << MpfEntriesText(codec);
    }
    if (!betweenScansListed) out << BetweenScansText(betweenScans);
    return out.str();
}

std::string TagsText(const cExifCodec& codec) {
    std::ostringstream out;
    char line[240];
    std::snprintf(line, sizeof line, "  %-9s %-6s %-*s %-6s %-9s %7s  %s\n", "directory", "tag",
                  kTagNameWidth, "name", "parent", "format", "count", "value");
    out << line;
    // One TagPlace serves all entries, with only its ifd changed per entry, so TagName resolves
    // each tag number by directory, manufacturer and MakerNote type.
    TagPlace place{0, codec.Manufacturer(), codec.MakerNoteIFDType()};
    for (int32_t i = 0; i < codec.IFDEntryCount(kIfdAny); ++i) {
        const int32_t dir = codec.IFDEntryIFD(i);
        const int32_t format = codec.IFDEntryFormat(i);
        place.ifd = dir;
        const std::string name(TagName(place, codec.IFDEntryTagNoID(i)));
        // The name column is padded to kTagNameWidth but not cut; the value is streamed after the
        // buffer, so its length is bounded only by ListedValueText.
        std::snprintf(line, sizeof line, "  %-9s %-6s %-*s %-6s %-9s %7d  ",
                      dir >= 0 && dir <= 6 ? kDirectoryNames[static_cast<size_t>(dir)] : "?",
                      Hex(codec.IFDEntryTagNo(i), 4).c_str(), kTagNameWidth, name.c_str(),
                      Hex(codec.IFDEntryParentTag(i), 4).c_str(),
                      format >= kFormatByte && format <= kFormatIfd
                          ? kFormatNames[static_cast<size_t>(format)]
                          : std::to_string(format).c_str(),
                      codec.IFDEntryComponents(i));
        out << line << ListedValueText(codec, i) << "\n";
    }
    return out.str();
}

} // namespace pellvane::report
