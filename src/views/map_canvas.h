#pragma once
// MapCanvas: the painted area of the Map tab. It shows the last picture the
// map thread made (scaled to the widget while a new size is being laid
// out), the labels of tiles big enough for text and the selected tile's
// frame; it reports what the pointer and the keys do to its tiles by index
// into the picture's tree.

#include "display/map_picture.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace quarrion {

// Draws the labels of the picture's tiles onto painter, whose device shows
// the picture at scale: each tile wide and tall enough gets its name (and
// its size when there is room), the opened folders of the top level their
// name in a dark band at their top edge. The canvas and the exported PNG use it.
void drawMapLabels(class QPainter& painter, const MapPicture& picture, double scaleX, double scaleY);

// The picture with its labels as an image of its own size.
QImage labelledMapImage(const MapPicture& picture);

class MapCanvas : public QWidget {
    Q_OBJECT
public:
    explicit MapCanvas(QWidget* parent = nullptr);

    void setPicture(std::shared_ptr<const MapPicture> picture);
    const MapPicture* picture() const { return picture_.get(); }
    // The selected tile (index into the tree; -1 for none).
    std::int32_t selectedTile() const { return selected_; }
    void setSelectedTile(std::int32_t tile);
    // The tile under a point of the widget; -1 for none.
    std::int32_t tileAtPoint(const QPoint& point) const;
    // The tile's rectangle in widget pixels.
    QRect tileRect(std::int32_t tile) const;
    // The neighbour of the selected tile in a direction (Qt::Key_Left, ...):
    // the tile just past the middle of that edge, at the selected tile's
    // depth or above; -1 at the picture's edge. With none selected, the
    // largest entry of the shown folder.
    std::int32_t neighbourTile(int key) const;

    // Gives the tip text of a tile (empty: no tip).
    void setTipText(std::function<QString(std::int32_t)> tipText) { tipText_ = std::move(tipText); }

signals:
    void tileClicked(std::int32_t tile);
    void tileActivated(std::int32_t tile);  // double-click, Enter
    void parentRequested();                 // Backspace
    void menuRequested(std::int32_t tile, const QPoint& globalPosition);
    void resized();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double scaleX() const;
    double scaleY() const;

    std::shared_ptr<const MapPicture> picture_;
    QImage image_;
    std::int32_t selected_ = -1;
    std::function<QString(std::int32_t)> tipText_;
};

}  // namespace quarrion
