#pragma once
// How the command line ends early: on a signal that asks a program to end, or when its output
// is closed (SIGPIPE), every temporary file is removed and the process ends as the signal would
// have ended it (exit status 128 + the signal's number to a shell, e.g. 143 for SIGTERM).

namespace pellvane::cli {

// Call once, before any worker thread starts: the threads started later inherit the blocked
// ending signals (see Signals.cpp), which one watching thread then takes. Only signals at their
// default action are taken: one the process was started with ignored stays ignored (`nohup`
// ignores SIGHUP, a shell's background job SIGINT and SIGQUIT), and a profiler keeps its
// SIGPROF. SIGPIPE is ignored, so that a closed output shows as a failed write (see EndBySignal).
void WatchEndingSignals();

// Removes every temporary file and ends the process by `signal`, whatever other threads do.
[[noreturn]] void EndBySignal(int signal);

} // namespace pellvane::cli
