/*
 * Takes one entry out of a recorded scan within a single transaction. It measures what the entry
 * holds, takes that off the stored totals of the folders above, deletes the rows, and then lowers
 * the sizes in the folder rows above. Measuring has to come first, since it reads rows and totals
 * that later steps delete. A trailing slash on the path decides whether the entry counts as a
 * folder with everything below it.
 */
#include "store/entry_removal.h"

#include "store/link_holders.h"

#include "platform/path_parts.h"
#include "store/folder_totals.h"
#include "store/scan_database.h"

namespace quarrion {
namespace {

// The totals by extension and owner of the files the entry takes with it.
FolderTotals filesOfEntry(Database& db, StoredTotals& stored, const std::string& entryPath, bool isFolder,
                          const std::string& drive, const std::string& fullPath) {
    if (isFolder) return stored.combined(entryPath);
    FolderTotals totals;
    auto row = db.query(
        "SELECT extension, owner, size, allocatedSize FROM details WHERE drive = ? AND fullPath = ?", {drive, fullPath});
    if (!row.eof())
        totals.addFile(valueText(row.field(0)), valueText(row.field(1)), valueInt(row.field(2)),
                       valueInt(row.field(3)));
    return totals;
}

}  // namespace

ForgottenEntry forgetEntry(Database& db, const std::string& entryPath) {
    const bool isFolder = !entryPath.empty() && entryPath.back() == '/';
    const PathView path(entryPath);
    const std::string drive(path.drive());
    const std::string fullPath(path.pathAfterDrive());
    const std::string parent(path.parentFolder());

    Transaction transaction(db);
    ForgottenEntry forgotten;
    auto row = db.query(
        "SELECT coalesce(size, 0), coalesce(allocatedSize, 0) FROM details WHERE drive = ? AND fullPath = ?",
        {drive, fullPath});
    if (!row.eof()) {
        forgotten.hadRow = true;
        forgotten.size = valueInt(row.field(0));
        forgotten.allocatedSize = valueInt(row.field(1));
    }

    StoredTotals stored(db);
    if (stored.available()) {
        // The subtraction starts at the parent because a folder's own totals are deleted whole in
        // the next step.
        const FolderTotals files = filesOfEntry(db, stored, entryPath, isFolder, drive, fullPath);
        stored.subtractFromFolderAndAbove(parent, files);
        if (isFolder) stored.removeAtAndBelow(entryPath);
    }

    db.execute("DELETE FROM details WHERE drive = ? AND fullPath = ?", {drive, fullPath});
    forgotten.rowsDeleted = db.changes();
    if (isFolder) {
        // Rows directly inside the folder have parentFolder equal to entryPath, so the range
        // includes its lower bound.
        db.execute("DELETE FROM details WHERE parentFolder >= ? AND parentFolder < ?",
                   {entryPath, prefixUpperBound(entryPath)});
        forgotten.rowsDeleted += db.changes();
    }
    dropLinkHoldersWithoutRows(db);

    // The amounts are negated; an entry without a row has no recorded size to take off.
    if (forgotten.hadRow) addToFolderRowsAtAndAbove(db, parent, -forgotten.size, -forgotten.allocatedSize);
    transaction.commit();
    return forgotten;
}

}  // namespace quarrion
