#pragma once
// The further check "Reference exemplars": the file's header signature against the exemplars of
// its camera model in the analyst's library. It adds no row when the run uses no library.

#include "analysis/further/FurtherContext.h"

namespace pellvane {

Findings ReferenceExemplarsCheck(const FurtherContext& context);

} // namespace pellvane
