/*
 * Turns the analysis's compression maps into report output. The JSON carries the grid's shape, the
 * three maps' values rounded to three decimals and the region found; the HTML carries the three
 * maps as inline heat-map figures followed by a sentence about the region. Each of the three
 * public functions returns null or an empty string when the analysis has no compression maps. The
 * shape given in the JSON is taken from the second-compression map alone.
 */
#include "report/CompressionMapsReport.h"

#include "report/CompressionMapImage.h"
#include "report/HtmlParts.h"

#include <cmath>

namespace pellvane::report {
namespace {

// The side of a map's cell in the report, whatever the picture's size.
constexpr int32_t kReportMapWidth = 384;

// Values to three decimals (a cell without a sample stays -1): the maps are for the eye.
nlohmann::json ValuesJson(const CompressionMap& map) {
    nlohmann::json values = nlohmann::json::array();
    for (const float value : map.values)
        values.push_back(value < 0.0F ? -1.0 : std::round(static_cast<double>(value) * 1000.0) / 1000.0);
    return values;
}

std::string Figure(const CompressionMap& map, const std::string& title, const std::string& cool,
                   const std::string& hot, const std::optional<MapRegion>& region, const char* name) {
    // Fits the map to about 384 pixels across, but never below 2 pixels a cell; for example, 48
    // columns give 8-pixel cells, while 300 columns give 2 and a 600-pixel picture.
    const int32_t cell = std::max(kReportMapWidth / std::max(map.columns, 1), 2);
    // The title is escaped for the alt attribute and the caption, and it is passed unescaped to
    // HeatMapSvg, which escapes it for the SVG.
    return "<figure class=\"compression-map\" data-map=\"" + std::string(name) + "\"><img alt=\"" +
           HtmlEscape(title) + "\" src=\"" + HeatMapDataUri(map, cell, title, cool, hot, region) +
           "\"><figcaption>" + HtmlEscape(title) + "</figcaption></figure>";
}

// Replaces only the first occurrence of {name} with the number; a text without the placeholder
// comes back unchanged.
std::string Filled(std::string text, const char* name, int64_t value) {
    std::string placeholder(1, '{');
    placeholder += name;
    placeholder += '}';
    if (const size_t at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), std::to_string(value));
    return text;
}

} // namespace

nlohmann::json CompressionMapsJson(const AnalysisReport& analysis) {
    if (!analysis.compressionMaps) return nullptr;
    const CompressionMaps& maps = *analysis.compressionMaps;
    const CompressionMap& grid = maps.secondCompressionMissed;
    nlohmann::json region = nullptr;
    if (maps.region)
        region = {{"left", maps.region->left},
                  {"top", maps.region->top},
                  {"width", maps.region->width},
                  {"height", maps.region->height},
                  {"cells", maps.region->cells}};
    return {{"width", maps.width},
            {"height", maps.height},
            {"orientation", maps.orientation},
            {"columns", grid.columns},
            {"rows", grid.rows},
            {"cellPixels", grid.cellPixels},
            {"hotCell", std::round(static_cast<double>(kHotCell) * 100.0) / 100.0},
            {"secondCompressionMissed", ValuesJson(grid)},
            {"errorLevel", ValuesJson(maps.errorLevel)},
            {"noiseResidual", ValuesJson(maps.noiseResidual)},
            {"region", std::move(region)}};
}

std::string CompressionRegionText(const AnalysisReport& analysis) {
    if (!analysis.compressionMaps) return "";
    const std::optional<MapRegion>& region = analysis.compressionMaps->region;
    // When maps exist but no region was found, a fixed sentence is returned instead of an empty
    // string.
    if (!region)
        return T("Report.Further.MapNoRegion", "The map of a missed second compression points at no region.");
    std::string text = T("Report.Further.MapRegion",
                         "The map of a missed second compression points at the region from ({left}, {top}), "
                         "{width} x {height} pixels of the picture as stored ({cells} cells).");
    // Placeholders are filled one at a time, each call taking the text produced by the one before.
    text = Filled(std::move(text), "left", region->left);
    text = Filled(std::move(text), "top", region->top);
    text = Filled(std::move(text), "width", region->width);
    text = Filled(std::move(text), "height", region->height);
    return Filled(std::move(text), "cells", region->cells);
}

std::string CompressionMapsHtml(const AnalysisReport& analysis) {
    if (!analysis.compressionMaps) return "";
    const CompressionMaps& maps = *analysis.compressionMaps;
    const std::string low = T("Report.Further.MapLow", "low");
    const std::string high = T("Report.Further.MapHigh", "high");
    // Only the missed-compression map gets the region outline and its own end labels; the other
    // two maps share the low and high labels.
    return "<div class=\"compression-maps\" style=\"display:flex;gap:12px;flex-wrap:wrap\">" +
           Figure(maps.secondCompressionMissed,
                  T("Report.Further.MapMissed", "Missed the second compression (an aid, not a verdict)"),
                  T("Report.Further.MapAsRest", "as the rest"), T("Report.Further.MapMissedIt", "missed it"),
                  maps.region, "missed") +
           Figure(maps.errorLevel, T("Report.Further.MapErrorLevel", "Error level (an aid, not a verdict)"),
                  low, high, std::nullopt, "error-level") +
           Figure(maps.noiseResidual, T("Report.Further.MapNoise", "Noise residual (an aid, not a verdict)"),
                  low, high, std::nullopt, "noise") +
           "</div><p class=\"compression-region\">" + HtmlEscape(CompressionRegionText(analysis)) + "</p>";
}

} // namespace pellvane::report
