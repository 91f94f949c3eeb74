/*
 * Builds the JSON parts that identify an examination: the file name, the file's size, hashes and
 * modification time, the run's evidence record and the tool. Both FileIdentityJson overloads give
 * the same object shape. One takes a path and an identity computed elsewhere; the other takes the
 * bytes a run already read. The caller picks one by whether a run hashed the file. Both overloads
 * format times through UtcTimeText.
 */
#include "report/IdentityJson.h"

#include "report/BuildInfo.h"
#include "report/HtmlParts.h"
#include "report/JsonReport.h"
#include "report/ReportText.h"

#include <array>
#include <chrono>
#include <ctime>

namespace pellvane::report {
namespace {

// FirstCodePoint gives length 0 for an invalid sequence, so one bad byte anywhere makes the whole
// name fail. Empty text counts as valid.
bool IsUtf8(std::string_view text) {
    while (!text.empty()) {
        const size_t length = FirstCodePoint(text).length;
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

} // namespace

void SetFileName(nlohmann::json& object, const std::string& name) {
    object["file"] = name;
    // Erasing here matters when an object that earlier held a non-UTF-8 name is given a valid one:
    // without it, the stale "fileBytes" would remain.
    if (IsUtf8(name))
        object.erase("fileBytes");
    else
        object["fileBytes"] = Base64({reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

std::string ModifiedTimeUtc(const std::filesystem::path& path) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return "";
    // The file clock's epoch need not match the system clock's, so the time goes through to_sys
    // before it becomes a time_t.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(modified));
    return UtcTimeText(std::chrono::system_clock::to_time_t(system));
}

std::string UtcTimeText(int64_t secondsSince1970) {
    const auto seconds = static_cast<std::time_t>(secondsSince1970);
    std::tm utc{};
    std::array<char, 32> text{};
    // A time gmtime_r cannot represent gives "". The 20-character result fits the 32-byte buffer,
    // so strftime's count is its length.
    if (gmtime_r(&seconds, &utc) == nullptr) return "";
    return std::string(text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc));
}

nlohmann::json FileIdentityJson(const std::filesystem::path& path,
                                const std::optional<FileIdentity>& identity) {
    if (!identity) return nullptr;
    const std::string modified = ModifiedTimeUtc(path);
    // An unknown modification time becomes JSON null, not an empty string.
    return {{"size", identity->size},
            {"modified", modified.empty() ? nlohmann::json(nullptr) : nlohmann::json(modified)},
            {"sha256", identity->sha256},
            {"md5", identity->md5}};
}

nlohmann::json FileIdentityJson(const EvidenceRecord& evidence) {
    if (!evidence.hashed) return nullptr;
    const std::string modified = evidence.modifiedSeconds ? UtcTimeText(*evidence.modifiedSeconds) : "";
    return {{"size", evidence.size},
            {"modified", modified.empty() ? nlohmann::json(nullptr) : nlohmann::json(modified)},
            {"sha256", evidence.sha256},
            {"md5", evidence.md5}};
}

std::optional<FileIdentity> IdentityOf(const EvidenceRecord& evidence) {
    if (!evidence.hashed) return std::nullopt;
    // The evidence size is converted to the unsigned size FileIdentity holds.
    return FileIdentity{static_cast<uint64_t>(evidence.size), evidence.sha256, evidence.md5};
}

nlohmann::json EvidenceJson(const EvidenceRecord& evidence) {
    return {{"changedDuringAnalysis", evidence.ChangedDuringAnalysis()},
            {"findings", FindingsJson(evidence.findings)}};
}

nlohmann::json ToolJson() {
    return {{"name", "Pellvane Photo Validator"}, {"version", kProgramVersion}, {"build", kProgramBuild}};
}

} // namespace pellvane::report
