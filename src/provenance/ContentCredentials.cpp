#include "provenance/ContentCredentials.h"

namespace pellvane::provenance {

ContentCredentials VerifyContentCredentials(std::span<const uint8_t> /*fileBytes*/,
                                            const TrustSettings& /*trust*/) {
    return {};
}

} // namespace pellvane::provenance
