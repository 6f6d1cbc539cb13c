#pragma once
// How a command ends when it is signalled: the exit status 128 + N for
// signal N, after its temporary files are removed.

#include <signal.h>

namespace quarrion {

// The exit status of a command ended by signal: 128 + signal (130 for SIGINT).
constexpr int exitStatusForSignal(int signal) { return 128 + signal; }

// While alive, SIGINT, SIGTERM and SIGHUP end the process with
// exitStatusForSignal after removing its temporaries (platform/
// temporary_file.h) and writing "quarrion: interrupted" to standard error;
// SIGPIPE (the reader of standard output has gone) ends it the same way
// without a word. The previous handlers come back when it goes. A command
// that stops its own work on a signal (the scan) installs handlers of its
// own over these while it runs.
class EndOnSignal {
public:
    EndOnSignal();
    ~EndOnSignal();
    EndOnSignal(const EndOnSignal&) = delete;
    EndOnSignal& operator=(const EndOnSignal&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
    struct sigaction previous_[4] {};
};

}  // namespace quarrion
