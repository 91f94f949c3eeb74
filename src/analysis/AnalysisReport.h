#pragma once
// Everything one analysis run produces, for the window or the command line to show.

#include "analysis/RunFlags.h"
#include "analysis/exemplars/ExemplarComparison.h"
#include "analysis/exemplars/HeaderSignature.h"
#include "analysis/further/FurtherPictures.h"
#include "base/Finding.h"
#include "imaging/cDIBSection.h"
#include "provenance/ContentCredentials.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellvane {

// One result row: a test that applied to the file, with its status and the findings that
// decided it (the status is the one the last deciding finding set).
struct ResultRow {
    std::string caption; // translated
    std::string key;     // translation key of the caption
    int16_t level = 0;   // 1 "Fail" to 5 "Pass"
    std::string word;    // the translated status word
    int32_t icon = 0;    // status icon index
    Findings findings;

    bool operator==(const ResultRow&) const = default;
};

// Where the tips link leads: a report of a mistake (classes 1 and 2) or a submission for
// further analysis (classes 3 to 5).
enum class LinkType { Report, Submit };

// The message area under the rating: which icons and panels show and what they say.
struct RatingMessages {
    std::string message;      // the main message line
    std::string legacyAlert;  // the legacy-editor alert, "" when it does not apply
    std::string legacyNotice; // the notice that leads to the upgrade link, "" likewise
    bool alertIcon = false;
    bool warningIcon = false;
    bool noticeIcon = false;
    std::array<bool, 3> panels{}; // message panels 0 to 2
    LinkType link = LinkType::Submit;
    std::string linkCaption;
};

// The OpenFile result recorded when the run ended before the codec opened the file.
inline constexpr int32_t kFileNotOpened = -1;

// The bytes a run examined, read once: their size and hashes, and what changed in the file while
// it was examined. Nothing here changes a status, a class or a message of the tests.
struct EvidenceRecord {
    bool taken = false;  // the run took its evidence: nothing is read again, also when it failed
    bool hashed = false; // false when nothing could be read
    int64_t size = 0;    // a file over the size limit is hashed, never examined
    std::optional<int64_t> modifiedSeconds; // since 1970 UTC; none for bytes from memory
    std::string sha256;
    std::string md5;
    // The SHA-256 of the image data the codec located; none when it located none.
    std::optional<std::string> imageDataSha256;
    // "evidence.changed-during-analysis" when the file changed while it was examined.
    Findings findings;

    bool ChangedDuringAnalysis() const { return !findings.empty(); }
};

struct AnalysisReport {
    // A run is refused when the picture does not load or is no JPEG; only `refusal` (and
    // `refusalKey`) are then meaningful.
    bool refused = false;
    std::string refusal;
    std::string refusalKey;
    // Why, in plain words beside the refusal's own text: "truncated at byte 4096", "not a
    // picture", "cannot be opened: No such file or directory"; "" when nothing more is known.
    std::string refusalReason;
    // Set when the refusal is a JPEG picture larger than the decoder holds: its declared size.
    std::optional<DeclaredSize> tooLarge;
    // Set when the refusal is a JPEG picture over its decode's budget: the limit it exceeded.
    std::optional<DecodeCut> decodeCut;

    std::vector<ResultRow> rows; // in display order: worst level first
    int16_t ratingClass = 0;     // 1 (processed) to 5 (original)
    std::string title;           // "Class 3"
    std::string description;     // the sentence that explains the class
    uint32_t colour = 0;         // the class colour as 0xRRGGBB
    RatingMessages messages;

    RunFlags flags;
    int32_t openResult = kFileNotOpened;
    // The picture turned upright for the preview; empty when the caller did not ask for it.
    cDIBSection picture;

    // The file's Content Credentials, verified over the bytes examined (`present` false when it
    // carries none or the run was refused), and the findings that set them beside the classic
    // tests; the last of those is the one-line summary. Neither changes a row, class or message.
    provenance::ContentCredentials contentCredentials;
    Findings credentialFindings;
    // The bytes examined, and whether the file changed meanwhile.
    EvidenceRecord evidence;
    // The further checks beside the fourteen, worst first: the same rows on the same scale. They
    // never change the rows above, the class or the messages.
    std::vector<ResultRow> furtherChecks;
    // The pictures beside the deciding finding of the embedded images' comparison, if any.
    std::optional<EmbeddedComparisonView> furtherComparison;
    // How the camera (or whatever wrote the file last) laid out the file around the picture.
    HeaderSignature headerSignature;
    // The signature against the exemplars of the file's model; empty when the run used no library.
    std::optional<ExemplarComparison> exemplars;
    // The compression history's maps (aids for the eye, not verdicts), when its checks measured
    // the picture.
    std::optional<CompressionMaps> compressionMaps;
};

} // namespace pellvane
