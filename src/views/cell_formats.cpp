/*
 * Turns a list cell's number into text; counts and times lose their fraction first, so a count of
 * 1234.9 shows as "1234".
 */
#include "views/cell_formats.h"

#include "display/display_formats.h"
#include "platform/dates.h"

#include <cstdint>

namespace quarrion {

QString sizeCellText(double bytes) { return QString::fromStdString(formatSize(bytes)); }

QString countCellText(double count) { return QString::number(static_cast<std::int64_t>(count)); }

QString dateTimeCellText(double unixSeconds) {
    return QString::fromStdString(formatDate(static_cast<std::int64_t>(unixSeconds), DatePattern::ListDateTime));
}

}  // namespace quarrion
