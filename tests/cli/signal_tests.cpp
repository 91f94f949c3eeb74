// The command line ended by a signal while it holds temporary files: each signal that asks a
// program to end removes them all and ends the process as that signal does.

#include "support/HostileFiles.h"
#include "support/JpegBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pellvane {
namespace {

constexpr std::array kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

// A photo with an embedded MPF image, which the analysis extracts to a temporary file, and a
// FIFO as the path of its report. The command holds the extracted image until the report is
// written, and opening a FIFO for writing waits for a reader that never comes: the command
// stays at that point, temporary file held, until a signal ends it.
struct HeldRun {
    test::ScopedTempFolder temp;
    std::string photo =
        test::WriteFile(temp.Input("mpf.jpg"), test::MpfAmplificationFile(2, test::EncodeSmallJpeg(64, 48)));
    std::string report = temp.Input("report.html").string();

    HeldRun() { EXPECT_EQ(::mkfifo(report.c_str(), 0600), 0); }
};

// Starts the command as a shell would, with every ending signal at its default action except
// `ignored` (as `nohup` ignores SIGHUP), and without core files.
pid_t StartHeld(const HeldRun& run, int ignored = 0) {
    std::vector<std::string> args = {PELLVANE_VALIDATE_EXE, "--report", run.report, "--force", run.photo};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    for (const int signal : kEndingSignals)
        std::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Waits until the command holds a temporary file; false when it ended first. The command
// cannot get past its report without a reader, so it holds the file from then on. A command
// that holds none a minute on is ended, so that the test fails rather than waits for ever.
bool HoldsTemporaryFile(const HeldRun& run, pid_t pid) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int status = 0;
    while (run.temp.LeftoverFiles().empty()) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return false;
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int EndedBy(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 1000 + WEXITSTATUS(status);
}

TEST(EndingSignals, EachRemovesEveryTemporaryFileAndEndsTheCommandAsItWould) {
    for (const int signal : kEndingSignals) {
        SCOPED_TRACE(::strsignal(signal));
        HeldRun run;
        const pid_t pid = StartHeld(run);
        ASSERT_TRUE(HoldsTemporaryFile(run, pid)) << "the command never held a temporary file";
        ::kill(pid, signal);
        EXPECT_EQ(EndedBy(pid), signal);
        EXPECT_TRUE(run.temp.LeftoverFiles().empty());
    }
}

TEST(EndingSignals, OneIgnoredAtTheStartStaysIgnored) {
    // As `nohup` starts a command, and as a shell starts a background job without job control.
    for (const int ignored : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(::strsignal(ignored));
        HeldRun run;
        const pid_t pid = StartHeld(run, ignored);
        ASSERT_TRUE(HoldsTemporaryFile(run, pid));
        // An ignored signal is discarded as it is sent, so the command is still held afterwards.
        ::kill(pid, ignored);
        ::kill(pid, SIGTERM);
        EXPECT_EQ(EndedBy(pid), SIGTERM);
        EXPECT_TRUE(run.temp.LeftoverFiles().empty());
    }
}

} // namespace
} // namespace pellvane
