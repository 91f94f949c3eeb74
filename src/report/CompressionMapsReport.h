#pragma once
// The compression history's maps in the reports: as JSON values, as the HTML report's heat maps
// with their legends, and the sentence that names the region the likelihood map points at.

#include "analysis/AnalysisReport.h"

#include <nlohmann/json.hpp>

#include <string>

namespace pellvane::report {

// "compressionMaps": null when the run measured no compression history.
nlohmann::json CompressionMapsJson(const AnalysisReport& analysis);

// The maps as figures with legends and the region's sentence; "" without maps.
std::string CompressionMapsHtml(const AnalysisReport& analysis);

// "The likelihood map points at the region from (x, y), w x h pixels of the picture as stored
// (n cells)." or that it points at no region; "" without maps.
std::string CompressionRegionText(const AnalysisReport& analysis);

} // namespace pellvane::report
