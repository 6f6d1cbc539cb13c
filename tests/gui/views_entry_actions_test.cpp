// The lists' context menu on one entry: "Open Containing Folder" hands the
// entry's folder to the desktop, "Move to Trash..." moves the entry into the
// freedesktop trash of a scratch home and takes it out of the scan database,
// the folders above it and the views; a refused or failed move changes
// nothing.
//
// Permissions do not bind root, so as root the read-only-folder case runs
// again in a child process of this program that has dropped to the
// unprivileged user 65534.
#include "window_test_fixture.h"

#include "../scan_invariants.h"
#include "display/display_formats.h"
#include "tree/folder_tree.h"
#include "views/file_folder_list.h"
#include "views/totals_list.h"
#include "widgets/path_text.h"

#include <QDesktopServices>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace quarrion::test {
namespace {

constexpr const char* kTreeVariable = "QUARRION_TEST_READ_ONLY_TREE";

// Receives the URLs the desktop is asked to open (Qt's hook for a scheme).
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// An environment variable set for a while, then put back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (previous_) ::setenv(name_, previous_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// A home folder of its own whose trash is $XDG_DATA_HOME/Trash, with no
// data folder yet (as in a fresh account), and a current folder of its own
// that must stay empty: nothing may land in files/ or info/ below it.
struct ScratchHome {
    TempDir home, current;
    ScopedVariable homeVariable{"HOME", home.path()};
    ScopedVariable dataVariable{"XDG_DATA_HOME", home / "data"};
    std::string previousFolder;
    ScratchHome() {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) previousFolder = buffer;
        if (chdir(current.path().c_str()) != 0) ADD_FAILURE() << "cannot enter " << current.path();
    }
    ~ScratchHome() {
        if (!previousFolder.empty() && chdir(previousFolder.c_str()) != 0) ADD_FAILURE() << "cannot go back";
    }
    std::string trash() const { return home / "data/Trash/"; }
};

bool present(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string withoutSlash(std::string path) {
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string lastName(const std::string& path) {
    const std::string bare = withoutSlash(path);
    return bare.substr(bare.rfind('/') + 1);
}

// Everything the scan database holds: the rows and the stored totals.
std::string databaseSnapshot(Database& db) {
    std::string text;
    for (const char* query : {"SELECT * FROM details ORDER BY idx", "SELECT * FROM extensionTotals ORDER BY 1, 2",
                              "SELECT * FROM ownerTotals ORDER BY 1, 2"}) {
        auto rs = db.query(query);
        for (; !rs.eof(); rs.next()) {
            for (int f = 0; f < rs.fieldCount(); ++f) text += valueText(rs.field(f)) + '\t';
            text += '\n';
        }
        text += "--\n";
    }
    return text;
}

std::int64_t rowSize(Database& db, const std::string& path) {
    return valueInt(db.scalar("SELECT size FROM details WHERE drive || fullPath = ?", {path}));
}

// Drives the window's files list and its context menu.
class ListMenuDriver {
public:
    explicit ListMenuDriver(MainWindow& window) : window_(window) {}

    // Selects and scans (or shows) a folder, with the files list in front.
    void show(const std::string& folder) {
        resultTabs(window_)->setCurrentIndex(ResultTabs::kFilesTab);
        window_.goToPath(folder);  // as bytes: a name need not be UTF-8
        waitForScan(window_);
        QApplication::processEvents();
    }

    // Right-clicks the entry's row: the row is selected and the menu opens.
    bool rightClickRow(const std::string& entryPath) {
        FileFolderList* list = window_.findChild<FileFolderList*>();
        const std::int64_t row = list->rows().find(entryPath);
        if (row < 0) return false;
        const QModelIndex index = list->model()->index(static_cast<int>(row), 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(index).center());
        return listMenu(window_)->isVisible();
    }

    QAction* choice(const char* key) { return listMenuChoice(window_, key); }

    // Right-clicks the row and picks a choice of the menu that opens.
    void choose(const std::string& entryPath, const char* key) {
        ASSERT_TRUE(rightClickRow(entryPath)) << entryPath;
        ASSERT_TRUE(choice(key)->isEnabled()) << entryPath;
        choice(key)->trigger();
        listMenu(window_)->hide();
        QApplication::processEvents();
    }

private:
    MainWindow& window_;
};

// The checks of a move that failed: the reason shown, the entry where it
// was, the database, the trash and the list as they were.
void expectFailedMoveChangesNothing(MainWindow& window, const ProgramFolder& programFolder, MessageRecorder& messages,
                                    const ScratchHome& home, const std::string& folder, const std::string& entryPath,
                                    const std::string& reasonPart) {
    window.show();
    QApplication::processEvents();
    ListMenuDriver driver(window);
    driver.show(folder);
    Database records;
    records.openReadOnly(scanDatabasePath(programFolder));
    const std::string before = databaseSnapshot(records);
    const std::int64_t rowsShown = window.findChild<FileFolderList*>()->rowTotal();
    messages.answers = {true};
    driver.choose(entryPath, "MoveToTrash");
    ASSERT_EQ(messages.errors.size(), 1u) << "the failure is said once";
    const std::string& error = messages.errors.front();
    EXPECT_EQ(error.rfind("Could not move " + displayText(withoutSlash(entryPath)).toStdString() + " to the trash: ", 0),
              0u)
        << error;
    EXPECT_NE(error.find(reasonPart), std::string::npos) << error;
    EXPECT_NE(error.find("Nothing was changed."), std::string::npos) << error;
    EXPECT_TRUE(present(entryPath));
    EXPECT_EQ(databaseSnapshot(records), before);
    EXPECT_EQ(window.findChild<FileFolderList*>()->rowTotal(), rowsShown);
    EXPECT_GE(window.findChild<FileFolderList*>()->rows().find(entryPath), 0);
    EXPECT_TRUE(folderEntries(home.trash() + "files").empty()) << "nothing reached the trash";
    EXPECT_TRUE(folderEntries(home.trash() + "info").empty()) << "no record of it is left";
    EXPECT_TRUE(folderEntries(home.current.path()).empty());
    EXPECT_NE(readFile(programFolder.home("errorLog.txt")).find("\tCould not move " + withoutSlash(entryPath)),
              std::string::npos)
        << "the failure is logged";
}

class EntryActions : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // top/ holds enough files below it for stored totals (big/ too).
        writeFile(top() + "a.txt", std::string(1000, 'a'));
        writeFile(top() + "keep.TXT", std::string(10, 'k'));
        writeFile(top() + "sub/b.txt", std::string(300, 'b'));
        writeFile(top() + "sub/deep/c.jpg", std::string(50, 'c'));
        for (int i = 0; i < 2100; ++i) writeFile(top() + "big/f" + std::to_string(i) + (i % 2 ? ".txt" : ".JPG"), "x");
        ASSERT_TRUE(menuAction("ShowOwners")->isChecked()) << "owners are looked up";
    }
    std::string top() { return files / "top/"; }
    Database& db() { return database().db(); }

    // The files list shows what the database holds for its folder, sizes as
    // the views format them; the item count and the file types list too.
    void expectViewsShowTheDatabase(const std::string& folder) {
        FileFolderList* list = window->findChild<FileFolderList*>();
        EXPECT_EQ(list->rowTotal(), valueInt(db().scalar("SELECT count(*) FROM details WHERE parentFolder = ?", {folder})))
            << folder;
        for (std::int64_t r = 0; r < list->rowTotal(); ++r) {
            const ListRow& row = list->rows().row(r);
            const std::int64_t size = rowSize(db(), row.key);
            EXPECT_EQ(row.cells[1].number, static_cast<double>(size)) << row.key;
            EXPECT_EQ(list->text(r, 1).toStdString(), formatSize(static_cast<double>(size))) << row.key;
        }
        EXPECT_EQ(ratePanel(), QString::number(detailsCount()) + " items.");
        resultTabs(*window)->setCurrentIndex(ResultTabs::kTypesTab);
        QApplication::processEvents();
        const std::vector<GroupTotal> totals = readGroupTotalsOfRows(db(), folder, TotalsGroup::Extension);
        FileTypeList* types = window->findChild<FileTypeList*>();
        EXPECT_EQ(types->rowTotal(), static_cast<std::int64_t>(totals.size())) << folder;
        for (const GroupTotal& total : totals) {
            const std::int64_t row = types->rows().find("KEY_" + total.groupKey);
            ASSERT_GE(row, 0) << total.groupKey;
            EXPECT_EQ(types->rows().row(row).cells[1].number, static_cast<double>(total.totalSize)) << total.groupKey;
        }
        resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
        QApplication::processEvents();
    }

    ScratchHome scratch;
};

TEST_F(EntryActions, TheMenuOffersTheEntryCommandsOnAFileOrFolderRowOnly) {
    ListMenuDriver driver(*window);
    EXPECT_EQ(listMenu(*window)->actions().at(2)->isSeparator(), true);
    EXPECT_EQ(listMenu(*window)->actions().at(3), driver.choice("OpenContainingFolder"));
    EXPECT_EQ(listMenu(*window)->actions().at(4), driver.choice("MoveToTrash"));
    EXPECT_EQ(driver.choice("OpenContainingFolder")->text(), "Open Containing &Folder");
    EXPECT_EQ(driver.choice("MoveToTrash")->text(), "Move to &Trash...");
    driver.show(top());
    for (const std::string& entry : {top() + "a.txt", top() + "sub/"}) {
        ASSERT_TRUE(driver.rightClickRow(entry));
        EXPECT_TRUE(driver.choice("OpenContainingFolder")->isEnabled()) << entry;
        EXPECT_TRUE(driver.choice("MoveToTrash")->isEnabled()) << entry;
        listMenu(*window)->hide();
    }
    // A totals row is no entry; neither is an empty spot of the files list.
    resultTabs(*window)->setCurrentIndex(ResultTabs::kTypesTab);
    QApplication::processEvents();
    QWidget* typeRows = window->findChild<FileTypeList*>()->viewport();
    QTest::mouseClick(typeRows, Qt::RightButton, {}, window->findChild<FileTypeList*>()->visualRect(window->findChild<FileTypeList*>()->model()->index(0, 0)).center());
    ASSERT_TRUE(listMenu(*window)->isVisible());
    EXPECT_FALSE(driver.choice("MoveToTrash")->isEnabled());
    EXPECT_FALSE(driver.choice("OpenContainingFolder")->isEnabled());
    listMenu(*window)->hide();
    chooseListMenu("MoveToTrash");
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    QApplication::processEvents();
    window->findChild<FileFolderList*>()->clearSelection();
    chooseListMenu("MoveToTrash");
    chooseListMenu("OpenContainingFolder");
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(present(top() + "a.txt"));
}

TEST_F(EntryActions, OpenContainingFolderHandsTheEntrysFolderToTheDesktop) {
    const std::string odd = top() + "odd\xff" "dir/";
    writeFile(odd + "inner.txt", "i");
    UrlRecorder desktop;
    ListMenuDriver driver(*window);
    const struct {
        std::string shown, entry, folder;
    } cases[] = {
        {top(), top() + "a.txt", top()},
        {top(), top() + "sub/", top()},
        {odd, odd + "inner.txt", odd},  // a name that is not UTF-8 keeps its bytes
    };
    for (const auto& c : cases) {
        driver.show(c.shown);
        desktop.opened.clear();
        driver.choose(c.entry, "OpenContainingFolder");
        ASSERT_EQ(desktop.opened.size(), 1u) << c.entry;
        const QUrl& url = desktop.opened.front();
        EXPECT_EQ(url.scheme(), "file") << c.entry;
        EXPECT_EQ(url.host(), "") << c.entry;
        EXPECT_EQ(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString(), c.folder)
            << c.entry;
    }
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(present(top() + "a.txt")) << "nothing moved";
}

TEST_F(EntryActions, OpenContainingFolderSaysSoWhenTheDesktopHasNoProgramForIt) {
    std::vector<QString> asked;
    hooks.openFile = [&](const QString& path) {
        asked.push_back(path);
        return false;
    };
    ListMenuDriver driver(*window);
    driver.show(top());
    driver.choose(top() + "a.txt", "OpenContainingFolder");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked.front().toStdString(), top());
    EXPECT_EQ(pathPanel(*window)->text(), QString::fromStdString("No program could open the folder " + top()));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(EntryActions, AMovedEntryGoesToTheTrashAndItsRowsAndSizeLeaveTheDatabaseAndTheViews) {
    ListMenuDriver driver(*window);
    driver.show(top());
    const struct {
        std::string shown;   // the folder whose list holds the entry
        std::string entry;
    } moves[] = {
        {top() + "sub/deep/", top() + "sub/deep/c.jpg"},  // two folders above it in the scan
        {top(), top() + "a.txt"},
        {top(), top() + "big/"},  // a folder with stored totals, and everything in it
        {top(), top() + "sub/"},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.entry);
        driver.show(move.shown);
        const std::int64_t size = rowSize(db(), move.entry);
        const std::int64_t topBefore = rowSize(db(), top());
        messages.questions.clear();
        messages.answers = {true};
        driver.choose(move.entry, "MoveToTrash");

        ASSERT_EQ(messages.questions.size(), 1u);
        const std::string& question = messages.questions.front();
        EXPECT_NE(question.find(withoutSlash(move.entry)), std::string::npos) << question;
        EXPECT_NE(question.find("(" + formatSize(static_cast<double>(size)) + ")"), std::string::npos) << question;
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();

        // In the trash: the entry under files/, its record under info/.
        const std::string name = lastName(move.entry);
        EXPECT_FALSE(present(move.entry));
        EXPECT_TRUE(present(scratch.trash() + "files/" + name));
        const std::string record = readFile(scratch.trash() + "info/" + name + ".trashinfo");
        EXPECT_NE(record.find("Path=" + withoutSlash(move.entry) + "\n"), std::string::npos) << record;
        EXPECT_TRUE(folderEntries(scratch.current.path()).empty());

        EXPECT_EQ(valueInt(db().scalar("SELECT count(*) FROM details WHERE drive || fullPath >= ? AND "
                                       "drive || fullPath < ?",
                                       {move.entry, prefixUpperBound(move.entry)})),
                  0)
            << "no row of the entry or below it";
        EXPECT_EQ(rowSize(db(), top()), topBefore - size);
        expectEveryFolderIsTheSumOfItsRows(db());
        expectStoredTotalsEqualTheRows(db(), top(), "after moving " + move.entry);
        EXPECT_EQ(window->findChild<FileFolderList*>()->rows().find(move.entry), -1);
        expectViewsShowTheDatabase(move.shown);
        if (move.entry.back() == '/') {
            EXPECT_EQ(findNode(folderTree(*window), move.entry), nullptr) << "its tree node goes";
        }
        // The folders above show their new sizes.
        driver.show(top());
        expectViewsShowTheDatabase(top());
    }
    EXPECT_EQ(rowSize(db(), top()), 10) << "keep.TXT is all that is left";
    // Each move is written to the log as an event: number 0, no error.
    const std::string log = readFile(folder.home("errorLog.txt"));
    for (const auto& move : moves)
        EXPECT_NE(log.find("0\tMoved to the trash: " + move.entry + " ("), std::string::npos) << log;
}

TEST_F(EntryActions, NoToTheQuestionMovesNothing) {
    ListMenuDriver driver(*window);
    driver.show(top());
    const std::string before = databaseSnapshot(db());
    messages.answers = {false};
    driver.choose(top() + "sub/", "MoveToTrash");
    EXPECT_EQ(messages.questions.size(), 1u);
    EXPECT_NE(messages.questions.front().find("the folder " + top() + "sub and everything in it"), std::string::npos)
        << messages.questions.front();
    EXPECT_TRUE(present(top() + "sub/deep/c.jpg"));
    EXPECT_EQ(databaseSnapshot(db()), before);
    EXPECT_GE(window->findChild<FileFolderList*>()->rows().find(top() + "sub/"), 0);
}

TEST_F(EntryActions, AMoveIsRefusedWhileAScanRuns) {
    ListMenuDriver driver(*window);
    // sub/ is recorded, top/ not yet: the walk of top/ must open it.
    driver.show(top() + "sub/");
    bool ran = false;
    duringNextScan(*window, walkOptions, [&] {
        ran = true;
        ASSERT_TRUE(driver.rightClickRow(top() + "sub/"));
        messages.answers = {true};
        driver.choice("MoveToTrash")->trigger();
        listMenu(*window)->hide();
    });
    driver.show(top());
    ASSERT_TRUE(ran);
    EXPECT_TRUE(messages.questions.empty()) << "not even asked";
    EXPECT_EQ(messages.messages,
              (std::vector<std::string>{"A scan is running.  Nothing can be moved to the trash until it has ended."}));
    EXPECT_TRUE(present(top() + "sub/deep/c.jpg"));
    EXPECT_FALSE(present(scratch.trash() + "files/sub"));
    EXPECT_GT(rowSize(db(), top() + "sub/"), 0);
}

TEST_F(EntryActions, AnEntryOnAnotherDeviceWithoutATrashStaysAndChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    const std::string device = files / "device/";
    makeDir(device);
    if (!enterPrivateMountNamespace() || mount("tmpfs", device.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount here";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{device};
    // The device's own trash cannot be made: a file holds its name.
    writeFile(device + ".Trash-" + std::to_string(getuid()), "");
    writeFile(device + "movie.bin", std::string(5000, 'm'));
    expectFailedMoveChangesNothing(*window, folder, messages, scratch, device, device + "movie.bin", "another device");
}

TEST_F(EntryActions, AnEntryWhoseNameIsNotUtf8StaysAndNoOtherEntryGoesInItsPlace) {
    // The trash takes names as text: this name would turn into the other.
    const std::string names = files / "names/";
    writeFile(names + "bad\xff.txt", "raw bytes");
    writeFile(names + "bad\xef\xbf\xbd.txt", "the look-alike");
    expectFailedMoveChangesNothing(*window, folder, messages, scratch, names, names + "bad\xff.txt", "not valid UTF-8");
    EXPECT_EQ(readFile(names + "bad\xef\xbf\xbd.txt"), "the look-alike");
}

TEST(EntryActionsAsUser, AnEntryInAFolderTheUserMayNotChangeStaysAndChangesNothing) {
    TempDir tree;
    TempDir quarrionHome;
    writeFile(tree / "locked/report.pdf", std::string(700, 'r'));
    chmod((tree / "locked").c_str(), 0555);
    if (geteuid() != 0) {
        ::setenv("QUARRION_HOME", quarrionHome.path().c_str(), 1);
        ScratchHome home;
        MessageRecorder messages;
        const ProgramFolder folder{buildDir(), quarrionHome.path()};
        MainWindow window(folder, {&messages});
        expectFailedMoveChangesNothing(window, folder, messages, home, tree / "locked/", tree / "locked/report.pdf",
                                       "Permission denied");
        return;
    }
    // The unprivileged child must reach the tree, its home and the template.
    chmod(tree.path().c_str(), 0755);
    chmod(quarrionHome.path().c_str(), 0777);
    const ProcessResult child = runProcess(
        {selfPath(), "--gtest_also_run_disabled_tests",
         "--gtest_filter=DISABLED_EntryActionsChild.*"},
        {std::string(kTreeVariable) + "=" + tree.path(), std::string(kUidVariable) + "=" + std::to_string(unprivilegedUid()),
         "QUARRION_HOME=" + quarrionHome.path(), "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(child.status, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out << child.err;
}

// Runs only inside the child started above (disabled in a normal run).
TEST(DISABLED_EntryActionsChild, RefusesTheMoveOutOfTheReadOnlyFolder) {
    const char* tree = std::getenv(kTreeVariable);
    if (!tree) GTEST_SKIP() << "runs only as the unprivileged child";
    ASSERT_EQ(geteuid(), unprivilegedUid());
    ScratchHome home;
    MessageRecorder messages;
    const ProgramFolder folder{buildDir(), std::getenv("QUARRION_HOME")};
    MainWindow window(folder, {&messages});
    expectFailedMoveChangesNothing(window, folder, messages, home, std::string(tree) + "locked/",
                                   std::string(tree) + "locked/report.pdf", "Permission denied");
}

}  // namespace
}  // namespace quarrion::test

int main(int argc, char** argv) {
    if (!quarrion::test::dropPrivilegesIfAsked()) return 3;
    return quarrion::test::runWindowTests(argc, argv);
}

#include "views_entry_actions_test.moc"
