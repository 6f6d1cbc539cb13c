// File > "Compare with Saved Scan..." on the real main window: the files
// list's Before and Change columns, the removed entries, the chart's tip,
// and the refusals.

#include "app/database_commands.h"
#include "settings/settings.h"
#include "views/file_folder_list.h"
#include "views/size_chart.h"
#include "window_test_fixture.h"

#include "../scan_db_fixture.h"

#include <filesystem>

namespace quarrion::test {
namespace {


// Puts a real scan through export, a reopened window, changes on disk and a second scan, then
// compares the records on show with the exported file. The fixture queues a path in `answers`,
// chooses the menu command and reads back the list, the chart's tips and the recorded messages.
// The path has to be queued before the command is chosen, and the dialog answers are set up again
// after a reopening. The last test needs no window: it puts a list straight over two small scan
// databases.
constexpr int kBeforeColumn = 5;
constexpr int kChangeColumn = 6;

class CompareScan : public test::WindowTest, protected test::AnsweredDialogs {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        answerDialogs();
    }

    void answerDialogs() { answerDialogsOf(hooks); }
    // Returns after the scan has ended, so callers can read the rows at once. A failed ASSERT
    // leaves just this helper, not the test that called it.
    void scan(const std::string& folder) {
        typeAndGo(*window, folder);
        waitForScan(*window);
        ASSERT_EQ(selectedFolderKey(*window), folder);
    }
    // Scans folder in the window and exports the scan to path through the menu.
    void saveScanOf(const std::string& folder, const std::string& path) {
        scan(folder);
        // Queued first, because the save dialog takes its answer from here while the command runs.
        // The file is looked for right after the command, so the export has to be finished by
        // then.
        answers.push_back(path);
        chooseMenu("ExportMDB");
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    // A fresh window, as after a restart (its scan database starts empty).
    void restartWindow() {
        closeWindow();
        openWindow();
        answerDialogs();
    }
    // When the command refuses before it opens a dialog, the queued path stays in `answers`; the
    // caller then has to clear it.
    void compareWith(const std::string& path) {
        answers.push_back(path);
        chooseMenu("CompareScan");
    }
    // The keys from the top row down, so a test can check the sort order and not just which
    // entries are there.
    std::vector<std::string> rowKeys() {
        std::vector<std::string> keys;
        for (std::int64_t r = 0; r < list().rowTotal(); ++r) keys.push_back(list().rows().row(r).key);
        return keys;
    }
    FileFolderList& list() { return *window->findChild<FileFolderList*>(); }

    // Apart from files/, so the exported databases do not turn up as entries of the scanned
    // folder.
    TempDir out;
};

// The saved scan holds files of 3, 10 and 7 bytes, "gone dir/" with 5 bytes and sub/ with 1 byte.
// Before the second scan one file grows, one is added, sub/ gains a file, and a file and a folder
// are deleted, so unchanged, grown, new and removed entries all occur.
TEST_F(CompareScan, TheFilesListShowsBeforeAndChangeWithNewAndRemovedEntriesMarked) {
    writeFile(files / "same.txt", "123");
    writeFile(files / "grows.txt", std::string(10, 'g'));
    writeFile(files / "gone.txt", std::string(7, 'x'));
    writeFile(files / "gone dir/x", std::string(5, 'x'));
    writeFile(files / "sub/a", "1");
    saveScanOf(files.path(), out / "before.db");
    restartWindow();
    writeFile(files / "grows.txt", std::string(25, 'g'));
    writeFile(files / "new.txt", "4444");
    writeFile(files / "sub/b", "22");
    std::filesystem::remove(files / "gone.txt");
    std::filesystem::remove_all(files / "gone dir");
    scan(files.path());
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    // Without a saved scan both columns stay hidden; checked here so that their appearance below
    // is the work of the comparison.
    EXPECT_TRUE(list().isColumnHidden(kBeforeColumn));
    EXPECT_TRUE(list().isColumnHidden(kChangeColumn));

    compareWith(out / "before.db");
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front();
    ASSERT_FALSE(openRequests.empty());
    EXPECT_EQ(openRequests.back().caption, "Compare with Saved Scan");
    EXPECT_FALSE(list().isColumnHidden(kBeforeColumn));
    EXPECT_FALSE(list().isColumnHidden(kChangeColumn));
    EXPECT_EQ(list().model()->headerData(kBeforeColumn, Qt::Horizontal).toString(), "Before");
    EXPECT_EQ(list().model()->headerData(kChangeColumn, Qt::Horizontal).toString(), "Change");
    // A side that has no record is an empty text, not "0 bytes": the size of a removed entry, the
    // earlier size of a new one. A folder compares its totals: sub/ had 1 byte, now has 1 + 2 = 3,
    // so its change is +2.
    const struct {
        const char* name;
        const char* size;
        const char* before;
        const char* change;
        RowKind kind;
    } cases[] = {
        {"same.txt", "3 bytes", "3 bytes", "0 bytes", RowKind::File},
        {"grows.txt", "25 bytes", "10 bytes", "+15 bytes", RowKind::File},
        {"new.txt", "4 bytes", "", "+4 bytes (new)", RowKind::File},
        {"sub/", "3 bytes", "1 byte", "+2 bytes", RowKind::Folder},
        {"gone.txt", "", "7 bytes", "-7 bytes (removed)", RowKind::Removed},
        {"gone dir/", "", "5 bytes", "-5 bytes (removed)", RowKind::Removed},
    };
    // The total leaves no room for an extra row, such as a removed entry listed twice; the loop
    // then checks each expected row.
    ASSERT_EQ(list().rowTotal(), static_cast<std::int64_t>(std::size(cases)));
    for (const auto& c : cases) {
        // Folder keys end in a slash, so the names of the folder cases carry one too. A key that
        // is not listed gives a negative row.
        const std::int64_t row = list().rows().find(files / c.name);
        ASSERT_GE(row, 0) << c.name;
        EXPECT_EQ(list().text(row, 1).toStdString(), c.size) << c.name;
        EXPECT_EQ(list().text(row, kBeforeColumn).toStdString(), c.before) << c.name;
        EXPECT_EQ(list().text(row, kChangeColumn).toStdString(), c.change) << c.name;
        EXPECT_EQ(list().rows().row(row).kind, c.kind) << c.name;
    }
    EXPECT_EQ(list().text(list().rows().find(files / "gone dir/"), 0), "gone dir");

    // Both columns sort by their numbers, the change by its sign too.
    list().clickHeader(kChangeColumn);
    // Ascending by signed change: -7, -5, 0, +2, +4, +15. Sorted without the sign, same.txt with
    // its 0 would come first.
    EXPECT_EQ(rowKeys(), (std::vector<std::string>{files / "gone.txt", files / "gone dir/", files / "same.txt",
                                                   files / "sub/", files / "new.txt", files / "grows.txt"}));
    list().clickHeader(kBeforeColumn);
    // The second click turns the order round, so the largest earlier size, the 10 bytes of
    // grows.txt, is on top.
    list().clickHeader(kBeforeColumn);
    EXPECT_EQ(rowKeys().front(), files / "grows.txt");

    // A removed entry is not opened.
    std::vector<std::string> opened;
    list().setFileOpener([&](const std::string& path) { opened.push_back(path); });
    list().setCurrentIndex(list().rows().index(static_cast<int>(list().rows().find(files / "gone.txt")), 0));
    list().openCurrentRow();
    EXPECT_TRUE(opened.empty());

    // The chart's tip tells the change of a folder and of the files.
    resultTabs(*window)->setCurrentIndex(ResultTabs::kChartTab);
    // Kept as a reference to the window's own chart, so the check after the load below sees the
    // same chart in its new state.
    const SizeChart& chart = *sizeChart(*window);
    ASSERT_EQ(chart.folderKey(), files.path());
    std::map<std::string, QString> tips;
    // Collected by label, so the checks do not depend on the order in which the chart holds its
    // points.
    for (std::size_t p = 0; p < chart.points().size(); ++p)
        tips[chart.points()[p].label] = chart.tipText(static_cast<std::int64_t>(p));
    EXPECT_TRUE(tips["sub"].endsWith("\nChange since the saved scan: +2 bytes")) << tips["sub"].toStdString();
    // Files: 3 + 10 + 7 bytes before, 3 + 25 + 4 now.
    EXPECT_TRUE(tips["|Files|"].endsWith("\nChange since the saved scan: +12 bytes")) << tips["|Files|"].toStdString();

    // Loading another database ends the comparison.
    answers.push_back(out / "before.db");
    chooseMenu("LoadMDB");
    EXPECT_EQ(list().savedScan(), nullptr);
    EXPECT_TRUE(list().isColumnHidden(kBeforeColumn));
    EXPECT_FALSE(chart.tipText(0).contains("Change since"));
}

TEST_F(CompareScan, AScanOfAnotherFolderOrNoScanAtAllIsRefusedAndTheViewsStayAsTheyWere) {
    compareWith(out / "never-asked.db");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0],
              "Nothing to compare: the current records are no scan of one folder (it holds no scan).");
    EXPECT_TRUE(openRequests.empty()) << "no dialog before there is a scan";
    // The refused command opened no dialog and left its path queued; the export below must not be
    // given that path.
    answers.clear();

    TempDir other;
    writeFile(other / "elsewhere.txt", "1");
    saveScanOf(other.path(), out / "other.db");
    restartWindow();
    writeFile(files / "here.txt", "1");
    scan(files.path());
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    messages.messages.clear();
    compareWith(out / "other.db");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "Could not compare with " + out / "other.db" + ": it is a scan of " +
                                        other.path() + ", not of " + files.path() + ".");
    EXPECT_EQ(list().savedScan(), nullptr);
    EXPECT_TRUE(list().isColumnHidden(kBeforeColumn));
    // Just here.txt: no entry of the other folder's scan has been added as a removed row.
    EXPECT_EQ(list().rowTotal(), 1);

    // While a scan runs the command asks nothing.
    messages.messages.clear();
    // The comparison with other.db did open a dialog. Its request has to go, or the check for no
    // dialog below would fail.
    openRequests.clear();
    // Set up before Refresh starts the scan, since the comparison has to be chosen from within it.
    // The path need not exist, because the command refuses before it asks for one.
    test::duringNextScan(*window, walkOptions, [this] { compareWith(out / "before.db"); });
    mainMenuItem(*window, "Refresh")->trigger();
    waitForScan(*window);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "A scan is running.  Cancel it or let it finish, then choose the command again.");
    EXPECT_TRUE(openRequests.empty());
    answers.clear();

    messages.messages.clear();
    writeFile(out / "notes.txt", "no database");
    compareWith(out / "notes.txt");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "Could not compare with " + out / "notes.txt" + ": cannot read " +
                                        out / "notes.txt" + ": it is not a scan database.");
}

TEST(ComparedFilesList, AnEntryRecordedWhereARemovedOneIsListedReplacesItsRow) {
    test::ScanDbFixture saved, current;
    // The folder's recorded size is the sum of its files: 5 + 3 = 8 in the saved scan, 5 in the
    // current one, where b is not recorded yet.
    saved.folder("/s/", 8);
    saved.file("/s/a", 5);
    saved.file("/s/b", 3);
    current.folder("/s/", 5);
    current.file("/s/a", 5);
    // Declared before the list, which is given a pointer to it, so it is destroyed after the list.
    SavedScan savedScan(saved.dir / "main.dat", "/s/");
    Settings settings;
    test::MessageRecorder messages;
    FileFolderList list(current.database, settings, messages);
    list.setSavedScan(&savedScan);
    list.updateFolder("/s/");
    ASSERT_EQ(list.rowTotal(), 2);
    EXPECT_EQ(list.rows().row(list.rows().find("/s/b")).kind, RowKind::Removed);
    // The scan goes on and records b again.
    current.file("/s/b", 4);
    list.updateFolder("/s/");
    // Still two rows: b's new record takes the place of its removed row instead of adding a third.
    // Its change is 4 - 3 = 1 byte.
    ASSERT_EQ(list.rowTotal(), 2);
    const std::int64_t b = list.rows().find("/s/b");
    EXPECT_EQ(list.rows().row(b).kind, RowKind::File);
    EXPECT_EQ(list.text(b, kChangeColumn), "+1 byte");
}

}  // namespace
}  // namespace quarrion::test
