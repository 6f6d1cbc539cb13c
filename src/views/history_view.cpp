/*
 * Shows a folder's recorded sizes as a chart and its subfolders' changes as a sortable list. A
 * refresh, or a choice of host or earlier scan, goes through request() to the reader; the answer
 * comes back to show(), which stores it in shown_ and fills the widgets from it. Tips, the text
 * alternative and a switch of size measure work from shown_ alone, without another read. stale_
 * decides whether a refresh of the same folder asks the store again.
 */
#include "views/history_view.h"

#include "display/display_formats.h"
#include "platform/dates.h"
#include "platform/path_parts.h"
#include "store/postgres_history_store.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QStackedWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quarrion {
namespace {

// Holds the folder's full path as raw bytes on the folder column, since the text shown there is
// only its last part, made displayable.
constexpr int kPathRole = Qt::UserRole;
constexpr int kNumberRole = Qt::UserRole + 1;  // a column's value, for sorting
// The order must match the header labels set in the constructor.
enum Column { kFolderColumn, kBeforeColumn, kAfterColumn, kChangeColumn };

QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
QString shownPath(const std::string& bytes) { return text(lossyUtf8(bytes)); }

// "2027-01-03 09:12:05" in local time.
QString shownTime(std::int64_t unixSeconds) { return text(formatDate(unixSeconds, DatePattern::SortableDateTime)); }

QString exactSize(std::int64_t bytes) {
    return text(formatSize(static_cast<double>(bytes))) + " (" + text(formatGrouped(static_cast<double>(bytes), 0)) +
           " bytes)";
}

// A list row that sorts by the number each column holds (text for the folder).
class ChangeItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // A missing size has no number and converts to 0, so in the Before column a new folder sorts
    // like one of 0 bytes. Comparing the stored numbers keeps 900 bytes below 2 Kb, which
    // comparing the texts would not.
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : kChangeColumn;
        if (column == kFolderColumn) return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
        return data(column, kNumberRole).toLongLong() < other.data(column, kNumberRole).toLongLong();
    }
};

// The unit that shows sizes up to largest in the chart: its name and divisor.
std::pair<QString, double> chartUnit(double largest) {
    // Steps are powers of 1024: a largest size of 1,572,864 bytes gives Mb, and the chart shows it
    // as 1.5.
    if (largest >= 1024.0 * 1024 * 1024) return {QStringLiteral("Gb"), 1024.0 * 1024 * 1024};
    if (largest >= 1024.0 * 1024) return {QStringLiteral("Mb"), 1024.0 * 1024};
    if (largest >= 1024.0) return {QStringLiteral("Kb"), 1024.0};
    return {QStringLiteral("bytes"), 1.0};
}

}  // namespace

HistoryView::HistoryView(std::string storeLocation, std::string thisHost, QWidget* parent)
    : QWidget(parent), storeLocation_(std::move(storeLocation)), host_(std::move(thisHost)) {
    // The reader is a child of this view, so destroying the view also ends the reader's thread,
    // after waiting for a read under way.
    reader_ = new HistoryReader([this](const FolderHistory& history) { show(history); }, this);
    setAccessibleName(tr("History"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    title_ = new QLabel(this);
    // Folder names may contain characters that look like markup; plain text shows them as they
    // are.
    title_->setTextFormat(Qt::PlainText);
    hostsLabel_ = new QLabel(tr("&Host:"), this);
    hosts_ = new QComboBox(this);
    hosts_->setAccessibleName(tr("Host"));
    hostsLabel_->setBuddy(hosts_);
    top->addWidget(title_, 1);
    top->addWidget(hostsLabel_);
    top->addWidget(hosts_);
    layout->addLayout(top);
    // Whose history: offered where a store may hold several hosts.
    const bool shared = isPostgresLocation(storeLocation_);
    hostsLabel_->setVisible(shared);
    hosts_->setVisible(shared);
    // activated fires for a user's choice only, so refilling the list in show() starts no new
    // read. If no folder is set yet, request() returns early and stale_ stays true, so the next
    // refresh reads for the new host.
    connect(hosts_, &QComboBox::activated, this, [this](int index) {
        host_ = hosts_->itemText(index).toStdString();
        stale_ = true;
        request();
    });

    pages_ = new QStackedWidget(this);
    message_ = new QLabel(this);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setAlignment(Qt::AlignCenter);
    message_->setMargin(24);
    // The message is page 0 and the history page, added below, is page 1; show() selects the
    // latter by that index.
    pages_->addWidget(message_);

    auto* historyPage = new QWidget(this);
    auto* historyLayout = new QVBoxLayout(historyPage);
    historyLayout->setContentsMargins(0, 0, 0, 0);
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(4, 4, 4, 4));
    sizeSeries_ = new QLineSeries(chart);
    sizeSeries_->setName(tr("Size"));
    sizeSeries_->setPointsVisible(true);
    diskUsageSeries_ = new QLineSeries(chart);
    diskUsageSeries_->setName(tr("Disk usage"));
    diskUsageSeries_->setPointsVisible(true);
    // Series and axes must belong to the chart before attachAxis can link them.
    chart->addSeries(sizeSeries_);
    chart->addSeries(diskUsageSeries_);
    auto* timeAxis = new QDateTimeAxis(chart);
    timeAxis->setFormat(QStringLiteral("yyyy-MM-dd"));
    auto* sizeAxis = new QValueAxis(chart);
    sizeAxis->setLabelFormat(QStringLiteral("%.1f"));
    chart->addAxis(timeAxis, Qt::AlignBottom);
    chart->addAxis(sizeAxis, Qt::AlignLeft);
    // Both series share one size axis, so their values must be divided by the same unit.
    for (QLineSeries* series : {sizeSeries_, diskUsageSeries_}) {
        series->attachAxis(timeAxis);
        series->attachAxis(sizeAxis);
        connect(series, &QLineSeries::hovered, this, &HistoryView::showTipNear);
    }
    // The chart view takes ownership of the chart, and with it the series and axes.
    chartView_ = new QChartView(chart, historyPage);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setAccessibleName(tr("Size over time"));
    historyLayout->addWidget(chartView_, 3);

    auto* sinceRow = new QHBoxLayout;
    auto* sinceLabel = new QLabel(tr("Subfolders changed &since:"), historyPage);
    since_ = new QComboBox(historyPage);
    since_->setAccessibleName(tr("Changed since"));
    sinceLabel->setBuddy(since_);
    sinceRow->addWidget(sinceLabel);
    sinceRow->addWidget(since_, 1);
    historyLayout->addLayout(sinceRow);
    // As with the hosts, only a user's choice arrives here. The whole history is read again,
    // because the changes are computed per pair of scans in the store.
    connect(since_, &QComboBox::activated, this, [this](int) {
        stale_ = true;
        request();
    });

    changes_ = new QTreeWidget(historyPage);
    changes_->setRootIsDecorated(false);
    changes_->setUniformRowHeights(true);
    changes_->setAlternatingRowColors(true);
    changes_->setAccessibleName(tr("Subfolders that changed"));
    changes_->setHeaderLabels({tr("Folder"), tr("Before"), tr("After"), tr("Change")});
    changes_->header()->setSectionResizeMode(kFolderColumn, QHeaderView::Stretch);
    // Otherwise the last column would stretch as well and ignore the width fitted to its contents
    // in fillChanges().
    changes_->header()->setStretchLastSection(false);
    changes_->setSortingEnabled(true);
    // The starting order only: fillChanges() leaves the sort column alone, so a column the user
    // picks later survives a refill.
    changes_->sortByColumn(kChangeColumn, Qt::DescendingOrder);
    connect(changes_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
        // A removed folder is no longer there to go into.
        if (item && !item->data(kAfterColumn, kNumberRole).isNull())
            emit folderOpened(item->data(kFolderColumn, kPathRole).toByteArray());
    });
    historyLayout->addWidget(changes_, 2);
    pages_->addWidget(historyPage);
    layout->addWidget(pages_, 1);
}

HistoryView::~HistoryView() = default;

void HistoryView::refreshFolder(const std::string& folderKey, Refresh refresh) {
    // Live refreshes are ignored, so they cause no store reads; an empty key and "ROOT" leave the
    // last folder on screen.
    if (folderKey.empty() || folderKey == "ROOT" || refresh == Refresh::Live) return;
    if (folderKey != folderKey_) {
        folderKey_ = folderKey;
        stale_ = true;
        // An emptied list makes request() send 0, so a new folder starts with the scan before its
        // latest rather than with the choice made for the old one.
        since_->clear();
    }
    if (stale_) request();
}

void HistoryView::setScanRunning(bool running) {
    // An ended scan may have added to the history.
    if (!running) stale_ = true;
}

// One answer carries the changes for both measures, so only the list is refilled. The chart shows
// both series whatever the measure.
void HistoryView::setSizeMeasure(SizeMeasure measure) {
    if (measure == measure_) return;
    measure_ = measure;
    fillChanges();
}

// Only marks the content as outdated: what is on screen stays until the next refreshFolder() has
// been answered.
void HistoryView::reset() { stale_ = true; }

void HistoryView::request() {
    if (folderKey_.empty()) return;
    // Cleared when asking, not when answered: a repeated refresh during the read does not ask
    // twice, while a scan ending meanwhile sets it again and so gets a fresh read.
    stale_ = false;
    title_->setText(tr("History of %1").arg(shownPath(folderKey_)));
    // No selection means 0, which the reader takes as the scan before the latest.
    const qlonglong since = since_->currentIndex() >= 0 ? since_->currentData().toLongLong() : 0;
    reader_->request({storeLocation_, folderKey_, host_, since});
}

void HistoryView::show(const FolderHistory& history) {
    // Must come first: fillChart() and fillChanges() read shown_, not the parameter.
    shown_ = history;
    // A store that is not on a server and holds a single host keeps its chooser hidden and
    // unfilled.
    if (hosts_->isVisible() || history.hosts.size() > 1) {
        hosts_->clear();
        for (const std::string& host : history.hosts) hosts_->addItem(text(host));
        // A host without records is not in the store's list; adding it keeps the selection in line
        // with the host that was asked for.
        if (hosts_->findText(text(history.host)) < 0) hosts_->addItem(text(history.host));
        hosts_->setCurrentText(text(history.host));
        hostsLabel_->setVisible(true);
        hosts_->setVisible(true);
    }
    // Checked before the empty case, since a failed read can leave points empty too and would then
    // pass for a folder without history.
    if (!history.problem.empty()) {
        message_->setText(tr("The history cannot be read: %1").arg(text(history.problem)));
        pages_->setCurrentWidget(message_);
    } else if (history.points.empty()) {
        message_->setText(
            tr("No history of %1 is recorded yet.\n\nEvery scan of it (or of a folder above it) that runs to its end "
               "is recorded while the setting keepHistory is on: scan it again later to see how it changes, or "
               "schedule a daily scan with \"quarrion scan PATH --history-only\" (see the systemd timer "
               "quarrion-scan@.timer).")
                .arg(shownPath(history.folderKey)));
        pages_->setCurrentWidget(message_);
    } else {
        // From here on there is at least one point, which fillChart() relies on for front() and
        // back().
        pages_->setCurrentIndex(1);
        fillChart();
        // The earlier scans, newest first; the one chosen stays chosen.
        since_->clear();
        // Starts below the latest scan, which cannot be compared with itself: three points give
        // indexes 1 and 0, a single point gives none.
        for (std::size_t i = history.points.size() - 1; i-- > 0;) {
            const RecordedScan& scan = history.points[i].scan;
            since_->addItem(shownTime(scan.summary.endTime), QVariant::fromValue<qlonglong>(scan.id));
        }
        // The reader may have replaced the requested scan by its fallback, so the selection
        // follows the answer. With one point the list is empty, findData() gives -1 and nothing is
        // selected.
        const int chosen = since_->findData(QVariant::fromValue<qlonglong>(history.sinceScanId));
        since_->setCurrentIndex(chosen);
        since_->setEnabled(since_->count() > 0);
        fillChanges();
    }
    emit historyShown();
}

void HistoryView::fillChart() {
    sizeSeries_->clear();
    diskUsageSeries_->clear();
    double largest = 0;
    for (const FolderHistoryPoint& point : shown_.points)
        largest = std::max({largest, static_cast<double>(point.figures->size),
                            static_cast<double>(point.figures->allocatedSize)});
    // The largest value of either series picks the unit for both, so that they stay comparable on
    // the shared axis.
    const auto [unit, divisor] = chartUnit(largest);
    for (const FolderHistoryPoint& point : shown_.points) {
        // QDateTimeAxis counts milliseconds since the epoch, while the scans hold seconds.
        const double x = static_cast<double>(point.scan.summary.endTime) * 1000.0;
        sizeSeries_->append(x, static_cast<double>(point.figures->size) / divisor);
        // Scans without disk usage are left out rather than drawn as 0, so this series may have
        // fewer points than shown_.points and its indexes need not match.
        if (point.scan.summary.diskUsage)
            diskUsageSeries_->append(x, static_cast<double>(point.figures->allocatedSize) / divisor);
    }
    diskUsageSeries_->setVisible(diskUsageSeries_->count() > 0);
    QChart* chart = chartView_->chart();
    // The casts hold because the constructor adds exactly one axis per direction: dates at the
    // bottom, sizes at the left.
    auto* timeAxis = static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).front());
    auto* sizeAxis = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    const std::int64_t first = shown_.points.front().scan.summary.endTime;
    const std::int64_t last = shown_.points.back().scan.summary.endTime;
    // A single scan (or scans within a minute) still gets a span to show.
    const std::int64_t pad = std::max<std::int64_t>(60, (last - first) / 20);
    timeAxis->setRange(QDateTime::fromSecsSinceEpoch(first - pad), QDateTime::fromSecsSinceEpoch(last + pad));
    // Under two days the date alone would repeat along the axis, so the time of day is shown as
    // well.
    timeAxis->setFormat(last - first < 2 * 86400 ? QStringLiteral("MM-dd hh:mm") : QStringLiteral("yyyy-MM-dd"));
    // Leaves a tenth of headroom, so a peak of 1.5 gives a top of 1.65; the minimum of 1 keeps the
    // range from collapsing when every size is 0.
    sizeAxis->setRange(0, std::max(1.0, largest / divisor * 1.1));
    sizeAxis->setTitleText(tr("Size (%1)").arg(unit));
}

void HistoryView::fillChanges() {
    // With sorting on, rows could move while their cells are still being set, so it stays off
    // until the list is complete.
    changes_->setSortingEnabled(false);
    changes_->clear();
    const bool allocated = measure_ == SizeMeasure::DiskUsage;
    changes_->headerItem()->setText(kBeforeColumn, allocated ? tr("Disk usage before") : tr("Before"));
    changes_->headerItem()->setText(kAfterColumn, allocated ? tr("Disk usage after") : tr("After"));
    for (const FolderGrowth& change : allocated ? shown_.allocatedChanges : shown_.changes) {
        auto* item = new ChangeItem(changes_);
        std::string name(PathView(change.path).lastFolder());
        item->setText(kFolderColumn, shownPath(name));
        item->setData(kFolderColumn, kPathRole, QByteArray::fromStdString(change.path));
        // Fills one size cell. A missing size shows the given word and stores a null number; in
        // the After column that null is how the activation handler recognises a removed folder.
        const auto sizeCell = [&](int column, std::optional<std::int64_t> size, const char* missing) {
            item->setText(column, size ? text(formatSize(static_cast<double>(*size))) : tr(missing));
            if (size) item->setData(column, kNumberRole, QVariant::fromValue<qlonglong>(*size));
            else item->setData(column, kNumberRole, QVariant());
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        };
        sizeCell(kBeforeColumn, change.before, "new");
        sizeCell(kAfterColumn, change.after, "removed");
        item->setText(kChangeColumn, text(formatEntryChange(change.before, change.after)));
        // The change is stored as an exact number of bytes, so rows whose rounded texts look alike
        // still sort correctly.
        item->setData(kChangeColumn, kNumberRole, QVariant::fromValue<qlonglong>(change.change()));
        item->setTextAlignment(kChangeColumn, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Sorts at once by the column and order the header currently shows.
    changes_->setSortingEnabled(true);
    changes_->resizeColumnToContents(kBeforeColumn);
    changes_->resizeColumnToContents(kAfterColumn);
    changes_->resizeColumnToContents(kChangeColumn);
    // Has to follow the sorting, so that the row selected is the one on top.
    if (changes_->topLevelItemCount() > 0) changes_->setCurrentItem(changes_->topLevelItem(0));
}

// Gives an empty text for an index out of range. The change is measured from the point just
// before, not from the scan chosen in the since list, and the first point has none.
QString HistoryView::tipText(std::size_t index) const {
    if (index >= shown_.points.size()) return {};
    const FolderHistoryPoint& point = shown_.points[index];
    QString tip = shownTime(point.scan.summary.endTime) + "\n" + tr("Size: %1").arg(exactSize(point.figures->size));
    if (point.scan.summary.diskUsage) tip += "\n" + tr("Disk usage: %1").arg(exactSize(point.figures->allocatedSize));
    tip += "\n" + tr("Files: %1").arg(text(formatGrouped(static_cast<double>(point.figures->files), 0)));
    if (index > 0)
        tip += "\n" + tr("Change: %1").arg(text(formatSizeChange(point.figures->size - shown_.points[index - 1].figures->size)));
    return tip;
}

void HistoryView::showTipNear(const QPointF& point, bool hovering) {
    if (!hovering || shown_.points.empty()) {
        QToolTip::hideText();
        return;
    }
    // The recorded scan nearest in time to the point under the pointer.
    std::size_t nearest = 0;
    double distance = INFINITY;
    for (std::size_t i = 0; i < shown_.points.size(); ++i) {
        const double d = std::abs(static_cast<double>(shown_.points[i].scan.summary.endTime) * 1000.0 - point.x());
        if (d < distance) {
            distance = d;
            nearest = i;
        }
    }
    QToolTip::showText(QCursor::pos(), tipText(nearest), chartView_);
}

// Built from the last answer, not from a request still under way. Without points it repeats the
// message on screen, whether that tells of missing history or of a failed read. The size and its
// change are the apparent ones, whatever measure the list shows.
QString HistoryView::textAlternative() const {
    if (shown_.points.empty()) return message_->text();
    const FolderHistoryPoint& first = shown_.points.front();
    const FolderHistoryPoint& last = shown_.points.back();
    return tr("History of %1: %2 scans from %3 to %4; size now %5 (%6 since the first).")
        .arg(shownPath(shown_.folderKey))
        .arg(shown_.points.size())
        .arg(shownTime(first.scan.summary.endTime), shownTime(last.scan.summary.endTime),
             text(formatSize(static_cast<double>(last.figures->size))),
             text(formatSizeChange(last.figures->size - first.figures->size)));
}

}  // namespace quarrion
