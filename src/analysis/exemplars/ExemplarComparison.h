#pragma once
// A file's header signature held against the exemplars of its camera model: which exemplar comes
// closest, which groups differ from it, and the findings that decide the "Reference exemplars" row.

#include "analysis/exemplars/HeaderSignature.h"
#include "base/Finding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellvane {

struct ExemplarComparison {
    std::string library;
    std::string problem; // why the library could not be read; empty when it was
    std::string make;
    std::string model;
    int64_t compared = 0;                     // exemplars of the model compared
    bool matched = false;                     // an exemplar agrees in every group
    bool tablesMatched = false;               // an exemplar agrees in the tables and frame
    std::optional<Exemplar> closest;          // without its signature's groups, which the file's stand beside
    std::vector<std::string> differingGroups; // the groups in which the closest exemplar differs

    bool operator==(const ExemplarComparison&) const = default;
};

// Compares the signature with every exemplar; the closest is the first that agrees in every
// group, else the one that differs in the fewest groups among those whose tables agree, else
// among all.
ExemplarComparison CompareWithExemplars(const HeaderSignature& signature, const ExemplarSet& exemplars);

// The findings of the row: a pass when an exemplar agrees in every group; highly suspected when
// the tables agree with an exemplar but the layout with none; undecided (uncertain) when the
// library has no exemplar of the model or none written at the same settings.
Findings ExemplarFindings(const HeaderSignature& signature, const ExemplarSet& exemplars);

} // namespace pellvane
