#pragma once
// A process that is asked to end by a signal removes every temporary file it holds first, then
// ends as the signal would have ended it (exit status 128 + the signal's number to a shell, e.g.
// 143 for SIGTERM). The signals are those whose default action ends the process and that a
// user, a terminal or the system sends to end a program (see EndingSignals.cpp). Only signals
// at their default action are taken: one the process was started with ignored stays ignored
// (`nohup` ignores SIGHUP), and one a host program handles itself (Python's SIGINT, which
// raises KeyboardInterrupt) stays its own.

namespace pellvane {

// For a program that owns its threads (the command line). Call once, before any other thread
// starts: every thread started later inherits the ending signals blocked, and one watching
// thread takes them. SIGPIPE is ignored, so that a closed output shows as a failed write.
void WatchEndingSignals();

// For a program whose threads are not all its own (the window, the Python module): a handler
// for each ending signal passes it on to a thread that cleans up. No signal mask changes. Safe
// to call often and from any thread; a process forked from one that called it sets up its own
// on its first call.
void HandleEndingSignals();

// Removes every temporary file and ends the process by `signal`, whatever other threads do.
[[noreturn]] void EndBySignal(int signal);

// A test's hold point: with PELLVANE_TEST_HOLD_EXAMINATION set, the calling thread stops here for
// good, so that a test can end the process by a signal while it holds the temporary files of
// the file it examines. Does nothing otherwise.
void HoldIfTestAsks();

} // namespace pellvane
