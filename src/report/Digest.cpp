/*
 * Computes file digests: the whole file's SHA-256 and MD5 with its size, a SHA-256 over one byte
 * range, and hex digests of bytes in memory. Both file functions stream through FeedStream in 64
 * KiB blocks, feeding each block to every digest so the file is read once. An open, read, range or
 * digest failure gives nullopt, never a partial result.
 */
#include "report/Digest.h"

#include "base/ByteDigest.h"

#include <array>
#include <fstream>
#include <vector>

namespace pellvane::report {
namespace {

HashKind KindOf(DigestKind kind) {
    // Every kind other than Sha256 maps to MD5.
    return kind == DigestKind::Sha256 ? HashKind::Sha256 : HashKind::Md5;
}

// Feeds up to `limit` bytes of the stream to every digest; the number of bytes read.
uint64_t FeedStream(std::istream& stream, uint64_t limit, std::span<cByteDigest* const> digests) {
    std::vector<uint8_t> block(1 << 16);
    uint64_t total = 0;
    // Stops at the limit, or when the stream has failed or reached its end.
    while (total < limit && stream) {
        const auto wanted = static_cast<std::streamsize>(std::min<uint64_t>(block.size(), limit - total));
        stream.read(reinterpret_cast<char*>(block.data()), wanted);
        const std::streamsize got = stream.gcount();
        // A read that delivered nothing ends the loop, so an empty file gives a total of 0.
        if (got <= 0) break;
        for (cByteDigest* digest : digests)
            digest->Add(std::span(block).first(static_cast<size_t>(got)));
        total += static_cast<uint64_t>(got);
    }
    return total;
}

} // namespace

std::string DigestHex(DigestKind kind, std::span<const uint8_t> bytes) {
    return HashHex(KindOf(kind), bytes);
}

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    cByteDigest sha256(HashKind::Sha256), md5(HashKind::Md5);
    const std::array<cByteDigest*, 2> digests{&sha256, &md5};
    FileIdentity identity;
    // UINT64_MAX means read to the end, so the size is the number of bytes actually read. bad()
    // separates a read error from the normal end-of-file stop.
    identity.size = FeedStream(stream, UINT64_MAX, digests);
    if (stream.bad()) return std::nullopt;
    identity.sha256 = sha256.FinishHex();
    identity.md5 = md5.FinishHex();
    // An empty hex string is taken as a digest failure.
    if (identity.sha256.empty() || identity.md5.empty()) return std::nullopt;
    return identity;
}

std::optional<std::string> ImageDataSha256(const std::filesystem::path& path, int64_t offset, int64_t size) {
    std::error_code error;
    const uintmax_t fileSize = std::filesystem::file_size(path, error);
    // The size is compared with the room left after the offset, not offset + size, so the sum
    // cannot overflow. For a 100-byte file with offset 90, a size of 20 exceeds 10 and gives
    // nullopt.
    if (error || offset < 0 || size <= 0 || static_cast<uintmax_t>(offset) > fileSize ||
        static_cast<uintmax_t>(size) > fileSize - static_cast<uintmax_t>(offset))
        return std::nullopt;
    std::ifstream stream(path, std::ios::binary);
    if (!stream || !stream.seekg(offset)) return std::nullopt;
    cByteDigest sha256(HashKind::Sha256);
    const std::array<cByteDigest*, 1> digests{&sha256};
    // A short read, such as from a file that shrank since file_size, gives nullopt.
    if (FeedStream(stream, static_cast<uint64_t>(size), digests) != static_cast<uint64_t>(size))
        return std::nullopt;
    std::string hex = sha256.FinishHex();
    if (hex.empty()) return std::nullopt;
    return hex;
}

} // namespace pellvane::report
