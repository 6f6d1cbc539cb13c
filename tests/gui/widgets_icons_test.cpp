// Desktop icons: one stored image per distinct icon, and the fill of visible list rows.

#include "../test_support.h"
#include "app/command_hooks.h"
#include "views/list_icons.h"
#include "views/result_list.h"
#include "widgets/icons.h"
#include "widgets/name_icon_provider.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include <string>

namespace quarrion {
namespace {

using test::TempDir;
using test::makeDir;
using test::writeFile;

// Position 0 means no icon and position 1 is the application's picture, so the first icon fetched
// for a path lands at 2. That is why later tests ask for more than 1.
TEST(ShellIcons, ANonPathGivesNoIcon) {
    IconStore store;
    EXPECT_EQ(getIcon("ROOT", store), 0);
    EXPECT_EQ(getIcon("", store), 0);
    EXPECT_EQ(getIcon("relative.txt", store), 0);
    EXPECT_EQ(store.count(), 1);  // only the application's picture
}

TEST(ShellIcons, APathNotOnDiskGetsTheIconOfItsName) {
    // A loaded scan of another machine: its rows name what this disk lacks.
    TempDir dir;
    writeFile(dir / "here.txt", "x");
    writeFile(dir / "here.png", "x");
    makeDir(dir / "folder");
    IconStore store;
    const struct {
        std::string missing, present;
        int flags;
    } cases[] = {
        {"/srv/elsewhere/notes.txt", dir / "here.txt", 0},
        {"/srv/elsewhere/photo.PNG", dir / "here.png", 0},
        {"/srv/elsewhere/data/", dir / "folder/", 0},
        {"/srv/elsewhere/data/", dir / "folder/", kOpenIconFlag},
    };
    // Each pair runs through the same store, so equal positions mean one shared image. A missing
    // path can be told only by its spelling: the trailing slash marks a folder, and photo.PNG must
    // match here.png, so the case of the extension does not count.
    for (const auto& c : cases) {
        const int icon = getIcon(c.missing, store, c.flags);
        // Without this check, two failed lookups would pass the comparison below as 0 == 0.
        EXPECT_GT(icon, 1) << c.missing;
        EXPECT_EQ(icon, getIcon(c.present, store, c.flags)) << c.missing;
    }
}

// Sets a file's access time a day before its change, where even a relatime
// mount records the next read.
std::int64_t ageAccessTime(const std::string& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) ADD_FAILURE() << path;
    // The first entry is the access time, the second the change time, which is written back as it
    // was. A file changed at second 1000000 gets access time 913600, since a day has 86400
    // seconds.
    const struct timespec times[2] = {{info.st_mtim.tv_sec - 86400, 0}, info.st_mtim};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) ADD_FAILURE() << path;
    return info.st_mtim.tv_sec - 86400;
}

// Whole seconds are enough for comparing with ageAccessTime, which sets the nanoseconds to 0 and a
// time a full day back. Calling stat does not itself count as a read.
std::int64_t accessTime(const std::string& path) {
    struct stat info{};
    ::stat(path.c_str(), &info);
    return info.st_atim.tv_sec;
}

// Names whose extension tells a reader nothing, with content a reader would look at.
const char* const kUntoldNames[] = {"README", "image.iso", "blob.bin", "data.json", "archive"};

TEST(ShellIcons, ShowingAFileNeverReadsIt) {
    TempDir dir;
    // The script line at the start gives a lookup by content something to recognise. Writing comes
    // first, because the ageing below works from the change time this leaves.
    for (const char* name : kUntoldNames) writeFile(dir / name, "#!/bin/sh\necho hello\n" + std::string(4096, 'x'));
    for (const char* name : kUntoldNames) {
        const std::string path = dir / name;
        const std::int64_t aged = ageAccessTime(path);
        // A fresh store for each name keeps an icon found for an earlier file from answering for
        // this one.
        IconStore store;
        EXPECT_GT(getIcon(path, store), 1) << name;
        EXPECT_EQ(accessTime(path), aged) << name << " was read";
    }
}

TEST(DialogIcons, TellEntriesByNameWithoutReadingThem) {
    TempDir dir;
    for (const char* name : kUntoldNames) writeFile(dir / name, "#!/bin/sh\necho hello\n" + std::string(4096, 'x'));
    makeDir(dir / "folder");
    NameIconProvider provider;
    for (const char* name : kUntoldNames) {
        const std::string path = dir / name;
        const std::int64_t aged = ageAccessTime(path);
        const QFileInfo info(QString::fromStdString(path));
        EXPECT_FALSE(provider.icon(info).isNull()) << name;
        EXPECT_FALSE(provider.type(info).isEmpty()) << name;
        EXPECT_EQ(accessTime(path), aged) << name << " was read";
    }
    const QFileInfo folder(QString::fromStdString(dir / "folder"));
    // Equal cache keys mean both icons share the same data, so the provider must hand out the very
    // icon iconOfName keeps for folders, not a lookalike.
    EXPECT_EQ(provider.icon(folder).cacheKey(), iconOfName(QString(), true).cacheKey());
    // Comparing with Qt's own provider keeps the check independent of how Qt words the type of a
    // folder.
    EXPECT_EQ(provider.type(folder), QAbstractFileIconProvider().type(folder));
}

TEST(DialogIcons, AFifoWithoutWriterDoesNotHoldTheDialog) {
    // Reading it would wait for a writer, as /proc/kmsg waits for the kernel.
    TempDir dir;
    const std::string fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A thread of its own is needed for the timed wait: a deferred task would start only at get()
    // and would block the test there.
    auto told = std::async(std::launch::async, [&] {
        NameIconProvider provider;
        const QFileInfo info(QString::fromStdString(fifo));
        return !provider.icon(info).isNull() && !provider.type(info).isEmpty();
    });
    const bool returned = told.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!returned) {
        // Let the stuck reader go, so the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // With no reader on the pipe, a non-blocking open for writing fails at once, so there may
        // be nothing to close. When it succeeds, the reader's blocked open returns, and closing
        // gives it end of file.
        if (writer >= 0) ::close(writer);
    }
    // A failed assertion leaves the test here, and the destructor of the future then waits for the
    // thread. The reader must therefore have been released before this line.
    ASSERT_TRUE(returned);
    EXPECT_TRUE(told.get());
}

TEST(DialogIcons, TheSaveAndOpenDialogsTellIconsByName) {
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "open");
        bool byName = false;
        // Queued before the dialog exists, this runs inside the dialog's own event loop, while the
        // choose call below is still blocked. The captured locals therefore outlive it.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            byName = dynamic_cast<const NameIconProvider*>(dialog->iconProvider()) != nullptr;
            // Rejecting ends the modal loop, which lets the choose call return with an empty path.
            dialog->reject();
        });
        CommandHooks hooks;
        if (save) {
            QString folder;
            EXPECT_TRUE(chooseSaveFile(hooks, nullptr, {"Save", "All Files (*)", "x.txt"}, folder).path.isEmpty());
        } else {
            EXPECT_TRUE(chooseOpenFile(hooks, nullptr, {"Open", "All Files (*)", QString()}).isEmpty());
        }
        EXPECT_TRUE(byName);
    }
}

TEST(ShellIcons, FilesOfOneTypeShareOneStoredImage) {
    TempDir dir;
    writeFile(dir / "a.txt", "one");
    writeFile(dir / "b.txt", "two");
    writeFile(dir / "c.png", "\x89PNG\r\n\x1a\n");
    IconStore store;
    int before = store.count();
    int a = getIcon(dir / "a.txt", store);
    int b = getIcon(dir / "b.txt", store);
    EXPECT_GT(a, 1);
    EXPECT_EQ(a, b);
    // Two text files add one image, so the count goes from 1 to 2. The picture below brings it to
    // 3.
    EXPECT_EQ(store.count(), before + 1);
    EXPECT_TRUE(store.key(a).startsWith("ICON"));
    EXPECT_FALSE(store.image(a).isNull());
    int picture = getIcon(dir / "c.png", store);
    EXPECT_NE(picture, a);
    EXPECT_EQ(store.count(), before + 2);
}

TEST(ShellIcons, TheOpenFolderHasItsOwnIcon) {
    TempDir dir;
    makeDir(dir / "folder");
    IconStore store;
    int closed = getIcon(dir / "folder/", store, 0);
    int open = getIcon(dir / "folder/", store, kOpenIconFlag);
    EXPECT_GT(closed, 1);
    EXPECT_GT(open, 1);
    EXPECT_NE(closed, open);
    EXPECT_NE(store.key(closed), store.key(open));
    // Files have no open variant.
    writeFile(dir / "x.txt", "x");
    EXPECT_EQ(getIcon(dir / "x.txt", store, 0), getIcon(dir / "x.txt", store, kOpenIconFlag));
}

TEST(ShellIcons, TheRootFolderShowsADrive) {
    IconStore store;
    TempDir dir;
    makeDir(dir / "plain");
    EXPECT_NE(getIcon("/", store), getIcon(dir / "plain/", store));
}

TEST(ShellIcons, AListedFolderGetsTheIconTheDiskWouldGiveItWithoutBeingLookedAt) {
    TempDir dir;
    makeDir(dir / "plain");
    IconStore store;
    // A mount point (the root folder) and a plain folder, closed and open.
    for (const std::string& key : {std::string("/"), dir / "plain/"})
        for (int flags : {0, kOpenIconFlag})
            EXPECT_EQ(store.key(getListedFolderIcon(key, store, flags)), store.key(getIcon(key, store, flags)))
                << key << " " << flags;
}

// Positions follow the order of lookups: the folder comes first in one store and pushes the text
// icon past 2, while in the other the text icon is 2. Only keys can be compared across stores.
TEST(ShellIcons, EachStoreKeepsItsOwnPositionsUnderTheSameKeys) {
    TempDir dir;
    writeFile(dir / "a.txt", "x");
    makeDir(dir / "f");
    IconStore first;
    IconStore second;
    int folderInFirst = getIcon(dir / "f/", first);
    int textInFirst = getIcon(dir / "a.txt", first);
    int textInSecond = getIcon(dir / "a.txt", second);
    EXPECT_EQ(textInSecond, 2);  // the first shell icon of this store
    EXPECT_NE(folderInFirst, textInFirst);
    EXPECT_EQ(first.key(textInFirst), second.key(textInSecond));
}

TEST(ShellIcons, ALinkShowsItsTargetsIcon) {
    TempDir dir;
    writeFile(dir / "a.txt", "x");
    ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "link").c_str()), 0);
    IconStore store;
    // The link's own name has no extension, so a text icon can come only from following it to
    // a.txt.
    EXPECT_EQ(getIcon(dir / "link", store), getIcon(dir / "a.txt", store));
}

// A shown result list of rows keyed by file paths.
class ListIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "a.txt", "x");
        // At 200 pixels high the list shows just a small part of 1000 rows, which the visibility
        // tests rely on.
        list.resize(300, 200);
        list.show();
        store = new IconStore(&list);
    }

    // All rows share one path and so one stored image, however many are added. Their text is the
    // row number.
    void addRows(int count, const std::string& path) {
        std::vector<ListRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({path, RowKind::Group, {{QString::number(i), std::nullopt}}, {}});
        list.rows().append(std::move(rows));
    }

    bool hasIcon(std::int64_t row) { return !list.rows().row(row).icon.isNull(); }

    TempDir dir;
    // These stay above the list because members are built in order of declaration and its
    // constructor takes both.
    int sortColumn = 0, sortOrder = 0;
    ResultList list{{{QStringLiteral("Name"), ColumnKind::Text, 2000}}, sortColumn, sortOrder};
    IconStore* store = nullptr;
};

TEST_F(ListIconsTest, OnlyVisibleRowsGetIcons) {
    addRows(1000, dir / "a.txt");
    QApplication::processEvents();  // the view lays out its rows
    giveVisibleRowsIcons(list, *store);
    EXPECT_TRUE(hasIcon(0));
    EXPECT_FALSE(hasIcon(999));
    EXPECT_EQ(store->count(), 2);  // application picture + one text icon

    list.scrollTo(list.rows().index(999, 0));
    QApplication::processEvents();  // the view lays out the scroll
    giveVisibleRowsIcons(list, *store);
    EXPECT_TRUE(hasIcon(999));
    // Jumping to the end never brings the middle into view. Rows are filled for where the list
    // stands at the call, not for what was scrolled past.
    EXPECT_FALSE(hasIcon(500));
}

TEST_F(ListIconsTest, RowsWithoutDesktopIconShowTheApplicationPicture) {
    addRows(3, "ROOT");
    QApplication::processEvents();
    giveVisibleRowsIcons(list, *store);
    // "ROOT" is no path, so getIcon gives 0 for it, and the row takes the picture at position 1
    // instead of staying without an icon.
    EXPECT_EQ(list.rows().row(0).icon.cacheKey(), store->image(1).cacheKey());
}

TEST_F(ListIconsTest, AnEmptyListIsLeftAlone) {
    giveVisibleRowsIcons(list, *store);
    EXPECT_EQ(store->count(), 1);
}

TEST_F(ListIconsTest, TheTimerFillsNewRowsWithinItsTicks) {
    // Started while the list is still empty, the timer has to find the rows on a later tick, as
    // nothing here calls giveVisibleRowsIcons.
    new ResultListIconTimer(&list);
    addRows(5, dir / "a.txt");
    // The wait keeps the event loop running so the timer can fire, and ends as soon as the last of
    // the five rows has its icon, or after 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasIcon(4); }, 2000));
}

}  // namespace
}  // namespace quarrion
