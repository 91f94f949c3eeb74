// pellvane-validate: the command line of Pellvane Photo Validator.

#include "analysis/AnalyzeFile.h"
#include "cli/AnalysisOutput.h"
#include "cli/InputFiles.h"
#include "cli/LibraryCommands.h"
#include "cli/Options.h"
#include "cli/ReportOutput.h"
#include "cli/RunSummary.h"
#include "cli/Signals.h"
#include "report/CodecListing.h"
#include "report/CsvReport.h"
#include "report/Examine.h"
#include "report/HtmlReport.h"
#include "report/JsonReport.h"
#include "report/ReportText.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace pellvane;

using cli::Options;

// What one file gives the output: its text for standard output and for standard error, in
// the order the files were named, and whether it was read and analysed fully.
struct FileOutcome {
    std::string out;
    std::string err;
    bool ok = true;
    int16_t ratingClass = 0;                 // 0 when refused
    std::string reportWritten;               // the report's path, once written
    std::optional<report::IndexEntry> index; // its line in the index of a folder of reports
};

// A line for standard error about a file; the path and the reason may quote the file's bytes.
std::string Problem(const std::string& path, const std::string& reason) {
    return "pellvane-validate: " + Printable(path) + ": " + Printable(reason) + "\n";
}

// --- one file ---

// Each worker keeps its own examiner, and with it its codec, across the files it examines.
class cFileExaminer {
  public:
    // `spareCore`: the files leave a core idle, which decoding the picture on a thread of its
    // own puts to use.
    cFileExaminer(const Options& options, bool spareCore) : options_(options), spareCore_(spareCore) {
        examiner_.SetC2paTrust(options.c2paTrust);
        if (options.exemplars)
            examiner_.SetExemplarsOf(
                [lookup = options.exemplars](const std::string& make, const std::string& model) {
                    return lookup->Of(make, model);
                });
    }

    FileOutcome Examine(const std::string& path, const std::string& reportPath) {
        const report::FileExamination examination = examiner_.Examine(
            path, {.json = options_.json, .forReport = !reportPath.empty(), .overlapDecoding = spareCore_});
        FileOutcome outcome;
        if (!examination.Analysed()) outcome.err = Problem(path, examination.reason);
        outcome.ok = examination.Analysed();
        outcome.ratingClass = examination.analysis.refused ? int16_t{0} : examination.analysis.ratingClass;
        if (options_.Lists(outcome.ratingClass)) outcome.out = Output(path, examination);
        if (!reportPath.empty()) WriteReport(path, reportPath, examination, outcome);
        // Closing deletes the file's temporary files, so none outlives the command.
        examiner_.Close();
        return outcome;
    }

  private:
    const cExifCodec* CodecWithModel(const report::FileExamination& examination) const {
        return report::HasModel(examination.openResult) ? &examiner_.Codec() : nullptr;
    }

    std::string Output(const std::string& path, const report::FileExamination& examination) const {
        if (options_.json) return report::JsonLine(examination.json);
        if (options_.csv)
            return report::CsvRow(path, examination, CodecWithModel(examination),
                                  examination.analysis.evidence.taken ? std::nullopt
                                                                      : report::IdentifyFile(path));
        // --only-class lists the files, one a line.
        if (!options_.onlyClasses.empty()) return Printable(path) + "\n";
        return TextBlock(path, examination);
    }

    // While the codec still holds the file and its extracted images. A file that cannot be
    // opened has nothing to report: no report stands for it.
    void WriteReport(const std::string& path, const std::string& reportPath,
                     const report::FileExamination& examination, FileOutcome& outcome) const {
        const AnalysisReport& report = examination.analysis;
        if (examination.openResult == kOpenCannotOpen) {
            const std::string reason =
                report.refusalReason.empty() ? examination.reason : report.refusalReason;
            outcome.err += Problem(reportPath, "no report written: the photo cannot be read: " + reason);
            return;
        }
        const report::HtmlReportInput input{
            .examination = {path, examination.openResult, &report, &examiner_.Codec(), examination.picture},
            .histogram = &examination.histogram,
            .tool = report::ThisTool("pellvane-validate", 0, false),
            .analysedAt = std::chrono::system_clock::now(),
            .caseDetails = options_.caseDetails};
        const std::string problem = cli::WriteReport(reportPath, report::HtmlReport(input), options_.force);
        if (!problem.empty()) {
            outcome.err += Problem(reportPath, problem);
            outcome.ok = false;
            return;
        }
        outcome.reportWritten = reportPath;
        outcome.index = report::IndexEntry{path, fs::path(reportPath).filename().string(),
                                           report.refused ? report.refusal : report.title,
                                           report.refused ? int16_t{0} : report.ratingClass, report.colour};
    }

    std::string TextBlock(const std::string& path, const report::FileExamination& examination) const {
        const AnalysisReport& report = examination.analysis;
        std::string text = cli::FileHeading(path, options_.colour) + "\n";
        text += report.refused ? cli::RefusalText(examination.reason, options_.colour)
                               : cli::AnalysisText(report, options_.colour, options_.explain);
        text += cli::ChangedDuringAnalysisLine(report.evidence, options_.colour);
        if (report::HasModel(examination.openResult)) {
            if (options_.segments) text += report::SegmentsText(examiner_.Codec());
            if (options_.tags) text += report::TagsText(examiner_.Codec());
        }
        return text + "\n";
    }

    const Options& options_;
    bool spareCore_ = false;
    report::cExaminer examiner_;
};

// --- many files ---

std::string ReportPathOf(const Options& options, size_t file) {
    return file < options.reportPaths.size() ? options.reportPaths[file] : "";
}

// The order in which the workers take the files: within each run of a few files per worker the
// largest first, so that no worker is still busy with a large file while the others have
// nothing left to do. The output keeps the files' order, so it waits for at most one such run.
std::vector<size_t> DispatchOrder(const std::vector<std::string>& files, size_t workers) {
    std::vector<uintmax_t> sizes(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        std::error_code error;
        sizes[i] = fs::is_regular_file(files[i], error) ? fs::file_size(files[i], error) : 0;
        if (error) sizes[i] = 0;
    }
    std::vector<size_t> order(files.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const size_t run = 4 * workers;
    for (size_t start = 0; start < order.size(); start += run) {
        const auto end = order.begin() + static_cast<ptrdiff_t>(std::min(start + run, order.size()));
        std::stable_sort(order.begin() + static_cast<ptrdiff_t>(start), end,
                         [&](size_t a, size_t b) { return sizes[a] > sizes[b]; });
    }
    return order;
}

// Examines the files on `jobs` threads and hands each outcome to `print` in the files' order,
// as soon as it and all before it are ready.
template <typename Print>
void ExamineAll(const std::vector<std::string>& files, const Options& options, Print print) {
    std::vector<std::optional<FileOutcome>> outcomes(files.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<size_t> next = 0;

    const size_t workerCount = std::clamp<size_t>(options.jobs, 1, std::max<size_t>(files.size(), 1));
    const bool spareCore = options.jobs > workerCount;
    const std::vector<size_t> order = DispatchOrder(files, workerCount);
    auto work = [&] {
        cFileExaminer examiner(options, spareCore);
        for (size_t taken = next++; taken < files.size(); taken = next++) {
            const size_t i = order[taken];
            FileOutcome outcome = examiner.Examine(files[i], ReportPathOf(options, i));
            const std::lock_guard lock(mutex);
            outcomes[i] = std::move(outcome);
            ready.notify_all();
        }
    };
    if (workerCount == 1) {
        // One worker gains nothing from a thread, and a busy machine may keep a new thread
        // waiting for its first time slice.
        cFileExaminer examiner(options, spareCore);
        for (size_t i = 0; i < files.size(); ++i)
            print(examiner.Examine(files[i], ReportPathOf(options, i)));
        return;
    }
    std::vector<std::jthread> workers;
    for (size_t w = 0; w < workerCount; ++w)
        workers.emplace_back(work);

    for (size_t i = 0; i < files.size(); ++i) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return outcomes[i].has_value(); });
        FileOutcome outcome = std::move(*outcomes[i]);
        outcomes[i].reset();
        lock.unlock();
        print(outcome);
    }
}

bool ColourWanted() {
    const char* noColour = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) && (noColour == nullptr || *noColour == '\0');
}

// Checks the report options against the files and chooses each file's report path; a usage
// error's exit status, or 0.
int PrepareReports(Options& options, const std::vector<std::string>& files) {
    if (!options.reportFile.empty()) {
        if (files.size() != 1) {
            std::cerr << "pellvane-validate: --report expects one photo, got " << cli::CountWord(files.size())
                      << " (--report-dir takes many)\n";
            return 2;
        }
        options.reportPaths = {options.reportFile};
    }
    if (!options.reportDir.empty()) {
        std::error_code error;
        fs::create_directories(options.reportDir, error);
        if (!fs::is_directory(options.reportDir, error)) {
            std::cerr << "pellvane-validate: " << Printable(options.reportDir) << ": not a folder\n";
            return 2;
        }
        options.reportPaths = cli::ReportPaths(files, options.reportDir);
    }
    return 0;
}

bool WriteIndex(const Options& options, const std::vector<report::IndexEntry>& index) {
    const std::string path = (fs::path(options.reportDir) / "index.html").string();
    const std::string html = report::IndexHtml(index, report::ThisTool("pellvane-validate", 0, false),
                                               std::chrono::system_clock::now());
    const std::string problem = cli::WriteReportFile(path, html, options.force);
    if (!problem.empty())
        std::cerr << Problem(path, problem);
    else if (!options.quiet)
        std::cerr << "pellvane-validate: index written: " << Printable(path) << "\n";
    return problem.empty();
}

// Progress is shown for more than one file on a terminal, unless asked otherwise.
bool ProgressWanted(const Options& options, size_t files) {
    if (options.quiet) return false;
    return options.progress.value_or(files > 1 && ::isatty(STDERR_FILENO));
}

// Examines the files and prints what each gives; whether every one was analysed.
bool ExamineAndPrint(const Options& options, const cli::InputFiles& inputs) {
    const std::vector<std::string>& files = inputs.files;
    cli::cProgressLine progress(std::cerr, ProgressWanted(options, files.size()), files.size());
    cli::cRunTally tally;
    std::vector<report::IndexEntry> index;
    bool allAnalysed = true;
    if (options.csv) std::cout << report::CsvHeader();
    progress.Show(0);
    ExamineAll(files, options, [&](const FileOutcome& outcome) {
        progress.Clear();
        std::cout << outcome.out << std::flush;
        // A closed output ends the command as SIGPIPE would, once the temporary files are gone.
        if (!std::cout) cli::EndBySignal(SIGPIPE);
        std::cerr << outcome.err;
        if (!outcome.reportWritten.empty() && !options.quiet)
            std::cerr << "pellvane-validate: report written: " << Printable(outcome.reportWritten) << "\n";
        allAnalysed = allAnalysed && outcome.ok;
        tally.Count(outcome.ratingClass);
        if (outcome.index) index.push_back(*outcome.index);
        progress.Show(tally.Examined());
    });
    progress.Clear();
    if (!options.reportDir.empty() && !WriteIndex(options, index)) allAnalysed = false;
    // A single file named needs no summary: its own output says it all.
    if (!options.quiet && (files.size() > 1 || inputs.folderNamed))
        std::cerr << "pellvane-validate: " << tally.Summary(inputs.skipped) << "\n";
    return allAnalysed;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::optional<int> ended = cli::ParseCommandLine(argc, argv, options)) return *ended;
    if (options.samePicture) return cli::ComparePictures(options.inputs[0], options.inputs[1], options.json);
    options.colour = !options.json && !options.csv && ColourWanted();
    cli::WatchEndingSignals();
    if (options.LibraryCommand()) return cli::RunLibraryCommand(options);
    options.exemplars = cli::ExemplarLookupOf(options);

    const cli::InputFiles inputs = cli::ExpandInputs(options.inputs);
    if (inputs.files.empty()) {
        std::cerr << "pellvane-validate: no JPEG files to examine\n";
        return 1;
    }
    if (const int usage = PrepareReports(options, inputs.files); usage != 0) return usage;
    return ExamineAndPrint(options, inputs) ? 0 : 1;
}
