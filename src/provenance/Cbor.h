#pragma once
// A small CBOR (RFC 8949) reader on the bounds-checked reader. Every item keeps the exact bytes it
// was encoded with, so that signatures and hashes are checked over the signed bytes and never over a
// re-encoding. Depth and item count are bounded; a file can never make it recurse or allocate
// without limit.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellvane::provenance {

struct CborItem {
    enum class Kind : uint8_t { Unsigned, Negative, Bytes, Text, Array, Map, Tag, Simple, Float };
    Kind kind = Kind::Simple;
    uint64_t number = 0; // unsigned value, n of a negative -1-n, tag number or simple value
    double real = 0;
    std::span<const uint8_t> encoded; // the whole item as it stands in the input
    std::span<const uint8_t> content; // the bytes of a definite-length byte or text string
    std::vector<uint8_t> joined;      // the chunks of an indefinite-length string, joined
    std::vector<CborItem> items;      // array items; map keys and values alternating; a tag's item

    std::span<const uint8_t> Data() const {
        return joined.empty() ? content : std::span<const uint8_t>(joined);
    }
    std::string Text() const;
    bool IsText() const { return kind == Kind::Text; }
    bool IsBytes() const { return kind == Kind::Bytes; }
    std::optional<int64_t> Integer() const;
    // The value of a map entry by text or integer key; nullptr when absent or not a map.
    const CborItem* Find(std::string_view key) const;
    const CborItem* Find(int64_t key) const;
    // A tag's item (tags nested in each other are all removed); the item itself when it carries none.
    const CborItem& Untagged() const;
    size_t MapSize() const { return kind == Kind::Map ? items.size() / 2 : 0; }
};

struct CborLimits {
    int maxDepth = 32;
    int64_t maxItems = 100000;
};

enum class CborError : uint8_t { None, Malformed, TooDeep, TooManyItems };

struct CborResult {
    std::optional<CborItem> item;
    CborError error = CborError::None;
    int64_t itemCount = 0;
};

// Decodes exactly one item that fills the whole input (trailing bytes are malformed).
CborResult DecodeCbor(std::span<const uint8_t> bytes, const CborLimits& limits = {});

// Encoders for the few structures this verifier builds itself (Sig_structure and the like).
void AppendCborHead(std::vector<uint8_t>& out, uint8_t major, uint64_t value);
void AppendCborBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
void AppendCborText(std::vector<uint8_t>& out, std::string_view text);

} // namespace pellvane::provenance
