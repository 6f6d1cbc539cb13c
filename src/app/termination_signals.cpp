#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quarrion {
namespace {

constexpr int kCaught[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe of the catcher now installed; -1 when none.
volatile sig_atomic_t signalPipe = -1;
// Signals received: a second one ends the program at once, for a window
// that no longer gets to its events.
volatile sig_atomic_t received = 0;

void writeSignalNumber(int number) {
    if (received != 0) {
        ::signal(number, SIG_DFL);
        ::raise(number);
        return;
    }
    received = 1;
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    if (signalPipe >= 0 && ::write(signalPipe, &byte, 1) < 0) {
        // A full pipe already holds a signal to act on.
    }
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    signalPipe = pipe_[1];
    received = 0;
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &action, &former_[i]);
}

TerminationSignals::~TerminationSignals() {
    if (pipe_[0] < 0) return;
    for (int i = 0; i < 3; ++i) sigaction(kCaught[i], &former_[i], nullptr);
    signalPipe = -1;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void TerminationSignals::readSignals() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t got = ::read(pipe_[0], numbers, sizeof numbers);
        if (got <= 0) return;
        for (ssize_t i = 0; i < got; ++i) onSignal_(numbers[i]);
    }
}

}  // namespace quarrion
