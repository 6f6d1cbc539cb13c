#pragma once
// MapView: the Map tab. The selected folder as a squarified treemap nested
// down to files (display/map_tree.h tells how deep), cushion-shaded, files
// coloured by the folder's largest extension groups (or, after "Compare with
// Saved Scan...", every tile by its change), with a legend below and an Up
// button and the folder's name and size above.
//
// The picture is made on the map's own thread (views/map_builder.h) from a
// read-only connection of its own: a refresh asks for it and returns at
// once; the picture shows when it is ready. A resize lays the same records
// out again without reading anew what was read.
//
// Use: the tip tells a tile's path, size and share of the shown folder; a
// click selects the innermost tile under the pointer (entrySelected; a
// folder whose entries cover its tile is selected at its frame or by the
// arrows); a double-click, or Enter, on a tile inside a subfolder of the
// shown folder shows that subfolder (folderOpened); Backspace and the Up
// button the parent folder; the arrows move the selection to the
// neighbouring tile. The right button opens entryMenu() over a tile.

#include "display/map_picture.h"
#include "store/scan_database.h"
#include "views/result_view.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace quarrion {

class MapBuilder;
class MapCanvas;

class MapView : public QWidget, public ResultView {
    Q_OBJECT
public:
    // Reads the file of database (which must outlive the view) through
    // connections of its own.
    explicit MapView(ScanDatabase& database, QWidget* parent = nullptr);
    ~MapView() override;

    // ResultView.
    QWidget* widget() override { return this; }
    QString caption() const override { return QStringLiteral("  Map  "); }
    const char* refreshProcedure() const override { return "updateMap"; }
    void refreshFolder(const std::string& folderKey, Refresh refresh) override;
    void setScanRunning(bool running) override;
    void setSizeMeasure(SizeMeasure measure) override;
    void setSavedScan(SavedScan* saved) override;
    void reset() override;
    // "Map of FOLDER (SIZE): NAME SIZE (SHARE), ... and N more." for the
    // largest entries of the shown folder.
    QString textAlternative() const override;

    // The picture shown now; null before the first one or after reset.
    const MapPicture* picture() const;
    // True from a request until its picture (or failure) arrived.
    bool picturePending() const;
    // The shown folder's key; empty for none.
    const std::string& folderKey() const { return folderKey_; }
    // Colours by change when a saved scan is set and this is on (the default).
    void setColourByChange(bool byChange);
    bool colourByChange() const;

    MapCanvas* canvas() const { return canvas_; }
    QToolButton* upButton() const { return up_; }
    QLabel* legend() const { return legend_; }
    // The tile menu: "Open Containing &Folder" (data "OpenContainingFolder"),
    // "Move to &Trash..." ("MoveToTrash") and "Copy &Path" ("CopyPath"), on
    // the selected tile's entry.
    QMenu* entryMenu() const { return menu_; }
    // The path of the selected tile's entry (a folder's ends in "/"); empty
    // for none or the files tile of a folder.
    std::string selectedPath() const;
    // Selects the tile of this path, when the picture has one.
    bool selectPath(const std::string& path);

    // The picture with its labels, for the export.
    QImage labelledPicture() const;
    // The picture as SVG (export/map_svg.h).
    std::string svgText() const;

signals:
    // A tile was selected: its entry's path and whether it is a folder.
    void entrySelected(const QByteArray& path, bool isFolder);
    // Show this folder (a double-click, Enter, Backspace or Up).
    void folderOpened(const QByteArray& folderKey);
    void openContainingFolderRequested(const QByteArray& path);
    void moveToTrashRequested(const QByteArray& path, qint64 size);
    // A new picture is shown.
    void pictureShown();
    // The map's thread failed to make a picture.
    void pictureFailed(const QString& message);

private:
    void requestPicture(const std::string& folderKey);
    void showPicture(std::shared_ptr<const MapPicture> picture);
    void selectTile(std::int32_t tile);
    void openTile(std::int32_t tile);
    void openParent();
    void showMenu(std::int32_t tile, const QPoint& globalPosition);
    QString tipText(std::int32_t tile) const;
    void updateLegend();
    bool comparing() const;

    ScanDatabase& database_;
    SizeMeasure measure_ = SizeMeasure::Apparent;
    SavedScan* saved_ = nullptr;
    std::string folderKey_;
    std::string selectedPath_;
    bool recordsChanged_ = true;  // the next picture reads afresh
    std::shared_ptr<const MapPicture> picture_;

    MapBuilder* builder_ = nullptr;
    MapCanvas* canvas_ = nullptr;
    QToolButton* up_ = nullptr;
    QLabel* title_ = nullptr;
    QCheckBox* byChange_ = nullptr;
    QLabel* legend_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* resizeTimer_ = nullptr;
};

}  // namespace quarrion
