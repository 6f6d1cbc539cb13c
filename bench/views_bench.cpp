// Speed of the result views on a million (or more) recorded entries.
//
// Builds a scan database from the template with 1,000,100 rows written as a
// scan writes them (no walk), plus filler folders up to ENTRIES rows, works
// out the stored folder totals as a load of an older file does (timed, with
// the file's size before and after), then times, each several times (median):
//   - the files list of a folder of 100,000 entries (fill and first paint),
//   - a refresh during a scan (1,000 new rows, and none),
//   - sorting that list by size and by name,
//   - the type and owner totals below the root and below a folder with
//     100,000 files below it,
//   - the chart of a folder with 10,000 subfolders (bar and pie).
// Usage: views_bench [TEMPLATE] [WORK_DIR] [ENTRIES]
//        (defaults: ./001.dat, /tmp, 1000100)

#include "bench_timing.h"
#include "generated_scan.h"

#include "display/view_queries.h"
#include "settings/settings.h"
#include "store/folder_totals.h"
#include "store/scan_database.h"
#include "views/file_folder_list.h"
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <sys/stat.h>

#include <QApplication>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quarrion;

namespace {

void report(const char* what, double ms, double target) {
    std::printf("%-58s %9.1f ms   (target < %.0f ms: %s)\n", what, ms, target, ms < target ? "met" : "MISSED");
}

}  // namespace

// The database file's size with its write-ahead log folded in.
long long fileBytes(ScanDatabase& db) {
    db.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    struct stat st {};
    stat(db.db().path().c_str(), &st);
    return static_cast<long long>(st.st_size);
}

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string templatePath = argc > 1 ? argv[1] : "001.dat";
    const std::string work = argc > 2 ? argv[2] : "/tmp";
    const std::int64_t entries = argc > 3 ? std::atoll(argv[3]) : 1000100;
    const std::string dbPath = work + "/views_bench_" + std::to_string(getpid()) + ".dat";

    ScanDatabase db;
    db.recreate(templatePath, dbPath);
    std::printf("generating: %.0f ms\n", bench::millis([&] { bench::fill(db, entries); }));
    const long long rowsOnly = fileBytes(db);
    std::printf("%-58s %9.1f ms\n", "working out the stored folder totals (as a load does)", bench::millis([&] {
                    Transaction t(db.db());
                    buildStoredTotals(db.db());
                    t.commit();
                }));
    const long long withTotals = fileBytes(db);
    std::printf("database: %lld bytes of rows, %lld with stored totals (+%.1f %%), %lld folders with totals\n",
                rowsOnly, withTotals, 100.0 * static_cast<double>(withTotals - rowsOnly) / static_cast<double>(rowsOnly),
                static_cast<long long>(valueInt(db.db().scalar("SELECT count(DISTINCT folder) FROM extensionTotals"))));
    Settings settings;
    constexpr int runs = 5;

    FileFolderList list(db, settings, standardErrorMessages());
    list.resize(900, 600);
    list.show();
    report("files list: fill 100,000 entries", bench::median(runs, [&] { list.resetRefreshState(); },
                                                       [&] { list.updateFolder("/data/flat/"); }),
           300);
    report("files list: fill 100,000 entries and paint", bench::median(runs, [&] { list.resetRefreshState(); }, [&] {
               list.updateFolder("/data/flat/");
               list.grab();
           }),
           300);
    // The window: the list stays in sorted mode between folders, fills, then
    // sorts by the saved column (size, largest first, by default) and paints.
    list.sortBySavedColumn(false);
    report("files list: fill 100,000 entries, sort as saved and paint (window)",
           bench::median(runs, [&] { list.resetRefreshState(); }, [&] {
               list.updateFolder("/data/flat/");
               list.sortBySavedColumn(true);
               list.grab();
           }),
           300);
    list.rows().setSorted(false);  // as during a scan: new rows come at the end
    report("files list: refresh with no new rows", bench::median(runs, [] {}, [&] { list.updateFolder("/data/flat/"); }),
           50);
    {
        bench::RowWriter w(db);
        int batch = 0;
        const double ms = bench::median(
            runs,
            [&] {
                Transaction t(db.db());
                for (int i = 0; i < 1000; ++i)
                    w.file("/data/flat/", "new" + std::to_string(batch) + "_" + std::to_string(i), i);
                t.commit();
                ++batch;
            },
            [&] { list.updateFolder("/data/flat/"); });
        report("files list: refresh adding 1,000 new rows to 100,000", ms, 50);
    }
    report("files list: sort 100,000 rows by size", bench::median(runs, [] {}, [&] { list.clickHeader(1); }), 1000);
    report("files list: sort 100,000 rows by name", bench::median(runs, [] {}, [&] { list.clickHeader(0); }), 1000);
    report("files list: sort 100,000 rows by modified", bench::median(runs, [] {}, [&] { list.clickHeader(3); }), 1000);

    FileTypeList types(db, settings);
    UserList owners(db, settings);
    for (const char* folder : {"/data/deep/", "/"}) {
        const std::string below = std::string(" below ") + (folder[1] ? "a folder with 100,000 files" : "the root");
        report(("type totals" + below).c_str(),
               bench::median(runs, [&] { types.resetRefreshState(); }, [&] { types.updateFolder(folder); }), 100);
        report(("owner totals" + below).c_str(),
               bench::median(runs, [&] { owners.resetRefreshState(); }, [&] { owners.updateFolder(folder); }), 100);
    }
    report("type totals refresh in place (same folder)", bench::median(runs, [] {}, [&] { types.updateFolder("/data/deep/"); }),
           100);
    {
        // As while the root is still being walked: it and /data/ have no
        // stored totals yet, the folders finished below them have.
        StoredTotals stored(db.db());
        for (const char* walking : {"/", "/data/"}) stored.remove(walking);
        for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner})
            report(group == TotalsGroup::Extension ? "type totals below the root while it is walked"
                                                   : "owner totals below the root while it is walked",
                   bench::median(runs, [] {}, [&] { readGroupTotals(db.views(), "/", group); }), 100);
        for (const char* walked : {"/data/", "/"}) stored.store(walked, stored.combined(walked));
    }

    SizeChart chart(db);
    chart.resize(900, 600);
    chart.show();
    report("chart of a folder with 10,000 subfolders (bars)", bench::median(runs, [&] { chart.resetPager(); }, [&] {
               chart.refreshChart("/data/wide/");
           }),
           100);
    report("chart of a folder with 10,000 subfolders (bars, painted)", bench::median(runs, [&] { chart.resetPager(); }, [&] {
               chart.refreshChart("/data/wide/");
               chart.grab();
           }),
           100);
    chart.setMode(ChartMode::Pie);
    report("chart of a folder with 10,000 subfolders (pie, painted)", bench::median(runs, [] {}, [&] {
               chart.refreshChart("/data/wide/");
               chart.grab();
           }),
           100);
    chart.setMode(ChartMode::Bar);
    chart.refreshChart("/data/wide/");
    report("chart: one pager step", bench::median(runs, [] {}, [&] {
               chart.pager()->setValue(chart.pager()->value() + chart.pager()->pageStep());
               chart.grab();
           }),
           200);

    // The old way of the totals, for comparison; it is not a path of the
    // window, so the views' own peak memory is taken before it.
    std::printf("%-58s %9ld MB\n", "peak memory of the run so far", bench::processMemoryKilobytes("VmHWM") / 1024);
    std::printf("%-58s %9.1f ms   (for information)\n", "type totals below the root grouped from every row",
                bench::millis([&] { readGroupTotalsOfRows(db.views(), "/", TotalsGroup::Extension); }));
    std::printf("%-58s %9ld MB\n", "peak memory with that grouping", bench::processMemoryKilobytes("VmHWM") / 1024);

    db.close();
    std::remove(dbPath.c_str());
    return 0;
}
