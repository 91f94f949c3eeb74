/*
 * Builds the HTML table of a codec's facts. CodecFacts supplies the facts as a JSON object, and
 * each entry of kFactNames that the object contains becomes one row, in the array's order rather
 * than the object's. A row's label is the translated name followed by the raw JSON key in a code
 * element. Its value passes through ValueText, which turns coded numbers, truth values and arrays
 * into readable text. Keys present in the facts but absent from kFactNames are never shown.
 */
#include "report/CodecFactsTable.h"

#include "report/CodecListing.h"
#include "report/HtmlParts.h"

#include <array>
#include <string_view>

namespace pellvane::report {
namespace {

using nlohmann::json;

// One row's names: the key looked up in the facts, the translation key for its label, and the
// English text passed to T with it.
struct FactName {
    std::string_view key; // the JSON key
    std::string_view labelKey;
    std::string_view english;
};

// In the order a reader takes the file in: what it is, its picture, its segments, then the
// MakerNote, the thumbnail, the MPF index and the other extensions.
constexpr std::array<FactName, 25> kFactNames{{
    {"fileType", "Report.Codec.Fact.fileType", "File type"},
    {"manufacturer", "Report.Codec.Fact.manufacturer", "Maker code"},
    {"manufacturerString", "Report.Codec.Fact.manufacturerString", "Maker"},
    {"imageWidth", "Report.Codec.Fact.imageWidth", "Picture width (pixels)"},
    {"imageHeight", "Report.Codec.Fact.imageHeight", "Picture height (pixels)"},
    {"imageBitDepth", "Report.Codec.Fact.imageBitDepth", "Bits per pixel"},
    {"comprSignature", "Report.Codec.Fact.comprSignature", "Compression signature (quantization tables)"},
    {"markerCount", "Report.Codec.Fact.markerCount", "Segments"},
    {"streamOffset", "Report.Codec.Fact.streamOffset", "Image data starts at byte"},
    {"streamSize", "Report.Codec.Fact.streamSize", "Image data bytes"},
    {"eofChunkSize", "Report.Codec.Fact.eofChunkSize", "Bytes after the end of the image"},
    {"ifdEntryCount", "Report.Codec.Fact.ifdEntryCount", "Directory entries"},
    {"makerNoteIFDType", "Report.Codec.Fact.makerNoteIFDType", "MakerNote layout"},
    {"makerNoteIsOriginal", "Report.Codec.Fact.makerNoteIsOriginal", "MakerNote is the camera's own"},
    {"makerNoteByteOrder", "Report.Codec.Fact.makerNoteByteOrder", "MakerNote byte order"},
    {"makerNoteImageCount", "Report.Codec.Fact.makerNoteImageCount", "MakerNote previews"},
    {"thumbPtr", "Report.Codec.Fact.thumbPtr", "Thumbnail offset"},
    {"thumbSize", "Report.Codec.Fact.thumbSize", "Thumbnail bytes"},
    {"mpfExisted", "Report.Codec.Fact.mpfExisted", "MPF segment present"},
    {"mpfValid", "Report.Codec.Fact.mpfValid", "MPF index consistent"},
    {"mpfImageCount", "Report.Codec.Fact.mpfImageCount", "MPF images"},
    {"mpfMessages", "Report.Codec.Fact.mpfMessages", "MPF messages"},
    {"xmpExisted", "Report.Codec.Fact.xmpExisted", "XMP packet present"},
    {"arotCount", "Report.Codec.Fact.arotCount", "Apple AROT values"},
    {"pelvnVersion", "Report.Codec.Fact.pelvnVersion", "Legacy editor block version"},
}};

// Names indexed by the fileType code; a code outside 0..3 skips the lookup and is shown as the
// plain number.
constexpr std::array<std::string_view, 4> kFileTypes{
    "JPEG", "JPEG without image data", "TIFF with image strips", "TIFF structure without located strips"};
// Names paired by position with the ifdEntryCount array, the first count being for all
// directories; counts past the seventh are dropped from the text.
constexpr std::array<std::string_view, 7> kDirectories{"all",     "IFD0",      "Exif", "GPS",
                                                       "Interop", "MakerNote", "IFD1"};

std::string YesNo(bool value) {
    return value ? T("Report.Codec.Fact.Yes", "yes") : T("Report.Codec.Fact.No", "no");
}

// A value as a reader takes it: codes with their meaning, truth values as words, lists joined.
std::string ValueText(std::string_view key, const json& value) {
    // Booleans are tested first, so a boolean under any key, fileType included, becomes the
    // translated yes or no.
    if (value.is_boolean()) return YesNo(value.get<bool>());
    // Example: code 2 reads "TIFF with image strips (2)"; -1 or 4 fails the range test and ends as
    // the dumped number.
    if (key == "fileType" && value.is_number_integer()) {
        const auto code = value.get<int64_t>();
        if (code >= 0 && code < static_cast<int64_t>(kFileTypes.size()))
            return std::string(kFileTypes[static_cast<size_t>(code)]) + " (" + std::to_string(code) + ")";
    }
    // Any nonzero value is reported as big-endian, so an unexpected code such as 2 still reads
    // "big-endian, MM (1)".
    if (key == "makerNoteByteOrder" && value.is_number_integer())
        return value.get<int64_t>() == 0 ? "little-endian, II (0)" : "big-endian, MM (1)";
    // Example: counts [12, 5, 3] become "all 12, IFD0 5, Exif 3"; each count is written with dump,
    // so it appears in its JSON form.
    if (key == "ifdEntryCount" && value.is_array()) {
        std::string text;
        for (size_t i = 0; i < value.size() && i < kDirectories.size(); ++i)
            text += (i > 0 ? ", " : "") + std::string(kDirectories[i]) + " " + value[i].dump();
        return text;
    }
    // Messages are joined with "; ", and an empty array gives an em dash; every element must be a
    // string, since get<std::string> throws on any other JSON type.
    if (key == "mpfMessages" && value.is_array()) {
        std::string text;
        for (const json& message : value)
            text += (text.empty() ? "" : "; ") + message.get<std::string>();
        return text.empty() ? "—" : text;
    }
    // An empty string shows as an em dash so the cell is not blank; numbers, null and other types
    // fall through to dump.
    if (value.is_string()) return value.get<std::string>().empty() ? "—" : value.get<std::string>();
    return value.dump();
}

} // namespace

std::string CodecFactsTable(const cExifCodec& codec) {
    // The facts are computed once for the whole table; at() below cannot throw, because contains
    // was checked for the same key just before.
    const json facts = CodecFacts(codec);
    std::string html = "<table class=\"facts codec-facts\">";
    for (const FactName& name : kFactNames) {
        if (!facts.contains(name.key)) continue;
        // The raw key is HTML-escaped before it is placed after the translated label.
        const std::string label = T(name.labelKey, name.english) + " <code class=\"raw\">" +
                                  HtmlEscape(std::string(name.key)) + "</code>";
        html += FactRow(label, ValueText(name.key, facts.at(std::string(name.key))));
    }
    return html + "</table>";
}

} // namespace pellvane::report
