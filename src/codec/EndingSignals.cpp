#include "codec/EndingSignals.h"

#include "codec/mFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace pellvane {
namespace {

// The signals whose default action ends the process and that a user, a terminal or the system
// sends to end a program: interrupt, terminate, hang-up, quit, the user's two, the timers'
// (alarm, virtual, profiling) and the CPU-time and file-size limits'. A SIGXFSZ the system
// raises for a write past the file-size limit goes to the writing thread; where that thread
// blocks it (WatchEndingSignals), the write fails instead, as on a full disk. Signals that
// report the program's own fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) are
// not among them: the process is then in no state to clean up.
constexpr std::array kEndingSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};

bool AtDefaultAction(int signal) {
    struct sigaction current {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

// The ending signals the process takes over: those still at their default action.
sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals)
        if (AtDefaultAction(signal)) sigaddset(&set, signal);
    return set;
}

// The process whose handlers pass signals on, and the pipe they write to. A forked child has
// the parent's pipe but not its thread: its handler sees another process number and acts as the
// default action until the child sets up its own.
std::atomic<pid_t> handlingProcess{0};
std::atomic<int> handlerPipe{-1};

void OnEndingSignal(int signal) {
    const int savedErrno = errno;
    const auto number = static_cast<unsigned char>(signal);
    if (handlingProcess.load() != ::getpid() || ::write(handlerPipe.load(), &number, 1) != 1) {
        // Nobody here to clean up: end as the default action would, once this handler returns.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
    errno = savedErrno;
}

void WatchPipe(int readEnd) {
    unsigned char signal = 0;
    for (;;) {
        const ssize_t got = ::read(readEnd, &signal, 1);
        if (got == 1) EndBySignal(signal);
        if (got == 0 || errno != EINTR) return;
    }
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

void HandleEndingSignals() {
    static std::mutex settingUp;
    const std::lock_guard lock(settingUp);
    if (handlingProcess.load() == ::getpid()) return;
    int ends[2];
    // A full pipe never blocks a handler: the signals already in it end the process.
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    if (::fcntl(ends[1], F_SETFL, O_NONBLOCK) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (const int inherited = handlerPipe.exchange(ends[1]); inherited >= 0) ::close(inherited);
    handlingProcess.store(::getpid());
    std::thread(WatchPipe, ends[0]).detach();
    const sigset_t set = WatchedSignals();
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals)
        if (sigismember(&set, signal)) ::sigaction(signal, &action, nullptr);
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

void HoldIfTestAsks() {
    const char* hold = std::getenv("PELLVANE_TEST_HOLD_EXAMINATION");
    if (hold == nullptr || *hold == '\0') return;
    for (;;)
        ::pause();
}

} // namespace pellvane
