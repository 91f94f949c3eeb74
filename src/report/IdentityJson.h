#pragma once
// What identifies an examination beside its results: the examined file's name, the file as it
// was found and the program that examined it ("file", "fileIdentity" and "tool" of
// docs/report-format.md).

#include "analysis/AnalysisReport.h"
#include "report/Digest.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace pellvane::report {

// Sets the object's "file" to the name as given and, when the name is not valid UTF-8 (JSON
// text holds U+FFFD in place of such bytes), "fileBytes" to the name's bytes in base64.
void SetFileName(nlohmann::json& object, const std::string& name);

// The file's modification time in UTC as ISO 8601 ("2024-05-01T09:30:00Z"); "" when unknown.
std::string ModifiedTimeUtc(const std::filesystem::path& path);

// {"size", "modified", "sha256", "md5"}; null when the file could not be read.
nlohmann::json FileIdentityJson(const std::filesystem::path& path,
                                const std::optional<FileIdentity>& identity);

// A time in seconds since 1970 as ModifiedTimeUtc writes it.
std::string UtcTimeText(int64_t secondsSince1970);

// The same object for the bytes a run examined, as they were read; null when none were.
nlohmann::json FileIdentityJson(const EvidenceRecord& evidence);

// The size and hashes of the bytes a run examined; nothing when none were read.
std::optional<FileIdentity> IdentityOf(const EvidenceRecord& evidence);

// {"changedDuringAnalysis", "findings"}: whether the file changed while it was examined.
nlohmann::json EvidenceJson(const EvidenceRecord& evidence);

// {"name", "version", "build"} of this program, alike in every front end.
nlohmann::json ToolJson();

} // namespace pellvane::report
