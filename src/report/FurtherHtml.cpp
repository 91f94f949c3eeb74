/*
 * Builds the further-checks section of the HTML report. It writes the heading, the summary
 * sentence and one table row per further check, with the deciding evidence line bolded through the
 * deciding class. When the analysis kept an embedded-image comparison, three figures follow; the
 * compression maps come last. ComparisonFigure turns raw top-down pixel rows into a JPEG data URI.
 * ComparisonFigures lays out the embedded image, the scaled picture and their difference, all at
 * one shared size.
 */
#include "report/FurtherHtml.h"

#include "imaging/JpegEncoder.h"
#include "report/CompressionMapsReport.h"
#include "report/FurtherSummary.h"
#include "report/HtmlParts.h"
#include "report/ReportText.h"

#include <algorithm>

namespace pellvane::report {
namespace {

// One JPEG quality, passed to EncodeJpegPreview for every comparison figure.
constexpr int kComparisonQuality = 92;

// A picture of the side-by-side (blue, green, red, alpha, top row first) as an image.
std::string ComparisonFigure(const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                             const std::string& caption, const std::string& name) {
    cDIBSection picture;
    std::vector<uint8_t> jpeg;
    // When the picture cannot be set up at this size, jpeg stays empty and the figure carries only
    // its caption.
    if (picture.InitializeDIBForOverwrite(width, height)) {
        // Four bytes per pixel: a 100-pixel row is 400 bytes, and pixels must hold height such
        // rows for the copies to stay in range.
        const size_t stride = static_cast<size_t>(width) * 4;
        // Memory row 0 is the bottom row.
        for (int32_t row = 0; row < height; ++row)
            std::copy_n(pixels.begin() + static_cast<ptrdiff_t>(stride * row), stride,
                        picture.MemoryRow(height - 1 - row).begin());
        // The longer side is passed as the size limit, so the limit is never below either
        // dimension.
        jpeg = EncodeJpegPreview(picture, std::max(width, height), kComparisonQuality);
    }
    std::string html = "<figure class=\"comparison\" data-picture=\"" + name + "\">";
    // The image is shown at one and a half times its pixel size, so a 200 × 120 comparison is
    // drawn 300 × 180. Integer division truncates, so a width of 201 gives 301.
    if (!jpeg.empty())
        html += "<img alt=\"" + HtmlEscape(caption) + "\" width=\"" + std::to_string(3 * width / 2) +
                "\" height=\"" + std::to_string(3 * height / 2) + "\" src=\"data:image/jpeg;base64," +
                Base64(jpeg) + "\">";
    return html + "<figcaption>" + HtmlEscape(caption) + "</figcaption></figure>";
}

std::string ComparisonFigures(const EmbeddedComparisonView& view) {
    const comparison::SideBySide& sides = view.sides;
    // A zero or negative size yields no comparison block at all rather than three empty figures.
    if (sides.width <= 0 || sides.height <= 0) return "";
    return "<div class=\"comparison\" style=\"display:flex;gap:12px;flex-wrap:wrap\" data-rule=\"" +
           HtmlEscape(view.rule) + "\">" +
           ComparisonFigure(sides.embedded, sides.width, sides.height,
                            T("Report.Further.Embedded", "Embedded image") + ": " + view.image, "embedded") +
           ComparisonFigure(sides.picture, sides.width, sides.height,
                            T("Report.Further.Picture", "Picture scaled to it"), "picture") +
           ComparisonFigure(sides.difference, sides.width, sides.height,
                            T("Report.Further.Difference", "Difference"), "difference") +
           "</div>";
}

} // namespace

std::string FurtherChecksSection(const AnalysisReport& analysis) {
    std::string html =
        "<section class=\"page\" id=\"further\"><h2>" + HtmlEscape(FurtherChecksTitle()) + "</h2>";
    html += "<p class=\"further-summary\">" + HtmlEscape(FurtherChecksSummary(analysis)) + "</p>";
    // Without further rows the table is left out entirely, and only the summary sentence stands.
    if (!analysis.furtherChecks.empty()) {
        html += "<table class=\"results\"><tbody>";
        for (const ResultRow& row : analysis.furtherChecks) {
            const std::vector<EvidenceLine> lines = EvidenceLines(row);
            std::string evidence = "<ul class=\"evidence marked\">";
            // Each line takes its data-rule from the finding at the same index, so lines and
            // findings are read in step.
            for (size_t i = 0; i < lines.size(); ++i)
                evidence += "<li" + std::string(lines[i].deciding ? " class=\"deciding\"" : "") +
                            " data-rule=\"" + HtmlEscape(row.findings[i].rule) + "\">" +
                            HtmlEscape(MarkedEvidence(lines[i])) + "</li>";
            html += "<tr class=\"row\" data-key=\"" + HtmlEscape(row.key) + "\"><td class=\"caption\">" +
                    HtmlEscape(row.caption) + "</td><td class=\"status level" + std::to_string(row.level) +
                    "\">" + HtmlEscape(row.word) + "</td><td>" + evidence + "</ul></td></tr>";
        }
        html += "</tbody></table>";
    }
    // The comparison figures sit after the table and before the compression maps.
    if (analysis.furtherComparison) html += ComparisonFigures(*analysis.furtherComparison);
    html += CompressionMapsHtml(analysis);
    return html + "</section>";
}

} // namespace pellvane::report
