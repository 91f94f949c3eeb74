// The heat map of a compression map, as the HTML report shows it.

#include "report/CompressionMapImage.h"

#include <gtest/gtest.h>

#include <string>

namespace pellvane::report {
namespace {

// Counts the places where part occurs in text. The search restarts one byte after each hit, so
// overlapping matches count too: "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(CompressionMapImage, ColoursRunFromCoolToHotWithGreyForCellsWithoutSample) {
    EXPECT_EQ(HeatColour(0.0F), 0x2C7BB6u);
    // The value 1.0 and every value above it share one colour, and any negative value gets the
    // colour the test name gives to cells without a sample.
    EXPECT_EQ(HeatColour(1.0F), 0xD7191Cu);
    EXPECT_EQ(HeatColour(2.0F), 0xD7191Cu);
    EXPECT_EQ(HeatColour(0.5F), 0xFFFFBFu);
    EXPECT_EQ(HeatColour(-1.0F), 0xC8C8C8u);
}

TEST(CompressionMapImage, EveryCellIsDrawnAndTheLegendSaysWhatTheEndsMean) {
    CompressionMap map;
    map.columns = 3;
    map.rows = 2;
    map.cellPixels = 32;
    // Six values fill the 3 by 2 grid row by row. The -1.0 is a cell without a sample, and the
    // others run from one end of the scale to the other.
    map.values = {0.0F, 0.5F, 1.0F, -1.0F, 0.25F, 0.75F};
    const std::string svg = HeatMapSvg(map, 10, "Aid <not a verdict>", "as the rest", "missed the second");
    // Each of the six cells is one rect, and the 10 passed to HeatMapSvg gives the legend ten
    // more.
    EXPECT_EQ(Count(svg, "<rect "), 6u + 10u); // the cells and the legend's ten steps
    // The lowercase form of HeatColour(1.0) marks the cell holding 1.0. The grey on the next line
    // marks the -1.0 cell.
    EXPECT_NE(svg.find("fill=\"#d7191c\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#c8c8c8\""), std::string::npos);
    EXPECT_NE(svg.find("Aid &lt;not a verdict&gt;"), std::string::npos);
    EXPECT_NE(svg.find(">as the rest<"), std::string::npos);
    EXPECT_NE(svg.find(">missed the second<"), std::string::npos);
    // rfind at position 0 only succeeds when the URI starts with the prefix.
    EXPECT_EQ(HeatMapDataUri(map, 10, "t", "a", "b").rfind("data:image/svg+xml;base64,", 0), 0u);
}

} // namespace
} // namespace pellvane::report
