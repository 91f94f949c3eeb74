/*
 * Builds signed C2PA test files with OpenSSL: it generates keys and X.509 certificates, encodes
 * CBOR and JUMBF boxes, makes COSE_Sign1 signatures and RFC 3161 time-stamps, and embeds the
 * resulting manifest store in a JPEG. SignJpeg drives the path: it finds where the store goes,
 * hashes the picture, builds the assertions, claim, COSE signature and nested superboxes, then
 * splits the store into APP11 segments. A Credential holds its key and certificate as type-erased
 * shared pointers that NewKey and MakeCredential fill and KeyOf and CertOf cast back. Any OpenSSL
 * failure that is checked becomes a std::runtime_error through Fail.
 */
#include "support/C2paSigner.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace pellvane::test::c2pa {

namespace {

// JUMBF content types of the C2PA manifest store: four letters, then the ISO suffix.
constexpr uint8_t kIsoSuffix[12] = {0x00, 0x11, 0x00, 0x10, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Wraps the 16-byte UUID in a struct so the constexpr MakeType can return it by value.
struct JumbfType {
    uint8_t uuid[16];
};

// Takes only the four letters and skips the string literal's terminating NUL, then appends the
// fixed 12-byte suffix. For example, "c2pa" gives the bytes 'c', '2', 'p', 'a' followed by
// kIsoSuffix.
constexpr JumbfType MakeType(const char (&four)[5]) {
    JumbfType t{};
    for (int i = 0; i < 4; ++i)
        t.uuid[i] = static_cast<uint8_t>(four[i]);
    for (int i = 0; i < 12; ++i)
        t.uuid[4 + i] = kIsoSuffix[i];
    return t;
}

constexpr JumbfType kStoreType = MakeType("c2pa");
constexpr JumbfType kManifestType = MakeType("c2ma");
constexpr JumbfType kAssertionStoreType = MakeType("c2as");
constexpr JumbfType kClaimType = MakeType("c2cl");
constexpr JumbfType kSignatureType = MakeType("c2cs");
constexpr JumbfType kCborType = MakeType("cbor");

// Every error in this file passes through here, so callers see one exception type with a common
// prefix.
void Fail(const char* what) {
    throw std::runtime_error(std::string("C2PA test signer: ") + what);
}

// Returns the pointer unchanged when it is not null, so an allocation can be checked and assigned
// in one expression.
template <typename T> T* Check(T* p, const char* what) {
    if (!p) Fail(what);
    return p;
}

// OpenSSL calls return 1 on success and 0 or a negative value on failure, so any rc of 0 or below
// is treated as an error.
void CheckOk(int rc, const char* what) {
    if (rc <= 0) Fail(what);
}

// Valid only for a Credential whose key was set by NewKey, so that the void pointer really holds
// an EVP_PKEY.
EVP_PKEY* KeyOf(const Credential& c) {
    return static_cast<EVP_PKEY*>(c.key.get());
}
X509* CertOf(const Credential& c) {
    return static_cast<X509*>(c.cert.get());
}

Bytes Sha256(std::span<const uint8_t> data) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(data.data(), data.size(), digest.data());
    return digest;
}

// Writes most significant byte first; for example, 1 becomes 00 00 00 01.
void AppendBe32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

Bytes Cat(std::initializer_list<std::span<const uint8_t>> parts) {
    Bytes out;
    for (auto p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The returned shared pointer carries its own EVP_PKEY_free deleter, so copies of a Credential
// share one key. A KeyType outside the three cases leaves key null, and Check then throws.
std::shared_ptr<void> NewKey(KeyType type) {
    EVP_PKEY* key = nullptr;
    switch (type) {
    case KeyType::EcP256:
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        break;
    case KeyType::Rsa2048:
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048});
        break;
    case KeyType::Ed25519:
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        break;
    }
    return {Check(key, "key generation"), [](void* k) { EVP_PKEY_free(static_cast<EVP_PKEY*>(k)); }};
}

// An empty value adds nothing; this is how a request with no extendedKeyUsage gets no EKU
// extension. The context names the issuer so that "keyid:always" can read the issuer's key
// identifier, and it names the subject so that "hash" can digest the subject's public key.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    if (value.empty()) return;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = Check(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()), "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Ed25519 signs the message directly, and OpenSSL requires a null digest for it; the other key
// types use SHA-256.
const EVP_MD* DigestFor(KeyType type) {
    return type == KeyType::Ed25519 ? nullptr : EVP_sha256();
}

// ECDSA signatures are DER in OpenSSL and r||s (32 bytes each for P-256) in COSE.
Bytes DerToRaw(const Bytes& der) {
    const unsigned char* p = der.data();
    ECDSA_SIG* sig = Check(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der.size())), "ECDSA signature");
    Bytes raw(64);
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw.data(), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw.data() + 32, 32);
    ECDSA_SIG_free(sig);
    return raw;
}

Bytes SignRaw(const Credential& signer, std::span<const uint8_t> tbs) {
    EVP_MD_CTX* md = Check(EVP_MD_CTX_new(), "digest context");
    EVP_PKEY_CTX* pctx = nullptr;
    // pctx is owned by md and is freed along with it. The padding settings below must come after
    // init, because init is what creates pctx.
    CheckOk(EVP_DigestSignInit(md, &pctx, DigestFor(signer.keyType), nullptr, KeyOf(signer)), "sign init");
    // PS256 means RSASSA-PSS with SHA-256 as the MGF1 digest and a 32-byte salt.
    if (signer.keyType == KeyType::Rsa2048) {
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING);
        EVP_PKEY_CTX_set_rsa_mgf1_md(pctx, EVP_sha256());
        EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, 32);
    }
    size_t length = 0;
    // The first call only reports a maximum size. For ECDSA the DER signature can be shorter than
    // that, so the vector is shrunk to the length the second call reports.
    CheckOk(EVP_DigestSign(md, nullptr, &length, tbs.data(), tbs.size()), "signature length");
    Bytes sig(length);
    CheckOk(EVP_DigestSign(md, sig.data(), &length, tbs.data(), tbs.size()), "signature");
    sig.resize(length);
    EVP_MD_CTX_free(md);
    // Only P-256 needs conversion, because RSA-PSS and Ed25519 signatures already have the raw
    // form COSE expects.
    return signer.keyType == KeyType::EcP256 ? DerToRaw(sig) : sig;
}

// Returns COSE algorithm identifiers, which ProtectedHeader writes under label 1. The trailing 0
// is reached only for a value outside the enum.
int CoseAlgorithm(KeyType type) {
    switch (type) {
    case KeyType::EcP256:
        return -7; // ES256
    case KeyType::Rsa2048:
        return -37; // PS256
    case KeyType::Ed25519:
        return -8; // EdDSA
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
void CborWriter::Head(uint8_t major, uint64_t value) {
    const uint8_t m = static_cast<uint8_t>(major << 5);
    if (value < 24) {
        out_.push_back(m | static_cast<uint8_t>(value));
        return;
    }
    int bytes = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : value <= 0xFFFFFFFFu ? 4 : 8;
    out_.push_back(m | static_cast<uint8_t>(bytes == 1 ? 24 : bytes == 2 ? 25 : bytes == 4 ? 26 : 27));
    for (int i = bytes - 1; i >= 0; --i)
        out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

CborWriter& CborWriter::Uint(uint64_t value) {
    return Head(0, value), *this;
}
// Negative values use major type 1 with the argument -1 - value. For example, -7 gives 6, encoded
// as 0x26, and -37 gives 36, encoded as 0x38 0x24. Even INT64_MIN yields INT64_MAX here without
// overflow.
CborWriter& CborWriter::Int(int64_t value) {
    return value >= 0 ? Uint(static_cast<uint64_t>(value))
                      : (Head(1, static_cast<uint64_t>(-1 - value)), *this);
}
CborWriter& CborWriter::Bytes(std::span<const uint8_t> bytes) {
    Head(2, bytes.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return *this;
}
CborWriter& CborWriter::Text(const std::string& text) {
    Head(3, text.size());
    out_.insert(out_.end(), text.begin(), text.end());
    return *this;
}
// Writes only the header. The caller must follow it with exactly count items, or count key/value
// pairs for Map, because the writer keeps no count itself.
CborWriter& CborWriter::Array(size_t count) {
    return Head(4, count), *this;
}
CborWriter& CborWriter::Map(size_t count) {
    return Head(5, count), *this;
}
CborWriter& CborWriter::Tag(uint64_t tag) {
    return Head(6, tag), *this;
}
// 0xF6 is the CBOR simple value null. CoseSign1 uses it to mark a detached payload.
CborWriter& CborWriter::Null() {
    return out_.push_back(0xF6), *this;
}
// Appends bytes as they are, with no head. When it fills an array or map slot, the bytes must
// already form exactly one complete item.
CborWriter& CborWriter::Raw(std::span<const uint8_t> encoded) {
    out_.insert(out_.end(), encoded.begin(), encoded.end());
    return *this;
}

// ---------------------------------------------------------------------------------------------
Bytes Box(const char type[4], std::span<const uint8_t> content) {
    Bytes out(8 + content.size());
    const auto length = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) {
        out[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
        out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(type[i]);
    }
    std::copy(content.begin(), content.end(), out.begin() + 8);
    return out;
}

// The description holds the 16-byte type UUID, the toggles byte, the label and a NUL. For the
// label "c2pa" that is 22 bytes, making a 30-byte jumd box that comes before the children in the
// given order.
Bytes SuperBox(const uint8_t (&typeUuid)[16], const std::string& label, const std::vector<Bytes>& children) {
    Bytes description(typeUuid, typeUuid + 16);
    description.push_back(0x03); // requestable, labelled
    description.insert(description.end(), label.begin(), label.end());
    description.push_back(0);
    Bytes content = Box("jumd", description);
    for (const auto& child : children)
        content.insert(content.end(), child.begin(), child.end());
    return Box("jumb", content);
}

// ---------------------------------------------------------------------------------------------
Bytes Credential::Der() const {
    unsigned char* der = nullptr;
    const int length = i2d_X509(CertOf(*this), &der);
    Bytes out(der, der + std::max(length, 0));
    OPENSSL_free(der);
    return out;
}

// BIO_get_mem_data points into the BIO's own buffer, so the string copy has to be made before
// BIO_free.
std::string Credential::Pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, CertOf(*this));
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(length));
    BIO_free(bio);
    return out;
}

Credential MakeCredential(const CertificateRequest& request) {
    Credential out;
    out.keyType = request.keyType;
    out.key = NewKey(request.keyType);
    X509* cert = Check(X509_new(), "certificate");
    // Ownership passes to the shared pointer right away, so a later Fail does not leak the
    // certificate.
    out.cert = std::shared_ptr<void>(cert, [](void* c) { X509_free(static_cast<X509*>(c)); });
    // Version field value 2 denotes an X.509 v3 certificate, which is required for the extensions
    // added below.
    X509_set_version(cert, 2);
    BIGNUM* serial = BN_new();
    // 64 random bits with the top bit forced on, so the serial number always has its full length
    // and is positive.
    BN_rand(serial, 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert));
    BN_free(serial);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Pellvane Tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0);
    // With no issuer the certificate is self-signed: its issuer name is its own subject, and it is
    // signed with its own new key.
    X509* issuerCert = request.issuer ? CertOf(*request.issuer) : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    ASN1_TIME_set(X509_getm_notBefore(cert), request.notBefore);
    ASN1_TIME_set(X509_getm_notAfter(cert), request.notAfter);
    // The public key must be set before the extensions, because the "hash" subject key identifier
    // is computed from it.
    X509_set_pubkey(cert, KeyOf(out));
    AddExtension(cert, issuerCert, NID_basic_constraints,
                 request.isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert, issuerCert, NID_key_usage,
                 request.isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    // The authority key identifier is added only for issued certificates, and it needs the issuer
    // to carry a subject key identifier.
    if (request.issuer) AddExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    AddExtension(cert, issuerCert, NID_ext_key_usage, request.extendedKeyUsage);
    const Credential& signer = request.issuer ? *request.issuer : out;
    // Signing comes last because any later change to the certificate would invalidate the
    // signature.
    CheckOk(X509_sign(cert, KeyOf(signer), DigestFor(signer.keyType)), "certificate signature");
    return out;
}

// ---------------------------------------------------------------------------------------------
namespace {

// Used in place of the system clock, so every token states tsa.time. This lets tests place
// time-stamps inside or outside a certificate's validity.
int StatedTime(TS_RESP_CTX*, void* data, long* sec, long* usec) {
    *sec = static_cast<long>(*static_cast<const std::time_t*>(data));
    *usec = 0;
    return 1;
}

// Builds a DER TimeStampReq v1 carrying a SHA-256 imprint of data, with no nonce. certReq is set
// to ask for the signing certificate in the response.
Bytes TimeStampRequest(std::span<const uint8_t> data) {
    const Bytes digest = Sha256(data);
    TS_REQ* req = TS_REQ_new();
    TS_REQ_set_version(req, 1);
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* alg = X509_ALGOR_new();
    X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    TS_MSG_IMPRINT_set_algo(imprint, alg);
    TS_MSG_IMPRINT_set_msg(imprint, const_cast<unsigned char*>(digest.data()),
                           static_cast<int>(digest.size()));
    TS_REQ_set_msg_imprint(req, imprint);
    TS_REQ_set_cert_req(req, 1);
    unsigned char* der = nullptr;
    const int length = i2d_TS_REQ(req, &der);
    Bytes out(der, der + std::max(length, 0));
    OPENSSL_free(der);
    // The locals are freed only after i2d_TS_REQ has encoded the request.
    X509_ALGOR_free(alg);
    TS_MSG_IMPRINT_free(imprint);
    TS_REQ_free(req);
    return out;
}

} // namespace

// Answers a request built here from data, instead of one received from a client. The response is
// signed with the TSA key using SHA-256 and includes tsa.chain.
Bytes MakeTimeStampResponse(const TimeStampAuthority& tsa, std::span<const uint8_t> data) {
    TS_RESP_CTX* ctx = Check(TS_RESP_CTX_new(), "time-stamp context");
    TS_RESP_CTX_set_signer_cert(ctx, CertOf(tsa.signer));
    TS_RESP_CTX_set_signer_key(ctx, KeyOf(tsa.signer));
    TS_RESP_CTX_set_signer_digest(ctx, EVP_sha256());
    TS_RESP_CTX_set_ess_cert_id_digest(ctx, EVP_sha256());
    STACK_OF(X509)* certs = sk_X509_new_null();
    for (const auto& c : tsa.chain)
        sk_X509_push(certs, CertOf(c));
    TS_RESP_CTX_set_certs(ctx, certs);
    sk_X509_free(certs);
    // A fixed default policy OID; the response context needs a default policy to issue tokens.
    ASN1_OBJECT* policy = OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1);
    TS_RESP_CTX_set_def_policy(ctx, policy);
    ASN1_OBJECT_free(policy);
    // SHA-256 is the only imprint algorithm the context accepts, which matches what
    // TimeStampRequest writes.
    TS_RESP_CTX_add_md(ctx, EVP_sha256());
    TS_RESP_CTX_set_time_cb(ctx, StatedTime, const_cast<std::time_t*>(&tsa.time));
    // Makes the ESS signing-certificate attribute list the chain certificates as well as the
    // signer's.
    TS_RESP_CTX_add_flags(ctx, TS_ESS_CERT_ID_CHAIN);
    const Bytes request = TimeStampRequest(data);
    BIO* in = BIO_new_mem_buf(request.data(), static_cast<int>(request.size()));
    TS_RESP* resp = Check(TS_RESP_create_response(ctx, in), "time-stamp response");
    BIO_free(in);
    unsigned char* der = nullptr;
    const int length = i2d_TS_RESP(resp, &der);
    Bytes out(der, der + std::max(length, 0));
    OPENSSL_free(der);
    TS_RESP_free(resp);
    TS_RESP_CTX_free(ctx);
    return out;
}

// The token is owned by resp, so it is encoded before TS_RESP_free. A response without a token,
// such as a rejection, makes Check throw.
Bytes TokenOfResponse(std::span<const uint8_t> response) {
    const unsigned char* p = response.data();
    TS_RESP* resp =
        Check(d2i_TS_RESP(nullptr, &p, static_cast<long>(response.size())), "time-stamp response");
    PKCS7* token = Check(TS_RESP_get_token(resp), "time-stamp token");
    unsigned char* der = nullptr;
    const int length = i2d_PKCS7(token, &der);
    Bytes out(der, der + std::max(length, 0));
    OPENSSL_free(der);
    TS_RESP_free(resp);
    return out;
}

// ---------------------------------------------------------------------------------------------
namespace {

// A two-entry map, {"url": url, "hash": hash}, which ClaimCbor splices into the claim's assertion
// list.
Bytes HashedUri(const std::string& url, const Bytes& hash) {
    CborWriter w;
    w.Map(2).Text("url").Text(url).Text("hash").Bytes(hash);
    return w.Data();
}

// An assertion box and the hashed URI the claim lists it by: the hash covers the superbox's
// contents, without its own header.
struct Assertion {
    Bytes box;
    Bytes uri;
};

// subspan(8) skips the jumb box's length and type, so the hash covers the jumd description and the
// cbor child.
Assertion CborAssertion(const std::string& label, const Bytes& cbor) {
    Assertion a;
    a.box = SuperBox(kCborType.uuid, label, {Box("cbor", cbor)});
    a.uri =
        HashedUri("self#jumbf=c2pa.assertions/" + label, Sha256(std::span<const uint8_t>(a.box).subspan(8)));
    return a;
}

// The map count of 5 matches exclusions, name, alg, hash and pad. The single exclusion is meant to
// cover the APP11 segments, which start at start and run for length bytes.
Bytes DataHashCbor(const Bytes& hash, size_t start, size_t length) {
    CborWriter w;
    w.Map(5).Text("exclusions").Array(1).Map(2).Text("start").Uint(start).Text("length").Uint(length);
    w.Text("name").Text("jumbf manifest").Text("alg").Text("sha256").Text("hash").Bytes(hash);
    w.Text("pad").Bytes(Bytes{});
    return w.Data();
}

Bytes ActionsCbor(const SignRequest& request) {
    CborWriter w;
    // The map count depends on whether digitalSourceType is empty, and it must match the key/value
    // pairs written next.
    w.Map(1).Text("actions").Array(1).Map(request.digitalSourceType.empty() ? 1 : 2);
    w.Text("action").Text(request.action);
    if (!request.digitalSourceType.empty()) w.Text("digitalSourceType").Text(request.digitalSourceType);
    return w.Data();
}

// The version 1 map has 7 pairs and the version 2 map has 6; each count must match the pairs
// written. Only version 1 writes claimGenerator and dc:format, and version 2 writes fixed
// generator info instead. Assertion URIs go in the order they are passed.
Bytes ClaimCbor(const SignRequest& request, const std::vector<Assertion>& assertions) {
    CborWriter w;
    if (request.claimVersion == 1) {
        w.Map(7).Text("claim_generator").Text(request.claimGenerator);
        w.Text("dc:title").Text(request.title).Text("dc:format").Text("image/jpeg");
        w.Text("instanceID").Text("xmp:iid:6f1c2d4e-0000-4000-8000-pellvanetest");
        w.Text("signature").Text("self#jumbf=c2pa.signature").Text("alg").Text("sha256");
        w.Text("assertions");
    } else {
        w.Map(6).Text("instanceID").Text("xmp:iid:6f1c2d4e-0000-4000-8000-pellvanetest");
        w.Text("claim_generator_info")
            .Map(2)
            .Text("name")
            .Text("Pellvane test signer")
            .Text("version")
            .Text("1.0");
        w.Text("dc:title").Text(request.title);
        w.Text("signature").Text("self#jumbf=c2pa.signature").Text("alg").Text("sha256");
        w.Text("created_assertions");
    }
    w.Array(assertions.size());
    for (const auto& a : assertions)
        w.Raw(a.uri);
    return w.Data();
}

// A four-element array: the context string, the protected header, an empty external AAD, and the
// payload. Its encoding is what gets signed or time-stamped.
Bytes SigStructure(const char* context, const Bytes& protectedHeader, std::span<const uint8_t> payload) {
    CborWriter w;
    w.Array(4).Text(context).Bytes(protectedHeader).Bytes(Bytes{}).Bytes(payload);
    return w.Data();
}

Bytes ProtectedHeader(const SignRequest& request) {
    CborWriter w;
    // Label 1 is alg and label 33 is x5chain. The caller must pass a non-empty chain because
    // front() is read; SignJpeg checks this.
    w.Map(2).Uint(1).Int(CoseAlgorithm(request.chain.front().keyType)).Uint(33);
    // One certificate is written as a single byte string; two or more are written as an array of
    // byte strings, signer first.
    if (request.chain.size() == 1) {
        w.Bytes(request.chain.front().Der());
    } else {
        w.Array(request.chain.size());
        for (const auto& c : request.chain)
            w.Bytes(c.Der());
    }
    return w.Data();
}

// COSE_Sign1 over the claim, detached payload; the time-stamp as the claim version asks:
// v1 stamps the claim and keeps the whole response, v2 stamps the signature and keeps the token.
Bytes CoseSign1(const SignRequest& request, const Bytes& claim) {
    const Bytes protectedHeader = ProtectedHeader(request);
    const Bytes signature =
        SignRaw(request.chain.front(), SigStructure("Signature1", protectedHeader, claim));
    CborWriter unprotectedHeader;
    if (request.timeStamp) {
        const bool v1 = request.claimVersion == 1;
        CborWriter sigBytes;
        // Version 2 stamps the CBOR byte-string encoding of the signature, not the raw bytes; a
        // 64-byte signature becomes 0x58 0x40 followed by the 64 bytes.
        sigBytes.Bytes(signature);
        const Bytes stamped = v1 ? claim : sigBytes.Data();
        const Bytes response = MakeTimeStampResponse(
            *request.timeStamp, SigStructure("CounterSignature", protectedHeader, stamped));
        // Written as nested maps, {"sigTst" or "sigTst2": {"tstTokens": [{"val": bytes}]}}, which
        // is one complete item for the Raw splice below.
        unprotectedHeader.Map(1).Text(v1 ? "sigTst" : "sigTst2");
        unprotectedHeader.Map(1).Text("tstTokens").Array(1).Map(1).Text("val");
        unprotectedHeader.Bytes(v1 ? response : TokenOfResponse(response));
    } else {
        unprotectedHeader.Map(0);
    }
    CborWriter w;
    // Tag 18 is COSE_Sign1. The null third element marks the payload as detached, and the
    // signature is written last.
    w.Tag(18).Array(4).Bytes(protectedHeader).Raw(unprotectedHeader.Data()).Null().Bytes(signature);
    return w.Data();
}

// Requires an SOI marker. When the next segment is APP0, it skips it: the length field counts
// itself, so the segment ends at 4 + length. A 16-byte JFIF APP0 gives 20. Only one APP0 is
// skipped.
size_t InsertionPoint(std::span<const uint8_t> jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) Fail("not a JPEG");
    size_t at = 2;
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);
    return at;
}

// The two marker bytes and two length bytes, then the 8 bytes of "JP", instance number and
// sequence number.
constexpr size_t kSegmentHeader = 4 + 8; // marker, length; "JP", instance, sequence number
// The length field's maximum of 65535 also counts its own 2 bytes and the 8 JP/instance/sequence
// bytes, leaving 65525 for box data.
constexpr size_t kMaxSegmentData = 65535 - 2 - 8;

} // namespace

// For example, a 70000-byte store gives a first segment with 65525 bytes of data and length 65535.
// The second segment repeats the 8-byte superbox header and carries the remaining 4475 bytes, with
// length 4493. An empty store yields no segments.
Bytes App11Segments(std::span<const uint8_t> store) {
    Bytes out;
    size_t offset = 0;
    uint32_t sequence = 1;
    while (offset < store.size()) {
        const size_t repeat = offset == 0 ? 0 : 8; // later segments repeat the superbox header
        const size_t chunk = std::min(store.size() - offset, kMaxSegmentData - repeat);
        const size_t length = 2 + 8 + repeat + chunk;
        out.insert(out.end(), {0xFF, 0xEB, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
        out.insert(out.end(), {'J', 'P', 0x00, 0x01});
        AppendBe32(out, sequence++);
        out.insert(out.end(), store.begin(), store.begin() + static_cast<std::ptrdiff_t>(repeat));
        out.insert(out.end(), store.begin() + static_cast<std::ptrdiff_t>(offset),
                   store.begin() + static_cast<std::ptrdiff_t>(offset + chunk));
        offset += chunk;
    }
    return out;
}

SignedJpeg SignJpeg(std::span<const uint8_t> jpeg, const SignRequest& request) {
    if (request.chain.empty()) Fail("no signer");
    const size_t at = InsertionPoint(jpeg);
    // The input already equals the output with the store's segments removed, since they are
    // inserted whole at at. That is why this hash is taken once, before the loop.
    const Bytes pictureHash = Sha256(jpeg); // every byte but the store's segments, in order
    const std::string label = request.claimVersion == 1 ? "urn:uuid:6f1c2d4e-1111-4000-8000-0123456789ab"
                                                        : "urn:c2pa:6f1c2d4e-2222-4000-8000-0123456789ab";
    size_t excluded = 0;
    // The exclusion length is written inside the store it measures, and a larger number can make
    // its CBOR integer wider and so grow the store. Each pass rebuilds the store with the last
    // measured size until the size no longer changes. For example, the first pass encodes 0 in one
    // byte, while 3000 then needs three bytes.
    for (int pass = 0; pass < 8; ++pass) {
        const Assertion dataHash = CborAssertion("c2pa.hash.data", DataHashCbor(pictureHash, at, excluded));
        const Assertion actions = CborAssertion(
            request.claimVersion == 1 ? "c2pa.actions" : "c2pa.actions.v2", ActionsCbor(request));
        const Bytes claim = ClaimCbor(request, {actions, dataHash});
        const Bytes cose = CoseSign1(request, claim);
        const Bytes signatureBox = SuperBox(kSignatureType.uuid, "c2pa.signature", {Box("cbor", cose)});
        const Bytes manifest =
            SuperBox(kManifestType.uuid, label,
                     {SuperBox(kAssertionStoreType.uuid, "c2pa.assertions", {actions.box, dataHash.box}),
                      SuperBox(kClaimType.uuid, request.claimVersion == 1 ? "c2pa.claim" : "c2pa.claim.v2",
                               {Box("cbor", claim)}),
                      signatureBox});
        const Bytes store = SuperBox(kStoreType.uuid, "c2pa", {manifest});
        const Bytes segments = App11Segments(store);
        if (segments.size() != excluded) {
            excluded = segments.size();
            continue;
        }
        SignedJpeg out;
        // The output is the prefix up to at, then the segments, then the rest of the input.
        out.bytes = Cat({jpeg.subspan(0, at), segments, jpeg.subspan(at)});
        out.manifestLabel = label;
        out.storeOffset = at;
        out.storeLength = segments.size();
        // The signature is the last item of the COSE structure, which ends the store.
        const size_t signatureLength = request.chain.front().keyType == KeyType::Rsa2048 ? 256 : 64;
        if (store.size() > kMaxSegmentData) Fail("store spans segments; signature offset unknown");
        out.signatureLength = signatureLength;
        // The store is a single segment here, so its data starts 12 bytes after at. For example,
        // at = 20 with a 3000-byte ES256 store gives 20 + 12 + 3000 - 64 = 2968.
        out.signatureOffset = at + kSegmentHeader + store.size() - signatureLength;
        return out;
    }
    // Fail always throws, so the return below only satisfies the compiler.
    Fail("manifest size did not settle");
    return {};
}

} // namespace pellvane::test::c2pa
