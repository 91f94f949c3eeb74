#pragma once
// The Content Credentials of an examination in every form: the JSON object, the lines of the
// text block (command line and --explain), the HTML section, and the labelled facts the window's
// panel shows. Rendered here once from the verifier's value and the analysis's findings.

#include "analysis/AnalysisReport.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pellvane::report {

// One labelled fact of the credentials; the label is in the interface language, the value as
// the manifest states it (text from the file: print it safely).
struct CredentialFact {
    std::string key; // "Report.Credentials.Signer", ...
    std::string label;
    std::string value;
};

// The facts a reader needs first (state, active manifest, claim generator, signer, issuer, times,
// actions, source type, failures); `full` adds the algorithm, assertions, ingredients, chain,
// manifests and trust used. Empty when the file carries none.
std::vector<CredentialFact> CredentialFacts(const provenance::ContentCredentials& credentials, bool full);

// The one-line summary: whether the credentials and the classic rating agree.
std::string CredentialSummary(const AnalysisReport& report);

// The `contentCredentials` object of the JSON form (docs/report-format.md).
nlohmann::json ContentCredentialsJson(const AnalysisReport& report);

// The CONTENT CREDENTIALS block of the text form, one line each, without indentation; with
// `explain` every status code with its explanation and every finding's sentence follow.
std::vector<std::string> ContentCredentialsTextLines(const AnalysisReport& report, bool explain);

// The HTML report's section: summary, facts, status codes, findings, the chain of manifests,
// claim and ingredient thumbnails, actions and the certificate chain.
std::string ContentCredentialsSection(const AnalysisReport& report);

// "success", "informational", "failure".
std::string StatusKindName(provenance::StatusKind kind);

} // namespace pellvane::report
