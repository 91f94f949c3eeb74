/*
 * Carries out the library commands of the command line and builds the exemplar lookup that
 * analysis runs use. RunLibraryCommand resolves the library path and hands the options to one of
 * Learn, List, Remove, Export or Import. Each of these opens its own cExemplarLibrary, prints
 * results on standard output and names problems on standard error through Problem. Learning
 * expands the named files and folders, examines each file with one shared examiner and passes the
 * analysis to LearnExaminedFile, counting outcomes for a closing summary. Every command returns
 * the process exit status: 0 on success, 1 when something failed, 2 when there is no library path.
 */
#include "cli/LibraryCommands.h"

#include "cli/InputFiles.h"
#include "cli/ReportOutput.h"
#include "report/Examine.h"
#include "report/ReportText.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

namespace pellvane::cli {
namespace {

namespace fs = std::filesystem;

void Problem(const std::string& text) {
    std::cerr << "pellvane-validate: " << Printable(text) << "\n";
}

// Make and model are joined by one space, with no space when the make is empty. Make "A" and model
// "B1" give "A B1", an empty make with model "B1" gives "B1", and both empty give "no camera
// named".
std::string CameraOf(const HeaderSignature& signature) {
    const std::string camera = signature.make + (signature.make.empty() ? "" : " ") + signature.model;
    return camera.empty() ? "no camera named" : camera;
}

// Counts of what learning did, for the closing line.
struct LearnTally {
    size_t learned = 0;
    size_t known = 0;
    size_t refused = 0;
    size_t failed = 0;
};

// One file learned, its line printed; whether it was learned or known already.
bool LearnOne(cExemplarLibrary& library, report::cExaminer& examiner, const std::string& path, bool force,
              LearnTally& tally) {
    // The examination is finished and the examiner closed before learning starts, and only its
    // analysis reaches LearnExaminedFile. `force` is passed on, and a refusal marked overridable
    // is one that --force would lift, as the refused line tells the user.
    const report::FileExamination examination = examiner.Examine(path, {});
    examiner.Close();
    const LearnResult result = LearnExaminedFile(library, path, examination.analysis, force);
    // Learned and AlreadyKnown both count as success. Refused is a verdict on the photo and is
    // printed on standard output, while Failed falls through to a problem on standard error.
    switch (result.outcome) {
    case LearnOutcome::Learned:
        ++tally.learned;
        std::cout << "learned: " << Printable(path) << " (exemplar " << result.id << ", "
                  << Printable(CameraOf(examination.analysis.headerSignature)) << ")\n";
        return true;
    case LearnOutcome::AlreadyKnown:
        ++tally.known;
        std::cout << "already known: " << Printable(path) << " (exemplar " << result.id << ")\n";
        return true;
    case LearnOutcome::Refused:
        ++tally.refused;
        std::cout << "refused: " << Printable(path) << ": " << Printable(result.reason)
                  << (result.overridable ? " (--force learns it)" : "") << "\n";
        return false;
    case LearnOutcome::Failed:
        break;
    }
    ++tally.failed;
    Problem(path + ": not learned: " + result.reason);
    return false;
}

int Learn(const Options& options, const std::string& libraryPath) {
    // Folders are expanded here, so an empty list covers both nothing named and folders holding no
    // JPEG files.
    const InputFiles inputs = ExpandInputs(options.inputs);
    if (inputs.files.empty()) {
        Problem("no JPEG files to learn");
        return 1;
    }
    // The library is opened for writing only after files to learn were found.
    cExemplarLibrary library;
    if (const std::string problem = library.Open(libraryPath, LibraryAccess::Write); !problem.empty()) {
        Problem(problem);
        return 1;
    }
    report::cExaminer examiner;
    LearnTally tally;
    bool allLearned = true;
    // LearnOne comes first in the conjunction so that every file is learned even after a refusal;
    // with the operands swapped, the first refusal would skip all later files.
    for (const std::string& file : inputs.files)
        allLearned = LearnOne(library, examiner, file, options.force, tally) && allLearned;
    // The failed count appears only when it is non-zero. For example, 3 learned, 1 known and
    // nothing refused or failed prints "3 learned, 1 already known, 0 refused (library …)".
    if (!options.quiet)
        std::cerr << "pellvane-validate: " << tally.learned << " learned, " << tally.known
                  << " already known, " << tally.refused << " refused"
                  << (tally.failed ? ", " + std::to_string(tally.failed) + " failed" : "") << " (library "
                  << Printable(libraryPath) << ")\n";
    return allLearned ? 0 : 1;
}

// The library opened for reading; nullopt after naming the problem. A library that does not
// exist yet is an empty one.
int OpenToRead(const std::string& path, cExemplarLibrary& library, bool& missing) {
    // With an error_code, exists does not throw; when the check itself fails it returns false, so
    // the library counts as missing.
    std::error_code error;
    missing = !fs::exists(path, error);
    if (missing) return 0;
    if (const std::string problem = library.Open(path, LibraryAccess::Read); !problem.empty()) {
        Problem(problem);
        return 1;
    }
    return 0;
}

int List(const Options& options, const std::string& path) {
    cExemplarLibrary library;
    bool missing = false;
    if (const int status = OpenToRead(path, library, missing); status != 0) return status;
    // A missing library is listed as an empty one, without being opened or created.
    const auto listed = missing ? LibraryResult<std::vector<Exemplar>>{} : library.List();
    if (!listed.Ok()) return Problem(listed.problem), 1;
    if (options.json) {
        std::cout << ExemplarsJson(listed.value);
        return 0;
    }
    for (const Exemplar& e : listed.value)
        std::cout << e.id << "\t" << e.learnedAt << "\t" << Printable(e.signature.make) << "\t"
                  << Printable(e.signature.model) << "\t" << Printable(e.fileName) << "\t" << e.sha256
                  << "\n";
    // The note goes to standard error, so standard output holds only table rows, and the status
    // stays 0.
    if (listed.value.empty() && !options.quiet) Problem(path + ": the library holds no exemplars");
    return 0;
}

int Remove(const Options& options, const std::string& path) {
    cExemplarLibrary library;
    if (const std::string problem = library.Open(path, LibraryAccess::Read); !problem.empty())
        return Problem(problem), 1;
    const LibraryResult<size_t> removed = library.Remove(options.libraryRemove);
    if (!removed.Ok()) return Problem(removed.problem), 1;
    // A removal that matched no exemplar succeeds with a count of 0, and is turned into status 1
    // here.
    if (removed.value == 0) return Problem(path + ": no exemplar " + options.libraryRemove), 1;
    std::cout << "removed: exemplar " << Printable(options.libraryRemove) << "\n";
    return 0;
}

int Export(const Options& options, const std::string& path) {
    cExemplarLibrary library;
    if (const std::string problem = library.Open(path, LibraryAccess::Read); !problem.empty())
        return Problem(problem), 1;
    const LibraryResult<std::string> exported = library.ExportJson();
    if (!exported.Ok()) return Problem(exported.problem), 1;
    // options.force decides whether an existing export file is replaced; without it, the write
    // refuses a file that exists.
    if (const std::string problem = WriteReportFile(options.libraryExport, exported.value, options.force);
        !problem.empty())
        return Problem(options.libraryExport + ": " + problem), 1;
    if (!options.quiet) Problem("exemplars written: " + options.libraryExport);
    return 0;
}

int Import(const Options& options, const std::string& path) {
    // The whole import file is read before the library is opened for writing. A file that cannot
    // be opened leaves the stream failed and stops the run with status 1 before the library is
    // touched.
    std::ifstream file(options.libraryImport, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    if (!file.good() && !file.eof()) return Problem(options.libraryImport + ": cannot be read"), 1;
    cExemplarLibrary library;
    if (const std::string problem = library.Open(path, LibraryAccess::Write); !problem.empty())
        return Problem(problem), 1;
    const LibraryResult<ImportCounts> imported = library.ImportJson(text);
    if (!imported.Ok()) return Problem(options.libraryImport + ": nothing imported: " + imported.problem), 1;
    std::cout << "imported: " << imported.value.added << " added, " << imported.value.known
              << " already known\n";
    return 0;
}

} // namespace

std::string LibraryPathOf(const Options& options) {
    // An explicit --library wins. DefaultLibraryPath gives "" when it has no folder, and
    // RunLibraryCommand turns that into status 2.
    return options.library.empty() ? DefaultLibraryPath() : options.library;
}

int RunLibraryCommand(const Options& options) {
    const std::string path = LibraryPathOf(options);
    if (path.empty()) {
        Problem("no folder for the exemplar library (HOME is not set): name one with --library");
        return 2;
    }
    // Import is the fallback, so this is to be called only when Options::LibraryCommand() is true;
    // CheckCombinations lets at most one library command through.
    if (options.learn) return Learn(options, path);
    if (options.libraryList) return List(options, path);
    if (!options.libraryRemove.empty()) return Remove(options, path);
    if (!options.libraryExport.empty()) return Export(options, path);
    return Import(options, path);
}

std::shared_ptr<cExemplarLookup> ExemplarLookupOf(const Options& options) {
    const std::string path = LibraryPathOf(options);
    // Until the user learns a first exemplar there is no default library, and no row about it.
    std::error_code error;
    // A library named with --library gets a lookup even when its file does not exist yet; the
    // default library gets one only once it exists.
    if (path.empty() || (options.library.empty() && !std::filesystem::exists(path, error))) return nullptr;
    return std::make_shared<cExemplarLookup>(path);
}

} // namespace pellvane::cli
