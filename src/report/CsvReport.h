#pragma once
// The examinations of many files as one CSV table (RFC 4180: fields quoted where they hold a
// comma, a quote or a line break, lines ending in CR LF): a header row, then one row per file
// with its class, each test's status word, the camera's make and model and the file's hashes.

#include "report/Digest.h"
#include "report/Examine.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellvane::report {

// The field as RFC 4180 writes it.
std::string CsvField(std::string_view text);

std::string CsvHeader();

// `codec` holds the file open, or is null when it holds no model of it; `identity` is the
// whole file's size and digests, when it could be read.
std::string CsvRow(const std::string& path, const FileExamination& examination, const cExifCodec* codec,
                   const std::optional<FileIdentity>& identity);

} // namespace pellvane::report
