#pragma once
// Content Credentials beside the fourteen tests: findings that set what a signed manifest says
// about the file against what the classic tests read from its metadata and tables. They only
// note; they never set a status, so no row, class or message of the classic tests changes.

#include "analysis/Evidence.h"
#include "base/Finding.h"
#include "provenance/ContentCredentials.h"

#include <cstdint>
#include <span>
#include <string>

namespace pellvane {

// What the classic tests read, as far as the credentials are compared with it.
struct ClassicReading {
    std::string make;  // EXIF Make, "" when none
    std::string model; // EXIF Model
    bool makerNotePresent = false;
    bool makerNoteOriginal = false;
    int16_t ratingClass = 0; // 1 (processed) to 5 (original)
};

// The findings that relate the credentials to the reading, each with its evidence sentence;
// the last one is always the summary ("credentials.summary-*").
Findings RelateContentCredentials(const provenance::ContentCredentials& credentials,
                                  const ClassicReading& classic);

// The sentences of these findings, for the evidence lookup and the translators.
std::span<const EvidenceSentence> ContentCredentialsSentences();

// The one action and source-type vocabularies the findings and the report forms share.
bool IsEditAction(const std::string& action);
bool IsGenerativeSourceType(const std::string& digitalSourceType);
bool IsCaptureSourceType(const std::string& digitalSourceType);
std::string StateName(provenance::ValidationState state); // "Trusted", "Valid", "Invalid"

} // namespace pellvane
