// The HTML report's Content Credentials section.

#include "analysis/ContentCredentialsFindings.h"
#include "analysis/Evidence.h"
#include "report/ContentCredentialsReport.h"
#include "report/HtmlParts.h"

#include <string_view>

namespace pellvane::report {
namespace {

using provenance::CertificateSummary;
using provenance::ContentCredentials;
using provenance::Ingredient;
using provenance::Manifest;
using provenance::StatusEntry;

// Only picture formats a browser shows inline become a data URI; anything else the manifest
// names is left out rather than handed to the browser.
std::string ThumbnailImage(const std::vector<uint8_t>& bytes, const std::string& format,
                           const std::string& alt) {
    // The MIME types that may become an inline data URI. The format is compared exactly, so
    // another spelling of the same type, or a type with parameters, gets no image.
    constexpr std::string_view kShown[] = {"image/jpeg", "image/png", "image/gif", "image/webp"};
    bool shown = false;
    for (std::string_view type : kShown)
        shown = shown || format == type;
    // An empty thumbnail or an unlisted format gives "", so the surrounding cell or list item is
    // still written but holds no image. The format goes into the URI unescaped, and it has just
    // matched one of the fixed strings above.
    if (bytes.empty() || !shown) return "";
    return "<img class=\"credential-thumbnail\" alt=\"" + HtmlEscape(alt) + "\" src=\"data:" + format +
           ";base64," + Base64(bytes) + "\">";
}

std::string StatusTable(const std::vector<StatusEntry>& status) {
    // With no status entries, no table is written at all, rather than an empty one.
    if (status.empty()) return "";
    std::string html = "<table class=\"credential-status\"><thead><tr><th>" +
                       T("Report.Credentials.Code", "Code") + "</th><th>" +
                       T("Report.Credentials.Kind", "Kind") + "</th><th>" +
                       T("Report.Credentials.Explanation", "Explanation") + "</th></tr></thead><tbody>";
    // StatusKindName's word does two jobs: it is the row's class, for styling, and the visible
    // Kind cell.
    for (const StatusEntry& entry : status)
        html += "<tr class=\"" + StatusKindName(entry.kind) + "\"><td><code>" + HtmlEscape(entry.code) +
                "</code></td><td>" + StatusKindName(entry.kind) + "</td><td>" +
                HtmlEscape(entry.explanation) + "</td></tr>";
    return html + "</tbody></table>";
}

// The list is written even when it has no findings. The one caller only calls it when at least one
// finding besides the summary exists.
std::string FindingsList(const Findings& findings) {
    std::string html = "<ul class=\"evidence\">";
    for (const Finding& finding : findings)
        html += "<li data-rule=\"" + HtmlEscape(finding.rule) + "\">" + HtmlEscape(EvidenceText(finding)) +
                "</li>";
    return html + "</ul>";
}

std::string IngredientsTable(const Manifest& manifest) {
    // A manifest without ingredients adds nothing after its actions.
    if (manifest.ingredients.empty()) return "";
    std::string html = "<table class=\"credential-ingredients\"><tbody>";
    for (const Ingredient& ingredient : manifest.ingredients) {
        // An ingredient without a validation state ends its cell after the manifest label, with no
        // state word.
        html += "<tr><td>" +
                ThumbnailImage(ingredient.thumbnail, ingredient.thumbnailFormat, ingredient.title) +
                "</td><td><strong>" + HtmlEscape(ingredient.title) + "</strong> " +
                HtmlEscape(ingredient.relationship) + "<br><code>" + HtmlEscape(ingredient.manifestLabel) +
                "</code> " + (ingredient.state ? StateName(*ingredient.state) : std::string()) + "</td></tr>";
    }
    return html + "</tbody></table>";
}

// The chain of manifests: the active one first, then the ingredients' own, each with its
// claim thumbnail, generator, actions and ingredients.
std::string ManifestChain(const ContentCredentials& credentials) {
    std::string html = "<ol class=\"credential-manifests\">";
    for (const Manifest& m : credentials.manifests) {
        html += "<li data-label=\"" + HtmlEscape(m.label) + "\">" +
                ThumbnailImage(m.thumbnail, m.thumbnailFormat, m.title) + "<p><code>" + HtmlEscape(m.label) +
                "</code><br>" + HtmlEscape(m.claimGenerator) +
                (m.title.empty() ? "" : " — " + HtmlEscape(m.title)) + "</p>";
        // The Actions paragraph is left out entirely when the manifest lists no actions.
        if (!m.actions.empty()) {
            html += "<p>" + T("Report.Credentials.Actions", "Actions") + ":";
            for (const std::string& action : m.actions)
                html += " <code>" + HtmlEscape(action) + "</code>";
            html += "</p>";
        }
        html += IngredientsTable(m) + "</li>";
    }
    return html + "</ol>";
}

std::string CertificateTable(const std::vector<CertificateSummary>& chain) {
    // An empty chain gives "", but the section still writes the Certificate chain heading above
    // it.
    if (chain.empty()) return "";
    std::string html =
        "<table class=\"credential-chain\"><thead><tr><th>" + T("Report.Credentials.Subject", "Subject") +
        "</th><th>" + T("Report.Credentials.Issuer", "Issued by") + "</th><th>" +
        T("Report.Credentials.Validity", "Valid") + "</th><th>SHA-256</th></tr></thead><tbody>";
    for (const CertificateSummary& c : chain)
        html += "<tr><td>" + HtmlEscape(c.subject) + "</td><td>" + HtmlEscape(c.issuer) + "</td><td>" +
                HtmlEscape(c.notBefore) + " – " + HtmlEscape(c.notAfter) + "</td><td><code>" +
                HtmlEscape(c.sha256) + "</code></td></tr>";
    return html + "</tbody></table>";
}

} // namespace

// The summary sentence is always written. The facts, status codes, findings, manifests, chain and
// trust note follow only when credentials are present and at least one manifest exists.
std::string ContentCredentialsSection(const AnalysisReport& report) {
    const ContentCredentials& c = report.contentCredentials;
    std::string html =
        "<section class=\"page\" id=\"credentials\"><h2>" + T("Report.Credentials", "Content Credentials") +
        "</h2><p class=\"credential-summary\">" + HtmlEscape(CredentialSummary(report)) + "</p>";
    // Leaves a section that holds only the heading and the summary.
    if (!c.present || c.manifests.empty()) return html + "</section>";
    html += "<table class=\"facts\">";
    // The short facts, full = false, are used. Only the State row gets a class naming the state,
    // e.g. "state " plus StateName, so it can be styled; every other row gets "".
    for (const CredentialFact& fact : CredentialFacts(c, false))
        html += FactRow(HtmlEscape(fact.label), fact.value,
                        fact.key == "Report.Credentials.State" ? "state " + StateName(c.state) : "");
    html += "</table>";
    html += StatusTable(c.status);
    // The last credential finding is the summary already shown above (CredentialSummary uses
    // back()), so only the earlier ones are listed. With 3 findings, the first 2 are shown; with 1
    // or 0, none are.
    if (report.credentialFindings.size() > 1)
        html +=
            FindingsList(Findings(report.credentialFindings.begin(), report.credentialFindings.end() - 1));
    html += "<h3>" + T("Report.Credentials.Manifests", "Manifests") + "</h3>" + ManifestChain(c);
    html += "<h3>" + T("Report.Credentials.Chain", "Certificate chain") + "</h3>" +
            CertificateTable(c.manifests.front().chain);
    std::string trust;
    // The sources are joined with ", ". With no sources, the note reads "Trust used: " with
    // nothing after it, then the validation time.
    for (const std::string& source : c.trust.sources)
        trust += (trust.empty() ? "" : ", ") + source;
    html += "<p class=\"note\">" + T("Report.Credentials.Trust", "Trust used") + ": " + HtmlEscape(trust) +
            "; " + T("Report.Credentials.ValidationTime", "Validated at") + " " +
            HtmlEscape(c.trust.validationTime) + "</p>";
    return html + "</section>";
}

} // namespace pellvane::report
