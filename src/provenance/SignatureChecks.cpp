// The claim signature: COSE_Sign1 (RFC 9052) with a detached payload, the claim's exact bytes.

#include "provenance/ManifestChecks.h"

#include <algorithm>

namespace pellvane::provenance {

namespace {

constexpr int64_t kCoseAlgorithm = 1;
constexpr int64_t kCoseX5chain = 33;
constexpr uint64_t kCoseSign1Tag = 18;

// Sig_structure (RFC 9052 section 4.4) of a signature: [context, body_protected, external_aad,
// payload]; a countersignature's adds its own (empty) protected header after the body's.
std::vector<uint8_t> SigStructure(std::string_view context, std::span<const uint8_t> protectedBytes,
                                  std::span<const uint8_t> payload, bool countersignature = false) {
    std::vector<uint8_t> out;
    // The CBOR head of an array (major type 4): four items for a signature, five for a
    // countersignature.
    AppendCborHead(out, 4, countersignature ? 5 : 4);
    AppendCborText(out, context);
    AppendCborBytes(out, protectedBytes);
    if (countersignature) AppendCborBytes(out, {});
    // The external_aad, always empty here.
    AppendCborBytes(out, {});
    AppendCborBytes(out, payload);
    return out;
}

// A protected-header value wins; the unprotected one counts only when the caller allows it.
const CborItem* HeaderValue(const CborItem& protectedHeader, const CborItem& unprotectedHeader, int64_t key,
                            bool unprotectedAllowed) {
    if (const CborItem* value = protectedHeader.Find(key)) return value;
    return unprotectedAllowed ? unprotectedHeader.Find(key) : nullptr;
}

} // namespace

// Records the algorithm name and the certificate summaries whenever the chain is readable, and
// adds validity statuses only when `judge` is set. In that case it checks the signature over the
// claim's CBOR bytes, then the time-stamp. The time the time-stamp yields (or clock_) becomes the
// time at which the signer's certificates are judged.
void cStoreVerifier::CheckSignature(ManifestRun& run, bool judge) {
    const std::string url = Url(run, "c2pa.signature");
    const JumbfBox* box = run.box->Child("c2pa.signature");
    const JumbfBox* content = box ? box->Content("cbor") : nullptr;
    if (!content)
        return Add(run, "claimSignature.missing", StatusKind::Failure, "The claim is not signed.", url);
    const auto decoded = Decode(content->payload, "signature");
    const CborItem* sign1 = decoded ? &decoded->Untagged() : nullptr;
    // Both an untagged structure and one carrying tag 18 are accepted; any other tag is rejected.
    if (decoded && decoded->kind == CborItem::Kind::Tag && decoded->number != kCoseSign1Tag) sign1 = nullptr;
    // Item 0 must be the protected header bytes, item 1 the unprotected map and item 3 the
    // signature. Item 2, the payload, is not inspected because the claim bytes are supplied
    // separately.
    if (!sign1 || sign1->kind != CborItem::Kind::Array || sign1->items.size() != 4 ||
        !sign1->items[0].IsBytes() || sign1->items[1].kind != CborItem::Kind::Map ||
        !sign1->items[3].IsBytes())
        return Add(run, "claimSignature.mismatch", StatusKind::Failure, "The signature is not a COSE_Sign1.",
                   url);
    const auto protectedBytes = sign1->items[0].Data();
    std::optional<CborItem> protectedHeader;
    // A zero-length protected header stands for an empty map, which decoding zero bytes would not
    // yield.
    if (protectedBytes.empty()) {
        protectedHeader.emplace();
        protectedHeader->kind = CborItem::Kind::Map;
    } else {
        protectedHeader = Decode(protectedBytes, "protectedHeader");
    }
    if (!protectedHeader || protectedHeader->kind != CborItem::Kind::Map)
        return Add(run, "claimSignature.mismatch", StatusKind::Failure,
                   "The protected header does not decode.", url);
    const CborItem& unprotectedHeader = sign1->items[1];
    const CborItem* alg = protectedHeader->Find(kCoseAlgorithm);
    const auto chain = ReadChain(run, *protectedHeader, unprotectedHeader);
    // ReadChain has already recorded why the chain was refused.
    if (!chain) return;
    // A missing or non-integer alg becomes 0. An empty name from CoseAlgorithmName is reported
    // below as unsupported.
    const int64_t algorithm = alg ? alg->Integer().value_or(0) : 0;
    run.manifest.signatureAlgorithm = CoseAlgorithmName(algorithm);
    for (const X509Ptr& cert : *chain)
        run.manifest.chain.push_back(Summarize(cert.get()));
    // The detached payload is the content of the claim box that matches the claim version.
    const JumbfBox* claimBox =
        run.box->Child(run.manifest.claimVersion == 2 ? "c2pa.claim.v2" : "c2pa.claim");
    const auto payload = claimBox->Content("cbor")->payload;
    const auto signature = sign1->items[3].Data();
    // Without judging, the run keeps only the facts gathered so far and adds no status about
    // validity.
    if (!judge) return;
    if (run.manifest.signatureAlgorithm.empty())
        Add(run, "algorithm.unsupported", StatusKind::Failure, "The signature algorithm is not supported.",
            url);
    else if (VerifyCoseSignature(algorithm, chain->front().get(),
                                 SigStructure("Signature1", protectedBytes, payload), signature))
        Add(run, "claimSignature.validated", StatusKind::Success, "The claim signature is valid.", url);
    else
        Add(run, "claimSignature.mismatch", StatusKind::Failure, "The claim signature does not verify.", url);
    // Runs whatever the signature outcome, so that the signer is still judged at a time.
    const std::time_t validationTime =
        CheckTimeStamp(run, unprotectedHeader, protectedBytes, payload, signature);
    CheckSigner(run, *chain, validationTime, unprotectedHeader.Find("rVals"));
}

// The certificates of x5chain: in the protected header, or for v1 claims also in the unprotected
// one, under the label 33 or the name early v1 signers wrote.
std::optional<std::vector<X509Ptr>> cStoreVerifier::ReadChain(ManifestRun& run,
                                                              const CborItem& protectedHeader,
                                                              const CborItem& unprotectedHeader) {
    const std::string url = Url(run, "c2pa.signature");
    const bool v1 = run.manifest.claimVersion == 1;
    // Label 33 is looked up in the protected header, and for version 1 claims also in the
    // unprotected one.
    const CborItem* x5chain = HeaderValue(protectedHeader, unprotectedHeader, kCoseX5chain, v1);
    if (!x5chain && v1) x5chain = unprotectedHeader.Find("x5chain");
    std::vector<X509Ptr> chain;
    // A single byte string is a chain of one certificate.
    if (x5chain && x5chain->IsBytes()) chain.push_back(ParseCertificate(x5chain->Data()));
    if (x5chain && x5chain->kind == CborItem::Kind::Array) {
        const auto count = static_cast<int64_t>(x5chain->items.size());
        // The count is checked before any certificate is parsed; Cut records the budget that was
        // exceeded.
        if (count > kProvenanceBudgets.maxCertificates) {
            Cut("certificates", count, kProvenanceBudgets.maxCertificates);
            Add(run, "signingCredential.invalid", StatusKind::Failure, "Too many certificates.", url);
            return std::nullopt;
        }
        for (const CborItem& der : x5chain->items)
            chain.push_back(der.IsBytes() ? ParseCertificate(der.Data()) : nullptr);
    }
    // One unreadable certificate refuses the whole chain. A chain is also empty when x5chain is
    // absent or is neither bytes nor an array.
    if (chain.empty() || std::any_of(chain.begin(), chain.end(), [](const X509Ptr& c) { return !c; })) {
        Add(run, "signingCredential.invalid", StatusKind::Failure, "No readable signing certificate.", url);
        return std::nullopt;
    }
    return chain;
}

std::time_t cStoreVerifier::CheckTimeStamp(ManifestRun& run, const CborItem& unprotectedHeader,
                                           std::span<const uint8_t> protectedBytes,
                                           std::span<const uint8_t> payload,
                                           std::span<const uint8_t> signature) {
    const std::string url = Url(run, "c2pa.signature");
    // When sigTst2 is present it is used, even if sigTst is present as well.
    const bool v2 = unprotectedHeader.Find("sigTst2") != nullptr;
    const CborItem* stamp = v2 ? unprotectedHeader.Find("sigTst2") : unprotectedHeader.Find("sigTst");
    const CborItem* tokens = stamp ? stamp->Find("tstTokens") : nullptr;
    // Without a token the signature is judged at clock_, and no time-stamp status is added.
    if (!tokens || tokens->kind != CborItem::Kind::Array || tokens->items.empty()) return clock_;
    const CborItem* value = tokens->items.front().Find("val");
    if (!value || !value->IsBytes()) return clock_;
    // A v1 time-stamp countersigns the claim; a v2 one the signature, which writers pass either as
    // its bytes or as their CBOR encoding, with or without the countersigner's own (empty) protected
    // header. Every candidate binds the token to this very claim or signature.
    std::vector<std::vector<uint8_t>> candidates;
    if (v2) {
        std::vector<uint8_t> encodedSignature;
        AppendCborBytes(encodedSignature, signature);
        // Version 2 therefore tries four structures: raw or encoded signature, each without and
        // with the empty protected header.
        for (bool countersignature : {false, true}) {
            candidates.push_back(
                SigStructure("CounterSignature", protectedBytes, signature, countersignature));
            candidates.push_back(
                SigStructure("CounterSignature", protectedBytes, encodedSignature, countersignature));
        }
    } else {
        candidates.push_back(SigStructure("CounterSignature", protectedBytes, payload));
    }
    TimeStampCheck check;
    // Stops at the first candidate whose message imprint matches. Otherwise `check` holds the last
    // attempt, which the test below rejects.
    for (const auto& stamped : candidates) {
        check = provenance::CheckTimeStamp(value->Data(), stamped, trust_);
        if (check.imprintMatches) break;
    }
    // A token that fails to parse, to match or to verify is only informational, and the signature
    // is then judged at clock_.
    if (!check.parsed || !check.imprintMatches || !check.signatureValid) {
        Add(run, "timeStamp.mismatch", StatusKind::Informational,
            "The time-stamp does not match the signature.", url);
        return clock_;
    }
    Add(run, "timeStamp.validated", StatusKind::Success, "The time-stamp matches: " + check.authority, url);
    if (!check.trusted) {
        Add(run, "timeStamp.untrusted", StatusKind::Informational,
            "The time-stamping authority is not trusted.", url);
        // Without a list of time-stamping authorities a token that verifies still dates the
        // signature, as the reference implementation does; with a list only a trusted one does.
        if (check.trustListGiven) return clock_;
        run.manifest.timeStampTime = IsoTime(check.time);
        run.manifest.timeStampAuthority = check.authority;
        return check.time;
    }
    // A trusted authority's time dates the signature and is recorded in the manifest.
    Add(run, "timeStamp.trusted", StatusKind::Success, "The time-stamping authority is trusted.", url);
    run.manifest.timeStampTime = IsoTime(check.time);
    run.manifest.timeStampAuthority = check.authority;
    return check.time;
}

void cStoreVerifier::CheckSigner(ManifestRun& run, const std::vector<X509Ptr>& chain,
                                 std::time_t validationTime, const CborItem* stapled) {
    const std::string url = Url(run, "c2pa.signature");
    // `validationTime` is the accepted time-stamp time or clock_, as CheckTimeStamp returned it.
    const SignerCheck check = provenance::CheckSigner(chain, trust_, validationTime);
    // Kept in the member so the verifier holds the time at which the signer was judged.
    validationTime_ = validationTime;
    if (!check.profileValid)
        Add(run, "signingCredential.invalid", StatusKind::Failure,
            "The signing certificate: " + check.profileProblem, url);
    // Trust and profile are judged independently, so one run can carry both an invalid-profile
    // failure and a trusted status.
    if (check.trust == SignerTrust::Trusted)
        Add(run, "signingCredential.trusted", StatusKind::Success,
            "The signing certificate is trusted (" + check.trustSource + ").", url);
    else
        Add(run, "signingCredential.untrusted", StatusKind::Failure,
            "The signing certificate does not chain to a trust anchor.", url);
    // Expiry and not-yet-valid both map to the one expired status.
    if (check.expired || check.notYetValid)
        Add(run, "signingCredential.expired", StatusKind::Failure,
            "The signing certificate was not valid at " + IsoTime(validationTime) + ".", url);
    else
        Add(run, "claimSignature.insideValidity", StatusKind::Success, "The signing certificate was valid.",
            url);
    CheckRevocation(run, chain, validationTime, stapled);
}

// Revocation from the responses stapled in the signature ("rVals"); the responders named in the
// certificates are never asked.
void cStoreVerifier::CheckRevocation(ManifestRun& run, const std::vector<X509Ptr>& chain,
                                     std::time_t validationTime, const CborItem* stapled) {
    const std::string url = Url(run, "c2pa.signature");
    // Only the first stapled OCSP response is used, and only if it is a byte string.
    const CborItem* responses = stapled ? stapled->Find("ocspVals") : nullptr;
    if (!responses || responses->kind != CborItem::Kind::Array || responses->items.empty() ||
        !responses->items.front().IsBytes())
        return Add(
            run, "signingCredential.ocsp.skipped", StatusKind::Informational,
            "Revocation was not checked: no response is stapled and this verifier never uses the network.",
            url);
    const RevocationCheck check = CheckStapledOcsp(responses->items.front().Data(), chain, validationTime);
    // Each revocation state maps to one status; only Revoked is a failure.
    switch (check.state) {
    case Revocation::Good:
        return Add(run, "signingCredential.ocsp.notRevoked", StatusKind::Success,
                   "The stapled OCSP response: " + check.detail, url);
    case Revocation::Revoked:
        return Add(run, "signingCredential.ocsp.revoked", StatusKind::Failure,
                   "The stapled OCSP response: " + check.detail, url);
    case Revocation::Unknown:
        return Add(run, "signingCredential.ocsp.unknown", StatusKind::Informational,
                   "The stapled OCSP response: " + check.detail, url);
    case Revocation::Unusable:
        return Add(run, "signingCredential.ocsp.inaccessible", StatusKind::Informational,
                   "The stapled OCSP response is unusable: " + check.detail, url);
    }
}

} // namespace pellvane::provenance
