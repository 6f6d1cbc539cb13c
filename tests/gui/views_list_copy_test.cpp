// The whole-list copies: a real result list copied to the clipboard and to a
// workbook read back from its file, and the list context menu of the real
// main window with its two choices on each tab.

#include "display/display_formats.h"
#include "platform/dates.h"
#include "views/file_folder_list.h"
#include "views/list_copy.h"
#include "views/totals_list.h"

#include "../xlsx_reader.h"
#include "list_rows.h"
#include "window_test_fixture.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <ostream>

namespace quarrion::test {
namespace {

// Points the temp folder (where workbooks go) at a scratch folder while alive.
class ScratchTempFolder {
public:
    ScratchTempFolder() {
        const char* old = std::getenv("TMPDIR");
        // The value is copied at once, because the setenv in point() may invalidate the pointer
        // that getenv returned.
        if (old) previous_ = old;
        // Kept apart from the text so that a variable set to nothing is restored as such, while
        // one that was unset is unset again.
        hadPrevious_ = old != nullptr;
        point(dir.path());
    }
    // Runs before the member dir is destroyed, so TMPDIR stops naming the scratch folder before
    // that folder object goes.
    ~ScratchTempFolder() {
        if (hadPrevious_)
            ::setenv("TMPDIR", previous_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    // Changes the environment of the whole process but not dir, so a test can aim TMPDIR at an
    // unusable place and still look into the scratch folder.
    void point(const std::string& folder) { ::setenv("TMPDIR", folder.c_str(), 1); }
    // Looks in dir even after point() has aimed TMPDIR elsewhere.
    QStringList workbooks() const {
        return QDir(QString::fromStdString(dir.path())).entryList({"*.xlsx"}, QDir::Files, QDir::Name);
    }
    TempDir dir;

private:
    std::string previous_;
    bool hadPrevious_ = false;
};

// Records what a copy asked the desktop to open.
struct RecordingOpener {
    QStringList opened;
    WorkbookOpener opener() {
        // The function keeps a pointer to this recorder, so the recorder must stay in place for as
        // long as a copy may call it.
        return [this](const QString& path) {
            opened << path;
            return false;  // as on a machine without a spreadsheet program
        };
    }
};

// The parts of a written workbook that the tests compare, with the cells keyed by their sheet
// name, such as "A1".
struct Workbook {
    std::map<std::string, SheetCell> cells;
    std::vector<std::string> merges;
    std::vector<double> widths;
    std::string styles;
};

// Unpacks the sheet and the styles from the finished file, so the tests judge what is on disk. A
// part that cannot be read counts as empty text here instead of failing, and a later cells.at()
// then throws for the absent cell.
Workbook readWorkbook(const QString& path) {
    Workbook book;
    const std::string sheet =
        zipMember(QFile::encodeName(path).toStdString(), "xl/worksheets/sheet1.xml").value_or("");
    book.cells = sheetCells(sheet);
    book.merges = mergedRanges(sheet);
    book.widths = shownColumnWidths(sheet);
    book.styles = zipMember(QFile::encodeName(path).toStdString(), "xl/styles.xml").value_or("");
    return book;
}

// A row of name, size text and a count that sorts by its number.
ListRow row(const std::string& key, const QString& name, const QString& size, double count) {
    ListRow r;
    r.key = key;
    // Name and size carry text alone, while the count has its number beside the grouped text. For
    // 1234 the clipboard therefore gets "1,234" and the workbook the number 1234.
    r.cells = {{name, std::nullopt}, {size, std::nullopt}, {QString::fromStdString(formatGrouped(count, 0)), count}};
    return r;
}

class ListCopy : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        // A known text on the clipboard lets a test tell that a refused copy left it alone.
        QGuiApplication::clipboard()->setText("before");
        list.resize(900, 300);
        list.show();
        // Appended with b.txt first, so a copy in insertion order would differ from the sorted
        // order the tests expect.
        list.rows().append({row("k1", "b.txt", "1,024.0 Kb", 1234), row("k2", "a \"quoted\".txt", "512 bytes", 7)});
        sortResultList(list, 0, 0, false);  // by name: the quoted name first
        QApplication::processEvents();
    }

    // One pixel of the list's screen in sheet characters: the list keeps its
    // widths in whole pixels.
    double pixelInCharacters() const { return 1440.0 / list.logicalDpiX() / 100.0; }

    ScratchTempFolder temp;
    MessageRecorder messages;
    RecordingOpener opener;
    // Declared ahead of list, whose initializer takes both; members are initialized in the order
    // of their declaration.
    int sortColumn = 1, sortOrder = 0;
    // The last number of a column is its width in twips, 100 of which make one sheet character in
    // the width checks.
    ResultList list{{{"Name", ColumnKind::Text, 3120}, {"Size", ColumnKind::Size, 1500}, {"Count", ColumnKind::Number, 6000}},
                    sortColumn, sortOrder};
    QProgressBar progress;
};

TEST_F(ListCopy, TheClipboardGetsTheHeaderAndEachRowAsCrLfLinesWithoutATrailingBreak) {
    copyListToClipboard(list, &progress, messages);
    // A value with a comma or a quote is put in quotes and its inner quotes are doubled; "512
    // bytes" needs neither and stays bare.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Name,Size,Count\r\n"
              "\"a \"\"quoted\"\".txt\",512 bytes,7\r\n"
              "b.txt,\"1,024.0 Kb\",\"1,234\"");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(progress.isHidden());
    // The bar ends at the number of rows, and is hidden again by then.
    EXPECT_EQ(progress.value(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ListCopy, CopiesFollowTheOrderTheListShows) {
    sortResultList(list, 2, 1, false);  // by count, largest first
    // Moves the count to the front on screen while its index in the model stays 2, so the copy has
    // to follow the header's visual order for columns just as it follows the sorting for rows.
    list.header()->moveSection(2, 0);
    copyListToClipboard(list, &progress, messages);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Count,Name,Size\r\n"
              "\"1,234\",b.txt,\"1,024.0 Kb\"\r\n"
              "7,\"a \"\"quoted\"\".txt\",512 bytes");
}

TEST_F(ListCopy, AnEmptyListSaysSoAndTouchesNeitherClipboardNorDisk) {
    list.rows().clear();
    copyListToClipboard(list, &progress, messages);
    // Both copies run on the same empty list, which is why the message is expected twice.
    EXPECT_FALSE(copyListToWorkbook(list, &progress, "Details - /x/", messages, opener.opener()));
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"The list is empty.", "The list is empty."}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(temp.workbooks().isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(progress.isHidden());
}

TEST_F(ListCopy, AWorkbookNeverWritesThroughALinkPlantedAtItsName) {
    // The name is the time to the second, which anyone can foresee: plant
    // dangling links at it for the next seconds, pointing elsewhere.
    TempDir elsewhere;
    // This file is not created, so its existence after the copy would mean that the workbook was
    // written through a link.
    const std::string victim = elsewhere.path() + "victim.xlsx";
    const std::time_t now = std::time(nullptr);
    // Covers the current second and the four after it, so the copy still meets a link if the clock
    // ticks on meanwhile.
    for (std::time_t t = now; t < now + 5; ++t) {
        // Must follow the same pattern as the workbook's own name; with another one the links
        // would not be in the way and the test would prove nothing.
        const std::string name =
            "quarrion-" + formatDate(static_cast<std::int64_t>(t), DatePattern::FileNameStamp) + ".xlsx";
        ASSERT_EQ(::symlink(victim.c_str(), (temp.dir.path() + name).c_str()), 0);
    }
    const auto copy = copyListToWorkbook(list, &progress, "Details - /x/", messages, opener.opener());
    ASSERT_TRUE(copy);
    struct stat written {};
    // lstat reports on the entry itself, whereas stat would follow a link and describe its target.
    ASSERT_EQ(::lstat(QFile::encodeName(copy->path).constData(), &written), 0);
    EXPECT_TRUE(S_ISREG(written.st_mode)) << copy->path.toStdString();
    EXPECT_EQ(::access(victim.c_str(), F_OK), -1) << "the workbook went through the link";
    EXPECT_EQ(readWorkbook(copy->path).cells.at("A1").text, "Details - /x/");
}

TEST_F(ListCopy, TheWorkbookHoldsTitleHeadersRowsAndWidthsAndIsHandedToTheDesktop) {
    const auto copy = copyListToWorkbook(list, &progress, "Details - /home/ann/", messages, opener.opener());
    ASSERT_TRUE(copy);
    // The path handed to the opener is the one returned to the caller.
    EXPECT_EQ(opener.opened, QStringList{copy->path});
    // The recorder answers that nothing was opened, and the copy passes that on while still
    // returning the finished workbook.
    EXPECT_FALSE(copy->opened);
    EXPECT_EQ(copy->rowsWritten, 2);
    // The expected side has its links resolved, so the returned path must be free of them too.
    EXPECT_EQ(QFileInfo(copy->path).absolutePath(), QDir(QString::fromStdString(temp.dir.path())).canonicalPath());
    EXPECT_TRUE(QRegularExpression("^quarrion-\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.xlsx$")
                    .match(QFileInfo(copy->path).fileName())
                    .hasMatch())
        << copy->path.toStdString();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(progress.isHidden());

    const Workbook book = readWorkbook(copy->path);
    // Stops here if the sheet could not be read, since the at() calls below would throw on an
    // empty map.
    ASSERT_FALSE(book.cells.empty());
    EXPECT_EQ(book.cells.at("A1").text, "Details - /home/ann/");
    EXPECT_EQ(cellStyle(book.styles, book.cells.at("A1").style).fontSize, 14);
    // The title in row 1 spans the three columns; the headers stand in row 3 and the data starts
    // in row 4.
    EXPECT_EQ(book.merges, std::vector<std::string>{"A1:C1"});
    EXPECT_EQ(book.cells.at("A3").text, "Name");
    EXPECT_EQ(book.cells.at("B3").text, "Size");
    EXPECT_EQ(book.cells.at("C3").text, "Count");
    EXPECT_TRUE(cellStyle(book.styles, book.cells.at("C3").style).bold);
    EXPECT_EQ(book.cells.at("A4").text, "a \"quoted\".txt");
    EXPECT_EQ(book.cells.at("B4").text, "512 bytes");
    // The size stays the text shown in the list, unlike the count, which becomes a number that a
    // sheet can add up.
    EXPECT_FALSE(book.cells.at("B4").isNumber);
    EXPECT_TRUE(book.cells.at("C4").isNumber);
    EXPECT_EQ(book.cells.at("C4").text, "7");
    EXPECT_EQ(book.cells.at("A5").text, "b.txt");
    EXPECT_EQ(book.cells.at("B5").text, "1,024.0 Kb");
    EXPECT_TRUE(book.cells.at("C5").isNumber);
    EXPECT_EQ(book.cells.at("C5").text, "1234");
    // Nothing follows the two data rows in 4 and 5.
    EXPECT_EQ(book.cells.count("A6"), 0u);

    // 1500 twips give 15 characters, 6000 give 60 (a sheet column is at
    // most 40 wide); the name fills the rest of the 900-pixel list, beyond
    // its 3120 twips (31.2).
    ASSERT_EQ(book.widths.size(), 3u);
    // Allows for rounding in the sheet and for the list's whole pixels. At 96 dpi a pixel is 1440
    // / 96 / 100 = 0.15 characters, which makes the tolerance about 0.29.
    const double tolerance = 1.0 / 7 + pixelInCharacters();
    // Expected from the width on screen, cut at 40. At 96 dpi the list's 900 pixels are 135
    // characters, of which the other two columns take 75, so the name column reaches the cut.
    EXPECT_NEAR(book.widths[0], std::min(40.0, list.header()->sectionSize(0) * pixelInCharacters()), tolerance);
    // More than a character above the declared 31.2 shows that the stretched width was used, not
    // the declared one.
    EXPECT_GT(book.widths[0], 31.2 + 1);
    EXPECT_NEAR(book.widths[1], 15.0, tolerance);
    // The 60 characters on screen are far above the limit, so a pixel more or less cannot change
    // the result and needs no allowance.
    EXPECT_NEAR(book.widths[2], 40.0, 1.0 / 7);
}

TEST_F(ListCopy, EachWorkbookGetsAFileOfItsOwn) {
    const auto first = copyListToWorkbook(list, &progress, "one", messages, opener.opener());
    // This copy usually falls in the same second as the first, so the name made from the time is
    // already taken and another must be found.
    const auto second = copyListToWorkbook(list, &progress, "two", messages, opener.opener());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path, second->path);
    EXPECT_EQ(temp.workbooks().size(), 2);
    // Both are read back after the second copy, so an overwritten first workbook would show the
    // title "two".
    EXPECT_EQ(readWorkbook(first->path).cells.at("A1").text, "one");
    EXPECT_EQ(readWorkbook(second->path).cells.at("A1").text, "two");
}

TEST_F(ListCopy, AMissingTempFolderSendsTheWorkbookToTmpNotTheCurrentFolder) {
    // The folder is never created, so TMPDIR names a path that does not exist.
    temp.point(temp.dir / "missing");
    const auto copy = copyListToWorkbook(list, &progress, "t", messages, opener.opener());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->path.startsWith("/tmp/quarrion-")) << copy->path.toStdString();
    // The workbook lies outside the scratch folder, so the test has to delete it itself.
    EXPECT_TRUE(QFile::remove(copy->path));
}

TEST_F(ListCopy, AWorkbookThatCannotBeWrittenIsLoggedAndLeavesNothing) {
    // A plain file in the folder's place makes the writing fail even for root, which permissions
    // alone would not do.
    const std::string notAFolder = temp.dir / "plain-file";
    writeFile(notAFolder, "x");
    temp.point(notAFolder);
    EXPECT_FALSE(copyListToWorkbook(list, &progress, "Details - /x/", messages, opener.opener()));
    // Checked fatally because the next line reads the first message.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("[modGlobal.printToExcel]"), std::string::npos) << messages.messages[0];
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(temp.workbooks().isEmpty());
    EXPECT_TRUE(progress.isHidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The list context menu in the real window.
class ListMenuWindow : public WindowTest {
protected:
    // Writes the files but does not scan them, so a test starts with empty lists and calls
    // scanRoot when it needs rows. The opener is put into the hooks after the base has set up the
    // window.
    void SetUp() override {
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        WindowTest::SetUp();
        hooks.openWorkbook = opener.opener();
        QGuiApplication::clipboard()->setText("before");
        root = files.path() + "data/";
        // The comma in the name and the size of 1000 bytes, shown as "1,000 bytes", both force
        // quotes in the clipboard text.
        writeFile(root + "a,b.txt", std::string(1000, 'a'));
        writeFile(root + "sub/c.TXT", std::string(10, 'c'));
        writeFile(root + "d.jpg", std::string(30, 'd'));
    }

    // Selects root as a user would by typing its path, waits for the scan and then lets pending
    // events run, so the lists are filled on return.
    void scanRoot() {
        typeAndGo(*window, root);
        waitForScan(*window);
        QApplication::processEvents();
    }
    void showTab(int tab) {
        resultTabs(*window)->setCurrentIndex(tab);
        QApplication::processEvents();
    }
    QAction* choice(const char* key) { return listMenuChoice(*window, key); }
    // Builds the first line expected on the clipboard from the columns that are not hidden. It
    // adds no quotes and goes by model order, so it holds while no header contains a comma or
    // quote and no column has been moved.
    static QString headerLine(const ResultList& list) {
        QStringList headers;
        for (int c = 0; c < list.model()->columnCount(); ++c)
            if (!list.isColumnHidden(c)) headers << list.model()->headerData(c, Qt::Horizontal).toString();
        return headers.join(',');
    }

    ScratchTempFolder temp;
    RecordingOpener opener;
    std::string root;
};

TEST_F(ListMenuWindow, TheMenuHasItsTwoCopyChoicesFirst) {
    QMenu* menu = listMenu(*window);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 5) << "then a separator and the two commands on one entry";
    // Compares the actions themselves, so the entries found by key must be the very ones at the
    // top of the menu.
    EXPECT_EQ(menu->actions().at(0), choice("ExportExcel"));
    EXPECT_EQ(choice("ExportExcel")->text(), "&Export Entire List to Excel");
    EXPECT_EQ(menu->actions().at(1), choice("ExportText"));
    EXPECT_EQ(choice("ExportText")->text(), "&Copy Entire List to Clipboard");
}

TEST_F(ListMenuWindow, ReleasingTheRightButtonOverAnyListShowsTheMenuAtThePointer) {
    const struct {
        int tab;
        ResultList* list;
    } lists[] = {{ResultTabs::kFilesTab, window->findChild<FileFolderList*>()},
                 {ResultTabs::kTypesTab, window->findChild<FileTypeList*>()},
                 {ResultTabs::kOwnersTab, window->findChild<UserList*>()}};
    QMenu* menu = listMenu(*window);
    // No scan has run here, so the menu must also open over lists without rows.
    for (const auto& l : lists) {
        showTab(l.tab);
        QWidget* rows = l.list->viewport();
        const QPoint at(30, 20);
        // The press alone (the desktop's request for a menu) shows nothing.
        QTest::mousePress(rows, Qt::RightButton, {}, at);
        QContextMenuEvent pressRequest(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
        // Sent by hand to stand for the request a desktop makes on the press; the menu has to wait
        // for the release instead.
        QApplication::sendEvent(rows, &pressRequest);
        EXPECT_FALSE(menu->isVisible()) << l.tab;
        // Releasing the left button must not count, even with a right press before it.
        QTest::mouseRelease(rows, Qt::LeftButton, {}, at);
        EXPECT_FALSE(menu->isVisible()) << l.tab;
        QTest::mouseRelease(rows, Qt::RightButton, {}, at);
        EXPECT_TRUE(menu->isVisible()) << l.tab;
        // The point is taken two pixels inward, so that it falls within the menu and not on its
        // very corner.
        EXPECT_TRUE(menu->geometry().contains(rows->mapToGlobal(at) + QPoint(2, 2))) << l.tab;
        // Hidden again so that the next check sees the menu open anew.
        menu->hide();
        // The keyboard's menu key opens it too.
        QContextMenuEvent key(QContextMenuEvent::Keyboard, at, rows->mapToGlobal(at));
        QApplication::sendEvent(rows, &key);
        EXPECT_TRUE(menu->isVisible()) << l.tab;
        menu->hide();
    }
}

TEST_F(ListMenuWindow, CopyToClipboardCopiesTheFrontTabsList) {
    scanRoot();
    const struct {
        int tab;
        ResultList* list;
    } lists[] = {{ResultTabs::kFilesTab, window->findChild<FileFolderList*>()},
                 {ResultTabs::kTypesTab, window->findChild<FileTypeList*>()},
                 {ResultTabs::kOwnersTab, window->findChild<UserList*>()}};
    for (const auto& l : lists) {
        showTab(l.tab);
        // An empty list would leave the previous tab's text on the clipboard, and the checks below
        // would then judge the wrong copy.
        ASSERT_GT(l.list->rowTotal(), 0) << l.tab;
        choice("ExportText")->trigger();
        const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
        EXPECT_EQ(lines.front(), headerLine(*l.list)) << l.tab;
        // One line for the header and one for each row; a line break at the end would add another
        // piece to the split.
        EXPECT_EQ(lines.size(), l.list->rowTotal() + 1) << l.tab;
    }
    showTab(ResultTabs::kFilesTab);
    choice("ExportText")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\"a,b.txt\",\"1,000 bytes\"")) << "quoted values";
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(progressBar(*window)->isHidden());
}

TEST_F(ListMenuWindow, ExportTitlesTheSheetByTabAndSelectedFolderAndNamesTheFile) {
    scanRoot();
    const struct {
        int tab;
        std::string prefix;
    } tabs[] = {{ResultTabs::kFilesTab, "Details - "},
                {ResultTabs::kTypesTab, "File Types - "},
                {ResultTabs::kOwnersTab, "Owners - "}};
    for (const auto& t : tabs) {
        showTab(t.tab);
        // Emptied on each round, so the size check below counts this tab's export alone.
        opener.opened.clear();
        choice("ExportExcel")->trigger();
        ASSERT_EQ(opener.opened.size(), 1) << t.tab;
        const QString path = opener.opened.front();
        EXPECT_EQ(readWorkbook(path).cells.at("A1").text, t.prefix + root) << t.tab;
        EXPECT_TRUE(pathPanel(*window)->text().contains(path)) << pathPanel(*window)->text().toStdString();
    }
    // The three exports may fall within one second, yet each must have left its own file.
    EXPECT_EQ(temp.workbooks().size(), 3);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ListMenuWindow, TheFilesListsDatesBecomeSheetDates) {
    constexpr std::time_t kDec17At1435 = 1166384107;  // 12/17/2006 02:35:07 PM, New York
    // The same local time as a sheet date: days since 12/30/1899 and the day's fraction.
    std::tm local{};
    ASSERT_NE(localtime_r(&kDec17At1435, &local), nullptr);
    // timegm reads the local clock fields as if they were UTC, which keeps the zone's offset in
    // the result. 25569 is the number of days from 12/30/1899 to 1/1/1970. In New York this gives
    // 13499 + 25569 = 39068 for the day and 52507 / 86400 = 0.6077 for 02:35:07 PM.
    const double serial = static_cast<double>(timegm(&local)) / 86400.0 + 25569;
    // The first entry is the access time and the second the modification time; both are equal, so
    // one serial serves for columns D and E.
    const timespec times[2] = {{kDec17At1435, 0}, {kDec17At1435, 0}};
    // Must come before the scan, which takes the times from the file.
    ASSERT_EQ(utimensat(AT_FDCWD, (root + "d.jpg").c_str(), times, 0), 0);
    scanRoot();
    showTab(ResultTabs::kFilesTab);
    choice("ExportExcel")->trigger();
    ASSERT_EQ(opener.opened.size(), 1);
    const Workbook book = readWorkbook(opener.opened.front());
    EXPECT_EQ(book.cells.at("D3").text, "Modified");
    EXPECT_EQ(book.cells.at("E3").text, "Accessed");
    int row = 4;
    // Goes down column A from the first data row until it meets d.jpg or a missing cell, so it
    // also ends when the file is not listed; the check after it tells the two apart.
    while (book.cells.count("A" + std::to_string(row)) && book.cells.at("A" + std::to_string(row)).text != "d.jpg")
        ++row;
    ASSERT_TRUE(book.cells.count("A" + std::to_string(row))) << "the row of d.jpg";
    for (const char* column : {"D", "E"}) {
        const SheetCell& date = book.cells.at(column + std::to_string(row));
        ASSERT_TRUE(date.isNumber) << column << ": " << date.text;
        // A billionth of a day is under a tenth of a millisecond, so a time that is a second off
        // fails.
        EXPECT_NEAR(std::stod(date.text), serial, 1e-9) << column;
        EXPECT_EQ(cellStyle(book.styles, date.style).numberFormat, "mm/dd/yyyy hh:mm:ss AM/PM") << column;
    }
}

TEST_F(ListMenuWindow, WithNoSelectedFolderTheTitleIsTheBarePrefix) {
    scanRoot();
    showTab(ResultTabs::kFilesTab);
    // Cleared after the scan, so the list still has rows to export while no folder is left to name
    // in the title.
    folderTree(*window)->clearSelection();
    ASSERT_EQ(selectedFolderKey(*window), "");
    chooseListMenu("ExportExcel");
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(readWorkbook(opener.opened.front()).cells.at("A1").text, "Details - ");
}

TEST_F(ListMenuWindow, AnEmptyListOrTheChartTabChangesNothing) {
    showTab(ResultTabs::kFilesTab);
    // Nothing has been scanned yet, which makes this the empty-list case.
    ASSERT_EQ(window->findChild<FileFolderList*>()->rowTotal(), 0);
    chooseListMenu("ExportText");
    chooseListMenu("ExportExcel");
    EXPECT_EQ(messages.messages, (std::vector<std::string>{"The list is empty.", "The list is empty."}));
    scanRoot();
    showTab(ResultTabs::kFilesTab);
    // Drops the two messages from the empty list, so the last check speaks for the chart tab
    // alone.
    messages.messages.clear();
    // The list now has rows, but the tab in front has none to copy: the command must do nothing
    // and give no message either.
    showTab(ResultTabs::kChartTab);
    chooseListMenu("ExportText");
    // The text from SetUp is still there, which covers both the empty list and the chart tab.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(temp.workbooks().isEmpty());
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace quarrion::test
