#pragma once
// The further checks in the HTML report: their rows with the evidence, the summary, and the
// embedded image beside the picture scaled to it and their difference.

#include "analysis/AnalysisReport.h"

#include <string>

namespace pellvane::report {

std::string FurtherChecksSection(const AnalysisReport& analysis);

} // namespace pellvane::report
