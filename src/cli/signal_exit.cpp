/*
 * Swaps one shared handler in for four signals during an object's lifetime; the handler clears
 * temporaries, may print a notice and ends the process on the spot.
 */
#include "cli/signal_exit.h"

#include "platform/temporary_file.h"

#include <unistd.h>

namespace quarrion {
namespace {

void endBySignal(int signal) {
    removeOwnTemporariesInSignalHandler();
    if (signal != SIGPIPE) {
        static const char message[] = "quarrion: interrupted\n";
        // Sticks to write and _exit, which are async-signal-safe, unlike stdio and exit.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    }
    ::_exit(exitStatusForSignal(signal));
}

}  // namespace

EndOnSignal::EndOnSignal() {
    struct sigaction action {};
    action.sa_handler = endBySignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

EndOnSignal::~EndOnSignal() {
    for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

}  // namespace quarrion
