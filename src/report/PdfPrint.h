#pragma once
// A report as a PDF, laid out by a headless Chromium from the very HTML the report file holds,
// so that the printed pages show what the HTML shows: charts, pictures and page numbers alike.

#include <filesystem>
#include <string>

namespace pellvane::report {

// The browser that prints, or "" when none is installed: $PELLVANE_CHROMIUM when it names an
// executable file, else the first of chromium, chromium-browser on PATH.
std::filesystem::path FindPdfPrinter();

struct PdfOutcome {
    bool written = false;
    std::string error; // in plain words, "" when written
};

// Prints `html` into the PDF file `pdf`, replacing it. The HTML and the browser's profile live
// in a private temporary folder that is removed whatever happens; the PDF appears under its
// name only once it is whole. A browser that has not finished after `timeoutSeconds` is
// stopped and the print fails.
PdfOutcome PrintHtmlToPdf(const std::string& html, const std::filesystem::path& pdf,
                          const std::filesystem::path& printer, int timeoutSeconds = 120);

} // namespace pellvane::report
