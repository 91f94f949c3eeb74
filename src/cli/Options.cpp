/*
 * Defines the option table of the command line and reads argv into an Options value.
 * ParseCommandLine builds a CLI11 app from the Add*Options groups, each binding options to Options
 * fields, and parses the arguments. It then runs what CLI11 cannot check: ReadClasses for the
 * --only-class list and CheckCombinations for the rules on what goes with what. Parse errors are
 * reworded by PlainUsageError and printed by UsageError with status 2. The same app produces
 * --help and, through the hidden --print-options, the manual page and completion texts of
 * OptionDocs.
 */
#include "cli/Options.h"

#include "cli/OptionDocs.h"
#include "report/BuildInfo.h"
#include "report/ReportText.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>
#include <tuple>

namespace pellvane::cli {
namespace {

unsigned DefaultJobs() {
    // hardware_concurrency returns 0 when it cannot tell, so at least one job is used.
    return std::max(1u, std::thread::hardware_concurrency());
}

// The value names tell the bash completion what follows an option (see OptionDocs.h).
void AddOutputOptions(CLI::App& app, Options& options, std::string& onlyClasses) {
    app.add_flag("--segments", options.segments,
                 "Also list the JPEG segments with their readable descriptions");
    app.add_flag("--tags", options.tags, "Also list every EXIF/TIFF directory entry");
    app.add_flag("--json", options.json, "Print one JSON object per file (JSON Lines)");
    app.add_flag("--csv", options.csv,
                 "Print one CSV row per file: its class, each test's status, make, model and hashes");
    app.add_flag("--explain", options.explain, "Print under each test the evidence that decided it");
    // The list is kept as text here and parsed into classes by ReadClasses after parsing, and only
    // when the option was given.
    app.add_option("--only-class", onlyClasses,
                   "List only the files of these classes, e.g. 1,2 (with --json or --csv: only their lines)")
        ->type_name("LIST");
}

void AddReportOptions(CLI::App& app, Options& options) {
    app.add_option("--report", options.reportFile,
                   "Write the photo's forensic report to FILE: HTML, or PDF when FILE ends in .pdf")
        ->type_name("FILE");
    app.add_option("--report-dir", options.reportDir,
                   "Write one HTML report per photo into this folder, and an index.html listing them")
        ->type_name("FOLDER");
    app.add_flag("--force", options.force,
                 "Let --report, --report-dir and --library-export overwrite existing files; with --learn, "
                 "learn files rated class 1 or 2 too");
    app.add_option("--case", options.caseDetails.caseNumber, "The case number the reports are filed under")
        ->type_name("TEXT");
    app.add_option("--exhibit", options.caseDetails.exhibit, "The exhibit the reports describe")
        ->type_name("TEXT");
    app.add_option("--examiner", options.caseDetails.examiner, "The examiner named in the reports")
        ->type_name("TEXT");
}

void AddRunOptions(CLI::App& app, Options& options) {
    app.add_flag(
        "--same-picture", options.samePicture,
        "Tell whether the two FILEs carry identical image data (exit 0 same, 1 different, 2 unreadable)");
    app.add_option("--jobs", options.jobs,
                   "Files analysed at the same time, 1 to 256 (default: the number of cores)")
        ->type_name("N")
        ->check(CLI::Range(1u, 256u).description(""));
    // Both flags write the same optional. When neither is given it stays unset, and the terminal
    // default is decided elsewhere.
    app.add_flag_callback(
        "--progress", [&options] { options.progress = true; },
        "Show on standard error how many files are done (default: on a terminal)");
    app.add_flag_callback(
        "--no-progress", [&options] { options.progress = false; }, "Show no progress");
    app.add_flag("-q,--quiet", options.quiet,
                 "Print on standard error only problems: no progress, report paths or summary");
}

// Trust material for Content Credentials, replacing the installed lists for this run.
void AddTrustOptions(CLI::App& app, Options& options) {
    app.add_option("--c2pa-trust", options.c2paTrust.anchorFiles,
                   "Verify Content Credentials with the trust anchors (PEM) in FILE instead of the installed "
                   "lists; may be given more than once")
        ->type_name("FILE")
        ->allow_extra_args(false)
        ->check(CLI::ExistingFile);
    app.add_option("--c2pa-allowed", options.c2paTrust.allowedFiles,
                   "Trust the end-entity certificates (PEM) in FILE as they are; may be given more than once")
        ->type_name("FILE")
        ->allow_extra_args(false)
        ->check(CLI::ExistingFile);
    app.add_option("--c2pa-trust-config", options.c2paTrust.configFile,
                   "Accept the extended key usages (one OID a line) in FILE for Content Credentials signers")
        ->type_name("FILE")
        ->check(CLI::ExistingFile);
}

// The library of exemplars: camera originals' header signatures that photos are compared with.
void AddLibraryOptions(CLI::App& app, Options& options) {
    app.add_flag("--learn", options.learn,
                 "Learn the FILEs (photos and folders) as exemplars of their cameras instead of analysing "
                 "them; files rated class 1 or 2 are refused unless --force");
    app.add_option("--library", options.library,
                   "The exemplar library to use (default: $XDG_DATA_HOME/pellvane/exemplars.sqlite)")
        ->type_name("FILE");
    app.add_flag("--library-list", options.libraryList,
                 "List the library's exemplars: number, learned at, make, model, file, SHA-256 (with --json: "
                 "its export)");
    app.add_option("--library-remove", options.libraryRemove,
                   "Remove the exemplar with this number or file SHA-256 from the library")
        ->type_name("ID");
    app.add_option("--library-export", options.libraryExport, "Write the library's exemplars to FILE as JSON")
        ->type_name("FILE");
    app.add_option("--library-import", options.libraryImport,
                   "Add the exemplars of a JSON export to the library (all or, on any fault, none)")
        ->type_name("FILE");
}

// CLI11's messages, in the words of this program where they are unclear.
std::string PlainUsageError(const std::string& message) {
    // Patterns are tried in order, each must match the whole message, and the first match rewrites
    // it. The "-" pattern precedes the general one, so an unexpected "--colr" gives "unknown
    // option: --colr" and "x.jpg" gives "unexpected: x.jpg". Likewise "--jobs: Value 300 not in
    // range 1 to 256" becomes "--jobs expects a number from 1 to 256, got 300".
    static const std::array<std::pair<std::regex, const char*>, 6> kPhrasings{{
        {std::regex(R"(^Could not convert: (\S+) = (.*)$)"), "$1 expects a number, got \"$2\""},
        {std::regex(R"(^(\S+): Value (\S+) not in range (\S+) to (\S+)$)"),
         "$1 expects a number from $3 to $4, got $2"},
        {std::regex(R"(^(\S+): \d+ required (\S+) missing$)"), "$1 expects a $2 after it"},
        {std::regex(R"(^(\S+): At Most 1 required but received \d+$)"), "$1 is given more than once"},
        {std::regex(R"(^The following arguments? (was|were) not expected: (-.*)$)"), "unknown option: $2"},
        {std::regex(R"(^The following arguments? (was|were) not expected: (.*)$)"), "unexpected: $2"},
    }};
    for (const auto& [pattern, phrasing] : kPhrasings)
        if (std::regex_match(message, pattern)) return std::regex_replace(message, pattern, phrasing);
    // A message that no pattern matches passes through unchanged.
    return message;
}

// The message may quote an argument, and arguments are often file names.
int UsageError(const std::string& message) {
    std::cerr << "pellvane-validate: " << Printable(message) << " (--help lists the options)\n";
    return 2;
}

// "1,2" as the classes 1 and 2; an error text when it is not a list of classes.
std::string ReadClasses(const std::string& list, std::vector<int16_t>& classes) {
    std::stringstream items(list);
    // Each comma-separated item must be a single digit from 1 to 5. "1,2" gives {1, 2}, "1,,2"
    // fails on the empty item and "12" fails on its length. An empty list yields no item and gets
    // the "got none" message. A trailing comma, as in "1,", adds no item and reads as {1}, and
    // duplicates are kept.
    for (std::string item; std::getline(items, item, ',');) {
        if (item.size() != 1 || item[0] < '1' || item[0] > '5')
            return "--only-class expects classes from 1 to 5 separated by commas, got \"" + list + "\"";
        classes.push_back(static_cast<int16_t>(item[0] - '0'));
    }
    if (classes.empty()) return "--only-class expects classes from 1 to 5 separated by commas, got none";
    return "";
}

// The checks CLI11 cannot express, or not in plain words: what goes with what.
std::optional<int> CheckCombinations(const Options& options) {
    // Each tuple holds two option names and whether both were given.
    for (const auto& [first, second, both] :
         {std::tuple{"--json", "--csv", options.json && options.csv},
          std::tuple{"--report", "--report-dir", !options.reportFile.empty() && !options.reportDir.empty()}})
        if (both) return UsageError(std::string(first) + " and " + second + " exclude each other");
    // Booleans add as 0 or 1, so this counts the library commands named.
    const int libraryCommands = options.learn + options.libraryList + !options.libraryRemove.empty() +
                                !options.libraryExport.empty() + !options.libraryImport.empty();
    if (libraryCommands > 1)
        return UsageError("--learn, --library-list, --library-remove, --library-export and --library-import "
                          "exclude each other");
    const std::string& remove = options.libraryRemove;
    // The value must be up to 18 digits, which always fit a signed 64-bit number, or exactly 64
    // hexadecimal digits in either case. "12" and a full hash pass; "12a" does not.
    if (!remove.empty() && !std::regex_match(remove, std::regex("[0-9]{1,18}|[0-9a-fA-F]{64}")))
        return UsageError("--library-remove expects an exemplar's number or its file's SHA-256, got \"" +
                          remove + "\"");
    // Only --learn takes FILE arguments; for the other library commands, the first stray one is
    // named.
    if (libraryCommands == 1 && !options.learn && !options.inputs.empty())
        return UsageError("unexpected: " + options.inputs.front() + " (only --learn takes photos)");
    // A library command that passed the checks above ends the checking here, so the analysis rules
    // below never apply to it. Only --learn without inputs falls through, to the next line.
    if (libraryCommands == 1 && (!options.learn || !options.inputs.empty())) return std::nullopt;
    if (options.learn) return UsageError("--learn expects photos or folders to learn, got none");
    // Setting any of the case fields makes caseDetails differ from its default, and those fields
    // serve reports only.
    if (!options.Reports() && options.caseDetails != report::CaseDetails{})
        return UsageError(
            "--case, --exhibit and --examiner name what a report is for: add --report or --report-dir");
    const size_t named = options.inputs.size();
    // Exactly two files are needed; three give "got three".
    if (options.samePicture && named != 2)
        return UsageError("--same-picture expects two files, got " + CountWord(named));
    // This line is reached only by an analysis run.
    if (named == 0) return UsageError("expects a photo or a folder to analyse, got none");
    return std::nullopt;
}

} // namespace

bool Options::Lists(int16_t ratingClass) const {
    // An empty list means no filter, so every class, 0 included, is listed.
    return onlyClasses.empty() ||
           std::find(onlyClasses.begin(), onlyClasses.end(), ratingClass) != onlyClasses.end();
}

std::string CountWord(size_t count) {
    static constexpr std::array<const char*, 11> kWords{"none", "one",   "two",   "three", "four", "five",
                                                        "six",  "seven", "eight", "nine",  "ten"};
    // Counts 0 to 10 become words, with 0 as "none"; 11 and above stay digits, so 11 gives "11".
    return count < kWords.size() ? kWords[count] : std::to_string(count);
}

std::optional<int> ParseCommandLine(int argc, char** argv, Options& options) {
    // The default is set before parsing so that a --jobs value, when given, overwrites it.
    options.jobs = DefaultJobs();
    CLI::App app{"Pellvane Photo Validator: tells whether a JPEG is an original from a camera.",
                 "pellvane-validate"};
    app.add_option("FILE", options.inputs,
                   "Photos to analyse; folders are searched for JPEG files, known by their first bytes");
    std::string onlyClasses;
    AddOutputOptions(app, options, onlyClasses);
    AddReportOptions(app, options);
    AddRunOptions(app, options);
    AddTrustOptions(app, options);
    AddLibraryOptions(app, options);
    app.set_version_flag("--version",
                         "pellvane-validate " + std::string(report::kProgramVersion) + " (build " +
                             std::string(report::kProgramBuild) + ")",
                         "Print the version and exit");
    std::string docs;
    // Hidden: the build writes the manual page's options and the bash completion with it.
    app.add_option("--print-options", docs)->group("")->check(CLI::IsMember({"man", "bash"}));
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // Help and version arrive as CLI11 exceptions; app.exit prints them and returns their
        // status.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(PlainUsageError(e.what()));
    }
    // --print-options ends the run after the whole table has been built and parsed, so its output
    // covers every option, and the checks below are skipped.
    if (!docs.empty()) {
        std::cout << (docs == "man" ? ManPageOptions(app) : BashCompletionTable(app));
        return 0;
    }
    // count tells an --only-class given with an empty value, which ReadClasses refuses, from one
    // not given at all.
    if (app.count("--only-class") > 0)
        if (const std::string problem = ReadClasses(onlyClasses, options.onlyClasses); !problem.empty())
            return UsageError(problem);
    // nullopt means parsing is done and the run goes on with the filled-in options.
    return CheckCombinations(options);
}

} // namespace pellvane::cli
