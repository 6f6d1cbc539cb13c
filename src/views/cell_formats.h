#pragma once
// The texts the result lists show for their cells' numbers (ListColumn::format):
// the display formats of display_formats.h as Qt text, in the current number
// format and the local time zone at the moment a cell is drawn or copied.

#include <QString>

namespace quarrion {

// formatSize of a byte count: "512 bytes", "1.5 Kb".
QString sizeCellText(double bytes);
// A whole number as digits without grouping: "1234".
QString countCellText(double count);
// The list date-time text (DatePattern::ListDateTime) of Unix seconds: "03/07/2006 01:05:09 PM".
QString dateTimeCellText(double unixSeconds);

}  // namespace quarrion
