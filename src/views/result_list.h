#pragma once
// ResultList: the report-style list that the files-and-folders, file-type
// and owner tabs share, and sortResultList over it. Rows and columns are counted
// from 0 throughout.
//
// Each column declares how it sorts by its kind: Size and Number by the
// cell's number, DateTime by its time (kept as Unix seconds), Text by the
// text without regard to case. Sorting a numeric column reads the number,
// never the text. Rows carry a key (bytes, unique within the list) and a kind.
//
// A column either keeps each cell's display text, or formats its cells'
// numbers when they are shown (ListColumn::format): a list of 100,000s of
// rows then formats only what is drawn, copied or read.
//
// Adding a column: one more ListColumn where the list is made (header, sort
// kind, design width, and the format of its numbers if it has one), and one
// more ListCell in each of its rows at the same place.

#include <QAbstractTableModel>
#include <QIcon>
#include <QTreeView>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarrion {

// How a column sorts (and aligns: Size and Number to the right).
enum class ColumnKind { Text, Size, Number, DateTime };

// The display text of a cell's number.
using CellFormat = QString (*)(double number);

struct ListColumn {
    QString header;
    ColumnKind kind;
    int widthTwips;   // design width; 1440 twips = 1 inch
    // Set: a cell with a number shows format(number) (its own text is not
    // used); a cell without one shows its own text. Unset: every cell shows
    // its own text.
    CellFormat format = nullptr;
};

struct ListCell {
    QString text;
    std::optional<double> number;  // sort value of Size/Number (bytes, count) and DateTime (seconds)
};

// What a row stands for: a group of the totals lists (an extension, an
// owner), or in the files list an entry, or one a compared saved scan had.
enum class RowKind { Group, File, Folder, Removed };

struct ListRow {
    std::string key;
    RowKind kind = RowKind::Group;
    std::vector<ListCell> cells; // one per column
    QIcon icon;                  // shown in the first column
};

// The rows of a ResultList. Sorted mode keeps rows appended while it is on
// in the list's order; with it off they stay in the order they came.
class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ResultListModel(std::vector<ListColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<ListColumn>& columns() const { return columns_; }
    // Renames a column's header (0-based; outside the columns: nothing).
    void setHeader(int column, const QString& header);
    const ListRow& row(std::int64_t index) const { return rows_[static_cast<std::size_t>(index)]; }
    // The display text of a cell (0-based row and column), as the list shows it.
    QString cellText(std::int64_t row, int column) const;
    std::int64_t size() const { return static_cast<std::int64_t>(rows_.size()); }

    void clear();
    // Appends rows (in sorted mode: put into their sorted places, after the
    // rows already there that sort equal).
    void append(std::vector<ListRow> rows);
    // Replaces the cells of an existing row in place; its key, kind and icon stay.
    void update(std::int64_t index, std::vector<ListCell> cells);
    void setIcon(std::int64_t index, const QIcon& icon);
    // 0-based index of the row with this key, -1 when none has it.
    std::int64_t find(const std::string& key) const;

    // The sort state: key column (0-based, -1 = never sorted) and order.
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    bool sorted() const { return sorted_; }
    // Switching sorted mode on sorts the rows by the current key column.
    void setSorted(bool on);
    // Sets the key column and order, switches sorted mode on and sorts the
    // rows by them (stable).
    void sortRows(int column, Qt::SortOrder order);

private:
    void rebuildKeyIndex() const;

    std::vector<ListColumn> columns_;
    std::vector<ListRow> rows_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool sorted_ = false;
    bool inOrder_ = true;  // the rows are known to be in the sort column's order
    mutable std::unordered_map<std::string, std::int64_t> keyIndex_;
    mutable bool keyIndexValid_ = false;
};

// A report-style list over a ResultListModel: header clicks sort (toggling
// on repeated clicks) and store the chosen column and order (0 ascending,
// 1 descending) in the two settings given; a right click asks for
// the context menu. The settings must outlive the list. The first column
// takes the spare width; each cell's text is drawn isolated (isolatedText).
class ResultList : public QTreeView {
    Q_OBJECT
public:
    ResultList(std::vector<ListColumn> columns, int& savedSortColumn, int& savedSortOrder,
               QWidget* parent = nullptr);

    ResultListModel& rows() { return model_; }
    const ResultListModel& rows() const { return model_; }
    std::int64_t rowTotal() const { return model_.size(); }
    // Display text of a cell (0-based row and column).
    QString text(std::int64_t row, int column) const;

    // Sorts by the saved column and order (sortResultList with the settings).
    void sortBySavedColumn(bool selectFirstRow);
    // A header click: sort by that column, toggling, and store it.
    void clickHeader(int column);

    int savedSortColumn() const { return savedSortColumn_; }
    int savedSortOrder() const { return savedSortOrder_; }

signals:
    // Right mouse button released over the list, at this global position.
    void contextMenuRequested(const QPoint& globalPosition);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    // The first column (the name) takes the width the others leave, never
    // less than its design width; beyond that the list scrolls sideways.
    void fitFirstColumn();

    ResultListModel model_;
    int& savedSortColumn_;
    int& savedSortOrder_;
    int firstColumnMinimum_ = 0;
};

// Sorts the list by a column. order: -1 toggles (ascending
// when the list was not sorted by this column, else the opposite of its
// current order), 0 ascending, anything else descending. Switches sorted
// mode on, marks the sorted column's header, and with selectFirstRow selects
// and reveals the first row. A column outside the list does nothing. Display
// texts are left exactly as they were.
void sortResultList(ResultList& list, int column, int order, bool selectFirstRow);

// The text as QString::compare(..., Qt::CaseInsensitive) sees it: each UTF-16
// unit case-folded (a low surrogate after a high one as its whole folded
// code point). Comparing two of these element by element, a shorter one
// first when it is the start of the other, orders them as that compare does.
std::u32string caseFoldedSortKey(const QString& text);

// Pixels of a length in twips on this widget's screen.
int twipsToPixels(const QWidget& widget, int twips);

}  // namespace quarrion
