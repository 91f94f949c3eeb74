#pragma once
// How the metadata checks put their findings into the order that decides a row: what was compared
// first, then the disagreements from the mildest to the most telling, so that the status of the
// last finding that sets one is the lowest found.

#include "base/Finding.h"
#include "base/StatusLevel.h"

#include <algorithm>
#include <string>

namespace pellvane {

// `compared` places compared without any disagreement give a pass under `agreeRule`; none
// compared leaves the row undecided.
inline Findings MetadataRow(Findings findings, const std::string& agreeRule, int64_t compared) {
    if (compared == 0) return findings;
    Finding agree = StatusFinding(agreeRule, kStatusPass).With("placesCompared", compared);
    findings.insert(findings.begin(), std::move(agree));
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
        return a.status.value_or(kStatusPass + 1) > b.status.value_or(kStatusPass + 1);
    });
    return findings;
}

} // namespace pellvane
