/*
 * Shows one folder as a map and turns what the user does on it into signals. A refresh, a settled
 * resize or the colour box leads to requestPicture, which hands a MapRequest to the builder; the
 * answer comes back later through showPicture, which updates canvas, title and legend together.
 * Changes of scan, measure or comparison only set recordsChanged_, and the next request carries it
 * along. The selection is remembered as a path, because tile indexes hold for one picture only.
 */
#include "views/map_view.h"

#include "display/display_formats.h"
#include "export/map_svg.h"
#include "platform/path_parts.h"
#include "store/scan_comparison.h"
#include "views/map_builder.h"
#include "views/map_canvas.h"
#include "widgets/path_text.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrion {

namespace {

// A resize asks for a new picture only after this long without another one; until then the canvas
// stretches the old picture.
constexpr int kResizeSettleMs = 40;
constexpr std::size_t kToldEntries = 5;

QString sizeText(std::int64_t bytes) { return QString::fromStdString(formatSize(static_cast<double>(bytes))); }

// A whole of 0 or less gives "0 %" instead of a division by zero; otherwise one decimal is kept,
// so 1 of 3 gives "33.3 %".
QString shareText(std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return QStringLiteral("0 %");
    return QString::number(100.0 * double(part) / double(whole), 'f', 1) + QStringLiteral(" %");
}

// The result is rich text, so the caption is escaped. The colour is masked to its low 24 bits and
// padded to six digits: 0x00ff00 becomes "00ff00", where an unpadded "ff00" would not name the
// same colour.
QString colourSwatch(std::uint32_t rgb, const QString& text) {
    return QStringLiteral("<span style=\"color:#%1\">&#9632;</span>&nbsp;%2")
        .arg(rgb & 0xffffff, 6, 16, QLatin1Char('0'))
        .arg(text.toHtmlEscaped());
}

}  // namespace

// Builds the widgets first, then the menu, the timer and the builder, because the connections at
// the end need them all. Nothing is requested yet: folderKey_ is empty until the first refresh.
MapView::MapView(ScanDatabase& database, QWidget* parent) : QWidget(parent), database_(database) {
    setAccessibleName(QStringLiteral("Map"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(2, 2, 2, 0);
    up_ = new QToolButton(this);
    up_->setIcon(QIcon::fromTheme(QStringLiteral("go-up")));
    up_->setText(QStringLiteral("Up"));
    up_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    up_->setToolTip(QStringLiteral("Show the parent folder (Backspace)"));
    up_->setAccessibleName(QStringLiteral("Parent folder"));
    up_->setEnabled(false);
    title_ = new QLabel(this);
    // Plain text keeps a folder name that contains markup characters from being rendered as HTML.
    title_->setTextFormat(Qt::PlainText);
    byChange_ = new QCheckBox(QStringLiteral("Colour by &change"), this);
    byChange_->setChecked(true);
    byChange_->setVisible(false);
    header->addWidget(up_);
    header->addWidget(title_, 1);
    header->addWidget(byChange_);
    layout->addLayout(header);

    canvas_ = new MapCanvas(this);
    canvas_->setAccessibleName(QStringLiteral("Map of the selected folder"));
    canvas_->setTipText([this](std::int32_t tile) { return tipText(tile); });
    layout->addWidget(canvas_, 1);

    legend_ = new QLabel(this);
    legend_->setTextFormat(Qt::RichText);
    legend_->setWordWrap(true);
    legend_->setContentsMargins(4, 0, 4, 2);
    legend_->setAccessibleName(QStringLiteral("Map legend"));
    layout->addWidget(legend_);

    menu_ = new QMenu(this);
    // The key is stored as the action's data, so an action can be told apart without relying on
    // its caption.
    const auto addAction = [this](const char* icon, const char* caption, const char* key) {
        QAction* action = menu_->addAction(QIcon::fromTheme(QString::fromLatin1(icon)), QString::fromLatin1(caption));
        action->setData(QString::fromLatin1(key));
        return action;
    };
    // The actions read the selected path when triggered, not when the menu opens. An empty path,
    // as for a tile of grouped files, makes them do nothing.
    connect(addAction("folder-open", "Open Containing &Folder", "OpenContainingFolder"), &QAction::triggered, this,
            [this] {
                const std::string path = selectedPath();
                if (!path.empty()) emit openContainingFolderRequested(QByteArray::fromStdString(path));
            });
    connect(addAction("user-trash", "Move to &Trash...", "MoveToTrash"), &QAction::triggered, this, [this] {
        const std::string path = selectedPath();
        const std::int32_t tile = canvas_->selectedTile();
        // The size sent along is the one in the shown picture, not a fresh reading of the
        // database.
        if (!path.empty() && picture_ && tile >= 0)
            emit moveToTrashRequested(QByteArray::fromStdString(path), picture_->tree.tiles[tile].size);
    });
    connect(addAction("edit-copy", "Copy &Path", "CopyPath"), &QAction::triggered, this, [this] {
        std::string path = selectedPath();
        // A folder path loses its trailing slash, so "/home/a/" is copied as "/home/a"; the length
        // check keeps "/" itself whole.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        if (!path.empty()) QApplication::clipboard()->setText(displayText(path));
    });

    resizeTimer_ = new QTimer(this);
    resizeTimer_->setSingleShot(true);
    resizeTimer_->setInterval(kResizeSettleMs);
    connect(resizeTimer_, &QTimer::timeout, this, [this] {
        if (!folderKey_.empty()) requestPicture(folderKey_);
    });

    builder_ = new MapBuilder([this](std::shared_ptr<const MapPicture> picture) { showPicture(std::move(picture)); },
                              [this](const std::string& message) {
                                  // A failure leaves the picture already shown, its title and its
                                  // legend in place.
                                  emit pictureFailed(QString::fromStdString(message));
                              },
                              this);

    connect(canvas_, &MapCanvas::tileClicked, this, &MapView::selectTile);
    connect(canvas_, &MapCanvas::tileActivated, this, &MapView::openTile);
    connect(canvas_, &MapCanvas::parentRequested, this, &MapView::openParent);
    connect(canvas_, &MapCanvas::menuRequested, this, &MapView::showMenu);
    // Starting a running timer restarts it, so a drag of many resizes ends in one timeout.
    connect(canvas_, &MapCanvas::resized, resizeTimer_, qOverload<>(&QTimer::start));
    connect(up_, &QToolButton::clicked, this, &MapView::openParent);
    connect(byChange_, &QCheckBox::toggled, this, [this] {
        if (!folderKey_.empty()) requestPicture(folderKey_);
    });
}

MapView::~MapView() = default;

const MapPicture* MapView::picture() const { return picture_.get(); }
bool MapView::picturePending() const { return builder_->pending(); }
bool MapView::colourByChange() const { return byChange_->isChecked(); }
void MapView::setColourByChange(bool byChange) { byChange_->setChecked(byChange); }
// The box stays checked while it is hidden, so a saved scan is needed as well.
bool MapView::comparing() const { return saved_ && byChange_->isChecked(); }

void MapView::refreshFolder(const std::string& folderKey, Refresh refresh) {
    if (folderKey.empty() || folderKey == "ROOT") return;
    // While a scan writes, what was read is out of date at every refresh.
    if (refresh == Refresh::Live) recordsChanged_ = true;
    // Another folder drops the remembered selection; refreshing the same one keeps it, to be found
    // again in the new picture.
    if (folderKey != folderKey_) selectedPath_.clear();
    requestPicture(folderKey);
}

// The start and the end of a scan both make what was read stale, so the argument is not looked at.
// No picture is requested here.
void MapView::setScanRunning(bool) { recordsChanged_ = true; }

// Only marks the change: the picture in the new measure comes with the next request.
void MapView::setSizeMeasure(SizeMeasure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    recordsChanged_ = true;
}

void MapView::setSavedScan(SavedScan* saved) {
    // The pointer is kept, not the scan: requestPicture reads through it later, so the scan must
    // live until another call replaces it.
    saved_ = saved;
    byChange_->setVisible(saved != nullptr);
    // The next refresh asks for the new colours.
    recordsChanged_ = true;
}

void MapView::reset() {
    // Cancelling comes first, so that a picture still being made cannot fill the emptied view
    // again.
    builder_->cancel();
    recordsChanged_ = true;
    picture_.reset();
    // An empty key also stops a running resize timer or a toggle of the box from asking for a
    // picture.
    folderKey_.clear();
    selectedPath_.clear();
    canvas_->setPicture(nullptr);
    title_->clear();
    legend_->clear();
    up_->setEnabled(false);
}

void MapView::requestPicture(const std::string& folderKey) {
    const QSize size = canvas_->size();
    const bool byChange = comparing();
    // The same folder at the same size from unchanged records is shown already.
    if (!recordsChanged_ && picture_ && picture_->tree.folderKey == folderKey && picture_->tree.width == size.width() &&
        picture_->tree.height == size.height() && picture_->changes.has_value() == byChange)
        return;
    // Kept for the resize timer and the colour box, which ask again for the same folder.
    folderKey_ = folderKey;
    MapRequest request;
    request.databasePath = database_.db().path();
    request.folderKey = folderKey;
    request.width = size.width();
    request.height = size.height();
    request.measure = measure_;
    // Without a comparison savedPath stays empty, which the builder takes as colouring by type.
    if (byChange) {
        request.savedPath = saved_->path();
        request.savedMeasure = saved_->sizeMeasure();
    }
    request.recordsChanged = recordsChanged_;
    // The flag now travels with the request. Should a newer request supersede this one before it
    // starts, the worker passes the flag on, so the news is not lost.
    recordsChanged_ = false;
    builder_->request(std::move(request));
}

// Runs when the builder answers, possibly long after the request, so title and Up button follow
// the picture's own folder key and not folderKey_.
void MapView::showPicture(std::shared_ptr<const MapPicture> picture) {
    picture_ = std::move(picture);
    canvas_->setPicture(picture_);
    const MapTree& tree = picture_->tree;
    // The same entry can have another index in the new picture, so it is looked up by path; an
    // entry no longer shown is forgotten.
    if (!selectedPath_.empty() && !selectPath(selectedPath_)) selectedPath_.clear();
    up_->setEnabled(!PathView(tree.folderKey).parentFolder().empty());
    title_->setText(tree.tiles.empty() ? displayText(tree.folderKey)
                                       : displayText(tree.folderKey) + QStringLiteral("  ") + sizeText(tree.tiles[0].size));
    updateLegend();
    canvas_->setAccessibleDescription(textAlternative());
    emit pictureShown();
}

void MapView::updateLegend() {
    QStringList items;
    // The legend follows the picture on screen, not the check box, which may already ask for the
    // other colouring.
    if (picture_ && picture_->changes) {
        items << colourSwatch(kGrowthColour, QStringLiteral("grew")) << colourSwatch(kShrinkColour, QStringLiteral("shrank"))
              << colourSwatch(kUnchangedColour, QStringLiteral("unchanged"))
              << QStringLiteral("striped: new since the saved scan")
              << QStringLiteral("dotted green frame: entries removed since");
        legend_->setText(QStringLiteral("Change since the saved scan: ") + items.join(QStringLiteral("&nbsp;&nbsp; ")));
        return;
    }
    if (!picture_) {
        legend_->clear();
        return;
    }
    for (std::size_t i = 0; i < picture_->tree.extensionGroups.size(); ++i) {
        const GroupTotal& group = picture_->tree.extensionGroups[i];
        // The position in extensionGroups selects the colour, so the legend must walk the groups
        // in the tree's order.
        items << colourSwatch(extensionGroupColour(i), group.group.empty() ? QStringLiteral("(none)") : displayText(group.group));
    }
    items << colourSwatch(kRestOfTypesColour, QStringLiteral("other types"))
          << colourSwatch(kUnopenedFolderColour, QStringLiteral("folder too small to open"))
          << colourSwatch(kUnopenedFilesColour, QStringLiteral("files too small to show"));
    legend_->setText(items.join(QStringLiteral("&nbsp;&nbsp; ")));
}

// A tile of grouped files stands for no single entry and gives an empty path, which callers treat
// as nothing to act on. The canvas index is used on picture_, so both must hold the same picture.
std::string MapView::selectedPath() const {
    const std::int32_t tile = canvas_->selectedTile();
    if (!picture_ || tile < 0 || picture_->tree.tiles[tile].kind == MapTileKind::Files) return {};
    return picture_->tree.path(tile);
}

// Compares the path of each tile in turn until one matches. Without a match the canvas selection
// and selectedPath_ stay unchanged, and the caller decides what to forget.
bool MapView::selectPath(const std::string& path) {
    if (!picture_) return false;
    const MapTree& tree = picture_->tree;
    for (std::int32_t i = 0; i < std::int32_t(tree.tiles.size()); ++i)
        if (tree.tiles[i].kind != MapTileKind::Files && tree.path(i) == path) {
            canvas_->setSelectedTile(i);
            selectedPath_ = path;
            return true;
        }
    return false;
}

void MapView::selectTile(std::int32_t tile) {
    if (!picture_ || tile < 0) return;
    // The canvas must be set first, since selectedPath() reads the tile back from it.
    canvas_->setSelectedTile(tile);
    const MapTile& chosen = picture_->tree.tiles[tile];
    selectedPath_ = selectedPath();
    // A tile of grouped files gets the frame but sends no signal, and the remembered path is now
    // empty.
    if (chosen.kind == MapTileKind::Files || selectedPath_.empty()) return;
    emit entrySelected(QByteArray::fromStdString(selectedPath_), chosen.kind == MapTileKind::Folder);
}

void MapView::openTile(std::int32_t tile) {
    // Tile 0 is the folder already shown, so there is nothing to open.
    if (!picture_ || tile <= 0) return;
    // The entries of a folder cover its tile: what is opened is the entry of
    // the shown folder that holds the tile, when it is a folder.
    const MapTree& tree = picture_->tree;
    while (tree.tiles[tile].parent > 0) tile = tree.tiles[tile].parent;
    if (tree.tiles[tile].kind != MapTileKind::Folder) return;
    emit folderOpened(QByteArray::fromStdString(tree.path(tile)));
}

// Only asks for the parent: folderKey_ changes once the receiver calls refreshFolder with it.
void MapView::openParent() {
    const std::string parent(PathView(folderKey_).parentFolder());
    if (!parent.empty()) emit folderOpened(QByteArray::fromStdString(parent));
}

void MapView::showMenu(std::int32_t tile, const QPoint& globalPosition) {
    // Selecting first makes the enabled state and the later action apply to the tile under the
    // pointer. popup returns at once, before an action is chosen.
    selectTile(tile);
    const bool onEntry = !selectedPath().empty();
    for (QAction* action : menu_->actions()) action->setEnabled(onEntry);
    menu_->popup(globalPosition);
}

// Gives the path, the size with its share of the shown folder and, in a comparison, the change. A
// file group adds its label, as its path alone does not tell it apart.
QString MapView::tipText(std::int32_t tile) const {
    if (!picture_ || tile < 0) return {};
    const MapTree& tree = picture_->tree;
    const MapTile& chosen = tree.tiles[tile];
    QString text = isolatedText(displayText(tree.path(tile)));
    if (chosen.kind == MapTileKind::Files) text += QStringLiteral("\n") + displayText(tree.label(tile));
    text += QStringLiteral("\n") + sizeText(chosen.size) + QStringLiteral(", ") +
            shareText(chosen.size, tree.tiles[0].size) + QStringLiteral(" of ") + isolatedText(displayText(tree.folderKey));
    if (picture_->changes) {
        // These lists run parallel to the tiles, so the same index serves both.
        const MapChanges& changes = *picture_->changes;
        text += QStringLiteral("\nChange since the saved scan: ") +
                QString::fromStdString(formatEntryChange(changes.before[tile], chosen.size));
        if (changes.removedCount[tile] > 0)
            text += QStringLiteral("\nRemoved since: %1 entries, ").arg(changes.removedCount[tile]) +
                    sizeText(changes.removedSize[tile]);
    }
    return text;
}

QString MapView::textAlternative() const {
    if (!picture_ || picture_->tree.tiles.empty()) return QStringLiteral("Map: nothing to show.");
    const MapTree& tree = picture_->tree;
    const MapTile& root = tree.tiles[0];
    QString text = QStringLiteral("Map of ") + isolatedText(displayText(tree.folderKey)) + QStringLiteral(" (") +
                   sizeText(root.size) + QStringLiteral(")");
    if (picture_->changes) text += QStringLiteral(", coloured by change since the saved scan");
    if (root.childCount == 0) return text + QStringLiteral(".");
    QStringList entries;
    // At most five entries are named: a folder with 8 entries names 5 and ends with "and 3 more".
    const std::size_t told = std::min<std::size_t>(kToldEntries, std::size_t(root.childCount));
    for (std::size_t i = 0; i < told; ++i) {
        // The children of a tile lie side by side from firstChild on, so counting up from there
        // visits them.
        const std::int32_t c = root.firstChild + std::int32_t(i);
        const MapTile& entry = tree.tiles[c];
        entries << isolatedText(displayText(tree.label(c))) + QLatin1Char(' ') + sizeText(entry.size) +
                       QStringLiteral(" (") + shareText(entry.size, root.size) + QLatin1Char(')');
    }
    text += QStringLiteral(": ") + entries.join(QStringLiteral(", "));
    if (told < std::size_t(root.childCount)) text += QStringLiteral(", and %1 more").arg(root.childCount - told);
    return text + QLatin1Char('.');
}

// Before the first picture, and after a reset, this gives a null image, and svgText an empty
// string.
QImage MapView::labelledPicture() const { return picture_ ? labelledMapImage(*picture_) : QImage(); }

std::string MapView::svgText() const { return picture_ ? mapSvg(picture_->tree, picture_->colours) : std::string(); }

}  // namespace quarrion
