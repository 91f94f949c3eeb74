/*
 * Wraps OpenSSL for the verifier's cryptography: COSE signature checks, digests that skip excluded
 * byte ranges, loading trust files into X509 stores, judging a signing chain, RFC 3161 time-stamp
 * tokens and stapled OCSP responses. LoadTrust builds the TrustMaterial that CheckSigner and
 * CheckTimeStamp then read. CheckTimeStamp also writes its verification time into the parameters
 * of the anchor stores it is given, so that time stays on those stores. Every OpenSSL object is
 * owned by a unique_ptr with the matching free function. Failures are returned as false, empty or
 * unset values and never as exceptions.
 */
#include "provenance/Crypto.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ocsp.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/rsa.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace pellvane::provenance {

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so each pointer alias below releases
// its object with the right call.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using EcdsaSigPtr = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using TsRespPtr = std::unique_ptr<TS_RESP, Deleter<TS_RESP, TS_RESP_free>>;
using TstInfoPtr = std::unique_ptr<TS_TST_INFO, Deleter<TS_TST_INFO, TS_TST_INFO_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), decltype([](STACK_OF(X509) * s) { sk_X509_free(s); })>;

// The family selects the key type and padding. The bits select the digest, and Ed25519 has 0
// because it takes no separate digest.
struct CoseAlgorithm {
    int64_t id;
    const char* name;
    enum { Ecdsa, Pss, EdDsa } family;
    int bits;
};
constexpr std::array<CoseAlgorithm, 7> kCoseAlgorithms{{{-7, "ES256", CoseAlgorithm::Ecdsa, 256},
                                                        {-35, "ES384", CoseAlgorithm::Ecdsa, 384},
                                                        {-36, "ES512", CoseAlgorithm::Ecdsa, 512},
                                                        {-37, "PS256", CoseAlgorithm::Pss, 256},
                                                        {-38, "PS384", CoseAlgorithm::Pss, 384},
                                                        {-39, "PS512", CoseAlgorithm::Pss, 512},
                                                        {-8, "Ed25519", CoseAlgorithm::EdDsa, 0}}};

const CoseAlgorithm* FindAlgorithm(int64_t id) {
    for (const auto& algorithm : kCoseAlgorithms)
        if (algorithm.id == id) return &algorithm;
    return nullptr;
}

const EVP_MD* DigestOfBits(int bits) {
    return bits == 256 ? EVP_sha256() : bits == 384 ? EVP_sha384() : bits == 512 ? EVP_sha512() : nullptr;
}

const EVP_MD* DigestByName(std::string_view name) {
    if (name == "sha256") return EVP_sha256();
    if (name == "sha384") return EVP_sha384();
    if (name == "sha512") return EVP_sha512();
    return nullptr;
}

// COSE carries ECDSA signatures as r||s; OpenSSL wants DER.
std::vector<uint8_t> EcdsaToDer(std::span<const uint8_t> raw) {
    // r and s must have equal length, so an odd or empty input is rejected. For example, a 64-byte
    // P-256 signature splits into a 32-byte r and a 32-byte s.
    if (raw.empty() || raw.size() % 2 != 0) return {};
    const size_t half = raw.size() / 2;
    EcdsaSigPtr sig(ECDSA_SIG_new());
    BIGNUM* r = BN_bin2bn(raw.data(), static_cast<int>(half), nullptr);
    BIGNUM* s = BN_bin2bn(raw.data() + half, static_cast<int>(half), nullptr);
    // ECDSA_SIG_set0 takes r and s only when it succeeds, so on any failure both are freed here.
    // BN_free accepts null.
    if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
        BN_free(r);
        BN_free(s);
        return {};
    }
    const int length = i2d_ECDSA_SIG(sig.get(), nullptr);
    std::vector<uint8_t> der(static_cast<size_t>(std::max(length, 0)));
    unsigned char* out = der.data();
    // The first i2d call only measures the size and the second writes the bytes; a length mismatch
    // gives an empty result.
    if (length <= 0 || i2d_ECDSA_SIG(sig.get(), &out) != length) return {};
    return der;
}

std::string NameText(const X509_NAME* name) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // RFC 2253 form with ESC_MSB cleared, so UTF-8 bytes in names are kept instead of being
    // escaped. A printing failure gives "".
    if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return length > 0 ? std::string(data, static_cast<size_t>(length)) : std::string();
}

std::string AsnTimeText(const ASN1_TIME* time) {
    std::tm tm{};
    // A null time or one that does not convert gives "" rather than a made-up date.
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string Hex(std::span<const uint8_t> bytes) {
    // Writes two lower-case digits per byte, so the text is always twice the byte count.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

std::vector<uint8_t> Der(X509* cert) {
    const int length = i2d_X509(cert, nullptr);
    // An encoding failure leaves an empty vector.
    std::vector<uint8_t> der(static_cast<size_t>(std::max(length, 0)));
    unsigned char* out = der.data();
    if (length > 0) i2d_X509(cert, &out);
    return der;
}

std::string ReadFile(const std::string& path) {
    // A missing or unreadable file reads as an empty string and so yields no certificates, without
    // an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<X509Ptr> ReadPemCertificates(const std::string& path) {
    std::vector<X509Ptr> certs;
    const std::string text = ReadFile(path);
    BioPtr bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
    // Reads certificates until the first block that is not one, so any text after a malformed
    // block is ignored.
    while (bio) {
        X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
        if (!cert) break;
        certs.emplace_back(cert);
    }
    return certs;
}

std::vector<std::string> ReadUsages(const std::string& path) {
    std::vector<std::string> oids;
    std::istringstream lines(ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        // Spaces, tabs and carriage returns are removed anywhere in the line, not just at its
        // ends.
        line.erase(std::remove_if(line.begin(), line.end(),
                                  [](char c) { return c == ' ' || c == '\r' || c == '\t'; }),
                   line.end());
        // Blank lines and lines starting with "//" are skipped; every other line is taken as one
        // OID.
        if (!line.empty() && line.rfind("//", 0) != 0) oids.push_back(line);
    }
    return oids;
}

std::string ObjectText(const ASN1_OBJECT* object) {
    char text[128];
    // The final argument 1 asks for the dotted numeric form, so the usages file must list OIDs as
    // numbers, not names.
    const int length = OBJ_obj2txt(text, sizeof text, object, 1);
    // OBJ_obj2txt returns the full length even when it was truncated, so the copy is clamped to
    // what fits in the buffer.
    return length > 0 ? std::string(text, static_cast<size_t>(std::min<int>(length, sizeof text - 1)))
                      : std::string();
}

} // namespace

X509Ptr ParseCertificate(std::span<const uint8_t> der) {
    const unsigned char* in = der.data();
    X509Ptr cert(d2i_X509(nullptr, &in, static_cast<long>(der.size())));
    // Trailing bytes after the DER certificate are rejected, so the certificate must fill the
    // input exactly.
    if (cert && in != der.data() + der.size()) return nullptr;
    return cert;
}

CertificateSummary Summarize(X509* cert) {
    CertificateSummary summary;
    summary.subject = NameText(X509_get_subject_name(cert));
    summary.issuer = NameText(X509_get_issuer_name(cert));
    summary.notBefore = AsnTimeText(X509_get0_notBefore(cert));
    summary.notAfter = AsnTimeText(X509_get0_notAfter(cert));
    // BN_bn2hex writes upper-case digits, unlike Hex, which the fingerprint uses.
    if (BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr)) {
        if (char* hex = BN_bn2hex(serial)) {
            summary.serial = hex;
            OPENSSL_free(hex);
        }
        BN_free(serial);
    }
    const auto der = Der(cert);
    if (auto digest = HashBytes("sha256", der)) summary.sha256 = Hex(*digest);
    return summary;
}

std::string IsoTime(std::time_t time) {
    std::tm tm{};
    // Converts as UTC, matching the trailing Z.
    gmtime_r(&time, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

std::string CoseAlgorithmName(int64_t algorithm) {
    const auto* found = FindAlgorithm(algorithm);
    return found ? found->name : "";
}

bool VerifyCoseSignature(int64_t algorithm, X509* signer, std::span<const uint8_t> toBeSigned,
                         std::span<const uint8_t> signature) {
    const auto* found = FindAlgorithm(algorithm);
    // Unknown COSE algorithm ids and a missing certificate both simply fail.
    if (!found || !signer) return false;
    PkeyPtr key(X509_get_pubkey(signer));
    MdCtxPtr context(EVP_MD_CTX_new());
    if (!key || !context) return false;
    EVP_PKEY_CTX* keyContext = nullptr;
    const EVP_MD* digest = found->family == CoseAlgorithm::EdDsa ? nullptr : DigestOfBits(found->bits);
    const int keyType = EVP_PKEY_get_base_id(key.get());
    // The key must match the algorithm family, so an RSA key cannot pass an ES256 check. PSS
    // accepts both plain RSA and RSA-PSS keys.
    const bool keyFits = found->family == CoseAlgorithm::Ecdsa ? keyType == EVP_PKEY_EC
                         : found->family == CoseAlgorithm::Pss
                             ? keyType == EVP_PKEY_RSA || keyType == EVP_PKEY_RSA_PSS
                             : keyType == EVP_PKEY_ED25519;
    // Ed25519 is given a null digest, which OpenSSL requires for one-shot EdDSA.
    if (!keyFits || EVP_DigestVerifyInit(context.get(), &keyContext, digest, nullptr, key.get()) != 1)
        return false;
    // PSS is set with a salt length equal to the digest length and MGF1 over the same digest, for
    // example SHA-384 for PS384.
    if (found->family == CoseAlgorithm::Pss &&
        (EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PSS_PADDING) != 1 ||
         EVP_PKEY_CTX_set_rsa_pss_saltlen(keyContext, RSA_PSS_SALTLEN_DIGEST) != 1 ||
         EVP_PKEY_CTX_set_rsa_mgf1_md(keyContext, digest) != 1))
        return false;
    std::vector<uint8_t> der;
    if (found->family == CoseAlgorithm::Ecdsa) {
        // Raw r||s must be exactly twice the key size in bytes. For example, P-256 needs 2*32 = 64
        // bytes, and P-521 needs 2*((521+7)/8) = 132.
        if (signature.size() != 2 * static_cast<size_t>((EVP_PKEY_get_bits(key.get()) + 7) / 8)) return false;
        der = EcdsaToDer(signature);
        // The span now points at the local DER buffer, which stays alive until the verify call.
        signature = der;
    }
    // One-shot verification serves all three families, which Ed25519 requires.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(), toBeSigned.data(),
                            toBeSigned.size()) == 1;
}

std::optional<std::vector<uint8_t>> HashBytes(std::string_view algorithm, std::span<const uint8_t> bytes) {
    return HashRanges(algorithm, bytes, {});
}

std::optional<std::vector<uint8_t>> HashRanges(std::string_view algorithm, std::span<const uint8_t> bytes,
                                               const std::vector<std::pair<int64_t, int64_t>>& excluded) {
    const EVP_MD* md = DigestByName(algorithm);
    MdCtxPtr context(EVP_MD_CTX_new());
    if (!md || !context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1) return std::nullopt;
    // Ranges are (start, length) pairs sorted by start. For example, with 100 bytes and
    // {(10,5),(12,10)}, bytes 0–9 are hashed, the position moves to 15 and then to 22, and bytes
    // 22–99 are hashed.
    auto sorted = excluded;
    std::sort(sorted.begin(), sorted.end());
    int64_t at = 0;
    const int64_t size = static_cast<int64_t>(bytes.size());
    for (const auto& [start, length] : sorted) {
        const int64_t from = std::clamp<int64_t>(start, 0, size);
        if (from > at) EVP_DigestUpdate(context.get(), bytes.data() + at, static_cast<size_t>(from - at));
        // max keeps overlapping ranges from moving backwards. A length running past the end is
        // capped at the end, which also avoids overflowing from + length.
        at = std::max(at, std::clamp<int64_t>(length > size - from ? size : from + length, 0, size));
    }
    if (at < size) EVP_DigestUpdate(context.get(), bytes.data() + at, static_cast<size_t>(size - at));
    std::vector<uint8_t> digest(static_cast<size_t>(EVP_MD_get_size(md)));
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1) return std::nullopt;
    digest.resize(length);
    return digest;
}

TrustMaterial LoadTrust(const TrustSettings& settings) {
    TrustMaterial trust;
    trust.anchors.reset(X509_STORE_new());
    trust.timeStampAnchors.reset(X509_STORE_new());
    for (const auto& file : settings.anchorFiles) {
        for (auto& cert : ReadPemCertificates(file))
            trust.hasAnchors |= X509_STORE_add_cert(trust.anchors.get(), cert.get()) == 1;
        // Each file is listed as a source even when it yielded no certificates.
        trust.sources.push_back(file);
    }
    for (const auto& file : settings.allowedFiles) {
        for (auto& cert : ReadPemCertificates(file))
            trust.allowed.push_back(Der(cert.get()));
        trust.sources.push_back(file);
    }
    for (const auto& file : settings.timeStampAnchorFiles) {
        for (auto& cert : ReadPemCertificates(file))
            trust.hasTimeStampAnchors |= X509_STORE_add_cert(trust.timeStampAnchors.get(), cert.get()) == 1;
        trust.sources.push_back(file);
    }
    if (!settings.configFile.empty()) {
        trust.acceptedUsages = ReadUsages(settings.configFile);
        trust.sources.push_back(settings.configFile);
    }
    return trust;
}

namespace {

// The signing certificate's own profile (C2PA "Certificate Profile"): a signing key, not a CA, an
// accepted extended key usage.
std::string ProfileProblem(X509* cert, const std::vector<std::string>& acceptedUsages) {
    const uint32_t flags = X509_get_extension_flags(cert);
    if (flags & EXFLAG_INVALID) return "the certificate's extensions do not decode";
    // A certificate counts as a CA only when both X509_check_ca and the CA flag say so.
    if (X509_check_ca(cert) != 0 && (flags & EXFLAG_CA)) return "the signing certificate is a CA certificate";
    // Key usage is checked only when the extension is present; a certificate without one passes
    // this test.
    if ((flags & EXFLAG_KUSAGE) && !(X509_get_key_usage(cert) & KU_DIGITAL_SIGNATURE))
        return "the key usage does not include digitalSignature";
    // Extended key usage is checked only when an accepted list was configured and the certificate
    // carries the extension. Either one missing passes.
    if (!acceptedUsages.empty() && (flags & EXFLAG_XKUSAGE)) {
        auto* usages =
            static_cast<EXTENDED_KEY_USAGE*>(X509_get_ext_d2i(cert, NID_ext_key_usage, nullptr, nullptr));
        bool accepted = false;
        for (int i = 0; usages && i < sk_ASN1_OBJECT_num(usages); ++i)
            accepted |= std::find(acceptedUsages.begin(), acceptedUsages.end(),
                                  ObjectText(sk_ASN1_OBJECT_value(usages, i))) != acceptedUsages.end();
        sk_ASN1_OBJECT_pop_free(usages, ASN1_OBJECT_free);
        if (!accepted) return "no accepted extended key usage";
    }
    return {};
}

bool ChainsToAnchor(const std::vector<X509Ptr>& chain, X509_STORE* anchors) {
    CertStackPtr intermediates(sk_X509_new_null());
    // chain[0] is the signer and the rest go in as untrusted intermediates. Callers must pass a
    // non-empty chain; CheckSigner checks this first.
    for (size_t i = 1; i < chain.size(); ++i)
        sk_X509_push(intermediates.get(), chain[i].get());
    StoreCtxPtr context(X509_STORE_CTX_new());
    if (!context ||
        X509_STORE_CTX_init(context.get(), anchors, chain.front().get(), intermediates.get()) != 1)
        return false;
    // Validity is judged on its own, at the validation time; usages by the profile above.
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    // PARTIAL_CHAIN lets an anchor that is itself an intermediate end the chain.
    X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME | X509_V_FLAG_PARTIAL_CHAIN);
    X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_ANY);
    return X509_verify_cert(context.get()) == 1;
}

} // namespace

SignerCheck CheckSigner(const std::vector<X509Ptr>& chain, const TrustMaterial& trust,
                        std::time_t validationTime) {
    SignerCheck check;
    if (chain.empty()) {
        check.profileValid = false;
        check.profileProblem = "no certificate";
        return check;
    }
    X509* signer = chain.front().get();
    check.profileProblem = ProfileProblem(signer, trust.acceptedUsages);
    check.profileValid = check.profileProblem.empty();
    std::time_t at = validationTime;
    // Expiry is judged against the validation time and recorded whatever the trust result.
    check.expired = X509_cmp_time(X509_get0_notAfter(signer), &at) < 0;
    check.notYetValid = X509_cmp_time(X509_get0_notBefore(signer), &at) > 0;
    const auto der = Der(signer);
    // An exact match in the allowed list is trusted before any anchors are tried, and needs no
    // chain.
    if (std::find(trust.allowed.begin(), trust.allowed.end(), der) != trust.allowed.end()) {
        check.trust = SignerTrust::Trusted;
        check.trustSource = "allowed list";
    } else if (trust.hasAnchors && ChainsToAnchor(chain, trust.anchors.get())) {
        check.trust = SignerTrust::Trusted;
        check.trustSource = "trust anchors";
    }
    return check;
}

namespace {

Pkcs7Ptr ReadToken(std::span<const uint8_t> bytes) {
    const unsigned char* in = bytes.data();
    // Accepts either a full time-stamp response or a bare token. The token from a response is
    // copied because the response owns it and is freed at the end of this block.
    if (TsRespPtr response{d2i_TS_RESP(nullptr, &in, static_cast<long>(bytes.size()))}) {
        PKCS7* token = TS_RESP_get_token(response.get());
        return Pkcs7Ptr(token ? PKCS7_dup(token) : nullptr);
    }
    in = bytes.data();
    return Pkcs7Ptr(d2i_PKCS7(nullptr, &in, static_cast<long>(bytes.size())));
}

bool TokenChains(PKCS7* token, X509_STORE* anchors, std::time_t at) {
    using VerifyCtxPtr = std::unique_ptr<TS_VERIFY_CTX, Deleter<TS_VERIFY_CTX, TS_VERIFY_CTX_free>>;
    VerifyCtxPtr context(TS_VERIFY_CTX_new());
    if (!context || !anchors) return false;
    // The verify context takes ownership of the store and frees it, so an extra reference keeps
    // the caller's store alive.
    X509_STORE_up_ref(anchors);
    TS_VERIFY_CTX_set_store(context.get(), anchors);
    // The time is set on the store's own parameters, so it stays on that store after this call.
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(anchors), at);
    // Only the signature and its chain are checked here; CheckTimeStamp compares the message
    // imprint itself.
    TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_SIGNATURE);
    return TS_RESP_verify_token(context.get(), token) == 1;
}

} // namespace

TimeStampCheck CheckTimeStamp(std::span<const uint8_t> bytes, std::span<const uint8_t> stampedData,
                              const TrustMaterial& trust) {
    TimeStampCheck check;
    Pkcs7Ptr token = ReadToken(bytes);
    if (!token) return check;
    TstInfoPtr info(PKCS7_to_TS_TST_INFO(token.get()));
    if (!info) return check;
    // parsed is true once the token info decodes, even if the time, imprint or signature checks
    // then fail.
    check.parsed = true;
    std::tm tm{};
    // When the time does not convert, check.time keeps its default and is still used as the chain
    // time below.
    if (ASN1_TIME_to_tm(TS_TST_INFO_get_time(info.get()), &tm) == 1) check.time = timegm(&tm);
    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(info.get());
    const X509_ALGOR* algorithm = TS_MSG_IMPRINT_get_algo(imprint);
    const ASN1_OCTET_STRING* digest = TS_MSG_IMPRINT_get_msg(imprint);
    const EVP_MD* md = EVP_get_digestbyobj(algorithm->algorithm);
    std::array<uint8_t, EVP_MAX_MD_SIZE> computed{};
    unsigned int length = 0;
    // The stamped data is hashed with the algorithm the token names. A digest OpenSSL does not
    // know leaves imprintMatches unset.
    if (md && EVP_Digest(stampedData.data(), stampedData.size(), computed.data(), &length, md, nullptr) == 1)
        check.imprintMatches =
            static_cast<int>(length) == ASN1_STRING_length(digest) &&
            std::equal(computed.begin(), computed.begin() + length, ASN1_STRING_get0_data(digest));
    // The token's own signature first, with the certificates it carries; then its chain.
    STACK_OF(X509)* signers = PKCS7_get0_signers(token.get(), nullptr, 0);
    if (signers && sk_X509_num(signers) > 0)
        check.authority = NameText(X509_get_subject_name(sk_X509_value(signers, 0)));
    sk_X509_free(signers);
    // NOVERIFY checks the signature with the token's own certificates but skips the chain, which
    // TokenChains judges next.
    check.signatureValid = PKCS7_verify(token.get(), nullptr, nullptr, nullptr, nullptr, PKCS7_NOVERIFY) == 1;
    check.trusted =
        check.signatureValid && (TokenChains(token.get(), trust.timeStampAnchors.get(), check.time) ||
                                 TokenChains(token.get(), trust.anchors.get(), check.time));
    check.trustListGiven = trust.hasTimeStampAnchors;
    // Clears OpenSSL's error queue so failures here do not carry over to later calls.
    ERR_clear_error();
    return check;
}

namespace {

using OcspResponsePtr = std::unique_ptr<OCSP_RESPONSE, Deleter<OCSP_RESPONSE, OCSP_RESPONSE_free>>;
using OcspBasicPtr = std::unique_ptr<OCSP_BASICRESP, Deleter<OCSP_BASICRESP, OCSP_BASICRESP_free>>;
using OcspIdPtr = std::unique_ptr<OCSP_CERTID, Deleter<OCSP_CERTID, OCSP_CERTID_free>>;

bool Before(const ASN1_TIME* time, std::time_t at) {
    std::time_t moment = at;
    // A missing time is never before anything.
    return time && X509_cmp_time(time, &moment) < 0;
}

// The response's signature by the issuer, or by a responder certificate the issuer signed.
bool SignedByIssuer(OCSP_BASICRESP* basic, X509* issuer, std::time_t at) {
    X509StorePtr store(X509_STORE_new());
    // The issuer is the only certificate in the store, and PARTIAL_CHAIN lets it serve as the
    // anchor.
    if (!store || X509_STORE_add_cert(store.get(), issuer) != 1) return false;
    X509_VERIFY_PARAM_set_time(X509_STORE_get0_param(store.get()), at);
    X509_VERIFY_PARAM_set_flags(X509_STORE_get0_param(store.get()), X509_V_FLAG_PARTIAL_CHAIN);
    CertStackPtr issuers(sk_X509_new_null());
    sk_X509_push(issuers.get(), issuer);
    // The first call treats the issuer as trusted for a response it signed directly. The second
    // verifies a responder certificate through the store back to the issuer.
    return OCSP_basic_verify(basic, issuers.get(), store.get(), OCSP_TRUSTOTHER) == 1 ||
           OCSP_basic_verify(basic, issuers.get(), store.get(), 0) == 1;
}

RevocationCheck Unusable(std::string why) {
    return {Revocation::Unusable, std::move(why)};
}

} // namespace

RevocationCheck CheckStapledOcsp(std::span<const uint8_t> bytes, const std::vector<X509Ptr>& chain,
                                 std::time_t validationTime) {
    RevocationCheck check;
    const unsigned char* in = bytes.data();
    OcspResponsePtr response(d2i_OCSP_RESPONSE(nullptr, &in, static_cast<long>(bytes.size())));
    // chain[1] is taken as the signer's issuer, so a chain with only the signer cannot be checked.
    if (chain.size() < 2) return Unusable("no issuer certificate to check it with");
    if (!response || OCSP_response_status(response.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL)
        return Unusable("the response does not decode or reports no success");
    OcspBasicPtr basic(OCSP_response_get1_basic(response.get()));
    X509* signer = chain[0].get();
    X509* issuer = chain[1].get();
    if (!basic || !SignedByIssuer(basic.get(), issuer, validationTime)) {
        ERR_clear_error();
        return Unusable("the response is not signed by the certificate's issuer");
    }
    // OCSP certificate ids are built with SHA-1 here, so a response that identifies the
    // certificate another way is not matched.
    OcspIdPtr id(OCSP_cert_to_id(EVP_sha1(), signer, issuer));
    int status = 0, reason = 0;
    ASN1_GENERALIZEDTIME *revoked = nullptr, *thisUpdate = nullptr, *nextUpdate = nullptr;
    if (!id || OCSP_resp_find_status(basic.get(), id.get(), &status, &reason, &revoked, &thisUpdate,
                                     &nextUpdate) != 1)
        return Unusable("the response says nothing about the signing certificate");
    // A revocation counts only if it is dated at or before the validation time; adding one second
    // makes Before mean at or before. A later revocation falls through to the currency test below.
    if (status == V_OCSP_CERTSTATUS_REVOKED && Before(revoked, validationTime + 1)) {
        check.state = Revocation::Revoked;
        check.detail = "revoked at " + AsnTimeText(revoked);
    } else if (status == V_OCSP_CERTSTATUS_UNKNOWN) {
        check.state = Revocation::Unknown;
        check.detail = "the responder does not know the certificate";
    } else if (!Before(thisUpdate, validationTime + 1) ||
               (nextUpdate && Before(nextUpdate, validationTime))) {
        check.detail = "the response was not current at the validation time";
    } else {
        check.state = Revocation::Good;
        check.detail = "not revoked";
    }
    return check;
}

} // namespace pellvane::provenance
