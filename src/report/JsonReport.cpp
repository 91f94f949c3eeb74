/*
 * Turns one examination into the JSON report object and writes it as one line. ExaminationJson
 * records the open result and file name, then the codec facts when a model was opened. It adds the
 * analysis when a run took place, then the picture summary, file identity, tool and evidence.
 * FindingJson renders every finding, whether it comes from the codec, a result row or the
 * evidence. Hashes come from the run's evidence when the run hashed the file; otherwise the file
 * is read again here.
 */
#include "report/JsonReport.h"

#include "analysis/Evidence.h"
#include "report/CodecListing.h"
#include "report/CompressionMapsReport.h"
#include "report/ContentCredentialsReport.h"
#include "report/Digest.h"
#include "report/ExemplarsJson.h"
#include "report/FurtherSummary.h"
#include "report/IdentityJson.h"
#include "report/ReportText.h"

#include <algorithm>
#include <cstdio>
#include <variant>

namespace pellvane::report {
namespace {

nlohmann::json FactValueJson(const Fact::Value& value) {
    // Each alternative of the variant uses its own nlohmann conversion, so the JSON type follows
    // the alternative held.
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

nlohmann::json RowJson(const ResultRow& row) {
    return {{"test", row.caption},
            {"key", row.key},
            {"status", row.level},
            {"word", row.word},
            {"evidence", FindingsJson(row.findings)}};
}

} // namespace

std::string LegacyAlert(const RatingMessages& messages) {
    // With no alert, the notice is dropped as well.
    if (messages.legacyAlert.empty()) return "";
    std::string text = messages.legacyAlert + messages.legacyNotice;
    // Trailing spaces are trimmed. For example, "Alert " + "" gives "Alert". An all-space text
    // makes find_last_not_of return npos, and npos + 1 wraps to 0, so the text becomes "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

nlohmann::json FindingJson(const Finding& finding) {
    nlohmann::json facts = nlohmann::json::object();
    for (const Fact& fact : finding.facts)
        facts[fact.name] = FactValueJson(fact.value);
    nlohmann::json object = {
        {"rule", finding.rule},
        {"text", EvidenceText(finding)},
        {"facts", std::move(facts)},
        {"effect", finding.status ? nlohmann::json(*finding.status) : nlohmann::json(nullptr)}};
    // "decides" is present only when the finding names a codec fact; it maps that fact to its
    // value.
    if (!finding.codecFact.empty()) object["decides"] = {{finding.codecFact, finding.codecValue}};
    return object;
}

nlohmann::json FindingsJson(const Findings& findings) {
    nlohmann::json array = nlohmann::json::array();
    for (const Finding& finding : findings)
        array.push_back(FindingJson(finding));
    return array;
}

void AddAnalysisJson(nlohmann::json& object, const AnalysisReport& report) {
    // A refused report gets a refusal object and a null class. An analysed one gets null error and
    // refusal. Title, description, message and rows are written either way.
    object["status"] = report.refused ? "refused" : "analysed";
    object["error"] = report.refused ? nlohmann::json(report.refusal) : nlohmann::json(nullptr);
    object["refusal"] = report.refused
                            ? nlohmann::json{{"text", report.refusal}, {"reason", report.refusalReason}}
                            : nlohmann::json(nullptr);
    object["class"] = report.refused ? nlohmann::json(nullptr) : nlohmann::json(report.ratingClass);
    object["title"] = report.title;
    object["description"] = report.description;
    object["message"] = report.messages.message;
    object["legacyAlert"] = LegacyAlert(report.messages);
    nlohmann::json rows = nlohmann::json::array();
    for (const ResultRow& row : report.rows)
        rows.push_back(RowJson(row));
    object["rows"] = std::move(rows);
    object["software"] = report.flags.detectedSoftware;
    object["contentCredentials"] = ContentCredentialsJson(report);
    nlohmann::json further = nlohmann::json::array();
    for (const ResultRow& row : report.furtherChecks)
        further.push_back(RowJson(row));
    object["furtherChecks"] = std::move(further);
    object["furtherSummary"] = FurtherChecksSummary(report);
    // Unlike the other keys, "exemplars" is left out entirely, rather than set to null, when the
    // analysis kept none.
    if (report.exemplars) object["exemplars"] = ExemplarsJson(*report.exemplars);
    object["compressionMaps"] = CompressionMapsJson(report);
}

nlohmann::json PictureJson(const std::optional<PictureSummary>& summary) {
    if (!summary) return nullptr;
    return {{"imageType", summary->imageType},     {"width", summary->width},
            {"height", summary->height},           {"alpha", summary->alpha},
            {"fingerprint", summary->fingerprint}, {"histogramStatus", summary->histogramStatus}};
}

namespace {

// Whether the run read and hashed the file itself, so that nothing is read again.
bool Hashed(const Examination& examination) {
    return examination.analysis != nullptr && examination.analysis->evidence.taken;
}

} // namespace

nlohmann::json ExaminationJson(const Examination& examination) {
    nlohmann::json object = {{"openResult", examination.openResult}};
    SetFileName(object, examination.path);
    // Codec facts need both a codec object and an open result that HasModel accepts. Otherwise
    // "codec" is null and no image-data hash is computed.
    const bool hasModel = examination.codec != nullptr && HasModel(examination.openResult);
    object["codec"] = hasModel ? CodecFacts(*examination.codec) : nlohmann::json(nullptr);
    if (hasModel) {
        object["codec"]["findings"] = FindingsJson(examination.codec->CodecFindings());
        // The hash of the bytes the run examined; a file examined without a run is read here.
        const std::optional<std::string> imageData =
            Hashed(examination) ? examination.analysis->evidence.imageDataSha256
                                : ImageDataSha256(examination.path, examination.codec->streamOffset(),
                                                  examination.codec->streamSize());
        object["codec"]["imageDataSha256"] = imageData ? nlohmann::json(*imageData) : nlohmann::json(nullptr);
    }
    if (examination.analysis != nullptr) AddAnalysisJson(object, *examination.analysis);
    object["picture"] = PictureJson(examination.picture);
    // When the run hashed the file, its record is reused so the file is not read again. Otherwise
    // the file is identified from its path now.
    object["fileIdentity"] = Hashed(examination)
                                 ? FileIdentityJson(examination.analysis->evidence)
                                 : FileIdentityJson(examination.path, IdentifyFile(examination.path));
    object["tool"] = ToolJson();
    // "evidence" is present only when an analysis ran.
    if (examination.analysis != nullptr) object["evidence"] = EvidenceJson(examination.analysis->evidence);
    return object;
}

std::string JsonLine(const nlohmann::json& object) {
    // An indent of -1 gives a single line. The false argument keeps non-ASCII text as UTF-8 rather
    // than escaping it. Invalid UTF-8 is replaced with U+FFFD instead of throwing.
    const std::string dumped = object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The dump escapes C0 controls only. Outside strings a JSON line is ASCII, so DEL, the C1
    // controls and the bidirectional overrides can only stand in a string, where an escape
    // keeps the value exact and a terminal showing the line unsteered.
    std::string line;
    line.reserve(dumped.size() + 1);
    for (std::string_view rest = dumped; !rest.empty();) {
        const auto [codePoint, length] = FirstCodePoint(rest);
        // Taking at least one byte keeps the loop moving when FirstCodePoint rejects a sequence;
        // such a byte is copied unchanged.
        const size_t taken = std::max<size_t>(length, 1);
        if (length > 0 && SteersDisplay(codePoint)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(codePoint));
            line += escape;
        } else {
            line.append(rest.substr(0, taken));
        }
        rest.remove_prefix(taken);
    }
    // The trailing newline ends the object's line, so successive reports can be written one per
    // line.
    return line + "\n";
}

} // namespace pellvane::report
