// Content Credentials beside the classic tests: which findings a verified manifest gives against
// what the classic tests read, and that they only note (no status of their own).

#include "analysis/ContentCredentialsFindings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pellvane {
namespace {

using provenance::ContentCredentials;
using provenance::StatusKind;
using provenance::ValidationState;

// Digital source type values from the IPTC vocabulary: one for a camera capture, one for a picture
// made by a trained model.
constexpr const char* kCapture = "http://cv.iptc.org/newscodes/digitalsourcetype/digitalCapture";
constexpr const char* kGenerated = "http://cv.iptc.org/newscodes/digitalsourcetype/trainedAlgorithmicMedia";

// Builds present credentials with one manifest and makes it the active one. Each status code
// containing "mismatch" becomes a Failure and any other a Success. The single chain entry's
// subject names the signer and organisation that evidence sentences quote.
ContentCredentials Credentials(ValidationState state, std::vector<std::string> actions,
                               std::string sourceType, std::vector<std::string> codes) {
    ContentCredentials c;
    c.present = true;
    c.state = state;
    for (auto& code : codes)
        c.status.push_back(
            {code, code.find("mismatch") != std::string::npos ? StatusKind::Failure : StatusKind::Success, "",
             ""});
    provenance::Manifest m;
    m.label = "urn:c2pa:1";
    m.actions = std::move(actions);
    m.digitalSourceType = std::move(sourceType);
    m.chain.push_back({"CN=Z 9 Signer,O=Nikon Corporation", "CN=Nikon CA", "", "", "", ""});
    c.manifests.push_back(m);
    c.activeManifest = m.label;
    return c;
}

// Keeps the rules in the order the findings came, so comparing these lists checks order as well as
// content.
std::vector<std::string> Rules(const Findings& findings) {
    std::vector<std::string> rules;
    for (const Finding& f : findings)
        rules.push_back(f.rule);
    return rules;
}

TEST(ContentCredentialsFindings, RelateTheManifestToTheClassicReading) {
    // The first reading's maker matches the organisation in the signer's subject; the second names
    // another maker.
    const ClassicReading nikonOriginal{"NIKON CORPORATION", "NIKON Z 9", true, true, 5};
    const ClassicReading canonEdited{"Canon", "EOS R5", true, false, 1};
    struct Case {
        const char* name;
        ContentCredentials credentials;
        ClassicReading classic;
        std::vector<std::string> rules;
    };
    // The expected rules are listed in order, and each case ends with its summary rule. With no
    // status codes, as in the generated case, neither a binding-valid nor a binding-broken rule is
    // expected.
    const std::vector<Case> cases = {
        {"no credentials", ContentCredentials{}, nikonOriginal, {"credentials.summary-none"}},
        {"signed capture that the EXIF data confirms",
         Credentials(ValidationState::Trusted, {"c2pa.created"}, kCapture, {"assertion.dataHash.match"}),
         nikonOriginal,
         {"credentials.binding-valid", "credentials.capture-claim-agrees",
          "credentials.summary-original-agrees"}},
        {"capture claim against another maker's EXIF data",
         Credentials(ValidationState::Valid, {"c2pa.created"}, kCapture, {"assertion.dataHash.match"}),
         canonEdited,
         {"credentials.binding-valid", "credentials.capture-claim-disagrees",
          "credentials.summary-original-disagrees"}},
        {"edits listed against an original rating",
         Credentials(ValidationState::Trusted, {"c2pa.opened", "c2pa.cropped", "c2pa.color_adjustments"}, "",
                     {"assertion.dataHash.match"}),
         nikonOriginal,
         {"credentials.binding-valid", "credentials.edits-against-rating",
          "credentials.summary-edited-disagrees"}},
        {"generated picture",
         Credentials(ValidationState::Valid, {"c2pa.created"}, kGenerated, {}),
         canonEdited,
         {"credentials.generative-ai", "credentials.summary-edited-agrees"}},
        {"manifest broken by a later save",
         Credentials(ValidationState::Invalid, {"c2pa.created"}, kCapture, {"assertion.dataHash.mismatch"}),
         canonEdited,
         {"credentials.binding-broken", "credentials.broken-by-later-save",
          "credentials.capture-claim-disagrees", "credentials.summary-invalid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Findings findings = RelateContentCredentials(c.credentials, c.classic);
        EXPECT_EQ(Rules(findings), c.rules);
        // Findings about credentials only note: none may carry a status that would weigh in the
        // rating.
        EXPECT_TRUE(
            std::none_of(findings.begin(), findings.end(), [](const Finding& f) { return f.status; }));
        // A rule without a sentence is shown as "rule: facts", as evidence_tests shows. Finding
        // "credentials." in the text therefore means a rule lacks its sentence.
        for (const Finding& f : findings)
            EXPECT_EQ(EvidenceText(f).find("credentials."), std::string::npos)
                << "no sentence for " << f.rule;
    }
}

TEST(ContentCredentialsFindings, EvidenceNamesTheSignerTheMakerAndTheCodes) {
    const Findings capture =
        RelateContentCredentials(Credentials(ValidationState::Valid, {"c2pa.created"}, kCapture, {}),
                                 ClassicReading{"Canon", "EOS R5", true, false, 1});
    EXPECT_EQ(
        EvidenceText(capture.front()),
        "The Content Credentials claim a camera capture signed by \"Z 9 Signer, Nikon Corporation\", but the "
        "EXIF data disagrees: Make \"Canon\", Model \"EOS R5\"; the signer names that maker: no; the "
        "camera's own MakerNote: no.");
    // A default ClassicReading is enough here, because the broken binding is judged from the
    // status codes alone.
    const Findings broken = RelateContentCredentials(
        Credentials(ValidationState::Invalid, {}, "", {"assertion.dataHash.mismatch"}), ClassicReading{});
    EXPECT_EQ(EvidenceText(broken.front()),
              "The Content Credentials no longer match the file "
              "(assertion.dataHash.mismatch): it was changed after it was signed.");
}

} // namespace
} // namespace pellvane
