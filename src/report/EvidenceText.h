#pragma once
// The words every front end shows for a file that changed while it was examined.

#include "analysis/AnalysisReport.h"

#include <string>

namespace pellvane::report {

// The sentence naming what changed in the file while it was examined and saying which bytes the
// results and hashes describe; "" when nothing changed.
std::string ChangedDuringAnalysisText(const EvidenceRecord& evidence);

} // namespace pellvane::report
