#pragma once
// What must hold of a scan database however its rows came and went: every
// folder row is the sum of the rows it holds, and every folder's stored
// totals (sizes, disk usage, counts) equal the grouping of the rows below it.

#include "display/view_queries.h"
#include "platform/case_folding.h"
#include "store/database.h"
#include "store/folder_totals.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quarrion::test {

// Sizes: the sum of the folder's rows; disk usage: its own blocks and its rows'.
inline void expectEveryFolderIsTheSumOfItsRows(Database& db) {
    auto rs = db.query(
        "SELECT f.drive || f.fullPath AS path, f.size AS size, f.allocatedSize AS allocated, "
        "(SELECT coalesce(sum(c.size), 0) FROM details c WHERE c.parentFolder = f.drive || f.fullPath) AS sum, "
        "(SELECT coalesce(sum(c.allocatedSize), 0) FROM details c WHERE c.parentFolder = f.drive || f.fullPath) "
        "AS allocatedSum FROM details f WHERE f.isFolder = 1");
    for (; !rs.eof(); rs.next()) {
        const std::string path = valueText(rs.field("path"));
        EXPECT_EQ(valueInt(rs.field("size")), valueInt(rs.field("sum"))) << path;
        EXPECT_EQ(valueInt(rs.field("allocated")), bytesOnDisk(path) + valueInt(rs.field("allocatedSum"))) << path;
    }
}

// group key: size, disk usage, files
using Answer = std::map<std::string, std::tuple<std::int64_t, std::int64_t, std::int64_t>>;

inline Answer answerOf(const std::vector<GroupTotal>& totals) {
    Answer answer;
    for (const GroupTotal& t : totals) {
        EXPECT_EQ(foldCase(t.group), t.groupKey) << "a spelling of its group";
        EXPECT_TRUE(answer.emplace(t.groupKey, std::make_tuple(t.totalSize, t.totalAllocatedSize, t.fileCount)).second)
            << "one row per group: " << t.groupKey;
    }
    return answer;
}

// Every folder with a row, and every folder above the walked one.
inline std::set<std::string> foldersToCompare(Database& db, const std::string& top) {
    std::set<std::string> folders;
    auto rs = db.query("SELECT drive || fullPath FROM details WHERE isFolder = 1");
    for (; !rs.eof(); rs.next()) folders.insert(valueText(rs.field(0)));
    for (const std::string& above : foldersAbove(top)) folders.insert(above);
    folders.insert(top);
    return folders;
}

inline void expectStoredTotalsEqualTheRows(Database& db, const std::string& top, const std::string& when) {
    for (const std::string& folder : foldersToCompare(db, top))
        for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner})
            EXPECT_EQ(answerOf(readGroupTotals(db, folder, group)), answerOf(readGroupTotalsOfRows(db, folder, group)))
                << when << ": " << (group == TotalsGroup::Extension ? "extensions" : "owners") << " of " << folder;
}

}  // namespace quarrion::test
