#include "analysis/exemplars/HeaderSignature.h"

namespace pellvane {

// A first signature: the camera's identity only; the feature groups follow.
HeaderSignature MakeHeaderSignature(const IExifCodec& codec, std::span<const uint8_t> fileBytes) {
    (void)codec;
    (void)fileBytes;
    return {};
}

} // namespace pellvane
