#pragma once
// A small C2PA signer for tests: makes certificates, RFC 3161 time-stamps and manifest stores
// (CBOR, JUMBF, COSE_Sign1) and embeds them in a JPEG as APP11 segments, so that tests can build
// valid, tampered, untrusted and expired files in code. Test code only: it signs what it is
// told, with no checks of its own.

#include <cstdint>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pellvane::test::c2pa {

using Bytes = std::vector<uint8_t>;

// --- CBOR (RFC 8949), definite lengths only -------------------------------------------------
class CborWriter {
  public:
    CborWriter& Uint(uint64_t value);
    CborWriter& Int(int64_t value);
    CborWriter& Bytes(std::span<const uint8_t> bytes);
    CborWriter& Text(const std::string& text);
    CborWriter& Array(size_t count);
    CborWriter& Map(size_t count);
    CborWriter& Tag(uint64_t tag);
    CborWriter& Null();
    CborWriter& Raw(std::span<const uint8_t> encoded); // an item encoded elsewhere
    const c2pa::Bytes& Data() const { return out_; }

  private:
    void Head(uint8_t major, uint64_t value);
    c2pa::Bytes out_;
};

// --- JUMBF (ISO 19566-5) ---------------------------------------------------------------------
Bytes Box(const char type[4], std::span<const uint8_t> content);
// A superbox: its description box (type UUID, requestable, with a label) and its children.
Bytes SuperBox(const uint8_t (&typeUuid)[16], const std::string& label, const std::vector<Bytes>& children);

// --- Keys and certificates -------------------------------------------------------------------
enum class KeyType { EcP256, Rsa2048, Ed25519 };

struct Credential {
    std::shared_ptr<void> key;  // EVP_PKEY
    std::shared_ptr<void> cert; // X509
    KeyType keyType = KeyType::EcP256;
    Bytes Der() const;
    std::string Pem() const;
};

struct CertificateRequest {
    std::string commonName;
    KeyType keyType = KeyType::EcP256;
    const Credential* issuer = nullptr; // null: self-signed
    bool isCa = false;
    std::time_t notBefore = 0;
    std::time_t notAfter = 0;
    std::string extendedKeyUsage; // OpenSSL form, e.g. "emailProtection" or "critical,timeStamping"
};

Credential MakeCredential(const CertificateRequest& request);

// --- RFC 3161 time-stamps --------------------------------------------------------------------
struct TimeStampAuthority {
    Credential signer;
    std::vector<Credential> chain; // above the signer, root last
    std::time_t time = 0;          // the time the token states
};

// A DER TimeStampResp granted for a SHA-256 imprint of `data`.
Bytes MakeTimeStampResponse(const TimeStampAuthority& tsa, std::span<const uint8_t> data);
// The TimeStampToken (ContentInfo) inside a DER TimeStampResp.
Bytes TokenOfResponse(std::span<const uint8_t> response);

// --- The manifest and the signed file --------------------------------------------------------
struct SignRequest {
    int claimVersion = 2;
    std::vector<Credential> chain; // the signer first; its key type picks ES256, PS256 or Ed25519
    const TimeStampAuthority* timeStamp = nullptr;
    std::string claimGenerator = "Pellvane test signer/1.0";
    std::string action = "c2pa.created";
    std::string digitalSourceType = "http://cv.iptc.org/newscodes/digitalsourcetype/digitalCapture";
    std::string title = "signed.jpg";
};

struct SignedJpeg {
    Bytes bytes;
    std::string manifestLabel;
    size_t signatureOffset = 0; // where the signature's own bytes sit in the file
    size_t signatureLength = 0;
    size_t storeOffset = 0; // where the first APP11 segment starts
    size_t storeLength = 0; // all APP11 segments of the store
};

// Embeds a manifest that binds `jpeg` (after SOI and any APP0) and signs it.
SignedJpeg SignJpeg(std::span<const uint8_t> jpeg, const SignRequest& request);

// A manifest store split into APP11 segments (JPEG XT box instance 1).
Bytes App11Segments(std::span<const uint8_t> store);

} // namespace pellvane::test::c2pa
