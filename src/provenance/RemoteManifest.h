#pragma once
// The address of a manifest store kept outside the file, as XMP names it (dcterms:provenance).
// Only read, never fetched.

#include <cstdint>
#include <span>
#include <string>

namespace pellvane::provenance {

// The URL of the first XMP packet's dcterms:provenance, "" when none.
std::string FindRemoteManifestUrl(std::span<const uint8_t> file);

} // namespace pellvane::provenance
