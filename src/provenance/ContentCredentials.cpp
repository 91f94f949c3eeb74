/*
 * Verifies a JPEG's C2PA manifest store in stages and stops at the first stage that fails:
 * reassembling the store bytes from the file, parsing them as JUMBF boxes, loading the trust
 * material, then handing everything to the store verifier. Store errors become one status entry,
 * plus a budget finding when a limit was hit. The final validation state comes from the collected
 * status codes alone, and the remote manifest URL is recorded even when no store is found.
 */
#include "provenance/ContentCredentials.h"
#include "provenance/DefaultTrust.h"

#include "provenance/Cbor.h"
#include "provenance/Crypto.h"
#include "provenance/Jumbf.h"
#include "provenance/ManifestChecks.h"
#include "provenance/RemoteManifest.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>

namespace pellvane::provenance {

namespace {

// Settings that name no trust material at all use the installed default lists; any list given
// replaces them, so that a run can be reproduced with exactly the material it names.
TrustSettings WithDefaultTrust(const TrustSettings& settings) {
    // Naming any anchor file, allowed file or usage config turns the installed defaults off
    // completely; time-stamp anchors alone do not.
    if (!settings.anchorFiles.empty() || !settings.allowedFiles.empty() || !settings.configFile.empty())
        return settings;
    const std::optional<std::filesystem::path> folder = DefaultTrustFolder();
    // Without an installed default folder, the settings go through unchanged, so no trust material
    // at all may be loaded.
    if (!folder) return settings;
    DefaultTrustLists defaults = DefaultTrust(*folder);
    TrustSettings withDefaults = std::move(defaults.settings);
    // Time-stamp anchors the caller names still win over the default time-stamp list.
    if (settings.timeStampAnchorFiles.empty())
        withDefaults.timeStampAnchorFiles = std::move(defaults.timeStampAnchorFiles);
    else
        withDefaults.timeStampAnchorFiles = settings.timeStampAnchorFiles;
    // The defaults replace the whole settings, so the caller's validation time must be copied
    // back.
    withDefaults.validationTime = settings.validationTime;
    return withDefaults;
}

} // namespace

namespace {

Finding BudgetCut(std::string what, int64_t figure, int64_t limit) {
    return NoteFinding("provenance.budget." + std::move(what)).With("found", figure).With("limit", limit);
}

ValidationState StateOf(const std::vector<StatusEntry>& status) {
    bool untrusted = false;
    for (const StatusEntry& entry : status) {
        if (entry.kind != StatusKind::Failure) continue;
        // Any failure except an untrusted signer makes the manifest Invalid. For example,
        // {untrusted} gives Valid, {untrusted, dataHash.mismatch} gives Invalid, and no failures
        // give Trusted.
        if (entry.code != "signingCredential.untrusted") return ValidationState::Invalid;
        untrusted = true;
    }
    return untrusted ? ValidationState::Valid : ValidationState::Trusted;
}

void StoreFailure(ContentCredentials& result, StoreError error, const JumbfLimits& limits, int64_t figure) {
    switch (error) {
    case StoreError::TooLarge:
        result.cuts.push_back(BudgetCut("storeBytes", figure, limits.maxStoreBytes));
        break;
    case StoreError::TooDeep:
        // The parse reports no depth figure, so one past the limit is shown as the depth found.
        result.cuts.push_back(BudgetCut("boxDepth", limits.maxDepth + 1, limits.maxDepth));
        break;
    case StoreError::TooManyBoxes:
        result.cuts.push_back(BudgetCut("boxCount", figure, limits.maxBoxes));
        break;
    default:
        break;
    }
    // Every error except Malformed here is a budget cut, so it is reported as general.error rather
    // than as a broken claim.
    const bool cut = error != StoreError::Malformed;
    result.status.push_back({cut ? "general.error" : "claim.malformed", StatusKind::Failure,
                             cut ? "The manifest store exceeds a verification budget."
                                 : "The manifest store's JUMBF boxes do not parse.",
                             "self#jumbf=/c2pa"});
}

} // namespace

ContentCredentials VerifyContentCredentials(std::span<const uint8_t> fileBytes,
                                            const TrustSettings& settings) {
    ContentCredentials result;
    const JumbfLimits limits = kProvenanceBudgets.jumbf;
    ManifestStoreBytes storeBytes = ReassembleManifestStore(fileBytes, limits);
    result.remoteManifest = FindRemoteManifestUrl(fileBytes);
    if (storeBytes.error == StoreError::NotFound) return result;
    result.present = true;
    if (storeBytes.error != StoreError::None) {
        // For a reassembly failure the figure given is the whole file's size.
        StoreFailure(result, storeBytes.error, limits, static_cast<int64_t>(fileBytes.size()));
        return result;
    }
    const JumbfParse store = ParseJumbf(storeBytes.bytes, limits);
    if (store.error != StoreError::None) {
        StoreFailure(result, store.error, limits, store.boxCount);
        return result;
    }
    const TrustMaterial trust = LoadTrust(WithDefaultTrust(settings));
    result.trust.sources = trust.sources;
    const std::time_t clock =
        settings.validationTime ? static_cast<std::time_t>(*settings.validationTime) : std::time(nullptr);
    cStoreVerifier verifier(fileBytes, store.root, storeBytes.segments, trust, clock, result.cuts);
    verifier.VerifyActive(result);
    result.state =
        result.status.empty() && result.manifests.empty() ? ValidationState::Invalid : StateOf(result.status);
    return result;
}

} // namespace pellvane::provenance
