#pragma once
// One scan at a time on a thread of its own, so the window's event loop keeps
// running while the walk goes on. Its end is reported on the thread that
// started it, by the finished signal.

#include <QObject>

#include <cstdint>
#include <functional>
#include <thread>

namespace quarrion {

class ScanThread : public QObject {
    Q_OBJECT
public:
    explicit ScanThread(QObject* parent = nullptr) : QObject(parent) {}
    // Waits for a scan still running: its owner cancels it first.
    ~ScanThread() override { wait(); }

    bool running() const { return thread_.joinable(); }

    // Runs work on the scan thread (none may be running); once it has
    // returned, finished(its result) follows on this object's thread.
    void start(std::function<bool()> work);

    // Blocks until the scan thread has ended; finished is then not emitted.
    void wait();

signals:
    void finished(bool walked);

private:
    std::thread thread_;
    std::uint64_t generation_ = 0;  // which start a finished report belongs to
};

}  // namespace quarrion
