#include "cli/AnalysisOutput.h"

#include "report/CodecListing.h"
#include "report/CompressionMapsReport.h"
#include "report/ContentCredentialsReport.h"
#include "report/EvidenceText.h"
#include "report/FurtherSummary.h"
#include "report/JsonReport.h"
#include "report/ReportText.h"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace pellvane::cli {
namespace {

using report::LegacyAlert;

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kGreen = "\x1b[32m";

// The terminal colour of a level or class: red for the processed side, yellow for the doubtful
// middle, green for the original side.
std::string_view LevelColour(int16_t level) {
    if (level <= 2) return kRed;
    if (level <= 4) return kYellow;
    return kGreen;
}

std::string Painted(std::string_view text, std::string_view style, bool colour) {
    if (!colour) return std::string(text);
    return std::string(style) + std::string(text) + std::string(kReset);
}

size_t CaptionWidth(const AnalysisReport& report) {
    size_t width = 0;
    for (const ResultRow& row : report.rows)
        width = std::max(width, row.caption.size());
    for (const ResultRow& row : report.furtherChecks)
        width = std::max(width, row.caption.size());
    return width;
}

// The class number's own colour: amber for class 3 only, as the window shows it.
std::string_view ClassColour(int16_t ratingClass) {
    if (ratingClass == 3) return kYellow;
    return ratingClass <= 2 ? kRed : kGreen;
}

// A row's evidence, one finding a line under the row, marked as the report library marks it
// (the deciding finding behind an arrow); on a terminal a finding that sets a status is also
// coloured like it.
std::string EvidenceText(const ResultRow& row, bool colour) {
    const std::vector<EvidenceLine> lines = EvidenceLines(row);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::optional<int16_t>& status = row.findings[i].status;
        const std::string line = MarkedEvidence({Printable(lines[i].text), lines[i].deciding});
        text += "      " +
                Painted(line, status ? LevelColour(*status) : std::string_view(), colour && status) + "\n";
    }
    return text;
}

// The CONTENT CREDENTIALS block: the heading and state, then what the manifest states, each line
// made safe to print (names and labels come from the file). A file without credentials gets the
// heading alone, and its summary with --explain.
std::string CredentialsText(const AnalysisReport& report, bool colour, bool explain) {
    const std::vector<std::string> lines = report::ContentCredentialsTextLines(report, explain);
    if (lines.empty()) return "";
    const provenance::ContentCredentials& credentials = report.contentCredentials;
    const std::string_view style = !credentials.present                                        ? kBold
                                   : credentials.state == provenance::ValidationState::Invalid ? kRed
                                                                                               : kGreen;
    std::string text = "  " + Painted(Printable(lines.front()), style, colour) + "\n";
    const size_t shown = credentials.present || explain ? lines.size() : 1;
    for (size_t i = 1; i < shown; ++i)
        text += "  " + Printable(lines[i]) + "\n";
    return text;
}

// The further checks under the rating, as the rows above it, then their summary.
void AppendFurtherChecks(std::ostringstream& out, const AnalysisReport& report, size_t width, bool colour,
                         bool explain) {
    const std::string summary = report::FurtherChecksSummary(report);
    if (summary.empty()) return;
    if (!report.furtherChecks.empty())
        out << "  " << Painted(report::FurtherChecksTitle() + ":", kBold, colour) << "\n";
    for (const ResultRow& row : report.furtherChecks) {
        out << "  " << row.caption << std::string(width - row.caption.size() + 3, ' ')
            << Painted(row.word, LevelColour(row.level), colour) << "\n";
        if (explain) out << EvidenceText(row, colour);
    }
    out << "  " << Printable(summary) << "\n";
    if (const std::string region = report::CompressionRegionText(report); explain && !region.empty())
        out << "  " << Printable(region) << "\n";
}

} // namespace

std::string FileHeading(const std::string& path, bool colour) {
    return Painted(Printable(path), kBold, colour);
}

std::string ChangedDuringAnalysisLine(const EvidenceRecord& evidence, bool colour) {
    const std::string text = report::ChangedDuringAnalysisText(evidence);
    if (text.empty()) return "";
    return "  " + Painted("Warning:", kYellow, colour) + " " + Printable(text) + "\n";
}

std::string RefusalText(const std::string& reason, bool colour) {
    return "  " + Painted("Not analysed:", kBold, colour) + " " + Printable(reason) + "\n";
}

std::string AnalysisText(const AnalysisReport& report, bool colour, bool explain) {
    std::ostringstream out;
    const size_t width = CaptionWidth(report);
    for (const ResultRow& row : report.rows) {
        out << "  " << row.caption << std::string(width - row.caption.size() + 3, ' ')
            << Painted(row.word, LevelColour(row.level), colour) << "\n";
        if (explain) out << EvidenceText(row, colour);
    }
    out << "  "
        << Painted("TRUST RATING: " + report.title,
                   std::string(kBold) + std::string(ClassColour(report.ratingClass)), colour)
        << "\n";
    out << "  " << report.description << "\n";
    if (!report.messages.message.empty()) out << "  " << Printable(report.messages.message) << "\n";
    if (const std::string legacy = LegacyAlert(report.messages); !legacy.empty())
        out << "  " << legacy << "\n";
    out << CredentialsText(report, colour, explain);
    AppendFurtherChecks(out, report, width, colour, explain);
    return out.str();
}

} // namespace pellvane::cli
