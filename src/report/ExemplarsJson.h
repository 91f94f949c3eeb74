#pragma once
// The file's header signature against the exemplars of its model, as the JSON form holds it.

#include "analysis/exemplars/ExemplarComparison.h"

#include <nlohmann/json.hpp>

namespace pellvane::report {

nlohmann::json ExemplarsJson(const ExemplarComparison& comparison);

} // namespace pellvane::report
