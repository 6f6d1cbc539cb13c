// A scan through the real main window beside the same scan on the command
// line's path: how much the window's status panels and event runs add, and
// the longest stretch the window goes without handling events.
//
//   window_scan_bench PATH
//
// Runs headless (offscreen) with a scratch home folder; prints seconds for
// the window's scan, entries recorded, and the longest gap between events.

#include "app/main_window.h"
#include "scan/scan_recorder.h"
#include "store/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    quarrion::MainWindow window(folder, false);
    window.resize(1280, 800);
    window.show();

    // A zero-interval timer measures how long the event loop goes without running.
    QElapsedTimer sinceEvents;
    qint64 longestGapMs = 0;
    double longestGapEndS = 0;  // seconds into the scan when the longest gap ended
    QElapsedTimer total;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 gap = sinceEvents.restart();
        if (gap > longestGapMs) {
            longestGapMs = gap;
            longestGapEndS = static_cast<double>(total.elapsed()) / 1000.0;
        }
    });

    // The tab in front during the scan: argv[2] (0 chart, 1 files, 2 types, 3 owners).
    const int tab = argc > 2 ? std::atoi(argv[2]) : 0;
    window.tabs()->setCurrentIndex(tab);
    QTimer done;
    done.setInterval(10);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (window.search().processing) return;
        done.stop();
        const double seconds = static_cast<double>(total.elapsed()) / 1000.0;
        probe.stop();
        const auto rows = quarrion::valueInt(window.database().views().scalar("SELECT count(*) FROM details"));
        std::printf("window scan of %s, tab %d in front: %.2f s, %lld entries, %.0f entries/s, "
                    "longest gap without events %lld ms (ending %.1f s in)\n",
                    argv[1], tab, seconds, static_cast<long long>(rows), static_cast<double>(rows) / seconds,
                    static_cast<long long>(longestGapMs), longestGapEndS);
        app.quit();
    });
    QTimer::singleShot(0, [&] {
        sinceEvents.start();
        probe.start();
        total.start();
        window.goToPath(QString::fromLocal8Bit(argv[1]));
        done.start();
    });
    const int rc = app.exec();
    std::system((std::string("rm -rf ") + home).c_str());
    return rc;
}
