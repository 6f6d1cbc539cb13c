// The Map tab in the real main window over a real scanned tree: the map of
// the selected folder, the click that selects an entry elsewhere, the
// double-click, Enter, Backspace and Up that move between folders, the
// arrows between tiles, the tile menu, a resize that reads nothing again,
// and File > Export Chart > "Map Picture...".

#include "app/command_hooks.h"
#include "display/display_formats.h"
#include "views/file_folder_list.h"
#include "views/map_canvas.h"
#include "views/map_view.h"
#include "store/scan_comparison.h"

#include "tree/folder_tree.h"
#include "window_test_fixture.h"

#include <QClipboard>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <QToolButton>

#include <pugixml.hpp>

namespace quarrion::test {
namespace {

// Fixture that leaves each test with the tree under root scanned, the Map tab in front and a
// finished picture of root. The helpers turn paths into tile indexes and canvas points through the
// picture shown at that moment, so a test that moves to another folder calls waitForMap before it
// asks for the next point.
class MapWindow : public WindowTest {
protected:
    void SetUp() override {
        // Set before the window is built, so that expected texts such as "20.3 %" have a decimal
        // point whatever the locale of the machine.
        setCurrentNumberFormat(numberFormatOfLocale("C"));
        WindowTest::SetUp();
        root = files.path() + "data/";
        // The sizes are far apart and easy to add up: big/ holds 440,000 bytes, own.iso 120,000
        // and small/ 30,000, in all 590,000.
        writeFile(root + "big/movie.mp4", std::string(300000, 'm'));
        writeFile(root + "big/clip.mp4", std::string(100000, 'm'));
        writeFile(root + "big/deeper/photo.jpg", std::string(40000, 'p'));
        writeFile(root + "small/note.txt", std::string(30000, 't'));
        writeFile(root + "own.iso", std::string(120000, 'j'));
        window->resize(1100, 760);
        typeAndGo(*window, root);
        waitForScan(*window);
        // The Files tab comes to the front once before the map does;
        // AClickOnAFileSelectsItsRowInTheFilesList later reads that list's current row without
        // turning to it.
        showResultTab(ResultTabs::kFilesTab);
        showResultTab(ResultTabs::kMapTab);
        waitForMap(root);
    }

    MapView& map() { return *mapView(*window); }
    MapCanvas& canvas() { return *map().canvas(); }

    // Lets events run until the map shows folderKey with no picture pending.
    void waitForMap(const std::string& folderKey) {
        // The null check has to come first, as the last condition reads through the picture. The
        // folder key is compared too because the picture of the folder just left can still be in
        // place after the selection has changed.
        QTRY_VERIFY_WITH_TIMEOUT(map().picture() && !map().picturePending() &&
                                     map().picture()->tree.folderKey == folderKey,
                                 10000);
    }
    // Searches the tiles in order and gives -1 when none has the path. Tiles of kind Files are
    // passed over, so a match is an entry of its own. Folder paths need their final slash. The
    // index belongs to the current picture and has to be looked up again after a new one.
    std::int32_t tileOf(const std::string& path) {
        const MapTree& tree = map().picture()->tree;
        for (std::int32_t i = 0; i < std::int32_t(tree.tiles.size()); ++i)
            if (tree.tiles[i].kind != MapTileKind::Files && tree.path(i) == path) return i;
        return -1;
    }
    // For an opened folder the centre lies among its entries, so a click there reaches an inner
    // tile; frameOf gives the point that hits the folder itself.
    QPoint middleOf(const std::string& path) {
        const std::int32_t tile = tileOf(path);
        EXPECT_GE(tile, 0) << path;
        return canvas().tileRect(tile).center();
    }
    // A point on the frame of an opened folder of the top level, outside its entries.
    QPoint frameOf(const std::string& path) {
        const std::int32_t tile = tileOf(path);
        EXPECT_GE(tile, 0) << path;
        // Four pixels down the left edge: x stays on the outermost column of the tile, where the
        // entries laid out inside do not reach.
        return canvas().tileRect(tile).topLeft() + QPoint(0, 4);
    }

    TempDir files;
    std::string root;
};

// Tile 0 stands for the shown folder, so its size is the sum of the five files: 300,000 + 100,000
// + 40,000 + 30,000 + 120,000 = 590,000. The files are looked up at two depths, which shows that
// the map goes below the first level.
TEST_F(MapWindow, ShowsTheSelectedFolderDownToItsFilesAndTellsItInWords) {
    const MapTree& tree = map().picture()->tree;
    EXPECT_EQ(tree.tiles[0].size, 590000);
    for (const char* file : {"big/movie.mp4", "big/clip.mp4", "big/deeper/photo.jpg", "small/note.txt", "own.iso"})
        EXPECT_GE(tileOf(root + file), 0) << file;
    // The layout is made for the exact canvas size; the points the other tests click are taken
    // from the tile rectangles on that canvas.
    EXPECT_EQ(tree.width, canvas().width());
    EXPECT_EQ(tree.height, canvas().height());
    EXPECT_TRUE(map().textAlternative().startsWith(QStringLiteral("Map of ")));
    EXPECT_TRUE(map().textAlternative().contains(QStringLiteral("big")));
    EXPECT_TRUE(map().legend()->text().contains(QStringLiteral("mp4")));
}

TEST_F(MapWindow, TheTipTellsTheTilesPathSizeAndShareOfTheShownFolder) {
    const QPoint at = middleOf(root + "own.iso");
    // The event is handed straight to the canvas instead of hovering and waiting. sendEvent
    // returns after the canvas has handled it, so the tip's text can be read on the next line.
    QHelpEvent help(QEvent::ToolTip, at, canvas().mapToGlobal(at));
    QApplication::sendEvent(&canvas(), &help);
    const QString tip = QToolTip::text();
    EXPECT_TRUE(tip.contains(QString::fromStdString(root + "own.iso"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QString::fromStdString(formatSize(120000)))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("20.3 % of"))) << tip.toStdString();  // 120,000 of 590,000
}

TEST_F(MapWindow, AClickOnAFileSelectsItsRowInTheFilesList) {
    const std::string file = root + "own.iso";
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, middleOf(file));
    EXPECT_EQ(map().selectedPath(), file);
    const QModelIndex current = window->findChild<FileFolderList*>()->currentIndex();
    ASSERT_TRUE(current.isValid());
    // The row is compared by its key, the full path, not by the text it displays.
    EXPECT_EQ(window->findChild<FileFolderList*>()->rows().row(current.row()).key, file);
    EXPECT_EQ(selectedFolderKey(*window), root) << "a click shows no other folder";
}

TEST_F(MapWindow, AClickOnAFolderMakesItsTreeNodeCurrentAndShowsNoOtherFolder) {
    const std::string folder = root + "small/";
    // small/ holds a single file that fills its inside, so the centre of the folder is a point of
    // note.txt. Only the second click, on the frame, reaches the folder.
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, middleOf(folder));
    EXPECT_EQ(map().selectedPath(), folder + "note.txt") << "the innermost tile";
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, frameOf(folder));
    EXPECT_EQ(map().selectedPath(), folder);
    ASSERT_NE(folderTree(*window)->currentItem(), nullptr);
    EXPECT_EQ(nodeKey(folderTree(*window)->currentItem()), folder);
    EXPECT_EQ(selectedFolderKey(*window), root);
}

// A double-click goes down one level however deep the tile lies: on photo.jpg it opens big/ from
// root and then big/deeper/ from big/. The selected folder changes at once but the picture follows
// later, hence waitForMap before the next middleOf.
TEST_F(MapWindow, DoubleClickShowsTheFolderAndBackspaceAndUpShowItsParent) {
    const std::string big = root + "big/";
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, middleOf(root + "own.iso"));
    EXPECT_EQ(selectedFolderKey(*window), root) << "a file of the shown folder opens nothing";
    // Deep inside big/, the double-click shows big/, one level down.
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, middleOf(big + "deeper/photo.jpg"));
    EXPECT_EQ(selectedFolderKey(*window), big);
    waitForMap(big);
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, middleOf(big + "deeper/photo.jpg"));
    EXPECT_EQ(selectedFolderKey(*window), big + "deeper/");
    waitForMap(big + "deeper/");

    canvas().setFocus();
    QTest::keyClick(&canvas(), Qt::Key_Backspace);
    EXPECT_EQ(selectedFolderKey(*window), big);
    waitForMap(big);

    // The button does from big/ what Backspace did from big/deeper/: it shows the parent folder.
    QTest::mouseClick(map().upButton(), Qt::LeftButton);
    EXPECT_EQ(selectedFolderKey(*window), root);
    waitForMap(root);
}

TEST_F(MapWindow, ArrowsMoveTheSelectionToTheNeighbouringTileAndEnterGoesIn) {
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, frameOf(root + "big/"));
    ASSERT_EQ(map().selectedPath(), root + "big/");
    const QRect from = canvas().tileRect(canvas().selectedTile());
    bool moved = false;
    // Which sides of big/ have a neighbour depends on the layout, so the four arrows are tried in
    // turn. A key that leaves the selection alone is skipped, and the loop ends at the first that
    // moves it; until then the selection is still the tile measured in "from".
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
        const std::int32_t before = canvas().selectedTile();
        QTest::keyClick(&canvas(), key);
        const std::int32_t after = canvas().selectedTile();
        if (after == before) continue;
        moved = true;
        const QRect to = canvas().tileRect(after);
        // The neighbour lies on the side the arrow points to.
        if (key == Qt::Key_Right) {
            // QRect::right() is the last column inside the rectangle. A tile from 0 with width 100
            // has right() 99, its neighbour starts at 100, and the check accepts 98 or more, which
            // leaves room for small overlaps.
            EXPECT_GE(to.left(), from.right() - 1);
        } else if (key == Qt::Key_Down) {
            EXPECT_GE(to.top(), from.bottom() - 1);
        }
        break;
    }
    EXPECT_TRUE(moved);
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, middleOf(root + "small/note.txt"));
    // Enter on a file one level down opens the folder of the shown level that holds it, as a
    // double-click does.
    QTest::keyClick(&canvas(), Qt::Key_Return);
    EXPECT_EQ(selectedFolderKey(*window), root + "small/");
}

TEST_F(MapWindow, TheTileMenuActsOnTheTileUnderThePointer) {
    const std::string file = root + "small/note.txt";
    QTest::mouseClick(&canvas(), Qt::RightButton, {}, middleOf(file));
    QMenu* menu = map().entryMenu();
    QTRY_VERIFY(menu->isVisible());
    QStringList keys;
    for (QAction* action : menu->actions()) {
        keys << action->data().toString();
        EXPECT_TRUE(action->isEnabled());
    }
    // The menu's actions include separators, which would add empty strings here, so the comparison
    // fixes the entries, their order and the absence of anything between them.
    EXPECT_EQ(keys, (QStringList{"OpenContainingFolder", "MoveToTrash", "CopyPath"}));
    menu->hide();
    // The last entry is CopyPath. It is triggered after the menu has been hidden, so the menu has
    // to keep the path it was opened for.
    menu->actions().back()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), file);
}

TEST_F(MapWindow, AResizeLaysTheSameRecordsOutAgainWithoutReadingThem) {
    const QSize before = canvas().size();
    window->resize(900, 640);
    // The old picture already matches the old canvas width, so the wait also demands that the
    // width has changed; otherwise it could end before the resize took effect.
    QTRY_VERIFY_WITH_TIMEOUT(map().picture()->tree.width == canvas().width() && canvas().width() != before.width() &&
                                 !map().picturePending(),
                             10000);
    // Zero rows read means that this picture was laid out from records the view already held.
    EXPECT_EQ(map().picture()->rowsRead, 0);
    EXPECT_GE(tileOf(root + "big/movie.mp4"), 0);
}

TEST_F(MapWindow, ALiveRefreshReadsTheRecordsAgainAndAShownOneOfTheSameRecordsDoesNot) {
    const MapPicture* shown = map().picture();
    // With the same records at the same size, no read is begun and the very same picture object
    // stays, which the pointer comparison shows.
    map().refreshFolder(root, ResultView::Refresh::Shown);
    EXPECT_FALSE(map().picturePending());
    EXPECT_EQ(map().picture(), shown) << "the same records at the same size are shown already";
    // While a scan writes, each refresh of the front view reads what was committed.
    map().refreshFolder(root, ResultView::Refresh::Live);
    // Checked before any event runs: the live refresh only starts the read, and the new picture
    // arrives later through the event loop.
    EXPECT_TRUE(map().picturePending());
    QTRY_VERIFY_WITH_TIMEOUT(!map().picturePending() && map().picture() != shown, 10000);
    EXPECT_GT(map().picture()->rowsRead, 0);
}

TEST_F(MapWindow, ExportsTheMapAsPngAndSvg) {
    for (const char* name : {"map.png", "map.svg"}) {
        const std::string target = files.path() + name;
        // The hook answers in place of the save dialog. It holds the loop's target by reference,
        // so the menu entry is triggered within the same pass. The two passes differ only in the
        // ending of the name.
        hooks.chooseSaveFile = [&](const SaveFileRequest& request) {
            EXPECT_TRUE(request.filter.contains(QStringLiteral("*.svg")));
            return SaveFileChoice{QString::fromStdString(target), {}};
        };
        mainMenuItem(*window, "ExportMapPicture")->trigger();
        if (std::string(name).ends_with(".png")) {
            const QImage image(QString::fromStdString(target));
            EXPECT_EQ(image.size(), canvas().size());
        } else {
            pugi::xml_document doc;
            ASSERT_TRUE(doc.load_file(target.c_str()));
            // The first rectangle of the SVG is the shown folder; its title gives the path and the
            // exact byte count on two lines.
            EXPECT_EQ(std::string(doc.child("svg").child("g").child("rect").child_value("title")),
                      root + "\n590000 bytes");
        }
    }
}

// Follows one saved scan through three changes: movie.mp4 grows by 200,000 bytes, note.txt shrinks
// by 25,000 and added.txt appears. The saved scan has to be finished before the files are written,
// and the window has to read the folder again before the compare, or both sides would hold the
// same sizes.
TEST_F(MapWindow, AfterACompareTheTilesShowTheirChangeAndTheLegendSaysSo) {
    // The saved scan: the tree before its changes, scanned on the command line.
    const std::string saved = files.path() + "before.db";
    ASSERT_EQ(runProcess({buildDir() + "quarrion", "--home", files.path(), "scan", root, "--db", saved, "-q"}).status, 0);
    writeFile(root + "big/movie.mp4", std::string(500000, 'm'));  // grown
    writeFile(root + "small/note.txt", std::string(5000, 't'));    // shrunk
    writeFile(root + "small/added.txt", std::string(8000, 'a'));   // new
    mainMenuItem(*window, "Refresh")->trigger();  // F5: the folder read again
    waitForScan(*window);
    hooks.chooseOpenFile = [&](const OpenFileRequest&) { return QString::fromStdString(saved); };
    mainMenuItem(*window, "CompareScan")->trigger();
    showResultTab(ResultTabs::kMapTab);
    QTRY_VERIFY_WITH_TIMEOUT(map().picture() && map().picture()->changes && !map().picturePending(), 10000);

    // The reference is good only while this picture is shown, so the colour checks come before
    // setColourByChange asks for another one.
    const MapPicture& picture = *map().picture();
    const auto fill = [&](const std::string& path) {
        const std::int32_t tile = tileOf(path);
        EXPECT_GE(tile, 0) << path;
        // Colours are stored by tile index, in step with the tiles; a missing path gives an
        // invalid colour instead of an index of -1.
        return tile < 0 ? QColor() : QColor::fromRgb(picture.colours.fill[tile]);
    };
    // Growth leans to red and shrinking to green, each by a clear margin, while an unchanged file
    // has equal parts of both.
    EXPECT_GT(fill(root + "big/movie.mp4").red(), fill(root + "big/movie.mp4").green() + 60);
    EXPECT_GT(fill(root + "small/note.txt").green(), fill(root + "small/note.txt").red() + 30);
    EXPECT_EQ(fill(root + "own.iso").red(), fill(root + "own.iso").green()) << "unchanged";
    EXPECT_TRUE(picture.colours.marked[tileOf(root + "small/added.txt")]) << "new entries are striped";
    EXPECT_TRUE(map().legend()->text().startsWith(QStringLiteral("Change since the saved scan")));
    EXPECT_TRUE(map().textAlternative().contains(QStringLiteral("coloured by change")));

    // Colours by type again when the change colours are turned off.
    map().setColourByChange(false);
    // The change colours go away without another scan or compare; the wait ends when a finished
    // picture no longer carries changes.
    QTRY_VERIFY_WITH_TIMEOUT(!map().picturePending() && !map().picture()->changes, 10000);
}

}  // namespace
}  // namespace quarrion::test
