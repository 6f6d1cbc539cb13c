// The File menu's database export and load on the real main window.

#include "app/database_commands.h"
#include "views/file_folder_list.h"
#include "views/size_chart.h"
#include "views/totals_list.h"
#include "store/database_transfer.h"
#include "tree/folder_tree.h"
#include "window_test_fixture.h"
#include "tree_state.h"
#include "list_rows.h"

#include <QTreeWidgetItemIterator>

#include <sys/resource.h>
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <regex>

namespace quarrion::test {
namespace {



// Exports, loads and imports scans through the menu and checks that records, tree and views end up
// together in the new state, or keep the old one when a command fails. This function turns the
// details table into one text ordered by idx, with nulls written out so that they differ from
// empty texts; the tests compare it before and after a command. Together with the state of the
// tree it shows whether anything changed. Paths are queued in `answers` before a command is
// chosen, and the tree is waited for after a load, because drives are added to it later. A
// reopened window needs its dialog answers set up again.
std::string detailsText(Database& db) {
    std::string text;
    Statement rows = db.prepare(
        "SELECT idx, drive, fullPath, folder, fileName, extension, description, size, dateAccessed, dateModified, "
        "owner, dateInserted, parentFolder, isFolder, scanCompleteTime FROM details ORDER BY idx");
    while (rows.step()) {
        for (int c = 0; c < rows.columnCount(); ++c) text += (rows.columnIsNull(c) ? "<null>" : rows.columnText(c)) + "|";
        text += "\n";
    }
    return text;
}


// The window with its save and open dialogs answered from `answers` (then
// cancelled) and every request recorded.
class DatabaseCommandsTest : public test::WindowTest, protected test::AnsweredDialogs {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        answerDialogs();
    }
    // Again after a reopening.
    void answerDialogs() { answerDialogsOf(hooks); }

    // Leaves the result to the caller: a failed or declined export shows up in the recorded
    // messages and questions, not here.
    void exportTo(const std::string& path) {
        answers.push_back(path);
        chooseMenu("ExportMDB");
    }
    void loadFrom(const std::string& path) {
        answers.push_back(path);
        chooseMenu("LoadMDB");
        waitForTree(*folderTree(*window));  // this machine's drives follow
    }

    // files/ scanned, opened and its folder a/ selected.
    void scanFiles() {
        // Gives a/ one file and one folder of its own, so its files list has two rows and its
        // chart two points. The tests below count on these numbers.
        writeFile(files / "a/one.txt", "1");
        writeFile(files / "a/b/two.txt", "22");
        writeFile(files / "three.txt", "333");
        typeAndGo(*window, files.path());
        waitForScan(*window);
        // The folder is opened and the tree waited for before the selection, so that the node of
        // a/ is there to be selected.
        findNode(folderTree(*window), files.path())->setExpanded(true);
        ASSERT_TRUE(waitForTree(*folderTree(*window)));
        selectTreeNode(folderTree(*window), files / "a/");
        ASSERT_EQ(selectedFolderKey(*window), files / "a/");
    }

    Database& db() { return database().db(); }

    // Copies the whole write-ahead log into the database file and empties
    // it, waiting up to 10 s for readers of older records to finish.
    static void expectLogCheckpointed(Database& db) {
        // Kept so that the connection gets its former timeout back; the longer wait is meant for
        // this one checkpoint.
        const Value timeout = db.scalar("PRAGMA busy_timeout");
        db.execute("PRAGMA busy_timeout=10000");
        {
            Statement checkpoint = db.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
            ASSERT_TRUE(checkpoint.step());
            // The first column of the result is SQLite's busy flag: 1 when a reader or writer kept
            // the checkpoint from completing, 0 otherwise.
            EXPECT_EQ(checkpoint.columnInt(0), 0) << "a reader held the log";
        }
        db.execute("PRAGMA busy_timeout=" + valueText(timeout));
    }

    // files/ with a folder and two files; its folder key as a scan names it
    // (symbolic links in its path resolved).
    std::string makeSmallTree() {
        writeFile(files / "docs/report.txt", "12345");
        writeFile(files / "top.txt", "1");
        char canonical[PATH_MAX];
        // If the path cannot be resolved, it is used as given. A resolved path comes without a
        // slash at its end, which a folder key needs, so one is added.
        if (!realpath(files.path().c_str(), canonical)) return files.path();
        return std::string(canonical) + "/";
    }


    TempDir out;
};

TEST_F(DatabaseCommandsTest, AnExportLoadedInAFreshWindowGivesTheSameRecordsAndTree) {
    scanFiles();
    answers.push_back(out / "scan.db");
    chooseMenu("ExportMDB");
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].filter, "Quarrion Scan Database (*.db);;All Files (*.*)");
    EXPECT_TRUE(std::regex_match(saveRequests[0].defaultName.toStdString(),
                                 std::regex("[0-9]{2}-[0-9]{2}-[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}\\.db")))
        << saveRequests[0].defaultName.toStdString();
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    const std::string records = detailsText(db());
    const std::vector<std::string> tree = treeState(folderTree(*window));
    // Two empty texts would be equal as well. scanFiles records three folders and three files, so
    // there is something to compare.
    ASSERT_GT(detailsCount(), 4);

    closeWindow();
    openWindow();
    answerDialogs();
    // The reopened window starts without records, so what is found after the load can only have
    // come from the file.
    ASSERT_EQ(detailsCount(), 0);
    answers.push_back(out / "scan.db");
    chooseMenu("LoadMDB");
    ASSERT_EQ(openRequests.size(), 1u);
    EXPECT_EQ(openRequests[0].filter, "Quarrion Scan Database (*.db);;All Files (*.*)");
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(detailsText(db()), records);
    EXPECT_EQ(treeState(folderTree(*window)), tree);
    EXPECT_EQ(selectedFolderKey(*window), files / "a/");
    // The next open dialog starts at the file loaded last.
    chooseMenu("LoadMDB");
    EXPECT_EQ(openRequests.back().startPath.toStdString(), out / "scan.db");
}

TEST_F(DatabaseCommandsTest, AfterALoadTheListsShowTheLoadedRecordsOfTheSameFolder) {
    scanFiles();
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    exportTo(out / "before.db");
    // A file added and the folder scanned again: the lists show it.
    writeFile(files / "a/new.dat", "4444");
    mainMenuItem(*window, "Refresh")->trigger();
    waitForScan(*window);
    resultTabs(*window)->setCurrentIndex(ResultTabs::kTypesTab);
    // a/ now lists one.txt, new.dat and b/, which makes three rows, and has the two types txt and
    // dat. After the load new.dat is gone, which leaves two rows and one type.
    ASSERT_EQ(window->findChild<FileFolderList*>()->rowTotal(), 3);
    ASSERT_EQ(window->findChild<FileTypeList*>()->rowTotal(), 2);

    loadFrom(out / "before.db");
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front();
    ASSERT_EQ(selectedFolderKey(*window), files / "a/");
    // The types list was in front during the load and the files list behind it. Looking at both
    // shows that the hidden one does not keep its old rows either.
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    EXPECT_EQ(window->findChild<FileFolderList*>()->rowTotal(), 2);
    EXPECT_EQ(window->findChild<FileFolderList*>()->rows().find(files / "a/new.dat"), -1);
    resultTabs(*window)->setCurrentIndex(ResultTabs::kTypesTab);
    EXPECT_EQ(window->findChild<FileTypeList*>()->rowTotal(), 1);
    EXPECT_EQ(window->findChild<FileTypeList*>()->rows().find("KEY_dat"), -1);
}

// What the chart draws: its folder and its points' labels.
std::vector<std::string> chartLabels(const SizeChart& chart) {
    std::vector<std::string> labels;
    for (const ChartPoint& p : chart.points()) labels.push_back(p.label);
    return labels;
}

TEST_F(DatabaseCommandsTest, AfterALoadEveryViewShowsTheLoadedRecordsAtOnce) {
    scanFiles();
    exportTo(out / "first.db");
    TempDir other;
    writeFile(other / "x/y.txt", "y");
    writeFile(other / "z/w.txt", "w");
    // Done once with the chart in front and once with the files list, because the chart has to
    // follow the load in both cases, shown or hidden.
    for (int front : {ResultTabs::kChartTab, ResultTabs::kFilesTab}) {
        SCOPED_TRACE(front);
        resultTabs(*window)->setCurrentIndex(front);
        typeAndGo(*window, other.path());
        waitForScan(*window);
        // The chart has to show the other folder first; otherwise the checks after the load would
        // pass even if it had not been redrawn.
        ASSERT_EQ(sizeChart(*window)->folderKey(), other.path());

        loadFrom(out / "first.db");
        ASSERT_TRUE(messages.messages.empty()) << messages.messages.front();
        ASSERT_EQ(selectedFolderKey(*window), files / "a/");
        const SizeChart& chart = *sizeChart(*window);
        EXPECT_EQ(chart.folderKey(), files / "a/");
        EXPECT_EQ(chart.title().toStdString(), files / "a/");
        // a/ has one file directly in it, gathered under "|Files|", and the child folder b. The
        // other scan's x and z must not be among the points.
        EXPECT_EQ(chartLabels(chart), (std::vector<std::string>{"|Files|", "b"}));
        EXPECT_EQ(ratePanel(), QString::number(detailsCount()) + " items.");
        if (front == ResultTabs::kFilesTab) {
            EXPECT_EQ(window->findChild<FileFolderList*>()->rowTotal(), 2);
            EXPECT_NE(window->findChild<FileFolderList*>()->rows().find(files / "a/one.txt"), -1);
        }
    }
}

TEST_F(DatabaseCommandsTest, AfterALoadWithoutASelectedFolderNoViewShowsThePreviousScan) {
    scanFiles();
    exportTo(out / "scan.db");
    {
        Database copy;
        copy.open(out / "scan.db");
        copy.execute("DELETE FROM nodes");
    }
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    typeAndGo(*window, files / "a/");
    waitForScan(*window);
    // The list must have rows before the load, or finding it empty afterwards would prove nothing.
    ASSERT_GT(window->findChild<FileFolderList*>()->rowTotal(), 0);

    loadFrom(out / "scan.db");
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front();
    ASSERT_EQ(selectedFolderKey(*window), "");
    const SizeChart& chart = *sizeChart(*window);
    EXPECT_TRUE(chart.points().empty());
    EXPECT_EQ(chart.title(), "Quarrion");
    EXPECT_FALSE(chart.barAxisVisible());
    EXPECT_EQ(window->findChild<FileFolderList*>()->rowTotal(), 0);
    // The records themselves are loaded, as the count shows; the views are empty just because no
    // folder is selected.
    EXPECT_EQ(ratePanel(), QString::number(detailsCount()) + " items.");
}

TEST_F(DatabaseCommandsTest, ALoadAfterALaterExportShowsOnlyTheLoadedTree) {
    scanFiles();
    exportTo(out / "first.db");
    const std::vector<std::string> firstTree = treeState(folderTree(*window));
    const std::string firstRecords = detailsText(db());
    TempDir other;
    writeFile(other / "x/y.txt", "y");
    typeAndGo(*window, other.path());
    waitForScan(*window);
    exportTo(out / "second.db");
    // The second scan has to have changed the tree, so that getting the first tree back is the
    // work of the load.
    ASSERT_NE(treeState(folderTree(*window)), firstTree);

    loadFrom(out / "first.db");
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(treeState(folderTree(*window)), firstTree);
    EXPECT_EQ(detailsText(db()), firstRecords);
    EXPECT_EQ(findNode(folderTree(*window), other.path()), nullptr);
    // One saved node for each node of the tree: the nodes saved by the second export are replaced
    // by the loaded ones, not added to.
    EXPECT_EQ(valueInt(db().scalar("SELECT count(*) FROM nodes")), static_cast<std::int64_t>(firstTree.size()));
}

TEST_F(DatabaseCommandsTest, ACancelledDialogDoesNothingAndAnExistingFileIsReplacedOnlyAfterYes) {
    scanFiles();
    // The queue of answers is empty here, and a dialog without an answer counts as cancelled.
    chooseMenu("ExportMDB");  // cancelled
    EXPECT_TRUE(test::folderEntries(out.path()).empty());

    writeFile(out / "scan.db", "keep me");
    // The answer to the overwrite question: false declines it, and the file must keep its text.
    messages.answers = {false};
    exportTo(out / "scan.db");
    EXPECT_EQ(messages.questions, (std::vector<std::string>{"Overwrite existing file?"}));
    EXPECT_EQ(test::readFile(out / "scan.db"), "keep me");

    messages.answers = {true};
    exportTo(out / "scan.db");
    // The questions are not cleared in between, so two in all means that the second export asked
    // once more.
    EXPECT_EQ(messages.questions.size(), 2u);
    Database copy;
    copy.open(out / "scan.db");
    EXPECT_EQ(detailsText(copy), detailsText(db()));
    // The copy leaves no helper file beside the finished export.
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"scan.db"}));
}

TEST_F(DatabaseCommandsTest, AFileThatIsNoScanDatabaseKeepsTheCurrentRecordsAndTreeWithAClearMessage) {
    scanFiles();
    exportTo(out / "good.db");
    writeFile(out / "notes.txt", "not a database\n");
    {
        // A readable SQLite database with a nodes table but no details table, so it gets past the
        // check that refuses notes.txt and fails at a later one.
        Database other;
        other.open(out / "other.db");
        other.execute("CREATE TABLE nodes (nodeIndex INTEGER)");
    }
    {
        // The first half of a good export still begins like a database, but the rest of its pages
        // are missing. That is why it is reported as damaged and not as some other kind of file.
        const std::string whole = test::readFile(out / "good.db");
        writeFile(out / "cut.db", whole.substr(0, whole.size() / 2));
    }
    const std::string records = detailsText(db());
    const std::vector<std::string> tree = treeState(folderTree(*window));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"notes.txt", "it is not a scan database"},
        {"other.db", "it has no table \"details\""},
        {"cut.db", "it is damaged or cut short"},
    };
    // The cases run one after another in the same window, so a load that failed but changed
    // something would show in its own case and in those after it.
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        messages.messages.clear();
        loadFrom(out / name);
        EXPECT_EQ(messages.messages,
                  (std::vector<std::string>{"Could not load " + out / name + ": " + reason +
                                            ".  The current scan records are kept."}));
        EXPECT_EQ(detailsText(db()), records);
        EXPECT_EQ(treeState(folderTree(*window)), tree);
    }
}

TEST_F(DatabaseCommandsTest, AQuarrionScanFileOpensWithItsFolderSelectedUnderMyComputer) {
    const std::string folderKey = makeSmallTree();
    // The scan is made by the command-line program as a process of its own, with the test's home
    // folder as its QUARRION_HOME and the database written to the path after --db.
    const auto scan =
        test::runProcess({test::buildDir() + "quarrion", "scan", files.path(), "--db", out / "cli.db", "--no-owners"},
                         {"QUARRION_HOME=" + home.path()});
    ASSERT_EQ(scan.status, 0) << scan.err;

    loadFrom(out / "cli.db");
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(detailsCount(), 4);  // the folder, docs/ and the two files
    EXPECT_EQ(selectedFolderKey(*window), folderKey);
    QTreeWidgetItem* folder = findNode(folderTree(*window), folderKey);
    ASSERT_NE(folder, nullptr);
    // The loaded folder hangs directly under the root node, and the root stays the single
    // top-level item: the load does not set up a second tree beside it.
    ASSERT_EQ(folder->parent(), rootNode());
    EXPECT_EQ(rootNode()->text(0), "My Computer");
    EXPECT_EQ(folderTree(*window)->topLevelItemCount(), 1);
    EXPECT_NE(findNode(folderTree(*window), folderKey + "DUMMY"), nullptr) << "it shows an expand button";

    // Clicking it shows the loaded scan: the folder is recorded complete, so nothing is walked again.
    const std::string records = detailsText(db());
    // A click would normally scan the folder. Records that are the same to the last field, times
    // included, show that the recorded scan was used instead.
    clickFolderNode(*window, folder);
    waitForScan(*window);
    EXPECT_EQ(detailsText(db()), records);
}

TEST_F(DatabaseCommandsTest, AScanOfFoldersThisDiskLacksIsBrowsedFromItsRecordsAndTheDrivesStay) {
    // A scan made elsewhere: its folders are gone from this disk.
    writeFile(files / "srv/data/docs/deep/notes.txt", "1234");
    writeFile(files / "srv/data/docs/readme.md", "12");
    writeFile(files / "srv/data/disk.iso", std::string(1000, 'x'));
    char canonical[PATH_MAX];
    // Resolved while the folder still exists; after the removal below realpath would fail, and the
    // key used by the scan could not be worked out.
    ASSERT_NE(realpath((files / "srv/data").c_str(), canonical), nullptr);
    const std::string data = std::string(canonical) + "/";
    const auto scan = test::runProcess(
        {test::buildDir() + "quarrion", "scan", data, "--db", out / "server.db", "--no-owners"},
        {"QUARRION_HOME=" + home.path()});
    ASSERT_EQ(scan.status, 0) << scan.err;
    test::runProcess({"/bin/rm", "-r", files / "srv"});
    ASSERT_FALSE(folderExists(data));
    std::vector<std::string> drives;
    // Noted before the load, so that each drive can be looked up in the tree afterwards.
    for (int i = 0; i < rootNode()->childCount(); ++i) drives.push_back(nodeKey(rootNode()->child(i)));
    ASSERT_FALSE(drives.empty());

    loadFrom(out / "server.db");
    for (const std::string& drive : drives) EXPECT_NE(findNode(folderTree(*window), drive), nullptr) << drive << " stays";
    const std::string records = detailsText(db());
    QTreeWidgetItem* folder = findNode(folderTree(*window), data);
    ASSERT_NE(folder, nullptr);
    // The folder is gone from the disk, so a walk could not find its entries again. The unchanged
    // records and the absence of messages show that the click is answered from the database.
    clickFolderNode(*window, folder);
    waitForScan(*window);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(detailsText(db()), records) << "nothing is walked";
    QTreeWidgetItem* docs = findNode(folderTree(*window), data + "docs/");
    ASSERT_NE(docs, nullptr) << "its recorded child folder is in the tree";
    // Opening docs/ has to fill in its child folders from the records as well, since there is no
    // folder on disk to list.
    docs->setExpanded(true);
    waitForTree(*folderTree(*window));
    EXPECT_NE(findNode(folderTree(*window), data + "docs/deep/"), nullptr) << "and opens as a folder on disk would";
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    // Lets the window handle its pending events after the change of tab, before the rows are read.
    QApplication::processEvents();
    EXPECT_EQ(test::column(*window->findChild<FileFolderList*>(), 0), (QStringList{"disk.iso", "docs"}));
    resultTabs(*window)->setCurrentIndex(ResultTabs::kChartTab);
    QApplication::processEvents();
    EXPECT_EQ(sizeChart(*window)->folderKey(), data);
    EXPECT_EQ(sizeChart(*window)->points().size(), 2u);  // docs/ and the folder's own file

    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    // Goes two levels down to a folder known just from its records. It has to be selected and
    // clicked like one on disk, and its list shows its single file.
    clickFolderNode(*window, selectTreeNode(folderTree(*window), data + "docs/deep/"));  // a click on it
    waitForScan(*window);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(test::column(*window->findChild<FileFolderList*>(), 0), (QStringList{"notes.txt"}));
}

TEST_F(DatabaseCommandsTest, AFileWithoutASavedTreeLoadsItsRecordsUnderTheStartTree) {
    scanFiles();
    exportTo(out / "scan.db");
    {
        Database copy;
        copy.open(out / "scan.db");
        copy.execute("DELETE FROM nodes");
    }
    const std::string records = detailsText(db());
    closeWindow();
    openWindow();
    answerDialogs();
    // Taken in the new window before the load, because this is the tree that has to remain when
    // the file brings none of its own.
    const std::vector<std::string> startTree = treeState(folderTree(*window));
    loadFrom(out / "scan.db");
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(detailsText(db()), records);
    EXPECT_EQ(treeState(folderTree(*window)), startTree);
}

TEST_F(DatabaseCommandsTest, AFailedExportSaysSoAndLeavesNoPartialFile) {
    scanFiles();
    // The folder missing/ does not exist, so the export cannot even start its file. It must not
    // create that folder either, which the empty listing below confirms.
    exportTo(out / "missing/scan.db");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(std::regex_match(messages.messages[0],
                                 std::regex("Error [0-9]+ exporting the scan database: cannot write .*missing/scan\\.db: "
                                            ".*\\.  Please try again\\.")))
        << messages.messages[0];
    EXPECT_TRUE(test::folderEntries(out.path()).empty());

    // A copy that fails half-way, after its new file was started: files may
    // not grow past half the scan database's size. A first export has saved
    // the same tree already, so saving it again rewrites only the small
    // nodes pages near the start of the scan database.
    {
        // One transaction for all 3000 rows, which make the database large enough that a limit of
        // half its size stops a copy part of the way through.
        Transaction rows(db());
        for (int i = 0; i < 3000; ++i)
            db().execute("INSERT INTO details (drive, fullPath, parentFolder, isFolder) VALUES ('/', ?, '/x/', 0)",
                         {"x/recorded-file-" + std::to_string(i)});
        rows.commit();
    }
    // Every page in the file itself, so its size is the size of a copy, and
    // the log empty, so that the export's own writes go to its start. A
    // view of the window may still be reading from before the rows came:
    // the checkpoint waits for it.
    expectLogCheckpointed(db());
    messages.messages.clear();
    exportTo(out / "first.db");
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front();
    writeFile(out / "scan.db", "the former export");
    // Agrees to the overwriting, so that the export gets past the question and fails while
    // writing.
    messages.answers = {true};
    {
        // The limit holds within this block; the checks after it run without it. A database of 400
        // KB, say, would let the copy grow to 200 KB.
        test::FileSizeLimit limit(test::readFile(home / "main.dat").size() / 2);
        exportTo(out / "scan.db");
    }
    ASSERT_EQ(messages.messages.size(), 1u);
    // Looks for the text at position 0, so the message must begin this way. The reason that
    // follows is left open.
    EXPECT_EQ(messages.messages[0].rfind("Error 3000 exporting the scan database: cannot write " + out / "scan.db", 0),
              0u)
        << messages.messages[0];
    // The former export is still whole although its replacement was agreed to: a copy that fails
    // must not touch the file it was to replace.
    EXPECT_EQ(test::readFile(out / "scan.db"), "the former export");
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"first.db", "scan.db"}));
}

TEST_F(DatabaseCommandsTest, BothCommandsWaitForARunningScan) {
    makeWideFolder(files.path() + "wide", 50);
    bool ran = false;
    duringNextScan(*window, walkOptions, [&] {
        chooseMenu("ExportMDB");
        chooseMenu("LoadMDB");
        ran = true;
    });
    typeAndGo(*window, files / "wide");
    waitForScan(*window);
    // Proves that the commands were chosen during the scan. Had the callback not run, the empty
    // request lists below would pass without testing anything.
    ASSERT_TRUE(ran);
    EXPECT_TRUE(saveRequests.empty() && openRequests.empty()) << "no dialog while a scan runs";
    const std::string refusal = "A scan is running.  Cancel it or let it finish, then choose the command again.";
    // One refusal for each of the two commands.
    EXPECT_EQ(messages.messages, (std::vector<std::string>{refusal, refusal}));
}

TEST_F(DatabaseCommandsTest, AnNcduScanImportedFromTheFileMenuOpensAsTheSameScanLoadedFromAFile) {
    const std::string folderKey = makeSmallTree();
    const std::string json = out / "scan.json";
    // Here -o makes ncdu write its scan to a file and -0 keeps it from drawing a screen;
    // --ignore-config keeps the user's own settings out of the result.
    const auto ncdu = test::runProcess({"/usr/bin/ncdu", "--ignore-config", "-0", "-o", json, files.path()});
    ASSERT_EQ(ncdu.status, 0) << ncdu.err;
    const auto scan =
        test::runProcess({test::buildDir() + "quarrion", "scan", files.path(), "--db", out / "cli.db", "--no-owners"},
                         {"QUARRION_HOME=" + home.path()});
    ASSERT_EQ(scan.status, 0) << scan.err;
    loadFrom(out / "cli.db");
    // The tree from the program's own scan of the same folder is the model that the imported one
    // has to match.
    const std::vector<std::string> loadedTree = treeState(folderTree(*window));
    // A new window, so that the tree compared below is built by the import and is not the loaded
    // one still standing there.
    closeWindow();
    openWindow();
    answerDialogs();

    answers.push_back(json);
    chooseMenu("ImportNcdu");
    ASSERT_TRUE(waitForTree(*folderTree(*window)));  // this machine's drives follow
    // The requests are kept across the reopening: the first is from loading cli.db, the second
    // from the import.
    ASSERT_EQ(openRequests.size(), 2u);
    EXPECT_EQ(openRequests[1].caption, "Import ncdu Scan");
    EXPECT_EQ(openRequests[1].filter, "ncdu Export (*.json);;All Files (*.*)");
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(detailsCount(), 4);  // the folder, docs/ and the two files
    EXPECT_EQ(treeState(folderTree(*window)), loadedTree);
    EXPECT_EQ(selectedFolderKey(*window), folderKey);
    EXPECT_EQ(pathPanel(*window)->text().toStdString(), "Loaded 4 records from " + json);
    // access gives -1 when there is no such file, so no database of that name may remain in the
    // home folder after the import.
    EXPECT_EQ(access(folder.home("ncdu-import.db").c_str(), F_OK), -1) << "no file left behind";

    // Its folders are recorded complete: clicking the folder walks nothing.
    const std::string records = detailsText(db());
    clickFolderNode(*window, findNode(folderTree(*window), folderKey));
    waitForScan(*window);
    EXPECT_EQ(detailsText(db()), records);
    // The next import dialog starts at the file imported last.
    chooseMenu("ImportNcdu");
    EXPECT_EQ(openRequests.back().startPath.toStdString(), json);
}

TEST_F(DatabaseCommandsTest, AFileNotInNcdusFormatKeepsTheCurrentRecordsAndTreeAndSaysWhere) {
    scanFiles();
    const std::string records = detailsText(db());
    const std::vector<std::string> tree = treeState(folderTree(*window));
    // The escape \q does not exist in JSON. On the second line the strings and brackets before it
    // fill 25 columns, the backslash is column 26 and the q column 27, which is the place the
    // message names, counted from 1.
    writeFile(out / "bad.json", "[1,2,{},\n[{\"name\":\"/x\"},{\"name\":\"a\\qb\"}]]");
    answers.push_back(out / "bad.json");
    chooseMenu("ImportNcdu");
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"Could not import " + out / "bad.json" +
                                                           ": line 2, column 27: an unknown escape \\q in a "
                                                           "string.  The current scan records are kept."}));
    // The text up to the bad escape is well formed, so the reader may already have taken in an
    // entry by then; nothing of it may reach the window's records or tree.
    EXPECT_EQ(detailsText(db()), records);
    EXPECT_EQ(treeState(folderTree(*window)), tree);
}

TEST_F(DatabaseCommandsTest, TheImportWaitsForARunningScan) {
    makeWideFolder(files.path() + "wide", 50);
    bool ran = false;
    duringNextScan(*window, walkOptions, [&] {
        chooseMenu("ImportNcdu");
        ran = true;
    });
    typeAndGo(*window, files / "wide");
    waitForScan(*window);
    // As with export and load, the flag shows that the import really was chosen while the scan
    // ran.
    ASSERT_TRUE(ran);
    EXPECT_TRUE(openRequests.empty()) << "no dialog while a scan runs";
    EXPECT_EQ(messages.messages, (std::vector<std::string>{
                                     "A scan is running.  Cancel it or let it finish, then choose the command again."}));
}

}  // namespace
}  // namespace quarrion::test
