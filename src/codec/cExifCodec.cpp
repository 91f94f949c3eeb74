/*
 * Reads one image into the codec's model and answers questions about it afterwards. OpenFile,
 * OpenEvidence and OpenBytes each store the option overrides, release what the previous open left
 * and refuse input above budget::kMaxFileBytes. Each passes at most budget::kMaxResidentFileBytes
 * to ReadFileModel, which runs the segment scan, the Exif directory walk and the extension steps
 * in a fixed order. After the open, bytes are read again through ReadHeld from the open file or
 * the snapshot, and nothing is read again after OpenBytes. Decisions are kept as findings named by
 * a rule prefix, which ResetFindings and ForgetFindings clear one area at a time.
 */
#include "codec/cExifCodec.h"

#include "codec/SegmentText.h"
#include "codec/TextCodec.h"
#include "codec/ValueText.h"
#include "codec/extensions/Manufacturer.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <malloc.h>

namespace pellvane {
namespace {

// Opens shared by every codec object since the process last gave memory back.
std::atomic<int> gOpensSinceTrim{0};

// Calls malloc_trim once five opens have been counted since the last trim. Tracing from zero:
// opens 1 to 5 raise the count to 5 without trimming, open 6 trims and restarts the count at 1,
// and open 11 trims again. The counter is shared by every codec object in the process.
void TrimWorkingSetEveryFifthOpen() {
    if (gOpensSinceTrim.load() >= 5) {
        ::malloc_trim(0); // hands freed heap pages back to the system
        gOpensSinceTrim = 0;
    }
    ++gOpensSinceTrim;
}

} // namespace

// Gives no external codec, whatever editor version is asked for; callers must handle the null
// result.
std::unique_ptr<IExifCodec> CreateExternalCodec(int32_t /*editorVersion*/) {
    return nullptr;
}

// An option that is passed is stored and keeps its value for later opens; std::nullopt leaves the
// current setting.
int32_t cExifCodec::OpenFile(const std::string& fileName, std::optional<bool> processMakerNote,
                             std::optional<bool> cacheThumbnail) {
    if (processMakerNote) processMakerNote_ = *processMakerNote;
    if (cacheThumbnail) cacheThumbnail_ = *cacheThumbnail;

    cFileHandle handle = OpenFileHandle(fileName, true);
    // A path that cannot be opened returns before ReleasePreviousFile, so the earlier file and its
    // model stay in place.
    if (!handle.IsValid()) return kOpenCannotOpen;
    ReleasePreviousFile();
    // A file too large for 32-bit offsets is refused before it is read.
    if (handle.Size() > budget::kMaxFileBytes) return kOpenNotImage;
    file_ = std::move(handle);

    const FileBytes buffer = ReadFileHead(file_, budget::kMaxResidentFileBytes);
    return ReadFileModel(cByteReader(buffer.Span()), buffer.complete, file_.Size(), fileName);
}

int32_t cExifCodec::OpenEvidence(EvidencePtr evidence, std::optional<bool> processMakerNote,
                                 std::optional<bool> cacheThumbnail) {
    if (processMakerNote) processMakerNote_ = *processMakerNote;
    if (cacheThumbnail) cacheThumbnail_ = *cacheThumbnail;
    if (evidence == nullptr || evidence->State() == EvidenceState::CannotOpen ||
        evidence->State() == EvidenceState::NotRegularFile)
        return kOpenCannotOpen;
    ReleasePreviousFile();
    // By this point the previous file is already released. A snapshot refused as too large, like a
    // too-large file in OpenFile, therefore leaves no file open.
    if (evidence->State() == EvidenceState::TooLarge || evidence->Size() > budget::kMaxFileBytes)
        return kOpenNotImage;
    evidence_ = std::move(evidence);
    const std::span<const uint8_t> bytes = evidence_->Bytes();
    const auto held = std::min<size_t>(bytes.size(), budget::kMaxResidentFileBytes);
    // A file that shrank while it was read is examined as far as it was read, as a short read is.
    const bool complete = evidence_->Complete() || held < bytes.size();
    return ReadFileModel(cByteReader(bytes.first(held)), complete, evidence_->Size(), evidence_->Path());
}

int32_t cExifCodec::OpenBytes(std::span<const uint8_t> bytes, std::optional<bool> processMakerNote,
                              std::optional<bool> cacheThumbnail) {
    if (processMakerNote) processMakerNote_ = *processMakerNote;
    if (cacheThumbnail) cacheThumbnail_ = *cacheThumbnail;
    // Unlike the other two opens, this one releases the previous file before any check, so even a
    // refused span clears it.
    ReleasePreviousFile();
    if (static_cast<int64_t>(bytes.size()) > budget::kMaxFileBytes) return kOpenNotImage;
    const auto held = static_cast<int64_t>(std::min<size_t>(bytes.size(), budget::kMaxResidentFileBytes));
    return ReadFileModel(cByteReader(bytes.first(static_cast<size_t>(held))), true,
                         static_cast<int64_t>(bytes.size()), "");
}

// The steps run in order because each later step uses what an earlier one set. The scan fills the
// segment list that the Exif search uses, and the walk fills the tag store that LocateThumbnail
// and the MakerNote checks read. The image data must also be located before the MakerNote previews
// are extracted and checked against it. A failed scan returns its code at once. Otherwise the
// result is kOpenNoExif or the walk's code, and every later step runs either way.
int32_t cExifCodec::ReadFileModel(const cByteReader& file, bool completeRead, int64_t fileBytes,
                                  const std::string& fileName) {
    tempFiles_.Reset(file.Size());
    const int32_t scan = ScanSegments(file);
    if (scan != kOpenOk) return scan;
    if (completeRead && fileBytes > file.Size()) NoteFileReadInPart(fileBytes, file.Size());
    if (releaseMemory_) TrimWorkingSetEveryFifthOpen();

    // The tag store and MakerNote state are cleared only after a successful scan; a failed scan
    // returns before this point.
    tags_.Clear();
    thumbPtr_ = thumbSize_ = 0;
    manufacturer_ = 0;
    makerNote_ = {};
    ResetFindings("makernote.", CodecFinding("makernote.none-read", kFactMakerNoteIsOriginal, false));
    // The Exif segment is searched for only in a complete read. Otherwise exifIndex_ stays -1, no
    // directory is walked and the result is kOpenNoExif.
    exifIndex_ = completeRead ? FindMarkerByValue(kMarkerAPP1, 0x66697845 /* "Exif" */, true) : -1;
    if (exifIndex_ >= 0 && fileType_ == kFileJpeg)
        tiffHeaderOffset_ = markers_[static_cast<size_t>(exifIndex_)].pointer + 10;

    int32_t result = kOpenNoExif;
    if (exifIndex_ >= 0) {
        result = WalkDirectories(file);
        LocateThumbnail(file);
        CheckMakerNoteAfterWalk(file);
    }
    fileName_ = fileName;

    LocateImageData(file);
    ExtractMakerNotePreviews(file);
    CheckMakerNoteAgainstImageData();
    ParseExtensionSegments(file);
    NoteTempBudget();
    ReadFrameHeader(file);
    // The file type is settled last, once LocateImageData and ReadFrameHeader have set
    // streamSize_. A JPEG with no image data is relabelled, and a TIFF typed as having none is
    // promoted when image data was found.
    if (fileType_ == kFileJpeg && streamSize_ == 0) fileType_ = kFileJpegWithoutImageData;
    if (fileType_ == kFileTiffWithoutImageData && streamSize_ > 0) fileType_ = kFileTiff;
    ComputeComprSignature();
    return result;
}

// Releases the file or snapshot, both temporary copies on disk, the thumbnail, MPF and preview
// state, the temporary-file budget, and the budget. and temp. findings. The tag store and the
// makernote. findings are left for ReadFileModel to reset.
void cExifCodec::ReleasePreviousFile() {
    file_.Close();
    evidence_.reset();
    DeleteFileQuietly(streamCachePath_);
    streamCachePath_.clear();
    DeleteFileQuietly(thumbnailCachePath_);
    thumbnailCachePath_.clear();
    ResetFindings("thumbnail.", CodecFinding("thumbnail.none-extracted", kFactThumbnailValid, false));
    ReleaseMpfImages(mpf_);
    ReleaseMakerNotePreviews(previews_);
    tempFiles_.Reset(0);
    thumbBytesAt_ = -1;
    thumbBytesLength_ = 0;
    ForgetFindings("budget.");
    ForgetFindings("temp.");
    comprSignature_.clear();
}

void cExifCodec::NoteFileReadInPart(int64_t fileBytes, int64_t bytesRead) {
    // The file is as large as it is; only the bytes read can be examined.
    fileSize_ = fileBytes;
    AddFinding(NoteFinding("budget.file-read-in-part")
                   .With("fileBytes", fileBytes)
                   .With("bytesRead", bytesRead)
                   .With("limit", budget::kMaxResidentFileBytes));
}

void cExifCodec::NoteTempFolderFailures() {
    if (tempFiles_.FailedCount() == 0) return;
    // The images are still examined from the file; only their copies for other programs are missing.
    AddFinding(NoteFinding("temp.files-not-written")
                   .With("files", tempFiles_.FailedCount())
                   .With("bytes", tempFiles_.FailedBytes())
                   .With("folder", TempFolder().string()));
}

ByteArray cExifCodec::HeldBytes(int64_t at, int64_t length) const {
    if (at < 0 || length <= 0 || !HoldsFile()) return {};
    ByteArray bytes(static_cast<size_t>(length));
    // The file may have changed since it was opened; a short read gives nothing.
    if (!ReadHeld(at, bytes)) return {};
    return bytes;
}

bool cExifCodec::ReadHeld(int64_t at, std::span<uint8_t> buffer) const {
    if (evidence_ == nullptr) return file_.ReadAt(at, buffer) == buffer.size();
    const std::span<const uint8_t> held = evidence_->Bytes();
    // The offset is checked against the snapshot before the subtraction, so held.size() - at
    // cannot wrap. Example: with 100 bytes held, an offset of 90 and a 20-byte buffer fail because
    // 20 > 10, while an offset of 80 copies bytes 80 to 99.
    if (at < 0 || static_cast<uint64_t>(at) > held.size() ||
        buffer.size() > held.size() - static_cast<size_t>(at))
        return false;
    std::copy_n(held.begin() + at, buffer.size(), buffer.begin());
    return true;
}

void cExifCodec::NoteTempBudget() {
    NoteTempFolderFailures();
    if (tempFiles_.WithheldCount() == 0) return;
    AddFinding(NoteFinding("budget.embedded-images-not-written")
                   .With("images", tempFiles_.WithheldCount())
                   .With("bytes", tempFiles_.WithheldBytes())
                   .With("bytesWritten", tempFiles_.BytesWritten())
                   .With("limit", tempFiles_.Limit()));
}

void cExifCodec::ForgetFindings(std::string_view area) {
    std::erase_if(findings_, [&](const Finding& finding) { return finding.rule.starts_with(area); });
}

void cExifCodec::ResetFindings(std::string_view area, Finding reset) {
    ForgetFindings(area);
    AddFinding(std::move(reset));
}

void cExifCodec::CloseFile() {
    ReleasePreviousFile();
    thumbSize_ = 0;
}

std::string cExifCodec::StreamCachePath() const {
    // The copy is written once and kept in the mutable streamCachePath_, and later calls return it
    // without reading. With no image data or nothing held, the current path, which may be empty,
    // is returned.
    if (!streamCachePath_.empty() || streamOffset_ <= 0 || streamSize_ <= 0 || !HoldsFile())
        return streamCachePath_;
    std::vector<uint8_t> data(static_cast<size_t>(streamSize_));
    // The file may have changed since it was opened; a short read makes no copy.
    if (ReadHeld(streamOffset_, data)) streamCachePath_ = WriteTempFile("TEMP", ".TMP", data);
    return streamCachePath_;
}

// Without recalculate, or when no segment was read, the stored size is returned. Otherwise the
// size is rebuilt: each segment not deleted counts its size plus its two marker bytes, then come
// the image data and the trailing data unless it is deleted. Example: segments of 16 and 100 bytes
// with 5000 bytes of image data and no trailing data give 18 + 102 + 5000 = 5120. The total is
// capped at INT32_MAX.
int32_t cExifCodec::FileSize(bool recalculate) const {
    if (!recalculate || markers_.empty()) return static_cast<int32_t>(fileSize_);
    int64_t total = 0;
    for (const MarkerRecord& m : markers_)
        if (m.operation != kOperationDeleted) total += static_cast<int64_t>(m.size) + 2;
    total += streamSize_;
    if (!eofChunkDeleted_) total += eofChunkSize_;
    return static_cast<int32_t>(std::min<int64_t>(total, INT32_MAX));
}

// For a snapshot, `which` selects the time: 1 gives the modified time, 2 the accessed time, and
// any other value the change time. A snapshot with no recorded times gives 0.0. For an open file,
// `which` is passed to GetFileDate unchanged, and with neither open the answer is 0.0.
double cExifCodec::FILETIME(int which) const {
    if (evidence_ != nullptr) {
        // The times of the file when it was read; bytes from memory have none.
        const std::optional<FileStamp>& stamp = evidence_->Before();
        if (!stamp) return 0.0;
        return FileDateOf(which == 1   ? stamp->ModifiedSeconds()
                          : which == 2 ? stamp->accessedSeconds
                                       : stamp->changedSeconds);
    }
    return file_.IsValid() ? GetFileDate(file_, which) : 0.0;
}

// An out-of-range index gets a shared default record, so the header's Marker accessors answer 0 or
// empty instead of failing.
const MarkerRecord& cExifCodec::Marker(int32_t i) const {
    static const MarkerRecord kEmpty;
    if (i < 0 || i >= static_cast<int32_t>(markers_.size())) return kEmpty;
    return markers_[static_cast<size_t>(i)];
}

void cExifCodec::SetMarkerData(int32_t i, ByteArray data) {
    if (i < 0 || i >= static_cast<int32_t>(markers_.size())) return;
    markers_[static_cast<size_t>(i)].data = std::move(data);
    markers_[static_cast<size_t>(i)].operation = kOperationEdited;
}

std::string cExifCodec::MarkerDataString(int32_t i, int indent, int perRow) const {
    if (i < 0 || i >= static_cast<int32_t>(markers_.size())) return "";
    const MarkerRecord& m = markers_[static_cast<size_t>(i)];
    return DescribeSegment(SegmentView{m.markerNo, m.size, m.identifier, m.data}, indent, perRow);
}

namespace {
// The first four bytes of an identifier in the file's code page, completed with zeros.
uint32_t IdentifierValueOf(const std::string& identifier) {
    // Packs up to four bytes little-endian, the form in which identifierValue is stored. Example:
    // the bytes 0x41 0x42 give 0x00004241. Identifiers that share their first four bytes get the
    // same value, so FindMarker cannot tell them apart.
    const auto bytes = TextToAnsi(identifier);
    uint32_t value = 0;
    for (size_t k = 0; k < 4 && k < bytes.size(); ++k)
        value |= static_cast<uint32_t>(bytes[k]) << (8 * k);
    return value;
}
} // namespace

// An empty identifier is passed to FindMarkerByValue with value 0 and skipDeleted set to the
// inverse of includeDeleted. Otherwise the first segment with the same number and packed
// identifier is returned, or -1 if none matches.
int16_t cExifCodec::FindMarker(int16_t markerNo, const std::string& identifier, bool includeDeleted) const {
    if (identifier.empty()) return FindMarkerByValue(markerNo, 0, !includeDeleted);
    const uint32_t wanted = IdentifierValueOf(identifier);
    for (size_t i = 0; i < markers_.size(); ++i) {
        const MarkerRecord& m = markers_[i];
        if (m.markerNo == markerNo && m.identifierValue == wanted &&
            (includeDeleted || m.operation != kOperationDeleted))
            return static_cast<int16_t>(i);
    }
    return -1;
}

bool cExifCodec::IsMarkerExisted(int16_t markerNo, const std::string& identifier) const {
    return FindMarker(markerNo, identifier, false) >= 0;
}

// Read lazily from IFD0 for TIFF files only and cached in the mutable field. A stored 0 counts as
// not yet read, so a width of 0 is looked up again on each call.
int32_t cExifCodec::ImageWidth() const {
    if (imageWidth_ == 0 && fileType_ == kFileTiff)
        imageWidth_ = static_cast<int32_t>(ValueElement(TagValue(kTagImageWidth, kIfd0), 0, true));
    return imageWidth_;
}

int32_t cExifCodec::ImageHeight() const {
    if (imageHeight_ == 0 && fileType_ == kFileTiff)
        imageHeight_ = static_cast<int32_t>(ValueElement(TagValue(kTagImageLength, kIfd0), 0, true));
    return imageHeight_;
}

// Sums every BitsPerSample element of IFD0 for file types from kFileTiff upward, capped at
// INT32_MAX. Example: 8, 8, 8 gives 24.
int32_t cExifCodec::ImageBitDepth() const {
    if (imageBitDepth_ == 0 && fileType_ >= kFileTiff) {
        const ExifValue bits = TagValue(kTagBitsPerSample, kIfd0);
        int64_t sum = 0;
        for (size_t i = 0; i < ValueElementCount(bits); ++i)
            sum += ValueElement(bits, i, true);
        imageBitDepth_ = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    }
    return imageBitDepth_;
}

void cExifCodec::SetEOFChunk(ByteArray bytes) {
    eofChunk_ = std::move(bytes);
    eofChunkSize_ = static_cast<int64_t>(eofChunk_.size());
    eofChunkDeleted_ = false;
}

std::string cExifCodec::EOFChunkDataString() const {
    return eofChunk_.empty() ? "" : GenericValueText(ExifValue(eofChunk_), 1);
}

// --- tag store ---

bool cExifCodec::IsTagExisted(uint32_t tagNo, int32_t ifd, bool skipDeleted) const {
    const int32_t i = FindTag(tagNo, ifd);
    return i >= 0 && !(skipDeleted && tags_.Entry(i).operation == kOperationDeleted);
}

ExifValue cExifCodec::TagValue(uint32_t tagNo, int32_t ifd) const {
    return tags_.Entry(FindTag(tagNo, ifd)).value;
}

void cExifCodec::SetTagValue(uint32_t tagNo, int32_t ifd, ExifValue value) {
    SetIFDEntryValue(FindTag(tagNo, ifd), std::move(value));
}

std::string cExifCodec::TagValueString(uint32_t tagNo, int32_t ifd) const {
    return IFDEntryValueString(FindTag(tagNo, ifd));
}

int32_t cExifCodec::TagFormat(uint32_t tagNo, int32_t ifd) const {
    return tags_.Entry(FindTag(tagNo, ifd)).format;
}

int32_t cExifCodec::TagComponents(uint32_t tagNo, int32_t ifd) const {
    return tags_.Entry(FindTag(tagNo, ifd)).components;
}

int32_t cExifCodec::TagIFD(uint32_t tagNo, int32_t ifd) const {
    return tags_.Entry(FindTag(tagNo, ifd)).ifd;
}

bool cExifCodec::TagOperationIs(uint32_t tagNo, int32_t ifd, int32_t operation) const {
    const int32_t i = FindTag(tagNo, ifd);
    return i >= 0 && tags_.Entry(i).operation == operation;
}

void cExifCodec::SetTagDeleted(uint32_t tagNo, int32_t ifd, bool deleted) {
    SetIFDEntryOperation(FindTag(tagNo, ifd), deleted ? kOperationDeleted : kOperationEdited);
}

int64_t cExifCodec::IFDEntryValueLength(int32_t i) const {
    const TagEntry& e = tags_.Entry(i);
    return static_cast<int64_t>(FormatSize(e.format)) * e.components;
}

void cExifCodec::SetIFDEntryValue(int32_t i, ExifValue value) {
    if (TagEntry* e = tags_.MutableEntry(i)) {
        e->value = std::move(value);
        e->operation = kOperationEdited;
    }
}

void cExifCodec::SetIFDEntryOperation(int32_t i, int32_t operation) {
    if (TagEntry* e = tags_.MutableEntry(i)) e->operation = operation;
}

std::string cExifCodec::IFDEntryValueString(int32_t i) const {
    const TagEntry& e = tags_.Entry(i);
    return EntryValueText(e.value, e.format, e.tagNoID, e.ifd);
}

// Degrees, minutes and seconds are read as three numerator/denominator pairs from GPS tags 2 and
// 4, and tags 1 and 3 supply the hemisphere letter. Example: 51/1, 30/1, 36/1 gives 51 + 30/60 +
// 36/3600 = 51.51, and a reference starting with s or S makes it -51.51. A missing tag leaves 0
// and keeps the result true. A present tag with fewer than six elements, or not held as int32
// values, leaves 0 and returns false.
bool cExifCodec::GetGpsCoordinate(double& latitude, double& longitude) const {
    latitude = longitude = 0.0;
    bool ok = true;
    auto coordinate = [&](uint32_t valueTag, uint32_t refTag, double& out) {
        if (!IsTagExisted(valueTag, kIfdGps)) return;
        const ExifValue v = TagValue(valueTag, kIfdGps);
        if (ValueElementCount(v) < 6 || !std::holds_alternative<std::vector<int32_t>>(v)) {
            ok = false;
            return;
        }
        auto part = [&](size_t k) {
            return static_cast<float>(SafeDivide(static_cast<int32_t>(ValueElement(v, 2 * k)),
                                                 static_cast<int32_t>(ValueElement(v, 2 * k + 1))));
        };
        double value = static_cast<double>(part(0)) + part(1) / 60.0 + part(2) / 3600.0;
        if (IsTagExisted(refTag, kIfdGps)) {
            const std::string ref = TagValueString(refTag, kIfdGps);
            const char hemisphere =
                ref.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(ref[0])));
            if (hemisphere == 'S' || hemisphere == 'W') value = -value;
        }
        out = value;
    };
    coordinate(2, 1, latitude);
    coordinate(4, 3, longitude);
    return ok;
}

// Returns false without change when the order is already set. With a MakerNote in the Exif IFD,
// the order may change only for the makers listed, each with its own MakerNote IFD types, or for
// Canon only while MakerNoteIsOriginal holds. Any other maker is refused. The result tells whether
// the order was set.
bool cExifCodec::SetByteOrder(bool bigEndian) {
    if (bigEndian == bigEndian_) return false;
    bool allowed = !IsTagExisted(kTagMakerNote, kIfdExif);
    if (!allowed) {
        const int16_t type = makerNote_.ifdType;
        switch (manufacturer_) {
        case kMakerCanon:
            allowed = MakerNoteIsOriginal();
            break;
        case kMakerNikon:
        case kMakerRicoh:
            allowed = type == 3;
            break;
        case kMakerSony:
        case kMakerFujifilm:
        case kMakerApple:
            allowed = type == 1;
            break;
        case kMakerPentax:
            allowed = type == 2 || type == 10;
            break;
        case kMakerCasio:
        case kMakerLeica:
            allowed = type >= 1;
            break;
        default:
            allowed = false;
        }
    }
    if (allowed) bigEndian_ = bigEndian;
    return allowed;
}

std::string cExifCodec::ManufacturerString() const {
    return ManufacturerName(manufacturer_);
}

} // namespace pellvane
