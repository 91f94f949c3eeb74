/*
 * Declares the work limits and the verifier of one manifest store. cStoreVerifier is built per
 * store over the file bytes, the parsed store tree, its APP11 segments, the trust material, a
 * clock and a findings sink; VerifyActive is its one public entry and drives the private checks,
 * collecting each manifest's findings in a ManifestRun. It keeps references to the store, trust
 * and findings, so these must outlive it, and its digest cache and visited set last as long as it
 * does.
 */
#pragma once
// The checks of one manifest store: the active manifest's claim, signature, time-stamp, signer,
// assertions and hard binding, and the manifests of its ingredients, each as status entries.

#include "provenance/Cbor.h"
#include "provenance/ContentCredentials.h"
#include "provenance/Crypto.h"
#include "provenance/Jumbf.h"

#include <ctime>
#include <map>
#include <set>
#include <tuple>

namespace pellvane::provenance {

// Caps on the work spent on one store; an overrun is recorded through Cut as a
// "provenance.budget." finding holding the count found and the limit.
struct ProvenanceBudgets {
    JumbfLimits jumbf;
    CborLimits cbor;
    int64_t maxManifests = 1000;
    int64_t maxAssertions = 5000; // per claim
    int64_t maxIngredients = 500; // per manifest
    int64_t maxCertificates = 16; // in one x5chain
    int maxIngredientDepth = 32;  // manifests of ingredients of ingredients ...
    int64_t maxExclusions = 1000; // in one data hash
    int64_t maxDataHashes = 8;    // hard bindings hashed over the whole file
};
// The single set of limits the checks read, so changing a default here changes it for every
// verifier.
inline constexpr ProvenanceBudgets kProvenanceBudgets{};

class cStoreVerifier {
  public:
    cStoreVerifier(std::span<const uint8_t> file, const JumbfBox& store, std::vector<FileRange> segments,
                   const TrustMaterial& trust, std::time_t clock, Findings& cuts)
        : file_(file), store_(store), segments_(std::move(segments)), trust_(trust), clock_(clock),
          cuts_(cuts) {}

    void VerifyActive(ContentCredentials& result);

  private:
    // Per-manifest state: alg is the claim's hash algorithm, sha256 unless the claim names
    // another, and status gathers entries before they join the result.
    struct ManifestRun {
        const JumbfBox* box = nullptr;
        bool active = false;
        int depth = 0;
        Manifest manifest;
        std::vector<StatusEntry> status;
        std::string alg = "sha256";
        std::vector<std::pair<std::string, const JumbfBox*>> assertions; // label, box
    };

    void VerifyManifest(ManifestRun& run, ContentCredentials& result);
    std::optional<CborItem> Decode(std::span<const uint8_t> bytes, std::string_view what);
    bool ReadClaim(ManifestRun& run, CborItem& claim);
    void CheckSignature(ManifestRun& run, bool judge);
    std::optional<std::vector<X509Ptr>> ReadChain(ManifestRun& run, const CborItem& protectedHeader,
                                                  const CborItem& unprotectedHeader);
    std::time_t CheckTimeStamp(ManifestRun& run, const CborItem& unprotectedHeader,
                               std::span<const uint8_t> protectedBytes, std::span<const uint8_t> payload,
                               std::span<const uint8_t> signature);
    void CheckSigner(ManifestRun& run, const std::vector<X509Ptr>& chain, std::time_t validationTime,
                     const CborItem* stapled);
    void CheckRevocation(ManifestRun& run, const std::vector<X509Ptr>& chain, std::time_t validationTime,
                         const CborItem* stapled);
    void CheckAssertions(ManifestRun& run, const CborItem& claim);
    void CheckDataHash(ManifestRun& run, const JumbfBox& assertion, const std::string& url);
    void CheckIngredients(ManifestRun& run, ContentCredentials& result);
    void CheckIngredientManifest(ManifestRun& run, const CborItem& reference, Ingredient& ingredient,
                                 ContentCredentials& result);
    void ReadActions(ManifestRun& run, const JumbfBox& box);
    static void ReadThumbnail(const JumbfBox& box, std::vector<uint8_t>& bytes, std::string& format);
    void Describe(ManifestRun& run, const CborItem& claim);
    const JumbfBox* Resolve(const ManifestRun& run, std::string_view url) const;
    std::string Url(const ManifestRun& run, std::string_view path) const;
    void Add(ManifestRun& run, std::string code, StatusKind kind, std::string explanation, std::string url);
    void Cut(std::string what, int64_t found, int64_t limit);
    // A box's digest, computed once however often claims name the box.
    std::optional<std::vector<uint8_t>> Digest(const std::string& algorithm, std::span<const uint8_t> bytes);

    std::span<const uint8_t> file_;
    const JumbfBox& store_;
    std::vector<FileRange> segments_;
    const TrustMaterial& trust_;
    std::time_t clock_;
    Findings& cuts_;
    // Labels of manifests already taken up, starting with the active one.
    std::set<std::string> visited_;
    // Keyed by address, length and algorithm, so entries stay meaningful only while the hashed
    // bytes stay in place for the verifier's lifetime.
    std::map<std::tuple<const uint8_t*, size_t, std::string>, std::vector<uint8_t>> digests_;
    int64_t dataHashes_ = 0;
    // Zero until a signer time is set; VerifyActive reports it only when non-zero.
    std::time_t validationTime_ = 0; // of the active manifest's signer
};

} // namespace pellvane::provenance
