#include "store/size_measure.h"

#include "store/scan_file_check.h"

namespace quarrion {

const char* sizeColumn(SizeMeasure measure) {
    return measure == SizeMeasure::DiskUsage ? "allocatedSize" : "size";
}

DiskUsageRecords diskUsageRecords(Database& db) {
    if (isNull(db.scalar("SELECT 1 FROM details LIMIT 1"))) return DiskUsageRecords::NoRows;
    if (missingTableColumns(db, "main", "details", {"allocatedSize"})) return DiskUsageRecords::Missing;
    // Every row the walker writes has it, so a file that records it answers
    // at its first rows.
    const bool recorded = !isNull(db.scalar("SELECT 1 FROM details WHERE allocatedSize IS NOT NULL LIMIT 1"));
    return recorded ? DiskUsageRecords::Recorded : DiskUsageRecords::Missing;
}

}  // namespace quarrion
