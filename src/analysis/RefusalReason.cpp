#include "analysis/RefusalReason.h"

#include "base/Text.h"
#include "codec/Budget.h"
#include "imaging/ImageFormat.h"
#include "imaging/cDIBSection.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

namespace pellvane {
namespace {

namespace fs = std::filesystem;

struct Filled {
    std::string_view name;
    std::string value;
};

// The reason's sentence in the interface language with each `{name}` replaced by its value.
std::string Reason(std::string_view key, std::string_view english,
                   std::initializer_list<Filled> values = {}) {
    std::string text = GetText("Window", key, english);
    for (const Filled& filled : values) {
        std::string placeholder(1, '{');
        placeholder.append(filled.name).push_back('}');
        if (const size_t at = text.find(placeholder); at != std::string::npos)
            text.replace(at, placeholder.size(), filled.value);
    }
    return text;
}

struct FormatName {
    int32_t type;
    std::string_view name;
};

constexpr std::array<FormatName, 5> kFormatNames{{
    {image_type::kBmp, "BMP"},
    {image_type::kTiff, "TIFF"},
    {image_type::kPng, "PNG"},
    {image_type::kGif, "GIF"},
    {image_type::kPhotoshop, "Photoshop"},
}};

std::string_view FormatNameOf(int32_t type) {
    for (const FormatName& format : kFormatNames)
        if (format.type == type) return format.name;
    return {};
}

std::string CannotOpen(const std::string& why) {
    return Reason("Window.Message.Refusal.CannotOpen", "cannot be opened: {error}", {{"error", why}});
}

// Why the file could not be read at all, or nothing when it was: the system's own words for a
// file that does not open, and what a path names when it is no regular file.
std::optional<std::string> UnreadableReason(const cEvidenceSnapshot& evidence) {
    switch (evidence.State()) {
    case EvidenceState::CannotOpen:
        return CannotOpen(std::strerror(evidence.OpenError() != 0 ? evidence.OpenError() : EIO));
    case EvidenceState::NotRegularFile:
        if (evidence.NamesFolder())
            return CannotOpen(Reason("Window.Message.Refusal.Folder", "it is a folder"));
        return CannotOpen(Reason("Window.Message.Refusal.NotRegular",
                                 "it is no regular file but a device, a pipe or a socket"));
    case EvidenceState::Held:
    case EvidenceState::TooLarge:
        break;
    }
    return std::nullopt;
}

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEndOfImage = 0xD9;

// Markers without a length: the restart markers, TEM and the start of image.
bool StandsAlone(uint8_t marker) {
    return (marker >= 0xD0 && marker <= 0xD8) || marker == 0x01;
}

// Where the scan data ends in an end-of-image marker, from `from` on; nothing when the file
// ends first. In scan data a 0xFF byte is followed by 0x00 or a restart marker, so the first
// 0xFF 0xD9 is the end.
std::optional<int64_t> EndOfImageFrom(std::span<const uint8_t> file, int64_t from) {
    for (auto at = static_cast<size_t>(std::max<int64_t>(from, 0)); at + 1 < file.size(); ++at)
        if (file[at] == kMarkerPrefix && file[at + 1] == kEndOfImage) return static_cast<int64_t>(at);
    return std::nullopt;
}

// Fills `into` from byte `at` of the file; false when the file ends first.
bool ReadAt(std::span<const uint8_t> file, int64_t at, std::span<uint8_t> into) {
    if (at < 0 || static_cast<uint64_t>(at) > file.size() ||
        into.size() > file.size() - static_cast<size_t>(at))
        return false;
    std::copy_n(file.begin() + at, into.size(), into.begin());
    return true;
}

// What is wrong with a JPEG file that does not decode: it ends before its picture does
// (walking its segments to the scan, then looking for the end-of-image marker), its segments
// are broken, or its picture data is damaged.
std::string JpegReason(std::span<const uint8_t> file) {
    const std::string truncated = Reason("Window.Message.Refusal.Truncated", "truncated at byte {bytes}",
                                         {{"bytes", std::to_string(file.size())}});
    int64_t at = 2;
    std::array<uint8_t, 4> head{};
    while (true) {
        if (!ReadAt(file, at, std::span(head).first(2))) return truncated;
        if (head[0] != kMarkerPrefix)
            return Reason("Window.Message.Refusal.BrokenSegments",
                          "a JPEG file whose segments break off at byte {offset}",
                          {{"offset", std::to_string(at)}});
        if (head[1] == kMarkerPrefix) { // fill byte
            ++at;
            continue;
        }
        if (head[1] == kEndOfImage) break;
        if (StandsAlone(head[1])) {
            at += 2;
            continue;
        }
        if (!ReadAt(file, at, head)) return truncated;
        const int64_t length = int64_t{head[2]} << 8 | head[3];
        at += 2 + length;
        if (head[1] == kStartOfScan) {
            if (!EndOfImageFrom(file, at)) return truncated;
            break;
        }
    }
    return Reason("Window.Message.Refusal.DamagedJpeg", "a JPEG file whose picture data does not decode");
}

// Why a file that did not decode, or is no JPEG, was refused, from its first bytes on.
std::string ContentReason(std::span<const uint8_t> file, const AnalysisReport& report) {
    if (file.empty()) return Reason("Window.Message.Refusal.Empty", "an empty file");
    const int32_t type = TestImageType(file);
    if (type == image_type::kJpeg) return JpegReason(file);
    const std::string format(FormatNameOf(type));
    if (format.empty()) return Reason("Window.Message.Refusal.NotAPicture", "not a picture");
    if (report.refusalKey == "Window.Message.Error.UnsupportedImageType")
        return Reason("Window.Message.Refusal.OtherFormat", "a {format} picture, not a JPEG",
                      {{"format", format}});
    return Reason("Window.Message.Refusal.OtherFormatBroken", "a {format} file that does not decode",
                  {{"format", format}});
}

// The picture was not decoded: the limit of its decode's budget it exceeded, with the figures.
std::string OverBudgetReason(const DecodeCut& cut) {
    const std::initializer_list<Filled> figures{{"needed", std::to_string(cut.needed)},
                                                {"limit", std::to_string(cut.limit)}};
    switch (cut.kind) {
    case DecodeCutKind::kPixels:
        return Reason("Window.Message.Refusal.OverBudgetPixels",
                      "not decoded: over budget: the picture declares {needed} pixels, more than the {limit} "
                      "a file of its size is decoded with",
                      figures);
    case DecodeCutKind::kCoefficientMemory:
        return Reason("Window.Message.Refusal.OverBudgetMemory",
                      "not decoded: over budget: its scans need {needed} bytes of coefficient memory, more "
                      "than the {limit} a file of its size is decoded with",
                      figures);
    case DecodeCutKind::kWork:
        break;
    }
    return Reason("Window.Message.Refusal.OverBudgetWork",
                  "not decoded: over budget: its scans pass over more than the {limit} coefficient blocks a "
                  "file of its size is decoded with",
                  figures);
}

} // namespace

std::string RefusalReasonOf(const fs::path& path, const AnalysisReport& report) {
    if (!report.refused) return "";
    const EvidencePtr evidence =
        cEvidenceSnapshot::OfFile(path, {budget::kMaxFileBytes, budget::kMaxResidentFileBytes});
    return RefusalReasonOf(*evidence, report);
}

std::string RefusalReasonOf(const cEvidenceSnapshot& evidence, const AnalysisReport& report) {
    if (!report.refused) return "";
    if (std::optional<std::string> unreadable = UnreadableReason(evidence)) return *unreadable;
    if (report.tooLarge)
        return Reason("Window.Message.Refusal.TooManyPixels",
                      "a JPEG picture of {width} x {height} pixels, more than the {limit} this program holds",
                      {{"width", std::to_string(report.tooLarge->width)},
                       {"height", std::to_string(report.tooLarge->height)},
                       {"limit", std::to_string(kMaxPicturePixels)}});
    if (report.decodeCut) return OverBudgetReason(*report.decodeCut);
    if (report.refusalKey == "Window.Message.Error.FileTooLarge")
        return TooLargeFileReason(static_cast<uintmax_t>(evidence.Size()));
    return ContentReason(evidence.Bytes(), report);
}

std::string TooLargeFileReason(uintmax_t bytes) {
    return Reason("Window.Message.Refusal.TooManyBytes", "a file of {bytes} bytes",
                  {{"bytes", std::to_string(bytes)}});
}

} // namespace pellvane
