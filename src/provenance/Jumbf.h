#pragma once
// The C2PA manifest store of a JPEG: JUMBF boxes (ISO/IEC 19566-5) carried in APP11 segments in
// the JPEG XT box form, reassembled from their segments and parsed into superboxes with their
// description and content boxes. Only bounds-checked reads; every count is bounded.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pellvane::provenance {

struct JumbfBox {
    std::string type;                 // "jumb", "jumd", "cbor", "json", "bidb", ...
    std::span<const uint8_t> whole;   // header included
    std::span<const uint8_t> payload; // after the header
    // Superboxes ("jumb") only: the description and the content boxes.
    std::array<uint8_t, 16> uuid{};
    std::string label;
    std::vector<JumbfBox> children;

    bool IsSuperbox() const { return type == "jumb"; }
    const JumbfBox* Child(std::string_view childLabel) const;
    // The first content box of a superbox of the given type, or nullptr.
    const JumbfBox* Content(std::string_view contentType) const;
};

// A byte range of the file: where one APP11 segment of the store lies, marker included.
struct FileRange {
    int64_t start = 0;
    int64_t length = 0;
};

struct JumbfLimits {
    int64_t maxStoreBytes = 64 * 1024 * 1024;
    int maxDepth = 16;
    int64_t maxBoxes = 20000;
};

enum class StoreError : uint8_t { None, NotFound, Malformed, TooLarge, TooDeep, TooManyBoxes };

struct ManifestStoreBytes {
    StoreError error = StoreError::NotFound;
    std::vector<uint8_t> bytes;      // the reassembled store superbox
    std::vector<FileRange> segments; // the APP11 segments it came from, in file order
    int64_t segmentCount = 0;
};

// Collects the APP11 segments that carry the C2PA store (label "c2pa") and joins them.
ManifestStoreBytes ReassembleManifestStore(std::span<const uint8_t> file, const JumbfLimits& limits = {});

struct JumbfParse {
    StoreError error = StoreError::None;
    JumbfBox root;
    int64_t boxCount = 0;
};

// Parses one superbox that fills the input.
JumbfParse ParseJumbf(std::span<const uint8_t> bytes, const JumbfLimits& limits = {});

} // namespace pellvane::provenance
