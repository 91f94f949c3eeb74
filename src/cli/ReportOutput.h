#pragma once
// The command line's report files: where each photo's report goes, writing it as HTML or PDF
// without overwriting, and the image-data comparison of two files.

#include <string>
#include <vector>

namespace pellvane::cli {

// The report path of each photo in `folder`: the photo's name with ".html" in place of its
// extension; a name that an earlier photo of the list already took gets "-2", "-3", ...
std::vector<std::string> ReportPaths(const std::vector<std::string>& photos, const std::string& folder);

// Writes `text` to `path`. An existing file is refused unless `overwrite` is set. The reason
// for a failure, or "" when the file was written.
std::string WriteReportFile(const std::string& path, const std::string& text, bool overwrite);

// Writes a report to `path`: as a PDF printed by headless Chromium when the name ends in
// ".pdf" (in any case), else the HTML itself. As WriteReportFile, the reason for a failure or "".
std::string WriteReport(const std::string& path, const std::string& html, bool overwrite);

// Compares the entropy-coded image data of two files, prints the verdict (as one JSON object
// with `json`) and returns the exit status: 0 the same picture, 1 a different one, 2 a file
// whose image data cannot be read.
int ComparePictures(const std::string& first, const std::string& second, bool json);

} // namespace pellvane::cli
