#include "views/size_chart.h"

#include "display/display_formats.h"
#include "display/view_queries.h"
#include "settings/error_log.h"
#include "tree/child_folder_reader.h"
#include "views/chart_text.h"
#include "widgets/path_text.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QHorizontalBarSeries>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quarrion {

namespace {

constexpr int kTipDelayMs = 100;
constexpr qreal kBarWidth = 0.6;  // of each axis unit
constexpr double kSmallestMarkedPercent = 2.0;
constexpr double kMarginFraction = 0.05;  // of the chart's width (left, right) and height (bottom)

QColor qColor(const RgbColor& c) { return QColor(c.red, c.green, c.blue); }

constexpr int kMostValueSteps = 5;
constexpr int kValueLabelPadding = 10;  // pixels the axis keeps beside each label, and some to spare

// A step of 1, 2 or 5 times a power of ten that divides 0..top into at most
// about `parts` parts.
double niceStep(double top, int parts) {
    const double raw = top / parts;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw) return factor * power;
    return 10.0 * power;
}

// The value axis's scale: labelled steps from 0 to the first one at or past
// top. Steps below the label format's precision that would repeat the
// previous label get none.
struct ValueScale {
    double end = 1;
    QStringList labels;
    QList<double> values;
};

ValueScale valueScale(double top, int parts) {
    ValueScale scale;
    const double step = niceStep(top, parts);
    scale.end = std::ceil(top / step) * step;
    for (int i = 0; i * step <= scale.end + step / 1000; ++i) {
        const QString label = QString::fromUtf8(formatAxisMegabytes(i * step));
        if (!scale.labels.isEmpty() && scale.labels.last() == label) continue;
        scale.labels.push_back(label);
        scale.values.push_back(i * step);
    }
    return scale;
}

// The room the last value label needs right of the plot: it is centred on
// the plot's right edge.
int lastValueLabelRoom(const QFontMetrics& metrics, const QStringList& labels) {
    return labels.isEmpty() ? 0 : metrics.horizontalAdvance(labels.last()) / 2 + 4;
}

// The chart draws every label, title and legend entry as rich text: this is
// the markup that shows `text` as it is (a folder may be named "a&b <c>"),
// its spaces kept.
QString plainTextMarkup(const QString& text) {
    return text.toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

QFont boldFont(int pointSize = 0) {
    QFont font;
    font.setBold(true);
    if (pointSize > 0) font.setPointSize(pointSize);
    return font;
}

}  // namespace

SizeChart::SizeChart(ScanDatabase& database, QWidget* parent) : QWidget(parent), database_(database) {
    auto* chart = new QChart;
    chart->setTitleBrush(QColor(0, 0, 128));
    chart->setTitleFont(boldFont(11));
    QLinearGradient background(0, 0, 1, 1);
    background.setCoordinateMode(QGradient::ObjectBoundingMode);
    background.setColorAt(0, QColor(192, 192, 192));
    background.setColorAt(1, Qt::white);
    chart->setBackgroundBrush(background);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    QLinearGradient wall(0, 0, 0, 1);
    wall.setCoordinateMode(QGradient::ObjectBoundingMode);
    wall.setColorAt(0, Qt::white);
    wall.setColorAt(1, QColor(116, 154, 182));
    chart->setPlotAreaBackgroundBrush(wall);
    chart->setPlotAreaBackgroundPen(QPen(QColor(116, 154, 182)));
    chart->setPlotAreaBackgroundVisible(true);
    // The left and bottom walls: bands along the plot's left and bottom edges.
    for (auto [side, direction] : {std::pair{&leftWall_, QPointF(1, 0)}, std::pair{&bottomWall_, QPointF(0, 1)}}) {
        QLinearGradient fill(QPointF(0, 0), direction);
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, QColor(192, 192, 192));
        fill.setColorAt(1, QColor(223, 223, 223));
        *side = new QGraphicsRectItem(chart);
        (*side)->setBrush(fill);
        (*side)->setPen(Qt::NoPen);
        (*side)->setZValue(0.5);  // over the back wall, under the grid and the bars
    }
    chart->legend()->setVisible(false);
    chart->legend()->setAlignment(Qt::AlignRight);

    barAxis_ = new QBarCategoryAxis;
    barAxis_->setLabelsFont(boldFont());
    barAxis_->setGridLineVisible(false);
    // Labels are shortened in the middle by drawBars; the axis itself would
    // cut every label to "..." once the chart gets narrow.
    barAxis_->setTruncateLabels(false);
    valueAxis_ = new QCategoryAxis;
    valueAxis_->setLabelsFont(boldFont());
    valueAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    valueAxis_->setGridLinePen(QPen(QColor(37, 103, 169, 60)));
    chart->addAxis(barAxis_, Qt::AlignLeft);
    chart->addAxis(valueAxis_, Qt::AlignBottom);

    bars_ = new QHorizontalBarSeries;
    bars_->setBarWidth(kBarWidth);
    barSet_ = new QBarSet(QString());
    QLinearGradient barFill(0, 0, 1, 0);
    barFill.setCoordinateMode(QGradient::ObjectBoundingMode);
    barFill.setColorAt(0, qColor(kBarColor).lighter(112));
    barFill.setColorAt(1, qColor(kBarColor).darker(112));
    barSet_->setBrush(barFill);
    barSet_->setSelectedColor(QColor(37, 103, 169));  // the keyboard's bar
    barSet_->setPen(QPen(QColor(37, 103, 169), 1));
    bars_->append(barSet_);
    chart->addSeries(bars_);
    bars_->attachAxis(barAxis_);
    bars_->attachAxis(valueAxis_);

    pie_ = new QPieSeries;
    pie_->setPieSize(0.75);

    chartView_ = new QChartView(chart);
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setRubberBand(QChartView::NoRubberBand);
    chartView_->setFrameShape(QFrame::NoFrame);
    pager_ = new QScrollBar(Qt::Vertical);
    pager_->setRange(1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(chartView_, 1);
    layout->addWidget(pager_);

    tipTimer_ = new QTimer(this);
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(kTipDelayMs);
    connect(tipTimer_, &QTimer::timeout, this, [this] {
        if (tipPoint_ >= 0) showTip(tipPoint_);
    });
    // It asks no folder questions: it only runs the tip's reads, and leaves
    // one hung on a dead mount behind when the chart goes.
    tipReader_ = new ChildFolderReader({}, {}, this);

    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& plot) {
        placeWalls(plot);
        if (mode_ == ChartMode::Bar) fitValueAxis();
    });
    chartView_->installEventFilter(this);
    chartView_->viewport()->installEventFilter(this);
    // The chart pages and opens folders from the keyboard too.
    chartView_->setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(chartView_);

    connect(pager_, &QScrollBar::valueChanged, this,
            [this] { runLogged(kWindowModule, "fsb_change", [this] { applyPagerWindow(); }); });
    connect(bars_, &QHorizontalBarSeries::hovered, this, [this](bool on, int slot, QBarSet*) {
        if (!on || slot < 0 || slot >= static_cast<int>(slotPoints_.size()) || slotPoints_[slot] < 0)
            return hideTip();
        showTipLater(slotPoints_[slot]);
    });
    connect(bars_, &QHorizontalBarSeries::clicked, this, [this](int slot, QBarSet*) {
        if (slot >= 0 && slot < static_cast<int>(slotPoints_.size())) clickPointAfterEvent(slotPoints_[slot]);
    });
    connect(pie_, &QPieSeries::hovered, this, [this](QPieSlice* slice, bool on) {
        if (!on) return hideTip();
        showTipLater(pie_->slices().indexOf(slice));
    });
    connect(pie_, &QPieSeries::clicked, this,
            [this](QPieSlice* slice) { clickPointAfterEvent(pie_->slices().indexOf(slice)); });

    setAccessibleName(QStringLiteral("Size chart"));
    pager_->setAccessibleName(QStringLiteral("Chart pages"));
    chartView_->setAccessibleName(QStringLiteral("Size chart"));
    showEmptyState();
}

SizeChart::~SizeChart() {
    // The series not on the chart is ours to delete.
    if (mode_ == ChartMode::Bar) delete pie_;
    else delete bars_;
}

QChart* SizeChart::chart() const { return chartView_->chart(); }

void SizeChart::setTitle(const QString& text) {
    title_ = text;
    chart()->setTitle(plainTextMarkup(text));
}

bool SizeChart::barAxisVisible() const { return barAxis_->isVisible(); }

bool SizeChart::valueAxisVisible() const { return valueAxis_->isVisible(); }

void SizeChart::showEmptyState() {
    folderKey_.clear();
    currentPoint_ = -1;
    setTitle(QStringLiteral("Quarrion"));
    chartItems_.assign(1, ChartItem{});
    points_.clear();
    chart()->legend()->setVisible(false);
    barSet_->remove(0, barSet_->count());
    pie_->clear();
    slotPoints_.clear();
    barAxis_->clear();
    barAxis_->setVisible(false);
    valueAxis_->setVisible(false);
    fitMargins();
}

void SizeChart::setMode(ChartMode mode) {
    if (mode == mode_) return;
    hideTip();
    QChart* c = chart();
    if (mode == ChartMode::Pie) {
        c->removeSeries(bars_);
        c->addSeries(pie_);
        pie_->setLabelsVisible(true);
        c->legend()->setVisible(true);
    } else {
        c->removeSeries(pie_);
        c->addSeries(bars_);
        bars_->attachAxis(barAxis_);
        bars_->attachAxis(valueAxis_);
        c->legend()->setVisible(false);
    }
    leftWall_->setVisible(mode == ChartMode::Bar);
    bottomWall_->setVisible(mode == ChartMode::Bar);
    mode_ = mode;
}

void SizeChart::resetPager() { pager_->setValue(pager_->minimum()); }

void SizeChart::refreshChart(const std::string& folderKey) {
    if (folderKey.empty() || folderKey == "ROOT") return;
    if (folderKey != folderKey_) currentPoint_ = -1;
    folderKey_ = folderKey;
    chartItems_.assign(1, ChartItem{});
    setTitle(QString::fromUtf8(chartTitle(lossyUtf8(folderKey), measure_)));
    points_.clear();
    chartItems_ = readChartItems(database_.views(), folderKey, measure_);
    points_ = chartPoints(chartItems_, mode_);
    if (currentPoint_ >= static_cast<std::int64_t>(points_.size())) currentPoint_ = -1;

    range_ = chartPagerRange(static_cast<std::int64_t>(points_.size()));
    {
        const QSignalBlocker quiet(pager_);
        pager_->setRange(static_cast<int>(range_.minimum), static_cast<int>(range_.maximum));
        pager_->setPageStep(static_cast<int>(range_.pageStep));
    }
    pager_->setVisible(mode_ == ChartMode::Bar);
    if (mode_ == ChartMode::Bar) {
        double largest = 0;
        for (const ChartPoint& p : points_) largest = std::max(largest, p.megabytes);
        setValueAxisRange(largest);
        // While the user drags the pager's thumb its window stays put,
        // but always with this rebuild's bars in it.
        if (pager_->isSliderDown()) drawBars();
        else applyPagerWindow();
    } else {
        drawPie();
    }
    // A folder without entries keeps its value axis.
    barAxis_->setVisible(mode_ == ChartMode::Bar && !points_.empty());
    valueAxis_->setVisible(mode_ == ChartMode::Bar);
    chart()->legend()->setVisible(mode_ == ChartMode::Pie && !points_.empty());
    fitMargins();
}

void SizeChart::setValueAxisRange(double maximumMegabytes) {
    valueAxisTop_ = maximumMegabytes > 0 ? maximumMegabytes * 1.05 : 1.0;
    fitValueAxis();
}

void SizeChart::fitValueAxis() {
    // As many steps as the plot has room for whole labels. The plot's width
    // with its right margin does not depend on the labels chosen here, so a
    // new layout finds the same scale again.
    const QFontMetrics metrics(valueAxis_->labelsFont());
    const int side = qRound(chartView_->width() * kMarginFraction);
    const qreal plotAndRight = chart()->plotArea().width() + chart()->margins().right();
    // The axis gives each label its width divided by one more than the
    // number of labels, less padding, and shortens a longer label to "...".
    ValueScale scale;
    for (int parts = kMostValueSteps; parts >= 1; --parts) {
        scale = valueScale(valueAxisTop_, parts);
        int widest = 0;
        for (const QString& label : scale.labels) widest = std::max(widest, metrics.boundingRect(label).width());
        const qreal plot = plotAndRight - std::max(side, lastValueLabelRoom(metrics, scale.labels));
        if (plot / static_cast<qreal>(scale.labels.size() + 1) - kValueLabelPadding >= widest) break;
    }
    if (scale.labels == valueAxis_->categoriesLabels() && valueAxis_->max() == scale.end) return;
    for (const QString& label : valueAxis_->categoriesLabels()) valueAxis_->remove(label);
    valueAxis_->setStartValue(0);
    for (qsizetype i = 0; i < scale.labels.size(); ++i) valueAxis_->append(scale.labels[i], scale.values[i]);
    valueAxis_->setRange(0, scale.end);
    fitMargins();
}

void SizeChart::fitMargins() {
    const QSize size = chartView_->size();
    const int side = qRound(size.width() * kMarginFraction);
    const int lastLabel = valueAxis_->isVisible()
                              ? lastValueLabelRoom(QFontMetrics(valueAxis_->labelsFont()), valueAxis_->categoriesLabels())
                              : 0;
    chart()->setMargins(QMargins(side, 0, std::max(side, lastLabel), qRound(size.height() * kMarginFraction)));
}

void SizeChart::placeWalls(const QRectF& plot) {
    const qreal depth = std::max<qreal>(4, std::min(plot.width(), plot.height()) * 0.02);
    leftWall_->setRect(plot.left(), plot.top(), depth, plot.height());
    bottomWall_->setRect(plot.left(), plot.bottom() - depth, plot.width(), depth);
}

void SizeChart::applyPagerWindow() {
    window_ = barAxisWindow(range_, pager_->value());
    if (mode_ == ChartMode::Bar) drawBars();
}

void SizeChart::showBarWindow(AxisWindow window) {
    window_ = window;
    if (mode_ == ChartMode::Bar) drawBars();
}

QString SizeChart::barLabel(const std::string& bytes) const {
    constexpr int kLabelWidthPx = 170;
    return plainTextMarkup(
        QFontMetrics(barAxis_->labelsFont()).elidedText(displayText(bytes), Qt::ElideMiddle, kLabelWidthPx));
}

void SizeChart::drawBars() {
    // Only the window's bars are drawn: a folder with many thousands of
    // subfolders costs no more than one page.
    const std::int64_t count = static_cast<std::int64_t>(points_.size());
    slotPoints_.clear();
    QStringList labels;
    QList<qreal> values;
    if (count > 0) {
        for (std::int64_t p = window_.minimum; p <= window_.maximum; ++p) {
            const bool present = p >= 0 && p < count;
            slotPoints_.push_back(present ? p : -1);
            values.push_back(present ? points_[static_cast<std::size_t>(p)].megabytes : 0.0);
            QString label = present ? barLabel(points_[static_cast<std::size_t>(p)].label) : QStringLiteral(" ");
            // The axis refuses null and repeated labels: make blank and
            // lossy duplicates distinct with invisible marks.
            while (labels.contains(label)) label += QChar(0x200B);
            labels.push_back(label);
        }
    }
    barSet_->remove(0, barSet_->count());
    barAxis_->clear();
    barAxis_->append(labels);
    barSet_->append(values);
    markCurrentPoint();
}

void SizeChart::drawPie() {
    pie_->clear();
    double total = 0;
    for (const ChartPoint& p : points_) total += p.megabytes;
    for (const ChartPoint& p : points_) {
        const double percent = total > 0 ? p.megabytes * 100.0 / total : 0.0;
        auto* slice = new QPieSlice(QString::number(percent, 'f', 0) + QLatin1Char('%'), p.megabytes);
        slice->setColor(qColor(p.color));
        slice->setBorderColor(Qt::white);
        slice->setLabelFont(boldFont());
        // Shares too thin to point at would pile their marks on top of each
        // other; the legend still names them.
        slice->setLabelVisible(percent >= kSmallestMarkedPercent);
        pie_->append(slice);
    }
    markCurrentPoint();
    // The legend names the folders; the slices show their shares.
    const QList<QLegendMarker*> markers = chart()->legend()->markers(pie_);
    for (int i = 0; i < markers.size() && i < static_cast<int>(points_.size()); ++i)
        markers[i]->setLabel(plainTextMarkup(displayText(points_[static_cast<std::size_t>(i)].label)));
}

std::vector<std::int64_t> SizeChart::drawnBarPositions() const {
    std::vector<std::int64_t> drawn;
    for (std::int64_t p : slotPoints_)
        if (p >= 0) drawn.push_back(p);
    return drawn;
}

QString SizeChart::tipText(std::int64_t point) const {
    QString text;
    runLogged(kWindowModule, "tc_OnMarkTipToolGetText", [&] {
        if (point < 0 || point >= static_cast<std::int64_t>(points_.size())) return;
        const ChartPoint& p = points_[static_cast<std::size_t>(point)];
        const bool filesPoint = p.label == kFilesLabel;
        const std::string folder = tipFolderOf(point);
        const bool read = tipFacts_ && !folder.empty() && folder == tipFolder_;
        std::string tip = chartTipText(chartTipSize(p.megabytes, measure_), read ? &*tipFacts_ : nullptr);
        if (saved_ && !p.rest) {
            std::optional<std::int64_t> before;
            if (filesPoint) {
                for (const ScanEntry& entry : saved_->entriesIn(folderKey_))
                    if (!entry.isFolder) before = before.value_or(0) + entry.size;
            } else if (const ScanEntry* entry = saved_->entryIn(folderKey_, p.fullPath)) {
                before = entry->size;
            }
            // Megabytes are bytes / 2^20, exact in a double.
            const auto now = static_cast<std::int64_t>(std::llround(p.megabytes * 1048576.0));
            tip += "\nChange since the saved scan: " + formatEntryChange(before, now);
        }
        text = QString::fromUtf8(tip);
    });
    return text;
}

std::optional<QByteArray> SizeChart::folderOfPoint(std::int64_t point) const {
    if (point < 0 || point >= static_cast<std::int64_t>(points_.size())) return std::nullopt;
    const ChartPoint& p = points_[static_cast<std::size_t>(point)];
    if (p.label == kFilesLabel || p.rest) return std::nullopt;
    return QByteArray::fromStdString(p.fullPath);
}

void SizeChart::clickPoint(std::int64_t point) {
    const std::optional<QByteArray> folder = folderOfPoint(point);
    if (!folder) return;
    hideTip();
    emit folderClicked(*folder);
}

void SizeChart::clickPointAfterEvent(std::int64_t point) {
    // The folder is taken now: the chart may be rebuilt before the signal goes.
    const std::optional<QByteArray> folder = folderOfPoint(point);
    if (!folder) return;
    // The second press of a double-click comes after the first one's folder
    // has opened, on one of its points.
    if (lastDrill_.isValid() && lastDrill_.elapsed() < QApplication::doubleClickInterval()) return;
    lastDrill_.start();
    hideTip();
    QTimer::singleShot(0, this, [this, key = *folder] { emit folderClicked(key); });
}

void SizeChart::showTipLater(std::int64_t point) {
    tipPoint_ = point;
    tipTimer_->start();
}

void SizeChart::showTip(std::int64_t point) { showTipAt(point, QCursor::pos()); }

void SizeChart::showTipAt(std::int64_t point, const QPoint& at) {
    tipPoint_ = point;
    askTipFolder(point);
    QToolTip::showText(at, tipText(point), chartView_);
}

std::string SizeChart::tipFolderOf(std::int64_t point) const {
    if (point < 0 || point >= static_cast<std::int64_t>(points_.size())) return {};
    const ChartPoint& p = points_[static_cast<std::size_t>(point)];
    return p.label == kFilesLabel ? std::string() : p.fullPath;
}

void SizeChart::askTipFolder(std::int64_t point) {
    const std::string folder = tipFolderOf(point);
    if (folder.empty() || folder == tipFolder_) return;
    tipFolder_ = folder;
    tipFacts_.reset();
    const std::uint64_t ask = ++tipAsk_;
    // The read works on copies, as it may outlive the chart; only its answer
    // uses the chart, and that runs only while the reader, its child, is there.
    tipReader_->run([this, read = readTipFolder_, folder, ask]() -> std::function<void()> {
        TipFolderFacts facts;
        try {
            facts = read(folder);
        } catch (...) {
            return {};  // no counts to tell: the tip keeps its size part
        }
        return [this, ask, facts] { tipFolderRead(ask, facts); };
    });
}

void SizeChart::tipFolderRead(std::uint64_t ask, const TipFolderFacts& facts) {
    if (ask != tipAsk_) return;  // the pointer has moved on since
    tipFacts_ = facts;
    if (tipPoint_ >= 0 && tipFolderOf(tipPoint_) == tipFolder_) showTip(tipPoint_);
}

bool SizeChart::pressKey(int key) {
    switch (key) {
        case Qt::Key_PageUp: pager_->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
        case Qt::Key_PageDown: pager_->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
        case Qt::Key_Up: case Qt::Key_Right: moveCurrentPoint(1); return true;
        case Qt::Key_Down: case Qt::Key_Left: moveCurrentPoint(-1); return true;
        case Qt::Key_Return: case Qt::Key_Enter: clickPoint(currentPoint_); return true;
        default: return false;
    }
}

void SizeChart::moveCurrentPoint(std::int64_t step) {
    const auto count = static_cast<std::int64_t>(points_.size());
    if (count == 0) return;
    if (currentPoint_ < 0)
        currentPoint_ = mode_ == ChartMode::Bar ? std::clamp<std::int64_t>(window_.maximum, 0, count - 1) : count - 1;
    else
        currentPoint_ = std::clamp<std::int64_t>(currentPoint_ + step, 0, count - 1);
    if (mode_ == ChartMode::Bar) {
        // Page so that the point is in the bar window [M - 15, M], M = maximum - position.
        std::int64_t position = pager_->value();
        if (currentPoint_ > window_.maximum) position = range_.maximum - currentPoint_;
        else if (currentPoint_ < window_.minimum) position = range_.maximum - (currentPoint_ + kBarAxisWindow);
        if (position != pager_->value()) pager_->setValue(static_cast<int>(position));  // redraws
    }
    markCurrentPoint();
}

void SizeChart::markCurrentPoint() {
    if (mode_ == ChartMode::Bar) {
        barSet_->deselectAllBars();
        for (std::size_t slot = 0; slot < slotPoints_.size(); ++slot)
            if (currentPoint_ >= 0 && slotPoints_[slot] == currentPoint_) barSet_->selectBar(static_cast<int>(slot));
        return;
    }
    const QList<QPieSlice*> slices = pie_->slices();
    for (qsizetype i = 0; i < slices.size(); ++i) slices[i]->setExploded(i == currentPoint_);
}

bool SizeChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartView_ && event->type() == QEvent::KeyPress &&
        pressKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    if (watched == chartView_ && event->type() == QEvent::Resize) fitMargins();
    // The application's own tip request, once the mouse has rested: the
    // scene would answer it with the hovered item's empty tip, hiding ours.
    if (watched == chartView_->viewport() && event->type() == QEvent::ToolTip && tipPoint_ >= 0) {
        showTipAt(tipPoint_, static_cast<QHelpEvent*>(event)->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SizeChart::hideTip() {
    tipPoint_ = -1;
    tipFolder_.clear();
    tipFacts_.reset();
    ++tipAsk_;
    tipTimer_->stop();
    QToolTip::hideText();
}

QString SizeChart::caption() const { return QStringLiteral("Chart"); }

void SizeChart::refreshFolder(const std::string& folderKey, Refresh) { refreshChart(folderKey); }

void SizeChart::folderSelected(const std::string& folderKey) {
    resetPager();
    refreshChart(folderKey);
}

void SizeChart::reset() {
    showEmptyState();
    resetPager();
}

QString SizeChart::textAlternative() const { return chartTextAlternative(title_, points_); }

}  // namespace quarrion
