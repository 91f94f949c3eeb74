#include "analysis/AnalyzeFile.h"

#include "codec/Budget.h"

#include <filesystem>

#include "analysis/ContentCredentialsFindings.h"
#include "analysis/RefusalReason.h"
#include "analysis/Status.h"
#include "analysis/TrustRating.h"
#include "analysis/checks/Checks.h"
#include "analysis/further/CompressionHistory.h"
#include "analysis/further/FurtherChecks.h"
#include "analysis/further/HistoryMeasures.h"
#include "base/Text.h"
#include "codec/TagStore.h"
#include "codec/cExifCodec.h"
#include "imaging/ExifOrientation.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <fstream>
#include <functional>
#include <random>
#include <string_view>

namespace pellvane {
namespace {

// --- pacing ---

// When a pacing step follows its test.
enum class PaceWhen { Never, Always, AfterRow };

// A pacing step: the progress bar moves to a random value and the run pauses for a random
// time, each the base plus a uniform part of the span.
struct Pacing {
    int32_t progressBase = 0;
    int32_t progressSpan = 0;
    int32_t pauseBase = 0;
    int32_t pauseSpan = 0;
    PaceWhen when = PaceWhen::Never;
};

constexpr Pacing kWrapUpFirst{90, 10, 200, 350, PaceWhen::Always};
constexpr Pacing kWrapUpSecond{100, 0, 500, 750, PaceWhen::Always};

// The pacing's default random source: uniform in [0, 1), seeded from the clock.
std::function<double()> ClockSeededRandom() {
    std::mt19937 generator(
        static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    return [generator]() mutable { return std::uniform_real_distribution<double>(0.0, 1.0)(generator); };
}

class cPacer {
  public:
    cPacer(IAnalysisObserver& observer, const std::function<double()>& random)
        : observer_(observer), random_(random ? random : ClockSeededRandom()) {}

    void Step(const Pacing& pacing) {
        observer_.Progress(pacing.progressBase + Uniform(pacing.progressSpan));
        observer_.Pause(pacing.pauseBase + Uniform(pacing.pauseSpan));
    }

  private:
    // The integer part of r x span for r uniform in [0, 1).
    int32_t Uniform(int32_t span) {
        if (span <= 0) return 0;
        // A source that answers outside [0, 1), or not a number, still stays within the span.
        const double r = random_();
        const double unit = r >= 0.0 ? std::min(r, 1.0) : 0.0;
        return std::min(static_cast<int32_t>(unit * span), span - 1);
    }

    IAnalysisObserver& observer_;
    std::function<double()> random_;
};

// --- the tests in their order ---

// What a file must offer for a test to run at all.
enum class Requirement {
    None,
    ParsedExif,         // OpenFile found and read EXIF data (result 0)
    ParsedExifWithSize, // and the codec knows the picture's width and height
};

struct ScheduledTest {
    std::string_view caption; // English default
    std::string_view key;
    CheckFunction run; // nullptr for a check this program does not perform yet
    bool announced;    // shows its caption in the working label before it starts
    Requirement requirement;
    Pacing pacing;
};

// Adding a check is writing its function (checks/Checks.h) and naming it here.
constexpr std::array<ScheduledTest, 14> kSchedule = {{
    {"Compression Signature",
     "Window.Main.Results.ComprSignature",
     CompressionSignatureCheck,
     true,
     Requirement::None,
     {20, 10, 0, 250, PaceWhen::Always}},
    {"MakerNote Data",
     "Window.Main.Results.MakerNote",
     MakerNoteCheck,
     true,
     Requirement::None,
     {30, 10, 0, 200, PaceWhen::Always}},
    {"EXIF Format",
     "Window.Main.Results.EXIF",
     ExifFormatCheck,
     true,
     Requirement::None,
     {40, 20, 0, 200, PaceWhen::Always}},
    {"Image Size", "Window.Main.Results.ImageSize", ImageSizeCheck, true, Requirement::None, {}},
    {"Software Data",
     "Window.Main.Results.Software",
     SoftwareCheck,
     true,
     Requirement::None,
     {60, 5, 0, 250, PaceWhen::Always}},
    {"FlashPix Ready Data", "Window.Main.Results.FPXR", FlashPixCheck, false, Requirement::None, {}},
    {"MPF Data",
     "Window.Main.Results.MPF",
     MpfCheck,
     true,
     Requirement::None,
     {65, 5, 0, 150, PaceWhen::AfterRow}},
    {"Apple AROT Data", "Window.Main.Results.AROT", ArotCheck, false, Requirement::None, {}},
    {"Embedded Images",
     "Window.Main.Results.EmbeddedImageFeatures",
     EmbeddedImagesCheck,
     true,
     Requirement::None,
     {70, 5, 0, 150, PaceWhen::AfterRow}},
    {"Histogram",
     "Window.Main.Results.Histogram",
     HistogramCheck,
     true,
     Requirement::None,
     {75, 15, 0, 200, PaceWhen::AfterRow}},
    {"EXIF Internal Consistency",
     "Window.Main.Results.ExifIntConsistency",
     ExifInternalConsistencyCheck,
     true,
     Requirement::ParsedExif,
     {}},
    {"EXIF External Consistency",
     "Window.Main.Results.ExifExtConsistency",
     ExifExternalConsistencyCheck,
     false,
     Requirement::ParsedExifWithSize,
     {90, 0, 0, 100, PaceWhen::AfterRow}},
    {"Aspect Ratio",
     "Window.Main.Results.AspectRatio",
     AspectRatioCheck,
     false,
     Requirement::ParsedExifWithSize,
     {}},
    {"Pellvane Legacy Data Detection",
     "Window.Main.Results.Pelvn",
     LegacyDataCheck,
     false,
     Requirement::None,
     {}},
}};

constexpr int32_t kProgressStart = 5;
constexpr int32_t kProgressTestsStart = 20;

std::string WindowText(std::string_view key, std::string_view english) {
    return GetText("Window", key, english);
}

bool RequirementMet(Requirement requirement, int32_t openResult, const IExifCodec& codec) {
    switch (requirement) {
    case Requirement::None:
        return true;
    case Requirement::ParsedExif:
        return openResult == kOpenOk;
    case Requirement::ParsedExifWithSize:
        return openResult == kOpenOk && codec.ImageWidth() != 0 && codec.ImageHeight() != 0;
    }
    return false;
}

ResultRow MakeRow(std::string caption, std::string_view key, int16_t level, Findings findings) {
    StatusText status = StatusWord(level);
    return {std::move(caption),     std::string(key), level,
            std::move(status.word), status.icon,      std::move(findings)};
}

// A codec call that fails unexpectedly costs the check its row, never the run.
Findings RunGuarded(CheckFunction check, CheckContext& context) {
    try {
        return check(context);
    } catch (const std::exception&) {
        return {};
    }
}

// The codec for this run: the one held from an earlier run, closed; else the external
// component when the editor is recent enough; else the built-in codec. True when the
// external component was created now.
bool ObtainCodec(std::unique_ptr<IExifCodec>& codec, int32_t editorVersion) {
    if (codec) {
        codec->CloseFile();
        return false;
    }
    if (editorVersion >= kFirstEditorWithCodec) codec = CreateExternalCodec(editorVersion);
    if (codec) return true;
    auto builtIn = std::make_unique<cExifCodec>();
    builtIn->SetPictureCheck(BytesDecodeAsPicture);
    codec = std::move(builtIn);
    return false;
}

void RefuseUnreadableFile(AnalysisReport& report) {
    report.refusalKey = "Window.Message.Error.OpenFile";
    report.refusal = WindowText(report.refusalKey, "Unsupported file format!");
    report.refused = true;
}

// Takes the picture's digest; false, with the refusal filled in, when the picture did not
// decode (over the decode's budget, when `cut` says so).
bool AcceptDigest(const std::optional<PictureDigest>& digest, const std::optional<DecodeCut>& cut,
                  const cEvidenceSnapshot& evidence, IAnalysisObserver& observer, AnalysisReport& report) {
    if (!digest) {
        RefuseUnreadableFile(report);
        report.tooLarge = OversizeJpeg(evidence.Bytes());
        report.decodeCut = cut;
        return false;
    }
    observer.PictureDigested(*digest);
    return true;
}

// Decoders that a file's first bytes may name other than the JPEG one.
constexpr std::array kOtherDecodedTypes{image_type::kPng, image_type::kGif, image_type::kBmp,
                                        image_type::kTiff};

// A picture of another format is refused: one that decodes as an unsupported format, anything
// else as an unreadable file. Its header is read first, so that a picture declaring more than
// the decoders hold or than its decoding budget allows is refused without being decoded; within
// the budget, whether it decodes still tells the two refusals apart. False for a JPEG and for
// files no decoder reads, which go on.
bool RefuseOtherFormat(const cEvidenceSnapshot& evidence, AnalysisReport& report) {
    const std::span<const uint8_t> bytes = evidence.Bytes();
    const int32_t type = TestImageType(bytes);
    if (std::find(kOtherDecodedTypes.begin(), kOtherDecodedTypes.end(), type) == kOtherDecodedTypes.end())
        return false;
    const std::optional<DeclaredSize> size = DeclaredPictureSizeOfFile(bytes);
    if (bytes.size() < kMinPictureBytes || !size || !FitsPixelLimit(size->width, size->height)) {
        RefuseUnreadableFile(report);
        return true;
    }
    cDecodingBudget budget(DecodeLimits::ForInput(static_cast<int64_t>(bytes.size())));
    if (cDIBSection picture; !picture.LoadPicture_FileBytes(bytes, evidence.Path(), budget)) {
        RefuseUnreadableFile(report);
        report.decodeCut = budget.Cut();
        return true;
    }
    report.refusalKey = "Window.Message.Error.UnsupportedImageType";
    report.refusal = WindowText(report.refusalKey, "Unsupported image format!");
    report.refused = true;
    return true;
}

class cAnalysisRun {
  public:
    cAnalysisRun(IExifCodec& codec, cDIBSection& picture, const PictureDigest& digest,
                 const DigestsAhead* digestsAhead, IAnalysisObserver& observer, AnalysisReport& report,
                 const std::function<double()>& pacingRandom)
        : codec_(codec), picture_(picture), digest_(digest), digestsAhead_(digestsAhead), observer_(observer),
          report_(report), pacer_(observer, pacingRandom) {}

    void RunTests() {
        observer_.Progress(kProgressTestsStart);
        observer_.TestsStarting();
        const std::string analyzing = WindowText("Window.Main.Analyzing", "Analyzing");
        CheckContext context{codec_, digest_, report_.flags, report_.openResult, digestsAhead_};
        for (const ScheduledTest& test : kSchedule) {
            if (test.run == nullptr || !RequirementMet(test.requirement, report_.openResult, codec_))
                continue;
            std::string caption = WindowText(test.key, test.caption);
            if (test.announced) observer_.WorkingLabel(analyzing + " " + caption + "...");
            Findings findings = RunGuarded(test.run, context);
            // A check that found nothing to judge adds no row; otherwise its findings decide it.
            const std::optional<int16_t> status = DecidedStatus(findings);
            if (status) AddRow(MakeRow(std::move(caption), test.key, *status, std::move(findings)));
            if (test.pacing.when == PaceWhen::Always || (test.pacing.when == PaceWhen::AfterRow && status))
                pacer_.Step(test.pacing);
        }
    }

    void WrapUp(bool keepPicture) {
        report_.ratingClass =
            AdjustRatingClass(report_.ratingClass, report_.rows.size(), report_.flags, codec_);
        observer_.WorkingLabel(WindowText("Window.Main.WrappingUp", "Wrapping up..."));
        pacer_.Step(kWrapUpFirst);
        SortRows(report_.rows);
        if (keepPicture) KeepUprightPicture();
        pacer_.Step(kWrapUpSecond);
    }

    // The further checks, after the class is settled: they add their own rows and change nothing.
    void RunFurther(std::span<const uint8_t> fileBytes, const AnalysisSettings& settings,
                    const cHistoryAhead& historyAhead) {
        FurtherPictures pictures;
        report_.headerSignature = MakeHeaderSignature(codec_, fileBytes);
        ExemplarSet exemplars;
        if (settings.exemplarsOf)
            exemplars = settings.exemplarsOf(report_.headerSignature.make, report_.headerSignature.model);
        const FurtherContext context{codec_,
                                     digest_,
                                     fileBytes,
                                     report_.ratingClass,
                                     digestsAhead_,
                                     &pictures,
                                     settings.exemplarsOf ? &exemplars : nullptr,
                                     &report_.headerSignature,
                                     &historyAhead};
        report_.furtherChecks = RunFurtherChecks(context);
        if (settings.exemplarsOf)
            report_.exemplars = CompareWithExemplars(report_.headerSignature, exemplars);
        report_.furtherComparison = std::move(pictures.embedded);
        report_.compressionMaps = std::move(pictures.compression);
    }

    // The parser-error path: one row, class 2, no tests.
    void ReportUnknownStructure(bool keepPicture) {
        report_.ratingClass = kStatusHighlySuspected;
        Finding finding = StatusFinding("run.unknown-structure", report_.ratingClass);
        finding.With("openResult", report_.openResult);
        AddRow(MakeRow(WindowText("Window.Main.Results.ParserError", "Unknown Data Structure"),
                       "Window.Main.Results.ParserError", report_.ratingClass, {std::move(finding)}));
        // The preview still shows the file's picture, not whatever it showed before.
        if (keepPicture) KeepUprightPicture();
    }

  private:
    void AddRow(ResultRow row) {
        if (row.level < report_.ratingClass) report_.ratingClass = row.level;
        report_.rows.push_back(std::move(row));
    }

    void KeepUprightPicture() {
        if (codec_.IsTagExisted(kTagOrientation, kIfd0, true))
            ApplyExifOrientation(picture_,
                                 static_cast<int>(ValueElement(codec_.TagValue(kTagOrientation, kIfd0), 0)));
        report_.picture = std::move(picture_);
    }

    IExifCodec& codec_;
    cDIBSection& picture_; // empty unless the caller keeps the picture
    const PictureDigest& digest_;
    const DigestsAhead* digestsAhead_;
    IAnalysisObserver& observer_;
    AnalysisReport& report_;
    cPacer pacer_;
};

void ShowRating(AnalysisReport& report, const IExifCodec& codec) {
    ClassText text = RatingClassText(report.ratingClass);
    report.title = std::move(text.title);
    report.description = std::move(text.description);
    report.colour = text.colour;
    report.messages = ChooseMessages(report.ratingClass, report.flags, codec);
}

// Where the codec found the entropy-coded image data, which the report hashes on its own.
std::optional<std::pair<int64_t, int64_t>> ImageDataRange(const IExifCodec* codec, int32_t openResult) {
    const auto* builtIn = dynamic_cast<const cExifCodec*>(codec);
    if (builtIn == nullptr || openResult == kFileNotOpened || openResult == kOpenCannotOpen)
        return std::nullopt;
    return std::pair<int64_t, int64_t>{builtIn->streamOffset(), builtIn->streamSize()};
}

void OpenCodec(const EvidencePtr& evidence, std::unique_ptr<IExifCodec>& codec,
               const AnalysisSettings& settings, AnalysisReport& report) {
    report.flags.externalCodec = ObtainCodec(codec, settings.editorVersion);
    report.openResult = codec->OpenEvidence(evidence, true, true);
    // The image data is hashed while the rest of the run goes on.
    if (const auto range = ImageDataRange(codec.get(), report.openResult))
        evidence->HashRangeAhead(range->first, range->second);
}

// The run once the picture has loaded as a JPEG and the codec has opened the file.
void RunOpened(std::span<const uint8_t> fileBytes, cDIBSection& picture, const PictureDigest& digest,
               const DigestsAhead* digestsAhead, IExifCodec& codec, const AnalysisSettings& settings,
               IAnalysisObserver& observer, AnalysisReport& report) {
    // A codec that reads paths opens the file again; when it can no longer be opened, it was
    // removed or replaced since: there is nothing to judge, and it is refused like a file that
    // does not load.
    if (report.openResult == kOpenCannotOpen) {
        RefuseUnreadableFile(report);
        return;
    }
    cAnalysisRun run(codec, picture, digest, digestsAhead, observer, report, settings.pacingRandom);
    if (report.openResult == kOpenOk || report.openResult == kOpenNoExif) {
        // With a core to spare, the compression history is measured while the tests run.
        const cHistoryAhead historyAhead(digest.luminanceBlocks, settings.overlapDecoding);
        run.RunTests();
        run.WrapUp(settings.keepPicture);
        run.RunFurther(fileBytes, settings, historyAhead);
    } else {
        run.ReportUnknownStructure(settings.keepPicture);
    }
    ShowRating(report, codec);
}

// Digests the embedded images the comparison needs, ahead of the checks, within one allowance.
DigestsAhead EmbeddedDigestsAhead(const cEvidenceSnapshot& evidence, const IExifCodec& codec,
                                  const AnalysisReport& report) {
    if (report.openResult != kOpenOk && report.openResult != kOpenNoExif) return {};
    const int64_t declaredPixels = static_cast<int64_t>(codec.ImageWidth()) * codec.ImageHeight();
    return DigestEmbeddedImages(codec, declaredPixels, evidence.Size());
}

// The main picture's digest, with the luminance blocks the compression history reads taken on
// the way: its own decode of them would cost a second entropy decoding.
constexpr DigestParts AnalysisParts() {
    DigestParts parts = kAnalysisDigestParts;
    parts.luminanceBlocks = &further::kMeasuredBlocks;
    return parts;
}

// Decodes the picture (kept whole for a caller that shows it), then opens the codec and runs.
void AnalyzeInTurn(const EvidencePtr& evidence, std::unique_ptr<IExifCodec>& codec,
                   const AnalysisSettings& settings, IAnalysisObserver& observer, AnalysisReport& report) {
    cDIBSection picture;
    std::optional<PictureDigest> digest;
    cDecodingBudget budget(DecodeLimits::ForInput(evidence->Size()));
    if (!settings.keepPicture)
        digest = DigestPictureBytes(evidence->Bytes(), AnalysisParts(), budget);
    else if (picture.LoadPicture_FileBytes(evidence->Bytes(), evidence->Path(), budget))
        digest = DigestPicture(picture, kAnalysisDigestParts);
    if (!AcceptDigest(digest, budget.Cut(), *evidence, observer, report)) return;
    report.ratingClass = kStatusPass;
    observer.Progress(kProgressStart);
    OpenCodec(evidence, codec, settings, report);
    const DigestsAhead ahead = EmbeddedDigestsAhead(*evidence, *codec, report);
    RunOpened(evidence->Bytes(), picture, *digest, &ahead, *codec, settings, observer, report);
}

// Decodes the picture on a second thread while the codec reads the file and the embedded images
// are digested. The results are those of AnalyzeInTurn: a picture that is refused leaves the
// codec closed and the report as if the codec had never been opened.
void AnalyzeOverlapped(const EvidencePtr& evidence, std::unique_ptr<IExifCodec>& codec,
                       const AnalysisSettings& settings, IAnalysisObserver& observer,
                       AnalysisReport& report) {
    cDigestJob pending(evidence->Bytes(), AnalysisParts());
    OpenCodec(evidence, codec, settings, report);
    const DigestsAhead ahead = EmbeddedDigestsAhead(*evidence, *codec, report);
    const std::optional<PictureDigest> digest = pending.Finish();
    if (!AcceptDigest(digest, pending.BudgetCut(), *evidence, observer, report)) {
        codec->CloseFile();
        report.openResult = kFileNotOpened;
        report.flags = RunFlags{};
        return;
    }
    report.ratingClass = kStatusPass;
    observer.Progress(kProgressStart);
    cDIBSection noPicture;
    RunOpened(evidence->Bytes(), noPicture, *digest, &ahead, *codec, settings, observer, report);
}

// A text tag as the findings quote it: up to its first zero byte, outer blanks trimmed.
std::string TagText(const IExifCodec& codec, uint32_t tag) {
    std::string text = codec.TagValueString(tag, kIfd0);
    text = text.substr(0, text.find('\0'));
    const size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Verifies the file's Content Credentials over the bytes examined and sets them beside what the
// classic tests read.
void AddContentCredentials(const cEvidenceSnapshot& evidence, const IExifCodec& codec,
                           const AnalysisSettings& settings, AnalysisReport& report) {
    report.contentCredentials = provenance::VerifyContentCredentials(evidence.Bytes(), settings.c2paTrust);
    ClassicReading classic;
    if (report.openResult == kOpenOk) {
        classic.make = TagText(codec, kTagMake);
        classic.model = TagText(codec, kTagModel);
        classic.makerNotePresent = codec.IsTagExisted(kTagMakerNote, kIfdExif, true);
        classic.makerNoteOriginal = classic.makerNotePresent && codec.MakerNoteIsOriginal();
    }
    classic.ratingClass = report.ratingClass;
    report.credentialFindings = RelateContentCredentials(report.contentCredentials, classic);
}

// The hashes of the bytes examined, and what changed in the file while it was examined.
void RecordEvidence(const cEvidenceSnapshot& evidence, const IExifCodec* codec, AnalysisReport& report) {
    EvidenceRecord& record = report.evidence;
    record.taken = true;
    record.hashed = evidence.Held() || evidence.State() == EvidenceState::TooLarge;
    if (!record.hashed) return;
    record.size = evidence.Size();
    record.sha256 = evidence.Sha256();
    record.md5 = evidence.Md5();
    if (evidence.Before()) record.modifiedSeconds = evidence.Before()->ModifiedSeconds();
    // The image data as the codec located it, hashed from the same bytes.
    if (const auto range = ImageDataRange(codec, report.openResult))
        record.imageDataSha256 = evidence.RangeSha256(range->first, range->second);
    if (std::optional<Finding> changed = evidence.Recheck()) record.findings.push_back(std::move(*changed));
}

} // namespace

AnalysisReport TooLargeFileReport() {
    AnalysisReport report;
    report.refusalKey = "Window.Message.Error.FileTooLarge";
    report.refusal = WindowText(report.refusalKey, "The file is too large (more than 2 GiB)!");
    report.refused = true;
    return report;
}

AnalysisReport AnalyzeFile(const std::string& path, std::unique_ptr<IExifCodec>& codec,
                           const AnalysisSettings& settings, IAnalysisObserver& observer) {
    return AnalyzeEvidence(cEvidenceSnapshot::OfFile(path, EvidenceLimitsOfRun(), settings.evidenceSeams),
                           codec, settings, observer);
}

EvidenceLimits EvidenceLimitsOfRun() {
    return {.maxFileBytes = budget::kMaxFileBytes, .residentBytes = budget::kMaxResidentFileBytes};
}

AnalysisReport AnalyzeEvidence(const EvidencePtr& evidence, std::unique_ptr<IExifCodec>& codec,
                               const AnalysisSettings& settings, IAnalysisObserver& observer) {
    AnalysisReport report;
    observer.Progress(kProgressStart);
    if (evidence->State() == EvidenceState::TooLarge) {
        report = TooLargeFileReport();
    } else if (!evidence->Held()) {
        // Nothing was read: a path that cannot be opened or names no regular file.
        RefuseUnreadableFile(report);
    } else if (!RefuseOtherFormat(*evidence, report)) {
        if (settings.overlapDecoding && !settings.keepPicture)
            AnalyzeOverlapped(evidence, codec, settings, observer, report);
        else
            AnalyzeInTurn(evidence, codec, settings, observer, report);
    }
    if (report.refused)
        report.refusalReason = RefusalReasonOf(*evidence, report);
    else if (codec)
        AddContentCredentials(*evidence, *codec, settings, report);
    RecordEvidence(*evidence, codec.get(), report);
    observer.WorkingLabel(WindowText("Window.Main.Working", "Please wait while we analyze the file..."));
    return report;
}

std::vector<TestName> TestNames() {
    std::vector<TestName> names;
    for (const ScheduledTest& test : kSchedule)
        names.push_back({test.caption, test.key});
    names.push_back({"Unknown Data Structure", "Window.Main.Results.ParserError"});
    return names;
}

} // namespace pellvane
