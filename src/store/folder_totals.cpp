/*
 * Sums files by extension and by owner, and keeps the sums per folder in two tables so that a
 * large folder need not be read file by file. FolderTotals gathers in memory under the exact
 * spelling met, and joins spellings that differ in case when its groups are read out. StoredTotals
 * maintains the table rows and combines a folder's sums from the totals stored below it, reading
 * rows of details where there are none. Folders under kMinFilesForStoredTotals files get no rows,
 * so missing totals do not mean zero. buildStoredTotals fills both tables in one ordered pass.
 */
#include "store/folder_totals.h"

#include "store/prefix_range.h"

#include "platform/case_folding.h"
#include "platform/path_parts.h"

#include <algorithm>
#include <map>

namespace quarrion {
namespace {

// The unqualified sqlite_master belongs to the main database, so a table that exists only in an
// attached file does not count.
bool tableExists(Database& db, const char* table) {
    return !isNull(db.scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(table)}));
}

// addRows reads these columns by position: a change of order here has to be made there too.
constexpr const char* kFileColumns = "SELECT extension, owner, size, allocatedSize FROM details ";

}  // namespace

// A short list is searched in turn, which needs no hashing; once it outgrows kSearchedInTurn, an
// index from value to position in entries_ takes over. Values are compared exactly, so "JPG" and
// "jpg" are separate entries at this stage.
void FolderTotals::SumsByValue::add(std::string_view value, const Sums& sums) {
    if (!index_ || index_->empty()) {
        for (auto& [met, total] : entries_)
            if (met == value) {
                total.add(sums);
                return;
            }
        entries_.emplace_back(std::string(value), sums);
        if (entries_.size() > kSearchedInTurn) {
            if (!index_) index_ = std::make_unique<std::unordered_map<std::string, size_t, TextViewHash, std::equal_to<>>>();
            // The index starts out with all entries gathered so far, because from the next call on
            // a value missing from it is taken as new.
            for (size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
        }
        return;
    }
    if (const auto it = index_->find(value); it != index_->end()) {
        entries_[it->second].second.add(sums);
        return;
    }
    // The position is taken before the append, when entries_.size() is still the place the new
    // entry will get.
    index_->emplace(std::string(value), entries_.size());
    entries_.emplace_back(std::string(value), sums);
}

void FolderTotals::SumsByValue::clear() {
    entries_.clear();
    // Emptying the index along with the list drops positions that no longer exist, and makes add()
    // search in turn again until the list has grown anew. The map object itself is kept for reuse.
    if (index_) index_->clear();
}

// The file enters both groupings but is counted once in files_, so the counts of either grouping
// add up to the same number.
void FolderTotals::addFile(std::string_view extension, std::string_view owner, std::int64_t size,
                           std::int64_t allocatedSize) {
    const Sums file{size, allocatedSize, 1};
    byExtension_.add(extension, file);
    byOwner_.add(owner, file);
    ++files_;
}

void FolderTotals::add(TotalsGroup group, const GroupTotal& total) {
    (group == TotalsGroup::Extension ? byExtension_ : byOwner_)
        .add(total.group, {total.totalSize, total.totalAllocatedSize, total.fileCount});
    // Both groupings hold every file once: count the files by one of them.
    if (group == TotalsGroup::Extension) files_ += total.fileCount;
}

void FolderTotals::merge(const FolderTotals& other) {
    for (const auto& [value, sums] : other.byExtension_.entries()) byExtension_.add(value, sums);
    for (const auto& [value, sums] : other.byOwner_.entries()) byOwner_.add(value, sums);
    // Taken from the other's own count: adding up the merged groups of both groupings would count
    // the files twice.
    files_ += other.files_;
}

void FolderTotals::clear() {
    byExtension_.clear();
    byOwner_.clear();
    files_ = 0;
}

// Joins the values that share a folded key, in key order. With "JPG" met first holding 3 files and
// "jpg" holding 2, the result is one total shown as "JPG" with 5 files.
std::vector<GroupTotal> FolderTotals::folded(TotalsGroup group) const {
    std::map<std::string, GroupTotal> byKey;
    for (const auto& [value, sums] : (group == TotalsGroup::Extension ? byExtension_ : byOwner_).entries()) {
        // A zero count would also defeat the test below, which takes fileCount 0 as the sign of a
        // total just created.
        if (sums.count == 0) continue;
        std::string key = foldCase(value);
        GroupTotal& total = byKey[key];
        if (total.fileCount == 0) {
            total.group = value;
            total.groupKey = key;
        }
        total.totalSize = addSizes(total.totalSize, sums.size);
        total.totalAllocatedSize = addSizes(total.totalAllocatedSize, sums.allocated);
        total.fileCount += sums.count;
    }
    std::vector<GroupTotal> out;
    out.reserve(byKey.size());
    for (auto& [key, total] : byKey) out.push_back(std::move(total));
    return out;
}

// Prepared together and reused with new bindings for the life of the StoredTotals. Preparing fails
// when a named table is missing, so this is built after both totals tables are known to exist.
struct StoredTotals::Statements {
    Statement readExtensions, readOwners, hasAny, insertExtension, insertOwner, removeExtensions, removeOwners;
    Statement removeExtensionsBelow, removeOwnersBelow;
    // The first two read files only, while nextFolderBelow and rowsBelowUpTo also see folder rows.
    // The LIMIT in rowsBelowUpTo ends the count at the threshold, so a huge folder costs no more
    // to test than one that just reaches it.
    Statement ownFiles, filesBelow, nextFolderBelow, rowsBelowUpTo;
    Statement subtractExtension, subtractOwner, dropEmptyExtensions, dropEmptyOwners;
    explicit Statements(Database& db)
        : readExtensions(db.prepare("SELECT shown, groupKey, totalSize, totalAllocatedSize, fileCount "
                                    "FROM extensionTotals WHERE folder = ?")),
          readOwners(db.prepare("SELECT shown, groupKey, totalSize, totalAllocatedSize, fileCount "
                                "FROM ownerTotals WHERE folder = ?")),
          hasAny(db.prepare("SELECT 1 FROM extensionTotals WHERE folder = ? LIMIT 1")),
          insertExtension(db.prepare("INSERT INTO extensionTotals (folder, groupKey, shown, totalSize, "
                                     "totalAllocatedSize, fileCount) VALUES (?, ?, ?, ?, ?, ?)")),
          insertOwner(db.prepare("INSERT INTO ownerTotals (folder, groupKey, shown, totalSize, "
                                 "totalAllocatedSize, fileCount) VALUES (?, ?, ?, ?, ?, ?)")),
          removeExtensions(db.prepare("DELETE FROM extensionTotals WHERE folder = ?")),
          removeOwners(db.prepare("DELETE FROM ownerTotals WHERE folder = ?")),
          removeExtensionsBelow(db.prepare("DELETE FROM extensionTotals WHERE folder >= ?1 AND folder < ?2")),
          removeOwnersBelow(db.prepare("DELETE FROM ownerTotals WHERE folder >= ?1 AND folder < ?2")),
          ownFiles(db.prepare(std::string(kFileColumns) + "WHERE parentFolder = ?1 AND isFolder = 0")),
          filesBelow(db.prepare(std::string(kFileColumns) +
                                "WHERE parentFolder >= ?1 AND parentFolder < ?2 AND isFolder = 0")),
          nextFolderBelow(db.prepare("SELECT min(parentFolder) FROM details WHERE parentFolder >= ?1 "
                                     "AND parentFolder < ?2")),
          rowsBelowUpTo(db.prepare("SELECT count(*) FROM (SELECT 1 FROM details WHERE parentFolder >= ?1 "
                                   "AND parentFolder < ?2 LIMIT ?3)")),
          subtractExtension(db.prepare("UPDATE extensionTotals SET totalSize = totalSize - ?3, totalAllocatedSize "
                                       "= totalAllocatedSize - ?4, fileCount = fileCount - ?5 "
                                       "WHERE folder = ?1 AND groupKey = ?2")),
          subtractOwner(db.prepare("UPDATE ownerTotals SET totalSize = totalSize - ?3, totalAllocatedSize "
                                   "= totalAllocatedSize - ?4, fileCount = fileCount - ?5 "
                                   "WHERE folder = ?1 AND groupKey = ?2")),
          dropEmptyExtensions(db.prepare("DELETE FROM extensionTotals WHERE folder = ? AND fileCount <= 0")),
          dropEmptyOwners(db.prepare("DELETE FROM ownerTotals WHERE folder = ? AND fileCount <= 0")) {}
};

StoredTotals::StoredTotals(Database& db) : db_(db) {
    // One table without the other counts as no stored totals at all; statements_ then stays null,
    // which is why the public methods test available_ before touching it.
    available_ = tableExists(db, "extensionTotals") && tableExists(db, "ownerTotals");
    if (available_) statements_ = std::make_unique<Statements>(db);
}

// Defined here because the unique_ptr needs the complete Statements type to delete it.
StoredTotals::~StoredTotals() = default;

std::optional<std::vector<GroupTotal>> StoredTotals::read(const std::string& folderKey, TotalsGroup group) {
    if (!available_) return std::nullopt;
    Statement& s = group == TotalsGroup::Extension ? statements_->readExtensions : statements_->readOwners;
    s.reset();
    // The key is bound as a view, so the caller's string has to outlive the stepping.
    s.bindView(1, folderKey);
    std::vector<GroupTotal> totals;
    while (s.step()) {
        GroupTotal t;
        t.group = s.columnText(0);
        t.groupKey = s.columnText(1);
        t.totalSize = s.columnInt(2);
        t.totalAllocatedSize = s.columnInt(3);
        t.fileCount = s.columnInt(4);
        totals.push_back(std::move(t));
    }
    s.reset();
    // No rows gives the same answer as no tables: the caller has to work the totals out from other
    // folders or from the files.
    if (totals.empty()) return std::nullopt;
    return totals;
}

// Asking one table is enough, as store() writes a folder's groups to both.
bool StoredTotals::has(const std::string& folderKey) {
    if (!available_) return false;
    statements_->hasAny.reset();
    statements_->hasAny.bindView(1, folderKey);
    const bool found = statements_->hasAny.step();
    statements_->hasAny.reset();
    return found;
}

void StoredTotals::remove(const std::string& folderKey) {
    if (!available_) return;
    for (Statement* s : {&statements_->removeExtensions, &statements_->removeOwners}) {
        s->reset();
        s->bindView(1, folderKey);
        s->run();
        s->reset();
    }
}

// Old totals are removed before the size test, so a folder that has shrunk below the minimum ends
// up with no rows rather than with outdated ones.
void StoredTotals::store(const std::string& folderKey, const FolderTotals& totals, bool replacing) {
    if (!available_) return;
    if (replacing) remove(folderKey);
    if (totals.fileCount() < kMinFilesForStoredTotals) return;
    for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner}) {
        Statement& insert = group == TotalsGroup::Extension ? statements_->insertExtension : statements_->insertOwner;
        for (const GroupTotal& t : totals.folded(group)) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset. The
            // bound views point into t, which lives until the run below.
            insert.reset();
            insert.bindView(1, folderKey);
            insert.bindView(2, t.groupKey);
            insert.bindView(3, t.group);
            insert.bindInt(4, t.totalSize);
            insert.bindInt(5, t.totalAllocatedSize);
            insert.bindInt(6, t.fileCount);
            insert.run();
        }
        insert.reset();
    }
}

void StoredTotals::addRows(Statement& rows, FolderTotals& totals) {
    while (rows.step())
        totals.addFile(rows.columnText(0), rows.columnText(1), rows.columnInt(2), rows.columnInt(3));
    // Ends the read, so the statement holds no open cursor and can be bound again for the next
    // folder.
    rows.reset();
}

void StoredTotals::addOwnFiles(const std::string& folderKey, FolderTotals& totals) {
    statements_->ownFiles.reset();
    statements_->ownFiles.bindView(1, folderKey);
    addRows(statements_->ownFiles, totals);
}

// With nothing walked, everything is taken from the database: the folder's own files and all
// folders below it.
FolderTotals StoredTotals::combined(const std::string& folderKey) { return combined(folderKey, WalkedFolders{}); }

// Starts from what a walk has already counted and adds the remainder. The totals stored for
// folderKey itself are not consulted, only those of folders below it, so the result can serve to
// replace them.
FolderTotals StoredTotals::combined(const std::string& folderKey, const WalkedFolders& walked) {
    FolderTotals totals;
    if (!available_) return totals;
    totals.merge(walked.totals);
    if (!walked.ownFilesCounted) addOwnFiles(folderKey, totals);
    std::vector<std::string> pending;
    addFoldersFoundBelow(folderKey, walked, totals, pending);
    addPending(pending, totals);
    return totals;
}

// Like the overload above, but the caller names the folders directly below instead of having them
// searched for; a folder left out of the list is not added. Names end in "/", as in walked.names:
// "b/" under "/a/" gives "/a/b/". The views have to stay valid during the call.
FolderTotals StoredTotals::combined(const std::string& folderKey, const WalkedFolders& walked,
                                    std::vector<std::string_view> otherFoldersBelow) {
    FolderTotals totals;
    if (!available_) return totals;
    totals.merge(walked.totals);
    if (!walked.ownFilesCounted) addOwnFiles(folderKey, totals);
    std::sort(otherFoldersBelow.begin(), otherFoldersBelow.end());
    // A name given twice would add its whole subtree twice; unique() finds only neighbours, hence
    // the sort before it.
    otherFoldersBelow.erase(std::unique(otherFoldersBelow.begin(), otherFoldersBelow.end()), otherFoldersBelow.end());
    std::vector<std::string> pending;
    for (std::string_view name : otherFoldersBelow) {
        if (walked.names.contains(name)) continue;
        std::string child = folderKey + std::string(name);
        // Computed before child is moved from in the call below.
        const std::string childEnd = prefixUpperBound(child);
        addFolderBelow(std::move(child), childEnd, totals, pending);
    }
    addPending(pending, totals);
    return totals;
}

// Tries the cheapest source first: stored totals, which cover the child's whole subtree. Without
// them, a child with few rows is read in one range, and a large one goes to pending, where the
// totals stored further down can still spare reading its files.
void StoredTotals::addFolderBelow(std::string child, const std::string& childEnd, FolderTotals& totals,
                                  std::vector<std::string>& pending) {
    bool stored = false;
    for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner}) {
        if (auto childTotals = read(child, group)) {
            stored = true;
            for (const GroupTotal& t : *childTotals) totals.add(group, t);
        }
    }
    // Going on to the rows would count the same files a second time.
    if (stored) return;
    if (manyRowsBelow(child)) {
        pending.push_back(std::move(child));
        return;
    }
    statements_->filesBelow.reset();
    statements_->filesBelow.bindView(1, child);
    statements_->filesBelow.bindView(2, childEnd);
    addRows(statements_->filesBelow, totals);
}

void StoredTotals::addFoldersFoundBelow(const std::string& folderKey, const WalkedFolders& walked,
                                        FolderTotals& totals, std::vector<std::string>& pending) {
    // Every parentFolder value below the folder starts with one folder
    // directly below it; skip from one such folder's range to the next.
    const std::string end = prefixUpperBound(folderKey);
    // Starts just past the folder's own key, leaving out files directly in it, which callers add
    // separately. With parents "/a/", "/a/b/c/" and "/a/d/" under "/a/", the first search finds
    // "/a/b/c/" and yields the child "/a/b/"; the next starts past that child's range and finds
    // "/a/d/".
    std::string from = folderKey + '\x01';
    for (;;) {
        Statement& next = statements_->nextFolderBelow;
        next.reset();
        next.bindView(1, from);
        next.bindView(2, end);
        std::string parent;
        // min() over no rows still returns one row, holding null, so a successful step alone does
        // not mean a folder was found.
        const bool found = next.step() && !next.columnIsNull(0);
        if (found) parent = next.columnText(0);
        next.reset();
        if (!found) break;
        // Searching from the end of folderKey finds the slash that closes the child's name,
        // however deep parent lies. This relies on parentFolder values ending in "/".
        const size_t slash = parent.find('/', folderKey.size());
        std::string child = parent.substr(0, slash + 1);
        // Serves twice: as the end of this child's range and as the start of the next search.
        from = prefixUpperBound(child);
        if (walked.names.contains(std::string_view(child).substr(folderKey.size()))) continue;  // in walked.totals
        addFolderBelow(std::move(child), from, totals, pending);
    }
}

void StoredTotals::addPending(std::vector<std::string>& pending, FolderTotals& totals) {
    // The files below a folder are its own and those below each folder
    // directly inside it, so the folders still to add up need no order:
    // a list rather than a recursion, however deep the tree.
    const WalkedFolders none;
    while (!pending.empty()) {
        // Moved out and popped first, because the search below appends to the same vector and may
        // reallocate it.
        const std::string folder = std::move(pending.back());
        pending.pop_back();
        addOwnFiles(folder, totals);
        addFoldersFoundBelow(folder, none, totals, pending);
    }
}

// Counts folder rows as well as files, so the answer can be true for a folder holding fewer files
// than the minimum. That affects how its sums are gathered, not what they come to.
bool StoredTotals::manyRowsBelow(const std::string& folderKey) {
    if (!available_) return false;
    Statement& count = statements_->rowsBelowUpTo;
    // Bound without a copy: the bound must live until the step below.
    const std::string upper = prefixUpperBound(folderKey);
    count.reset();
    count.bindView(1, folderKey);
    count.bindView(2, upper);
    count.bindInt(3, kMinFilesForStoredTotals);
    const bool many = count.step() && count.columnInt(0) >= kMinFilesForStoredTotals;
    count.reset();
    return many;
}

// Reads the folder's files from details as they stand, so it has to run before those rows are
// changed or deleted. Files in folders below are left alone.
void StoredTotals::subtractOwnFiles(const std::string& folderKey) {
    if (!available_) return;
    const std::vector<std::string> affected = storedAtAndAbove(folderKey);
    // Without stored totals at or above the folder there is nothing to correct, and reading its
    // files is spared.
    if (affected.empty()) return;
    FolderTotals own;
    addOwnFiles(folderKey, own);
    subtractFrom(affected, own);
}

void StoredTotals::subtractFromFolderAndAbove(const std::string& folderKey, const FolderTotals& removed) {
    if (!available_) return;
    subtractFrom(storedAtAndAbove(folderKey), removed);
}

// The range starts at folderKey itself, so the folder's own totals go together with those below
// it.
void StoredTotals::removeAtAndBelow(const std::string& folderKey) {
    if (!available_) return;
    const std::string end = prefixUpperBound(folderKey);
    for (Statement* s : {&statements_->removeExtensionsBelow, &statements_->removeOwnersBelow}) {
        s->reset();
        s->bindView(1, folderKey);
        s->bindView(2, end);
        s->run();
        s->reset();
    }
}

// Lists the folder first and then its ancestors, nearest first, keeping those that have totals to
// adjust.
std::vector<std::string> StoredTotals::storedAtAndAbove(const std::string& folderKey) {
    std::vector<std::string> folders = foldersAbove(folderKey);
    folders.insert(folders.begin(), folderKey);
    std::vector<std::string> affected;
    for (const std::string& folder : folders)
        if (has(folder)) affected.push_back(folder);
    return affected;
}

// Folding gives the removed files the same keys as the stored rows, so files spelled "JPG" and
// "jpg" come off one row. A key the folder has no row for changes nothing, and the spelling in
// shown stays as it was stored.
void StoredTotals::subtractFrom(const std::vector<std::string>& folders, const FolderTotals& removed) {
    for (const std::string& folder : folders) {
        for (TotalsGroup group : {TotalsGroup::Extension, TotalsGroup::Owner}) {
            Statement& subtract = group == TotalsGroup::Extension ? statements_->subtractExtension : statements_->subtractOwner;
            for (const GroupTotal& t : removed.folded(group)) {
                subtract.reset();
                subtract.bindView(1, folder);
                subtract.bindView(2, t.groupKey);
                subtract.bindInt(3, t.totalSize);
                subtract.bindInt(4, t.totalAllocatedSize);
                subtract.bindInt(5, t.fileCount);
                subtract.run();
            }
            subtract.reset();
            // A group that held 5 files and lost 5 is now at 0 and is dropped, so it does not
            // linger as an empty group. Groups with files left stay, even when the folder falls
            // below the minimum for storing.
            Statement& drop = group == TotalsGroup::Extension ? statements_->dropEmptyExtensions : statements_->dropEmptyOwners;
            drop.reset();
            drop.bindView(1, folder);
            drop.run();
            drop.reset();
        }
    }
}

// Returns the ancestors, nearest first, without the folder itself. With the drive "/", "/a/b/"
// gives "/a/" and then "/". A path without a drive part, or the drive itself, has none.
std::vector<std::string> foldersAbove(const std::string& folderKey) {
    std::vector<std::string> above;
    const size_t root = PathView(folderKey).drive().size();
    if (root == 0 || folderKey.size() <= root) return above;
    // Starts at the closing slash, so the first rfind looks before it and meets the parent's
    // slash.
    for (size_t end = folderKey.size() - 1; end > root;) {
        end = folderKey.rfind('/', end - 1);
        if (end == std::string::npos || end + 1 < root) break;
        above.push_back(folderKey.substr(0, end + 1));
        if (end + 1 == root) break;
    }
    return above;
}

void clearStoredTotals(Database& db) {
    if (!tableExists(db, "extensionTotals") || !tableExists(db, "ownerTotals")) return;
    db.execute("DELETE FROM extensionTotals; DELETE FROM ownerTotals");
}

// Replaces all stored totals with ones computed from the file rows; without the two tables it does
// nothing and does not call progress.
void buildStoredTotals(Database& db, const std::function<void(std::int64_t, std::int64_t)>& progress) {
    StoredTotals stored(db);
    if (!stored.available()) return;
    clearStoredTotals(db);
    const std::int64_t total = valueInt(db.scalar("SELECT count(*) FROM details WHERE isFolder = 0"));
    // Files in parentFolder order: the files below a folder come together,
    // after those of the folders above it, so a stack of the open folders
    // folds every file into each folder above it.
    struct Open {
        std::string key;
        FolderTotals totals;
    };
    std::vector<Open> open;
    // Adding the finished sums to the next open folder is what makes totals cover whole subtrees.
    // The merge also happens for folders too small to be stored, so their files still reach the
    // folders above.
    const auto closeDeepest = [&] {
        Open done = std::move(open.back());
        open.pop_back();
        stored.store(done.key, done.totals);
        if (!open.empty()) open.back().totals.merge(done.totals);
    };
    Statement rows = db.prepare(
        "SELECT parentFolder, extension, owner, size, allocatedSize FROM details WHERE isFolder = 0 "
        "ORDER BY parentFolder");
    std::int64_t done = 0;
    while (rows.step()) {
        // With the drive "/" and parents "/a/", "/a/b/c/" and "/d/": the first opens "/" and
        // "/a/", the second adds "/a/b/" and "/a/b/c/", and the third closes those down to "/"
        // before opening "/d/".
        const std::string parent = rows.columnText(0);
        while (!open.empty() && parent.compare(0, open.back().key.size(), open.back().key) != 0) closeDeepest();
        if (open.empty() || open.back().key != parent) {
            // Open every folder from the deepest open one (or the root) down.
            size_t from = open.empty() ? PathView(parent).drive().size() : open.back().key.size();
            if (open.empty() && from > 0) open.push_back({parent.substr(0, from), {}});
            while (from < parent.size()) {
                const size_t slash = parent.find('/', from);
                if (slash == std::string::npos) break;
                // Folders in between are opened even when they hold no files directly; their sums
                // come from the folders closed into them.
                open.push_back({parent.substr(0, slash + 1), {}});
                from = slash + 1;
            }
            if (open.empty()) open.push_back({parent, {}});  // a parent without a root part
        }
        open.back().totals.addFile(rows.columnText(1), rows.columnText(2), rows.columnInt(3), rows.columnInt(4));
        // Reported once per 65536 files to keep the calls few: 150000 files give calls at 65536
        // and 131072, and the one after the loop reports 150000. done advances only when there is
        // a callback.
        if (progress && ++done % 65536 == 0) progress(done, total);
    }
    while (!open.empty()) closeDeepest();
    if (progress) progress(total, total);
}

}  // namespace quarrion
