/*
 * Hashes bytes incrementally with an OpenSSL digest and returns the result as lowercase hex. The
 * constructor picks SHA-256 for HashKind::Sha256 and MD5 for any other kind. Add feeds bytes, then
 * FinishHex finalises the context. A failed step sets a sticky flag, so later calls do nothing and
 * FinishHex returns an empty string. HashHex runs all three steps for one span.
 */
#include "base/ByteDigest.h"

#include <array>

#include <openssl/evp.h>

namespace pellvane {

struct cByteDigest::State {
    struct ContextFree {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, ContextFree> context;
    bool failed = false;
};

cByteDigest::cByteDigest(HashKind kind) : state_(std::make_unique<State>()) {
    state_->context.reset(EVP_MD_CTX_new());
    const EVP_MD* algorithm = kind == HashKind::Sha256 ? EVP_sha256() : EVP_md5();
    // Failed when the context cannot be allocated or initialised.
    state_->failed = !state_->context || EVP_DigestInit_ex(state_->context.get(), algorithm, nullptr) != 1;
}

cByteDigest::cByteDigest(cByteDigest&&) noexcept = default;
cByteDigest& cByteDigest::operator=(cByteDigest&&) noexcept = default;
cByteDigest::~cByteDigest() = default;

void cByteDigest::Add(std::span<const uint8_t> bytes) {
    if (state_->failed || bytes.empty()) return;
    state_->failed = EVP_DigestUpdate(state_->context.get(), bytes.data(), bytes.size()) != 1;
}

std::string cByteDigest::FinishHex() {
    if (state_->failed) return "";
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // Set before finalising, so a second call returns an empty string even if this one succeeds.
    state_->failed = true; // a context is finished once
    if (EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) != 1) return "";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits a byte, high nibble first: 0x3c gives "3c".
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

std::string HashHex(HashKind kind, std::span<const uint8_t> bytes) {
    cByteDigest digest(kind);
    digest.Add(bytes);
    return digest.FinishHex();
}

} // namespace pellvane
