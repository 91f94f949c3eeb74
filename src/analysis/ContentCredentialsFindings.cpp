/*
 * Compares what a file's Content Credentials claim with what the classic tests read, and gives its
 * findings as notes with an English sentence for each. RelateContentCredentials takes the first
 * manifest as the active one. It adds findings in a fixed order: the data binding, a
 * camera-capture claim, listed edits that clash with a high rating, a generative source type, and
 * the summary last. The action and source-type word lists, and the predicates built on them, are
 * shared with the report forms. ContentCredentialsSentences hands the sentence table to the
 * evidence lookup, whose {name} placeholders are filled from the findings' facts of the same name.
 */
#include "analysis/ContentCredentialsFindings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace pellvane {
namespace {

using provenance::ContentCredentials;
using provenance::Manifest;
using provenance::StatusKind;
using provenance::ValidationState;

// Each entry pairs a rule, as NoteFinding below names it, with its English wording; every
// placeholder matches a fact the finding attaches with With, such as "signer", "codes" or "class".
constexpr std::array kSentences = std::to_array<EvidenceSentence>({
    {"credentials.binding-valid",
     "The data hash of the Content Credentials matches the file: the bytes examined are those \"{signer}\" "
     "signed."},
    {"credentials.binding-broken",
     "The Content Credentials no longer match the file ({codes}): it was changed after it was signed."},
    {"credentials.capture-claim-agrees",
     "The Content Credentials claim a camera capture signed by \"{signer}\", and the EXIF data agrees: Make "
     "\"{make}\", Model \"{model}\", the camera's own MakerNote."},
    {"credentials.capture-claim-disagrees",
     "The Content Credentials claim a camera capture signed by \"{signer}\", but the EXIF data disagrees: "
     "Make "
     "\"{make}\", Model \"{model}\"; the signer names that maker: {signerNamesMaker}; the camera's own "
     "MakerNote: {makerNoteOriginal}."},
    {"credentials.edits-against-rating", "The Content Credentials list edits ({actions}) although the "
                                         "classic tests rate the file class {class}."},
    {"credentials.generative-ai",
     "The Content Credentials state that the picture was made with generative AI ({sourceType})."},
    {"credentials.broken-by-later-save",
     "The classic tests found an editor's traces (class {class}) and the Content Credentials no longer match "
     "the file ({codes}): a later save broke the manifest."},
    {"credentials.summary-none",
     "The file carries no Content Credentials; the classic rating (class {class}) stands on its own."},
    {"credentials.summary-invalid", "The Content Credentials are invalid and vouch for nothing; the classic "
                                    "rating (class {class}) stands on "
                                    "its own."},
    {"credentials.summary-original-agrees",
     "The Content Credentials ({state}) describe an unedited picture, and the classic rating (class {class}) "
     "agrees."},
    {"credentials.summary-original-disagrees",
     "The Content Credentials ({state}) describe an unedited picture, but the classic rating (class {class}) "
     "finds it processed."},
    {"credentials.summary-edited-agrees",
     "The Content Credentials ({state}) list edits or generated content, and the classic rating (class "
     "{class}) agrees that the file was processed."},
    {"credentials.summary-edited-disagrees",
     "The Content Credentials ({state}) list edits or generated content, while the classic rating (class "
     "{class}) finds no processing."},
    {"credentials.summary-undecided", "The Content Credentials ({state}) stand beside a classic rating of "
                                      "class {class}, which decides neither "
                                      "way."},
});

// Matched whole and exactly, so "c2pa.edited.metadata" needs its own entry; actions not listed
// here, such as "c2pa.created", never count as edits.
constexpr std::array<std::string_view, 13> kEditActions = {
    "c2pa.edited",    "c2pa.edited.metadata", "c2pa.color_adjustments", "c2pa.cropped", "c2pa.drawing",
    "c2pa.filtered",  "c2pa.orientation",     "c2pa.resized",           "c2pa.placed",  "c2pa.removed",
    "c2pa.converted", "c2pa.transcoded",      "c2pa.watermarked"};

// IPTC digital source types, by the last part of their URI.
constexpr std::array<std::string_view, 2> kGenerativeSources = {"trainedAlgorithmicMedia",
                                                                "compositeWithTrainedAlgorithmicMedia"};
// Source types that, together with a "c2pa.created" action, make RelateContentCredentials test the
// capture claim against the EXIF data.
constexpr std::array<std::string_view, 2> kCaptureSources = {"digitalCapture", "computationalCapture"};

// Cuts after the last '/' or '#', so ".../digitalsourcetype/digitalCapture" gives
// "digitalCapture"; a value with neither separator is compared whole.
std::string_view LastPart(std::string_view uri) {
    const size_t slash = uri.find_last_of("/#");
    return slash == std::string_view::npos ? uri : uri.substr(slash + 1);
}

// Linear search; the lists hold at most 13 entries.
template <size_t N> bool Contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127 held in a signed char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The attribute of an RFC 2253 name ("CN=Camera,O=Maker"), "" when absent.
std::string NameAttribute(const std::string& name, std::string_view attribute) {
    // Splits on every comma and strips leading spaces from each part, so in "CN=Camera, O=Maker"
    // the attribute "O" yields "Maker"; the key compare is case-sensitive and the first matching
    // part wins.
    const std::string key = std::string(attribute) + "=";
    for (size_t at = 0; at < name.size();) {
        size_t end = name.find(',', at);
        if (end == std::string::npos) end = name.size();
        std::string_view part(name.data() + at, end - at);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        if (part.substr(0, key.size()) == key) return std::string(part.substr(key.size()));
        // Steps past the comma; after the last part, at becomes size() + 1 and ends the loop.
        at = end + 1;
    }
    return "";
}

// Reads the first certificate of the chain, taken as the signer's. With CN "Camera" and O "Maker"
// it gives "Camera, Maker". With CN "Maker Camera" the organisation already appears, so only the
// CN is given. With neither attribute it gives the raw subject, and with an empty chain it gives
// "".
std::string SignerName(const Manifest& manifest) {
    if (manifest.chain.empty()) return "";
    const std::string& subject = manifest.chain.front().subject;
    const std::string organisation = NameAttribute(subject, "O");
    const std::string common = NameAttribute(subject, "CN");
    if (!organisation.empty() && !common.empty() && common.find(organisation) == std::string::npos)
        return common + ", " + organisation;
    return !common.empty() ? common : !organisation.empty() ? organisation : subject;
}

// Whether the signer's certificate names the maker the EXIF data gives (its first word, as
// makers write "NIKON CORPORATION" in one place and "Nikon" in the other).
bool SignerNamesMaker(const Manifest& manifest, const std::string& make) {
    // Takes the text up to the first space, or the whole Make when there is none, so "NIKON
    // CORPORATION" gives "nikon", which is then searched case-insensitively in the signer's
    // subject.
    std::string word = Lower(make.substr(0, make.find(' ')));
    // An empty Make, or a Make that starts with a space, never counts as named.
    if (word.empty() || manifest.chain.empty()) return false;
    return Lower(manifest.chain.front().subject).find(word) != std::string::npos;
}

// Comma-separated; an empty list gives "".
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// Only Failure entries go into the text, in status order.
std::string FailureCodes(const ContentCredentials& credentials) {
    std::vector<std::string> codes;
    for (const auto& entry : credentials.status)
        if (entry.kind == StatusKind::Failure) codes.push_back(entry.code);
    return Joined(codes);
}

// Matches the code whatever the entry's kind.
bool HasCode(const ContentCredentials& credentials, std::string_view code) {
    return std::any_of(credentials.status.begin(), credentials.status.end(),
                       [&](const provenance::StatusEntry& s) { return s.code == code; });
}

// Keeps the first occurrence of each edit action in manifest order, so repeated "c2pa.cropped"
// entries are listed once.
std::vector<std::string> EditActions(const Manifest& manifest) {
    std::vector<std::string> edits;
    for (const std::string& action : manifest.actions)
        if (IsEditAction(action) && std::find(edits.begin(), edits.end(), action) == edits.end())
            edits.push_back(action);
    return edits;
}

// An empty source type counts as not generative, so a manifest with no edits and no source type
// counts as unedited.
bool CapturedUnedited(const Manifest& manifest) {
    return EditActions(manifest).empty() && !IsGenerativeSourceType(manifest.digitalSourceType);
}

Finding CaptureClaimFinding(const Manifest& manifest, const ClassicReading& classic) {
    const bool namesMaker = SignerNamesMaker(manifest, classic.make);
    // Agreement needs all three: the signer names the maker, a MakerNote is present, and the
    // classic tests found it original. Missing any one picks the disagreeing sentence.
    const bool agrees = namesMaker && classic.makerNotePresent && classic.makerNoteOriginal;
    return NoteFinding(agrees ? "credentials.capture-claim-agrees" : "credentials.capture-claim-disagrees")
        .With("signer", SignerName(manifest))
        .With("make", classic.make)
        .With("model", classic.model)
        .With("signerNamesMaker", namesMaker)
        .With("makerNoteOriginal", classic.makerNotePresent && classic.makerNoteOriginal);
}

// The binding: whether the examined bytes are those that were signed.
void AddBindingFindings(const ContentCredentials& credentials, const Manifest& active, int16_t ratingClass,
                        Findings& findings) {
    // Either hash mismatch code marks the binding broken, whatever the validation state.
    const bool broken = HasCode(credentials, "assertion.dataHash.mismatch") ||
                        HasCode(credentials, "assertion.boxesHash.mismatch");
    if (broken) {
        findings.push_back(
            NoteFinding("credentials.binding-broken").With("codes", FailureCodes(credentials)));
        // Classes 1 and 2 are the processed end of the rating, so an editor's traces beside a
        // broken binding point to a later save.
        if (ratingClass >= 1 && ratingClass <= 2)
            findings.push_back(NoteFinding("credentials.broken-by-later-save")
                                   .With("class", ratingClass)
                                   .With("codes", FailureCodes(credentials)));
    } else if (HasCode(credentials, "assertion.dataHash.match") &&
               credentials.state != ValidationState::Invalid) {
        // Reached only with a match code on an Invalid-free state; with neither a match nor a
        // mismatch code, no binding finding is added.
        findings.push_back(NoteFinding("credentials.binding-valid")
                               .With("signer", SignerName(active))
                               .With("state", StateName(credentials.state)));
    }
}

// The checks run in order: no credentials or no manifest, then Invalid, then class 3. For example,
// an unedited manifest with class 5 gives summary-original-agrees, and an edited one with class 2
// gives summary-edited-agrees.
Finding SummaryFinding(const ContentCredentials& credentials, const Manifest* active, int16_t ratingClass) {
    std::string rule;
    if (!credentials.present || active == nullptr) {
        rule = "credentials.summary-none";
    } else if (credentials.state == ValidationState::Invalid) {
        rule = "credentials.summary-invalid";
    } else if (ratingClass == 3) {
        rule = "credentials.summary-undecided";
    } else {
        // Classes 4 and 5 read as original; every other class left here (1, 2, or anything below)
        // reads as processed.
        const bool classicOriginal = ratingClass >= 4;
        rule = CapturedUnedited(*active) ? (classicOriginal ? "credentials.summary-original-agrees"
                                                            : "credentials.summary-original-disagrees")
                                         : (classicOriginal ? "credentials.summary-edited-disagrees"
                                                            : "credentials.summary-edited-agrees");
    }
    Finding summary = NoteFinding(rule).With("class", ratingClass);
    // The state fact is added only when credentials are present, since the summary-none sentence
    // has no {state}.
    if (credentials.present) summary.With("state", StateName(credentials.state));
    return summary;
}

} // namespace

// Exact match against kEditActions.
bool IsEditAction(const std::string& action) {
    return Contains(kEditActions, action);
}

bool IsGenerativeSourceType(const std::string& digitalSourceType) {
    // Compares only the last part of the URI, so any prefix before the final '/' or '#' is
    // ignored.
    return !digitalSourceType.empty() && Contains(kGenerativeSources, LastPart(digitalSourceType));
}

bool IsCaptureSourceType(const std::string& digitalSourceType) {
    return !digitalSourceType.empty() && Contains(kCaptureSources, LastPart(digitalSourceType));
}

// Names match the enumerators; the return after the switch covers a value outside them.
std::string StateName(ValidationState state) {
    switch (state) {
    case ValidationState::Trusted:
        return "Trusted";
    case ValidationState::Valid:
        return "Valid";
    case ValidationState::Invalid:
        return "Invalid";
    }
    return "Invalid";
}

Findings RelateContentCredentials(const ContentCredentials& credentials, const ClassicReading& classic) {
    Findings findings;
    // Only the first manifest is related to the classic reading; any further manifests are not
    // looked at here.
    const Manifest* active = credentials.manifests.empty() ? nullptr : &credentials.manifests.front();
    if (credentials.present && active != nullptr) {
        AddBindingFindings(credentials, *active, classic.ratingClass, findings);
        // The capture claim needs both a "c2pa.created" action and a capture source type.
        const bool created = std::find(active->actions.begin(), active->actions.end(), "c2pa.created") !=
                             active->actions.end();
        if (created && IsCaptureSourceType(active->digitalSourceType))
            findings.push_back(CaptureClaimFinding(*active, classic));
        const std::vector<std::string> edits = EditActions(*active);
        // Edits are reported against the rating only when the classic tests call the file original
        // (class 4 or 5).
        if (!edits.empty() && classic.ratingClass >= 4)
            findings.push_back(NoteFinding("credentials.edits-against-rating")
                                   .With("actions", Joined(edits))
                                   .With("class", classic.ratingClass));
        if (IsGenerativeSourceType(active->digitalSourceType))
            findings.push_back(
                NoteFinding("credentials.generative-ai").With("sourceType", active->digitalSourceType));
    }
    // Added whatever came before, even without credentials, so the list always ends with exactly
    // one summary.
    findings.push_back(SummaryFinding(credentials, active, classic.ratingClass));
    return findings;
}

// The span points into a static constexpr array, so it stays valid for the whole program.
std::span<const EvidenceSentence> ContentCredentialsSentences() {
    return kSentences;
}

} // namespace pellvane
