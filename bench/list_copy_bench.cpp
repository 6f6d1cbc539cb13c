// Whole-list copies on big lists: a files list of 100,000 and 1,000,000
// rows (five columns of typical texts) copied to the clipboard and to a
// workbook, median of three runs each. Run headless:
//   QT_QPA_PLATFORM=offscreen BUILD/bench/list_copy_bench

#include "display/display_formats.h"
#include "views/list_copy.h"
#include "views/result_list.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using namespace quarrion;

// The result is the middle of the sorted times: with 3 runs it is index 1, with an even count the
// upper of the two middle values. The number of runs must be at least 1, since an empty vector has
// no element to return.
double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void fill(ResultList& list, int rows) {
    std::vector<ListRow> all;
    all.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        ListRow row;
        row.key = "/data/flat/file-" + std::to_string(i) + ".txt";
        // Sizes grow by 37 a row, so row 0 gets 1000 and row 99,999 gets 3,700,963.
        const double size = 1000.0 + i * 37.0;
        // The cells must stand in the order of the columns that main gives the list: name, size,
        // owner, modified, accessed. Each pairs a text with an optional number, which plain text
        // cells leave unset.
        row.cells = {{QString("file-%1 report, final.txt").arg(i), std::nullopt},
                     {QString::fromStdString(formatSize(size)), size},
                     {QStringLiteral("host\\ann"), std::nullopt},
                     {QStringLiteral("03/07/2006 01:05:09 PM"), 0.0},
                     {QStringLiteral("03/07/2006 01:06:09 PM"), 0.0}};
        all.push_back(std::move(row));
    }
    list.rows().append(std::move(all));
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    setCurrentNumberFormat(numberFormatOfLocale("C"));
    // Temporary files that follow TMPDIR land in this folder, which is deleted with its contents
    // when main returns.
    QTemporaryDir scratch;
    ::setenv("TMPDIR", QFile::encodeName(scratch.path()).constData(), 1);
    std::printf("| rows | clipboard ms | clipboard MB | workbook ms | workbook MB |\n|---:|---:|---:|---:|---:|\n");
    for (const int rows : {100000, 1000000}) {
        int sortColumn = 1, sortOrder = 0;
        ResultList list({{"Name", ColumnKind::Text, 3120},
                         {"Size", ColumnKind::Size, 2461},
                         {"Owner", ColumnKind::Text, 2699},
                         {"Modified", ColumnKind::DateTime, 3544},
                         {"Accessed", ColumnKind::DateTime, 3544}},
                        sortColumn, sortOrder);
        QProgressBar progress;
        fill(list, rows);
        const int runs = 3;
        const double clipboardMs = medianMs(runs, [&] { copyListToClipboard(list, &progress, standardErrorMessages()); });
        // Measured outside the timing, on the text left by the last run, and in UTF-8 bytes
        // because QString counts UTF-16 units.
        const double clipboardMb = QGuiApplication::clipboard()->text().toUtf8().size() / 1048576.0;
        QString lastPath;
        const double workbookMs = medianMs(runs, [&] {
            const auto copy = copyListToWorkbook(list, &progress, "Details - /data/flat/", standardErrorMessages(),
                                           [](const QString&) { return false; });
            // Each run deletes the workbook of the run before, so at most one stays on disk; the
            // deletion counts in the measured time. After a copy that returns nothing the path is
            // empty, and the size below comes out as 0.
            if (!lastPath.isEmpty()) QFile::remove(lastPath);
            lastPath = copy ? copy->path : QString();
        });
        const double workbookMb = QFileInfo(lastPath).size() / 1048576.0;
        std::printf("| %d | %.0f | %.1f | %.0f | %.1f |\n", rows, clipboardMs, clipboardMb, workbookMs, workbookMb);
        // Shows the finished row before the next, larger list starts, even when the output goes to
        // a pipe.
        std::fflush(stdout);
    }
    return 0;
}
