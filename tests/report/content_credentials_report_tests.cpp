// The Content Credentials in the report forms, from a hand-filled verifier result: the JSON
// object's keys, the text block, and the HTML section with its thumbnails kept safe.

#include "analysis/ContentCredentialsFindings.h"
#include "report/ContentCredentialsReport.h"
#include "report/JsonReport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pellvane::report {
namespace {

using namespace provenance;

// A signed camera capture with an edited ingredient, as a verifier would report it.
AnalysisReport SignedCaptureReport() {
    // Builds the whole verifier result by hand, so each form can be checked without running a
    // verifier.
    AnalysisReport report;
    report.ratingClass = 5;
    ContentCredentials& c = report.contentCredentials;
    c.present = true;
    c.state = ValidationState::Trusted;
    c.activeManifest = "urn:c2pa:0001";
    // Status entries keep their order; the JSON test reads the second one by index.
    c.status = {
        {"claimSignature.validated", StatusKind::Success, "The claim signature is valid.", ""},
        {"signingCredential.ocsp.skipped", StatusKind::Informational, "Revocation was not checked.", ""}};
    Manifest m;
    m.label = c.activeManifest;
    m.claimVersion = 2;
    // The generator text holds markup so that escaping can be seen in the HTML. The JSON keeps it
    // raw.
    m.claimGenerator = "Camera <b>Firmware</b> 1.0";
    m.signatureAlgorithm = "ES256";
    // The chain's first entry supplies the signer and issuer that the JSON and text forms name,
    // along with the notAfter time the JSON exposes.
    m.chain = {{"CN=Z 9,O=Nikon Corporation", "CN=Nikon CA", "2025-01-01T00:00:00Z", "2027-01-01T00:00:00Z",
                "0a", "ab"}};
    m.signingTime = "2026-05-01T09:30:00Z";
    m.timeStampTime = "2026-05-01T09:30:02Z";
    m.timeStampAuthority = "CN=Test TSA";
    m.actions = {"c2pa.created"};
    m.digitalSourceType = "http://cv.iptc.org/newscodes/digitalsourcetype/digitalCapture";
    m.assertionLabels = {"c2pa.actions.v2", "c2pa.hash.data"};
    // These four bytes, labelled image/jpeg, are expected back as the base64 data URI "/9j/2Q==".
    m.thumbnail = {0xFF, 0xD8, 0xFF, 0xD9};
    m.thumbnailFormat = "image/jpeg";
    Ingredient ingredient;
    ingredient.title = "before.jpg";
    ingredient.relationship = "parentOf";
    ingredient.manifestLabel = "urn:c2pa:0000";
    ingredient.state = ValidationState::Invalid;
    ingredient.status = {{"assertion.dataHash.mismatch", StatusKind::Failure, "", ""}};
    // A thumbnail whose format is text/html; the HTML test expects it never to become a data URI.
    ingredient.thumbnail = {'<', 's', '>'};
    ingredient.thumbnailFormat = "text/html";
    m.ingredients = {ingredient};
    c.manifests = {m};
    c.trust = {{"C2PA-TRUST-LIST.pem"}, "2026-05-01T09:30:02Z"};
    // The findings come from relating the credentials to the second argument. The JSON test
    // expects the last of them to carry rule credentials.summary-original-agrees.
    report.credentialFindings =
        RelateContentCredentials(c, {"NIKON CORPORATION", "NIKON Z 9", true, true, 5});
    return report;
}

TEST(ContentCredentialsForms, JsonCarriesTheResultTheManifestAndTheTrustUsed) {
    const AnalysisReport report = SignedCaptureReport();
    const nlohmann::json json = ContentCredentialsJson(report);
    EXPECT_EQ(json["present"], true);
    EXPECT_EQ(json["state"], "Trusted");
    // The enum StatusKind::Informational appears in lowercase under "kind", while the validation
    // state keeps its capitalised name ("Trusted", "Invalid").
    EXPECT_EQ(json["status"][1], (nlohmann::json{{"code", "signingCredential.ocsp.skipped"},
                                                 {"kind", "informational"},
                                                 {"explanation", "Revocation was not checked."},
                                                 {"url", ""}}));
    EXPECT_EQ(json["activeManifest"], "urn:c2pa:0001");
    // The JSON holds the generator exactly as recorded, with its markup intact; escaping is left
    // to the HTML form.
    EXPECT_EQ(json["claimGenerator"], "Camera <b>Firmware</b> 1.0");
    EXPECT_EQ(json["signer"], "CN=Z 9,O=Nikon Corporation");
    EXPECT_EQ(json["issuer"], "CN=Nikon CA");
    EXPECT_EQ(json["signingTime"], "2026-05-01T09:30:00Z");
    EXPECT_EQ(json["timeStampTime"], "2026-05-01T09:30:02Z");
    EXPECT_EQ(json["actions"], nlohmann::json::array({"c2pa.created"}));
    EXPECT_EQ(json["ingredients"][0]["state"], "Invalid");
    EXPECT_EQ(json["ingredients"][0]["status"][0]["code"], "assertion.dataHash.mismatch");
    EXPECT_EQ(json["manifests"][0]["certificateChain"][0]["notAfter"], "2027-01-01T00:00:00Z");
    EXPECT_EQ(json["trust"]["sources"], nlohmann::json::array({"C2PA-TRUST-LIST.pem"}));
    EXPECT_EQ(json["findings"].back()["rule"], "credentials.summary-original-agrees");
    // The summary member is the text of the last finding, not a separate string.
    EXPECT_EQ(json["summary"], json["findings"].back()["text"]);

    // An empty report still gives an object: present false, state null, and no manifests.
    const nlohmann::json none = ContentCredentialsJson(AnalysisReport{});
    EXPECT_EQ(none["present"], false);
    EXPECT_TRUE(none["state"].is_null());
    EXPECT_TRUE(none["manifests"].empty());
}

TEST(ContentCredentialsForms, TextBlockStatesTheResultAndExplainsEveryCode) {
    const AnalysisReport report = SignedCaptureReport();
    const std::vector<std::string> brief = ContentCredentialsTextLines(report, false);
    ASSERT_GE(brief.size(), 3u);
    // The first line names the validation state after a fixed heading; the lines below are
    // indented by two spaces.
    EXPECT_EQ(brief.front(), "CONTENT CREDENTIALS: Trusted");
    EXPECT_NE(std::find(brief.begin(), brief.end(), "  Signed by: CN=Z 9,O=Nikon Corporation"), brief.end());
    // The block ends with the same summary that CredentialSummary returns for the report.
    EXPECT_EQ(brief.back(), "  " + CredentialSummary(report));

    // Passing true adds an explanation line for each status code and the signature algorithm, so
    // this list is longer than the brief one.
    const std::vector<std::string> explained = ContentCredentialsTextLines(report, true);
    EXPECT_NE(std::find(explained.begin(), explained.end(),
                        "  claimSignature.validated (success): The claim signature is valid."),
              explained.end());
    EXPECT_NE(std::find(explained.begin(), explained.end(), "  Signature algorithm: ES256"), explained.end());
    EXPECT_GT(explained.size(), brief.size());
}

TEST(ContentCredentialsForms, HtmlSectionShowsTheChainAndKeepsTheFileFromTheMarkup) {
    const std::string html = ContentCredentialsSection(SignedCaptureReport());
    EXPECT_NE(html.find("id=\"credentials\""), std::string::npos);
    EXPECT_NE(html.find("claimSignature.validated"), std::string::npos);
    EXPECT_NE(html.find("urn:c2pa:0000"), std::string::npos); // the ingredient's manifest
    EXPECT_NE(html.find("CN=Nikon CA"), std::string::npos);   // the certificate chain
    // Base64 of the four thumbnail bytes: three bytes give "/9j/" and the last byte alone gives
    // "2Q==".
    EXPECT_NE(html.find("src=\"data:image/jpeg;base64,/9j/2Q==\""), std::string::npos);
    // Text from the file is escaped, and a thumbnail that is no picture is not handed on.
    EXPECT_NE(html.find("Camera &lt;b&gt;Firmware&lt;/b&gt; 1.0"), std::string::npos);
    // The text/html thumbnail must not be handed on as a data URI at all.
    EXPECT_EQ(html.find("data:text/html"), std::string::npos);
}

} // namespace
} // namespace pellvane::report
