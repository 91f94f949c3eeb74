#pragma once
// The evidence of one examination: a file opened once, its bytes read once into one consistent
// snapshot and hashed in that same pass. Every layer reads the snapshot, never the path again, so
// that the hashes a report prints always describe the bytes that were judged. The file's size,
// modification time, device and inode are taken when it is opened and compared again once it
// has been examined: a file that changed meanwhile is named as such.

#include "base/Finding.h"

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

namespace pellvane {

// What tells one file with the same contents from another at a moment.
struct FileStamp {
    int64_t size = 0;
    int64_t modifiedNanoseconds = 0; // since 1970 UTC
    uint64_t device = 0;
    uint64_t inode = 0;
    // Times the codec reports besides, in seconds since 1970 UTC; not compared.
    int64_t changedSeconds = 0; // the status change
    int64_t accessedSeconds = 0;

    int64_t ModifiedSeconds() const;
};

enum class EvidenceState {
    Held,           // the bytes are held
    CannotOpen,     // the path could not be opened (OpenError tells why)
    NotRegularFile, // a folder, a named pipe, a device: never read
    TooLarge,       // over the file-size limit: never read
};

struct EvidenceLimits {
    int64_t maxFileBytes = 0; // larger files are refused unread
    // Bytes held in memory; a larger file is copied once into a private unnamed temporary file
    // that is mapped, so that nobody can change or cut what is being examined.
    int64_t residentBytes = 0;
};

// What tests inject: the open call (to count or fail opens), and a call between reading the
// bytes and comparing the file with them again (to change the file exactly then).
struct EvidenceSeams {
    std::function<int(const char* path, int flags)> open;
    std::function<void()> beforeRecheck;
};

class cEvidenceSnapshot {
  public:
    // Opens and reads the file at `path`. Never throws but for memory; a file that cannot be
    // read gives a snapshot in another state than Held, holding nothing.
    static std::shared_ptr<const cEvidenceSnapshot>
    OfFile(const std::string& path, const EvidenceLimits& limits, const EvidenceSeams& seams = {});
    // Bytes held in memory by the caller, named `name`; nothing is copied or written: the bytes must
    // outlive every holder of the snapshot. Bytes over `maxFileBytes` are refused unread.
    static std::shared_ptr<const cEvidenceSnapshot> OfBytes(std::span<const uint8_t> bytes, std::string name,
                                                            int64_t maxFileBytes);

    cEvidenceSnapshot() = default;
    cEvidenceSnapshot(const cEvidenceSnapshot&) = delete;
    cEvidenceSnapshot& operator=(const cEvidenceSnapshot&) = delete;
    ~cEvidenceSnapshot();

    EvidenceState State() const { return state_; }
    bool Held() const { return state_ == EvidenceState::Held; }
    int OpenError() const { return openError_; }      // errno of a failed open, else 0
    bool NamesFolder() const { return namesFolder_; } // a NotRegularFile that is a folder
    const std::string& Path() const { return path_; }
    bool FromMemory() const { return !before_.has_value(); }

    // The bytes examined: all of the file, unless it shrank while it was read.
    std::span<const uint8_t> Bytes() const { return bytes_; }
    // The file's size when it was opened (also when over the limit and not read).
    int64_t Size() const { return size_; }
    bool Complete() const { return static_cast<int64_t>(bytes_.size()) == size_; }
    // The file when it was opened; nothing for bytes from memory.
    const std::optional<FileStamp>& Before() const { return before_; }

    // Hashes of the bytes examined (of a file over the size limit: of all its bytes, read once
    // and not held); "" when nothing could be read.
    // A file read into memory is hashed on a thread of its own while the examination goes on;
    // these wait for it.
    const std::string& Sha256() const;
    const std::string& Md5() const;
    // The SHA-256 of `size` bytes at `offset` of the bytes examined; nothing when the range is
    // empty or does not lie inside them.
    std::optional<std::string> RangeSha256(int64_t offset, int64_t size) const;
    // Starts hashing that range on a thread of its own, for a caller that will ask for it later
    // and has other work meanwhile; RangeSha256 of the same range then waits for it.
    void HashRangeAhead(int64_t offset, int64_t size) const;

    // Compares the file with what it was when it was read: the finding
    // "evidence.changed-during-analysis" naming what changed, or nothing.
    std::optional<Finding> Recheck() const;

  private:
    bool ReadHeld(int fd, const EvidenceLimits& limits);
    void HashUnheld(int fd);
    bool ReadResident(int fd);
    uint8_t* HoldingMemory(size_t size);
    bool CopyToPrivateFile(int fd);
    void HashHeldBytes();
    void SettleHashes() const;

    EvidenceState state_ = EvidenceState::CannotOpen;
    int openError_ = 0;
    bool namesFolder_ = false;
    std::string path_;
    int fd_ = -1;
    int64_t size_ = 0;
    std::optional<FileStamp> before_;
    std::span<const uint8_t> bytes_;
    std::unique_ptr<uint8_t[]> memory_;
    void* mapping_ = nullptr;
    size_t mappingLength_ = 0;
    mutable std::string sha256_;
    mutable std::string md5_;
    std::function<void()> beforeRecheck_;
    // The hashes of the held bytes while they are computed; settled once, by whoever asks first.
    mutable std::future<std::array<std::string, 2>> pendingHashes_;
    mutable std::once_flag hashesSettled_;
    // A range hashed ahead: where it lies and its hash while it is computed.
    mutable std::mutex rangeMutex_;
    mutable std::optional<std::pair<int64_t, int64_t>> rangeAhead_;
    mutable std::shared_future<std::optional<std::string>> rangeHash_;
};

using EvidencePtr = std::shared_ptr<const cEvidenceSnapshot>;

} // namespace pellvane
