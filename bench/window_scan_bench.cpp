// A scan through the real main window beside the same scan on the command
// line's path: how much the window's status panels and event runs add, and
// the longest stretch the window goes without handling events.
//
//   window_scan_bench PATH [TAB]
//
// Runs headless (offscreen) with a scratch home folder; prints seconds for
// the window's scan, entries recorded, the longest gap between events, every
// gap of 100 ms or more, and the largest size the database's write-ahead log
// reached, overall and in each 5 seconds. With QUARRION_GAP_TRACE_MS=N set,
// the window thread's stack is written to standard error every N ms of a gap
// of at least N ms (symbols: addr2line -f -C -e window_scan_bench ADDRESS).

#include "app/main_window.h"
#include "app/result_tabs.h"
#include "store/database.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenuBar>
#include <QTimer>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void writeStack(int) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    static const char line[] = "--- window thread during a gap\n";
    (void)!::write(2, line, sizeof line - 1);
    backtrace_symbols_fd(frames, count, 2);
}

// A thread beside the window's: samples the size of the write-ahead log and,
// when asked, has the window thread write its stack while it goes without
// handling events.
class Watcher {
public:
    Watcher(std::string walPath, std::atomic<std::int64_t>& lastEventMs, int traceMs)
        : walPath_(std::move(walPath)), lastEventMs_(lastEventMs), traceMs_(traceMs),
          window_(pthread_self()) {
        if (traceMs_ > 0) {
            void* warm[1];
            backtrace(warm, 1);  // loads the unwinder before any signal needs it
            ::signal(SIGUSR2, writeStack);
        }
        thread_ = std::thread([this] { run(); });
    }
    ~Watcher() {
        stop_ = true;
        thread_.join();
    }
    std::int64_t walPeakBytes() const { return walPeak_; }
    // The log's largest size in each 5-second stretch, in MB.
    std::vector<double> walPeaksBy5s() {
        std::lock_guard lock(mutex_);
        return peaksBy5s_;
    }
    void stopTracing() { traceMs_ = 0; }

private:
    void run() {
        std::int64_t tracedAt = 0;
        const std::int64_t start = nowMs();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            struct stat st {};
            if (::stat(walPath_.c_str(), &st) == 0) {
                if (st.st_size > walPeak_) walPeak_ = st.st_size;
                std::lock_guard lock(mutex_);
                const auto stretch = static_cast<size_t>((nowMs() - start) / 5000);
                if (peaksBy5s_.size() <= stretch) peaksBy5s_.resize(stretch + 1, 0);
                peaksBy5s_[stretch] = std::max(peaksBy5s_[stretch], static_cast<double>(st.st_size) / 1e6);
            }
            if (traceMs_ <= 0) continue;
            const std::int64_t last = lastEventMs_.load(), now = nowMs();
            if (last > tracedAt) tracedAt = last;
            if (now - tracedAt >= traceMs_) {
                tracedAt = now;
                pthread_kill(window_, SIGUSR2);
            }
        }
    }
    std::string walPath_;
    std::atomic<std::int64_t>& lastEventMs_;
    std::atomic<int> traceMs_;
    pthread_t window_;
    std::atomic<bool> stop_ = false;
    std::atomic<std::int64_t> walPeak_ = 0;
    std::mutex mutex_;
    std::vector<double> peaksBy5s_;
    std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: window_scan_bench PATH [TAB]\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char home[] = "/tmp/quarrion-window-bench-XXXXXX";
    if (!::mkdtemp(home)) return 1;
    ::setenv("QUARRION_HOME", home, 1);
    QApplication app(argc, argv);
    // The template database sits in the build folder, one above this program.
    const quarrion::ProgramFolder folder{quarrion::executableDir() + "../", std::string(home) + "/"};
    quarrion::MainWindow window(folder, {&quarrion::standardErrorMessages()});
    // The scratch home's scan database; a scan runs while "Cancel Scan" is enabled.
    const std::string databasePath = folder.home("main.dat");
    const QAction* cancelScan = window.menuBar()->findChild<QAction*>(QStringLiteral("CancelScan"));
    window.resize(1280, 800);
    window.show();

    // A zero-interval timer measures how long the event loop goes without running.
    QElapsedTimer sinceEvents;
    qint64 longestGapMs = 0;
    double longestGapEndS = 0;  // seconds into the scan when the longest gap ended
    std::vector<std::pair<double, qint64>> longGaps;  // (seconds in at its end, ms) of 100 ms or more
    std::atomic<std::int64_t> lastEventMs = nowMs();
    QElapsedTimer total;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lastEventMs = nowMs();
        const qint64 gap = sinceEvents.restart();
        const double endS = static_cast<double>(total.elapsed()) / 1000.0;
        if (gap >= 100) longGaps.emplace_back(endS, gap);
        if (gap > longestGapMs) {
            longestGapMs = gap;
            longestGapEndS = endS;
        }
    });
    const char* trace = std::getenv("QUARRION_GAP_TRACE_MS");
    Watcher watcher(databasePath + "-wal", lastEventMs, trace ? std::atoi(trace) : 0);

    // The tab in front during the scan: argv[2] (0 chart, 1 files, 2 types, 3 owners).
    const int tab = argc > 2 ? std::atoi(argv[2]) : 0;
    window.findChild<quarrion::ResultTabs*>()->setCurrentIndex(tab);
    QTimer done;
    done.setInterval(10);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (cancelScan->isEnabled()) return;
        done.stop();
        const double seconds = static_cast<double>(total.elapsed()) / 1000.0;
        probe.stop();
        watcher.stopTracing();
        quarrion::Database records;
        records.openReadOnly(databasePath);
        const auto rows = quarrion::valueInt(records.scalar("SELECT count(*) FROM details"));
        records.close();
        std::printf("window scan of %s, tab %d in front: %.2f s, %lld entries, %.0f entries/s, "
                    "longest gap without events %lld ms (ending %.1f s in)\n",
                    argv[1], tab, seconds, static_cast<long long>(rows), static_cast<double>(rows) / seconds,
                    static_cast<long long>(longestGapMs), longestGapEndS);
        for (const auto& [endS, ms] : longGaps) std::printf("  gap of %lld ms ending %.1f s in\n", static_cast<long long>(ms), endS);
        std::printf("write-ahead log at most %.1f MB; largest in each 5 s (MB):", static_cast<double>(watcher.walPeakBytes()) / 1e6);
        for (double mb : watcher.walPeaksBy5s()) std::printf(" %.0f", mb);
        struct stat wal {};
        const bool walThere = ::stat((databasePath + "-wal").c_str(), &wal) == 0;
        std::printf("; at the scan's end %.1f MB\n", walThere ? static_cast<double>(wal.st_size) / 1e6 : 0.0);
        app.quit();
    });
    QTimer::singleShot(0, [&] {
        sinceEvents.start();
        probe.start();
        total.start();
        window.goToPath(std::string(argv[1]));
        done.start();
    });
    const int rc = app.exec();
    std::system((std::string("rm -rf ") + home).c_str());
    return rc;
}
