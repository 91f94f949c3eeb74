#pragma once
// A certificate authority and claim signer made with OpenSSL for one test: a root, a signing
// certificate under it and COSE_Sign1 signatures (ES256, PS256, Ed25519) over a claim.

#include "provenance/StoreBuilder.h"

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace pellvane::provenance::testing {

enum class KeyKind { Ec, Rsa, Ed25519 };
enum class Stapled { None, Good, Revoked }; // an OCSP response from the root in "rVals"
// An RFC 3161 time-stamp from a time-stamping authority under a root of its own: "sigTst" (a
// TimeStampResp) for v1 claims, "sigTst2" (the token) for v2 ones.
enum class Stamp { None, Matching, OverOtherBytes };

struct SignerOptions {
    KeyKind key = KeyKind::Ec;
    std::time_t notBefore = 1700000000; // 2023-11-14
    std::time_t notAfter = 1900000000;  // 2030-03-17
    bool signerIsCa = false;
    bool withX5chain = true;
    Stapled ocsp = Stapled::None;
    std::time_t revokedAt = 1750000000; // 2025-06-15
    Stamp stamp = Stamp::None;
    std::time_t stampTime = 1750000000;
    int claimVersion = 2; // which time-stamp header to write
};

class cTestSigner {
  public:
    explicit cTestSigner(const SignerOptions& options = {});
    ~cTestSigner();
    cTestSigner(const cTestSigner&) = delete;
    cTestSigner& operator=(const cTestSigner&) = delete;

    // The COSE_Sign1 (tag 18) of a claim, the certificates in the protected header.
    Bytes Sign(const Bytes& claim) const;
    // Writes the root as PEM and returns the path.
    std::string WriteRoot(const std::filesystem::path& folder) const;
    std::string WriteTimeStampRoot(const std::filesystem::path& folder) const;

  private:
    void MakeTimeStampAuthority();
    struct Keys;
    std::unique_ptr<Keys> keys_;
    SignerOptions options_;
};

} // namespace pellvane::provenance::testing
