// The comparison with a library's exemplars as the JSON form holds it, beside the row it decides.

#include "analysis/AnalyzeFile.h"
#include "report/JsonReport.h"

#include <gtest/gtest.h>

namespace pellvane::report {
namespace {

// Built from the compile-time source folder, so the test finds the sample wherever the build runs.
const std::string kSample = std::string(PELLVANE_SOURCE_DIR) + "/examples/sample.jpg";

// Runs the full analysis on the sample with no codec and without keeping the picture. A null
// exemplarsOf means there is no library to compare against.
AnalysisReport Analyze(std::function<ExemplarSet(const std::string&, const std::string&)> exemplarsOf) {
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver observer;
    AnalysisSettings settings;
    settings.keepPicture = false;
    settings.exemplarsOf = std::move(exemplarsOf);
    return AnalyzeFile(kSample, codec, settings, observer);
}

TEST(ExemplarsJson, NamesTheLibraryTheClosestExemplarAndTheGroupsThatDiffer) {
    // A run without a library gives the sample's own header signature, which becomes the base for
    // the exemplar.
    const HeaderSignature own = Analyze(nullptr).headerSignature;
    ASSERT_EQ(own.model, "E950");
    HeaderSignature rewritten = own;
    // Changing one group's value makes the exemplar differ in that group alone; the expected list
    // below shows that groups[4] is reported as exif-layout.
    rewritten.groups[4].value += " moved";
    const AnalysisReport report = Analyze([&](const std::string&, const std::string&) {
        // A library at "/cases/lib.db" holding a single exemplar with id 3, file name DSCN0001.JPG
        // and the altered signature.
        return ExemplarSet{
            "/cases/lib.db", "", {{3, "DSCN0001.JPG", "ab12", "2026-02-03T04:05:06Z", rewritten}}};
    });
    const nlohmann::json object =
        ExaminationJson({kSample, report.openResult, &report, nullptr, std::nullopt});
    const nlohmann::json& exemplars = object.at("exemplars");
    EXPECT_EQ(exemplars["library"], "/cases/lib.db");
    EXPECT_EQ(exemplars["model"], "E950");
    EXPECT_EQ(exemplars["compared"], 1);
    // The exemplar does not match as a whole, yet its tables agree, because only one layout group
    // was altered.
    EXPECT_EQ(exemplars["matched"], false);
    EXPECT_EQ(exemplars["tablesMatched"], true);
    EXPECT_EQ(exemplars["closest"]["fileName"], "DSCN0001.JPG");
    EXPECT_EQ(exemplars["closest"]["id"], 3);
    EXPECT_EQ(exemplars["differingGroups"], nlohmann::json::array({"exif-layout"}));
    EXPECT_TRUE(exemplars["problem"].is_null());
    bool rowShown = false;
    // The exemplar comparison shows up as a further-checks row, and its last evidence item cites
    // the exemplar as "name (#id)".
    for (const nlohmann::json& row : object["furtherChecks"])
        if (row["evidence"].back()["rule"] == "further.exemplars.layout-differs") {
            rowShown = true;
            EXPECT_NE(row["evidence"].back()["text"].get<std::string>().find("DSCN0001.JPG (#3)"),
                      std::string::npos);
        }
    EXPECT_TRUE(rowShown);
    // Without a library the form has no such member.
    const AnalysisReport without = Analyze(nullptr);
    // With no library the "exemplars" member is left out entirely, not written as null.
    EXPECT_FALSE(ExaminationJson({kSample, without.openResult, &without, nullptr, std::nullopt})
                     .contains("exemplars"));
}

} // namespace
} // namespace pellvane::report
