/*
 * Decodes a CBOR byte string into a tree of CborItem values, and writes CBOR heads, byte strings
 * and text strings. DecodeCbor runs one cDecoder over the whole buffer. Its Item method reads an
 * initial byte, splits it into major type and additional info, and hands off to Definite,
 * Indefinite or Simple. Those recurse into Item for children, sharing one read offset, one item
 * counter and the first error met. Each item keeps its encoded slice. Lookups on the finished tree
 * (Find, Integer, Untagged) scan it and return null or nullopt instead of failing.
 */
#include "provenance/Cbor.h"

#include "base/ByteReader.h"

#include <cmath>
#include <cstring>

namespace pellvane::provenance {

// Both strings and byte strings give their bytes as a std::string, and every other kind gives an
// empty one, so numbers never turn into text here.
std::string CborItem::Text() const {
    const auto data = Data();
    return kind == Kind::Text || kind == Kind::Bytes ? std::string(data.begin(), data.end()) : std::string();
}

// A CBOR negative stores n for the value -1 - n: number 9 gives -10, and number INT64_MAX gives
// exactly INT64_MIN. Larger magnitudes, and all non-integer kinds, give nullopt.
std::optional<int64_t> CborItem::Integer() const {
    constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
    if (kind == Kind::Unsigned && number <= kMax) return static_cast<int64_t>(number);
    if (kind == Kind::Negative && number <= kMax) return -1 - static_cast<int64_t>(number);
    return std::nullopt;
}

// Map items hold keys and values alternately, so keys sit at even indices. Only text keys are
// compared. With duplicate keys the first one wins, and an odd trailing item is never read as a
// key.
const CborItem* CborItem::Find(std::string_view key) const {
    if (kind != Kind::Map) return nullptr;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
        const auto data = items[i].Data();
        if (items[i].kind == Kind::Text &&
            std::string_view(reinterpret_cast<const char*>(data.data()), data.size()) == key)
            return &items[i + 1];
    }
    return nullptr;
}

// A key whose Integer() is nullopt (text, floats, out-of-range numbers) compares unequal to every
// int64 key and is passed over.
const CborItem* CborItem::Find(int64_t key) const {
    if (kind != Kind::Map) return nullptr;
    for (size_t i = 0; i + 1 < items.size(); i += 2)
        if (items[i].Integer() == key) return &items[i + 1];
    return nullptr;
}

// Follows the first child through nested tags. A tag with no children is returned as it is.
const CborItem& CborItem::Untagged() const {
    const CborItem* item = this;
    while (item->kind == Kind::Tag && !item->items.empty())
        item = &item->items.front();
    return *item;
}

namespace {

// Major type 7 with additional info 31: the stop code that ends an indefinite-length item.
constexpr uint8_t kBreak = 0xFF;

class cDecoder {
  public:
    cDecoder(std::span<const uint8_t> bytes, const CborLimits& limits) : reader_(bytes), limits_(limits) {}

    // error keeps the first failure only; count includes items whose decoding later failed; offset
    // is the next unread byte, shared by every level of the recursion.
    CborError error = CborError::None;
    int64_t count = 0;
    int64_t offset = 0;

    std::optional<CborItem> Item(int depth) {
        // Depth is checked before the item is counted, so an item rejected as too deep adds
        // nothing to count.
        if (depth > limits_.maxDepth) return Fail(CborError::TooDeep);
        if (++count > limits_.maxItems) return Fail(CborError::TooManyItems);
        const int64_t start = offset;
        const auto initial = reader_.U8(offset++);
        if (!initial) return Fail(CborError::Malformed);
        CborItem item;
        const uint8_t major = *initial >> 5, info = *initial & 0x1F;
        // Info 31 on majors 0, 1 and 6 falls through to Argument, which rejects it as malformed,
        // just as it rejects the reserved infos 28 to 30.
        if (info == 31 && major >= 2 && major <= 5) {
            if (!Indefinite(item, major, depth)) return std::nullopt;
        } else if (major == 7) {
            if (!Simple(item, info)) return std::nullopt;
        } else {
            const auto value = Argument(info);
            if (!value) return Fail(CborError::Malformed);
            if (!Definite(item, major, *value, depth)) return std::nullopt;
        }
        // Taken after all children are read, so a container's encoded slice spans its whole
        // subtree.
        item.encoded = reader_.Slice(start, offset - start);
        return item;
    }

  private:
    // Returning nullopt_t lets Item use it directly, and the bool helpers use it as "Fail(e),
    // false". Because only the first error is kept, the innermost failure is the one reported.
    std::nullopt_t Fail(CborError e) {
        if (error == CborError::None) error = e;
        return std::nullopt;
    }

    // Infos 24 to 27 read 1, 2, 4 or 8 following bytes as a big-endian number: info 25 with bytes
    // 01 F4 gives 500. An empty slice is taken as running out of input.
    std::optional<uint64_t> Argument(uint8_t info) {
        if (info < 24) return info;
        if (info > 27) return std::nullopt;
        const int64_t width = int64_t{1} << (info - 24);
        const auto bytes = reader_.Slice(offset, width);
        if (bytes.empty()) return std::nullopt;
        offset += width;
        uint64_t value = 0;
        for (uint8_t b : bytes)
            value = value << 8 | b;
        return value;
    }

    // kKinds is indexed by majors 0 to 6; major 7 never comes here.
    bool Definite(CborItem& item, uint8_t major, uint64_t value, int depth) {
        static constexpr CborItem::Kind kKinds[] = {
            CborItem::Kind::Unsigned, CborItem::Kind::Negative, CborItem::Kind::Bytes, CborItem::Kind::Text,
            CborItem::Kind::Array,    CborItem::Kind::Map,      CborItem::Kind::Tag};
        item.kind = kKinds[major];
        item.number = value;
        if (major <= 1) return true;
        if (major <= 3) {
            // A string length is compared with the bytes left before slicing, so a head that
            // claims more bytes than remain fails without reading past the end.
            if (value > static_cast<uint64_t>(reader_.Size() - offset))
                return Fail(CborError::Malformed), false;
            item.content = reader_.Slice(offset, static_cast<int64_t>(value));
            offset += static_cast<int64_t>(value);
            return true;
        }
        // A map of n pairs reads 2n children and a tag reads exactly one. Because of the check
        // below, an array head that claims 1000 items with 10 bytes left is rejected before
        // reserve can allocate for it.
        const uint64_t children = major == 5 ? value * 2 : major == 6 ? 1 : value;
        // Every item takes at least one byte: a count beyond the bytes left is malformed.
        if ((major != 6 && value > static_cast<uint64_t>(reader_.Size() - offset)) ||
            children > static_cast<uint64_t>(reader_.Size()))
            return Fail(CborError::Malformed), false;
        item.items.reserve(static_cast<size_t>(children));
        for (uint64_t i = 0; i < children; ++i) {
            auto child = Item(depth + 1);
            if (!child) return false;
            item.items.push_back(std::move(*child));
        }
        return true;
    }

    // Reads children until the stop code. A string chunk must be a definite string of the same
    // kind, and its bytes are appended to joined. Array and map children are kept as items, and a
    // map must end with an even number of them.
    bool Indefinite(CborItem& item, uint8_t major, int depth) {
        item.kind = major == 2   ? CborItem::Kind::Bytes
                    : major == 3 ? CborItem::Kind::Text
                    : major == 4 ? CborItem::Kind::Array
                                 : CborItem::Kind::Map;
        while (true) {
            const auto next = reader_.U8(offset);
            if (!next) return Fail(CborError::Malformed), false;
            if (*next == kBreak) break;
            auto child = Item(depth + 1);
            if (!child) return false;
            if (major <= 3) {
                if (child->kind != item.kind || !child->joined.empty())
                    return Fail(CborError::Malformed), false;
                item.joined.insert(item.joined.end(), child->content.begin(), child->content.end());
            } else {
                item.items.push_back(std::move(*child));
            }
        }
        // Steps over the stop code so that the parent continues after it.
        ++offset;
        if (major == 5 && item.items.size() % 2 != 0) return Fail(CborError::Malformed), false;
        return true;
    }

    // Infos below 24 carry the simple value in the byte itself, and 24 in one more byte. Infos 25,
    // 26 and 27 are half, single and double floats, and 28 to 30 are rejected.
    bool Simple(CborItem& item, uint8_t info) {
        if (info == 31) return Fail(CborError::Malformed), false; // a break outside an indefinite item
        if (info < 25) {
            item.kind = CborItem::Kind::Simple;
            const auto value = Argument(info);
            if (!value) return Fail(CborError::Malformed), false;
            item.number = *value;
            return true;
        }
        const auto raw = Argument(info);
        if (!raw || info > 27) return Fail(CborError::Malformed), false;
        item.kind = CborItem::Kind::Float;
        item.real = info == 25   ? HalfToDouble(static_cast<uint16_t>(*raw))
                    : info == 26 ? FromBits<float, uint32_t>(static_cast<uint32_t>(*raw))
                                 : FromBits<double, uint64_t>(*raw);
        return true;
    }

    template <typename Real, typename Bits> static double FromBits(Bits bits) {
        Real value;
        std::memcpy(&value, &bits, sizeof value);
        return static_cast<double>(value);
    }

    // Half precision has a 5-bit exponent and a 10-bit mantissa. 0x3C00 has exponent 15 and
    // mantissa 0, which gives 1024 times 2 to the power -10, that is 1.0. Exponent 0 gives
    // subnormals as mantissa times 2 to the power -24.
    static double HalfToDouble(uint16_t half) {
        const int exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
        double value = exponent == 0    ? std::ldexp(mantissa, -24)
                       : exponent == 31 ? (mantissa == 0 ? INFINITY : NAN)
                                        : std::ldexp(mantissa + 1024, exponent - 25);
        return half & 0x8000 ? -value : value;
    }

    cByteReader reader_;
    CborLimits limits_;
};

} // namespace

// The buffer must hold exactly one item: trailing bytes after it discard the tree as malformed.
// itemCount is reported even when decoding fails.
CborResult DecodeCbor(std::span<const uint8_t> bytes, const CborLimits& limits) {
    cDecoder decoder(bytes, limits);
    CborResult result;
    result.item = decoder.Item(0);
    result.itemCount = decoder.count;
    if (result.item && decoder.offset != static_cast<int64_t>(bytes.size())) {
        result.item.reset();
        decoder.error = CborError::Malformed;
    }
    result.error = result.item ? CborError::None : decoder.error;
    // Makes sure that a failed decode never reports CborError::None.
    if (!result.item && result.error == CborError::None) result.error = CborError::Malformed;
    return result;
}

// Writes the shortest head for the value. Major 3 with 500 gives 0x79 0x01 0xF4, and any value
// below 24 fits in the single initial byte.
void AppendCborHead(std::vector<uint8_t>& out, uint8_t major, uint64_t value) {
    const uint8_t type = static_cast<uint8_t>(major << 5);
    if (value < 24) {
        out.push_back(static_cast<uint8_t>(type | value));
        return;
    }
    const int width = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
    out.push_back(static_cast<uint8_t>(type | (width == 1 ? 24 : width == 2 ? 25 : width == 4 ? 26 : 27)));
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendCborBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    AppendCborHead(out, 2, bytes.size());
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The text is written as given; it is not checked to be UTF-8.
void AppendCborText(std::vector<uint8_t>& out, std::string_view text) {
    AppendCborHead(out, 3, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

} // namespace pellvane::provenance
