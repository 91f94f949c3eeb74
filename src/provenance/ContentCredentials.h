#pragma once
// Content Credentials: the C2PA manifest store a camera, phone or editor signs into a JPEG (JUMBF
// boxes in APP11 segments), verified against the very bytes the rest of the analysis reads. The
// result is a value: the validation state, the standard status codes and what the active
// manifest claims, for the report forms to show and the analysis to set beside its findings.

#include "base/Finding.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellvane::provenance {

// The three outcomes the C2PA specification defines for a manifest.
enum class ValidationState { Invalid, Valid, Trusted };

// How a status code reads: the specification's success, informational and failure codes.
enum class StatusKind { Success, Informational, Failure };

struct StatusEntry {
    std::string code; // "claimSignature.validated", "assertion.dataHash.mismatch", ...
    StatusKind kind = StatusKind::Failure;
    std::string explanation; // one sentence, English
    std::string url;         // the JUMBF URI of what the code is about, "" when none
};

struct CertificateSummary {
    std::string subject; // RFC 2253 form
    std::string issuer;
    std::string notBefore; // ISO 8601, UTC
    std::string notAfter;
    std::string serial; // hexadecimal
    std::string sha256; // of the DER encoding, hexadecimal
};

struct Ingredient {
    std::string title;
    std::string format;
    std::string relationship;             // "parentOf", "componentOf", "inputTo"
    std::string manifestLabel;            // "" when the ingredient carries no manifest
    std::optional<ValidationState> state; // of its manifest, when it has one
    std::vector<StatusEntry> status;
    std::vector<uint8_t> thumbnail; // encoded picture, empty when none
    std::string thumbnailFormat;    // "image/jpeg", ...
};

struct Manifest {
    std::string label;          // "urn:c2pa:..." / "urn:uuid:..."
    int32_t claimVersion = 0;   // 1 or 2
    std::string claimGenerator; // name and version of what made the claim
    std::string title;
    std::string format;
    std::string instanceId;
    std::string signatureAlgorithm;           // "ES256", "PS256", "Ed25519", ...
    std::vector<CertificateSummary> chain;    // signer first
    std::optional<std::string> signingTime;   // from the signature's own header, ISO 8601
    std::optional<std::string> timeStampTime; // from a verified time-stamp, ISO 8601
    std::string timeStampAuthority;           // subject of the time-stamping certificate
    std::vector<std::string> actions;         // "c2pa.created", "c2pa.edited", ...
    std::string digitalSourceType;            // IPTC URI, "" when none
    std::vector<std::string> assertionLabels;
    std::vector<Ingredient> ingredients;
    std::vector<uint8_t> thumbnail; // the claim thumbnail, encoded; empty when none
    std::string thumbnailFormat;
};

// Which trust material a run used, so that a result can be reproduced.
struct TrustSettings {
    std::vector<std::string> anchorFiles;          // PEM trust anchors; empty: the installed defaults
    std::vector<std::string> allowedFiles;         // PEM end-entity certificates trusted as they are
    std::string configFile;                        // accepted extended key usages, one OID a line
    std::vector<std::string> timeStampAnchorFiles; // PEM roots of trusted time-stamping authorities
    // The validation time when no trusted time-stamp gives one; unset: the system clock.
    std::optional<int64_t> validationTime; // seconds since 1970, UTC
};

struct TrustUsed {
    std::vector<std::string> sources; // file names, or the names of the installed default lists
    std::string validationTime;       // ISO 8601 UTC: a trusted time-stamp's time, else the clock's
};

struct ContentCredentials {
    bool present = false; // a manifest store was found
    ValidationState state = ValidationState::Invalid;
    std::vector<StatusEntry> status; // of the active manifest, in the order they were found
    std::string activeManifest;      // its label
    std::vector<Manifest> manifests; // the active one first, then the ingredients' in the store
    std::string remoteManifest;      // a URL named in the file and never fetched, "" when none
    TrustUsed trust;
    Findings cuts; // budgets that stopped the verification early, each with its figures
};

// Verifies the manifest store in the bytes of a JPEG file. A file without one gives
// `present == false`. Never throws; never touches the network.
ContentCredentials VerifyContentCredentials(std::span<const uint8_t> fileBytes, const TrustSettings& trust);

} // namespace pellvane::provenance
