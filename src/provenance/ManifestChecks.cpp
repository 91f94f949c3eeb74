/*
 * Verifies the active manifest of a parsed C2PA store. VerifyActive takes the store's last
 * superbox child as active and runs VerifyManifest on it, which reads the claim, records its
 * descriptive fields, checks the signature, then the assertions and ingredients. Status entries
 * gather in the ManifestRun before moving into the result; budget overruns go to the shared cuts
 * findings, digests are cached across claims, and self#jumbf URLs resolve against the manifest or
 * the whole store.
 */
#include "provenance/ManifestChecks.h"

#include <algorithm>

namespace pellvane::provenance {

namespace {

constexpr std::string_view kSelf = "self#jumbf=";

// substr clamps, so a text shorter than the prefix simply fails.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string TextOf(const CborItem* item) {
    return item && item->IsText() ? item->Text() : std::string();
}

} // namespace

void cStoreVerifier::Add(ManifestRun& run, std::string code, StatusKind kind, std::string explanation,
                         std::string url) {
    run.status.push_back({std::move(code), kind, std::move(explanation), std::move(url)});
}

void cStoreVerifier::Cut(std::string what, int64_t found, int64_t limit) {
    cuts_.push_back(
        NoteFinding("provenance.budget." + std::move(what)).With("found", found).With("limit", limit));
}

// The key is the bytes' address and length, not their content; a failed hash, such as for an
// unknown algorithm name, is not cached and is retried next time.
std::optional<std::vector<uint8_t>> cStoreVerifier::Digest(const std::string& algorithm,
                                                           std::span<const uint8_t> bytes) {
    const auto key = std::make_tuple(bytes.data(), bytes.size(), algorithm);
    if (const auto found = digests_.find(key); found != digests_.end()) return found->second;
    auto digest = HashBytes(algorithm, bytes);
    if (digest) digests_.emplace(key, *digest);
    return digest;
}

std::string cStoreVerifier::Url(const ManifestRun& run, std::string_view path) const {
    std::string url(kSelf);
    // Example: label "urn:x" and path "c2pa.assertions" give
    // "self#jumbf=/c2pa/urn:x/c2pa.assertions".
    url.append("/c2pa/").append(run.box->label);
    if (!path.empty()) url.append("/").append(path);
    return url;
}

std::optional<CborItem> cStoreVerifier::Decode(std::span<const uint8_t> bytes, std::string_view what) {
    CborResult decoded = DecodeCbor(bytes, kProvenanceBudgets.cbor);
    // Depth overruns are reported as found one past maxDepth.
    if (decoded.error == CborError::TooDeep)
        Cut("cborDepth." + std::string(what), kProvenanceBudgets.cbor.maxDepth + 1,
            kProvenanceBudgets.cbor.maxDepth);
    if (decoded.error == CborError::TooManyItems)
        Cut("cborItems." + std::string(what), decoded.itemCount, kProvenanceBudgets.cbor.maxItems);
    return std::move(decoded.item);
}

// "self#jumbf=c2pa.assertions/x" is relative to the manifest; "self#jumbf=/c2pa/label/..." to the store.
const JumbfBox* cStoreVerifier::Resolve(const ManifestRun& run, std::string_view url) const {
    // Example: "self#jumbf=/c2pa/urn:x/c2pa.assertions" needs store label "c2pa", then walks urn:x
    // and c2pa.assertions from the store; "self#jumbf=c2pa.assertions" walks from the manifest. An
    // empty path returns the starting box, and any missing step returns nullptr.
    if (!StartsWith(url, kSelf)) return nullptr;
    std::string_view path = url.substr(kSelf.size());
    const JumbfBox* box = run.box;
    if (StartsWith(path, "/")) {
        path.remove_prefix(1);
        const size_t first = path.find('/');
        if (path.substr(0, first) != store_.label) return nullptr;
        box = &store_;
        path = first == std::string_view::npos ? std::string_view() : path.substr(first + 1);
    }
    while (box && !path.empty()) {
        const size_t slash = path.find('/');
        box = box->Child(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return box;
}

void cStoreVerifier::VerifyActive(ContentCredentials& result) {
    std::vector<const JumbfBox*> manifests;
    for (const JumbfBox& child : store_.children)
        if (child.IsSuperbox()) manifests.push_back(&child);
    // Over budget, nothing is verified: one failure entry and a cut finding.
    if (static_cast<int64_t>(manifests.size()) > kProvenanceBudgets.maxManifests) {
        Cut("manifests", static_cast<int64_t>(manifests.size()), kProvenanceBudgets.maxManifests);
        result.status.push_back({"general.error", StatusKind::Failure, "Too many manifests to verify.", ""});
        return;
    }
    if (manifests.empty()) {
        result.status.push_back(
            {"claim.missing", StatusKind::Failure, "The manifest store holds no manifest.", ""});
        return;
    }
    ManifestRun run;
    run.box = manifests.back();
    run.active = true;
    result.activeManifest = run.box->label;
    visited_.insert(run.box->label);
    // The slot is reserved before verifying, so the active manifest lands first whatever
    // VerifyManifest appends to result.manifests.
    result.manifests.emplace_back();
    VerifyManifest(run, result);
    result.manifests.front() = std::move(run.manifest);
    // The active manifest's entries go ahead of any already in result.status.
    result.status.insert(result.status.begin(), run.status.begin(), run.status.end());
    if (validationTime_ != 0) result.trust.validationTime = IsoTime(validationTime_);
}

void cStoreVerifier::VerifyManifest(ManifestRun& run, ContentCredentials& result) {
    run.manifest.label = run.box->label;
    CborItem claim;
    if (!ReadClaim(run, claim)) return;
    Describe(run, claim);
    if (run.active) {
        CheckSignature(run, true);
    } else {
        // An ingredient's claim is bound by the hash its parent signed: its own signature is read to
        // name its signer, and is not judged.
        const size_t before = run.status.size();
        CheckSignature(run, false);
        run.status.resize(before);
    }
    CheckAssertions(run, claim);
    CheckIngredients(run, result);
}

bool cStoreVerifier::ReadClaim(ManifestRun& run, CborItem& claim) {
    const JumbfBox* box = run.box->Child("c2pa.claim.v2");
    // claimVersion is 1 whenever no v2 box exists, even if the v1 box is missing too.
    run.manifest.claimVersion = box ? 2 : 1;
    if (!box) box = run.box->Child("c2pa.claim");
    if (!box) {
        Add(run, "claim.missing", StatusKind::Failure, "The manifest has no claim.", Url(run, ""));
        return false;
    }
    const JumbfBox* content = box->Content("cbor");
    auto decoded = content ? Decode(content->payload, "claim") : std::nullopt;
    if (!decoded || decoded->kind != CborItem::Kind::Map) {
        Add(run, "claim.malformed", StatusKind::Failure, "The claim is not a CBOR map.",
            Url(run, box->label));
        return false;
    }
    claim = std::move(*decoded);
    // A claim without a textual "alg" keeps the default, sha256.
    if (const std::string alg = TextOf(claim.Find("alg")); !alg.empty()) run.alg = alg;
    return true;
}

void cStoreVerifier::Describe(ManifestRun& run, const CborItem& claim) {
    Manifest& m = run.manifest;
    m.claimGenerator = TextOf(claim.Find("claim_generator"));
    // claim_generator_info overrides claim_generator, using an array's first entry or the value
    // itself; name "Tool" and version "2.1" give "Tool 2.1", and a missing name leaves it empty.
    if (const CborItem* info = claim.Find("claim_generator_info")) {
        const CborItem& first =
            info->kind == CborItem::Kind::Array && !info->items.empty() ? info->items[0] : *info;
        m.claimGenerator = TextOf(first.Find("name"));
        if (const std::string version = TextOf(first.Find("version")); !version.empty())
            m.claimGenerator += " " + version;
    }
    m.title = TextOf(claim.Find("dc:title"));
    m.format = TextOf(claim.Find("dc:format"));
    m.instanceId = TextOf(claim.Find("instanceID"));
    if (const JumbfBox* assertions = run.box->Child("c2pa.assertions"))
        for (const JumbfBox& child : assertions->children)
            if (child.IsSuperbox()) m.assertionLabels.push_back(child.label);
}

} // namespace pellvane::provenance
