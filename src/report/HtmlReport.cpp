/*
 * Assembles the HTML report of one examined file and, separately, the index page of a folder of
 * reports. HtmlReport appends the contents list and then its sections in the order kContents lists
 * them, with further checks after the credentials. The verdict, results, credentials and further
 * checks appear only with an analysis, and the case section only with case details. The codec
 * section appears only when the codec holds a model, and the contents list hides the matching
 * entries by the same tests. File identity prefers the evidence the analysis took and reads the
 * file from disk only without it. Embedded images are decoded here under one shared allowance.
 */
#include "report/HtmlReport.h"
#include "report/FurtherHtml.h"

#include "analysis/Evidence.h"
#include "analysis/Status.h"
#include "analysis/checks/EmbeddedImageCut.h"
#include "base/Text.h"
#include "codec/Budget.h"
#include "imaging/JpegEncoder.h"
#include "report/BuildInfo.h"
#include "report/CodecFactsTable.h"
#include "report/CodecListing.h"
#include "report/ContentCredentialsReport.h"
#include "report/Digest.h"
#include "report/EvidenceText.h"
#include "report/HtmlParts.h"
#include "report/IdentityJson.h"
#include "report/ReportText.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace pellvane::report {
namespace {

namespace fs = std::filesystem;

// These set the longest side of the main picture and of each embedded image in the report, and the
// JPEG quality of both.
constexpr int32_t kMainPictureSide = 480;
constexpr int32_t kEmbeddedPictureSide = 240;
constexpr int kPictureQuality = 85;
// The row whose findings carry the embedded-image similarity; SimilarityText searches only this
// row.
constexpr std::string_view kEmbeddedRowKey = "Window.Main.Results.EmbeddedImageFeatures";

std::string OptionalText(const std::optional<std::string>& text) {
    // Absent text shows as a dash, as elsewhere in the fact tables.
    return text ? *text : std::string("—");
}

// --- the verdict ---

std::string ClassPicture(int16_t ratingClass) {
    // Outside 1 to 5 no picture is drawn, and the swatch shows only its colour.
    if (ratingClass < 1 || ratingClass > 5) return "";
    const std::string data(kRatingStripSvg);
    std::ostringstream svg;
    // The strip image is 210 wide, five 42-unit cells, and the viewBox shows one cell: class 3
    // starts at x = 84. The 84-pixel svg draws that cell at twice its size.
    svg << "<svg class=\"rating-picture\" width=\"84\" height=\"84\" viewBox=\"" << (ratingClass - 1) * 42
        << " 0 42 42\" role=\"img\"><image width=\"210\" height=\"42\" href=\"data:image/svg+xml;base64,"
        << Base64(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size())) << "\"/></svg>";
    return svg.str();
}

std::string VerdictSection(const AnalysisReport& analysis) {
    std::string html =
        "<section class=\"verdict\" id=\"verdict\"><h2>" + T("Report.Verdict", "Verdict") + "</h2>";
    // A refused file gets only the refusal and, if given, its reason; no swatch, class or messages
    // follow.
    if (analysis.refused) {
        html += "<p class=\"refusal\">" + HtmlEscape(analysis.refusal) + "</p>";
        if (!analysis.refusalReason.empty())
            html += "<p class=\"refusal-reason\">" + T("Report.Verdict.Reason", "Why") + ": " +
                    HtmlEscape(analysis.refusalReason) + "</p>";
        return html + "</section>";
    }
    html += "<div class=\"rating\"><div class=\"swatch\" style=\"background:" + ColourHex(analysis.colour) +
            "\">" + ClassPicture(analysis.ratingClass) + "</div><div><p class=\"class-title\" data-class=\"" +
            std::to_string(analysis.ratingClass) + "\">" + HtmlEscape(analysis.title) + "</p><p>" +
            HtmlEscape(analysis.description) + "</p>";
    if (!analysis.messages.message.empty())
        html += "<p class=\"message\">" + HtmlEscape(analysis.messages.message) + "</p>";
    // An empty legacy alert adds nothing.
    const std::string legacy = LegacyAlert(analysis.messages);
    if (!legacy.empty()) html += "<p class=\"message legacy\">" + HtmlEscape(legacy) + "</p>";
    return html + "</div></div></section>";
}

// --- what was examined, and with what ---

// The file as the run read it; a file examined without a run is read here.
struct ExaminedIdentity {
    std::optional<FileIdentity> identity;
    std::optional<std::string> imageData;
    std::string modifiedText = "—";
};

ExaminedIdentity IdentityOfExamination(const Examination& examination) {
    const fs::path path(examination.path);
    // Image-data hashes and codec stream offsets are only used when the codec holds a model of the
    // file.
    const bool withModel = examination.codec != nullptr && HasModel(examination.openResult);
    ExaminedIdentity examined;
    // Evidence the analysis took comes first, so the report describes the bytes the tests read
    // even if the file changed afterwards.
    if (examination.analysis != nullptr && examination.analysis->evidence.taken) {
        const EvidenceRecord& evidence = examination.analysis->evidence;
        examined.identity = IdentityOf(evidence);
        if (withModel) examined.imageData = evidence.imageDataSha256;
        if (evidence.modifiedSeconds)
            examined.modifiedText =
                TimeText(std::chrono::system_clock::from_time_t(*evidence.modifiedSeconds));
        return examined;
    }
    // Without taken evidence the file on disk is hashed now, and the image-data hash covers the
    // codec's stream offset and size.
    examined.identity = IdentifyFile(path);
    if (withModel)
        examined.imageData =
            ImageDataSha256(path, examination.codec->streamOffset(), examination.codec->streamSize());
    std::error_code error;
    const auto modified = fs::last_write_time(path, error);
    // A missing or unreadable file keeps the dash for the modified time.
    if (!error)
        examined.modifiedText = TimeText(std::chrono::time_point_cast<std::chrono::system_clock::duration>(
            std::chrono::file_clock::to_sys(modified)));
    return examined;
}

// A file that changed while it was examined: what changed, and which bytes the hashes describe.
std::string ChangedDuringAnalysisNote(const Examination& examination) {
    // Without an analysis there is no evidence record to compare, so there is no note.
    if (examination.analysis == nullptr) return "";
    const std::string text = ChangedDuringAnalysisText(examination.analysis->evidence);
    if (text.empty()) return "";
    return "<p class=\"note warning\" id=\"changed-during-analysis\">" + HtmlEscape(text) + "</p>";
}

std::string IdentitySection(const Examination& examination) {
    const fs::path path(examination.path);
    const auto [identity, imageData, modifiedText] = IdentityOfExamination(examination);
    std::string html =
        "<section id=\"identity\"><h2>" + T("Report.File", "Examined file") + "</h2><table class=\"facts\">";
    html += FactRow(T("Report.File.Name", "Name"), path.filename().string());
    html += FactRow(T("Report.File.Path", "Path as given"), examination.path);
    std::error_code absoluteError;
    // If absolute fails, a dash replaces the path. lexically_normal drops "." and ".." without
    // touching the file system.
    const fs::path absolute = fs::absolute(path, absoluteError).lexically_normal();
    html += FactRow(T("Report.File.AbsolutePath", "Absolute path"), absoluteError ? "—" : absolute.string());
    html += FactRow(T("Report.File.Size", "Size in bytes"), identity ? std::to_string(identity->size) : "—");
    html += FactRow(T("Report.File.Modified", "Modified"), modifiedText);
    html += FactRow("SHA-256", identity ? identity->sha256 : "—", "hash");
    html += FactRow("MD5", identity ? identity->md5 : "—", "hash");
    html += FactRow(T("Report.File.ImageData", "SHA-256 of the image data"), OptionalText(imageData), "hash");
    html += "</table><p class=\"note\">" +
            T("Report.File.ImageDataNote", "The image-data hash covers only the entropy-coded picture: two "
                                           "files with the same image-data hash "
                                           "carry the same picture and differ only in metadata.") +
            "</p>" + ChangedDuringAnalysisNote(examination) + "</section>";
    return html;
}

std::string HostName() {
    std::array<char, 256> name{};
    // The buffer is zero-filled and one byte is held back, so the name stays terminated even if
    // gethostname truncates it.
    if (gethostname(name.data(), name.size() - 1) != 0) return "—";
    return name.data();
}

std::string UserName() {
    // The name is taken from the effective user's account entry first, then from the USER
    // variable, then shown as a dash.
    if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && entry->pw_name != nullptr)
        return entry->pw_name;
    const char* name = std::getenv("USER");
    return name != nullptr ? name : "—";
}

// The case the examination belongs to, as the examiner named it; nothing when no field is given.
std::string CaseSection(const CaseDetails& details) {
    // Default-valued details mean no field was filled; HtmlReport makes the same test for the
    // contents entry.
    if (details == CaseDetails{}) return "";
    std::string html =
        "<section id=\"case\"><h2>" + T("Report.Case", "Case") + "</h2><table class=\"facts\">";
    if (!details.caseNumber.empty())
        html += FactRow(T("Report.Case.Number", "Case number"), details.caseNumber);
    if (!details.exhibit.empty()) html += FactRow(T("Report.Case.Exhibit", "Exhibit"), details.exhibit);
    if (!details.examiner.empty()) html += FactRow(T("Report.Case.Examiner", "Examiner"), details.examiner);
    return html + "</table></section>";
}

std::string ToolSection(const ToolInfo& tool, std::chrono::system_clock::time_point analysedAt) {
    std::string html =
        "<section id=\"tool\"><h2>" + T("Report.Tool", "Examination") + "</h2><table class=\"facts\">";
    html += FactRow(T("Report.Tool.Product", "Product"), tool.product + " (" + tool.program + ")");
    html += FactRow(T("Report.Tool.Version", "Version"), tool.version);
    html += FactRow(T("Report.Tool.Build", "Build"), tool.build);
    html += FactRow(T("Report.Tool.System", "Operating system"), tool.system);
    html += FactRow(T("Report.Tool.Host", "Computer"), HostName());
    html += FactRow(T("Report.Tool.User", "User"), UserName());
    html += FactRow(T("Report.Tool.TimeUtc", "Analysed (UTC)"), TimeText(analysedAt, true));
    html += FactRow(T("Report.Tool.TimeLocal", "Analysed (local time)"), TimeText(analysedAt));
    html += FactRow(T("Report.Tool.EditorVersion", "Metadata editor version setting"),
                    std::to_string(tool.editorVersion));
    html += FactRow(T("Report.Tool.Codec", "Codec"),
                    tool.externalCodec ? T("Report.Tool.CodecExternal", "external codec component")
                                       : T("Report.Tool.CodecBuiltIn", "built-in codec"));
    return html + "</table></section>";
}

// --- the rows and their evidence ---

std::string EvidenceList(const Findings& findings) {
    // Unlike RowEvidenceList, no finding is marked as deciding here.
    std::string html = "<ul class=\"evidence\">";
    for (const Finding& finding : findings)
        html += "<li data-rule=\"" + HtmlEscape(finding.rule) + "\">" + HtmlEscape(EvidenceText(finding)) +
                "</li>";
    return html + "</ul>";
}

// A row's evidence, the finding that decided it marked as every text form marks it.
std::string RowEvidenceList(const ResultRow& row) {
    const std::vector<EvidenceLine> lines = EvidenceLines(row);
    std::string html = "<ul class=\"evidence marked\">";
    // Lines and findings are read at the same index.
    for (size_t i = 0; i < lines.size(); ++i)
        html += "<li" + std::string(lines[i].deciding ? " class=\"deciding\"" : "") + " data-rule=\"" +
                HtmlEscape(row.findings[i].rule) + "\">" + HtmlEscape(MarkedEvidence(lines[i])) + "</li>";
    return html + "</ul>";
}

std::string ResultsSection(const AnalysisReport& analysis) {
    std::string html =
        "<section class=\"page\" id=\"results\"><h2>" + T("Report.Results", "Tests and evidence") + "</h2>";
    // With no rows, the table and its header are left out too.
    if (analysis.rows.empty())
        return html + "<p>" + T("Report.Results.None", "No test applied to this file.") + "</p></section>";
    html += "<table class=\"results\"><thead><tr><th>" + T("Report.Results.Test", "Test") + "</th><th>" +
            T("Report.Results.Status", "Status") + "</th><th>" + T("Report.Results.Evidence", "Evidence") +
            "</th></tr></thead><tbody>";
    // The level becomes the class name that the stylesheet colours, from level1 to level5.
    for (const ResultRow& row : analysis.rows)
        html += "<tr class=\"row\" data-key=\"" + HtmlEscape(row.key) + "\"><td class=\"caption\">" +
                HtmlEscape(row.caption) + "</td><td class=\"status level" + std::to_string(row.level) +
                "\">" + HtmlEscape(row.word) + "</td><td>" + RowEvidenceList(row) + "</td></tr>";
    return html + "</tbody></table></section>";
}

// --- the pictures ---

// An embedded image as the codec holds it: its bytes are read from the file itself, so that a
// temporary folder that takes no file changes nothing the report shows.
struct EmbeddedPicture {
    std::string kind; // as the embedded-images check names it
    int32_t index = 0;
    ByteArray bytes;
    bool withheld = false; // the codec's budget left it unextracted
};

std::vector<EmbeddedPicture> EmbeddedPictures(const cExifCodec& codec) {
    std::vector<EmbeddedPicture> pictures;
    if (ByteArray thumbnail = codec.ThumbnailBytes(); !thumbnail.empty())
        pictures.push_back({"Thumbnail", 0, std::move(thumbnail)});
    for (int32_t i = 1; i < codec.MPFImageCount(); ++i)
        pictures.push_back({"MPF image", i, codec.MPFImageBytes(i), codec.MPFImageWithheld(i)});
    for (int32_t i = 0; i < codec.MakerNoteImageCount(); ++i)
        pictures.push_back(
            {"MakerNote preview", i, codec.MakerNoteImageBytes(i), codec.MakerNoteImageWithheld(i)});
    return pictures;
}

// The similarity the embedded-images check found for one image, as its sentence; "" when the
// check did not compare it.
std::string SimilarityText(const AnalysisReport& analysis, const EmbeddedPicture& picture) {
    for (const ResultRow& row : analysis.rows) {
        // A finding matches when both its image and index facts equal the picture's, and the first
        // match is used.
        if (row.key != kEmbeddedRowKey) continue;
        for (const Finding& finding : row.findings)
            if (FactValue(finding, "image") == Fact::Value(picture.kind) &&
                FactValue(finding, "index") == Fact::Value(static_cast<int64_t>(picture.index)))
                return EvidenceText(finding);
    }
    return "";
}

std::string PictureFigure(const cDIBSection& picture, int32_t maxSide, const std::string& caption) {
    const std::vector<uint8_t> jpeg = EncodeJpegPreview(picture, maxSide, kPictureQuality);
    std::string html = "<figure>";
    if (!jpeg.empty())
        html +=
            "<img alt=\"" + HtmlEscape(caption) + "\" src=\"data:image/jpeg;base64," + Base64(jpeg) + "\">";
    // caption is markup and goes in as given; only the alt attribute gets it escaped.
    return html + "<figcaption>" + caption + "</figcaption></figure>";
}

// The report decodes embedded images under the analysis' budget: at most
// kMaxEmbeddedImagesDecoded of them, pixels in all at most EmbeddedPixels of the main picture's,
// and together the work of decoding the file itself. An image past these is not decoded, and
// the limit it met is kept with its figures.
struct EmbeddedOutcome {
    bool decoded = false;
    bool overBudget = false;
    std::optional<DecodeCut> cut;
};

EmbeddedOutcome DecodeEmbedded(const EmbeddedPicture& embedded, cDIBSection& picture,
                               cDecodeAllowance& allowance) {
    // A withheld image counts as over budget, without decoding and without spending any allowance.
    if (embedded.withheld) return {false, true, std::nullopt};
    // An image with no bytes that is not withheld is neither decoded nor over budget, so its
    // figure says it cannot be decoded.
    if (embedded.bytes.empty()) return {};
    // The allowance grants limits for this input size or refuses once it is spent; a refusal
    // reports the limit that ran out.
    const std::optional<DecodeLimits> limits = allowance.Next(static_cast<int64_t>(embedded.bytes.size()));
    if (!limits) return {false, true, allowance.SpentCut()};
    cDecodingBudget decodeBudget(*limits);
    const bool decoded = picture.LoadPicture_Stream(embedded.bytes, decodeBudget);
    // The work done and the picture's pixel count are spent whether or not decoding succeeded.
    allowance.Spend(decodeBudget, int64_t{picture.Width()} * picture.Height());
    if (decoded) return {true, false, std::nullopt};
    // A failed decode counts as over budget only when the budget recorded a cut; otherwise it
    // reads as undecodable.
    return {false, decodeBudget.Cut().has_value(), decodeBudget.Cut()};
}

std::string EmbeddedFigure(const AnalysisReport* analysis, const EmbeddedPicture& embedded,
                           cDecodeAllowance& allowance) {
    cDIBSection picture;
    const EmbeddedOutcome outcome = DecodeEmbedded(embedded, picture, allowance);
    // The caption is markup: kind and index are escaped here, and every later part comes from T or
    // HtmlEscape.
    std::string caption =
        "<b>" + HtmlEscape(embedded.kind + " " + std::to_string(embedded.index)) + "</b><br>";
    if (outcome.decoded)
        caption += std::to_string(picture.Width()) + " × " + std::to_string(picture.Height());
    else if (outcome.overBudget)
        caption += T("Report.Pictures.OverBudget", "not decoded: over budget");
    else
        caption += T("Report.Pictures.NotDecoded", "cannot be decoded");
    // A cut is worded as the embedded-image cut finding words it.
    if (outcome.cut)
        caption +=
            "<br>" +
            HtmlEscape(EvidenceText(EmbeddedImageCutFinding(embedded.kind, embedded.index, *outcome.cut)));
    // Without an analysis nothing was compared, so the figure says so.
    const std::string similarity = analysis != nullptr ? SimilarityText(*analysis, embedded) : "";
    caption +=
        "<br>" + (similarity.empty() ? T("Report.Pictures.NotCompared", "not compared with the main picture")
                                     : HtmlEscape(similarity));
    // An undecoded image keeps a figure with its caption only.
    return outcome.decoded ? PictureFigure(picture, kEmbeddedPictureSide, caption)
                           : "<figure class=\"missing\"><figcaption>" + caption + "</figcaption></figure>";
}

std::string PicturesSection(const Examination& examination) {
    std::string html = "<section class=\"page\" id=\"pictures\"><h2>" + T("Report.Pictures", "Pictures") +
                       "</h2><div class=\"pictures\">";
    const AnalysisReport* analysis = examination.analysis;
    // The main picture appears only when the analysis kept one.
    if (analysis != nullptr && !analysis->picture.IsEmpty()) {
        const cDIBSection& main = analysis->picture;
        html += PictureFigure(main, kMainPictureSide,
                              "<b>" + T("Report.Pictures.Main", "Main picture") + "</b><br>" +
                                  std::to_string(main.Width()) + " × " + std::to_string(main.Height()));
    }
    if (examination.codec != nullptr && HasModel(examination.openResult)) {
        const cExifCodec& codec = *examination.codec;
        // The embedded pixel allowance derives from the main picture's pixel count: a 4000 × 3000
        // file passes 12,000,000 to EmbeddedPixels.
        const int64_t mainPixels = int64_t{codec.ImageWidth()} * codec.ImageHeight();
        std::error_code error;
        // When the file size cannot be read, the work limit derives from a zero-byte input.
        const auto fileBytes = std::filesystem::file_size(examination.path, error);
        // One allowance is shared by all embedded images in list order, so the images at the end
        // are the first left undecoded once it runs out.
        cDecodeAllowance allowance(
            budget::kMaxEmbeddedImagesDecoded, budget::EmbeddedPixels(mainPixels),
            DecodeLimits::ForInput(error ? 0 : static_cast<int64_t>(fileBytes)).blockScans);
        for (const EmbeddedPicture& embedded : EmbeddedPictures(codec))
            html += EmbeddedFigure(analysis, embedded, allowance);
    }
    return html + "</div></section>";
}

// --- the codec's view ---

std::string CodecSection(const Examination& examination) {
    // This uses the same test as the contents entry for codec, so the link and the section appear
    // together.
    if (examination.codec == nullptr || !HasModel(examination.openResult)) return "";
    const cExifCodec& codec = *examination.codec;
    std::string html =
        "<section id=\"codec\"><h2>" + T("Report.Codec", "File structure") + "</h2><p class=\"note\">" +
        T("Report.Codec.Note", "The listings are collapsed: open one to read it, and to print it.") + "</p>";
    html += Collapsible(T("Report.Codec.Facts", "Codec facts"),
                        CodecFactsTable(codec) + EvidenceList(codec.CodecFindings()));
    html += Collapsible(T("Report.Codec.Segments", "JPEG segments"),
                        "<pre>" + HtmlEscape(SegmentsText(codec)) + "</pre>");
    html += Collapsible(T("Report.Codec.Tags", "Directory entries"),
                        "<pre>" + HtmlEscape(TagsText(codec)) + "</pre>");
    return html + "</section>";
}

std::string SystemName() {
    utsname names{};
    // If uname fails, the system reads "unknown".
    if (uname(&names) != 0) return "unknown";
    return std::string(names.sysname) + " " + names.release + " (" + names.machine + ")";
}

// --- the reader's guide ---

struct ContentsEntry {
    std::string_view anchor;
    std::string_view key;
    std::string_view english;
};

constexpr std::array<ContentsEntry, 10> kContents{{
    {"case", "Report.Case", "Case"},
    {"verdict", "Report.Verdict", "Verdict"},
    {"identity", "Report.File", "Examined file"},
    {"tool", "Report.Tool", "Examination"},
    {"results", "Report.Results", "Tests and evidence"},
    {"credentials", "Report.Credentials", "Content Credentials"},
    {"pictures", "Report.Pictures", "Pictures"},
    {"histogram", "Report.Histogram", "Histograms"},
    {"method", "Report.Method", "Method and limits"},
    {"codec", "Report.Codec", "File structure"},
}};

std::string ContentsList(bool analysed, bool hasCase, bool hasCodec) {
    std::string html = "<nav class=\"contents\"><h2>" + T("Report.Contents", "Contents") + "</h2><ol>";
    for (const ContentsEntry& entry : kContents) {
        // The case entry is hidden without case details, the codec entry without a model, and
        // verdict, results and credentials without an analysis. These match the sections
        // HtmlReport leaves out.
        if ((entry.anchor == "case" && !hasCase) || (entry.anchor == "codec" && !hasCodec) ||
            (!analysed &&
             (entry.anchor == "verdict" || entry.anchor == "results" || entry.anchor == "credentials")))
            continue;
        html +=
            "<li><a href=\"#" + std::string(entry.anchor) + "\">" + T(entry.key, entry.english) + "</a></li>";
    }
    return html + "</ol></nav>";
}

// What the tests look at, in their order, by the names the rows carry.
struct MethodEntry {
    std::string_view captionKey;
    std::string_view caption;
    std::string_view key;
    std::string_view english;
};

constexpr std::array<MethodEntry, 14> kMethod{{
    {"Window.Main.Results.ComprSignature", "Compression Signature", "Report.Method.ComprSignature",
     "the quantization tables against those of known editors and of the camera named"},
    {"Window.Main.Results.MakerNote", "MakerNote Data", "Report.Method.MakerNote",
     "whether the camera maker's own MakerNote block is there, readable and where the camera wrote it"},
    {"Window.Main.Results.EXIF", "EXIF Format", "Report.Method.EXIF",
     "the EXIF segment, and a JFIF segment added beside it"},
    {"Window.Main.Results.ImageSize", "Image Size", "Report.Method.ImageSize",
     "picture sizes that cameras do not write"},
    {"Window.Main.Results.Software", "Software Data", "Report.Method.Software",
     "editing programs named anywhere in the metadata"},
    {"Window.Main.Results.FPXR", "FlashPix Ready Data", "Report.Method.FPXR",
     "the FlashPix segment Fujifilm cameras write"},
    {"Window.Main.Results.MPF", "MPF Data", "Report.Method.MPF",
     "the Multi-Picture Format index against the file's bytes"},
    {"Window.Main.Results.AROT", "Apple AROT Data", "Report.Method.AROT",
     "the AROT segment iPhones write, against the picture's height"},
    {"Window.Main.Results.EmbeddedImageFeatures", "Embedded Images", "Report.Method.EmbeddedImageFeatures",
     "the thumbnail, MPF images and previews, compared with the main picture"},
    {"Window.Main.Results.Histogram", "Histogram", "Report.Method.Histogram",
     "gaps and spikes in the colour histograms"},
    {"Window.Main.Results.ExifIntConsistency", "EXIF Internal Consistency",
     "Report.Method.ExifIntConsistency", "times and values that a camera writes together"},
    {"Window.Main.Results.ExifExtConsistency", "EXIF External Consistency",
     "Report.Method.ExifExtConsistency", "sizes recorded in the metadata against the picture's frame"},
    {"Window.Main.Results.AspectRatio", "Aspect Ratio", "Report.Method.AspectRatio",
     "the picture's aspect ratio against the camera's sensor"},
    {"Window.Main.Results.Pelvn", "Pellvane Legacy Data Detection", "Report.Method.Pelvn",
     "the block an early version of the maker's metadata editor leaves"},
}};

std::string MethodSection() {
    std::string html = "<section id=\"method\"><h2>" + T("Report.Method", "Method and limits") + "</h2><p>" +
                       T("Report.Method.Intro",
                         "The file is decoded and its structure read by the program's own metadata codec; "
                         "fourteen tests then run in a fixed order, each only where the file gives it "
                         "something to judge:") +
                       "</p><ul class=\"method\">";
    // Test captions are looked up in the "Window" section and escaped here, so they read as the
    // rows name them; the explanations come through T.
    for (const MethodEntry& entry : kMethod)
        html += "<li><b>" + HtmlEscape(GetText("Window", entry.captionKey, entry.caption)) +
                "</b>: " + T(entry.key, entry.english) + "</li>";
    html +=
        "</ul><p>" +
        T("Report.Method.Class",
          "The class is the worst status of any row, adjusted by the program's rules. Class 5 means that no "
          "trace of processing was found in the metadata and the tables; it is not a proof that the "
          "picture is an original.") +
        "</p><p>" +
        T("Report.Method.Pixels",
          "The report does not examine the pixels for local edits (retouching, copied or inserted areas): "
          "a picture whose metadata is intact may still have been changed.") +
        "</p>";
    return html + "</section>";
}

} // namespace

ToolInfo ThisTool(std::string program, int32_t editorVersion, bool externalCodec) {
    // The version and build come from the build constants, and the system string comes from uname
    // through SystemName.
    return {.product = "Pellvane Photo Validator",
            .version = std::string(kProgramVersion),
            .build = std::string(kProgramBuild),
            .system = SystemName(),
            .program = std::move(program),
            .editorVersion = editorVersion,
            .externalCodec = externalCodec};
}

std::string HtmlReport(const HtmlReportInput& input) {
    const Examination& examination = input.examination;
    const std::string name = fs::path(examination.path).filename().string();
    // The file name is escaped before it joins the title, since DocumentStart inserts the title as
    // given.
    std::string html =
        DocumentStart(T("Report.Title", "Forensic report") + ": " + HtmlEscape(name), input.tool.product);
    const bool analysed = examination.analysis != nullptr;
    // This is the same emptiness test CaseSection makes, so the contents entry and the section
    // agree.
    const bool hasCase = !(input.caseDetails == CaseDetails{});
    html += ContentsList(analysed, hasCase, examination.codec != nullptr && HasModel(examination.openResult));
    html += CaseSection(input.caseDetails);
    if (analysed) html += VerdictSection(*examination.analysis);
    html += IdentitySection(examination);
    html += ToolSection(input.tool, input.analysedAt);
    if (analysed) html += ResultsSection(*examination.analysis);
    if (analysed) html += ContentCredentialsSection(*examination.analysis);
    if (analysed) html += FurtherChecksSection(*examination.analysis);
    // Pictures, histograms, method and codec sections need no analysis; a null histogram yields
    // the sentence in place of the charts.
    html += PicturesSection(examination);
    html += HistogramSection(input.histogram);
    html += MethodSection();
    html += CodecSection(examination);
    return html + DocumentEnd();
}

std::string IndexHtml(const std::vector<IndexEntry>& entries, const ToolInfo& tool,
                      std::chrono::system_clock::time_point writtenAt) {
    std::string html = DocumentStart(T("Report.Index", "Reports"), tool.product);
    // The index stamps the time it was written, in UTC.
    html +=
        "<p>" + HtmlEscape(tool.product + " " + tool.version) + " · " + TimeText(writtenAt, true) + "</p>";
    html += "<table class=\"results index\"><thead><tr><th>" + T("Report.Index.Photo", "Photo") +
            "</th><th>" + T("Report.Index.Class", "Class") + "</th></tr></thead><tbody>";
    for (const IndexEntry& entry : entries) {
        // A class of 0 or below marks an entry without a class, which gets no colour dot.
        const std::string swatch =
            entry.ratingClass > 0
                ? "<span class=\"dot\" style=\"background:" + ColourHex(entry.colour) + "\"></span>"
                : "";
        // The report name is percent-encoded as a URL path and then HTML-escaped for the
        // attribute; the photo and title are escaped as text.
        html += "<tr class=\"row\" data-class=\"" + std::to_string(entry.ratingClass) + "\"><td><a href=\"" +
                HtmlEscape(UrlPathEscape(entry.reportName)) + "\">" + HtmlEscape(entry.photo) +
                "</a></td><td>" + swatch + HtmlEscape(entry.title) + "</td></tr>";
    }
    return html + "</tbody></table>" + DocumentEnd();
}

} // namespace pellvane::report
