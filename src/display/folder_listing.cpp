/*
 * Answers questions about a folder from the details table: its own entry, its largest direct
 * entries, how many entries lie below it and the largest files below it. The reader keeps prepared
 * statements and reuses them, so a method resets a statement before binding it and again once its
 * rows are read. Selections go through FirstEntries, a bounded heap that holds just the best
 * entries seen so far. The search for large files walks folders from the largest down and, when
 * too many need visiting, switches to a full read of the table split over threads.
 */
#include "display/folder_listing.h"

#include "platform/path_parts.h"
#include "platform/processors.h"
#include "platform/size_sum.h"
#include "store/scan_database.h"
#include "store/scan_file_check.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <queue>
#include <thread>

namespace quarrion {
namespace {

// The columns every entry read selects, in entryAt's order.
std::string entryColumns(bool hasAllocatedSize) {
    // A database without allocated sizes yields NULL in that place, so the column positions stay
    // the same and isFolder is column 5 either way.
    return std::string("drive, fullPath, fileName, size, ") + (hasAllocatedSize ? "allocatedSize" : "NULL") +
           ", isFolder";
}

bool tableExists(Database& db, const char* table) {
    return !missingTableColumns(db, "main", table, {"folder", "fileCount"});
}

// Whether a comes before b in a listing: larger first, equal sizes by path.
struct ComesFirst {
    SizeMeasure measure;
    // The path settles ties so that the result doesn't depend on the order in which rows are read.
    // As the heap's "less than", this order puts the entry that comes last at the front, where it
    // is the one to replace.
    bool operator()(const ListedEntry& a, const ListedEntry& b) const {
        const std::int64_t x = a.measured(measure), y = b.measured(measure);
        return x != y ? x > y : a.path < b.path;
    }
};

// The `limit` entries that come first among those offered, kept in a heap
// whose top is the last of them.
class FirstEntries {
public:
    FirstEntries(SizeMeasure measure, std::size_t limit) : order_{measure}, limit_(limit) {}
    bool full() const { return entries_.size() >= limit_; }
    // The measure an offered entry must reach to be kept (once full).
    std::int64_t threshold() const { return full() && limit_ > 0 ? entries_.front().measured(order_.measure) : 0; }
    // Whether an entry of this measure might be kept; ties are decided by offer().
    bool mayKeep(std::int64_t measured) const { return limit_ > 0 && (!full() || measured >= threshold()); }
    // Keeps entry when it comes before the last kept; returns what it pushed out, if anything.
    void offer(ListedEntry entry) {
        if (limit_ == 0) return;
        if (!full()) {
            entries_.push_back(std::move(entry));
            std::push_heap(entries_.begin(), entries_.end(), order_);
            return;
        }
        // Once full, an entry must come strictly before the last one kept. With limit 2 and sizes
        // 50 and 30 held, 40 replaces 30, and another 30 gets in just when its path sorts earlier.
        if (!order_(entry, entries_.front())) return;
        // pop_heap moves the last-placed entry to the back of the vector, where the new one
        // overwrites it; push_heap then restores the heap.
        std::pop_heap(entries_.begin(), entries_.end(), order_);
        entries_.back() = std::move(entry);
        std::push_heap(entries_.begin(), entries_.end(), order_);
    }
    std::vector<ListedEntry> sorted() && {
        // Sorting breaks the heap order and the entries are moved out, so this can be called on an
        // rvalue alone and the object is finished afterwards.
        std::sort(entries_.begin(), entries_.end(), order_);
        return std::move(entries_);
    }

private:
    ComesFirst order_;
    std::size_t limit_;
    std::vector<ListedEntry> entries_;
};

}  // namespace

// The two flags decide the text of the statements: a missing allocatedSize column or
// extensionTotals table is replaced by constants, since preparing SQL that names an absent column
// or table would fail.
FolderListingReader::FolderListingReader(Database& db)
    : db_(db),
      hasAllocatedSize_(!missingTableColumns(db, "main", "details", {"allocatedSize"})),
      hasStoredTotals_(tableExists(db, "extensionTotals")),
      folderRow_(db.prepare("SELECT " + entryColumns(hasAllocatedSize_) +
                            " FROM details WHERE drive = ? AND fullPath = ?")),
      children_(db.prepare("SELECT " + entryColumns(hasAllocatedSize_) + " FROM details WHERE parentFolder = ?")),
      subfolders_(db.prepare(std::string("SELECT drive, fullPath, size, ") +
                             (hasAllocatedSize_ ? "allocatedSize" : "NULL") +
                             " FROM details WHERE parentFolder = ? AND isFolder = 1")),
      storedFileCount_(db.prepare(hasStoredTotals_ ? "SELECT sum(fileCount), count(*) FROM extensionTotals WHERE folder = ?"
                                                   : "SELECT NULL, 0")),
      foldersBelow_(db.prepare(
          "SELECT count(*) FROM details WHERE isFolder = 1 AND parentFolder >= ? AND parentFolder < ?")),
      rowsBelow_(db.prepare("SELECT count(*) FROM details WHERE parentFolder >= ? AND parentFolder < ?")) {}

ListedEntry FolderListingReader::entryAt(Statement& statement) const {
    ListedEntry entry;
    entry.path = statement.columnText(0) + statement.columnText(1);
    entry.name = statement.columnText(2);
    entry.size = statement.columnInt(3);
    // A NULL leaves allocatedSize unset, which keeps "not known" apart from a stored 0.
    if (!statement.columnIsNull(4)) entry.allocatedSize = statement.columnInt(4);
    entry.isFolder = statement.columnInt(5) != 0;
    return entry;
}

// Tries the folder's own row first and adds up its direct children just when there is no row. A
// row that turns out to be a file gives nothing and doesn't fall through to the sums.
std::optional<ListedEntry> FolderListingReader::folder(const std::string& folderKey) {
    const PathView path(folderKey);
    folderRow_.reset();
    folderRow_.bind(1, std::string(path.drive()));
    folderRow_.bind(2, std::string(path.pathAfterDrive()));
    if (folderRow_.step()) {
        ListedEntry entry = entryAt(folderRow_);
        folderRow_.reset();
        if (entry.isFolder) return entry;
        return std::nullopt;
    }
    folderRow_.reset();
    // A folder without a row of its own: the sums of its entries.
    ListedEntry sums;
    sums.path = folderKey;
    sums.name = std::string(path.lastFolder()) + "/";
    sums.isFolder = true;
    bool any = false;
    children_.reset();
    children_.bind(1, folderKey);
    while (children_.step()) {
        any = true;
        sums.size = addSizes(sums.size, children_.columnInt(3));
        // The sum gets a value with the first child that has one: children with 4096 and NULL give
        // 4096, while children that all have NULL leave it unset.
        if (!children_.columnIsNull(4))
            sums.allocatedSize = addSizes(sums.allocatedSize.value_or(0), children_.columnInt(4));
    }
    children_.reset();
    // With neither a row nor children the folder is unknown to this database, which differs from a
    // folder of size 0.
    if (!any) return std::nullopt;
    return sums;
}

// Reads the direct children once, totalling them all while the heap keeps the largest, then takes
// the kept ones off the totals. Sizes 50, 30, 20 and 10 with limit 2 total 110 and leave a
// restSize of 30. Both rests are computed whichever measure picks the entries.
FolderListing FolderListingReader::largestEntries(const std::string& folderKey, SizeMeasure measure,
                                                  std::size_t limit) {
    FolderListing listing;
    FirstEntries first(measure, limit);
    children_.reset();
    children_.bind(1, folderKey);
    std::int64_t totalSize = 0, totalAllocated = 0;
    while (children_.step()) {
        ++listing.entryCount;
        const std::int64_t size = children_.columnInt(3);
        const std::int64_t allocated = children_.columnIsNull(4) ? 0 : children_.columnInt(4);
        totalSize = addSizes(totalSize, size);
        totalAllocated = addSizes(totalAllocated, allocated);
        // mayKeep needs just the number, so the strings of an entry are built for real candidates
        // alone.
        if (first.mayKeep(measuredSize(measure, size, allocated))) first.offer(entryAt(children_));
    }
    children_.reset();
    listing.largest = std::move(first).sorted();
    listing.restSize = totalSize;
    listing.restAllocatedSize = totalAllocated;
    for (const ListedEntry& entry : listing.largest) {
        listing.restSize -= entry.size;
        listing.restAllocatedSize -= entry.allocatedSize.value_or(0);
    }
    return listing;
}

std::int64_t FolderListingReader::entriesBelow(const std::string& folderKey) {
    // The upper bound turns "starts with this key" into a half-open range on parentFolder, used by
    // both counting statements.
    const std::string upper = prefixUpperBound(folderKey);
    // A folder with stored totals knows its files; its folders come from the
    // folder rows' own index. Any other is counted from its rows.
    storedFileCount_.reset();
    // The substitute statement has no parameter, so there is nothing to bind without the totals
    // table.
    if (hasStoredTotals_) storedFileCount_.bind(1, folderKey);
    // The aggregate returns a row even when nothing matches, with a NULL sum, so it is count(*)
    // that tells whether totals are stored for this folder.
    const bool stored = storedFileCount_.step() && storedFileCount_.columnInt(1) > 0;
    const std::int64_t files = stored ? storedFileCount_.columnInt(0) : 0;
    storedFileCount_.reset();
    // With stored totals of 120 files and 8 folder rows the result is 120 + 8; without them files
    // stays 0 and rowsBelow_ counts files and folders together.
    Statement& count = stored ? foldersBelow_ : rowsBelow_;
    count.reset();
    count.bind(1, folderKey);
    count.bind(2, upper);
    count.step();
    const std::int64_t rows = count.columnInt(0);
    count.reset();
    return files + rows;
}

std::vector<ListedEntry> FolderListingReader::largestFilesBelow(const std::string& folderKey, SizeMeasure measure,
                                                                std::size_t limit, std::size_t foldersBeforeFullRead) {
    // Folders still to visit, largest first: a folder's size bounds every
    // file below it (the apparent size sums them, disk usage adds the
    // folders' own blocks).
    using Folder = std::pair<std::int64_t, std::string>;
    std::priority_queue<Folder> folders;
    // The starting folder gets the highest possible size, so it is visited whatever its real size
    // is.
    folders.push({std::numeric_limits<std::int64_t>::max(), folderKey});
    FirstEntries first(measure, limit);
    std::size_t visited = 0;
    while (!folders.empty() && limit > 0) {
        // The queue hands out the largest folder first, so when this one is too small the others
        // are too. The comparison is strict: a folder of exactly the threshold could hold a file
        // of that size whose path sorts earlier.
        if (first.full() && folders.top().first < first.threshold()) break;
        // With an allowance of 3, the fourth folder to visit triggers the full read, which starts
        // afresh and ignores what was gathered here; an allowance of 0 goes there at once.
        if (visited++ == foldersBeforeFullRead) return largestFilesByFullRead(folderKey, measure, limit);
        // The key is copied because pop() destroys the element that top() refers to.
        const std::string key = folders.top().second;
        folders.pop();
        children_.reset();
        children_.bind(1, key);
        while (children_.step()) {
            if (children_.columnInt(5) != 0) continue;
            const std::int64_t measured = measuredSize(measure, children_.columnInt(3),
                                                       children_.columnIsNull(4) ? 0 : children_.columnInt(4));
            if (first.mayKeep(measured)) first.offer(entryAt(children_));
        }
        children_.reset();
        subfolders_.reset();
        subfolders_.bind(1, key);
        while (subfolders_.step()) {
            const std::int64_t measured = measuredSize(measure, subfolders_.columnInt(2),
                                                       subfolders_.columnIsNull(3) ? 0 : subfolders_.columnInt(3));
            // Folders too small to matter are never queued. The files of this folder were offered
            // first, so the threshold is already as high as they can make it.
            if (first.mayKeep(measured))
                folders.push({measured, subfolders_.columnText(0) + subfolders_.columnText(1)});
        }
        subfolders_.reset();
    }
    return std::move(first).sorted();
}

std::vector<ListedEntry> FolderListingReader::largestFilesByFullRead(const std::string& folderKey,
                                                                     SizeMeasure measure, std::size_t limit) {
    // Read through the table itself (below a large folder that is quicker
    // than a lookup per row through an index), in ranges of rows read side
    // by side on connections of their own, each keeping its own largest.
    const std::int64_t lastRow = valueInt(db_.scalar("SELECT max(idx) FROM details"));
    // The other parts open the database again by its path, so without a path the calling thread
    // reads everything as one part.
    const unsigned parts = db_.path().empty() ? 1 : std::clamp(usableProcessorCount(), 1u, 4u);
    const std::string sql = "SELECT " + entryColumns(hasAllocatedSize_) +
                            " FROM details NOT INDEXED WHERE idx > ? AND idx <= ? AND isFolder = 0 AND "
                            "parentFolder >= ? AND parentFolder < ?";
    const std::string upper = prefixUpperBound(folderKey);
    // Every part writes to its own element of these two vectors, which are sized before a thread
    // starts, so no lock is needed.
    std::vector<FirstEntries> firsts(parts, FirstEntries(measure, limit));
    std::vector<std::exception_ptr> failures(parts);
    const auto readPart = [&](unsigned part, Database& db) {
        try {
            Statement rows = db.prepare(sql);
            rows.bindInt(1, lastRow / parts * part);
            // The last part ends at lastRow to take in what the division drops: 10 rows in 4 parts
            // give 1 to 2, 3 to 4, 5 to 6 and 7 to 10. The lower bound is exclusive, so
            // neighbouring ranges share no row.
            rows.bindInt(2, part + 1 == parts ? lastRow : lastRow / parts * (part + 1));
            rows.bind(3, folderKey);
            rows.bind(4, upper);
            FirstEntries& first = firsts[part];
            while (rows.step()) {
                const std::int64_t measured =
                    measuredSize(measure, rows.columnInt(3), rows.columnIsNull(4) ? 0 : rows.columnInt(4));
                if (first.mayKeep(measured)) first.offer(entryAt(rows));
            }
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is stored for
            // the caller. On the calling thread, catching it also makes sure the joins below are
            // reached.
            failures[part] = std::current_exception();
        }
    };
    std::vector<std::thread> readers;
    for (unsigned part = 1; part < parts; ++part)
        readers.emplace_back([&, part] {
            // This outer try covers opening the connection, which happens before readPart and its
            // own handler.
            try {
                Database db;
                db.openReadOnlyForOneThread(db_.path());
                readPart(part, db);
            } catch (...) {
                failures[part] = std::current_exception();
            }
        });
    readPart(0, db_);
    for (std::thread& reader : readers) reader.join();
    // Failures are looked at after all threads have been joined; if several parts failed, the one
    // with the lowest number is reported.
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
    // Merging the parts loses nothing: an entry among the first `limit` overall is also among the
    // first `limit` of its own part.
    FirstEntries first(measure, limit);
    for (FirstEntries& part : firsts)
        for (ListedEntry& entry : std::move(part).sorted()) first.offer(std::move(entry));
    return std::move(first).sorted();
}

}  // namespace quarrion
