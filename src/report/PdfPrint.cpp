#include "report/PdfPrint.h"

#include "codec/mFile.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace pellvane::report {
namespace {

bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Runs the browser with `arguments`, its output and input on /dev/null; "" when it ran to a
// zero exit status, else why not.
std::string RunPrinter(const std::filesystem::path& printer, const std::vector<std::string>& arguments,
                       int timeoutSeconds) {
    std::vector<char*> argv;
    std::string program = printer.string();
    argv.push_back(program.data());
    std::vector<std::string> owned = arguments;
    for (std::string& argument : owned)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "the browser " + program + " could not be started: " + std::strerror(spawned);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0 && errno != EINTR)
            return std::string("the browser could not be awaited: ") + std::strerror(errno);
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return "the browser did not finish printing within " + std::to_string(timeoutSeconds) +
                   " seconds";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return "the browser failed to print (exit status " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")";
}

// The process's file-creation mask, read without changing it (umask(2) can only be read by
// setting it, which would race with other threads creating files).
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// Moves the finished PDF into place: a rename where both lie on one file system, else a copy.
// The temporary file was private; the report gets the permissions of any file the user creates.
std::string MoveIntoPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error) {
        error.clear();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
        if (error) return to.string() + " cannot be written: " + error.message();
    }
    ::chmod(to.c_str(), 0666 & ~CreationMask());
    return {};
}

} // namespace

std::filesystem::path FindPdfPrinter() {
    if (const char* chosen = std::getenv("PELLVANE_CHROMIUM"); chosen && *chosen)
        return IsExecutableFile(chosen) ? std::filesystem::path(chosen) : std::filesystem::path();
    const char* path = std::getenv("PATH");
    const std::string folders = path ? path : "/usr/bin:/bin";
    for (const char* name : {"chromium", "chromium-browser"}) {
        size_t start = 0;
        while (start <= folders.size()) {
            const size_t end = std::min(folders.find(':', start), folders.size());
            const std::filesystem::path candidate =
                std::filesystem::path(folders.substr(start, end - start)) / name;
            if (end > start && IsExecutableFile(candidate)) return candidate;
            start = end + 1;
        }
    }
    return {};
}

PdfOutcome PrintHtmlToPdf(const std::string& html, const std::filesystem::path& pdf,
                          const std::filesystem::path& printer, int timeoutSeconds) {
    if (printer.empty()) return {false, "no browser to print with is installed (chromium)"};
    const auto* bytes = reinterpret_cast<const uint8_t*>(html.data());
    // Both files are the program's temporary files, so an interrupted run removes them too.
    const std::string page = WriteTempFile("pvreport", ".html", {bytes, html.size()});
    const std::string printed = WriteTempFile("pvreport", ".pdf", {});
    std::string error = page.empty() || printed.empty() ? "the temporary folder cannot be written" : "";
    if (error.empty()) {
        // A fresh profile that the browser removes itself, and no network: the report loads nothing.
        error = RunPrinter(printer,
                           {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                            "--disable-background-networking", "--disable-component-update", "--disable-sync",
                            "--disable-extensions", "--no-pdf-header-footer", "--print-to-pdf=" + printed,
                            "file://" + page},
                           timeoutSeconds);
    }
    std::error_code sizeError;
    if (error.empty() && std::filesystem::file_size(printed, sizeError) == 0)
        error = "the browser printed nothing";
    if (error.empty()) error = MoveIntoPlace(printed, pdf);
    DeleteFileQuietly(page);
    DeleteFileQuietly(printed);
    return {error.empty(), error};
}

} // namespace pellvane::report
