// The further checks as the command line shows them: in --json beside the rows, in the text
// output and --explain under the rating.

#include "cli/ValidateRun.h"
#include "support/Commands.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace pellvane {
namespace {

using test::ShellQuoted;

const std::string kCamera = std::string(PELLVANE_SOURCE_DIR) + "/examples/camera.jpg";

std::string Mirrored(const test::ScopedTempFolder& temp) {
    const std::string out = temp.Input("mirrored.jpg").string();
    test::RunCommand("jpegtran -copy all -flip horizontal -outfile " + ShellQuoted(out) + " " +
                     ShellQuoted(kCamera));
    return out;
}

TEST(FurtherChecksOutput, JsonCarriesTheFurtherRowsAndTheirSummary) {
    test::ScopedTempFolder temp;
    const auto original =
        nlohmann::json::parse(test::RunValidate("--json " + ShellQuoted(kCamera), temp).out);
    const auto mirrored =
        nlohmann::json::parse(test::RunValidate("--json " + ShellQuoted(Mirrored(temp)), temp).out);
    // The fourteen tests rate both alike; only the further checks tell them apart.
    ASSERT_EQ(mirrored["class"], original["class"]);
    EXPECT_EQ(mirrored["rows"].size(), original["rows"].size());
    ASSERT_FALSE(original["furtherChecks"].empty());
    // Rows of one status keep no fixed order among themselves: the comparison is one of them.
    EXPECT_TRUE(
        std::any_of(original["furtherChecks"].begin(), original["furtherChecks"].end(),
                    [](const auto& row) { return row["test"] == "Embedded Images against the Picture"; }));
    for (const auto& row : original["furtherChecks"])
        EXPECT_EQ(row["status"], 5) << row["test"];
    EXPECT_EQ(original["furtherSummary"], "The further checks agree with class 4.");

    const auto& row = mirrored["furtherChecks"][0];
    EXPECT_EQ(row["test"], "Embedded Images against the Picture");
    EXPECT_EQ(row["status"], 2);
    const auto& deciding = row["evidence"].back();
    EXPECT_EQ(deciding["rule"], "embedded-fit.mirrored-left-right");
    EXPECT_EQ(deciding["effect"], 2);
    EXPECT_EQ(deciding["facts"]["image"], "thumbnail");
    EXPECT_EQ(mirrored["furtherSummary"],
              "The further checks contradict class 4: " + deciding["text"].get<std::string>());
}

TEST(FurtherChecksOutput, TextAndExplainShowTheFurtherRowsUnderTheRating) {
    test::ScopedTempFolder temp;
    const std::string mirrored = Mirrored(temp);
    const std::string text = test::RunValidate(ShellQuoted(mirrored), temp).out;
    const size_t rating = text.find("TRUST RATING: Class 4");
    const size_t further = text.find("Further checks:");
    ASSERT_NE(rating, std::string::npos);
    ASSERT_NE(further, std::string::npos);
    EXPECT_LT(rating, further);
    const size_t row = text.find("\n  Embedded Images against the Picture ", further);
    ASSERT_NE(row, std::string::npos);
    EXPECT_EQ(text.substr(row, text.find('\n', row + 1) - row).find("Highly Suspected") == std::string::npos,
              false)
        << text.substr(row);
    EXPECT_NE(text.find("The further checks contradict class 4:", further), std::string::npos);
    EXPECT_EQ(text.find("mirrored left to right", further), text.rfind("mirrored left to right"))
        << "without --explain the evidence shows in the summary alone";

    const std::string explained = test::RunValidate("--explain " + ShellQuoted(mirrored), temp).out;
    EXPECT_NE(explained.find("▶ The thumbnail (160 x 120) shows the picture mirrored left to right"),
              std::string::npos);
}

TEST(FurtherChecksOutput, TheHtmlReportShowsTheThumbnailBesideThePictureAndTheirDifference) {
    test::ScopedTempFolder temp;
    const auto report = temp.Input("report.html");
    test::RunValidate("--report " + ShellQuoted(report.string()) + " " + ShellQuoted(Mirrored(temp)), temp);
    std::ifstream file(report);
    const std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t section = html.find("<section class=\"page\" id=\"further\">");
    ASSERT_NE(section, std::string::npos);
    const size_t end = html.find("</section>", section);
    const std::string further = html.substr(section, end - section);
    EXPECT_NE(further.find("The further checks contradict class 4:"), std::string::npos);
    EXPECT_NE(further.find("data-rule=\"embedded-fit.mirrored-left-right\""), std::string::npos);
    for (const char* picture : {"embedded", "picture", "difference"})
        EXPECT_NE(further.find(std::string("data-picture=\"") + picture + "\"><img "), std::string::npos)
            << picture;
}

} // namespace
} // namespace pellvane
