// The History tab in the real main window over a real history store that
// `quarrion scan --history-only` filled: the chart of the folder's sizes with
// the tip of each scan, the subfolders changed since a chosen scan, their
// sorting, the double-click into a folder, and the message of a folder
// without history.

#include "display/display_formats.h"
#include "scan/scan_history.h"
#include "store/history_store_open.h"
#include "views/history_view.h"

#include "../postgres_server.h"
#include "tree/folder_tree.h"
#include "window_test_fixture.h"

#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTreeWidget>

#include <climits>
#include <filesystem>

namespace quarrion::test {
namespace {

// Runs the History tab against a store that a separate quarrion process filled with three scans
// before the base fixture's SetUp. Between scans the files under top change, so the totals run
// 110, 360 and 380 bytes, and the expected figures in the tests follow from those. Tests reach the
// tab through showHistoryOf, which returns once the history is loaded, and read the list of
// changed subfolders through listColumn. The tests depend on the order of the writes and record
// calls in SetUp.
class HistoryTab : public WindowTest {
protected:
    void SetUp() override {
        ::unsetenv("QUARRION_STORE");
        // Expected texts such as "360 bytes (360 bytes)" are compared literally, so the number
        // format must not follow the machine's locale.
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        // The window's own scans are not recorded: the store holds the three below.
        writeFile(home / "settings.ini", "[APPLICATION_SETTINGS]\nkeepHistory=0\n");
        char resolved[PATH_MAX];
        // Links in the scratch path are resolved and a slash is appended, because the tests
        // compare this string with folder keys and with paths in messages.
        top = std::string(realpath(files.path().c_str(), resolved)) + "/top/";
        // First scan: a holds 100 bytes and b 10, together 110.
        writeFile(top + "a/one", std::string(100, 'a'));
        writeFile(top + "b/two", std::string(10, 'b'));
        record();
        // Second scan: a grows to 300 and c appears with 50, so with b's 10 bytes the total is
        // 360.
        writeFile(top + "a/one", std::string(300, 'a'));
        writeFile(top + "c/three", std::string(50, 'c'));
        record();
        // Third scan: b is gone and c grows to 80, so the total is 300 + 80 = 380.
        std::filesystem::remove_all(top + "b");
        writeFile(top + "c/three", std::string(80, 'c'));
        record();
        WindowTest::SetUp();
    }
    void record() {
        const auto result = runProcess(
            {buildDir() + "quarrion", "--home", home.path(), "scan", top, "--history-only", "--no-owners"});
        ASSERT_EQ(result.status, 0) << result.err;
    }
    // Selects folder, brings the History tab to the front and waits for what it shows.
    void showHistoryOf(const std::string& folder) {
        typeAndGo(*window, folder);
        waitForScan(*window);
        // The spy exists before the tab is shown, so a signal sent while switching is not missed.
        // Waiting is limited to a view still loading, since wait() looks for a further signal and
        // would time out if the history had already arrived.
        QSignalSpy shown(historyView(*window), &HistoryView::historyShown);
        showResultTab(ResultTabs::kHistoryTab);
        if (historyView(*window)->loading()) {
            ASSERT_TRUE(shown.wait(10000));
        }
    }
    // Reads the top-level rows in their shown order, so comparing the result checks the sorting as
    // well as the texts.
    std::vector<std::string> listColumn(int column) {
        std::vector<std::string> texts;
        QTreeWidget* list = historyView(*window)->changesList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) texts.push_back(list->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    std::string top;
};

TEST_F(HistoryTab, ChartsTheFolderAtEveryRecordedScanWithTheExactFiguresInItsTips) {
    showHistoryOf(top);
    HistoryView* view = historyView(*window);
    ASSERT_EQ(view->shown().points.size(), 3u);
    const QList<QPointF> sizes = view->sizeSeries()->points();
    ASSERT_EQ(sizes.size(), 3);
    // Disk usage runs to kilobytes, so both lines are drawn in them.
    EXPECT_EQ(view->chartView()->chart()->axes(Qt::Vertical).front()->titleText(), "Size (Kb)");
    // Multiplying by 1024 turns the charted kilobytes back into bytes. Dividing by a power of two
    // loses nothing in a double, so exact comparison works.
    EXPECT_EQ(sizes[0].y() * 1024, 110);
    EXPECT_EQ(sizes[1].y() * 1024, 360);
    EXPECT_EQ(sizes[2].y() * 1024, 380);
    // Scans made in quick succession may share a time, hence not strictly less.
    EXPECT_LE(sizes[0].x(), sizes[1].x());
    EXPECT_TRUE(view->diskUsageSeries()->isVisible());
    EXPECT_EQ(view->diskUsageSeries()->count(), 3);
    // Point 1 is the second scan: 360 - 110 = +250 bytes, with the files one, two and three.
    const QString tip = view->tipText(1);
    EXPECT_TRUE(tip.contains("Size: 360 bytes (360 bytes)")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Change: +250 bytes")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Files: 3")) << tip.toStdString();
    EXPECT_TRUE(view->chartView()->isVisible());
    EXPECT_FALSE(view->hostChooser()->isVisible()) << "one host in a file store";
}

TEST_F(HistoryTab, ListsTheSubfoldersChangedSinceTheChosenScanSortableAndADoubleClickGoesIn) {
    showHistoryOf(top);
    HistoryView* view = historyView(*window);
    QComboBox* since = view->sinceChooser();
    ASSERT_EQ(since->count(), 2) << "the two scans before the latest";
    EXPECT_EQ(since->currentIndex(), 0) << "by default the one before the latest";
    // Compared with the second scan, c went from 50 to 80, a stayed at 300 and b lost its 10
    // bytes. The largest growth comes first, and the unchanged a is still listed.
    EXPECT_EQ(listColumn(0), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(listColumn(3), (std::vector<std::string>{"+30 bytes", "0 bytes", "-10 bytes (removed)"}));
    EXPECT_EQ(listColumn(2)[2], "removed");

    QSignalSpy shown(view, &HistoryView::historyShown);
    since->setCurrentIndex(1);
    // Setting the index from code does not make a combo box send activated, so the test sends it
    // itself.
    emit since->activated(1);  // as the user's choice of the first scan
    ASSERT_TRUE(shown.wait(10000));
    // Against the first scan a grew by 200 and c by its whole 80 bytes, so a now leads; column 1
    // holds the sizes at that scan.
    EXPECT_EQ(listColumn(0), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(listColumn(1), (std::vector<std::string>{"100 bytes", "new", "10 bytes"}));

    view->changesList()->sortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(listColumn(0), (std::vector<std::string>{"a", "b", "c"}));
    view->changesList()->sortByColumn(1, Qt::DescendingOrder);
    // As plain text "new" would sort above "100 bytes" in descending order, so a in front shows
    // that the sizes are compared. The next step relies on a being row 0.
    EXPECT_EQ(listColumn(0).front(), "a");

    QTreeWidgetItem* a = view->changesList()->topLevelItem(0);
    emit view->changesList()->itemActivated(a, 0);
    waitForScan(*window);
    EXPECT_EQ(selectedFolderKey(*window), top + "a/");
}

TEST_F(HistoryTab, AFolderWithoutHistorySaysSoAndHowToGetIt) {
    // Written after SetUp recorded its scans and outside top, so the store knows nothing of this
    // folder.
    writeFile(files / "other/x", "x");
    char resolved[PATH_MAX];
    // Typed without a trailing slash, while the message is expected to name the folder with one.
    const std::string other = std::string(realpath(files.path().c_str(), resolved)) + "/other";
    showHistoryOf(other);
    HistoryView* view = historyView(*window);
    EXPECT_TRUE(view->messageLabel()->isVisible());
    const std::string message = view->messageLabel()->text().toStdString();
    EXPECT_NE(message.find("No history of " + other + "/ is recorded yet."), std::string::npos) << message;
    EXPECT_NE(message.find("keepHistory"), std::string::npos) << message;
    EXPECT_NE(message.find("--history-only"), std::string::npos) << message;
    EXPECT_FALSE(view->chartView()->isVisible());
}

// A shared store on a PostgreSQL server: another host's history is one choice away.
class SharedHistoryTab : public WindowTest {
protected:
    void SetUp() override {
        ::unsetenv("QUARRION_STORE");
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        // A fatal failure here ends SetUp before the window is set up, and the test body is then
        // skipped.
        ASSERT_TRUE(server.running()) << server.problem();
        writeFile(home / "settings.ini",
                  "[APPLICATION_SETTINGS]\nkeepHistory=0\nhistoryStore=" + server.url() + "\n");
        char resolved[PATH_MAX];
        top = std::string(realpath(files.path().c_str(), resolved)) + "/top/";
        writeFile(top + "a/one", "1");
        // This host scanned it once; another host twice, with other sizes.
        const auto store = openHistoryStore(server.url(), false);
        // Recorded directly through the store, since a scan run here could not carry another
        // host's name. The zero after each size is the disk usage.
        store->record({historyHostName(), top, 100, 110, 2, false}, {{top, 1, 0, 1}, {top + "a/", 1, 0, 1}});
        store->record({"far-host", top, 200, 210, 2, false}, {{top, 5000, 0, 3}, {top + "a/", 5000, 0, 3}});
        store->record({"far-host", top, 300, 310, 2, false}, {{top, 7000, 0, 4}, {top + "a/", 7000, 0, 4}});
        WindowTest::SetUp();
    }
    test::PostgresServer server;
    std::string top;
};

TEST_F(SharedHistoryTab, AHostListChoosesWhoseHistoryIsShown) {
    typeAndGo(*window, top);
    waitForScan(*window);
    HistoryView* view = historyView(*window);
    QSignalSpy shown(view, &HistoryView::historyShown);
    showResultTab(ResultTabs::kHistoryTab);
    if (view->loading()) {
        ASSERT_TRUE(shown.wait(10000));
    }
    QComboBox* hosts = view->hostChooser();
    EXPECT_TRUE(hosts->isVisible());
    ASSERT_EQ(hosts->count(), 2);
    EXPECT_EQ(hosts->currentText().toStdString(), historyHostName());
    EXPECT_EQ(view->shown().points.size(), 1u);

    // The position is looked up by name, so the test does not depend on the order of the hosts;
    // findText gives -1 when the name is absent.
    const int far = hosts->findText("far-host");
    ASSERT_GE(far, 0);
    hosts->setCurrentIndex(far);
    emit hosts->activated(far);  // as the user's choice
    ASSERT_TRUE(shown.wait(10000));
    ASSERT_EQ(view->shown().points.size(), 2u);
    EXPECT_EQ(view->shown().host, "far-host");
    EXPECT_EQ(view->sizeSeries()->count(), 2);
    EXPECT_FALSE(view->diskUsageSeries()->isVisible()) << "those scans recorded no disk usage";
    // 7000 / 1024 = 6.84, shown as 6.8 Kb, with the exact bytes in brackets.
    EXPECT_TRUE(view->tipText(1).contains("Size: 6.8 Kb (7,000 bytes)")) << view->tipText(1).toStdString();
}

}  // namespace
}  // namespace quarrion::test
