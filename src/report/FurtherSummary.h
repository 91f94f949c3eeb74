#pragma once
// The sentence that sums up the further checks against the class the fourteen tests gave.

#include "analysis/AnalysisReport.h"

#include <string>

namespace pellvane::report {

// "The further checks contradict class 5: <the deciding finding>", "The further checks agree
// with class 4."; "" for a refused file.
std::string FurtherChecksSummary(const AnalysisReport& report);

// The heading of the further checks: "Further checks".
std::string FurtherChecksTitle();

// The finding that decided the worst further row; null when no row lies at 2 or below.
const Finding* DecidingFurtherFinding(const AnalysisReport& report);

} // namespace pellvane::report
