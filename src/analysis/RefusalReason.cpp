#include "analysis/RefusalReason.h"

#include "base/Text.h"
#include "imaging/ImageFormat.h"
#include "imaging/RegularFile.h"
#include "imaging/cDIBSection.h"

#include <fcntl.h>
#include <unistd.h>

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

// Why the file cannot be read at all, or nothing when it can: the system's own words for a
// file that does not open, and what a path names when it is no regular file.
std::optional<std::string> UnreadableReason(const fs::path& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) return CannotOpen(error.message());
    if (fs::is_directory(status))
        return CannotOpen(Reason("Window.Message.Refusal.Folder", "it is a folder"));
    if (!fs::is_regular_file(status))
        return CannotOpen(Reason("Window.Message.Refusal.NotRegular",
                                 "it is no regular file but a device, a pipe or a socket"));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return CannotOpen(std::strerror(errno));
    ::close(fd);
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
std::optional<int64_t> EndOfImageFrom(const cRegularFile& file, int64_t from) {
    std::vector<uint8_t> chunk(256 * 1024);
    for (int64_t at = from; at + 1 < file.Size(); at += static_cast<int64_t>(chunk.size()) - 1) {
        const int64_t count = std::min<int64_t>(static_cast<int64_t>(chunk.size()), file.Size() - at);
        const std::span<uint8_t> bytes(chunk.data(), static_cast<size_t>(count));
        if (!file.ReadAt(at, bytes)) return std::nullopt;
        for (size_t i = 0; i + 1 < bytes.size(); ++i)
            if (bytes[i] == kMarkerPrefix && bytes[i + 1] == kEndOfImage) return at + static_cast<int64_t>(i);
    }
    return std::nullopt;
}

// What is wrong with a JPEG file that does not decode: it ends before its picture does
// (walking its segments to the scan, then looking for the end-of-image marker), its segments
// are broken, or its picture data is damaged.
std::string JpegReason(const cRegularFile& file) {
    const std::string truncated = Reason("Window.Message.Refusal.Truncated", "truncated at byte {bytes}",
                                         {{"bytes", std::to_string(file.Size())}});
    int64_t at = 2;
    std::array<uint8_t, 4> head{};
    while (true) {
        if (!file.ReadAt(at, std::span(head).first(2))) return truncated;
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
        if (!file.ReadAt(at, head)) return truncated;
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
std::string ContentReason(const fs::path& path, const AnalysisReport& report) {
    const cRegularFile file(path);
    if (!file.IsValid()) return "";
    if (file.Size() == 0) return Reason("Window.Message.Refusal.Empty", "an empty file");
    std::array<uint8_t, 2> head{};
    const int32_t type =
        file.ReadFront(head) ? TestImageType(std::span<const uint8_t>(head)) : image_type::kUnknown;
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
    if (std::optional<std::string> unreadable = UnreadableReason(path)) return *unreadable;
    if (report.tooLarge)
        return Reason("Window.Message.Refusal.TooManyPixels",
                      "a JPEG picture of {width} x {height} pixels, more than the {limit} this program holds",
                      {{"width", std::to_string(report.tooLarge->width)},
                       {"height", std::to_string(report.tooLarge->height)},
                       {"limit", std::to_string(kMaxPicturePixels)}});
    if (report.decodeCut) return OverBudgetReason(*report.decodeCut);
    if (report.refusalKey == "Window.Message.Error.FileTooLarge") {
        std::error_code error;
        return TooLargeFileReason(fs::file_size(path, error));
    }
    return ContentReason(path, report);
}

std::string TooLargeFileReason(uintmax_t bytes) {
    return Reason("Window.Message.Refusal.TooManyBytes", "a file of {bytes} bytes",
                  {{"bytes", std::to_string(bytes)}});
}

} // namespace pellvane
