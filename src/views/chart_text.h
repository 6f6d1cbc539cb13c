#pragma once
// The chart told in words, for a screen reader: the folder the chart shows
// and its largest entries with their sizes.

#include "display/chart_model.h"

#include <QString>

#include <vector>

namespace quarrion {

// "<title>: <label> <size>, <label> <size>, ..." over the `count` largest
// points, largest first (sizes as the lists show them, "700.0 Mb"), ending
// in ", and N more." when there are more points. Without points: the title
// followed by ": nothing to show." (or that alone without a title).
QString chartTextAlternative(const QString& title, const std::vector<ChartPoint>& points, std::size_t count = 5);

}  // namespace quarrion
