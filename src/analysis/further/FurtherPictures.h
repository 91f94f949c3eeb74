#pragma once
// The pictures a further check leaves for a report to show beside its deciding finding.

#include "analysis/further/CompressionMaps.h"
#include "analysis/further/PictureComparison.h"

#include <string>

namespace pellvane {

// An embedded image beside the main picture scaled and turned to fit it, and their difference.
struct EmbeddedComparisonView {
    std::string image; // "thumbnail", "MPF image 1", "MakerNote preview 0"
    std::string rule;  // the rule of the finding the pictures illustrate
    comparison::SideBySide sides;

    bool operator==(const EmbeddedComparisonView&) const = default;
};

struct FurtherPictures {
    std::optional<EmbeddedComparisonView> embedded;
    // The compression history's maps, when its checks measured the picture.
    std::optional<CompressionMaps> compression;
};

} // namespace pellvane
