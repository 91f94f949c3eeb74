#pragma once
// The codec's facts as the HTML report shows them: each under a readable name in the interface
// language with the JSON key beside it, and each coded value with its meaning.

#include "codec/cExifCodec.h"

#include <string>

namespace pellvane::report {

std::string CodecFactsTable(const cExifCodec& codec);

} // namespace pellvane::report
