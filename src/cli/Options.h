#pragma once
// What one run of the command line was asked to do, and the option table that reads it from
// the arguments. The table is the one source of the usage text, the manual page's options and
// the bash completion (--print-options), so that they cannot disagree.

#include "analysis/exemplars/ExemplarLibrary.h"
#include "provenance/ContentCredentials.h"
#include "report/HtmlReport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellvane::cli {

struct Options {
    std::vector<std::string> inputs;
    bool segments = false;
    bool tags = false;
    bool json = false;
    bool csv = false;
    bool explain = false;
    bool colour = false;
    unsigned jobs = 1;
    std::string reportFile;               // --report: the one photo's report, HTML or PDF
    std::string reportDir;                // --report-dir: one report per photo and an index
    bool force = false;                   // reports may overwrite existing files
    bool samePicture = false;             // --same-picture A B
    std::optional<bool> progress;         // --progress / --no-progress; unset: on a terminal
    bool quiet = false;                   // standard error carries problems only
    std::vector<int16_t> onlyClasses;     // --only-class: list only the files of these classes
    report::CaseDetails caseDetails;      // --case, --exhibit, --examiner
    std::vector<std::string> reportPaths; // per file, when reports are written
    provenance::TrustSettings c2paTrust;  // --c2pa-trust, --c2pa-allowed, --c2pa-trust-config
    bool learn = false;                   // --learn: the inputs are learned as exemplars
    std::string library;                  // --library; empty: DefaultLibraryPath()
    bool libraryList = false;             // --library-list
    std::string libraryRemove;            // --library-remove ID|SHA256
    std::string libraryExport;            // --library-export FILE
    std::string libraryImport;            // --library-import FILE
    // The library's exemplars for the analysis; null when there is no library path.
    std::shared_ptr<cExemplarLookup> exemplars;

    // Whether the run works on the exemplar library rather than analysing.
    bool LibraryCommand() const {
        return learn || libraryList || !libraryRemove.empty() || !libraryExport.empty() ||
               !libraryImport.empty();
    }
    bool Reports() const { return !reportFile.empty() || !reportDir.empty(); }
    // Whether a file of this class (0: refused) is listed under --only-class.
    bool Lists(int16_t ratingClass) const;
};

// Reads the arguments into `options`. The exit status when the run ends with parsing (help,
// version, the option lists, a usage error, which is printed), else nothing.
std::optional<int> ParseCommandLine(int argc, char** argv, Options& options);

// "one", "two", ... "ten", then digits: error texts count in words.
std::string CountWord(size_t count);

} // namespace pellvane::cli
