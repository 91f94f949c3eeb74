#pragma once
// The names an ICC colour profile gives itself: its description and the signature of the
// program or maker that created it. Editors and cameras embed profiles of their own, so the
// names tell a reader whose profile a file carries.

#include "codec/IExifCodec.h"

#include <cstdint>
#include <span>
#include <string>

namespace pellvane {

struct IccProfileNames {
    std::string description; // the 'desc' tag's text, "" when there is none
    std::string creator;     // the header's profile creator signature, "" when it is blank
};

// The names in a profile's bytes (the profile alone, without the segments' headers); a field
// that lies outside the bytes stays empty.
IccProfileNames ReadIccProfileNames(std::span<const uint8_t> profile);

// The profile the file's APP2 "ICC_PROFILE" segments carry, joined in their order.
ByteArray IccProfileOf(const IExifCodec& codec);

} // namespace pellvane
