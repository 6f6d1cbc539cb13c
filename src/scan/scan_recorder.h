#pragma once
// ScanRecorder: the record writer, the one object through which a scan (or
// an import) stores rows in `details`, and that tells what failed storing
// them. What steers a scan is its ScanSession's.
//
// It keeps references to the scan database, the typed settings and the
// messages it shows (from the scan's thread); all three must outlive it.

#include "platform/user_messages.h"
#include "settings/settings.h"
#include "store/scan_database.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quarrion {

// What a row records beyond its sizes and times, for an ncdu export of the
// scan (see the schema): each part only where it applies.
struct EntryIdentity {
    std::optional<std::int64_t> ownSize;  // a folder's own apparent size
    std::optional<std::uint64_t> device;  // a folder's, and a file's with several hard links
    std::optional<std::uint64_t> inode;   // a file's with several hard links
    std::optional<std::uint64_t> links;   // the same file's hard links
    std::string_view kind;                // "link" or "special"; empty for a regular file or a folder
};

class ScanRecorder {
public:
    ScanRecorder(ScanDatabase& database, Settings& settings, UserMessages& messages);

    // The start of a scan or an import: a storage failure of an earlier one
    // is forgotten, and the size limit may be said again.
    void beginScan();

    // Appends the row of one file or folder. path is complete; a folder's
    // ends in "/". Times are Unix seconds (nothing: stored as null); an empty
    // description or owner is stored as null. The extension is lower-cased
    // unless the setting caseSensitiveExtensions is on.
    // A second row for a path already recorded is refused and passed over
    // quietly (the first row stays). A full or failing disk is shown once
    // and stops the walk (storageFailed() tells it). Any
    // other failure drops the row, is noted as a failure of the scan with
    // the text "number description" (not logged) and the call returns
    // normally.
    // Text is held elsewhere (the walker's path buffer) and read during the
    // call only. completeTime, when given, is stored as
    // the row's completion mark (a folder whose walk has ended);
    // allocatedSize, when given, its bytes on disk (else null); a size not
    // given is unknown (stored as null: an entry that could not be examined);
    // identity what it gives (the rest null). True when the row was stored.
    bool storeRow(std::string_view path, std::string_view description, std::optional<std::int64_t> size,
                  std::optional<std::int64_t> dateAccessed, std::optional<std::int64_t> dateModified,
                  std::string_view owner, std::optional<std::int64_t> completeTime = std::nullopt,
                  std::optional<std::int64_t> allocatedSize = std::nullopt, const EntryIdentity& identity = {});


    // While no two rows can share a path (a walk into an empty table, whose
    // path index is built at its end), rows may be held and stored several
    // per insert: storeRow then counts a row as stored once it is held,
    // and the held rows reach the table by storeHeldRows (before a commit,
    // and before anything reads `details` through this connection). A failed
    // insert of held rows counts as storeRow's failures do: a full disk
    // loses them (the rows of the folders they are in were not stored yet,
    // as a folder's row comes after its entries'); any other failure has them
    // stored one by one, each row that fails counted as storeRow's
    // failures are. holdRows(false) stores what is held first.
    void holdRows(bool hold);
    void storeHeldRows();

    // Forgets a folder before it is walked again: deletes its own row and the
    // rows whose parentFolder is key (its files and direct subfolders).
    // Database failures are raised to the caller.
    void forgetFolder(const std::string& key);

    // The extension stored in the last row storeRow stored, as stored
    // (empty for null); valid until the next call.
    std::string_view lastExtension() const { return lastExtension_; }

    // Rows stored by storeRow since this object was made (refused and
    // failed rows not counted); the walker paces its commits by it.
    std::int64_t rowsStored() const { return rowsStored_; }

    // A row could not be stored because the disk is full or failing, which
    // stops the walk; cleared when the next scan begins. Any thread.
    bool storageFailed() const { return storageFailed_.load(std::memory_order_relaxed); }
    // For a failure of the disk under the database: shows it (the first
    // time only), stops the walk and returns true. False for other errors.
    bool noteStorageFailure(const DatabaseError& error);

    // The sizes below folderKey reached the largest size a row holds (a
    // larger sum is held there, see platform/size_sum.h): said once per scan.
    void noteSizeAtLimit(std::string_view folderKey);

    // What failed during a scan without stopping it (a row that could not be
    // stored, a folder whose visit failed) is told once, when the scan ends,
    // not once per failure. noteFailure counts one, keeping the text of the
    // first to show. Any thread.
    void noteFailure(const std::string& shownText);
    // Shows what was noted since the last call and forgets it: one failure
    // as its own text; several as "<n> entries could not be recorded. The
    // first: " and the first one's text. Nothing when none was noted.
    void reportFailures();

    ScanDatabase& database() { return database_; }
    Settings& settings() { return settings_; }

private:
    // A row failed to be stored: passes over a refused row (a duplicate
    // path), notes a full disk, counts any other failure.
    void passOverFailedRow(const std::exception& failure);
    // Ends the row set in detailRows(); true when it is stored or held.
    bool endRow();
    // An insert of held rows failed: drops them after a full disk, else
    // stores them one by one.
    void recoverHeldRows(const std::exception& failure);
    ScanDatabase& database_;
    Settings& settings_;
    UserMessages& messages_;
    std::string lowerExtension_;  // reused buffer: no allocation per row
    std::string_view lastExtension_;
    std::int64_t rowsStored_ = 0;
    std::atomic<bool> storageFailed_ = false;
    bool sizeLimitSaid_ = false;
    std::mutex failuresMutex_;
    std::int64_t failures_ = 0;
    std::string firstFailure_;
};

}  // namespace quarrion
