#pragma once
// The further checks in their order, and the run of them after the fourteen tests.

#include "analysis/AnalysisReport.h"
#include "analysis/further/FurtherContext.h"

#include <string_view>
#include <vector>

namespace pellvane {

struct FurtherCheck {
    std::string_view caption; // English default
    std::string_view key;
    FurtherCheckFunction run;
};

// Every further check that applies to the file adds a row; worst first, as the main list.
std::vector<ResultRow> RunFurtherChecks(const FurtherContext& context);

// The captions and keys of the further checks, for translators and listings.
std::vector<FurtherCheck> FurtherCheckNames();

} // namespace pellvane
