// The run as a whole: refusals, the parser-error path, the frame around the tests, pacing,
// the codec kept across runs and the picture handed back for the preview.

#include "FakeCodec.h"
#include "analysis/AnalyzeFile.h"
#include "codec/cExifCodec.h"
#include "imaging/PictureFixtures.h"
#include "support/HostileFiles.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace pellvane {
namespace {

// Records everything the run tells its observer.
class cRecordingObserver final : public IAnalysisObserver {
  public:
    // Each callback appends to its own list in call order, so a test can compare whole sequences.
    void Progress(int32_t percent) override { progress.push_back(percent); }
    void WorkingLabel(const std::string& text) override { labels.push_back(text); }
    void Pause(int32_t milliseconds) override { pauses.push_back(milliseconds); }
    void TestsStarting() override { ++testsStarting; }
    // Only the width is kept; an empty list shows that no decoded picture reached the analysis.
    void PictureDigested(const PictureDigest& digest) override { decodedWidths.push_back(digest.width); }

    std::vector<int32_t> progress;
    std::vector<std::string> labels;
    std::vector<int32_t> pauses;
    std::vector<int32_t> decodedWidths;
    int testsStarting = 0;
};

// Writes the bytes into the temporary folder's input area and gives back the path as a string for
// AnalyzeFile.
std::string WriteInput(const test::ScopedTempFolder& temp, const std::string& name,
                       const test::Bytes& bytes) {
    const std::filesystem::path path = temp.Input(name);
    test::WriteFileBytes(path, bytes);
    return path.string();
}

// A grey ramp: every level occurs equally often, so its histograms run smoothly and pass.
test::RgbaPicture Ramp() {
    // Width 256 lets x run through every 8-bit level once per row, so each level occurs 32 times.
    test::RgbaPicture picture(256, 32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const auto level = static_cast<uint8_t>(x);
            picture.At(x, y) = {level, level, level};
        }
    return picture;
}

// A real JPEG picture; the codec facts of the fake tests come from the fake instead.
std::string WriteJpeg(const test::ScopedTempFolder& temp, const std::string& name,
                      const test::JpegOptions& options = {}) {
    return WriteInput(temp, name, test::EncodeJpeg(Ramp(), options));
}

struct FakeRun {
    test::cFakeCodec* codec = nullptr;
    std::unique_ptr<IExifCodec> holder;
};

// The holder owns the fake and the raw pointer lets a test set and read its fields; the pointer is
// only valid while the holder lives, and AnalyzeFile keeps a codec already in the holder rather
// than making its own.
FakeRun WithFakeCodec() {
    auto fake = std::make_unique<test::cFakeCodec>();
    // A camera-sized frame, so that the image size test adds no row unless a test asks.
    fake->width = 4000;
    fake->height = 3000;
    // The raw pointer is taken before the unique_ptr is moved into the holder, since after the
    // move fake is empty.
    FakeRun run{fake.get(), nullptr};
    run.holder = std::move(fake);
    return run;
}

// Captions keep the report's row order, so comparing them also checks the sorting.
std::vector<std::string> Captions(const AnalysisReport& report) {
    std::vector<std::string> captions;
    for (const ResultRow& row : report.rows)
        captions.push_back(row.caption);
    return captions;
}

// Two hundred 'x' bytes under a .jpg name: the refusal follows the content, not the extension.
TEST(AnalysisRun, RefusesWhatIsNoPicture) {
    test::ScopedTempFolder temp;
    const std::string text = WriteInput(temp, "notes.jpg", test::Bytes(200, 'x'));
    std::unique_ptr<IExifCodec> holder;
    cRecordingObserver observer;
    const AnalysisReport report = AnalyzeFile(text, holder, {}, observer);
    EXPECT_TRUE(report.refused);
    EXPECT_EQ(report.refusal, "Unsupported file format!");
    EXPECT_EQ(report.refusalKey, "Window.Message.Error.OpenFile");
    EXPECT_TRUE(report.rows.empty());
    EXPECT_EQ(report.openResult, kFileNotOpened);
    EXPECT_EQ(holder, nullptr); // the run ended before it needed a codec
    EXPECT_TRUE(observer.decodedWidths.empty());
    EXPECT_EQ(observer.labels.back(), "Please wait while we analyze the file...");
}

TEST(AnalysisRun, RefusesPicturesThatAreNoJpeg) {
    test::ScopedTempFolder temp;
    const test::Bytes png = test::EncodePng(test::NumberedPicture(20, 10), test::PngLayout::kRgb);
    // Dropping the last 20 bytes leaves a PNG header that still reads while the picture data
    // cannot decode.
    test::Bytes damaged = png; // the header intact, the picture data cut short
    damaged.resize(damaged.size() - 20);
    const test::Bytes huge = test::DeclaredHugePng(20000, 12000); // more than a decode may hold
    // The struct holds references to the byte buffers above, which outlive the loop.
    const struct {
        const char* name;
        const test::Bytes& bytes;
        const char* refusal;
        const char* key;
    } cases[] = {
        {"photo.jpg", png, "Unsupported image format!", "Window.Message.Error.UnsupportedImageType"},
        {"damaged.jpg", damaged, "Unsupported file format!", "Window.Message.Error.OpenFile"},
        {"huge.jpg", huge, "Unsupported file format!", "Window.Message.Error.OpenFile"},
    };
    for (const auto& [name, bytes, refusal, key] : cases) {
        SCOPED_TRACE(name);
        // A fresh fake for each case keeps openCount from adding up across cases.
        auto [fake, holder] = WithFakeCodec();
        cRecordingObserver observer;
        const AnalysisReport report = AnalyzeFile(WriteInput(temp, name, bytes), holder, {}, observer);
        EXPECT_TRUE(report.refused);
        EXPECT_EQ(report.refusal, refusal);
        EXPECT_EQ(report.refusalKey, key);
        EXPECT_TRUE(report.rows.empty());
        // Refused files never reach the codec's OpenFile.
        EXPECT_EQ(fake->openCount, 0);
        EXPECT_TRUE(observer.decodedWidths.empty()); // nothing reaches the analysis
    }
}

TEST(AnalysisRun, AParserErrorGivesOneRowAndClassTwo) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    // An open result of 3 turns the run into the single parser-error row below.
    fake->openResult = 3;
    fake->signature = "88B65E74"; // would fail the picture, had the tests run
    cRecordingObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);

    ASSERT_EQ(report.rows.size(), 1u);
    ResultRow expected{"Unknown Data Structure",
                       "Window.Main.Results.ParserError",
                       2,
                       "Highly Suspected",
                       1,
                       {StatusFinding("run.unknown-structure", 2).With("openResult", report.openResult)}};
    EXPECT_EQ(report.rows[0], expected);
    EXPECT_EQ(report.ratingClass, 2);
    EXPECT_EQ(report.title, "Class 2");
    EXPECT_EQ(report.openResult, 3);
    EXPECT_EQ(report.messages.message,
              "This image is a highly suspect because important evidence is either missing or unconvincing.");
    EXPECT_EQ(report.messages.link, LinkType::Report);
    EXPECT_TRUE(report.flags.detectedSoftware.empty());
    // No pauses and no TestsStarting call: the paced tests were skipped, not merely left without
    // rows.
    EXPECT_TRUE(observer.pauses.empty());
    EXPECT_EQ(observer.testsStarting, 0);
    // Width 256 is the ramp's, decoded from the file even though the codec reported an error.
    EXPECT_EQ(report.picture.Width(), 256); // the preview still gets the file's picture
}

TEST(AnalysisRun, EveryTestAtPassGivesClassFive) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    fake->maker = 1;
    fake->makerName = "Canon";
    fake->signature = "FF7B19E4";
    // The tag set in directory 2 and the tag set in directory 1 together give the message below:
    // the maker in capitals followed by the text set in directory 1.
    fake->SetTag(0x927C, 2, "MakerNote");
    fake->SetTag(0x0110, 1, "Canon EOS 5D");
    fake->makerNoteIsOriginal = true;
    fake->entryCounts[5] = 30;
    cSilentObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);

    ASSERT_FALSE(report.refused);
    EXPECT_EQ(Captions(report),
              (std::vector<std::string>{"Aspect Ratio", "Compression Signature", "EXIF Format", "Histogram",
                                        "MakerNote Data", "Software Data"}));
    // The caption is printed with a failure, so it shows which row did not pass.
    for (const ResultRow& row : report.rows)
        EXPECT_EQ(row.word, "Pass") << row.caption;
    EXPECT_EQ(report.ratingClass, 5);
    EXPECT_TRUE(report.flags.signatureMatched);
    EXPECT_EQ(report.messages.message, "This image is very likely to be an original from CANON Canon EOS 5D");
    EXPECT_EQ(report.colour, 0x2F921Du);
}

TEST(AnalysisRun, ASmallPictureWithoutSoftwareIsCalledTooSmall) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    // The run sorts rows worst first, so the size row at level 1 heads the list.
    fake->width = 639;
    fake->height = 480;
    cSilentObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);

    ASSERT_FALSE(report.rows.empty());
    EXPECT_EQ(report.rows[0].caption, "Image Size");
    EXPECT_EQ(report.rows[0].level, 1);
    EXPECT_TRUE(report.flags.imageTooSmall);
    EXPECT_EQ(report.ratingClass, 1);
    EXPECT_EQ(report.messages.message, "This image is too small to be an original.");
}

TEST(AnalysisRun, SoftwareFoundInTheMetadataIsNamedInTheAlert) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    fake->width = 640; // too small as well, but the program's name says more
    fake->height = 480;
    // The program's name, set in directory 1, wins the message over the picture being too small,
    // though both lead to class 1.
    fake->SetTag(0x0131, 1, "GIMP 2.10.30");
    cSilentObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);

    EXPECT_EQ(report.ratingClass, 1);
    EXPECT_EQ(report.flags.detectedSoftware, "GIMP 2.10.30");
    EXPECT_EQ(report.messages.message,
              "This image has been processed by the following software: GIMP 2.10.30");
}

TEST(AnalysisRun, RowsComeWorstFirstAndTheWorstDecidesBeforeTheAdjustment) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    fake->maker = 2;
    fake->signature = "12345678"; // Nikon, unknown tables: 3
    fake->SetTag(0x927C, 2, "MakerNote");
    fake->makerNoteIsOriginal = true;
    fake->entryCounts[5] = 30; // 5
    fake->mpfExisted = fake->mpfValid = true;
    cSilentObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);

    // Equal levels follow byte-wise caption order in these expectations, which is why MPF Data
    // comes before MakerNote Data.
    EXPECT_EQ(Captions(report),
              (std::vector<std::string>{"Compression Signature", "Aspect Ratio", "EXIF Format", "Histogram",
                                        "MPF Data", "MakerNote Data", "Software Data"}));
    EXPECT_EQ(report.rows[0].level, 3);
    EXPECT_EQ(report.ratingClass, 4); // 3, raised by the valid MPF data
}

TEST(AnalysisRun, AFailingCodecCallCostsOnlyThatTestsRow) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    // Only the signature row is lost; the remaining tests still run and MakerNote Data comes first
    // because no MakerNote tag is set.
    fake->signatureThrows = true;
    cSilentObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);
    EXPECT_EQ(Captions(report), (std::vector<std::string>{"MakerNote Data", "Aspect Ratio", "EXIF Format",
                                                          "Histogram", "Software Data"}));
}

TEST(AnalysisRun, TellsTheObserverAboutEachStep) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    fake->signature = "12345678";
    cRecordingObserver observer;
    AnalyzeFile(jpeg, holder, {}, observer);

    // FlashPix, AROT, the external consistency, aspect ratio and legacy data never show their
    // caption; MPF, the embedded images and the internal consistency show it even when they
    // add no row.
    EXPECT_EQ(observer.labels,
              (std::vector<std::string>{"Analyzing Compression Signature...", "Analyzing MakerNote Data...",
                                        "Analyzing EXIF Format...", "Analyzing Image Size...",
                                        "Analyzing Software Data...", "Analyzing MPF Data...",
                                        "Analyzing Embedded Images...", "Analyzing Histogram...",
                                        "Analyzing EXIF Internal Consistency...", "Wrapping up...",
                                        "Please wait while we analyze the file..."}));
    // TestsStarting comes once, before the first paced test, not once per test.
    EXPECT_EQ(observer.testsStarting, 1);
}

// What a run on the fake codec tells its observer when every pacing draw answers `draw`.
struct PacingCase {
    const char* name;
    double draw;
    std::vector<int32_t> progress;
    std::vector<int32_t> pauses;
};

// Progress: start, loaded, tests start, after the signature, MakerNote, EXIF format, software and
// histogram tests, wrapping up; each paced step is its base plus the integer part of draw x span.
const PacingCase kLowestDraw{
    "lowest", 0.0, {5, 5, 20, 20, 30, 40, 60, 75, 90, 100}, {0, 0, 0, 0, 0, 200, 500}};
// The largest double below 1, so each paced value lands one below its band's top: base plus span
// minus 1.
const PacingCase kHighestDraw{"highest",
                              std::nextafter(1.0, 0.0),
                              {5, 5, 20, 29, 39, 59, 64, 89, 99, 100},
                              {249, 199, 199, 249, 199, 549, 1249}};

TEST(AnalysisRun, PacesEachStepAsItsRandomSourceDraws) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    const PacingCase middle{
        "middle", 0.5, {5, 5, 20, 25, 35, 50, 62, 82, 95, 100}, {125, 100, 100, 125, 100, 375, 875}};
    for (const PacingCase& pacing : {kLowestDraw, middle, kHighestDraw}) {
        auto [fake, holder] = WithFakeCodec();
        fake->signature = "12345678";
        cRecordingObserver observer;
        int draws = 0;
        AnalysisSettings settings;
        // The lambda counts its calls, so the test can check how many paced values the run drew.
        settings.pacingRandom = [&draws, &pacing] {
            ++draws;
            return pacing.draw;
        };
        AnalyzeFile(jpeg, holder, settings, observer);
        EXPECT_EQ(observer.progress, pacing.progress) << pacing.name;
        EXPECT_EQ(observer.pauses, pacing.pauses) << pacing.name;
        // Seven pauses plus the six paced progress steps give the 13 draws.
        EXPECT_EQ(draws, 13) << pacing.name; // the last step's progress has no span to draw from
    }
}

// Default settings use the run's own random source, so only the bounds can be checked: each value
// lies between what the lowest and highest draws give.
TEST(AnalysisRun, PacesWithinTheBandsWithoutARandomSourceOfItsOwn) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    fake->signature = "12345678";
    cRecordingObserver observer;
    AnalyzeFile(jpeg, holder, {}, observer);
    ASSERT_EQ(observer.progress.size(), kLowestDraw.progress.size());
    for (size_t i = 0; i < observer.progress.size(); ++i) {
        EXPECT_GE(observer.progress[i], kLowestDraw.progress[i]) << i;
        EXPECT_LE(observer.progress[i], kHighestDraw.progress[i]) << i;
    }
    ASSERT_EQ(observer.pauses.size(), kLowestDraw.pauses.size());
    for (size_t i = 0; i < observer.pauses.size(); ++i) {
        EXPECT_GE(observer.pauses[i], kLowestDraw.pauses[i]) << i;
        EXPECT_LE(observer.pauses[i], kHighestDraw.pauses[i]) << i;
    }
}

TEST(AnalysisRun, PacesAfterTheSignatureTestEvenWithoutItsRow) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec(); // no signature: no row
    cRecordingObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);
    EXPECT_EQ(Captions(report), (std::vector<std::string>{"MakerNote Data", "Aspect Ratio", "EXIF Format",
                                                          "Histogram", "Software Data"}));
    // All seven pauses still happen when the signature test adds no row.
    EXPECT_EQ(observer.pauses.size(), 7u);
}

TEST(AnalysisRun, KeepsTheCodecAcrossRunsAndClosesItFirst) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    auto [fake, holder] = WithFakeCodec();
    cSilentObserver observer;
    // The same holder goes into both runs, as the main window would use it for successive files.
    AnalyzeFile(jpeg, holder, {}, observer);
    AnalyzeFile(jpeg, holder, {}, observer);
    EXPECT_EQ(holder.get(), fake);
    // Each run closes the codec before it opens the new file, so two runs give two closes and two
    // opens.
    EXPECT_EQ(fake->closeCount, 2);
    EXPECT_EQ(fake->openCount, 2);
}

TEST(AnalysisRun, CreatesTheBuiltInCodecWhenNoComponentServes) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "photo.jpg");
    // An empty holder is filled with the built-in codec for each editorVersion tried here.
    for (const int32_t editorVersion : {0, 1259, 1260, 2000}) {
        std::unique_ptr<IExifCodec> holder;
        cSilentObserver observer;
        const AnalysisReport report = AnalyzeFile(jpeg, holder, {.editorVersion = editorVersion}, observer);
        EXPECT_NE(dynamic_cast<cExifCodec*>(holder.get()), nullptr) << editorVersion;
        EXPECT_FALSE(report.flags.externalCodec);
        EXPECT_EQ(report.openResult, 6); // an encoder's JPEG carries no EXIF
    }
}

TEST(AnalysisRun, HandsBackTheUprightPictureOnlyWhenAskedFor) {
    test::ScopedTempFolder temp;
    // Orientation 6 asks for a quarter turn, so the upright 256 by 32 picture comes back 32 wide
    // and 256 high.
    const std::string jpeg = WriteJpeg(temp, "turned.jpg", {.exifOrientation = 6});
    std::unique_ptr<IExifCodec> holder;
    cSilentObserver observer;
    const AnalysisReport shown = AnalyzeFile(jpeg, holder, {}, observer);
    EXPECT_EQ(shown.picture.Width(), 32);
    EXPECT_EQ(shown.picture.Height(), 256);
    // keepPicture false leaves the picture empty, and identical rows show the preview picture does
    // not change the analysis.
    const AnalysisReport unseen = AnalyzeFile(jpeg, holder, {.keepPicture = false}, observer);
    EXPECT_TRUE(unseen.picture.IsEmpty());
    EXPECT_EQ(shown.rows, unseen.rows);
}

TEST(AnalysisRun, AJpegWithoutExifFailsOnItsMissingMakerNote) {
    test::ScopedTempFolder temp;
    const std::string jpeg = WriteJpeg(temp, "plain.jpg");
    std::unique_ptr<IExifCodec> holder;
    cSilentObserver observer;
    const AnalysisReport report = AnalyzeFile(jpeg, holder, {}, observer);
    EXPECT_EQ(report.openResult, 6);
    // An absent caption gives level 0, so it cannot be confused with a level 1 row.
    const auto levelOf = [&](const std::string& caption) {
        const auto found = std::find_if(report.rows.begin(), report.rows.end(),
                                        [&](const ResultRow& row) { return row.caption == caption; });
        return found == report.rows.end() ? 0 : found->level;
    };
    EXPECT_EQ(levelOf("MakerNote Data"), 1);
    EXPECT_EQ(levelOf("EXIF Format"), 1);
    EXPECT_EQ(report.ratingClass, 1);
    // The encoder's picture is 256 x 32, which no camera takes.
    EXPECT_EQ(levelOf("Image Size"), 1);
    EXPECT_EQ(report.messages.message, "This image is too small to be an original.");
}

TEST(AnalysisRun, TheFileStaysOpenWithItsTemporaryFilesUntilTheNextRun) {
    test::ScopedTempFolder temp;
    // A camera picture with an EXIF thumbnail, which the codec extracts to a temporary file.
    const std::string camera = std::string(PELLVANE_CORPUS_DIR) + "/camera/Nikon D70.jpg";
    const std::string plain = WriteJpeg(temp, "plain.jpg");
    std::unique_ptr<IExifCodec> holder;
    cSilentObserver observer;
    AnalyzeFile(camera, holder, {}, observer);
    ASSERT_FALSE(holder->ThumbnailCachePath().empty());
    // The codec stays open after the run, so its temporary files remain for the preview.
    EXPECT_FALSE(temp.LeftoverFiles().empty());
    // The next run closes the previous file first, which removes its temporary files.
    AnalyzeFile(plain, holder, {}, observer);
    EXPECT_TRUE(temp.LeftoverFiles().empty());
    // Closing after a file that has no extracted images leaves nothing behind either.
    holder->CloseFile();
    EXPECT_TRUE(temp.LeftoverFiles().empty());
}

} // namespace
} // namespace pellvane
