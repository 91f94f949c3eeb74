#pragma once
// A compression map as a heat map for the HTML report: an inline SVG picture of the map's cells
// (cool blue for 0, through yellow, to red for 1; cells without a sample are left grey) with a
// legend under it that says what the colours mean and that the map is an aid, not a verdict.

#include "analysis/further/CompressionHistory.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellvane::report {

// The colour of a map value in 0..1 as 0xRRGGBB; grey for a negative value (no sample).
uint32_t HeatColour(float value);

// The map as an SVG document, `pixelsPerCell` pixels a cell, with the legend's texts given
// (already translated): the title, and the words at the cool and the hot end.
// A region given is outlined over the cells it covers.
std::string HeatMapSvg(const CompressionMap& map, int32_t pixelsPerCell, std::string_view title,
                       std::string_view coolLabel, std::string_view hotLabel,
                       const std::optional<MapRegion>& region = std::nullopt);

// The same as a data URI ("data:image/svg+xml;base64,..."), for an <img> of the report.
std::string HeatMapDataUri(const CompressionMap& map, int32_t pixelsPerCell, std::string_view title,
                           std::string_view coolLabel, std::string_view hotLabel,
                           const std::optional<MapRegion>& region = std::nullopt);

} // namespace pellvane::report
