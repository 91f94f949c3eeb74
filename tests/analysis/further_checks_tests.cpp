// The further checks through the analysis run: camera files edited losslessly with jpegtran,
// every tag and the thumbnail kept, against the camera's own file.

#include "analysis/AnalyzeFile.h"
#include "support/Commands.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace pellvane {
namespace {

// A camera original of class 5 with a 160 x 120 thumbnail; the picture is 2592 x 1944.
const std::string kCamera = std::string(PELLVANE_CORPUS_DIR) + "/camera/Canon PowerShot A610.jpg";

AnalysisReport Analyze(const std::string& path) {
    std::unique_ptr<IExifCodec> codec;
    cSilentObserver observer;
    AnalysisSettings settings;
    settings.keepPicture = false;
    return AnalyzeFile(path, codec, settings, observer);
}

// The row of the embedded images against the picture; an empty one when the check added none.
ResultRow EmbeddedRow(const AnalysisReport& report) {
    for (const ResultRow& row : report.furtherChecks)
        if (row.key == "Window.Main.Further.EmbeddedAgainstPicture") return row;
    return {};
}

// The finding that decided that row; an empty one when there is no row.
Finding Deciding(const AnalysisReport& report) {
    const Findings findings = EmbeddedRow(report).findings;
    for (auto it = findings.rbegin(); it != findings.rend(); ++it)
        if (it->status) return *it;
    return {};
}

double NumberFact(const Finding& finding, const std::string& name) {
    for (const Fact& fact : finding.facts)
        if (fact.name == name) {
            if (const auto* number = std::get_if<double>(&fact.value)) return *number;
            if (const auto* whole = std::get_if<int64_t>(&fact.value)) return static_cast<double>(*whole);
        }
    ADD_FAILURE() << "no fact " << name << " in " << finding.rule;
    return -1.0;
}

std::string Edited(const test::ScopedTempFolder& temp, const std::string& name, const std::string& command) {
    const std::string out = (temp.Path() / name).string();
    test::RunCommand(command + " -outfile " + test::ShellQuoted(out) + " " + test::ShellQuoted(kCamera));
    return out;
}

TEST(FurtherChecks, TheCameraOriginalFitsItsThumbnailAndItsClassStands) {
    const AnalysisReport report = Analyze(kCamera);
    ASSERT_EQ(report.ratingClass, 5);
    ASSERT_FALSE(report.furtherChecks.empty());
    // No further check contradicts the camera's own file.
    for (const ResultRow& row : report.furtherChecks)
        EXPECT_GT(row.level, 2) << row.key;
    EXPECT_EQ(EmbeddedRow(report).level, 5);
    EXPECT_EQ(Deciding(report).rule, "embedded-fit.fits");
    EXPECT_EQ(NumberFact(Deciding(report), "orientation"), 1);
}

struct LosslessEdit {
    const char* name;
    const char* jpegtran;
    const char* rule;
};

constexpr LosslessEdit kLosslessEdits[] = {
    {"mirrored", "-flip horizontal", "embedded-fit.mirrored-left-right"},
    {"turned", "-rotate 180", "embedded-fit.turned-half-round"},
    {"upside-down", "-flip vertical", "embedded-fit.mirrored-top-bottom"},
};

TEST(FurtherChecks, AMirroredOrTurnedPictureIsSeenAgainstItsThumbnail) {
    test::ScopedTempFolder temp;
    for (const LosslessEdit& edit : kLosslessEdits) {
        SCOPED_TRACE(edit.name);
        const AnalysisReport report = Analyze(Edited(temp, std::string(edit.name) + ".jpg",
                                                     std::string("jpegtran -copy all ") + edit.jpegtran));
        ASSERT_FALSE(report.furtherChecks.empty());
        EXPECT_LE(EmbeddedRow(report).level, 2);
        EXPECT_EQ(Deciding(report).rule, edit.rule);
        // Whatever the further checks say, the fourteen tests still rate the edit as they did.
        EXPECT_EQ(report.ratingClass, 5);
    }
}

TEST(FurtherChecks, ALosslessCropIsFoundInsideTheThumbnail) {
    test::ScopedTempFolder temp;
    // The middle half of the picture: 640 of 2592 from the left, 480 of 1944 from the top.
    const AnalysisReport report =
        Analyze(Edited(temp, "cropped.jpg", "jpegtran -copy all -crop 1296x972+640+480"));
    ASSERT_FALSE(report.furtherChecks.empty());
    EXPECT_LE(EmbeddedRow(report).level, 2);
    const Finding deciding = Deciding(report);
    ASSERT_EQ(deciding.rule, "embedded-fit.cropped");
    EXPECT_NEAR(NumberFact(deciding, "left"), 24.7, 3.0);
    EXPECT_NEAR(NumberFact(deciding, "top"), 24.7, 3.0);
    EXPECT_NEAR(NumberFact(deciding, "areaWidth"), 50.0, 3.0);
}

TEST(FurtherChecks, APastedRegionIsFoundWhereItLies) {
    test::ScopedTempFolder temp;
    // A copy-move with the camera's own tables: a piece of the picture's upper left dropped
    // into its lower right, 1600 to 2112 of 2592 across and 1200 to 1584 of 1944 down.
    const std::string piece = Edited(temp, "piece.jpg", "jpegtran -crop 512x384+64+64");
    const AnalysisReport report = Analyze(
        Edited(temp, "pasted.jpg", "jpegtran -copy all -drop +1600+1200 " + test::ShellQuoted(piece)));
    ASSERT_FALSE(report.furtherChecks.empty());
    EXPECT_LE(EmbeddedRow(report).level, 2);
    const Finding deciding = Deciding(report);
    ASSERT_EQ(deciding.rule, "embedded-fit.local-change");
    // The place named overlaps the pasted region and lies within the picture's lower right.
    EXPECT_LT(NumberFact(deciding, "changeLeft"), 81.5);
    EXPECT_GT(NumberFact(deciding, "changeRight"), 61.7);
    EXPECT_LT(NumberFact(deciding, "changeTop"), 81.5);
    EXPECT_GT(NumberFact(deciding, "changeBottom"), 61.7);
    ASSERT_TRUE(report.furtherComparison.has_value());
    EXPECT_EQ(report.furtherComparison->image, "thumbnail");
    EXPECT_EQ(report.furtherComparison->sides.width * report.furtherComparison->sides.height * 4,
              static_cast<int32_t>(report.furtherComparison->sides.difference.size()));
}

TEST(FurtherChecks, APictureTurnedAsItsOrientationTagSaysIsTheCamerasOwn) {
    test::ScopedTempFolder temp;
    // Cameras that turn the picture upright and leave the thumbnail as the sensor saw it.
    const std::string turned = Edited(temp, "upright.jpg", "jpegtran -copy all -rotate 90");
    test::RunCommand("exiftool -q -n -overwrite_original -IFD0:Orientation=8 " + test::ShellQuoted(turned));
    const AnalysisReport report = Analyze(turned);
    ASSERT_FALSE(report.furtherChecks.empty());
    EXPECT_EQ(Deciding(report).rule, "embedded-fit.fits");
    // The thumbnail shows the stored picture turned back a quarter: as the tag's value 8.
    EXPECT_EQ(NumberFact(Deciding(report), "orientation"), 8);
}

} // namespace
} // namespace pellvane
