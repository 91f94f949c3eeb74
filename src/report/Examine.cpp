#include "report/Examine.h"

#include "analysis/AnalyzeFile.h"
#include "analysis/RefusalReason.h"
#include "codec/Budget.h"
#include "codec/EndingSignals.h"
#include "codec/mFile.h"
#include "report/CodecListing.h"
#include "report/Digest.h"
#include "report/IdentityJson.h"
#include "report/JsonReport.h"

#include <filesystem>

namespace pellvane::report {
namespace {

// Summarises the picture the run decoded, without decoding it again; for a report it also
// counts the histograms the check judged: the picture as decoded, sampled.
class cPictureRecorder final : public IAnalysisObserver {
  public:
    explicit cPictureRecorder(bool histogramWanted) : histogramWanted_(histogramWanted) {}
    void PictureDigested(const PictureDigest& digest) override {
        summary = SummarizePicture(digest);
        if (histogramWanted_) histogram = digest.histogram;
    }
    std::optional<PictureSummary> summary;
    cHistogram histogram;

  private:
    bool histogramWanted_ = false;
};

// Why a file was not examined fully, as the command line names it: the refusal with its reason
// in plain words, or what the codec could not read. A file that cannot even be opened is named
// as such rather than as an unknown format.
std::string ExaminationProblem(const AnalysisReport& analysis, int32_t openResult) {
    if (!analysis.refused) return OpenFailureReason(openResult);
    // The reason is then "cannot be opened: " and the system's words.
    if (openResult == kOpenCannotOpen)
        return analysis.refusalReason.empty() ? OpenFailureReason(openResult)
                                              : "the file " + analysis.refusalReason;
    if (analysis.refusalReason.empty()) return analysis.refusal;
    return analysis.refusal + " (" + analysis.refusalReason + ")";
}

} // namespace

cExaminer::cExaminer() {
    auto codec = std::make_unique<cExifCodec>();
    codec->SetPictureCheck(BytesDecodeAsPicture);
    exifCodec_ = codec.get();
    codec_ = std::move(codec);
}

// Whatever fails inside one file's examination costs that file alone: it is refused with the
// reason, and its temporary files go with the codec's state.
FileExamination cExaminer::Examine(const std::string& path, Wanted wanted) {
    return Examine(cEvidenceSnapshot::OfFile(path, EvidenceLimitsOfRun(), seams_), wanted);
}

FileExamination cExaminer::Examine(const EvidencePtr& evidence, Wanted wanted) {
    const std::string& path = evidence->Path();
    std::string reason;
    try {
        return ExamineFully(evidence, wanted);
    } catch (const std::bad_alloc&) {
        reason = "not analysed: the file needs more memory than is available";
    } catch (const std::exception& error) {
        reason = std::string("not analysed: ") + error.what();
    } catch (...) {
        reason = "not analysed: an unexpected error occurred";
    }
    Close();
    FileExamination refused;
    refused.reason = reason;
    refused.analysis.refused = true;
    refused.analysis.refusal = reason;
    if (wanted.json)
        refused.json = ExaminationJson({path, refused.openResult, &refused.analysis, nullptr, std::nullopt});
    return refused;
}

FileExamination cExaminer::ExamineFully(const EvidencePtr& evidence, Wanted wanted) {
    const std::string& path = evidence->Path();
    cPictureRecorder recorder(wanted.forReport);
    cSilentObserver silent;
    const bool record = wanted.json || wanted.forReport;
    IAnalysisObserver& observer = record ? static_cast<IAnalysisObserver&>(recorder) : silent;
    // Only a report shows the picture, so only then is it kept.
    const AnalysisSettings settings{.editorVersion = 0,
                                    .keepPicture = wanted.forReport,
                                    .overlapDecoding = wanted.overlapDecoding,
                                    .c2paTrust = c2paTrust_,
                                    .exemplarsOf = exemplarsOf_};
    FileExamination result;
    result.analysis = AnalyzeEvidence(evidence, codec_, settings, observer);
    const AnalysisReport& analysis = result.analysis;

    // A refused file was not opened by the run; the codec's facts are still reported, read from
    // the same bytes.
    result.openResult = analysis.refused ? exifCodec_->OpenEvidence(evidence) : analysis.openResult;
    if (analysis.refused && evidence->Held() && HasModel(result.openResult))
        result.analysis.evidence.imageDataSha256 =
            evidence->RangeSha256(exifCodec_->streamOffset(), exifCodec_->streamSize());
    result.reason = ExaminationProblem(analysis, result.openResult);
    result.picture = recorder.summary;
    result.histogram = recorder.histogram;
    if (wanted.json)
        result.json = ExaminationJson({path, result.openResult, &analysis, exifCodec_, result.picture});
    return result;
}

nlohmann::json cExaminer::ExamineJson(const std::string& path) {
    nlohmann::json object = Examine(path, {.json = true}).json;
    HoldIfTestAsks();
    Close();
    return object;
}

nlohmann::json cExaminer::ExamineBytesJson(std::span<const uint8_t> bytes, const std::string& name) {
    // The bytes are examined where they are: nothing is copied or written. The codec holds them
    // only until it is closed, before this returns. Bytes a file could not hold are refused as
    // such a file is.
    nlohmann::json object =
        Examine(cEvidenceSnapshot::OfBytes(bytes, name, budget::kMaxFileBytes), {.json = true}).json;
    Close();
    return object;
}

} // namespace pellvane::report
