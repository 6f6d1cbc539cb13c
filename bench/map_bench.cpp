// Speed and memory of the map on a real scan database.
//
//   map_bench TEMPLATE SCAN.db [COPIES WORK_DIR]
//
// Times, each the median of five runs, the map of the scanned folder at
// 1600 x 1000 pixels: made from a fresh source (every row it needs read,
// the page cache warm), laid out again from the rows kept (a resize), and
// through the real Map tab (MapView: from the refresh to the picture shown,
// labels painted). Prints the resident memory the Map tab added. With
// COPIES, it then writes WORK_DIR/map_bench_copies.db holding COPIES copies
// of the scan side by side under /big/ (COPIES x the entries, rows as a scan
// writes them, indexes and stored totals built once) and times the same
// there.

#include "bench_timing.h"

#include "display/map_picture.h"
#include "platform/path_parts.h"
#include "store/database.h"
#include "store/folder_totals.h"
#include "store/scan_comparison.h"
#include "store/scan_database.h"
#include "views/map_view.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace quarrion;

namespace {

void report(const char* what, double ms, double target) {
    std::printf("%-52s %9.1f ms", what, ms);
    if (target > 0) std::printf("   (target < %.0f ms: %s)", target, ms < target ? "met" : "MISSED");
    std::printf("\n");
}

constexpr int kWidth = 1600, kHeight = 1000, kRuns = 5;

void benchDatabase(const std::string& path, double target) {
    std::string folderKey;
    std::int64_t rows = 0;
    {
        Database db;
        db.openReadOnly(path);
        folderKey = scannedFolder(db);
        rows = valueInt(db.scalar("SELECT max(idx) FROM details"));
    }
    std::printf("== %s: %lld entries, the map of %s at %dx%d\n", path.c_str(), static_cast<long long>(rows),
                folderKey.c_str(), kWidth, kHeight);
    Database db;
    db.openReadOnly(path);
    std::unique_ptr<MapSource> source;
    MapPicture picture;
    report("layout and paint, rows read afresh", bench::median(kRuns, [&] { source = std::make_unique<MapSource>(db, SizeMeasure::Apparent); },
                                                        [&] { picture = makeMapPicture(*source, folderKey, kWidth, kHeight); }),
           target);
    std::printf("%-52s %9zu tiles, %lld rows and index entries read\n", "  the map", picture.tree.tiles.size(),
                static_cast<long long>(picture.rowsRead));
    int step = 0;
    report("layout and paint again at another size (a resize)",
           bench::median(kRuns, [] {}, [&] { picture = makeMapPicture(*source, folderKey, kWidth - (++step % 2), kHeight); }), 0);

    // The Map tab, on the window's thread, through its own map thread.
    ScanDatabase scan;
    scan.openExisting(path);
    const long before = bench::processMemoryKilobytes("VmRSS");
    long added = 0;
    {
        MapView view(scan);
        view.resize(kWidth, kHeight + 60);
        view.show();
        QApplication::processEvents();
        const auto waitForPicture = [&] {
            QEventLoop loop;
            QObject::connect(&view, &MapView::pictureShown, &loop, &QEventLoop::quit);
            QObject::connect(&view, &MapView::pictureFailed, &loop, &QEventLoop::quit);
            view.refreshFolder(folderKey, ResultView::Refresh::Shown);
            if (view.picturePending()) loop.exec();
            view.grab();  // the labels painted
        };
        report("the Map tab: refresh to picture shown and painted", bench::median(kRuns, [&] { view.reset(); }, waitForPicture),
               target);
        added = bench::processMemoryKilobytes("VmRSS") - before;
    }
    std::printf("%-52s %9.1f MB\n", "resident memory the Map tab added", added / 1024.0);
}

// Writes copies of the scan at path side by side below /big/copyN/.
std::string writeCopies(const std::string& templatePath, const std::string& path, int copies, const std::string& work) {
    const std::string target = work + "/map_bench_copies.db";
    ScanDatabase db;
    db.recreate(templatePath, target);
    db.dropRowIndexes(true);
    Database& out = db.db();
    out.execute("ATTACH DATABASE ? AS src", {path});
    std::string rootKey;
    {
        Database src;
        src.openReadOnly(path);
        rootKey = scannedFolder(src);
    }
    const PathView root(rootKey);
    const std::string rootNoDrive(root.pathAfterDrive());
    const double ms = bench::millis([&] {
        out.begin();
        for (int k = 0; k < copies; ++k) {
            const std::string copy = "copy" + std::to_string(k) + "/";
            out.execute(
                "INSERT INTO details (drive, fullPath, fileName, extension, description, size, dateAccessed, "
                "dateModified, owner, dateInserted, parentFolder, isFolder, scanCompleteTime, allocatedSize) "
                "SELECT drive, ?1 || substr(fullPath, ?2 + 1), CASE WHEN fullPath = ?3 THEN ?4 ELSE fileName END, "
                "extension, description, size, dateAccessed, dateModified, owner, dateInserted, "
                "CASE WHEN fullPath = ?3 THEN '/big/' ELSE '/' || ?1 || substr(parentFolder, ?5 + 1) END, "
                "isFolder, scanCompleteTime, allocatedSize FROM src.details WHERE fullPath >= ?3 AND fullPath < ?6",
                {std::string("big/") + copy, static_cast<std::int64_t>(rootNoDrive.size()), rootNoDrive, copy,
                 static_cast<std::int64_t>(rootKey.size()), prefixUpperBound(rootNoDrive)});
        }
        out.execute(
            "INSERT INTO details (drive, fullPath, fileName, extension, description, size, dateInserted, parentFolder, "
            "isFolder, scanCompleteTime, allocatedSize) SELECT '/', 'big/', 'big/', '(no extension)', 'File Folder', "
            "sum(size), 0, '/', 1, 0, sum(allocatedSize) FROM details WHERE parentFolder = '/big/'");
        out.commit();
        out.execute("DETACH DATABASE src");
        db.ensureRowIndexes();
        out.begin();
        buildStoredTotals(out);
        out.commit();
    });
    std::printf("wrote %d copies into %s in %.0f ms\n", copies, target.c_str(), ms);
    db.close();
    return target;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_bench TEMPLATE SCAN.db [COPIES WORK_DIR]\n");
        return 2;
    }
    try {
        benchDatabase(argv[2], 100);
        if (argc > 4) benchDatabase(writeCopies(argv[1], argv[2], std::atoi(argv[3]), argv[4]), 200);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "map_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
