// The file's header signature against the analyst's exemplars of its camera model: originals
// from the same model written at the same settings share their tables and their layout, and a
// file whose tables agree with them while its layout agrees with none was rewritten by other
// software since the camera wrote it.

#include "analysis/further/ReferenceExemplars.h"
#include "analysis/exemplars/ExemplarComparison.h"

namespace pellvane {

Findings ReferenceExemplarsCheck(const FurtherContext& context) {
    if (context.exemplars == nullptr || context.signature == nullptr) return {};
    return ExemplarFindings(*context.signature, *context.exemplars);
}

} // namespace pellvane
