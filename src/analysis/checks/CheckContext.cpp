/*
 * Looks up what the codec or an earlier pass already decided: a codec fact's latest finding, and
 * an embedded image's digest, decoded on the spot only when none was made ahead.
 */
#include "analysis/checks/CheckContext.h"

namespace pellvane {

std::optional<Finding> CodecDecision(const IExifCodec& codec, std::string_view codecFact) {
    const Findings& findings = codec.CodecFindings();
    // Walking newest first makes the last finding that decided the fact win.
    for (auto it = findings.rbegin(); it != findings.rend(); ++it) {
        if (it->codecFact != codecFact) continue;
        Finding decision = *it;
        // Cleared so the copy cannot set its row's status.
        decision.status.reset();
        return decision;
    }
    return std::nullopt;
}

EmbeddedDecode CheckContext::EmbeddedDigest(const std::string& image, std::span<const uint8_t> bytes) const {
    if (digestsAhead != nullptr)
        if (const auto found = digestsAhead->find(image); found != digestsAhead->end()) return found->second;
    cDecodingBudget budget(DecodeLimits::ForInput(static_cast<int64_t>(bytes.size())));
    EmbeddedDecode decode{DigestPictureBytes(bytes, kEmbeddedDigestParts, budget), std::nullopt};
    // The cut is kept only for a failed decode.
    if (!decode.digest) decode.cut = budget.Cut();
    return decode;
}

} // namespace pellvane
