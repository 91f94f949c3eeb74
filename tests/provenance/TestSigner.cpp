/*
 * Makes throwaway keys and certificates with OpenSSL and signs claims with them as COSE_Sign1 for
 * the verifier's tests. The constructor builds an EC root and a signing certificate under it. When
 * the options ask for them, it also builds a time-stamping authority under a root of its own and
 * an OCSP response from the root. All of these live in Keys and are freed together. Sign builds
 * the protected header and signs the Sig_structure, then adds time-stamp and OCSP values from
 * those stored objects to the unprotected header. The Write methods export a root as PEM so that a
 * test can name it as a trust anchor.
 */
#include "provenance/TestSigner.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace pellvane::provenance::testing {

namespace {

// Every key kind makes a fresh key pair, so two signers built with the same options never share a
// root.
EVP_PKEY* MakeKey(KeyKind kind) {
    switch (kind) {
    case KeyKind::Ec:
        return EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    case KeyKind::Rsa:
        return EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
    case KeyKind::Ed25519:
        return EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    }
    // Only reached for a KeyKind value outside the three cases; the constructor then throws,
    // because MakeCertificate gets no key.
    return nullptr;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    // The nodb call comes first so that the context has no config database; the next call then
    // names the issuer and subject that extensions such as "hash" are computed from.
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// Passing a null issuer makes the certificate self-signed: its issuer name is its own subject, and
// it is signed with its own key. The usage string goes into the extended key usage and is only
// added to non-CA certificates.
X509* MakeCertificate(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                      std::time_t notBefore, std::time_t notAfter, bool ca, long serial,
                      const char* usage = "1.3.6.1.5.5.7.3.36") {
    X509* cert = X509_new();
    // Version field 2 is X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Pellvane tests"), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject);
    ASN1_TIME_set(X509_getm_notBefore(cert), notBefore);
    ASN1_TIME_set(X509_getm_notAfter(cert), notAfter);
    X509_set_pubkey(cert, key);
    X509* issuing = issuer ? issuer : cert;
    // CA certificates get keyCertSign and cRLSign, while end-entity certificates get only
    // digitalSignature. The verifier's "signer is a CA" case relies on this split.
    AddExtension(cert, issuing, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
    AddExtension(cert, issuing, NID_key_usage,
                 ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    AddExtension(cert, issuing, NID_subject_key_identifier, "hash");
    if (!ca) AddExtension(cert, issuing, NID_ext_key_usage, usage);
    // Ed25519 signs without a separate digest, so OpenSSL must get a null digest for it. Every
    // other key kind signs with SHA-256.
    const bool edwards = EVP_PKEY_get_base_id(issuerKey) == EVP_PKEY_ED25519;
    X509_sign(cert, issuerKey, edwards ? nullptr : EVP_sha256());
    return cert;
}

Bytes Der(X509* cert) {
    // The first i2d call with a null output only measures the length. The second call writes the
    // bytes and advances out.
    const int length = i2d_X509(cert, nullptr);
    Bytes der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(cert, &out);
    return der;
}

// OpenSSL's DER ECDSA signature as COSE's r||s, each 32 bytes.
Bytes EcdsaToRaw(const Bytes& der) {
    const unsigned char* in = der.data();
    ECDSA_SIG* sig = d2i_ECDSA_SIG(nullptr, &in, static_cast<long>(der.size()));
    Bytes raw(64);
    // BN_bn2binpad left-pads each integer to 32 bytes, so r and s keep their fixed width even when
    // a leading byte is zero.
    BN_bn2binpad(ECDSA_SIG_get0_r(sig), raw.data(), 32);
    BN_bn2binpad(ECDSA_SIG_get0_s(sig), raw.data() + 32, 32);
    ECDSA_SIG_free(sig);
    return raw;
}

Bytes OcspResponse(X509* signer, X509* issuer, EVP_PKEY* issuerKey, bool revoked, std::time_t revokedAt) {
    // The certificate ID is hashed with SHA-1 over the issuer's name and key, which matches how
    // the verifier looks up the signer.
    OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), signer, issuer);
    OCSP_BASICRESP* basic = OCSP_BASICRESP_new();
    ASN1_TIME* thisUpdate = ASN1_TIME_set(nullptr, 1780000000);
    ASN1_TIME* nextUpdate = ASN1_TIME_set(nullptr, 1900000000);
    ASN1_TIME* revocation = ASN1_TIME_set(nullptr, revokedAt);
    // A good status passes a null revocation time. The key-compromise reason is only kept with a
    // revoked status.
    OCSP_basic_add1_status(basic, id, revoked ? V_OCSP_CERTSTATUS_REVOKED : V_OCSP_CERTSTATUS_GOOD,
                           OCSP_REVOKED_STATUS_KEYCOMPROMISE, revoked ? revocation : nullptr, thisUpdate,
                           nextUpdate);
    // OCSP_NOCERTS leaves the root's certificate out of the response, so the verifier has to find
    // the responder among its own anchors or chain.
    OCSP_basic_sign(basic, issuer, issuerKey, EVP_sha256(), nullptr, OCSP_NOCERTS);
    OCSP_RESPONSE* response = OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic);
    const int length = i2d_OCSP_RESPONSE(response, nullptr);
    Bytes der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_OCSP_RESPONSE(response, &out);
    OCSP_RESPONSE_free(response);
    OCSP_BASICRESP_free(basic);
    OCSP_CERTID_free(id);
    ASN1_TIME_free(thisUpdate);
    ASN1_TIME_free(nextUpdate);
    ASN1_TIME_free(revocation);
    return der;
}

// OpenSSL calls this instead of reading the clock; data points at Stamp's time, so every token
// carries exactly the requested time with zero microseconds.
int FixedTime(TS_RESP_CTX*, void* data, long* seconds, long* microseconds) {
    *seconds = static_cast<long>(*static_cast<std::time_t*>(data));
    *microseconds = 0;
    return 1;
}

// A TimeStampResp over the SHA-256 of `stamped`, at `time`.
Bytes TimeStampResponse(const Bytes& stamped, X509* tsa, EVP_PKEY* tsaKey, std::time_t time) {
    // The imprint is the SHA-256 of the stamped bytes. The verifier recomputes it to detect a
    // stamp over other bytes.
    unsigned char digest[32];
    EVP_Digest(stamped.data(), stamped.size(), digest, nullptr, EVP_sha256(), nullptr);
    TS_REQ* request = TS_REQ_new();
    TS_REQ_set_version(request, 1);
    TS_MSG_IMPRINT* imprint = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
    TS_MSG_IMPRINT_set_algo(imprint, algorithm);
    TS_MSG_IMPRINT_set_msg(imprint, digest, sizeof digest);
    TS_REQ_set_msg_imprint(request, imprint);
    // Asking for the certificate puts the TSA's certificate into the token, so the verifier can
    // build its chain to the TSA root.
    TS_REQ_set_cert_req(request, 1);
    BIO* requestBio = BIO_new(BIO_s_mem());
    // TS_RESP_create_response reads the request from a BIO, so the request is first serialized
    // into a memory BIO.
    i2d_TS_REQ_bio(requestBio, request);
    TS_RESP_CTX* context = TS_RESP_CTX_new();
    TS_RESP_CTX_set_signer_cert(context, tsa);
    TS_RESP_CTX_set_signer_key(context, tsaKey);
    ASN1_OBJECT* policy = OBJ_txt2obj("1.2.3.4.1", 1);
    // A default policy is set because the responder needs one when the request names no policy.
    TS_RESP_CTX_set_def_policy(context, policy);
    TS_RESP_CTX_add_md(context, EVP_sha256());
    TS_RESP_CTX_set_time_cb(context, FixedTime, &time);
    TS_RESP* response = TS_RESP_create_response(context, requestBio);
    // If no response was made, the result is an empty byte vector instead of a DER encoding.
    const int length = response ? i2d_TS_RESP(response, nullptr) : 0;
    Bytes der(static_cast<size_t>(std::max(length, 0)));
    unsigned char* out = der.data();
    if (response) i2d_TS_RESP(response, &out);
    TS_RESP_free(response);
    TS_RESP_CTX_free(context);
    ASN1_OBJECT_free(policy);
    BIO_free(requestBio);
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_free(imprint);
    TS_REQ_free(request);
    return der;
}

// The token (a CMS ContentInfo) inside a TimeStampResp.
Bytes TokenOf(const Bytes& response) {
    const unsigned char* in = response.data();
    TS_RESP* parsed = d2i_TS_RESP(nullptr, &in, static_cast<long>(response.size()));
    // A response that fails to parse, or that has no token, gives an empty result.
    PKCS7* token = parsed ? TS_RESP_get_token(parsed) : nullptr;
    const int length = token ? i2d_PKCS7(token, nullptr) : 0;
    Bytes der(static_cast<size_t>(std::max(length, 0)));
    unsigned char* out = der.data();
    if (token) i2d_PKCS7(token, &out);
    TS_RESP_free(parsed);
    return der;
}

} // namespace

struct cTestSigner::Keys {
    EVP_PKEY* rootKey = nullptr;
    X509* root = nullptr;
    EVP_PKEY* signerKey = nullptr;
    X509* signer = nullptr;
    Bytes ocsp; // made once: its DER signature's length varies from one signing to the next
    EVP_PKEY* tsaRootKey = nullptr;
    X509* tsaRoot = nullptr;
    EVP_PKEY* tsaKey = nullptr;
    X509* tsa = nullptr;
    // Each certificate and key is freed in reverse order of creation. The TSA pointers stay null
    // when no stamp was asked for.
    ~Keys() {
        X509_free(tsa);
        EVP_PKEY_free(tsaKey);
        X509_free(tsaRoot);
        EVP_PKEY_free(tsaRootKey);
        X509_free(signer);
        EVP_PKEY_free(signerKey);
        X509_free(root);
        EVP_PKEY_free(rootKey);
    }
};

cTestSigner::cTestSigner(const SignerOptions& options) : keys_(std::make_unique<Keys>()), options_(options) {
    // The root always uses an EC key. Only the signer's key follows options.key.
    keys_->rootKey = MakeKey(KeyKind::Ec);
    keys_->root = MakeCertificate("Pellvane test root", keys_->rootKey, nullptr, keys_->rootKey, 1600000000,
                                  2000000000, true, 1);
    keys_->signerKey = MakeKey(options.key);
    keys_->signer = MakeCertificate("Pellvane test signer", keys_->signerKey, keys_->root, keys_->rootKey,
                                    options.notBefore, options.notAfter, options.signerIsCa, 2);
    // A failed key generation shows up here as a missing certificate.
    if (!keys_->root || !keys_->signer) throw std::runtime_error("test certificates not made");
    if (options.stamp != Stamp::None) MakeTimeStampAuthority();
    // The OCSP response is signed once and stored, so every Sign call staples the same bytes.
    if (options.ocsp != Stapled::None)
        keys_->ocsp = OcspResponse(keys_->signer, keys_->root, keys_->rootKey,
                                   options.ocsp == Stapled::Revoked, options.revokedAt);
}

cTestSigner::~cTestSigner() = default;

Bytes cTestSigner::Sign(const Bytes& claim) const {
    // These are the COSE algorithm identifiers: -7 for ES256, -37 for PS256 and -8 for EdDSA.
    const int algorithm = options_.key == KeyKind::Ec ? -7 : options_.key == KeyKind::Rsa ? -37 : -8;
    Bytes header;
    // The protected header is a map with one entry for alg (label 1), or two entries when x5chain
    // (label 33) is added.
    AppendCborHead(header, 5, options_.withX5chain ? 2 : 1);
    AppendCborHead(header, 0, 1);
    // A CBOR negative integer stores -1 - n under major type 1. For example, ES256's -7 is written
    // as 6.
    AppendCborHead(header, 1, static_cast<uint64_t>(-1 - algorithm));
    if (options_.withX5chain) {
        AppendCborHead(header, 0, 33);
        // The chain lists the signer's DER first and then the root's, as two byte strings in an
        // array.
        const Bytes chain = CborArray({CborBytes(Der(keys_->signer)), CborBytes(Der(keys_->root))});
        header.insert(header.end(), chain.begin(), chain.end());
    }
    // Sig_structure with an empty external AAD and the claim as payload; the claim itself is left
    // out of the COSE_Sign1, which carries a null payload.
    const Bytes toBeSigned =
        CborArray({CborText("Signature1"), CborBytes(header), CborBytes({}), CborBytes(claim)});
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_PKEY_CTX* keyContext = nullptr;
    const EVP_MD* digest = options_.key == KeyKind::Ed25519 ? nullptr : EVP_sha256();
    // For RSA, keyContext receives the key context so that PSS padding can be set before signing.
    EVP_DigestSignInit(context, &keyContext, digest, nullptr, keys_->signerKey);
    if (options_.key == KeyKind::Rsa) {
        EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING);
        // A salt as long as the digest (32 bytes for SHA-256) is what PS256 expects.
        EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST);
    }
    size_t length = 0;
    // The first call with a null buffer returns the maximum length. The second call signs, and the
    // resize trims to the actual length.
    EVP_DigestSign(context, nullptr, &length, toBeSigned.data(), toBeSigned.size());
    Bytes signature(length);
    EVP_DigestSign(context, signature.data(), &length, toBeSigned.data(), toBeSigned.size());
    signature.resize(length);
    EVP_MD_CTX_free(context);
    // OpenSSL returns ECDSA as DER, but COSE wants raw r||s, so ES256 signatures are converted to
    // 64 bytes.
    if (options_.key == KeyKind::Ec) signature = EcdsaToRaw(signature);
    Bytes sign1{0xD2};
    std::vector<std::pair<std::string, Bytes>> unprotectedEntries;
    if (options_.stamp != Stamp::None) {
        // v1 stamps the claim, v2 the signature; both in the four-element countersignature structure.
        const Bytes& stampedPayload = options_.claimVersion == 1 ? claim : signature;
        Bytes stamped = CborArray(
            {CborText("CounterSignature"), CborBytes(header), CborBytes({}), CborBytes(stampedPayload)});
        // Flipping the last bit of the countersignature structure makes the token's imprint cover
        // bytes that the verifier will not rebuild.
        if (options_.stamp == Stamp::OverOtherBytes) stamped.back() ^= 0x01;
        const Bytes response = TimeStampResponse(stamped, keys_->tsa, keys_->tsaKey, options_.stampTime);
        // For v1, the unprotected header carries the whole TimeStampResp. For v2, only its token
        // goes in.
        const Bytes value = options_.claimVersion == 1 ? response : TokenOf(response);
        unprotectedEntries.emplace_back(
            options_.claimVersion == 1 ? "sigTst" : "sigTst2",
            CborMap({{"tstTokens", CborArray({CborMap({{"val", CborBytes(value)}})})}}));
    }
    if (options_.ocsp != Stapled::None)
        unprotectedEntries.emplace_back("rVals",
                                        CborMap({{"ocspVals", CborArray({CborBytes(keys_->ocsp)})}}));
    Bytes unprotectedHeader = CborMap(unprotectedEntries);
    // The COSE_Sign1 array holds the protected header as a byte string, the unprotected map, CBOR
    // null (0xF6) for the detached payload, and the signature. It is placed after the 0xD2 tag
    // byte.
    const Bytes body = CborArray({CborBytes(header), unprotectedHeader, {0xF6}, CborBytes(signature)});
    sign1.insert(sign1.end(), body.begin(), body.end());
    return sign1;
}

// An RSA key for the authority: its signatures keep one length, so that the built file's size
// settles.
void cTestSigner::MakeTimeStampAuthority() {
    // The TSA root uses EC like the signer's root; only the authority's own key is RSA.
    keys_->tsaRootKey = MakeKey(KeyKind::Ec);
    keys_->tsaRoot = MakeCertificate("Pellvane test TSA root", keys_->tsaRootKey, nullptr, keys_->tsaRootKey,
                                     1600000000, 2000000000, true, 3);
    keys_->tsaKey = MakeKey(KeyKind::Rsa);
    // A non-CA certificate whose extended key usage is a critical timeStamping value, as RFC 3161
    // requires of a TSA.
    keys_->tsa = MakeCertificate("Pellvane test TSA", keys_->tsaKey, keys_->tsaRoot, keys_->tsaRootKey,
                                 1600000000, 2000000000, false, 4, "critical,timeStamping");
}

// Writes tsa-root.pem into the folder. The TSA root only exists when the options asked for a
// stamp.
std::string cTestSigner::WriteTimeStampRoot(const std::filesystem::path& folder) const {
    const std::string path = (folder / "tsa-root.pem").string();
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_X509(file, keys_->tsaRoot);
    std::fclose(file);
    return path;
}

// Writes root.pem into the folder; calling it again with the same folder writes over the same
// path.
std::string cTestSigner::WriteRoot(const std::filesystem::path& folder) const {
    const std::string path = (folder / "root.pem").string();
    FILE* file = std::fopen(path.c_str(), "w");
    PEM_write_X509(file, keys_->root);
    std::fclose(file);
    return path;
}

} // namespace pellvane::provenance::testing
