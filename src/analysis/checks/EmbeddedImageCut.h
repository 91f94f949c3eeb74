#pragma once
// An embedded image that was not decoded because its decode went over the decoding budget: the
// finding that says which limit stopped it, with the figures, beside the embedded-images
// check's own decision (which still counts the image as not decodable).

#include "base/Finding.h"
#include "imaging/DecodeBudget.h"

#include <cstdint>
#include <string>

namespace pellvane {

// `image` names the kind as the check does ("MPF image", "MakerNote preview").
Finding EmbeddedImageCutFinding(const std::string& image, int32_t index, const DecodeCut& cut);

} // namespace pellvane
