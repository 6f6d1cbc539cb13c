#pragma once
// Which size the views, the list copies and the reports show: an entry's
// apparent size (details.size, the bytes a program reads from it) or its
// disk usage (details.allocatedSize, the bytes its blocks take on disk, a
// hard-linked file counted at one of its paths only). The column behind each
// measure is fixed here and nowhere else; views and reports take the measure
// as a parameter and never build a column name from other text.

#include "store/database.h"

#include <cstdint>

namespace quarrion {

enum class SizeMeasure { Apparent, DiskUsage };

// The details column holding the measure: "size" or "allocatedSize".
const char* sizeColumn(SizeMeasure measure);

// The measure's value among an entry's or a total's two sizes.
constexpr std::int64_t measuredSize(SizeMeasure measure, std::int64_t apparent, std::int64_t allocated) {
    return measure == SizeMeasure::DiskUsage ? allocated : apparent;
}

// What the details rows of a database say about disk usage: no rows at all,
// rows that record it, or rows that all lack it (a file written before disk
// usage was recorded: the column is missing or null in every row).
enum class DiskUsageRecords { NoRows, Recorded, Missing };

// Looks at the main database's details table. Quick when disk usage is
// recorded or there are no rows; a file lacking it is read through once.
// Raises DatabaseError.
DiskUsageRecords diskUsageRecords(Database& db);

// The measure to show: disk usage when it is wanted and the records do not
// lack it, else the apparent size.
constexpr SizeMeasure shownSizeMeasure(bool diskUsageWanted, DiskUsageRecords records) {
    return diskUsageWanted && records != DiskUsageRecords::Missing ? SizeMeasure::DiskUsage : SizeMeasure::Apparent;
}

}  // namespace quarrion
