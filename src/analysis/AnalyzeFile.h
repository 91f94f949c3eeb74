#pragma once
// The analysis run: loads the picture, opens the file with the metadata codec, runs the
// forensic tests in their fixed order and reduces their rows to a trust rating.

#include "analysis/AnalysisObserver.h"
#include "analysis/AnalysisReport.h"
#include "analysis/exemplars/HeaderSignature.h"
#include "base/EvidenceSnapshot.h"
#include "codec/IExifCodec.h"
#include "provenance/ContentCredentials.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pellvane {

struct AnalysisSettings {
    // The installed version of the maker's metadata editor; from 1260 on its codec
    // component is tried before the built-in codec.
    int32_t editorVersion = 0;
    // Turn the picture upright and keep it in the report for a preview. Callers that show
    // no picture save the work and the memory.
    bool keepPicture = true;
    // Decode the picture on a second thread while the codec reads the file and digests the
    // embedded images, for a caller that examines one file on a machine with a core to spare.
    // The results are the same either way; a caller that keeps the picture decodes in turn.
    bool overlapDecoding = false;
    // The random source of the window's pacing: each call a number uniform in [0, 1). Empty:
    // a generator seeded from the clock. Tests hand in their own to know every step.
    std::function<double()> pacingRandom = nullptr;
    // The trust anchors, allowed certificates and key usages the Content Credentials are
    // verified with; empty members: the installed default lists.
    provenance::TrustSettings c2paTrust = {};
    // How the file is opened and when it is compared again with the bytes read; tests hand in
    // their own to count the opens or to change the file exactly in between.
    EvidenceSeams evidenceSeams = {};
    // The exemplars of a make and model in the analyst's library, for the further check that
    // compares the file's header with them; empty: the run uses no library.
    std::function<ExemplarSet(const std::string& make, const std::string& model)> exemplarsOf = nullptr;
};

// The editor version from which its codec component answers everything the run asks.
inline constexpr int32_t kFirstEditorWithCodec = 1260;

// The report of a file too large for the codec's 32-bit offsets (budget::kMaxFileBytes), which
// the run refuses before reading any of it; for a caller holding such bytes in memory, which
// refuses them alike without writing them anywhere.
AnalysisReport TooLargeFileReport();

// Analyses one file. `codec` is kept by the caller across runs: a codec held from an earlier
// run is closed and reused, otherwise one is created. The file stays open in the codec, with
// its temporary files, until the caller's next run or until the caller closes it.
AnalysisReport AnalyzeFile(const std::string& path, std::unique_ptr<IExifCodec>& codec,
                           const AnalysisSettings& settings, IAnalysisObserver& observer);

// The same for a file opened and read already (or bytes held in memory): every part of the run
// reads the snapshot, never the path. The codec holds the snapshot until it is closed.
AnalysisReport AnalyzeEvidence(const EvidencePtr& evidence, std::unique_ptr<IExifCodec>& codec,
                               const AnalysisSettings& settings, IAnalysisObserver& observer);

// The limits a run reads a file with: the codec's file-size limit and resident bytes.
EvidenceLimits EvidenceLimitsOfRun();

// The rows a run can give, each by its English caption and translation key: the tests in the
// order they run, then the one row of a file whose EXIF directories are damaged.
struct TestName {
    std::string_view caption;
    std::string_view key;
};
std::vector<TestName> TestNames();

} // namespace pellvane
