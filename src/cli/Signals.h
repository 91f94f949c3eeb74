#pragma once
// How the command line ends early: on a signal that asks a program to end, or when its output
// is closed (SIGPIPE), every temporary file is removed and the process ends as the signal would
// have ended it (exit status 128 + the signal's number to a shell, e.g. 143 for SIGTERM).

#include "codec/EndingSignals.h"

namespace pellvane::cli {

// Call once, before any worker thread starts: the threads started later inherit the blocked
// ending signals, which one watching thread then takes (codec/EndingSignals.h). Only signals at
// their default action are taken: one the process was started with ignored stays ignored
// (`nohup` ignores SIGHUP, a shell's background job SIGINT and SIGQUIT), and a profiler keeps
// its SIGPROF. SIGPIPE is ignored, so that a closed output shows as a failed write (see
// EndBySignal).
using pellvane::WatchEndingSignals;

// Removes every temporary file and ends the process by `signal`, whatever other threads do.
using pellvane::EndBySignal;

} // namespace pellvane::cli
