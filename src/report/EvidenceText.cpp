/*
 * Joins the sentence of each finding in the evidence record with single spaces; no findings give
 * "".
 */
#include "report/EvidenceText.h"

#include "analysis/Evidence.h"

namespace pellvane::report {

std::string ChangedDuringAnalysisText(const EvidenceRecord& evidence) {
    std::string text;
    for (const Finding& finding : evidence.findings) {
        if (!text.empty()) text += ' ';
        text += EvidenceText(finding);
    }
    return text;
}

} // namespace pellvane::report
