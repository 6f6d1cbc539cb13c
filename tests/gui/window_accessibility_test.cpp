// What a screen reader finds in the window, and names that carry
// bidirectional controls in the lists.

#include "window_test_fixture.h"

#include "display/display_formats.h"
#include "views/chart_text.h"
#include "views/file_folder_list.h"
#include "views/history_view.h"
#include "views/map_view.h"

#include <QToolButton>
#include "views/size_chart.h"
#include "views/totals_list.h"

#include <QAccessible>
#include <QChartView>
#include <QProgressBar>
#include <QStatusBar>
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>

namespace quarrion::test {
namespace {

// Asks Qt's accessibility layer for the names, descriptions and roles a screen reader would get
// from the window's controls, tabs, menus and chart, and compares them with fixed wording. The two
// helpers turn an object into text and answer "(none)" where Qt has no interface for it, so a
// missing interface fails a comparison instead of dereferencing null. Tests that need results
// write files, go to their folder and wait for the scan before reading a view. The chart's wording
// is also checked from hand-made points without a window, and the last test compares a list's
// stored text with the text it draws.
QString accessibleName(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString("(none)");
}

QString accessibleDescription(QObject* object) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Description) : QString("(none)");
}

class Access : public WindowTest {};

TEST_F(Access, EveryControlHasAName) {
    struct Case {
        QObject* control;
        const char* name;
    };
    const Case cases[] = {
        {pathBox(*window), "Folder path"},
        {goButton(*window), "Go"},
        {folderTree(*window), "Folders"},
        {sizeChart(*window), "Size chart"},
        {sizeChart(*window)->pager(), "Chart pages"},
        {sizeChart(*window)->chartView(), "Size chart"},
        {window->statusBar(), "Status"},
        {busyPanel(*window), "Busy"},
        {progressBar(*window), "Progress"},
        {window->findChild<FileFolderList*>(), "Files and folders"},
        {window->findChild<FileTypeList*>(), "File types"},
        {window->findChild<UserList*>(), "Owners"},
        {mapView(*window), "Map"},
        {mapView(*window)->upButton(), "Parent folder"},
        {historyView(*window), "History"},
    };
    // A wrong name does not end the loop, so one run reports every control that is misnamed.
    for (const Case& c : cases) EXPECT_EQ(accessibleName(c.control), c.name);
}

TEST_F(Access, TheTabsAreNamedWithoutTheCaptionsPaddingBlanks) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(resultTabs(*window)->tabBar());
    ASSERT_NE(bar, nullptr);
    QStringList tabs;  // the bar's scroll buttons are its children too
    for (int i = 0; i < bar->childCount(); ++i)
        if (bar->child(i)->role() == QAccessible::PageTab) tabs << bar->child(i)->text(QAccessible::Name);
    // The whole list is compared, so the order and number of the tabs count as well as their
    // names.
    EXPECT_EQ(tabs, (QStringList{"Chart", "Files & Folders", "File Types", "Owners", "Map", "History"}));
}

TEST_F(Access, MenuEntriesAreNamedWithoutATrailingTab) {
    // Qt's menus take a tab in an action's text as the start of the shortcut column, so a caption
    // that spells out its key must do it without one.
    for (QAction* item : mainMenuItems(*window)) EXPECT_FALSE(item->text().contains('\t')) << item->text().toStdString();
    // As the reader gets it from the View menu.
    QMenu* view = nullptr;
    // An action's text keeps its mnemonic ampersand, so the menu is looked up as "&View"; if that
    // caption changes, view stays null and the test stops below.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == QLatin1String("&View")) view = menu->menu();
    ASSERT_NE(view, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(face, nullptr);
    QStringList names;
    for (int i = 0; i < face->childCount(); ++i) names << face->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(names.contains("Refresh [F5]")) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("Bar Chart")) << names.join('|').toStdString();
    for (const QString& name : names) EXPECT_FALSE(name.contains('\t')) << name.toStdString();
}

TEST_F(Access, MenuEntriesAreNamedWithoutTheirCaptionsBlanks) {
    QStringList names;
    for (QAction* menu : window->menuBar()->actions()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu->menu());
        ASSERT_NE(face, nullptr);
        for (int i = 0; i < face->childCount(); ++i) names << face->child(i)->text(QAccessible::Name);
    }
    for (const char* spoken : {"Cancel Scan", "File Owners (Slower Scan)", "Refresh [F5]", "Exit"})
        EXPECT_TRUE(names.contains(spoken)) << spoken << " in " << names.join('|').toStdString();
    // Compares each name with its own trimmed form, which finds a blank at either end in entries
    // not listed above; an empty name passes.
    for (const QString& name : names) EXPECT_EQ(name, name.trimmed());
    // What a reader does with the renamed entries still works.
    QAccessibleInterface* owners = QAccessible::queryAccessibleInterface(menuAction("ShowOwners"));
    ASSERT_NE(owners, nullptr);
    EXPECT_EQ(owners->role(), QAccessible::MenuItem);
    EXPECT_EQ(owners->state().checked, menuAction("ShowOwners")->isChecked());
    // Read before the press, because the check at the end is only that the saved value has
    // flipped, whichever way it started.
    const bool before = savedSettings().lookUpOwners;  // as the window started
    owners->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The spoken name lacks the ampersand and the trailing blank, yet the action's own text must
    // still have both.
    EXPECT_EQ(menuAction("ShowOwners")->text(), "&File Owners (Slower Scan) ") << "the caption itself stays";
    // The settings are read again only after the window has closed, so the check holds whether the
    // change is saved at once or on closing.
    closeWindow();
    EXPECT_NE(savedSettings().lookUpOwners, before);
}

TEST_F(Access, TheChartTellsItsFolderAndLargestEntriesInWords) {
    // Three sizes far enough apart to fix the order: 3 * 1048576 bytes reads as "3.0 Mb", then
    // 1048576 bytes, then 10 bytes lying directly in the folder, which the chart lists as
    // "|Files|".
    writeFile(files / "d/big/a.bin", std::string(3 * 1048576, 'x'));
    writeFile(files / "d/small/b.bin", std::string(1048576, 'x'));
    writeFile(files / "d/own.txt", std::string(10, 'x'));
    typeAndGo(*window, files / "d");
    ASSERT_TRUE(waitForScan(*window));
    const QString said = accessibleDescription(sizeChart(*window));
    EXPECT_EQ(accessibleDescription(sizeChart(*window)->chartView()), said) << "where the keyboard focus goes";
    EXPECT_TRUE(said.startsWith(QString::fromStdString(files / "d/") + ": ")) << said.toStdString();
    // indexOf gives -1 for a missing entry. As big must be above 0, small above big and own above
    // small, the chain of comparisons proves that all three are present as well as in order.
    const int big = said.indexOf("big"), small = said.indexOf("small"), own = said.indexOf("|Files|");
    EXPECT_GT(big, 0) << said.toStdString();
    EXPECT_GT(small, big) << "largest first: " << said.toStdString();
    EXPECT_GT(own, small) << said.toStdString();
    EXPECT_TRUE(said.contains("3.0 Mb")) << said.toStdString();
}

TEST(ChartText, TellsTheLargestPointsFirstAndHowManyMore) {
    auto point = [](double megabytes, const char* label) {
        ChartPoint p;
        p.megabytes = megabytes;
        p.label = label;
        return p;
    };
    // Deliberately unsorted, so the expected order a, b, c can only come from sorting by size.
    const std::vector<ChartPoint> points = {point(0.5, "c"), point(2, "a"), point(1, "b")};
    // First strong isolate and pop directional isolate: they enclose each label so that its
    // writing direction cannot reorder the sizes and commas around it.
    const QString fsi(QChar(0x2068)), pdi(QChar(0x2069));
    struct Case {
        std::size_t count;
        QString expected;
    };
    // With a count of 5 all three points are told, and 0.5 Mb becomes 0.5 * 1024 = 512.0 Kb. With
    // a count of 2 the smallest is left out and counted instead: 3 - 2 gives "and 1 more".
    const Case cases[] = {
        {5, "/x/: " + fsi + "a" + pdi + " 2.0 Mb, " + fsi + "b" + pdi + " 1.0 Mb, " + fsi + "c" + pdi + " 512.0 Kb."},
        {2, "/x/: " + fsi + "a" + pdi + " 2.0 Mb, " + fsi + "b" + pdi + " 1.0 Mb, and 1 more."},
    };
    // The expected texts have a decimal point, so the number format is fixed first rather than
    // taken from the machine's locale.
    setCurrentNumberFormat(numberFormatOfLocale("C"));
    for (const Case& c : cases) EXPECT_EQ(chartTextAlternative("/x/", points, c.count), c.expected);
    EXPECT_EQ(chartTextAlternative("/x/", {}), "/x/: nothing to show.");
    // An empty folder drops the ": " too, so the sentence does not start with a bare colon.
    EXPECT_EQ(chartTextAlternative("", {}), "nothing to show.");
}

// U+202E RIGHT-TO-LEFT OVERRIDE inside a name.
const char kOverriddenName[] = "evil\xE2\x80\xAEtxt.exe";

TEST_F(Access, ANameWithBidirectionalControlsIsShownIsolatedAndCopiedAsItIs) {
    writeFile(files / (std::string("e/") + kOverriddenName), "1");
    typeAndGo(*window, files / "e");
    ASSERT_TRUE(waitForScan(*window));
    resultTabs(*window)->setCurrentIndex(ResultTabs::kFilesTab);
    FileFolderList* list = window->findChild<FileFolderList*>();
    // The only row must be the file written above, since the checks below read row 0.
    ASSERT_EQ(list->rowTotal(), 1);
    const QString name = QString::fromUtf8(kOverriddenName);
    EXPECT_EQ(list->text(0, 0), name) << "the row keeps the name exactly";
    const QModelIndex cell = list->model()->index(0, 0);
    EXPECT_EQ(list->model()->data(cell, Qt::DisplayRole).toString(), name) << "copies read this";

    auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegateForIndex(cell));
    ASSERT_NE(delegate, nullptr);
    // Calls the delegate's text conversion directly, which gives the string it would paint without
    // having to look at pixels.
    const QString shown = delegate->displayText(list->model()->data(cell, Qt::DisplayRole), QLocale());
    // The isolates are added only on the way to the screen; in the model they would end up in
    // copied names, which would then no longer match the file.
    EXPECT_EQ(shown, QChar(0x2068) + name + QChar(0x2069));
    EXPECT_EQ(list->model()->data(cell, Qt::ToolTipRole).toString(), shown);
    // Every list draws its cells so.
    for (ResultList* other : {static_cast<ResultList*>(window->findChild<FileTypeList*>()), static_cast<ResultList*>(window->findChild<UserList*>())})
        EXPECT_NE(qobject_cast<QStyledItemDelegate*>(other->itemDelegate()), nullptr);
    // Equal meta-objects mean the same class as far as Qt knows it, so the file types are drawn by
    // the same kind of delegate as the files.
    EXPECT_EQ(window->findChild<FileTypeList*>()->itemDelegate()->metaObject(), list->itemDelegate()->metaObject());
}

}  // namespace
}  // namespace quarrion::test
