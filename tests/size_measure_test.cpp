// Which size a database lets the views show: disk usage unless its rows all
// lack it (a file written before it was recorded).

#include "store/size_measure.h"
#include "scan_db_fixture.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

TEST(SizeMeasure, TheRecordsDecideWhetherDiskUsageCanBeShown) {
    const struct {
        const char* what;
        const char* rows;  // statements run on a fresh scan database with two rows
        DiskUsageRecords records;
    } cases[] = {
        {"no rows", "DELETE FROM details", DiskUsageRecords::NoRows},
        {"every row records it", "UPDATE details SET allocatedSize = 4096", DiskUsageRecords::Recorded},
        {"a later scan records it for some rows", "UPDATE details SET allocatedSize = 0 WHERE idx = 2",
         DiskUsageRecords::Recorded},
        {"no row records it", "", DiskUsageRecords::Missing},
        {"the column is missing (and so the index of subfolders that holds it)",
         "DROP INDEX details_subfolders; ALTER TABLE details DROP COLUMN allocatedSize", DiskUsageRecords::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScanDbFixture db;
        db.file("/d/a.txt", 10);
        db.file("/d/b.txt", 20);
        Database& file = db.database.db();
        if (*c.rows) file.execute(c.rows);
        const DiskUsageRecords records = diskUsageRecords(file);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(shownSizeMeasure(true, records),
                  c.records == DiskUsageRecords::Missing ? SizeMeasure::Apparent : SizeMeasure::DiskUsage);
        EXPECT_EQ(shownSizeMeasure(false, records), SizeMeasure::Apparent);
    }
}

}  // namespace
}  // namespace quarrion
