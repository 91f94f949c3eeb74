#pragma once
// Why a refused file was refused, in plain words beside the refusal's own text: the file cannot
// be opened (with the system's reason), is empty, is no picture, is a picture of another kind,
// ends before its picture does, or is too large.

#include "analysis/AnalysisReport.h"
#include "base/EvidenceSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace pellvane {

// Looked at only once the run has refused the file, so that the run itself is unchanged:
// the reason for `report`'s refusal of the file at `path`, "" when nothing more is known.
std::string RefusalReasonOf(const std::filesystem::path& path, const AnalysisReport& report);
// The same for the evidence the run examined, which is not read again.
std::string RefusalReasonOf(const cEvidenceSnapshot& evidence, const AnalysisReport& report);

// The reason for refusing `bytes` bytes as more than a file may hold.
std::string TooLargeFileReason(uintmax_t bytes);

} // namespace pellvane
