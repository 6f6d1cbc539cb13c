#pragma once
// TerminationSignals: SIGTERM, SIGHUP and SIGINT delivered to the window as
// an ordinary event. The handler only writes the signal's number into a
// pipe of its own; a socket notifier on the window's thread reads it and
// runs the given close, so a logout, a `kill` or Ctrl+C in the starting
// terminal ends the run as File > Exit does (settings written, database
// closed) instead of leaving the files of a half-ended run behind.

#include <QObject>

#include <functional>
#include <signal.h>

class QSocketNotifier;

namespace quarrion {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Catches the three signals until it goes (their former handlers are
    // then put back). onSignal(number) runs on this object's thread for the
    // first signal; a second one ends the program as the signal does
    // uncaught (the window did not get to the first).
    explicit TerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction former_[3] = {};
};

}  // namespace quarrion
