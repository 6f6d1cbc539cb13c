/*
 * Replaces the content of table `nodes` as a whole and reads it back as SavedNode rows. The tree
 * for a scan of one folder goes through the general writer, so it gets the same transaction and
 * null rules. Reading turns those nulls into empty text again.
 */
#include "store/saved_nodes.h"

#include "store/scan_database.h"

namespace quarrion {

void writeScannedFolderNodes(Database& db, const std::string& folder) {
    // For "/a/b" the keys become "/a/b/" and "/a/b/DUMMY" while the shown text stays "/a/b";
    // parentIndex 1 and 2 refer to the nodeIndex of the row before.
    const std::string key = withTrailingSlash(folder);
    writeSavedNodes(db, {
        {1, "ROOT", true, false, kTopLevelParentIndex, "My Computer", "", ""},
        {2, key, false, true, 1, folder, "", "ROOT"},
        {3, key + "DUMMY", false, false, 2, "", "", key},
    });
}

void writeSavedNodes(Database& db, const std::vector<SavedNode>& rows) {
    Transaction transaction(db);
    db.execute("DELETE FROM nodes");
    Statement insert = db.prepare(
        "INSERT INTO nodes (nodeIndex, nodeKey, expanded, selected, parentIndex, nodeText, nodeTag, parentKey)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const SavedNode& row : rows) {
        const bool topLevel = row.parentIndex == kTopLevelParentIndex;
        insert.bindInt(1, row.nodeIndex);
        insert.bind(2, textOrNull(row.nodeKey));
        insert.bindInt(3, row.expanded ? 1 : 0);
        insert.bindInt(4, row.selected ? 1 : 0);
        insert.bindInt(5, row.parentIndex);
        insert.bind(6, textOrNull(row.nodeText));
        insert.bind(7, textOrNull(row.nodeTag));
        insert.bind(8, topLevel ? Value{} : textOrNull(row.parentKey));
        insert.run();
        insert.reset();
    }
    transaction.commit();
}

std::vector<SavedNode> readSavedNodes(Database& db) {
    // The comparison gives 0 for a parentIndex of -1 and 1 for others, which puts top-level rows
    // first. Without coalesce a null parentIndex would compare as null, which SQLite sorts ahead
    // of 0, and so come before them.
    Statement select = db.prepare(
        "SELECT nodeIndex, nodeKey, expanded, selected, parentIndex, nodeText, nodeTag, parentKey FROM nodes"
        " ORDER BY coalesce(parentIndex, 0) <> -1, nodeIndex");
    std::vector<SavedNode> rows;
    while (select.step()) {
        SavedNode row;
        row.nodeIndex = select.columnInt(0);
        row.nodeKey = select.columnText(1);
        row.expanded = select.columnInt(2) != 0;
        row.selected = select.columnInt(3) != 0;
        row.parentIndex = select.columnInt(4);
        row.nodeText = select.columnText(5);
        row.nodeTag = select.columnText(6);
        row.parentKey = select.columnText(7);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace quarrion
