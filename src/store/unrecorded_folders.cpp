/*
 * Reads and edits the unrecordedFolders table through a Database the caller has open. The rowid
 * serves as a chain's id, linking what addUnrecordedChain returns and readUnrecordedChains lists
 * to removeUnrecordedChain. Reading and marking everything first check for the table, while the
 * other edits need it to exist.
 */
#include "store/unrecorded_folders.h"

#include "store/prefix_range.h"
#include "store/scan_file_check.h"

namespace quarrion {

const std::vector<std::string>& unrecordedFoldersColumns() {
    static const std::vector<std::string> columns{"topFolder", "deepestFolder"};
    return columns;
}

std::optional<std::vector<UnrecordedChain>> readUnrecordedChains(Database& db, size_t most) {
    if (missingTableColumns(db, "main", kUnrecordedFoldersTable, unrecordedFoldersColumns())) return std::nullopt;
    std::vector<UnrecordedChain> chains;
    Statement rows = db.prepare("SELECT rowid, topFolder, deepestFolder FROM unrecordedFolders ORDER BY rowid");
    // The count is tested before stepping, so no row is fetched beyond the limit.
    while (chains.size() < most && rows.step()) {
        UnrecordedChain chain;
        chain.id = rows.columnInt(0);
        chain.topFolder = rows.columnText(1);
        if (!rows.columnIsNull(2)) chain.deepestFolder = rows.columnText(2);
        chains.push_back(std::move(chain));
    }
    return chains;
}

std::int64_t addUnrecordedChain(Database& db, const std::string& topFolder,
                                const std::optional<std::string>& deepestFolder) {
    Statement insert = db.prepare("INSERT INTO unrecordedFolders (topFolder, deepestFolder) VALUES (?, ?)");
    insert.bindView(1, topFolder);
    if (deepestFolder)
        insert.bindView(2, *deepestFolder);
    else
        insert.bindNull(2);
    insert.run();
    // Valid only straight after the insert on the same connection.
    return valueInt(db.scalar("SELECT last_insert_rowid()"));
}

void removeUnrecordedChain(Database& db, std::int64_t id) {
    db.execute("DELETE FROM unrecordedFolders WHERE rowid = ?", {id});
}

// Only topFolder is compared, so a chain that starts above folderKey stays even if it ends below
// it.
void removeUnrecordedChainsAtOrBelow(Database& db, const std::string& folderKey) {
    db.execute("DELETE FROM unrecordedFolders WHERE topFolder >= ? AND topFolder < ?",
               {folderKey, prefixUpperBound(folderKey)});
}

void markEveryFolderPossiblyUnrecorded(Database& db) {
    if (missingTableColumns(db, "main", kUnrecordedFoldersTable, unrecordedFoldersColumns())) return;
    db.execute("DELETE FROM unrecordedFolders");
    // An empty topFolder without a deepestFolder covers every path, so this one entry replaces all
    // the deleted ones.
    addUnrecordedChain(db, "", std::nullopt);
}

}  // namespace quarrion
