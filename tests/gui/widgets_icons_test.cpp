// Desktop icons: one stored image per distinct icon, and the fill of visible list rows.

#include "../test_support.h"
#include "views/list_icons.h"
#include "views/result_list.h"
#include "widgets/icons.h"

#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <string>

namespace quarrion {
namespace {

using test::TempDir;
using test::makeDir;
using test::writeFile;

// Position 0 stands for no icon, and asking for one that does not exist adds nothing to the store,
// whether the path is missing, empty or no path at all.
TEST(ShellIcons, NothingOnDiskGivesNoIcon) {
    TempDir dir;
    IconStore store;
    EXPECT_EQ(getIcon(dir / "missing.txt", store), 0);
    EXPECT_EQ(getIcon("ROOT", store), 0);
    EXPECT_EQ(getIcon("", store), 0);
    EXPECT_EQ(store.count(), 1);  // only the application's picture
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
    // Position 1 is the application's picture, so a real icon has to come after it.
    EXPECT_GT(a, 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(store.count(), before + 1);
    EXPECT_TRUE(store.key(a).startsWith("ICON"));
    EXPECT_FALSE(store.image(a).isNull());
    int picture = getIcon(dir / "c.png", store);
    EXPECT_NE(picture, a);
    // Two text files and one picture add two images in total, since a.txt and b.txt share theirs.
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
    // Different keys keep the two states from being taken for one stored image.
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

TEST(ShellIcons, EachStoreKeepsItsOwnPositionsUnderTheSameKeys) {
    TempDir dir;
    writeFile(dir / "a.txt", "x");
    makeDir(dir / "f");
    IconStore first;
    IconStore second;
    // The folder is asked for first in one store only, so the same text icon gets a later position
    // there than in the other. Positions must therefore not be carried from store to store, while
    // keys may be compared.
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
    // The link's own name has no extension, so the text icon can only come from the file it points
    // to.
    ASSERT_EQ(::symlink((dir / "a.txt").c_str(), (dir / "link").c_str()), 0);
    IconStore store;
    EXPECT_EQ(getIcon(dir / "link", store), getIcon(dir / "a.txt", store));
}

// A shown result list of rows keyed by file paths.
class ListIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "a.txt", "x");
        list.resize(300, 200);
        // The list must be shown for its rows to be laid out, and at a height of 200 only a few of
        // 1000 can be visible.
        list.show();
        store = new IconStore(&list);
    }

    // All rows get the same path and differ only in their number, so however many are filled, they
    // need one stored icon.
    void addRows(int count, const std::string& path) {
        std::vector<ListRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back({path, RowKind::Group, {{QString::number(i), std::nullopt}}, {}});
        list.rows().append(std::move(rows));
    }

    bool hasIcon(std::int64_t row) { return !list.rows().row(row).icon.isNull(); }

    TempDir dir;
    // Declared before the list because members are initialised in this order and the list's
    // initialiser uses both.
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
    // The jump to the end passes over the middle, and rows that were not visible at either call
    // stay without an icon.
    EXPECT_FALSE(hasIcon(500));
}

TEST_F(ListIconsTest, RowsWithoutDesktopIconShowTheApplicationPicture) {
    addRows(3, dir / "gone.txt");
    QApplication::processEvents();
    giveVisibleRowsIcons(list, *store);
    // Equal cache keys show that the row uses the stored picture itself and not a separate one
    // that looks alike.
    EXPECT_EQ(list.rows().row(0).icon.cacheKey(), store->image(1).cacheKey());
}

TEST_F(ListIconsTest, AnEmptyListIsLeftAlone) {
    giveVisibleRowsIcons(list, *store);
    EXPECT_EQ(store->count(), 1);
}

TEST_F(ListIconsTest, TheTimerFillsNewRowsWithinItsTicks) {
    // The timer is created while the list is still empty, so the rows added next can only be
    // filled by a later tick.
    new ResultListIconTimer(&list);
    addRows(5, dir / "a.txt");
    EXPECT_TRUE(QTest::qWaitFor([&] { return hasIcon(4); }, 2000));
}

}  // namespace
}  // namespace quarrion
