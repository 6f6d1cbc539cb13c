// "Show Disk Usage", "Stay on One File System" and "Exclude Patterns..." in
// the real window: every view, copy and report switches between apparent
// size and disk usage (compared with du and stat on a tree with a sparse file
// and hard links), a database without disk usage says so, and the options
// take effect on the next scan and are kept across runs.

#include "../xlsx_reader.h"
#include "app/database_commands.h"
#include "app/exclude_patterns_dialog.h"
#include "app/export_dialog.h"
#include "display/display_formats.h"
#include "platform/file_system.h"
#include "platform/temporary_file.h"
#include "tree/folder_tree.h"
#include "views/file_folder_list.h"
#include "views/size_chart.h"
#include "views/totals_list.h"
#include "window_test_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <deque>
#include <map>

namespace quarrion::test {
namespace {

// Drives the real window through its menu items and reads the outcome back from list models, the
// chart, the status panel, the clipboard, exported files and settings.ini. A test lays out files
// under root(), scans them with goAndWait and then switches options. Dialogs and file choosers are
// answered by functions placed in hooks, so a hook has to be set before the trigger that opens its
// dialog. Expected disk sizes are measured while the test runs, by bytesOnDisk for one entry and
// duBytes for a whole folder, because allocated blocks depend on the file system.
class DiskUsageWindow : public WindowTest {
protected:
    void SetUp() override {
        // Fixed before the base set-up so that size texts compared as strings, such as "0 bytes",
        // do not depend on the machine's locale.
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        WindowTest::SetUp();
    }

    // Triggers the main menu's item of that key, as the menu does.
    QAction* trigger(const char* key) {
        QAction* item = menuAction(key);
        if (item) item->trigger();
        // Runs the events the action has posted, so a caller can check the views as soon as this
        // returns.
        QApplication::processEvents();
        return item;
    }
    // Row name to its size cell's number.
    static std::map<QString, std::int64_t> sizes(const ResultList& list) {
        // Keyed by name, so it suits lists whose names are unique. Looking up an absent name with
        // [] yields 0; tests for a missing row therefore use count().
        std::map<QString, std::int64_t> out;
        // A cell without a number becomes -1, which keeps it apart from a real size of 0, as the
        // further names of a hard-linked file have.
        for (std::int64_t r = 0; r < list.rowTotal(); ++r)
            out[list.text(r, 0)] = static_cast<std::int64_t>(list.rows().row(r).cells[1].number.value_or(-1));
        return out;
    }
    static std::int64_t sum(const std::map<QString, std::int64_t>& sizes) {
        std::int64_t total = 0;
        for (const auto& [name, size] : sizes) total += size;
        return total;
    }
    static QString header(const ResultList& list, int column) {
        return list.rows().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // The dialog's text is replaced by `text` and OK pressed, or, without
    // text, its text is kept in `shown` and Cancel pressed.
    void answerExcludeDialog(std::optional<QString> text, QString* shown = nullptr) {
        // `shown` is captured as a pointer and written only when the dialog runs, so the string
        // must still exist then.
        hooks.runDialog = [text, shown](QDialog& dialog) {
            auto* excludes = dynamic_cast<ExcludePatternsDialog*>(&dialog);
            // Another kind of dialog fails the test here; the assertion leaves only this lambda,
            // and no button is pressed.
            ASSERT_NE(excludes, nullptr);
            if (shown) *shown = excludes->findChild<QPlainTextEdit*>()->toPlainText();
            if (text) {
                excludes->findChild<QPlainTextEdit*>()->setPlainText(*text);
                // Clicks the real button rather than calling accept(), so the dialog's own wiring
                // of OK is exercised too.
                excludes->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            } else {
                excludes->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            }
        };
    }
    // The patterns the exclude dialog shows now, one a line (the dialog cancelled).
    std::string shownExcludePatterns() {
        // Relies on trigger() returning only after the dialog has been answered, since `shown` is
        // read right after it. Cancel keeps the look from altering the patterns.
        QString shown;
        answerExcludeDialog(std::nullopt, &shown);
        trigger("ExcludePatterns");
        return shown.toStdString();
    }

    // Ends in a slash, so entry names are appended to it directly.
    std::string root() const { return files / "data/"; }
    std::int64_t apparentFiles() const {
        // Apparent size counts a hard-linked file once for each of its three names. The plain
        // numbers at the end are the tree's remaining bytes and must stay in step with what
        // DiskUsageTree writes.
        return DiskUsageTree::kSparseSize + 3 * DiskUsageTree::kLinkedSize + 10 + 30000;
    }
};

TEST_F(DiskUsageWindow, ShowDiskUsageSwitchesEveryViewToDiskUsageAndBack) {
    const DiskUsageTree usage(root());
    goAndWait(root());
    EXPECT_FALSE(sizePanel(*window)->isVisible()) << "the apparent size is the default";

    QAction* item = trigger("ShowDiskUsage");
    ASSERT_TRUE(item->isChecked());
    EXPECT_EQ(window->findChild<FileFolderList*>()->sizeMeasure(), SizeMeasure::DiskUsage);
    EXPECT_TRUE(sizePanel(*window)->isVisible());
    EXPECT_EQ(sizePanel(*window)->text(), "Sizes: disk usage");

    // The chart: its points and the folder's own blocks make up what du counts.
    SizeChart* chart = sizeChart(*window);
    EXPECT_TRUE(chart->title().endsWith(" (disk usage)")) << chart->title().toStdString();
    // Chart sizes are doubles; whole byte counts are exact in them up to 2^53, so casting the sum
    // back loses nothing.
    double charted = 0;
    for (const ChartItem& point : chart->chartItems()) charted += point.size;
    EXPECT_EQ(static_cast<std::int64_t>(charted) + bytesOnDisk(root()), duBytes(root()));
    // Guards tipText(0) below, which needs a first point.
    ASSERT_FALSE(chart->points().empty());
    EXPECT_TRUE(chart->tipText(0).contains(" on disk")) << chart->tipText(0).toStdString();

    showResultTab(ResultTabs::kFilesTab);
    FileFolderList& list = *window->findChild<FileFolderList*>();
    EXPECT_EQ(header(list, 1), "Disk Usage");
    auto shown = sizes(list);
    EXPECT_EQ(shown["sparse.img"], bytesOnDisk(root() + "sparse.img"));
    EXPECT_EQ(shown["small.txt"], bytesOnDisk(root() + "small.txt"));
    // Folder rows are compared with du, which counts the folder's own blocks along with its
    // contents and a hard-linked file once; the file rows above need only their own blocks.
    EXPECT_EQ(shown["links"], duBytes(root() + "links"));
    EXPECT_EQ(shown["sub"], duBytes(root() + "sub"));

    for (int tab : {ResultTabs::kTypesTab, ResultTabs::kOwnersTab}) {
        SCOPED_TRACE(tab);
        showResultTab(tab);
        // The cast gives both arms of the conditional a common type; two different list classes
        // would not convert to each other.
        const ResultList& totals = tab == ResultTabs::kTypesTab ? static_cast<ResultList&>(*window->findChild<FileTypeList*>())
                                                                : *window->findChild<UserList*>();
        EXPECT_EQ(header(totals, 1), "Total Disk Usage");
        EXPECT_EQ(sum(sizes(totals)), usage.filesOnDisk()) << "each hard-linked file once";
    }
    EXPECT_EQ(sizes(*window->findChild<FileTypeList*>())["img"], bytesOnDisk(root() + "sparse.img"));

    // The three names of one file: its blocks at one of them.
    goAndWait(root() + "links/");
    showResultTab(ResultTabs::kFilesTab);
    shown = sizes(list);
    ASSERT_EQ(shown.size(), 3u);
    // Which of the three names carries the blocks is left open: the test asks only that one row is
    // not zero and that the rows add up to the blocks of one file.
    int counted = 0;
    for (const auto& [name, size] : shown) counted += size == 0 ? 0 : 1;
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(sum(shown), bytesOnDisk(root() + "links/one.bin"));

    trigger("ShowDiskUsage");
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(window->findChild<FileFolderList*>()->sizeMeasure(), SizeMeasure::Apparent);
    EXPECT_FALSE(sizePanel(*window)->isVisible());
    EXPECT_EQ(header(list, 1), "Size");
    // The window still shows links/, so each name has its full apparent size again and the sum is
    // three times the file, not once as on disk.
    EXPECT_EQ(sum(sizes(list)), 3 * DiskUsageTree::kLinkedSize);
    goAndWait(root());
    showResultTab(ResultTabs::kTypesTab);
    EXPECT_EQ(header(*window->findChild<FileTypeList*>(), 1), "Total Size");
    EXPECT_EQ(sum(sizes(*window->findChild<FileTypeList*>())), apparentFiles());
    showResultTab(ResultTabs::kChartTab);
    EXPECT_FALSE(chart->title().endsWith(" (disk usage)"));
}

TEST_F(DiskUsageWindow, TheListCopiesAndTheReportsOfTheWindowShowDiskUsage) {
    const DiskUsageTree usage(root());
    goAndWait(root());
    trigger("ShowDiskUsage");
    showResultTab(ResultTabs::kFilesTab);
    // Formatted with the program's own formatSize, so the copy is checked against the text that
    // function gives for the measured blocks.
    const std::string sparseOnDisk = formatSize(static_cast<double>(bytesOnDisk(root() + "sparse.img")));

    chooseListMenu("ExportText");
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    EXPECT_EQ(lines.value(0), "Name,Disk Usage,Owner,Modified,Accessed");
    // The quotes are optional because a size text containing a comma has to be quoted in CSV. The
    // number is escaped so that a dot in it matches only a dot.
    EXPECT_TRUE(lines.filter(QRegularExpression("^sparse\\.img,\"?" + QRegularExpression::escape(
                                                    QString::fromStdString(sparseOnDisk)) + "\"?,")).size() == 1)
        << lines.join('|').toStdString();

    QString workbook;
    // Notes the path and reports success, so the test can unzip the workbook without a spreadsheet
    // program being started.
    hooks.openWorkbook = [&](const QString& path) {
        workbook = path;
        return true;
    };
    chooseListMenu("ExportExcel");
    ASSERT_FALSE(workbook.isEmpty());
    const auto sheet = zipMember(workbook.toStdString(), "xl/worksheets/sheet1.xml");
    ASSERT_TRUE(sheet.has_value());
    // Column B is the list's second column, the same one header(list, 1) names; the headings stand
    // in the sheet's third row.
    EXPECT_EQ(sheetCells(*sheet)["B3"].text, "Disk Usage");
    std::remove(workbook.toStdString().c_str());

    const std::string report = files / "report.csv";
    hooks.runDialog = [](QDialog& dialog) {
        // Accepts the export options as the dialog offers them.
        if (auto* options = dynamic_cast<ExportDialog*>(&dialog)) options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    };
    hooks.chooseSaveFile = [&](const SaveFileRequest& request) {
        return SaveFileChoice{QString::fromStdString(report), request.filter};
    };
    hooks.openFile = [](const QString&) { return true; };
    // The same key as the list menu's item above, but chosen from the main menu: it writes a
    // report file instead of filling the clipboard.
    trigger("ExportText");
    const std::string text = readFile(report);
    // rfind with position 0 matches only at the start, so these must be the report's first
    // columns.
    EXPECT_EQ(text.rfind("\"Path\",\"Disk Usage (Bytes)\",\"Disk Usage\",", 0), 0u) << text;
    // The leading line break ties the match to the start of a row: the scanned folder's own, whose
    // exact byte count must equal du's.
    EXPECT_NE(text.find("\r\n\"" + root() + "\",\"" + std::to_string(duBytes(root())) + "\","), std::string::npos)
        << text;
}

TEST_F(DiskUsageWindow, ADatabaseWrittenBeforeDiskUsageShowsApparentSizesAndSaysItHoldsNone) {
    const DiskUsageTree usage(root());
    goAndWait(root());
    const std::string withUsage = files / "with.db", before = files / "before.db";
    hooks.chooseSaveFile = [&](const SaveFileRequest& request) {
        return SaveFileChoice{QString::fromStdString(withUsage), request.filter};
    };
    trigger("ExportMDB");
    // Works on a copy, because the untouched export is loaded again at the end to show that disk
    // usage comes back.
    copyFileReplacing(withUsage, before, 0600);
    {
        // The inner block destroys this Database before the window loads the file.
        Database file;
        file.open(before);
        // Such a file had no index of subfolders either (it holds the column).
        file.execute("DROP INDEX details_subfolders; ALTER TABLE details DROP COLUMN allocatedSize");
    }
    // Each load takes one answer off the front, so a path must be pushed before every LoadMDB;
    // front() on an empty queue is undefined.
    std::deque<std::string> answers;
    hooks.chooseOpenFile = [&](const OpenFileRequest&) {
        const QString answer = QString::fromStdString(answers.front());
        answers.pop_front();
        return answer;
    };
    // Switched on before loading, so the loaded file meets an option it cannot satisfy.
    trigger("ShowDiskUsage");
    showResultTab(ResultTabs::kFilesTab);

    answers.push_back(before);
    trigger("LoadMDB");
    // The streamed front() is evaluated only when the check fails, that is, when there is a
    // message to show.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(window->findChild<FileFolderList*>()->sizeMeasure(), SizeMeasure::Apparent);
    EXPECT_TRUE(sizePanel(*window)->isVisible());
    EXPECT_EQ(sizePanel(*window)->text(), "This scan holds no disk usage: sizes are apparent");
    EXPECT_EQ(header(*window->findChild<FileFolderList*>(), 1), "Size");
    EXPECT_EQ(sizes(*window->findChild<FileFolderList*>())["sparse.img"], DiskUsageTree::kSparseSize);
    // The note belongs to the option as well as to the data: switching off hides it, and switching
    // on again brings it back.
    trigger("ShowDiskUsage");
    EXPECT_FALSE(sizePanel(*window)->isVisible());
    trigger("ShowDiskUsage");
    EXPECT_EQ(sizePanel(*window)->text(), "This scan holds no disk usage: sizes are apparent");

    answers.push_back(withUsage);
    trigger("LoadMDB");
    // The option was never lost, only unmet: a file with disk usage switches the measure back
    // without another trigger.
    EXPECT_EQ(window->findChild<FileFolderList*>()->sizeMeasure(), SizeMeasure::DiskUsage);
    EXPECT_EQ(sizePanel(*window)->text(), "Sizes: disk usage");
    EXPECT_EQ(sizes(*window->findChild<FileFolderList*>())["sparse.img"], bytesOnDisk(root() + "sparse.img"));
}

TEST_F(DiskUsageWindow, ScanOptionsTakeEffectOnTheNextScanAndAllThreeAreKeptAcrossRuns) {
    writeFile(root() + "keep.txt", "k");
    writeFile(root() + "skip.tmp", "t");
    writeFile(root() + "cache/inside.dat", "c");
    // Holds a line of blanks and a trailing blank after "cache"; the dialog must later show two
    // clean lines, the blank line dropped and the end trimmed.
    answerExcludeDialog(QString::fromStdString("*.tmp\n   \n " + root() + "cache \n"));
    trigger("ExcludePatterns");
    EXPECT_EQ(shownExcludePatterns(), "*.tmp\n" + root() + "cache");
    QAction* oneFileSystem = trigger("OneFileSystem");
    EXPECT_TRUE(oneFileSystem->isChecked());
    trigger("ShowDiskUsage");

    goAndWait(root());
    showResultTab(ResultTabs::kFilesTab);
    // The kept file shows that the scan did list this folder, so the two absences below mean
    // exclusion and not an empty list.
    EXPECT_EQ(sizes(*window->findChild<FileFolderList*>()).count("keep.txt"), 1u);
    EXPECT_EQ(sizes(*window->findChild<FileFolderList*>()).count("skip.tmp"), 0u);
    EXPECT_EQ(sizes(*window->findChild<FileFolderList*>()).count("cache"), 0u);

    // A cancelled dialog changes nothing.
    answerExcludeDialog(std::nullopt);
    trigger("ExcludePatterns");
    EXPECT_EQ(shownExcludePatterns(), "*.tmp\n" + root() + "cache");

    closeWindow();
    const std::string ini = readFile(home / "settings.ini");
    // The line break in the searched text ends the value, so 1 cannot match the start of a longer
    // number.
    EXPECT_NE(ini.find("oneFileSystem=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("showDiskUsage=1\n"), std::string::npos) << ini;
    // A new window has only the saved settings to go by, so the checks below show that they are
    // read back as well as written.
    openWindow();
    EXPECT_TRUE(menuAction("OneFileSystem")->isChecked());
    EXPECT_TRUE(menuAction("ShowDiskUsage")->isChecked());
    EXPECT_EQ(window->findChild<FileFolderList*>()->sizeMeasure(), SizeMeasure::DiskUsage);
    QString shown;
    answerExcludeDialog(std::nullopt, &shown);
    trigger("ExcludePatterns");
    EXPECT_EQ(shown.toStdString(), "*.tmp\n" + root() + "cache");
}

TEST(ExcludePatternsBox, EnterStartsALineTabMovesOnAndCtrlEnterAccepts) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;        // the box's text after the key
        bool focusStays;     // in the box (an accepted dialog has closed)
        bool accepted;
    };
    // Qt reports the main Return key and the keypad's Enter as different keys, so Ctrl is tried
    // with both.
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "*.tmp\n", true, false},
        {Qt::Key_Tab, Qt::NoModifier, "*.tmp", false, false},
        {Qt::Key_Return, Qt::ControlModifier, "*.tmp", false, true},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "*.tmp", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A new dialog for each case, so focus, text and result start fresh; result() equals
        // Rejected until the dialog is accepted.
        ExcludePatternsDialog dialog({"*.tmp"});
        dialog.show();
        dialog.activateWindow();
        // Keyboard focus is only real in an active window; without this wait the hasFocus check
        // could fail whatever the key did.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QPlainTextEdit* box = dialog.findChild<QPlainTextEdit*>();
        box->setFocus();
        // The cursor starts before the text, where Return would give "\n*.tmp" instead of
        // "*.tmp\n".
        box->moveCursor(QTextCursor::End);
        QTest::keyClick(box, c.key, c.modifiers);
        EXPECT_EQ(box->toPlainText(), c.text);
        EXPECT_EQ(box->hasFocus(), c.focusStays);
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
    }
}

TEST_F(DiskUsageWindow, OptionsChangedWhileAScanRunsApplyOnceItHasEnded) {
    makeWideFolder(root() + "wide", 5);
    writeFile(root() + "late.tmp", "t");
    bool checkedDuringScan = false;
    std::string shownDuringScan;
    // Registered before goAndWait starts the scan. The callback only records what it sees, and the
    // checks follow once the scan has ended.
    duringNextScan(*window, walkOptions, [&] {
        answerExcludeDialog(QStringLiteral("*.tmp"));
        trigger("ExcludePatterns");
        checkedDuringScan = trigger("OneFileSystem")->isChecked();
        shownDuringScan = shownExcludePatterns();
    });
    goAndWait(root());
    EXPECT_TRUE(checkedDuringScan) << "the menu shows what the next scan gets";
    EXPECT_EQ(shownDuringScan, "*.tmp") << "so does the dialog";
    // The +1 stands for late.tmp's own row: had the running scan taken up the new pattern, both
    // counts would be equal and this would fail.
    EXPECT_EQ(detailsCount(), valueInt(database().db().scalar(
                                  "SELECT count(*) FROM details WHERE fileName <> 'late.tmp'")) + 1)
        << "the running scan still recorded what the new patterns leave out";
    // The next scan has them.
    EXPECT_EQ(shownExcludePatterns(), "*.tmp");
    EXPECT_TRUE(menuAction("OneFileSystem")->isChecked());
    chooseMenu("Refresh");
    // The menu only starts the scan; the database is queried after it has ended.
    waitForScan(*window);
    EXPECT_EQ(valueInt(database().db().scalar("SELECT count(*) FROM details WHERE fileName = 'late.tmp'")), 0);
}

TEST_F(DiskUsageWindow, OptionsChangedWhileAScanRunsAreKeptWhenTheWindowClosesBeforeItEnds) {
    makeWideFolder(root() + "wide", 5);
    duringNextScan(*window, walkOptions, [&] {
        answerExcludeDialog(QStringLiteral("*.later"));
        trigger("ExcludePatterns");
        trigger("OneFileSystem");
        // Closes while the scan is still running, so the options waiting for its end must reach
        // settings.ini all the same.
        window->close();
    });
    goAndWait(root());
    const std::string ini = readFile(home / "settings.ini");
    EXPECT_NE(ini.find("oneFileSystem=1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("excludePatterns=*.later\n"), std::string::npos) << ini;
}

TEST_F(DiskUsageWindow, AComparisonWithASavedScanComparesDiskUsageWithDiskUsage) {
    const DiskUsageTree usage(root());
    goAndWait(root());
    // Saved from the same unchanged tree, so the change is zero under either measure as long as
    // both sides use the same one.
    const std::string saved = files / "saved.db";
    hooks.chooseSaveFile = [&](const SaveFileRequest& request) {
        return SaveFileChoice{QString::fromStdString(saved), request.filter};
    };
    trigger("ExportMDB");
    hooks.chooseOpenFile = [&](const OpenFileRequest&) { return QString::fromStdString(saved); };
    showResultTab(ResultTabs::kFilesTab);
    trigger("CompareScan");
    ASSERT_NE(window->findChild<FileFolderList*>()->savedScan(), nullptr);
    const FileFolderList& list = *window->findChild<FileFolderList*>();
    // Looked up again after each switch, since a row number need not survive a change of sizes.
    const auto sparseRow = [&] {
        for (std::int64_t r = 0; r < list.rowTotal(); ++r)
            if (list.text(r, 0) == "sparse.img") return r;
        // Typed to match the loop variable returned above; a plain -1 would give the lambda two
        // return types and not compile.
        return std::int64_t{-1};
    };
    // The order matters: the option starts off, so the first trigger turns it on and the second
    // off again.
    for (bool diskUsage : {true, false}) {
        SCOPED_TRACE(diskUsage);
        trigger("ShowDiskUsage");
        ASSERT_EQ(window->findChild<FileFolderList*>()->sizeMeasure(), diskUsage ? SizeMeasure::DiskUsage : SizeMeasure::Apparent);
        const std::int64_t r = sparseRow();
        ASSERT_GE(r, 0);
        const std::int64_t expected = diskUsage ? bytesOnDisk(root() + "sparse.img") : DiskUsageTree::kSparseSize;
        EXPECT_EQ(list.rows().row(r).cells[5].number.value_or(-1), static_cast<double>(expected)) << "before";
        // Comparing disk usage with apparent size would show the sparse file's gap between the two
        // here instead of zero.
        EXPECT_EQ(list.text(r, 6), "0 bytes") << "nothing changed on disk";
    }
}

}  // namespace
}  // namespace quarrion::test
