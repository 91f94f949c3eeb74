#include "cli/Signals.h"

#include "codec/mFile.h"

#include <array>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace pellvane::cli {
namespace {

// The signals whose default action ends the process and that a user, a terminal or the system
// sends to end a program: interrupt, terminate, hang-up, quit, the user's two, the timers'
// (alarm, virtual, profiling) and the CPU-time and file-size limits'. A SIGXFSZ the system
// raises for a write past the file-size limit goes to the writing thread, which blocks it, so
// the write fails instead, as on a full disk. Signals that report the program's own
// fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) are not among them: the
// process is then in no state to clean up.
constexpr std::array kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

bool AtDefaultAction(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

// The ending signals the process takes over: those still at their default action. One that
// was ignored when the process started, or that a profiler took, is left as it is.
sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        if (AtDefaultAction(signal)) sigaddset(&set, signal);
    return set;
}

} // namespace

void WatchEndingSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (sigwait(&set, &signal) != 0) {
        }
        EndBySignal(signal);
    }).detach();
}

void EndBySignal(int signal) {
    RemoveEveryTempFile();
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Delivered to this thread at once, since it is the one that raises it and does not block it.
    std::raise(signal);
    std::_Exit(128 + signal); // only if the signal could not end the process
}

} // namespace pellvane::cli
