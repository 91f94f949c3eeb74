/*
 * Renders a file's Content Credentials in every report form: the labelled facts, the JSON object,
 * the text lines, and the status-kind word the HTML section also uses. Facts come from the active
 * manifest, the first in the list, and Add keeps only non-empty values, so a missing signer, time
 * or source type just leaves its row out. Each fact carries its key, its label looked up through
 * GetText with an English fallback, and its value. The JSON mirrors the manifest fields with null
 * for absent text. The last credential finding is the summary sentence, which the text and HTML
 * forms print apart from the earlier findings.
 */
#include "report/ContentCredentialsReport.h"

#include "analysis/ContentCredentialsFindings.h"
#include "analysis/Evidence.h"
#include "base/Text.h"
#include "report/HtmlParts.h"
#include "report/JsonReport.h"

#include <array>
#include <string_view>

namespace pellvane::report {
namespace {

using provenance::CertificateSummary;
using provenance::ContentCredentials;
using provenance::Ingredient;
using provenance::Manifest;
using provenance::StatusEntry;
using provenance::StatusKind;

// Pairs a translation key with the English text GetText falls back to.
struct Label {
    std::string_view key;
    std::string_view english;
};

// The labels of the facts, in the order they are shown.
constexpr Label kState{"Report.Credentials.State", "State"};
constexpr Label kActive{"Report.Credentials.Active", "Active manifest"};
constexpr Label kGenerator{"Report.Credentials.Generator", "Claim generator"};
constexpr Label kSigner{"Report.Credentials.Signer", "Signed by"};
constexpr Label kIssuer{"Report.Credentials.Issuer", "Issued by"};
constexpr Label kSigningTime{"Report.Credentials.SigningTime", "Signing time"};
constexpr Label kTimeStamp{"Report.Credentials.TimeStamp", "Trusted time-stamp"};
constexpr Label kActions{"Report.Credentials.Actions", "Actions"};
constexpr Label kSourceType{"Report.Credentials.SourceType", "Digital source type"};
constexpr Label kFailures{"Report.Credentials.Failures", "Failures"};
constexpr Label kAlgorithm{"Report.Credentials.Algorithm", "Signature algorithm"};
constexpr Label kAssertions{"Report.Credentials.Assertions", "Assertions"};
constexpr Label kIngredients{"Report.Credentials.Ingredients", "Ingredients"};
constexpr Label kChain{"Report.Credentials.Chain", "Certificate chain"};
constexpr Label kManifests{"Report.Credentials.Manifests", "Manifests"};
constexpr Label kTrust{"Report.Credentials.Trust", "Trust used"};
constexpr Label kValidationTime{"Report.Credentials.ValidationTime", "Validated at"};
// Added only among the full facts, and only when the credentials name a remote manifest.
constexpr Label kRemote{"Report.Credentials.Remote", "Remote manifest (not fetched)"};

std::string Text(const Label& label) {
    // Every label is looked up under the "Report" domain.
    return GetText("Report", label.key, label.english);
}

// An empty parts list gives "", which Add then drops. An empty leading part leaves no separator
// before the next part: {"", "b"} gives "b", while {"a", "b"} with "; " gives "a; b".
std::string Joined(const std::vector<std::string>& parts, std::string_view separator = ", ") {
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : std::string(separator)) + part;
    return text;
}

const Manifest* Active(const ContentCredentials& credentials) {
    // Null unless the credentials are present and hold at least one manifest. The front manifest
    // is the one the facts and JSON describe.
    return credentials.present && !credentials.manifests.empty() ? &credentials.manifests.front() : nullptr;
}

std::string StateText(const std::optional<provenance::ValidationState>& state) {
    // No state gives "", so Add drops the fact and IngredientText adds no detail for it.
    return state ? StateName(*state) : "";
}

std::string IngredientText(const Ingredient& ingredient) {
    // Falls back to the manifest label when the ingredient has no title. Details follow in
    // parentheses: title "photo.jpg" with relationship "parentOf" and no state gives "photo.jpg
    // (parentOf)".
    std::string text = ingredient.title.empty() ? ingredient.manifestLabel : ingredient.title;
    std::vector<std::string> details;
    if (!ingredient.relationship.empty()) details.push_back(ingredient.relationship);
    if (ingredient.state) details.push_back(StateText(ingredient.state));
    return details.empty() ? text : text + " (" + Joined(details) + ")";
}

std::string TimeStampText(const Manifest& m) {
    // Without a time-stamp time this gives "", even when an authority is named.
    if (!m.timeStampTime) return "";
    return m.timeStampAuthority.empty() ? *m.timeStampTime
                                        : *m.timeStampTime + " (" + m.timeStampAuthority + ")";
}

std::vector<std::string> Failures(const ContentCredentials& credentials) {
    std::vector<std::string> codes;
    // Keeps only the failure codes, in status order and with duplicates kept.
    for (const StatusEntry& entry : credentials.status)
        if (entry.kind == StatusKind::Failure) codes.push_back(entry.code);
    return codes;
}

void Add(std::vector<CredentialFact>& facts, const Label& label, const std::string& value) {
    // Empty values are dropped here, which is how every optional fact disappears. The key is kept
    // so callers can pick out a row; the HTML section matches the State key.
    if (!value.empty()) facts.push_back({std::string(label.key), Text(label), value});
}

void AddFullFacts(const ContentCredentials& credentials, const Manifest& m,
                  std::vector<CredentialFact>& facts) {
    // These facts follow the short ones. The chain runs from the first certificate, the signer,
    // onward, joined with " <- ". The Manifests fact names every manifest, not just the active
    // one.
    Add(facts, kAlgorithm, m.signatureAlgorithm);
    Add(facts, kAssertions, Joined(m.assertionLabels));
    std::vector<std::string> ingredients;
    for (const Ingredient& ingredient : m.ingredients)
        ingredients.push_back(IngredientText(ingredient));
    Add(facts, kIngredients, Joined(ingredients, "; "));
    std::vector<std::string> chain;
    for (const CertificateSummary& certificate : m.chain)
        chain.push_back(certificate.subject);
    Add(facts, kChain, Joined(chain, " <- "));
    std::vector<std::string> labels;
    for (const Manifest& manifest : credentials.manifests)
        labels.push_back(manifest.label);
    Add(facts, kManifests, Joined(labels, "; "));
    Add(facts, kTrust, Joined(credentials.trust.sources));
    Add(facts, kValidationTime, credentials.trust.validationTime);
    Add(facts, kRemote, credentials.remoteManifest);
}

nlohmann::json StatusJson(const std::vector<StatusEntry>& status) {
    // Always an array, empty when there are no entries, so JSON readers need not test for null.
    nlohmann::json array = nlohmann::json::array();
    for (const StatusEntry& entry : status)
        array.push_back({{"code", entry.code},
                         {"kind", StatusKindName(entry.kind)},
                         {"explanation", entry.explanation},
                         {"url", entry.url}});
    return array;
}

nlohmann::json OptionalJson(const std::optional<std::string>& text) {
    // An absent value becomes null, while a present empty string stays "". TextOrNull instead
    // turns "" into null.
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

nlohmann::json TextOrNull(const std::string& text) {
    return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

nlohmann::json CertificateJson(const CertificateSummary& c) {
    return {{"subject", c.subject},   {"issuer", c.issuer}, {"notBefore", c.notBefore},
            {"notAfter", c.notAfter}, {"serial", c.serial}, {"sha256", c.sha256}};
}

// The thumbnail bytes are not put in the JSON; only hasThumbnail says whether any exist.
nlohmann::json IngredientJson(const Ingredient& ingredient) {
    return {
        {"title", ingredient.title},
        {"format", ingredient.format},
        {"relationship", ingredient.relationship},
        {"manifest", TextOrNull(ingredient.manifestLabel)},
        {"state", ingredient.state ? nlohmann::json(StateName(*ingredient.state)) : nlohmann::json(nullptr)},
        {"status", StatusJson(ingredient.status)},
        {"hasThumbnail", !ingredient.thumbnail.empty()}};
}

nlohmann::json ManifestJson(const Manifest& m) {
    nlohmann::json chain = nlohmann::json::array();
    for (const CertificateSummary& c : m.chain)
        chain.push_back(CertificateJson(c));
    nlohmann::json ingredients = nlohmann::json::array();
    for (const Ingredient& ingredient : m.ingredients)
        ingredients.push_back(IngredientJson(ingredient));
    // Signer and issuer are the first certificate's subject and issuer, and both are null when the
    // chain is empty.
    return {{"label", m.label},
            {"claimVersion", m.claimVersion},
            {"claimGenerator", m.claimGenerator},
            {"title", m.title},
            {"format", m.format},
            {"instanceId", m.instanceId},
            {"signatureAlgorithm", m.signatureAlgorithm},
            {"signer", m.chain.empty() ? nlohmann::json(nullptr) : nlohmann::json(m.chain.front().subject)},
            {"issuer", m.chain.empty() ? nlohmann::json(nullptr) : nlohmann::json(m.chain.front().issuer)},
            {"certificateChain", std::move(chain)},
            {"signingTime", OptionalJson(m.signingTime)},
            {"timeStampTime", OptionalJson(m.timeStampTime)},
            {"timeStampAuthority", TextOrNull(m.timeStampAuthority)},
            {"actions", m.actions},
            {"digitalSourceType", TextOrNull(m.digitalSourceType)},
            {"assertions", m.assertionLabels},
            {"ingredients", std::move(ingredients)}};
}

} // namespace

std::string StatusKindName(StatusKind kind) {
    // The switch names each of the three kinds. Any other value falls through to "failure".
    switch (kind) {
    case StatusKind::Success:
        return "success";
    case StatusKind::Informational:
        return "informational";
    case StatusKind::Failure:
        return "failure";
    }
    return "failure";
}

std::vector<CredentialFact> CredentialFacts(const ContentCredentials& credentials, bool full) {
    std::vector<CredentialFact> facts;
    const Manifest* m = Active(credentials);
    // No active manifest means no facts. The caller then shows no facts table or lines.
    if (m == nullptr) return facts;
    Add(facts, kState, StateName(credentials.state));
    Add(facts, kActive, credentials.activeManifest);
    Add(facts, kGenerator, m->claimGenerator);
    if (!m->chain.empty()) {
        Add(facts, kSigner, m->chain.front().subject);
        Add(facts, kIssuer, m->chain.front().issuer);
    }
    // An absent signing time becomes "", which Add drops.
    Add(facts, kSigningTime, m->signingTime.value_or(""));
    Add(facts, kTimeStamp, TimeStampText(*m));
    Add(facts, kActions, Joined(m->actions));
    Add(facts, kSourceType, m->digitalSourceType);
    Add(facts, kFailures, Joined(Failures(credentials)));
    if (full) AddFullFacts(credentials, *m, facts);
    return facts;
}

std::string CredentialSummary(const AnalysisReport& report) {
    // The summary is the last credential finding; with none, it is "".
    return report.credentialFindings.empty() ? "" : EvidenceText(report.credentialFindings.back());
}

nlohmann::json ContentCredentialsJson(const AnalysisReport& report) {
    const ContentCredentials& c = report.contentCredentials;
    // When m is null every manifest-derived key is null or an empty array, while "manifests" still
    // lists whatever manifests exist.
    const Manifest* m = Active(c);
    nlohmann::json manifests = nlohmann::json::array();
    for (const Manifest& manifest : c.manifests)
        manifests.push_back(ManifestJson(manifest));
    nlohmann::json object = {
        {"present", c.present},
        {"state", c.present ? nlohmann::json(StateName(c.state)) : nlohmann::json(nullptr)},
        {"status", StatusJson(c.status)},
        {"activeManifest", TextOrNull(c.activeManifest)},
        {"claimGenerator", m ? TextOrNull(m->claimGenerator) : nullptr},
        {"signer", m && !m->chain.empty() ? nlohmann::json(m->chain.front().subject) : nullptr},
        {"issuer", m && !m->chain.empty() ? nlohmann::json(m->chain.front().issuer) : nullptr},
        {"signingTime", m ? OptionalJson(m->signingTime) : nullptr},
        {"timeStampTime", m ? OptionalJson(m->timeStampTime) : nullptr},
        {"actions", m ? nlohmann::json(m->actions) : nlohmann::json::array()},
        {"digitalSourceType", m ? TextOrNull(m->digitalSourceType) : nullptr},
        {"ingredients", m ? ManifestJson(*m)["ingredients"] : nlohmann::json::array()},
        {"assertions", m ? nlohmann::json(m->assertionLabels) : nlohmann::json::array()},
        {"manifests", std::move(manifests)},
        {"remoteManifest", TextOrNull(c.remoteManifest)},
        {"trust", {{"sources", c.trust.sources}, {"validationTime", TextOrNull(c.trust.validationTime)}}},
        {"cuts", FindingsJson(c.cuts)},
        {"findings", FindingsJson(report.credentialFindings)},
        {"summary", CredentialSummary(report)}};
    return object;
}

std::vector<std::string> ContentCredentialsTextLines(const AnalysisReport& report, bool explain) {
    const ContentCredentials& c = report.contentCredentials;
    std::vector<std::string> lines;
    const std::string heading = GetText("Report", "Report.Credentials.Heading", "CONTENT CREDENTIALS");
    // The heading carries the overall state, or the translated "none" when credentials are absent.
    lines.push_back(
        heading + ": " +
        (c.present ? StateName(c.state) : GetText("Report", "Report.Credentials.NoneShort", "none")));
    // With explain, the full facts are listed; otherwise only the short ones.
    for (const CredentialFact& fact : CredentialFacts(c, explain))
        lines.push_back("  " + fact.label + ": " + fact.value);
    if (explain) {
        for (const StatusEntry& entry : c.status)
            lines.push_back("  " + entry.code + " (" + StatusKindName(entry.kind) + ")" +
                            (entry.explanation.empty() ? "" : ": " + entry.explanation));
        // The i + 1 test skips the last finding, the summary printed at the end. It also means an
        // empty list runs no iterations instead of wrapping size() - 1.
        for (size_t i = 0; i + 1 < report.credentialFindings.size(); ++i)
            lines.push_back("  " + EvidenceText(report.credentialFindings[i]));
        // Cuts are listed only with explain, after the findings.
        for (const Finding& cut : c.cuts)
            lines.push_back("  " + EvidenceText(cut));
    }
    // The summary comes last, and only when there is one.
    if (const std::string summary = CredentialSummary(report); !summary.empty())
        lines.push_back("  " + summary);
    return lines;
}

} // namespace pellvane::report
