#pragma once
// The cryptography of Content Credentials on OpenSSL: COSE signature algorithms, X.509 signer
// profiles and chains, RFC 3161 time-stamp tokens. Internal to the provenance library.

#include "provenance/ContentCredentials.h"

#include <openssl/x509.h>

#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pellvane::provenance {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct X509StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using X509StorePtr = std::unique_ptr<X509_STORE, X509StoreFree>;

X509Ptr ParseCertificate(std::span<const uint8_t> der);
CertificateSummary Summarize(X509* cert);
std::string IsoTime(std::time_t time);

// The COSE algorithm name of an identifier (RFC 9053, RFC 8230), "" when not supported.
std::string CoseAlgorithmName(int64_t algorithm);

// True when `signature` (COSE form: r||s for ECDSA) verifies `toBeSigned` with the certificate's key.
bool VerifyCoseSignature(int64_t algorithm, X509* signer, std::span<const uint8_t> toBeSigned,
                         std::span<const uint8_t> signature);

// SHA-2 by its C2PA name ("sha256", "sha384", "sha512"); nullopt for an unknown name.
std::optional<std::vector<uint8_t>> HashBytes(std::string_view algorithm, std::span<const uint8_t> bytes);
std::optional<std::vector<uint8_t>> HashRanges(std::string_view algorithm, std::span<const uint8_t> bytes,
                                               const std::vector<std::pair<int64_t, int64_t>>& excluded);

// The trust material of one run, loaded once.
struct TrustMaterial {
    X509StorePtr anchors;
    X509StorePtr timeStampAnchors;
    std::vector<std::vector<uint8_t>> allowed; // DER of end-entity certificates trusted as they are
    std::vector<std::string> acceptedUsages;   // extended key usage OIDs; empty: any
    std::vector<std::string> sources;
    bool hasAnchors = false;
    bool hasTimeStampAnchors = false;
};
TrustMaterial LoadTrust(const TrustSettings& settings);

enum class SignerTrust { Trusted, Untrusted };
struct SignerCheck {
    bool profileValid = true;
    std::string profileProblem;
    bool expired = false; // after its notAfter at the validation time
    bool notYetValid = false;
    SignerTrust trust = SignerTrust::Untrusted;
    std::string trustSource; // "allowed list" / "trust anchors"
};
SignerCheck CheckSigner(const std::vector<X509Ptr>& chain, const TrustMaterial& trust,
                        std::time_t validationTime);

struct TimeStampCheck {
    bool parsed = false;
    bool imprintMatches = false;
    bool signatureValid = false;
    bool trusted = false;
    bool trustListGiven = false; // time-stamping authorities were configured
    std::time_t time = 0;
    std::string authority;
};
// Checks an RFC 3161 token (a TimeStampResp or a bare TimeStampToken) against the data it stamps.
TimeStampCheck CheckTimeStamp(std::span<const uint8_t> token, std::span<const uint8_t> stampedData,
                              const TrustMaterial& trust);

enum class Revocation { Good, Revoked, Unknown, Unusable };
struct RevocationCheck {
    Revocation state = Revocation::Unusable;
    std::string detail;
};
// A stapled OCSP response (RFC 6960) about the signing certificate, signed by its issuer or by a
// responder the issuer delegated to, judged at the validation time. Nothing is fetched.
RevocationCheck CheckStapledOcsp(std::span<const uint8_t> response, const std::vector<X509Ptr>& chain,
                                 std::time_t validationTime);

} // namespace pellvane::provenance
