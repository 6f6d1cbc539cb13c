/*
 * Keeps, reads and thins the table that ties a path to the device and inode whose blocks its row
 * holds. Entries are written one by one during a walk, read back through a join with details, and
 * dropped once details has no row for their path.
 */
#include "store/link_holders.h"

#include "platform/path_parts.h"
#include "store/prefix_range.h"

namespace quarrion {

void ensureLinkHoldersTable(Database& db) {
    db.execute("CREATE TABLE IF NOT EXISTS linkHolders (drive TEXT NOT NULL, fullPath TEXT NOT NULL, "
               "device INTEGER NOT NULL, inode INTEGER NOT NULL, PRIMARY KEY (drive, fullPath)) WITHOUT ROWID");
}

std::vector<LinkedFile> linkHoldersBelow(Database& db, const std::string& folderKey) {
    // The join and the size test pass over entries whose row is gone or stores no blocks. The
    // range on parentFolder takes files directly in folderKey as well as deeper ones.
    Statement query = db.prepare(
        "SELECT h.device, h.inode FROM linkHolders h JOIN details d ON d.drive = h.drive AND d.fullPath = h.fullPath "
        "WHERE d.parentFolder >= ? AND d.parentFolder < ? AND d.allocatedSize > 0");
    query.bind(1, folderKey);
    query.bind(2, prefixUpperBound(folderKey));
    std::vector<LinkedFile> files;
    while (query.step())
        files.push_back(
            {static_cast<std::uint64_t>(query.columnInt(0)), static_cast<std::uint64_t>(query.columnInt(1))});
    return files;
}

void dropLinkHoldersWithoutRows(Database& db) {
    db.execute("DELETE FROM linkHolders WHERE NOT EXISTS (SELECT 1 FROM details d "
               "WHERE d.drive = linkHolders.drive AND d.fullPath = linkHolders.fullPath)");
}

void LinkHolderWriter::record(std::string_view path, const LinkedFile& file) {
    if (!insert_)
        insert_ = std::make_unique<Statement>(
            db_.prepare("INSERT OR REPLACE INTO linkHolders (drive, fullPath, device, inode) VALUES (?, ?, ?, ?)"));
    const PathView parts(path);
    insert_->bindView(1, parts.drive());
    insert_->bindView(2, parts.pathAfterDrive());
    // SQLite integers are signed: a value of 2^63 or more is stored as a negative one, which the
    // cast in linkHoldersBelow turns back.
    insert_->bindInt(3, static_cast<std::int64_t>(file.device));
    insert_->bindInt(4, static_cast<std::int64_t>(file.inode));
    insert_->run();
    insert_->reset();
}

}  // namespace quarrion
