/*
 * Walks a JPEG's marker segments from the start-of-image marker and stops at the first scan or
 * end-of-image marker. From the first APP1 segment that opens with the XMP header, it returns the
 * dcterms:provenance value, read first as an attribute and then as an element. Any damaged segment
 * header, an over-long value or a "self#jumbf=" reference gives an empty string, and so does
 * having no XMP segment.
 */
#include "provenance/RemoteManifest.h"

#include "base/ByteReader.h"

#include <algorithm>
#include <string_view>

namespace pellvane::provenance {

namespace {

// The header ends in a NUL, so its 29-byte length is given explicitly; without it the view would
// stop before the NUL.
constexpr std::string_view kXmpHeader{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr size_t kMaxUrl = 2048;

// The value after `key` up to `end`, "" when the key is absent or the value too long.
std::string ValueAfter(std::string_view packet, std::string_view key, char end) {
    const size_t at = packet.find(key);
    if (at == std::string_view::npos) return {};
    const size_t start = at + key.size();
    const size_t stop = packet.find(end, start);
    // A value needs its closing character within kMaxUrl bytes of its start, or it counts as
    // absent.
    if (stop == std::string_view::npos || stop - start > kMaxUrl) return {};
    return std::string(packet.substr(start, stop - start));
}

} // namespace

std::string FindRemoteManifestUrl(std::span<const uint8_t> file) {
    const cByteReader reader(file);
    if (reader.U8(0) != 0xFF || reader.U8(1) != 0xD8) return {};
    for (int64_t offset = 2;;) {
        const auto marker = reader.U8(offset), kind = reader.U8(offset + 1);
        const auto length = reader.U16(offset + 2, true);
        // The two-byte big-endian length counts itself, so a value below 2 is malformed.
        if (marker != 0xFF || !kind || *kind == 0xDA || *kind == 0xD9 || !length || *length < 2) return {};
        const auto data = reader.Slice(offset + 4, *length - 2);
        // An empty slice while the segment declares content is treated as damage and ends the
        // search.
        if (data.empty() && *length > 2) return {};
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        if (*kind == 0xE1 && text.substr(0, kXmpHeader.size()) == kXmpHeader) {
            const std::string_view packet = text.substr(kXmpHeader.size());
            std::string url = ValueAfter(packet, "dcterms:provenance=\"", '"');
            if (url.empty()) url = ValueAfter(packet, "<dcterms:provenance>", '<');
            // A "self#jumbf=" reference names the store inside the file, not one kept elsewhere.
            return url.starts_with("self#jumbf=") ? std::string() : url;
        }
        // Skips marker and segment: a length of 16 at offset 2 puts the next marker at 20.
        offset += 2 + *length;
    }
}

} // namespace pellvane::provenance
