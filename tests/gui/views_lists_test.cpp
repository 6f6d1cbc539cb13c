// The result lists on their own: the files-and-folders list and the type and
// owner totals over a real scan database, with sorting as a user clicks it.

#include "display/display_formats.h"
#include "settings/settings.h"
#include "views/file_folder_list.h"
#include "views/totals_list.h"

#include "../scan_db_fixture.h"
#include "list_rows.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace quarrion {
namespace {

using test::column;
using test::rowTexts;
using test::ScanDbFixture;

// Turns a local date and time into seconds since 1970, so the expected texts hold in any time
// zone. tm counts years from 1900 and months from 0: March 2006 becomes 106 and 2. The -1 lets
// mktime work out whether daylight saving time applies.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
    t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second, t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

// A files list over a scan database that each test fills itself. The database, the settings and
// the message recorder are declared before the list because its constructor receives them.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override { setCurrentNumberFormat(numberFormatOfLocale("C")); }
    ScanDbFixture v;
    Settings settings;
    test::MessageRecorder messages;
    FileFolderList list{v.database, settings, messages};
};

TEST_F(FileListTest, ShowsTheFolderEntriesWithTheirFiveColumns) {
    const std::int64_t when = localTime(2006, 3, 7, 13, 5, 9);
    // 1536 bytes are 1.5 times 1024 and show as "1.5 Kb". The access time is 60 seconds later, so
    // swapped date columns would be noticed.
    v.add({"/d/report.pdf", 1536, "host\\ann", when, when + 60, {}});
    v.folder("/d/Music/", 1048576);
    v.file("/d/Music/song.mp3", 1048576);  // one level down: not listed
    list.updateFolder("/d/");
    ASSERT_EQ(list.rowTotal(), 2);
    // Name, Size, Owner, Modified, Accessed, and the Before and Change of a
    // comparison (hidden, empty).
    EXPECT_EQ(rowTexts(list, 0),
              (QStringList{"report.pdf", "1.5 Kb", "host\\ann", "03/07/2006 01:05:09 PM", "03/07/2006 01:06:09 PM",
                           "", ""}));
    // The key is the full path, while the first column shows only the name.
    EXPECT_EQ(list.rows().row(0).key, "/d/report.pdf");
    EXPECT_EQ(list.rows().row(0).kind, RowKind::File);
    // A folder's name has no trailing "/"; a time not recorded shows nothing.
    EXPECT_EQ(rowTexts(list, 1), (QStringList{"Music", "1.0 Mb", "", "", "", "", ""}));
    EXPECT_EQ(list.rows().row(1).kind, RowKind::Folder);
    const QStringList headers = {"Name", "Size", "Owner", "Modified", "Accessed"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(list.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
}

TEST_F(FileListTest, ARefreshDuringAScanAppendsOnlyTheNewRows) {
    v.file("/d/a", 1);
    v.file("/d/b", 2);
    list.updateFolder("/d/");
    EXPECT_EQ(list.refreshState().rowsShown, 2);
    v.file("/d/c", 3);
    // Recorded after the first refresh as well, but in another folder, so it must not be taken for
    // a new row of this one.
    v.file("/elsewhere/x", 3);
    // The spies are attached after the first fill and therefore count only what later refreshes
    // do.
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);
    list.updateFolder("/d/");
    ASSERT_EQ(inserted.count(), 1);
    // The signal's arguments are the parent, the first row and the last row. Both rows are 2, so
    // only the third row was added. The absent reset below shows that the two old rows were not
    // rebuilt.
    EXPECT_EQ(inserted[0][1].toInt(), 2);
    EXPECT_EQ(inserted[0][2].toInt(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(column(list, 0), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(list.refreshState().rowsShown, 3);
    list.updateFolder("/d/");  // nothing new
    EXPECT_EQ(list.rowTotal(), 3);
    EXPECT_EQ(inserted.count(), 1);
}

TEST_F(FileListTest, AnotherFolderStartsAfreshAndTheRootChangesNothing) {
    v.file("/d/a", 1);
    v.file("/e/b", 2);
    list.updateFolder("/d/");
    // Neither "ROOT" nor an empty key names a folder with entries to list, so both calls leave the
    // rows of "/d/" on screen.
    list.updateFolder("ROOT");
    list.updateFolder("");
    EXPECT_EQ(column(list, 0), QStringList{"a"});
    list.updateFolder("/e/");
    EXPECT_EQ(column(list, 0), QStringList{"b"});
    EXPECT_EQ(list.refreshState().folderKey, "/e/");
}

TEST_F(FileListTest, AFolderForgottenAndRecordedAgainShowsItsNewRowsOnce) {
    v.file("/d/a", 1);
    v.file("/d/b", 1);
    list.updateFolder("/d/");
    v.database.forgetFolder("/d/");
    v.file("/d/a", 5);
    // The folder key stays the same, so the list has to be told to start again. Without this it
    // would keep rows that the database has forgotten, as the test of rows updated in place shows
    // with its "b".
    list.resetRefreshState();
    list.updateFolder("/d/");
    ASSERT_EQ(list.rowTotal(), 1);
    EXPECT_EQ(list.text(0, 1), "5 bytes");
}

TEST_F(FileListTest, SizesSortByTheirNumberAndKeepTheirTexts) {
    v.file("/d/big", 1048576);
    v.file("/d/small", 999);
    v.file("/d/mid", 1000);
    list.updateFolder("/d/");
    list.clickHeader(1);
    // Sorted as texts, "1,000 bytes" would come first and "999 bytes" last. The order follows the
    // byte counts 999, 1000 and 1048576.
    EXPECT_EQ(column(list, 1), (QStringList{"999 bytes", "1,000 bytes", "1.0 Mb"}));
    EXPECT_EQ(settings.filesListSortColumn, 1);
    EXPECT_EQ(settings.filesListSortOrder, 0);
    EXPECT_EQ(list.header()->sortIndicatorSection(), 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // A second click on the same header turns the order round: the saved value goes from 0,
    // ascending, to 1, descending.
    list.clickHeader(1);
    EXPECT_EQ(column(list, 1), (QStringList{"1.0 Mb", "1,000 bytes", "999 bytes"}));
    EXPECT_EQ(settings.filesListSortOrder, 1);
    EXPECT_EQ(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);
    list.clickHeader(0);  // another header starts ascending
    EXPECT_EQ(column(list, 0), (QStringList{"big", "mid", "small"}));
    EXPECT_EQ(settings.filesListSortColumn, 0);
    EXPECT_EQ(settings.filesListSortOrder, 0);
}

TEST_F(FileListTest, DatesSortByTimeAcrossTheYearEnd) {
    const std::int64_t late2005 = localTime(2005, 12, 31, 23, 59, 59);
    const std::int64_t new2006 = localTime(2006, 1, 1, 0, 0, 0);
    v.add({"/d/new", 1, {}, new2006, new2006, {}});
    v.add({"/d/old", 1, {}, late2005, late2005, {}});
    list.updateFolder("/d/");
    list.clickHeader(3);
    // As text, "01/01/2006" would come before "12/31/2005". The two times are one second apart and
    // sort by their number.
    EXPECT_EQ(column(list, 3), (QStringList{"12/31/2005 11:59:59 PM", "01/01/2006 12:00:00 AM"}));
    list.clickHeader(3);
    EXPECT_EQ(column(list, 0), (QStringList{"new", "old"}));
    list.clickHeader(4);
    EXPECT_EQ(column(list, 0), (QStringList{"old", "new"}));
}

TEST_F(FileListTest, TheSavedSortSelectsTheFirstRow) {
    v.file("/d/a", 10);
    v.file("/d/b", 20);
    list.updateFolder("/d/");
    // The saved sort is written directly into the settings, without a click, as if it came from an
    // earlier session.
    settings.filesListSortColumn = 1;
    settings.filesListSortOrder = 1;
    list.sortBySavedColumn(true);
    EXPECT_EQ(column(list, 0), (QStringList{"b", "a"}));
    // The first row counts after sorting: that is "b" with 20 bytes, which was the second row
    // before.
    EXPECT_EQ(list.currentIndex().row(), 0);
    EXPECT_TRUE(list.selectionModel()->isRowSelected(0, {}));
}

TEST_F(FileListTest, SortingAnEmptyListSelectsNothing) {
    // The click is saved even though there is nothing to sort, so the choice is there for later
    // rows.
    list.clickHeader(2);
    EXPECT_EQ(settings.filesListSortColumn, 2);
    EXPECT_EQ(settings.filesListSortOrder, 0);
    list.sortBySavedColumn(true);
    EXPECT_FALSE(list.currentIndex().isValid());
}

TEST_F(FileListTest, RowsAddedWhileSortedTakeTheirPlaces) {
    v.file("/d/a", 10);
    v.file("/d/b", 30);
    list.updateFolder("/d/");
    sortResultList(list, 1, 0, false);
    v.file("/d/c", 20);
    list.updateFolder("/d/");
    // The new file of 20 bytes goes between those of 10 and 30, without another call to sort.
    EXPECT_EQ(column(list, 0), (QStringList{"a", "c", "b"}));
    list.rows().setSorted(false);  // as during a scan: rows keep coming at the end
    v.file("/d/d", 1);
    list.updateFolder("/d/");
    // With one byte "d" would come first in a sorted list. It stands last because sorting is
    // switched off, and the rows already there keep their places.
    EXPECT_EQ(column(list, 0), (QStringList{"a", "c", "b", "d"}));
}

TEST_F(FileListTest, ADoubleClickOpensFilesAndSelectsFolders) {
    v.folder("/d/sub/", 1);
    // The byte E9 alone is not valid UTF-8. File names on disk can hold such bytes, so the path
    // has to reach the opener unchanged.
    v.file("/d/caf\xE9.txt", 1);
    list.updateFolder("/d/");
    std::vector<std::string> opened;
    list.setFileOpener([&](const std::string& path) { opened.push_back(path); });
    QSignalSpy folders(&list, &FileFolderList::folderActivated);
    list.openCurrentRow();  // nothing selected
    EXPECT_EQ(folders.count(), 0);
    list.setCurrentIndex(list.model()->index(0, 0));
    list.openCurrentRow();
    ASSERT_EQ(folders.count(), 1);
    // The folder goes out as raw bytes with its trailing "/", the form that updateFolder() takes.
    EXPECT_EQ(folders[0][0].toByteArray(), QByteArray("/d/sub/"));
    list.setCurrentIndex(list.model()->index(1, 0));
    list.openCurrentRow();
    EXPECT_EQ(opened, std::vector<std::string>{"/d/caf\xE9.txt"});  // byte-exact
    // Only the shown text is altered: the invalid byte appears as the replacement character
    // U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(list.text(1, 0), QString::fromUtf8("caf\xEF\xBF\xBD.txt"));
}

TEST_F(FileListTest, RowsAreFoundByKey) {
    v.file("/d/a", 1);
    v.file("/d/b", 2);
    list.updateFolder("/d/");
    EXPECT_EQ(list.rows().find("/d/b"), 1);
    // An unknown key gives -1, which callers have to check before they use the result as a row.
    EXPECT_EQ(list.rows().find("/d/missing"), -1);
}

TEST_F(FileListTest, ARowUpdatedInPlaceIsSortedAgainByTheSameColumn) {
    v.file("/d/a", 10);
    v.file("/d/b", 30);
    v.file("/e/x", 1);  // keeps the row numbers growing past the forgotten rows
    list.updateFolder("/d/");
    sortResultList(list, 1, 0, false);
    EXPECT_EQ(column(list, 0), (QStringList{"a", "b"}));
    v.database.forgetFolder("/d/");
    v.file("/d/a", 50);  // recorded again, now the larger
    // There was no resetRefreshState() before this, so the row of "a" is updated from 10 to 50
    // bytes and the forgotten "b" stays.
    list.updateFolder("/d/");
    // The same column and order as before. The call must still sort again, because a value has
    // changed since the last time.
    sortResultList(list, 1, 0, false);
    EXPECT_EQ(column(list, 0), (QStringList{"b", "a"}));
    EXPECT_EQ(column(list, 1), (QStringList{"30 bytes", "50 bytes"}));
}

// Drops the fraction and writes the number in base 16, so 255 becomes "ff". The result differs
// from the cell's own text, which shows that the formatter was used.
QString formatAsHex(double number) { return QString::number(static_cast<int>(number), 16); }

TEST(ResultListColumns, AFormattedColumnShowsItsNumbersAndTheTextOfCellsWithout) {
    int sortColumn = 1, sortOrder = 0;
    ResultList list({{"Name", ColumnKind::Text, 1000}, {"Value", ColumnKind::Number, 1000, formatAsHex}}, sortColumn,
                    sortOrder);
    ListRow withNumber, without;
    withNumber.key = "a";
    // When a cell of a formatted column has a number, the formatter makes the text and "ignored"
    // is never shown. The cell without a number below falls back to its own "n/a".
    withNumber.cells = {{"a", std::nullopt}, {"ignored", 255.0}};
    without.key = "b";
    without.cells = {{"b", std::nullopt}, {"n/a", std::nullopt}};
    list.rows().append({withNumber, without});
    EXPECT_EQ(rowTexts(list, 0), (QStringList{"a", "ff"}));  // an unformatted column shows its text
    EXPECT_EQ(list.model()->data(list.model()->index(0, 1), Qt::DisplayRole).toString(), "ff");
    EXPECT_EQ(rowTexts(list, 1), (QStringList{"b", "n/a"}));
}

TEST(ResultListColumns, TextSortsAsTheCaseInsensitiveCompareOfQt) {
    // Special foldings (sharp s, final sigma, the Kelvin sign, dotted I),
    // letters beyond the first plane (a surrogate pair: Deseret), prefixes.
    QStringList texts = {
        "a", "A", "ab", "B", "", "\u00DF", "ss", "SS", "\u03A3", "\u03C3", "\u03C2", "\u212A", "k", "K",
        "\u0130", "i", "I", "\u0131", "\U00010400", "\U00010428", "\uFFFD", "\uE000", "z\U00010400",
        "z\uFFFF", "Z", "\u00E9", "\u00C9", "e\u0301"};
    // Surrogates without their other half (names need not be valid text).
    texts << QString(QChar(0xD801)) << QString(QChar(0xDC00)) << QString(QChar(0xDC00)) + QChar(0xD801)
          << QStringLiteral("x") + QChar(0xD801);
    // Compares each text with each other one in both directions and with itself, so the keys must
    // also give equality and opposite signs where Qt does.
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            const int qt = a.compare(b, Qt::CaseInsensitive);
            // A key holds whole code points, so a plain comparison of keys can replace Qt's. In
            // UTF-16 units the first half of U+10400, 0xD801, would sort before U+FFFD, although
            // the character itself comes after it.
            const std::u32string ka = caseFoldedSortKey(a), kb = caseFoldedSortKey(b);
            const int ours = ka < kb ? -1 : (kb < ka ? 1 : 0);
            // Only the sign of Qt's result has a meaning, so it is reduced to -1, 0 or 1 before
            // the comparison.
            EXPECT_EQ(ours, qt < 0 ? -1 : (qt > 0 ? 1 : 0)) << a.toStdString() << " / " << b.toStdString();
        }
    }
}

// Both totals lists read the same database and settings, so one set of recorded files serves for
// extensions and for owners.
class TotalsListTest : public ::testing::Test {
protected:
    void SetUp() override { setCurrentNumberFormat(numberFormatOfLocale("C")); }
    ScanDbFixture v;
    Settings settings;
    FileTypeList types{v.database, settings};
    UserList owners{v.database, settings};
};

TEST_F(TotalsListTest, ExtensionRowsGroupCaseAndShowLowerCase) {
    v.file("/p/a.JPG", 1024, "host\\Ann");
    // Lies in a subfolder and is still counted for "/p/", unlike in the files list. With the file
    // above it makes 1024 + 512 = 1536 bytes, shown as "1.5 Kb" in two files. Owners that differ
    // only in case are joined too.
    v.file("/p/s/b.jpg", 512, "host\\ann");
    v.file("/p/README", 5, "host\\bob");
    // A name that ends in a dot has an empty extension. That is a group of its own with the key
    // "KEY_", apart from names without a dot.
    v.file("/p/ends.", 7, "host\\bob");
    types.updateFolder("/p/");
    ASSERT_EQ(types.rowTotal(), 3);
    // Looks rows up by key, so the test doesn't depend on their order. A missing key gives an
    // empty list, and the comparison fails without reading row -1.
    const auto rowOfKey = [](const ResultList& list, const std::string& key) {
        const std::int64_t row = list.rows().find(key);
        return row < 0 ? QStringList{} : rowTexts(list, row);
    };
    EXPECT_EQ(rowOfKey(types, "KEY_jpg"), (QStringList{"jpg", "1.5 Kb", "2"}));
    EXPECT_EQ(rowOfKey(types, "KEY_(no extension)"), (QStringList{"(no extension)", "5 bytes", "1"}));
    EXPECT_EQ(rowOfKey(types, "KEY_"), (QStringList{"", "7 bytes", "1"}));

    owners.updateFolder("/p/");
    ASSERT_EQ(owners.rowTotal(), 2);
    EXPECT_EQ(rowOfKey(owners, "KEY_host\\ann"), (QStringList{"host\\ann", "1.5 Kb", "2"}));
    const QStringList headers = {"Owner", "Total Size", "File Count"};
    for (int c = 0; c < 3; ++c) EXPECT_EQ(owners.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
}

TEST_F(TotalsListTest, RowsUpdateInPlaceAndNewGroupsAreAppended) {
    v.file("/p/a.txt", 10);
    v.file("/p/b.png", 20);
    types.updateFolder("/p/");
    types.clickHeader(1);  // ascending by size: txt, png
    EXPECT_EQ(column(types, 0), (QStringList{"txt", "png"}));
    // With sorting off, the changed row keeps its place and new groups go to the end. Sorted by
    // size, "gif" with its single byte would come first.
    types.rows().setSorted(false);
    v.file("/p/c.txt", 100);
    v.file("/p/d.gif", 1);
    types.updateFolder("/p/");
    EXPECT_EQ(column(types, 0), (QStringList{"txt", "png", "gif"}));
    // The row of "txt" now holds 10 + 100 = 110 bytes, and one byte is written in the singular.
    EXPECT_EQ(column(types, 1), (QStringList{"110 bytes", "20 bytes", "1 byte"}));
    // No file was recorded under this folder, so the list stays empty after the rows of "/p/" are
    // cleared.
    types.updateFolder("/p/s/");  // another folder clears
    EXPECT_EQ(types.rowTotal(), 0);
}

TEST_F(TotalsListTest, CountsSortAsNumbers) {
    for (int i = 0; i < 10; ++i) v.file("/p/f" + std::to_string(i) + ".ten", 1);
    for (int i = 0; i < 9; ++i) v.file("/p/f" + std::to_string(i) + ".nine", 1);
    types.updateFolder("/p/");
    types.clickHeader(2);
    // As texts, "10" would come before "9". The counts are compared as numbers, so the nine files
    // come first.
    EXPECT_EQ(column(types, 2), (QStringList{"9", "10"}));
    EXPECT_EQ(settings.typesListSortColumn, 2);
}

}  // namespace
}  // namespace quarrion
