#include "views/size_chart.h"

#include "settings/error_log.h"
#include "views/display_formats.h"
#include "views/view_queries.h"
#include "views/path_text.h"

#include <QBarCategoryAxis>
#include <QFontMetrics>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHorizontalBarSeries>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quarrion {

namespace {

constexpr int kTipDelayMs = 100;
constexpr qreal kBarWidth = 0.6;  // of each axis unit
constexpr double kSmallestMarkedPercent = 2.0;

QColor qColor(const RgbColor& c) { return QColor(c.red, c.green, c.blue); }

// A step of 1, 2 or 5 times a power of ten that divides 0..maximum into at most ~6 parts.
double niceStep(double maximum) {
    const double raw = maximum / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= raw) return factor * power;
    return 10.0 * power;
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
    QLinearGradient wall(0, 0, 0, 1);
    wall.setCoordinateMode(QGradient::ObjectBoundingMode);
    wall.setColorAt(0, QColor(250, 251, 253));
    wall.setColorAt(1, QColor(214, 226, 235));
    chart->setPlotAreaBackgroundBrush(wall);
    chart->setPlotAreaBackgroundPen(QPen(QColor(116, 154, 182)));
    chart->setPlotAreaBackgroundVisible(true);
    chart->setMargins(QMargins(8, 0, 12, 8));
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
    barSet_->setPen(QPen(QColor(37, 103, 169), 1));
    bars_->append(barSet_);
    chart->addSeries(bars_);
    bars_->attachAxis(barAxis_);
    bars_->attachAxis(valueAxis_);

    pie_ = new QPieSeries;
    pie_->setPieSize(0.75);

    tc_ = new QChartView(chart);
    tc_->setRenderHint(QPainter::Antialiasing);
    tc_->setRubberBand(QChartView::NoRubberBand);
    tc_->setFrameShape(QFrame::NoFrame);
    fsb_ = new QScrollBar(Qt::Vertical);
    fsb_->setRange(1, 1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tc_, 1);
    layout->addWidget(fsb_);

    tipTimer_ = new QTimer(this);
    tipTimer_->setSingleShot(true);
    tipTimer_->setInterval(kTipDelayMs);
    connect(tipTimer_, &QTimer::timeout, this, [this] {
        if (tipPoint_ >= 0) QToolTip::showText(QCursor::pos(), tipText(tipPoint_), tc_);
    });

    tc_->viewport()->installEventFilter(this);

    connect(fsb_, &QScrollBar::valueChanged, this, [this] {
        try {
            applyPagerWindow();
        } catch (const std::exception& error) {
            logError(error, "frmMain", "fsb_change");
        }
    });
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

    showEmptyState();
}

SizeChart::~SizeChart() {
    // The series not on the chart is ours to delete.
    if (mode_ == ChartMode::Bar) delete pie_;
    else delete bars_;
}

QChart* SizeChart::chart() const { return tc_->chart(); }

void SizeChart::setTitle(const QString& text) {
    title_ = text;
    chart()->setTitle(plainTextMarkup(text));
}

bool SizeChart::barAxisVisible() const { return barAxis_->isVisible(); }

void SizeChart::showEmptyState() {
    folderKey_.clear();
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
    mode_ = mode;
}

void SizeChart::resetPager() { fsb_->setValue(fsb_->minimum()); }

void SizeChart::updateGraph(const std::string& folderKey) {
    if (folderKey.empty() || folderKey == "ROOT") return;
    try {
        folderKey_ = folderKey;
        chartItems_.assign(1, ChartItem{});
        setTitle(QString::fromUtf8(chartTitle(lossyUtf8(folderKey))));
        points_.clear();
        chartItems_ = readChartItems(database_.views(), folderKey);
        points_ = chartPoints(chartItems_, mode_);

        range_ = chartPagerRange(static_cast<std::int64_t>(points_.size()));
        {
            const QSignalBlocker quiet(fsb_);
            fsb_->setRange(static_cast<int>(range_.minimum), static_cast<int>(range_.maximum));
            fsb_->setPageStep(static_cast<int>(range_.pageStep));
        }
        fsb_->setVisible(mode_ == ChartMode::Bar);
        if (mode_ == ChartMode::Bar) {
            double largest = 0;
            for (const ChartPoint& p : points_) largest = std::max(largest, p.megabytes);
            setValueAxisRange(largest);
            // While the user drags the pager's thumb its window stays put,
            // but always with this rebuild's bars in it.
            if (fsb_->isSliderDown()) drawBars();
            else applyPagerWindow();
        } else {
            drawPie();
        }
        barAxis_->setVisible(mode_ == ChartMode::Bar && !points_.empty());
        valueAxis_->setVisible(mode_ == ChartMode::Bar && !points_.empty());
        chart()->legend()->setVisible(mode_ == ChartMode::Pie && !points_.empty());
    } catch (const std::exception& error) {
        logError(error, "frmMain", "updateGraph");
    }
}

void SizeChart::setValueAxisRange(double maximumMegabytes) {
    for (const QString& label : valueAxis_->categoriesLabels()) valueAxis_->remove(label);
    const double top = maximumMegabytes > 0 ? maximumMegabytes * 1.05 : 1.0;
    const double step = niceStep(top);
    const double end = std::ceil(top / step) * step;
    valueAxis_->setStartValue(0);
    for (int i = 0; i * step <= end + step / 1000; ++i)
        valueAxis_->append(QString::fromUtf8(formatAxisMegabytes(i * step)), i * step);
    valueAxis_->setRange(0, end);
}

void SizeChart::applyPagerWindow() {
    window_ = barAxisWindow(range_, fsb_->value());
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
    try {
        if (point < 0 || point >= static_cast<std::int64_t>(points_.size())) return {};
        const ChartPoint& p = points_[static_cast<std::size_t>(point)];
        const std::string folder = p.label == kFilesLabel ? std::string() : p.fullPath;
        return QString::fromUtf8(chartTipText(p.megabytes, folder));
    } catch (const std::exception& error) {
        logError(error, "frmMain", "tc_OnMarkTipToolGetText");
        return {};
    }
}

std::optional<QByteArray> SizeChart::folderOfPoint(std::int64_t point) const {
    if (point < 0 || point >= static_cast<std::int64_t>(points_.size())) return std::nullopt;
    const ChartPoint& p = points_[static_cast<std::size_t>(point)];
    if (p.label == kFilesLabel) return std::nullopt;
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
    hideTip();
    QTimer::singleShot(0, this, [this, key = *folder] { emit folderClicked(key); });
}

void SizeChart::showTipLater(std::int64_t point) {
    tipPoint_ = point;
    tipTimer_->start();
}

bool SizeChart::eventFilter(QObject* watched, QEvent* event) {
    // The application's own tip request, once the mouse has rested: the
    // scene would answer it with the hovered item's empty tip, hiding ours.
    if (watched == tc_->viewport() && event->type() == QEvent::ToolTip && tipPoint_ >= 0) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tipText(tipPoint_), tc_);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SizeChart::hideTip() {
    tipPoint_ = -1;
    tipTimer_->stop();
    QToolTip::hideText();
}

}  // namespace quarrion
