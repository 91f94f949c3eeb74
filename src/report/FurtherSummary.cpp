/*
 * Words the one-sentence summary of the further checks against the rating class. A refused file
 * gets nothing, and a file with no further rows gets a fixed sentence. Otherwise
 * DecidingFurtherFinding picks the finding that settled the worst row. When no row is bad enough,
 * the checks simply agree. When one is, its evidence is appended after an agree or a contradict
 * lead, chosen by the class.
 */
#include "report/FurtherSummary.h"

#include "analysis/Evidence.h"
#include "base/StatusLevel.h"
#include "base/Text.h"

#include <algorithm>

namespace pellvane::report {
namespace {

// Only the first {class} is replaced; 7 is the placeholder's length, so "class {class}" with 3
// becomes "class 3".
std::string WithClass(std::string text, int16_t ratingClass) {
    if (const size_t at = text.find("{class}"); at != std::string::npos)
        text.replace(at, 7, std::to_string(ratingClass));
    return text;
}

} // namespace

std::string FurtherChecksTitle() {
    return GetText("Report", "Report.Further.Title", "Further checks");
}

const Finding* DecidingFurtherFinding(const AnalysisReport& report) {
    const auto worst =
        std::min_element(report.furtherChecks.begin(), report.furtherChecks.end(),
                         [](const ResultRow& a, const ResultRow& b) { return a.level < b.level; });
    // Lower levels are worse, so min_element finds the worst row, and the first of equal rows
    // wins. A worst row above kStatusHighlySuspected decides nothing.
    if (worst == report.furtherChecks.end() || worst->level > kStatusHighlySuspected) return nullptr;
    // The findings are walked from the back, so the last one that carries a status is the deciding
    // finding.
    for (auto it = worst->findings.rbegin(); it != worst->findings.rend(); ++it)
        if (it->status) return &*it;
    return nullptr;
}

std::string FurtherChecksSummary(const AnalysisReport& report) {
    if (report.refused) return "";
    if (report.furtherChecks.empty())
        return GetText("Report", "Report.Further.NoneApplied", "No further check applied to this file.");
    const Finding* deciding = DecidingFurtherFinding(report);
    if (deciding == nullptr)
        return WithClass(
            GetText("Report", "Report.Further.Agree", "The further checks agree with class {class}."),
            report.ratingClass);
    // A class above kStatusHighlySuspected set against a bad further row reads as a contradiction.
    // A class at or below it reads as agreement, with the reason appended.
    const bool contradicts = report.ratingClass > kStatusHighlySuspected;
    const std::string lead = contradicts ? GetText("Report", "Report.Further.Contradict",
                                                   "The further checks contradict class {class}:")
                                         : GetText("Report", "Report.Further.AgreeBecause",
                                                   "The further checks agree with class {class}:");
    return WithClass(lead, report.ratingClass) + " " + EvidenceText(*deciding);
}

} // namespace pellvane::report
