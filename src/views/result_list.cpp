/*
 * Holds the rows of a list, sorts them and shows them in a tree view. Sorting builds one key per
 * row, sorts row numbers by those keys, then moves the rows and the persistent indexes to match.
 * Two flags carry the state between calls: inOrder_ tells whether the rows already follow the sort
 * column, and keyIndexValid_ whether the key lookup still matches the row positions; code that
 * changes rows must keep both right. Header clicks and the saved settings reach the model through
 * sortResultList, which also sets the header's arrow and the selection.
 */
#include "views/result_list.h"

#include "widgets/path_text.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace quarrion {

namespace {

// What a cell sorts by: no number sorts before any number.
struct SortKey {
    bool hasNumber = false;
    double number = 0;
    std::u32string text;  // Text columns: the shown text, case-folded
};

// Two cells without a number compare equal, as both keep the default 0, so the stable sort leaves
// them in their former order. In a descending sort the cells without a number come last.
bool keyLess(const SortKey& a, const SortKey& b, ColumnKind kind) {
    if (kind == ColumnKind::Text) return a.text < b.text;
    if (a.hasNumber != b.hasNumber) return !a.hasNumber;
    return a.number < b.number;
}

// Draws each cell's text isolated, so that a name's bidirectional controls
// stay inside it; the model's texts (and so the list copies) are unchanged.
class IsolatingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        return text.isEmpty() ? text : isolatedText(text);
    }
};

}  // namespace

std::u32string caseFoldedSortKey(const QString& text) {
    std::u32string key(static_cast<std::size_t>(text.size()), U'\0');
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    char32_t last = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t unit = units[i];
        // The key keeps one element per UTF-16 unit. For U+10400, stored as D801 DC00, the first
        // element stays D801 and the second becomes the folded whole code point, 10428.
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last)) unit = QChar::surrogateToUcs4(last, unit);
        // Keeps the raw unit, not the combined code point, because the next round tests it for
        // being a high surrogate.
        last = units[i];
        key[static_cast<std::size_t>(i)] = QChar::toCaseFolded(unit);
    }
    return key;
}

ResultListModel::ResultListModel(std::vector<ListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)) {
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children; answering 0 for a valid parent keeps the tree view flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString ResultListModel::cellText(std::int64_t row, int column) const {
    const ListCell& cell = rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
    const CellFormat format = columns_[static_cast<std::size_t>(column)].format;
    return format != nullptr && cell.number ? format(*cell.number) : cell.text;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    if (index.column() >= static_cast<int>(columns_.size())) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        const QString text = cellText(index.row(), index.column());
        // The delegate isolates only what it draws, so tooltips are isolated here. The display
        // role returns the bare text, which the list copies read.
        return role == Qt::ToolTipRole && !text.isEmpty() ? isolatedText(text) : text;
    }
    const ListRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DecorationRole && index.column() == 0 && !row.icon.isNull()) return row.icon;
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind kind = columns_[static_cast<std::size_t>(index.column())].kind;
        if (kind == ColumnKind::Size || kind == ColumnKind::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= static_cast<int>(columns_.size()))
        return {};
    const ListColumn& column = columns_[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole) return column.header;
    if (role == Qt::TextAlignmentRole) {
        const ColumnKind kind = columns_[static_cast<std::size_t>(section)].kind;
        const bool numeric = kind == ColumnKind::Size || kind == ColumnKind::Number;
        return QVariant::fromValue((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

void ResultListModel::setHeader(int column, const QString& header) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    columns_[static_cast<std::size_t>(column)].header = header;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void ResultListModel::clear() {
    // An empty list is in order by definition. The sort column and sorted mode are kept, so rows
    // appended later are sorted as before.
    inOrder_ = true;
    if (rows_.empty()) return;
    beginResetModel();
    rows_.clear();
    keyIndex_.clear();
    keyIndexValid_ = false;
    endResetModel();
}

void ResultListModel::append(std::vector<ListRow> rows) {
    if (rows.empty()) return;
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    // Short rows are padded and long ones cut to the column count, because cellText and sortRows
    // index the cells without a check.
    for (ListRow& row : rows) row.cells.resize(columns_.size());
    // Taking over the whole vector skips the key index, so it is done only when that index is
    // invalid anyway. After a find() on an empty list the index is valid, and the loop below has
    // to enter each key.
    if (rows_.empty() && !keyIndexValid_) {
        rows_ = std::move(rows);
    } else {
        rows_.reserve(rows_.size() + rows.size());
        for (ListRow& row : rows) {
            if (keyIndexValid_) keyIndex_[row.key] = static_cast<std::int64_t>(rows_.size());
            rows_.push_back(std::move(row));
        }
    }
    endInsertRows();
    // Must come before the sort: with the same column and order, sortRows would otherwise return
    // at once and leave the new rows at the end.
    inOrder_ = false;
    // A stable sort leaves the rows already there first among equals.
    if (sorted_ && sortColumn_ >= 0) sortRows(sortColumn_, sortOrder_);
}

// The row keeps its place even in sorted mode; clearing inOrder_ makes the next sort by the same
// column do real work. The key is unchanged, so the key index stays valid. The index must be that
// of an existing row.
void ResultListModel::update(std::int64_t index, std::vector<ListCell> cells) {
    ListRow& row = rows_[static_cast<std::size_t>(index)];
    cells.resize(columns_.size());
    row.cells = std::move(cells);
    inOrder_ = false;
    emit dataChanged(this->index(static_cast<int>(index), 0),
                     this->index(static_cast<int>(index), static_cast<int>(columns_.size()) - 1));
}

void ResultListModel::setIcon(std::int64_t index, const QIcon& icon) {
    rows_[static_cast<std::size_t>(index)].icon = icon;
    const QModelIndex cell = this->index(static_cast<int>(index), 0);
    // Names only the first cell and the decoration role, since an icon affects neither the texts
    // nor the order.
    emit dataChanged(cell, cell, {Qt::DecorationRole});
}

// Runs from find() when the index is out of date, not after each sort, so several sorts in a row
// cost no rebuild. The index members are mutable because find() is const.
void ResultListModel::rebuildKeyIndex() const {
    keyIndex_.clear();
    keyIndex_.reserve(rows_.size());
    for (std::size_t i = 0; i < rows_.size(); ++i) keyIndex_.emplace(rows_[i].key, static_cast<std::int64_t>(i));
    keyIndexValid_ = true;
}

std::int64_t ResultListModel::find(const std::string& key) const {
    if (!keyIndexValid_) rebuildKeyIndex();
    const auto found = keyIndex_.find(key);
    return found == keyIndex_.end() ? -1 : found->second;
}

void ResultListModel::setSorted(bool on) {
    if (on == sorted_) return;
    sorted_ = on;
    // If nothing has changed since the last sort, sortRows sees inOrder_ and returns early.
    // Switching the mode off leaves the rows where they are.
    if (on && sortColumn_ >= 0) sortRows(sortColumn_, sortOrder_);
}

void ResultListModel::sortRows(int column, Qt::SortOrder order) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    // Rows known to be in this order stay as they are (the sort is stable).
    if (inOrder_ && sortColumn_ == column && sortOrder_ == order) {
        sorted_ = true;
        return;
    }
    sortColumn_ = column;
    sortOrder_ = order;
    sorted_ = true;
    inOrder_ = true;
    const ColumnKind kind = columns_[static_cast<std::size_t>(column)].kind;
    // Keys are made once per row, since formatting and case-folding inside the comparison would
    // repeat that work many times for each row.
    std::vector<SortKey> keys(rows_.size());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        SortKey& key = keys[r];
        if (kind == ColumnKind::Text) {
            key.text = caseFoldedSortKey(cellText(static_cast<std::int64_t>(r), column));
            continue;
        }
        const std::optional<double>& number = rows_[r].cells[static_cast<std::size_t>(column)].number;
        if (!number) continue;
        key.hasNumber = true;
        key.number = *number;
    }
    // Row numbers are sorted instead of the rows themselves; afterwards order_[i] is the old
    // position of the row that belongs at place i.
    std::vector<std::int64_t> order_(rows_.size());
    std::iota(order_.begin(), order_.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    std::stable_sort(order_.begin(), order_.end(), [&](std::int64_t a, std::int64_t b) {
        const SortKey& ka = keys[static_cast<std::size_t>(a)];
        const SortKey& kb = keys[static_cast<std::size_t>(b)];
        // Descending swaps the operands instead of negating the result. Negation would call equal
        // rows less than each other, which std::stable_sort does not allow; the swap also keeps
        // equal rows in their former order.
        return ascending ? keyLess(ka, kb, kind) : keyLess(kb, ka, kind);
    });

    // Has to be emitted before the rows move, so that views can store their positions as
    // persistent indexes while the old order still holds.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newPlace(rows_.size());
    std::vector<ListRow> ordered;
    ordered.reserve(rows_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) {
        // The inverse of order_, needed to move indexes. With order_ {2, 0, 1}, newPlace becomes
        // {1, 2, 0}: a selection on old row 0 follows its row to row 1.
        newPlace[static_cast<std::size_t>(order_[i])] = static_cast<int>(i);
        ordered.push_back(std::move(rows_[static_cast<std::size_t>(order_[i])]));
    }
    rows_ = std::move(ordered);
    // The lookup stores row positions, which the move has made stale.
    keyIndexValid_ = false;
    // Read after layoutAboutToBeChanged, because views may create persistent indexes in answer to
    // that signal.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(this->index(newPlace[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int twipsToPixels(const QWidget& widget, int twips) {
    // Adding 0.5 before the cast rounds a positive length to the nearest pixel: 1000 twips at 96
    // dpi are 66.67, giving 67.
    return static_cast<int>(twips * static_cast<double>(widget.logicalDpiX()) / 1440.0 + 0.5);
}

ResultList::ResultList(std::vector<ListColumn> columns, int& savedSortColumn, int& savedSortOrder,
                       QWidget* parent)
    : QTreeView(parent), model_(std::move(columns)), savedSortColumn_(savedSortColumn),
      savedSortOrder_(savedSortOrder) {
    setModel(&model_);
    setItemDelegate(new IsolatingDelegate(this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // Lets the view measure one row and take that height for all, which matters for lists of many
    // thousands of rows.
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideMiddle);
    setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* head = header();
    head->setSectionsClickable(true);
    head->setSortIndicatorShown(false);
    head->setStretchLastSection(false);
    head->setHighlightSections(false);
    head->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto& cols = model_.columns();
    for (std::size_t i = 0; i < cols.size(); ++i)
        head->resizeSection(static_cast<int>(i), twipsToPixels(*this, cols[i].widthTwips));
    // The design widths are set before sectionResized is connected, so this first sizing does not
    // trigger fitFirstColumn for each column.
    firstColumnMinimum_ = cols.empty() ? 0 : twipsToPixels(*this, cols.front().widthTwips);
    // A column the user widens or narrows gives or takes the name's width.
    connect(head, &QHeaderView::sectionResized, this, [this](int section) {
        // fitFirstColumn resizes section 0 and so raises this signal again; ignoring section 0
        // prevents endless recursion.
        if (section > 0) fitFirstColumn();
    });
    connect(head, &QHeaderView::sectionClicked, this, &ResultList::clickHeader);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { emit contextMenuRequested(viewport()->mapToGlobal(pos)); });
}

bool ResultList::viewportEvent(QEvent* event) {
    // Watching the viewport rather than the whole widget also catches a vertical scroll bar that
    // appears or goes, as this changes the width left for columns.
    if (event->type() == QEvent::Resize) fitFirstColumn();
    return QTreeView::viewportEvent(event);
}

void ResultList::fitFirstColumn() {
    QHeaderView* head = header();
    if (head->count() == 0) return;
    int others = 0;
    for (int section = 1; section < head->count(); ++section) others += head->sectionSize(section);
    // With a minimum of 200 and 500 pixels in the other columns, a viewport of 800 gives the first
    // column 300. A viewport of 600 would leave 100, so it keeps 200 and the list scrolls.
    head->resizeSection(0, std::max(firstColumnMinimum_, viewport()->width() - others));
}

QString ResultList::text(std::int64_t row, int column) const { return model_.cellText(row, column); }

void ResultList::sortBySavedColumn(bool selectFirstRow) {
    sortResultList(*this, savedSortColumn_, savedSortOrder_, selectFirstRow);
}

void ResultList::clickHeader(int column) {
    sortResultList(*this, column, -1, false);
    if (column < 0 || column >= model_.columnCount()) return;
    savedSortColumn_ = column;
    // Read back from the model after the sort, because the -1 passed above is turned into a real
    // order only inside sortResultList. What is stored is thus the order shown, not the request to
    // toggle.
    savedSortOrder_ = model_.sortOrder() == Qt::AscendingOrder ? 0 : 1;
}

void sortResultList(ResultList& list, int column, int order, bool selectFirstRow) {
    ResultListModel& model = list.rows();
    if (column < 0 || column >= model.columnCount()) return;
    Qt::SortOrder sortOrder;
    if (order == -1) {
        // A model never sorted has column -1, so the first click on any column sorts ascending,
        // and a second click on it descending.
        if (model.sortColumn() != column)
            sortOrder = Qt::AscendingOrder;
        else
            sortOrder = model.sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    } else {
        sortOrder = order == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    }
    // Painting is held back until the rows, the arrow and the selection agree, so no state in
    // between is shown.
    list.setUpdatesEnabled(false);
    model.sortRows(column, sortOrder);  // also switches sorted mode on
    list.header()->setSortIndicatorShown(true);
    list.header()->setSortIndicator(column, sortOrder);
    // An empty list has no first row to select, but it has still taken on the sort column and
    // order for rows that come later.
    if (selectFirstRow && model.size() > 0) {
        const QModelIndex first = model.index(0, 0);
        list.selectionModel()->clearSelection();
        list.setCurrentIndex(first);
        list.scrollTo(first);
    }
    list.setUpdatesEnabled(true);
}

}  // namespace quarrion
