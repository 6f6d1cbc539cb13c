/*
 * Words a chart as one sentence by ranking pointers to its points, which leaves the caller's
 * vector in its own order.
 */
#include "views/chart_text.h"

#include "display/display_formats.h"
#include "widgets/path_text.h"

#include <algorithm>

namespace quarrion {

QString chartTextAlternative(const QString& title, const std::vector<ChartPoint>& points, std::size_t count) {
    const QString lead = title.isEmpty() ? QString() : title + QStringLiteral(": ");
    if (points.empty()) return lead + QStringLiteral("nothing to show.");
    std::vector<const ChartPoint*> largest;
    largest.reserve(points.size());
    for (const ChartPoint& point : points) largest.push_back(&point);
    // The stable sort keeps points of equal size in chart order.
    std::stable_sort(largest.begin(), largest.end(),
                     [](const ChartPoint* a, const ChartPoint* b) { return a->megabytes > b->megabytes; });
    // With 7 points and a count of 5 the text ends in ", and 2 more."; with 3 points all are
    // named.
    const std::size_t told = std::min(count, largest.size());
    QStringList entries;
    for (std::size_t i = 0; i < told; ++i) {
        const ChartPoint& point = *largest[i];
        // formatSize takes bytes, so 1.5 megabytes is passed as 1572864.
        entries << isolatedText(displayText(point.label)) + QLatin1Char(' ') +
                       QString::fromStdString(formatSize(point.megabytes * 1048576.0));
    }
    QString text = lead + entries.join(QStringLiteral(", "));
    if (told < largest.size()) text += QStringLiteral(", and %1 more").arg(largest.size() - told);
    return text + QLatin1Char('.');
}

}  // namespace quarrion
