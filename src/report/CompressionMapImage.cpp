/*
 * Draws a compression map as an SVG heat map. HeatColour places each cell value on a five-stop
 * colour scale and blends the two neighbouring stops with Mix. HeatMapSvg emits one rectangle per
 * cell, an optional region outline, and a ten-step legend with its two end labels. HeatMapDataUri
 * base64-encodes that SVG for use as an img source.
 */
#include "report/CompressionMapImage.h"

#include "report/HtmlParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace pellvane::report {

namespace {

constexpr uint32_t kNoSample = 0xC8C8C8;
constexpr int32_t kLegendHeight = 44;
constexpr int32_t kLegendSteps = 10;

// The stops of the scale, evenly spaced over 0..1.
constexpr std::array<uint32_t, 5> kStops = {0x2C7BB6, 0xABD9E9, 0xFFFFBF, 0xFDAE61, 0xD7191C};

// Blends the three 8-bit channels separately and rounds each; a share of 0 gives `from`, and a
// share of 1 gives `to`.
uint32_t Mix(uint32_t from, uint32_t to, float share) {
    uint32_t mixed = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float a = static_cast<float>((from >> shift) & 0xFF);
        const float b = static_cast<float>((to >> shift) & 0xFF);
        mixed |= static_cast<uint32_t>(std::lround(a + (b - a) * share)) << shift;
    }
    return mixed;
}

} // namespace

uint32_t HeatColour(float value) {
    // Written as !(value >= 0) so that NaN, as well as any negative value, is taken as no sample.
    if (!(value >= 0.0F)) return kNoSample;
    // Example: 0.6 gives position 2.4, index 2, and a 0.4 blend from the third stop toward the
    // fourth; 1.0 or more gives position 4, which is clamped to index 3 with share 1, the last
    // stop.
    const float position = std::min(value, 1.0F) * static_cast<float>(kStops.size() - 1);
    const auto index = std::min(static_cast<size_t>(position), kStops.size() - 2);
    return Mix(kStops[index], kStops[index + 1], position - static_cast<float>(index));
}

std::string HeatMapSvg(const CompressionMap& map, int32_t pixelsPerCell, std::string_view title,
                       std::string_view coolLabel, std::string_view hotLabel,
                       const std::optional<MapRegion>& region) {
    const int32_t cell = std::max(pixelsPerCell, 1);
    // The legend spans the full width, which stays at least 200 pixels even for a narrow map.
    const int32_t width = std::max(map.columns * cell, 200);
    const int32_t height = map.rows * cell + kLegendHeight;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\"><title>" << HtmlEscape(title)
        << "</title>";
    for (int32_t row = 0; row < map.rows; ++row)
        for (int32_t column = 0; column < map.columns; ++column)
            svg << "<rect x=\"" << column * cell << "\" y=\"" << row * cell << "\" width=\"" << cell
                << "\" height=\"" << cell << "\" fill=\"" << ColourHex(HeatColour(map.At(column, row)))
                << "\"/>";
    // The outline is skipped when cellPixels is not positive, which also keeps the divisions below
    // from dividing by zero.
    if (region && map.cellPixels > 0) {
        const auto scaled = [&](int32_t pixels) {
            // Sizes round up to whole cells while the origin rounds down; for example, with
            // 8-pixel map cells drawn 4 pixels wide, left 10 and width 10 give x 4 and width 8.
            return (pixels + map.cellPixels - 1) / map.cellPixels * cell;
        };
        svg << "<rect class=\"region\" x=\"" << region->left / map.cellPixels * cell << "\" y=\""
            << region->top / map.cellPixels * cell << "\" width=\"" << scaled(region->width) << "\" height=\""
            << scaled(region->height) << "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"2\"/>";
    }
    const int32_t legendTop = map.rows * cell + 6;
    // Ten equal steps span the width less one pixel at each side; integer division can leave a few
    // pixels unfilled at the right.
    const int32_t step = (width - 2) / kLegendSteps;
    // Step i is coloured at i/9, so the first step shows value 0 and the last shows value 1.
    for (int32_t i = 0; i < kLegendSteps; ++i)
        svg << "<rect x=\"" << 1 + i * step << "\" y=\"" << legendTop << "\" width=\"" << step
            << "\" height=\"12\" fill=\""
            << ColourHex(HeatColour(static_cast<float>(i) / static_cast<float>(kLegendSteps - 1))) << "\"/>";
    svg << "<text x=\"1\" y=\"" << legendTop + 28 << "\" font-size=\"12\" font-family=\"sans-serif\">"
        << HtmlEscape(coolLabel) << "</text><text x=\"" << width - 1 << "\" y=\"" << legendTop + 28
        << "\" font-size=\"12\" font-family=\"sans-serif\" text-anchor=\"end\">" << HtmlEscape(hotLabel)
        << "</text></svg>";
    return svg.str();
}

std::string HeatMapDataUri(const CompressionMap& map, int32_t pixelsPerCell, std::string_view title,
                           std::string_view coolLabel, std::string_view hotLabel,
                           const std::optional<MapRegion>& region) {
    const std::string svg = HeatMapSvg(map, pixelsPerCell, title, coolLabel, hotLabel, region);
    return "data:image/svg+xml;base64," +
           Base64(std::span(reinterpret_cast<const uint8_t*>(svg.data()), svg.size()));
}

} // namespace pellvane::report
