#pragma once
// Hashes of bytes as sha256sum and md5sum print them, fed piece by piece so that a file's bytes
// are hashed in the same pass that reads them.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace pellvane {

enum class HashKind { Sha256, Md5 };

class cByteDigest {
  public:
    explicit cByteDigest(HashKind kind);
    cByteDigest(cByteDigest&&) noexcept;
    cByteDigest& operator=(cByteDigest&&) noexcept;
    ~cByteDigest();

    void Add(std::span<const uint8_t> bytes);
    // The digest of everything added, as lower-case hexadecimal; "" when the library failed.
    std::string FinishHex();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The digest of the bytes as lower-case hexadecimal; "" when the library fails.
std::string HashHex(HashKind kind, std::span<const uint8_t> bytes);

} // namespace pellvane
