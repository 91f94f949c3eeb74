/*
 * Finds and parses the C2PA manifest store of a JPEG. ReassembleManifestStore walks the marker
 * segments before the scan data, groups APP11 "JP" segments by box instance, joins each instance's
 * parts in sequence order, and returns the first whose bytes begin a superbox labelled "c2pa".
 * ParseJumbf turns such bytes into a JumbfBox tree whose spans point into its input, so that input
 * must outlive the tree. Reads are bounds-checked through cByteReader, and size, depth and box
 * count are capped by JumbfLimits.
 */
#include "provenance/Jumbf.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <map>

namespace pellvane::provenance {

// Matches superboxes by label only; with repeated labels the first wins.
const JumbfBox* JumbfBox::Child(std::string_view childLabel) const {
    for (const JumbfBox& child : children)
        if (child.IsSuperbox() && child.label == childLabel) return &child;
    return nullptr;
}

const JumbfBox* JumbfBox::Content(std::string_view contentType) const {
    for (const JumbfBox& child : children)
        if (child.type == contentType) return &child;
    return nullptr;
}

namespace {

constexpr uint8_t kApp11 = 0xEB;
constexpr int64_t kSegmentHeader = 2 + 2 + 2 + 2 + 4; // marker, length, "JP", En, Z

struct BoxHeader {
    int64_t size = 0;   // the whole box
    int64_t header = 0; // 8, or 16 with an extended length
    std::string type;
};

// A length of 1 means a 64-bit length follows and the header is 16 bytes; 0 means the box runs to
// the reader's end. Capping the high word keeps the size a non-negative int64_t, and the box must
// cover its own header and lie wholly in the reader.
std::optional<BoxHeader> ReadBoxHeader(const cByteReader& reader, int64_t offset) {
    const auto length = reader.U32(offset, true);
    const auto type = reader.Slice(offset + 4, 4);
    if (!length || type.empty()) return std::nullopt;
    BoxHeader box{*length, 8, std::string(type.begin(), type.end())};
    if (*length == 1) {
        const auto high = reader.U32(offset + 8, true), low = reader.U32(offset + 12, true);
        if (!high || !low || *high > 0x7FFFFFFF) return std::nullopt;
        box.size = int64_t{*high} << 32 | *low;
        box.header = 16;
    } else if (*length == 0) {
        box.size = reader.Size() - offset;
    }
    if (box.size < box.header || !reader.Has(offset, box.size)) return std::nullopt;
    return box;
}

// Parts are keyed by sequence number, so they join in order whatever order the file gives; a
// repeated number keeps the first part and sets duplicate. repeatedHeader becomes 16 when the
// first part's box uses an extended length.
struct StoreParts {
    std::map<uint32_t, std::span<const uint8_t>> parts; // by sequence number
    std::vector<FileRange> segments;
    int64_t repeatedHeader = 8;
    bool duplicate = false;
};

// True when the first segment's box is a superbox labelled "c2pa".
bool IsC2paStart(std::span<const uint8_t> box) {
    const cByteReader reader(box);
    // at is the superbox header length; the description payload starts at at + 8 with a 16-byte
    // UUID, then the toggles byte, then the label, e.g. at 8 + 8 + 16 + 1 = 33 without extended
    // length.
    const int64_t at = reader.U32(0, true) == 1u ? 16 : 8;
    if (!reader.Matches(4, "jumb") || !reader.Matches(at + 4, "jumd")) return false;
    const int64_t labelAt = at + 8 + 16 + 1;
    // The NUL test makes the label exactly "c2pa", not merely beginning with it.
    return (reader.ByteOrZero(at + 8 + 16) & 0x02) != 0 && reader.Matches(labelAt, "c2pa") &&
           reader.ByteOrZero(labelAt + 4) == 0;
}

// Joins the segments of one box instance: sequence numbers from 1 without gaps, each part after
// the first without the box header it repeats. On a fault the bytes joined so far stay, for the
// caller to tell whether they began a C2PA store.
ManifestStoreBytes Join(const StoreParts& parts, const JumbfLimits& limits) {
    ManifestStoreBytes store;
    store.segments = parts.segments;
    store.segmentCount = static_cast<int64_t>(parts.segments.size());
    int64_t total = 0;
    uint32_t expected = 1;
    for (const auto& [sequence, box] : parts.parts) {
        // Example: sequences 1, 2, 4 fail at 4, where 3 was expected; the map's order makes any
        // gap show here.
        if (sequence != expected++) {
            store.error = StoreError::Malformed;
            return store;
        }
        const auto part =
            sequence == 1 ? box : box.subspan(std::min<size_t>(box.size(), parts.repeatedHeader));
        total += static_cast<int64_t>(part.size());
        if (total > limits.maxStoreBytes) {
            store.error = StoreError::TooLarge;
            return store;
        }
        store.bytes.insert(store.bytes.end(), part.begin(), part.end());
    }
    // A duplicate is flagged only after joining, so the bytes still let the caller test for a C2PA
    // start.
    store.error = parts.duplicate ? StoreError::Malformed : StoreError::None;
    return store;
}

} // namespace

ManifestStoreBytes ReassembleManifestStore(std::span<const uint8_t> file, const JumbfLimits& limits) {
    ManifestStoreBytes store;
    const cByteReader reader(file);
    if (reader.U8(0) != 0xFF || reader.U8(1) != 0xD8) return store;
    std::map<uint16_t, StoreParts> instances;
    int64_t offset = 2;
    while (true) {
        const auto marker = reader.U8(offset), kind = reader.U8(offset + 1);
        if (marker != 0xFF || !kind) break;
        if (*kind == 0xFF) {
            ++offset;
            continue;
        }                                          // fill byte
        if (*kind == 0xD9 || *kind == 0xDA) break; // the store lies before the scan data
        // These markers carry no length field, so only their two bytes are skipped.
        if (*kind == 0x01 || (*kind >= 0xD0 && *kind <= 0xD7)) {
            offset += 2;
            continue;
        }
        const auto length = reader.U16(offset + 2, true);
        if (!length || *length < 2 || !reader.Has(offset + 2, *length)) break;
        // The length excludes the marker, so a segment spans length + 2 bytes; requiring at least
        // 10 guarantees the 12-byte header, so the instance and sequence reads below cannot fail.
        if (*kind == kApp11 && *length >= kSegmentHeader - 2 && reader.Matches(offset + 4, "JP")) {
            const uint16_t instance = *reader.U16(offset + 6, true);
            const uint32_t sequence = *reader.U32(offset + 8, true);
            // Example: a segment of length 100 carries 102 - 12 = 90 box bytes.
            auto box = reader.Slice(offset + kSegmentHeader, *length + 2 - kSegmentHeader);
            StoreParts& parts = instances[instance];
            if (sequence == 1 && reader.U32(offset + kSegmentHeader, true) == 1u) parts.repeatedHeader = 16;
            parts.duplicate |= !parts.parts.emplace(sequence, box).second;
            parts.segments.push_back({offset, *length + 2});
        }
        offset += 2 + *length;
    }
    // Instances are visited in ascending number and others are ignored; a C2PA instance is
    // returned even when joining failed, then with empty bytes and only its error and segments.
    for (const auto& [instance, parts] : instances) {
        ManifestStoreBytes joined = Join(parts, limits);
        const bool c2pa = !joined.bytes.empty() && IsC2paStart(joined.bytes);
        if (joined.error != StoreError::None) joined.bytes.clear();
        if (c2pa) return joined;
    }
    return store;
}

namespace {

// error keeps the first failure only, and count spans the whole tree, so maxBoxes bounds the
// entire parse.
class cBoxParser {
  public:
    cBoxParser(std::span<const uint8_t> bytes, const JumbfLimits& limits) : reader_(bytes), limits_(limits) {}
    StoreError error = StoreError::None;
    int64_t count = 0;

    std::optional<JumbfBox> Box(int64_t offset, int64_t end, int depth) {
        if (++count > limits_.maxBoxes) return Fail(StoreError::TooManyBoxes);
        // Reading through a slice ending at end keeps a child inside its parent, and a length-0
        // child runs only to the parent's end.
        const auto header = ReadBoxHeader(cByteReader(reader_.Slice(0, end)), offset);
        if (!header) return Fail(StoreError::Malformed);
        JumbfBox box;
        box.type = header->type;
        box.whole = reader_.Slice(offset, header->size);
        box.payload = reader_.Slice(offset + header->header, header->size - header->header);
        if (box.type == "jumb" && !Superbox(box, offset + header->header, offset + header->size, depth))
            return std::nullopt;
        return box;
    }

  private:
    std::nullopt_t Fail(StoreError e) {
        if (error == StoreError::None) error = e;
        return std::nullopt;
    }

    bool Superbox(JumbfBox& box, int64_t offset, int64_t end, int depth) {
        // The first child must be a "jumd" description; the other children follow back to back
        // until end, and any failing child fails the whole superbox.
        if (depth >= limits_.maxDepth) return Fail(StoreError::TooDeep), false;
        auto description = Box(offset, end, depth + 1);
        if (!description || description->type != "jumd" || !Describe(box, description->payload))
            return Fail(StoreError::Malformed), false;
        offset += static_cast<int64_t>(description->whole.size());
        while (offset < end) {
            auto child = Box(offset, end, depth + 1);
            if (!child) return false;
            offset += static_cast<int64_t>(child->whole.size());
            box.children.push_back(std::move(*child));
        }
        return true;
    }

    // A label is read only when toggle 0x02 is set, and must end in a NUL inside the payload.
    static bool Describe(JumbfBox& box, std::span<const uint8_t> payload) {
        const cByteReader reader(payload);
        const auto uuid = reader.Slice(0, 16);
        const auto toggles = reader.U8(16);
        if (uuid.empty() || !toggles) return false;
        std::copy(uuid.begin(), uuid.end(), box.uuid.begin());
        if (*toggles & 0x02) {
            const auto rest = payload.subspan(17);
            const auto end = std::find(rest.begin(), rest.end(), uint8_t{0});
            if (end == rest.end()) return false;
            box.label.assign(rest.begin(), end);
        }
        return true;
    }

    cByteReader reader_;
    JumbfLimits limits_;
};

} // namespace

JumbfParse ParseJumbf(std::span<const uint8_t> bytes, const JumbfLimits& limits) {
    cBoxParser parser(bytes, limits);
    JumbfParse result;
    auto root = parser.Box(0, static_cast<int64_t>(bytes.size()), 0);
    result.boxCount = parser.count;
    // Trailing bytes or a non-superbox root give Malformed unless a more specific error was
    // already recorded.
    if (!root || root->whole.size() != bytes.size() || !root->IsSuperbox()) {
        result.error = parser.error == StoreError::None ? StoreError::Malformed : parser.error;
        return result;
    }
    result.root = std::move(*root);
    return result;
}

} // namespace pellvane::provenance
