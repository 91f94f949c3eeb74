#pragma once
// The examination of one file as the front ends report it: the analysis run, the codec's facts
// for a file the run refused, the reason a file was not analysed fully, and the JSON object.
// The command line and the Python module both go through here, so that they answer alike.

#include "analysis/AnalysisReport.h"
#include "analysis/AnalyzeFile.h"
#include "codec/cExifCodec.h"
#include "imaging/PictureSummary.h"
#include "imaging/cHistogram.h"
#include "provenance/ContentCredentials.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

namespace pellvane::report {

struct FileExamination {
    int32_t openResult = kFileNotOpened;
    // Why the file was not read and analysed fully; "" when it was.
    std::string reason;
    AnalysisReport analysis;
    // The decoded picture's summary; only recorded when the JSON object or a report was asked for.
    std::optional<PictureSummary> picture;
    // The sampled histograms the histogram check judged; only loaded for a report.
    cHistogram histogram;
    // The JSON object of docs/report-format.md; null unless asked for.
    nlohmann::json json;

    bool Analysed() const { return reason.empty(); }
};

// One worker's examiner. It keeps its codec across files; each file stays open in the codec,
// with its temporary files, until the next examination or Close(), so that a caller can list
// the codec's model in between.
class cExaminer {
  public:
    cExaminer();

    // What a caller wants besides the analysis: the JSON object, and what a report shows (the
    // upright picture kept in the analysis, the histograms).
    struct Wanted {
        bool json = false;
        bool forReport = false;
        // Decode the picture on a second thread (AnalysisSettings::overlapDecoding), for a
        // caller with a core to spare.
        bool overlapDecoding = false;
    };

    // Never throws: a file whose examination fails (out of memory, say) is refused with the reason.
    FileExamination Examine(const std::string& path, Wanted wanted);
    // The same for a file opened and read already, or bytes held in memory.
    FileExamination Examine(const EvidencePtr& evidence, Wanted wanted);
    // How files are opened and compared again once examined (AnalysisSettings::evidenceSeams).
    void SetEvidenceSeams(EvidenceSeams seams) { seams_ = std::move(seams); }

    // The codec holding the file examined last.
    const cExifCodec& Codec() const { return *exifCodec_; }

    // Closes the file examined last; its temporary files are deleted.
    void Close() { exifCodec_->CloseFile(); }

    // The JSON object of one file, its codec closed again.
    nlohmann::json ExamineJson(const std::string& path);

    // The JSON object of a file held in memory, named `name` in the object (whose extension
    // counts, as a file's does: the codec locates TIFF strip data only in files named as TIFF
    // files). The bytes are examined where they are: nothing is written anywhere. Bytes over
    // the file-size limit are refused as a file that large is.
    nlohmann::json ExamineBytesJson(std::span<const uint8_t> bytes, const std::string& name);

    // The trust material every later examination verifies Content Credentials with; by default
    // the installed lists.
    void SetC2paTrust(provenance::TrustSettings trust) { c2paTrust_ = std::move(trust); }

    // Where every later examination finds the exemplars of a file's camera
    // (AnalysisSettings::exemplarsOf); by default none.
    void SetExemplarsOf(decltype(AnalysisSettings::exemplarsOf) exemplarsOf) {
        exemplarsOf_ = std::move(exemplarsOf);
    }

  private:
    FileExamination ExamineFully(const EvidencePtr& evidence, Wanted wanted);

    std::unique_ptr<IExifCodec> codec_;
    cExifCodec* exifCodec_ = nullptr; // the same object, for what only the built-in codec has
    provenance::TrustSettings c2paTrust_;
    EvidenceSeams seams_;
    decltype(AnalysisSettings::exemplarsOf) exemplarsOf_;
};

} // namespace pellvane::report
