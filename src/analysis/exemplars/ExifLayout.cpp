// The EXIF part of a header signature: where the camera put each directory and value relative to
// the others, which tags each directory holds in which order, and the padding between them. A
// camera's firmware lays them out the same way every time; a metadata tool that rewrites the
// EXIF lays them out its own way, even when it changes a single value. The values themselves are
// left out: they differ from picture to picture.

#include "analysis/exemplars/SignatureParts.h"

#include "base/ByteDigest.h"
#include "base/ByteReader.h"
#include "codec/ExifTags.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

namespace pellvane::signature {
namespace {

constexpr int kMaxEntries = 1000;
constexpr size_t kMaxBlocks = 4000;
constexpr std::array<int64_t, 14> kTypeSizes = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};

std::string Hex4(uint32_t value) {
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text(4, '0');
    for (int i = 3; i >= 0; --i, value >>= 4)
        text[static_cast<size_t>(i)] = kDigits[value & 15];
    return text;
}

struct Entry {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0; // the value itself when it fits, else its offset
    int64_t Size() const { return type < kTypeSizes.size() ? kTypeSizes[type] * count : 0; }
};

// A directory: where it stands, its entries and the text that names its tags and their types.
struct Directory {
    int64_t start = 0;
    std::vector<Entry> entries;
    uint32_t next = 0;
    int64_t End() const { return start + 2 + 12 * static_cast<int64_t>(entries.size()) + 4; }
    std::string TagsText() const {
        std::string text = std::to_string(entries.size()) + ":";
        for (const Entry& entry : entries)
            text.append(" ").append(Hex4(entry.tag)).append("/").append(std::to_string(entry.type));
        return text;
    }
};

std::optional<Directory> ReadDirectory(const cByteReader& reader, int64_t start, bool bigEndian) {
    const auto count = reader.U16(start, bigEndian);
    if (!count || *count == 0 || *count > kMaxEntries || !reader.Has(start + 2, 12 * int64_t{*count}))
        return std::nullopt;
    Directory directory{start, {}, 0};
    for (int i = 0; i < *count; ++i) {
        const int64_t at = start + 2 + 12 * i;
        directory.entries.push_back(
            {reader.U16(at, bigEndian).value_or(0), reader.U16(at + 2, bigEndian).value_or(0),
             reader.U32(at + 4, bigEndian).value_or(0), reader.U32(at + 8, bigEndian).value_or(0)});
    }
    directory.next = reader.U32(directory.End() - 4, bigEndian).value_or(0);
    return directory;
}

// A stretch of the TIFF data that holds one structure: a directory, a value, the MakerNote or the
// thumbnail.
struct Block {
    int64_t start = 0;
    int64_t end = 0;
    std::string name;
};

// Padding before a block: none, a byte or three that align it, or more.
std::string GapText(int64_t gap, bool evenAlignmentIsNoGap = false) {
    if (gap == 0 || (evenAlignmentIsNoGap && gap == 1)) return "";
    if (gap < 0) return "~";
    if (gap <= 3) return std::string("+").append(std::to_string(gap)).append(" ");
    return "+pad ";
}

// A MakerNote's length changes from picture to picture, and with it whether the next structure
// needs an aligning byte.
bool ChangesLength(std::string_view block) {
    return block == "MakerNote";
}

// What follows the last structure. Whether a writer pads the EXIF to an even length shows only
// when the last structure (mostly the thumbnail, whose length changes from picture to picture)
// ends at an odd one: such an end, unpadded or padded by one byte, is named as such; an even end
// tells nothing of it (the comparison with exemplars knows these words).
std::string TailText(int64_t gap, int64_t reached) {
    const bool odd = reached % 2 != 0;
    if (gap == 0) return odd ? std::string(kTailOdd) : std::string(kTailEven);
    if (gap == 1 && odd) return std::string(kTailPadded);
    return GapText(gap) + "end";
}

class cLayoutWalk {
  public:
    explicit cLayoutWalk(std::span<const uint8_t> tiff) : reader_(tiff) {}

    ExifGroups Run() {
        ExifGroups groups;
        if (!reader_.Matches(0, "II*\0") && !reader_.Matches(0, "MM\0*")) return groups;
        bigEndian_ = reader_.ByteOrZero(0) == 'M';
        const auto first = reader_.U32(4, bigEndian_);
        if (!first) return groups;
        const auto ifd0 = Walk("IFD0", *first);
        if (ifd0 && ifd0->next != 0) Walk("IFD1", ifd0->next);
        groups.layout = LayoutText(*first);
        groups.makerNote = MakerNoteText();
        groups.thumbnail = thumbnail_;
        return groups;
    }

  private:
    std::optional<Directory> Walk(const std::string& name, int64_t start) {
        if (!visited_.insert(start).second || blocks_.size() > kMaxBlocks) return std::nullopt;
        auto directory = ReadDirectory(reader_, start, bigEndian_);
        if (!directory) {
            blocks_.push_back({start, start, name + "[unreadable]"});
            return std::nullopt;
        }
        // What a GPS directory holds follows the fix the camera had; only its place is the camera's.
        blocks_.push_back(
            {start, directory->End(), name == "GPS" ? name : name + "[" + directory->TagsText() + "]"});
        for (const Entry& entry : directory->entries)
            AddEntry(name, entry);
        if (name == "IFD1") AddThumbnail(*directory);
        return directory;
    }

    void AddEntry(const std::string& directory, const Entry& entry) {
        if (entry.tag == kTagExifIfd && directory == "IFD0")
            Walk("Exif", entry.value);
        else if (entry.tag == kTagGpsIfd && directory == "IFD0")
            Walk("GPS", entry.value);
        else if (entry.tag == kTagInteropIfd && directory == "Exif")
            Walk("Interop", entry.value);
        else if (entry.Size() > 4 && blocks_.size() < kMaxBlocks) {
            const bool makerNote = entry.tag == kTagMakerNote && directory == "Exif";
            blocks_.push_back({entry.value, entry.value + entry.Size(),
                               makerNote            ? "MakerNote"
                               : directory == "GPS" ? "GPS.values"
                                                    : directory + "." + Hex4(entry.tag)});
            if (makerNote) {
                makerNote_ = reader_.Slice(entry.value, entry.Size());
                makerNoteOffset_ = entry.value;
            }
        }
    }

    // The thumbnail's place joins the layout; its coding is a group of its own.
    void AddThumbnail(const Directory& ifd1) {
        uint32_t offset = 0, length = 0, compression = 0, stripOffset = 0, stripLength = 0;
        for (const Entry& entry : ifd1.entries) {
            if (entry.tag == kTagJpegOffset) offset = entry.value;
            if (entry.tag == kTagJpegLength) length = entry.value;
            // An uncompressed thumbnail in one strip; its place counts as a compressed one's does.
            if (entry.tag == kTagStripOffsets && entry.count == 1) stripOffset = entry.value;
            if (entry.tag == kTagStripByteCounts && entry.count == 1) stripLength = entry.value;
            if (entry.tag == kTagCompression)
                compression = entry.type != 3 ? entry.value
                              : bigEndian_    ? entry.value >> 16
                                              : entry.value & 0xFFFF;
        }
        thumbnail_ = "compression=" + std::to_string(compression);
        if (stripOffset != 0 && stripLength != 0)
            blocks_.push_back({stripOffset, int64_t{stripOffset} + stripLength, "thumbnail-strip"});
        if (offset == 0 || length == 0) return;
        blocks_.push_back({offset, int64_t{offset} + length, "thumbnail"});
        const auto bytes = reader_.Slice(offset, length);
        const auto segments = SegmentsBeforeScan(bytes);
        if (segments.empty()) {
            thumbnail_ += " not-jpeg";
            return;
        }
        const std::string tables = QuantizationText(bytes, segments);
        const auto tableBytes = std::span(reinterpret_cast<const uint8_t*>(tables.data()), tables.size());
        thumbnail_.append(" ")
            .append(FrameText(bytes, segments))
            .append(" | ")
            .append(SegmentsText(bytes, segments));
        thumbnail_.append(" | dqt #").append(HashHex(HashKind::Sha256, tableBytes).substr(0, 16));
        thumbnail_.append(" | dht ").append(HuffmanText(bytes, segments));
    }

    std::string LayoutText(int64_t first) {
        std::stable_sort(blocks_.begin(), blocks_.end(), [](const Block& a, const Block& b) {
            return a.start != b.start ? a.start < b.start : a.end < b.end;
        });
        std::string text = std::string(bigEndian_ ? "MM" : "II") + "@" + std::to_string(first);
        int64_t reached = 8;
        std::string_view previous;
        for (const Block& block : blocks_) {
            const int64_t gap = block.start - reached;
            reached = std::max(reached, block.end);
            if (block.name == previous && gap >= 0 && gap <= 3) continue; // one run of GPS values
            text.append(" ").append(GapText(gap, ChangesLength(previous))).append(block.name);
            previous = block.name;
        }
        return text + " " + TailText(reader_.Size() - reached, reached);
    }

    std::string MakerNoteText() const;

    cByteReader reader_;
    bool bigEndian_ = false;
    std::set<int64_t> visited_;
    std::vector<Block> blocks_;
    std::span<const uint8_t> makerNote_;
    int64_t makerNoteOffset_ = 0;
    std::string thumbnail_ = "none";
};

// True when a directory of sensible entries starts at `start`.
bool PlausibleDirectory(const cByteReader& reader, int64_t start, bool bigEndian) {
    const auto count = reader.U16(start, bigEndian);
    if (!count || *count == 0 || *count > 512 || !reader.Has(start + 2, 12 * int64_t{*count})) return false;
    for (int i = 0; i < std::min<int>(*count, 4); ++i) {
        const auto type = reader.U16(start + 2 + 12 * i + 2, bigEndian);
        if (!type || *type == 0 || *type > 13) return false;
    }
    return true;
}

// Where the MakerNote's values lie after its directory, each by its tag, with the padding before
// it: makers count their offsets from the MakerNote, from a TIFF header of its own or from the
// EXIF's, and the first of those under which every value lies inside the MakerNote is taken. A
// single byte that aligns a value counts as none: phones write MakerNote values whose length
// changes from picture to picture, and so whether the next one needs it.
std::string MakerNoteValuesText(const cByteReader& note, const Directory& directory,
                                std::initializer_list<std::pair<int64_t, const char*>> bases) {
    for (const auto& [base, baseName] : bases) {
        std::vector<Block> values;
        for (const Entry& entry : directory.entries)
            if (entry.Size() > 4)
                values.push_back({base + entry.value, base + entry.value + entry.Size(), Hex4(entry.tag)});
        const bool inside = std::all_of(values.begin(), values.end(), [&](const Block& value) {
            return value.start >= 0 && value.end <= note.Size();
        });
        if (!inside) continue;
        std::stable_sort(values.begin(), values.end(),
                         [](const Block& a, const Block& b) { return a.start < b.start; });
        std::string text = std::string(" base=") + baseName;
        int64_t reached = directory.End();
        for (const Block& value : values) {
            text.append(" ").append(GapText(value.start - reached, true)).append(value.name);
            reached = std::max(reached, value.end);
        }
        return text.append(" ").append(GapText(note.Size() - reached)).append("end");
    }
    return " base=?";
}

// The MakerNote's header (the bytes before its directory), its byte order, its directory's tags
// and where its values lie. Makers put a name and version before the directory, some a TIFF
// header of their own.
std::string cLayoutWalk::MakerNoteText() const {
    if (makerNote_.empty()) return "none";
    const cByteReader note(makerNote_);
    std::vector<std::pair<int64_t, bool>> candidates;
    int64_t ownHeader = -1;
    for (int64_t h = 0; h + 8 <= std::min<int64_t>(note.Size(), 32); ++h)
        if (note.Matches(h, "II*\0") || note.Matches(h, "MM\0*")) {
            const bool big = note.ByteOrZero(h) == 'M';
            candidates.emplace_back(h + note.U32(h + 4, big).value_or(0), big);
            ownHeader = h;
            break;
        }
    for (int64_t start = 0; start <= 26; start += 2) {
        candidates.emplace_back(start, bigEndian_);
        candidates.emplace_back(start, !bigEndian_);
    }
    for (const auto& [start, big] : candidates) {
        if (!PlausibleDirectory(note, start, big)) continue;
        std::string header;
        for (int64_t i = 0; i < std::min<int64_t>(start, 32); ++i) {
            const uint8_t c = note.ByteOrZero(i);
            header +=
                std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string("\\").append(Hex4(c), 2);
        }
        const auto directory = ReadDirectory(note, start, big);
        const std::string values =
            ownHeader >= 0
                ? MakerNoteValuesText(note, *directory, {{ownHeader, "own"}})
                : MakerNoteValuesText(note, *directory, {{0, "makernote"}, {-makerNoteOffset_, "exif"}});
        return "header=" + header + " " + (big ? "MM" : "II") + " [" + directory->TagsText() + "]" + values;
    }
    return "no-directory";
}

} // namespace

ExifGroups ExifLayoutTexts(std::span<const uint8_t> tiff) {
    return cLayoutWalk(tiff).Run();
}

// The MP index directory's tags, the kind of each image it lists and the attribute directory's
// tags; the images' sizes and places follow their content and are left out.
std::string MpfLayoutText(std::span<const uint8_t> tiff) {
    const cByteReader reader(tiff);
    if (!reader.Matches(0, "II*\0") && !reader.Matches(0, "MM\0*")) return "unreadable";
    const bool big = reader.ByteOrZero(0) == 'M';
    const auto index = ReadDirectory(reader, reader.U32(4, big).value_or(0), big);
    if (!index) return "unreadable";
    std::string text = std::string(big ? "MM" : "II") + " index[" + index->TagsText() + "]";
    for (const Entry& entry : index->entries) {
        if (entry.tag != kTagMpEntry) continue;
        text += " images";
        for (int64_t at = entry.value; at < int64_t{entry.value} + entry.Size() && reader.Has(at, 16);
             at += 16)
            text.append(" ")
                .append(Hex4(reader.U32(at, big).value_or(0) >> 16))
                .append(Hex4(reader.U32(at, big).value_or(0)));
    }
    if (index->next != 0)
        if (const auto attributes = ReadDirectory(reader, index->next, big))
            text += " attributes[" + attributes->TagsText() + "]";
    return text;
}

} // namespace pellvane::signature
