/*
 * Turns a finished MapPicture into pixels, and the pointer and keys into tile indexes. The
 * picture's colours are copied into image_ once, when it arrives; each paint stretches that image
 * and draws labels and the selection frame on top at the widget's own resolution, so text is not
 * stretched with it. Clicks and arrow keys change no selection here: they emit a signal, and the
 * owner answers with setSelectedTile.
 */
#include "views/map_canvas.h"

#include "display/display_formats.h"
#include "widgets/path_text.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cstring>

namespace quarrion {

namespace {

constexpr int kLabelMinWidth = 44, kLabelMinHeight = 16, kSizeLineMinHeight = 30;

// Falls back to plain dark grey when the picture has no area or holds fewer pixels than its size
// calls for, since the copy would then read past the end of the pixels. Sides of at least 1 keep
// the image paintable.
QImage imageOf(const MapPicture& picture) {
    const MapTree& tree = picture.tree;
    QImage image(std::max(1, tree.width), std::max(1, tree.height), QImage::Format_RGB32);
    if (tree.width <= 0 || tree.height <= 0 || picture.pixels.size() < std::size_t(tree.width) * tree.height) {
        image.fill(Qt::darkGray);
        return image;
    }
    // Each row goes through scanLine, so the copy does not depend on the image's row stride.
    for (int y = 0; y < tree.height; ++y)
        std::memcpy(image.scanLine(y), picture.pixels.data() + std::size_t(y) * tree.width,
                    std::size_t(tree.width) * sizeof(std::uint32_t));
    return image;
}

// Draws the text twice, first in translucent black one pixel down and right, so that the white
// stays readable on light tiles.
void drawText(QPainter& painter, const QRect& box, const QString& text) {
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideMiddle, box.width());
    painter.setPen(QColor(0, 0, 0, 160));
    painter.drawText(box.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, shown);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, shown);
}

}  // namespace

void drawMapLabels(QPainter& painter, const MapPicture& picture, double scaleX, double scaleY) {
    const MapTree& tree = picture.tree;
    const int lineHeight = painter.fontMetrics().height();
    // Tile 0 is the shown folder itself and gets no label.
    for (std::int32_t i = 1; i < std::int32_t(tree.tiles.size()); ++i) {
        const MapTile& tile = tree.tiles[i];
        const QRectF r(tile.rect.left * scaleX, tile.rect.top * scaleY, tile.rect.width() * scaleX,
                       tile.rect.height() * scaleY);
        // An opened tile is covered by its entries, so it gets no ordinary label. A band needs at
        // least 66 by 60 pixels (44 * 1.5 and 30 * 2).
        if (tile.opened) {
            // The top-level folders say their name in a band along their top.
            if (tile.depth != 1 || tile.kind != MapTileKind::Folder || r.width() < kLabelMinWidth * 1.5 ||
                r.height() < kSizeLineMinHeight * 2)
                continue;
            const QRect band = QRectF(r.left() + 1, r.top() + 1, r.width() - 2, lineHeight + 2).toRect();
            painter.fillRect(band, QColor(0, 0, 0, 110));
            drawText(painter, band.adjusted(3, 1, -3, 0),
                     displayText(tree.label(i)) + QStringLiteral("  ") +
                         QString::fromStdString(formatSize(static_cast<double>(tile.size))));
            continue;
        }
        if (r.width() < kLabelMinWidth || r.height() < kLabelMinHeight) continue;
        const QRect box = r.toRect().adjusted(3, 2, -3, -2);
        drawText(painter, box, displayText(tree.label(i)));
        // The size goes one line below the name and needs 30 pixels of height: a tile 20 pixels
        // high shows its name alone.
        if (r.height() >= kSizeLineMinHeight)
            drawText(painter, box.adjusted(0, lineHeight, 0, 0),
                     QString::fromStdString(formatSize(static_cast<double>(tile.size))));
    }
}

QImage labelledMapImage(const MapPicture& picture) {
    QImage image = imageOf(picture);
    QPainter painter(&image);
    drawMapLabels(painter, picture, 1, 1);
    return image;
}

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setMinimumSize(64, 48);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MapCanvas::setPicture(std::shared_ptr<const MapPicture> picture) {
    picture_ = std::move(picture);
    image_ = picture_ ? imageOf(*picture_) : QImage();
    // neighbourTile reads the selected tile without checking its upper bound, so an index beyond
    // the new tree becomes -1 here.
    if (!picture_ || selected_ >= std::int32_t(picture_->tree.tiles.size())) selected_ = -1;
    update();
}

void MapCanvas::setSelectedTile(std::int32_t tile) {
    if (!picture_ || tile >= std::int32_t(picture_->tree.tiles.size())) tile = -1;
    if (tile == selected_) return;
    selected_ = tile;
    update();
}

// Widget pixels per picture pixel: a widget 800 wide showing a picture 400 wide gives 2. The
// fallback of 1 avoids dividing by a picture width of 0.
double MapCanvas::scaleX() const {
    return picture_ && picture_->tree.width > 0 ? double(width()) / picture_->tree.width : 1;
}
double MapCanvas::scaleY() const {
    return picture_ && picture_->tree.height > 0 ? double(height()) / picture_->tree.height : 1;
}

std::int32_t MapCanvas::tileAtPoint(const QPoint& point) const {
    if (!picture_) return -1;
    // The half aims at the middle of the pixel pointed at: x = 10 at scale 2 asks the tree for
    // 5.25.
    return picture_->tree.tileAt((point.x() + 0.5) / scaleX(), (point.y() + 0.5) / scaleY());
}

QRect MapCanvas::tileRect(std::int32_t tile) const {
    if (!picture_ || tile < 0 || tile >= std::int32_t(picture_->tree.tiles.size())) return {};
    const TileRect& r = picture_->tree.tiles[tile].rect;
    return QRectF(r.left * scaleX(), r.top * scaleY(), r.width() * scaleX(), r.height() * scaleY()).toRect();
}

// Works in the tree's own coordinates, so the widget's scale plays no part. The probe lies half a
// unit outside the edge: with the right edge at 100 it asks for x = 100.5.
std::int32_t MapCanvas::neighbourTile(int key) const {
    if (!picture_ || picture_->tree.tiles.size() < 2) return -1;
    const MapTree& tree = picture_->tree;
    if (selected_ <= 0) return tree.tiles[0].firstChild;
    const TileRect& r = tree.tiles[selected_].rect;
    const double middleX = (r.left + r.right) / 2, middleY = (r.top + r.bottom) / 2;
    double x = middleX, y = middleY;
    switch (key) {
        case Qt::Key_Left: x = r.left - 0.5; break;
        case Qt::Key_Right: x = r.right + 0.5; break;
        case Qt::Key_Up: y = r.top - 0.5; break;
        case Qt::Key_Down: y = r.bottom + 0.5; break;
        default: return -1;
    }
    // The probe may hit a tile nested deeper inside the neighbour, so the loop climbs to the
    // selected tile's depth. Ending at tile 0, the shown folder, counts as no neighbour.
    std::int32_t next = tree.tileAt(x, y);
    while (next > 0 && tree.tiles[next].depth > tree.tiles[selected_].depth) next = tree.tiles[next].parent;
    return next > 0 ? next : -1;
}

bool MapCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const std::int32_t tile = tileAtPoint(help->pos());
        // With no tile, no tip function or an empty text, a tip still showing is hidden. The
        // tile's rectangle given to showText makes Qt drop the tip once the pointer leaves that
        // tile.
        const QString text = tile >= 0 && tipText_ ? tipText_(tile) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, tileRect(tile));
        return true;
    }
    return QWidget::event(event);
}

void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!picture_ || picture_->tree.tiles.empty()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // After a resize the image still has the old size; drawing it into the whole rectangle
    // stretches it, and the labels follow by the same scales.
    painter.drawImage(rect(), image_);
    drawMapLabels(painter, *picture_, scaleX(), scaleY());
    if (selected_ >= 0) {
        const QRect r = tileRect(selected_).adjusted(1, 1, -1, -1);
        // A thin white line over a thicker black one stays visible on dark and light tiles alike.
        painter.setPen(QPen(Qt::black, 3));
        painter.drawRect(r);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawRect(r);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        // With a one pixel pen drawRect reaches one pixel beyond the given width and height, hence
        // the -1.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void MapCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit resized();
}

void MapCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        // The right button reports the click too, so the tile can be selected before the release
        // asks for its menu.
        const std::int32_t tile = tileAtPoint(event->position().toPoint());
        if (tile >= 0) emit tileClicked(tile);
    }
    QWidget::mousePressEvent(event);
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    // The menu opens when the right button is released, as over the lists.
    if (event->button() == Qt::RightButton) {
        const std::int32_t tile = tileAtPoint(event->position().toPoint());
        if (tile >= 0) emit menuRequested(tile, event->globalPosition().toPoint());
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MapCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const std::int32_t tile = tileAtPoint(event->position().toPoint());
        if (tile >= 0) emit tileActivated(tile);
        // Returning here skips the base handler, which would call mousePressEvent and so report
        // another tileClicked.
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// An arrow without a neighbour and Enter without a selection are still consumed: they return
// without reaching the base class.
void MapCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const std::int32_t next = neighbourTile(event->key());
            if (next >= 0) emit tileClicked(next);
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (selected_ >= 0) emit tileActivated(selected_);
            return;
        case Qt::Key_Backspace:
            emit parentRequested();
            return;
        default: QWidget::keyPressEvent(event);
    }
}

}  // namespace quarrion
