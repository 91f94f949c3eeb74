#include "base/EvidenceSnapshot.h"

#include "base/ByteDigest.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace pellvane {
namespace {

// Bytes read and hashed at a time: the hashes read each piece while it is still in the cache.
constexpr size_t kPieceBytes = size_t{1} << 20;

FileStamp StampOf(const struct stat& st) {
    FileStamp stamp;
    stamp.size = st.st_size;
    stamp.modifiedNanoseconds = int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.changedSeconds = st.st_ctim.tv_sec;
    stamp.accessedSeconds = st.st_atim.tv_sec;
    return stamp;
}

// Fills as much of `buffer` as the file holds from `offset`; the number of bytes read.
size_t ReadAt(int fd, std::span<uint8_t> buffer, int64_t offset) {
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n =
            ::pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    return true;
}

struct PairedDigests {
    cByteDigest sha256{HashKind::Sha256};
    cByteDigest md5{HashKind::Md5};
    void Add(std::span<const uint8_t> piece) {
        sha256.Add(piece);
        md5.Add(piece);
    }
};

// The codec's temporary folder: TEMP, else TMPDIR, else /tmp.
std::string TemporaryFolder() {
    for (const char* variable : {"TEMP", "TMPDIR"})
        if (const char* folder = std::getenv(variable); folder != nullptr && *folder != '\0') return folder;
    return "/tmp";
}

void CloseQuietly(int fd) {
    if (fd >= 0) ::close(fd);
}

std::string ChangedList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list.append(list.empty() ? "" : ", ").append(name);
    return list;
}

} // namespace

int64_t FileStamp::ModifiedSeconds() const {
    return modifiedNanoseconds >= 0 ? modifiedNanoseconds / 1'000'000'000
                                    : -((-modifiedNanoseconds + 999'999'999) / 1'000'000'000);
}

cEvidenceSnapshot::~cEvidenceSnapshot() {
    // The hashing thread reads the held bytes until it ends.
    if (pendingHashes_.valid()) pendingHashes_.wait();
    if (rangeHash_.valid()) rangeHash_.wait();
    if (mapping_ != nullptr) ::munmap(mapping_, mappingLength_);
    CloseQuietly(fd_);
}

EvidencePtr cEvidenceSnapshot::OfFile(const std::string& path, const EvidenceLimits& limits,
                                      const EvidenceSeams& seams) {
    auto snapshot = std::make_shared<cEvidenceSnapshot>();
    snapshot->path_ = path;
    snapshot->beforeRecheck_ = seams.beforeRecheck;
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; it changes nothing
    // for a regular file.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const int fd = seams.open ? seams.open(path.c_str(), kFlags) : ::open(path.c_str(), kFlags);
    if (fd < 0) {
        snapshot->openError_ = errno;
        // A folder or a socket that cannot be opened is still named for what it is.
        if (struct stat named{}; ::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            snapshot->state_ = EvidenceState::NotRegularFile;
            snapshot->namesFolder_ = S_ISDIR(named.st_mode);
        }
        return snapshot;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        snapshot->state_ = EvidenceState::NotRegularFile;
        snapshot->namesFolder_ = S_ISDIR(st.st_mode);
        CloseQuietly(fd);
        return snapshot;
    }
    snapshot->fd_ = fd;
    snapshot->before_ = StampOf(st);
    snapshot->size_ = st.st_size;
    if (st.st_size > limits.maxFileBytes) {
        // Never examined, but still identified: hashed as it is read, nothing held.
        snapshot->state_ = EvidenceState::TooLarge;
        snapshot->HashUnheld(fd);
        return snapshot;
    }
    snapshot->state_ = snapshot->ReadHeld(fd, limits) ? EvidenceState::Held : EvidenceState::CannotOpen;
    return snapshot;
}

EvidencePtr cEvidenceSnapshot::OfBytes(std::span<const uint8_t> bytes, std::string name,
                                       int64_t maxFileBytes) {
    auto snapshot = std::make_shared<cEvidenceSnapshot>();
    snapshot->path_ = std::move(name);
    snapshot->size_ = static_cast<int64_t>(bytes.size());
    snapshot->sha256_ = HashHex(HashKind::Sha256, bytes);
    snapshot->md5_ = HashHex(HashKind::Md5, bytes);
    // Bytes over the limit are identified, never examined.
    if (snapshot->size_ > maxFileBytes) {
        snapshot->state_ = EvidenceState::TooLarge;
        return snapshot;
    }
    snapshot->bytes_ = bytes;
    snapshot->state_ = EvidenceState::Held;
    return snapshot;
}

void cEvidenceSnapshot::HashUnheld(int fd) {
    std::vector<uint8_t> piece(kPieceBytes);
    PairedDigests digests;
    for (int64_t at = 0;;) {
        const size_t got = ReadAt(fd, piece, at);
        digests.Add(std::span(piece).first(got));
        at += static_cast<int64_t>(got);
        if (got < piece.size()) break;
    }
    sha256_ = digests.sha256.FinishHex();
    md5_ = digests.md5.FinishHex();
}

bool cEvidenceSnapshot::ReadHeld(int fd, const EvidenceLimits& limits) {
    if (size_ > limits.residentBytes && CopyToPrivateFile(fd)) return true;
    return ReadResident(fd);
}

// A file of a few megabytes is held in large pages where the system offers them: a thousand
// page faults of 4 KiB each cost more than reading the bytes.
constexpr size_t kLargePage = size_t{2} << 20;

uint8_t* cEvidenceSnapshot::HoldingMemory(size_t size) {
    if (size >= kLargePage) {
        const size_t length = (size + kLargePage - 1) / kLargePage * kLargePage + kLargePage;
        void* mapping = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping != MAP_FAILED) {
            mapping_ = mapping;
            mappingLength_ = length;
            auto* aligned = reinterpret_cast<uint8_t*>(
                (reinterpret_cast<uintptr_t>(mapping) + kLargePage - 1) / kLargePage * kLargePage);
            ::madvise(aligned, length - kLargePage, MADV_HUGEPAGE); // advice only: may be refused
            return aligned;
        }
    }
    memory_ = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(size, 1));
    return memory_.get();
}

// Reads the file into memory; the bytes held are then hashed beside the examination.
bool cEvidenceSnapshot::ReadResident(int fd) {
    uint8_t* const memory = HoldingMemory(static_cast<size_t>(size_));
    int64_t held = 0;
    while (held < size_) {
        const auto want = static_cast<size_t>(std::min<int64_t>(kPieceBytes, size_ - held));
        const size_t got = ReadAt(fd, std::span(memory + held, want), held);
        held += static_cast<int64_t>(got);
        if (got < want) break; // the file shrank while it was read: the rest is not there
    }
    bytes_ = {memory, static_cast<size_t>(held)};
    HashHeldBytes();
    return true;
}

// The held bytes never change, so a second thread can hash them while the picture is decoded;
// without a thread to spare they are hashed at once.
void cEvidenceSnapshot::HashHeldBytes() {
    const auto hash = [bytes = bytes_] {
        return std::array<std::string, 2>{HashHex(HashKind::Sha256, bytes), HashHex(HashKind::Md5, bytes)};
    };
    try {
        pendingHashes_ = std::async(std::launch::async, hash);
    } catch (const std::system_error&) {
        const std::array<std::string, 2> hashes = hash();
        sha256_ = hashes[0];
        md5_ = hashes[1];
    }
}

void cEvidenceSnapshot::SettleHashes() const {
    std::call_once(hashesSettled_, [this] {
        if (!pendingHashes_.valid()) return;
        std::array<std::string, 2> hashes = pendingHashes_.get();
        sha256_ = std::move(hashes[0]);
        md5_ = std::move(hashes[1]);
    });
}

const std::string& cEvidenceSnapshot::Sha256() const {
    SettleHashes();
    return sha256_;
}

const std::string& cEvidenceSnapshot::Md5() const {
    SettleHashes();
    return md5_;
}

// Copies the file, hashing each piece, into an unnamed temporary file that is then mapped: its
// pages stay out of the resident memory and no other process can reach it. False when no such
// file can be made or written; the caller then reads the file into memory instead.
bool cEvidenceSnapshot::CopyToPrivateFile(int fd) {
    const int copy = ::open(TemporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (copy < 0) return false;
    std::vector<uint8_t> piece(kPieceBytes);
    PairedDigests digests;
    int64_t held = 0;
    bool written = true;
    while (held < size_ && written) {
        const auto want = static_cast<size_t>(std::min<int64_t>(kPieceBytes, size_ - held));
        const size_t got = ReadAt(fd, std::span(piece).first(want), held);
        digests.Add(std::span(piece).first(got));
        written = WriteAll(copy, std::span(piece).first(got));
        held += static_cast<int64_t>(got);
        if (got < want) break;
    }
    void* mapping = written && held > 0
                        ? ::mmap(nullptr, static_cast<size_t>(held), PROT_READ, MAP_PRIVATE, copy, 0)
                        : MAP_FAILED;
    CloseQuietly(copy); // the mapping keeps the copy until it is unmapped
    if (mapping == MAP_FAILED) return false;
    mapping_ = mapping;
    mappingLength_ = static_cast<size_t>(held);
    bytes_ = {static_cast<const uint8_t*>(mapping), mappingLength_};
    sha256_ = digests.sha256.FinishHex();
    md5_ = digests.md5.FinishHex();
    return true;
}

std::optional<std::string> cEvidenceSnapshot::RangeSha256(int64_t offset, int64_t size) const {
    {
        const std::lock_guard lock(rangeMutex_);
        if (rangeAhead_ == std::pair{offset, size}) return rangeHash_.get();
    }
    const auto held = static_cast<int64_t>(bytes_.size());
    if (offset < 0 || size <= 0 || offset > held || size > held - offset) return std::nullopt;
    return HashHex(HashKind::Sha256, bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(size)));
}

void cEvidenceSnapshot::HashRangeAhead(int64_t offset, int64_t size) const {
    const std::lock_guard lock(rangeMutex_);
    if (rangeAhead_) return;
    const auto held = static_cast<int64_t>(bytes_.size());
    if (offset < 0 || size <= 0 || offset > held || size > held - offset) return;
    const std::span range = bytes_.subspan(static_cast<size_t>(offset), static_cast<size_t>(size));
    try {
        rangeHash_ = std::async(std::launch::async, [range]() -> std::optional<std::string> {
                         return HashHex(HashKind::Sha256, range);
                     }).share();
        rangeAhead_ = std::pair{offset, size};
    } catch (const std::system_error&) {
        // No thread to spare: the range is hashed when it is asked for.
    }
}

std::optional<Finding> cEvidenceSnapshot::Recheck() const {
    if (!before_ || fd_ < 0) return std::nullopt;
    if (beforeRecheck_) beforeRecheck_();
    struct stat st {};
    const FileStamp after = ::fstat(fd_, &st) == 0 ? StampOf(st) : FileStamp{};
    std::vector<std::string> changed;
    const bool shortRead = Held() && static_cast<int64_t>(bytes_.size()) != before_->size;
    if (after.size != before_->size || shortRead) changed.push_back("size");
    if (after.modifiedNanoseconds != before_->modifiedNanoseconds) changed.push_back("modified");
    // The path may name another file now: replaced, or removed.
    struct stat named {};
    const bool stillNamed = ::stat(path_.c_str(), &named) == 0;
    if (!stillNamed) changed.push_back("removed");
    if (stillNamed && named.st_dev != before_->device) changed.push_back("device");
    if (stillNamed && named.st_ino != before_->inode) changed.push_back("inode");
    if (changed.empty()) return std::nullopt;
    Finding finding = NoteFinding("evidence.changed-during-analysis");
    finding.With("changed", ChangedList(changed))
        .With("sizeBefore", before_->size)
        .With("sizeAfter", stillNamed ? static_cast<int64_t>(named.st_size) : after.size)
        .With("bytesExamined", static_cast<int64_t>(bytes_.size()))
        .With("modifiedBefore", before_->modifiedNanoseconds)
        .With("modifiedAfter", after.modifiedNanoseconds);
    return finding;
}

} // namespace pellvane
