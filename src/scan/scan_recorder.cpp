#include "scan/scan_recorder.h"

#include "platform/local_time.h"
#include "platform/path_parts.h"
#include "platform/user_messages.h"

#include <sqlite3.h>

namespace quarrion {
namespace {

// The disk under the database is full or failing: no later row can be stored.
bool isStorageFailure(int engineCode) {
    const int primary = engineCode & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

// Rows per insert while rows are held: a statement run, reset and bind
// clearing per 52 rows instead of per row; 52 rows of 19 fields are 988
// parameters, within the limit of even older engines (999).
constexpr int kHeldRowsPerInsert = 999 / kDetailsFieldCount;

void setTextOrNull(RowBatch& row, int field, std::string_view text) {
    if (text.empty())
        row.setNull(field);
    else
        row.setView(field, text);
}

void setIntOrNull(RowBatch& row, int field, const std::optional<std::int64_t>& value) {
    if (value)
        row.setInt(field, *value);
    else
        row.setNull(field);
}

// A device, inode or link count: the system's unsigned 64 bits, stored as
// SQLite's signed integer of the same bits.
void setIdentifierOrNull(RowBatch& row, int field, const std::optional<std::uint64_t>& value) {
    if (value)
        row.setInt(field, static_cast<std::int64_t>(*value));
    else
        row.setNull(field);
}

}  // namespace

ScanRecorder::ScanRecorder(ScanDatabase& database, Settings& settings, UserMessages& messages)
    : database_(database), settings_(settings), messages_(messages) {}

void ScanRecorder::beginScan() {
    storageFailed_ = false;
    sizeLimitSaid_ = false;
}

bool ScanRecorder::storeRow(std::string_view path, std::string_view description, std::optional<std::int64_t> size,
                            std::optional<std::int64_t> dateAccessed, std::optional<std::int64_t> dateModified,
                            std::string_view owner, std::optional<std::int64_t> completeTime,
                            std::optional<std::int64_t> allocatedSize, const EntryIdentity& identity) {
    // After a full disk the engine may have rolled the whole transaction
    // back: a later row would be stored without the rows its sizes count.
    if (storageFailed_) return false;
    try {
        const PathView parts(path);
        const bool isFolder = !path.empty() && path.back() == '/';
        // A folder's name is its last component with its "/"; both it and a
        // file's name are slices of the path.
        std::string_view fileName;
        if (isFolder) {
            const std::string_view last = parts.lastFolder();
            fileName = path.substr(path.size() - last.size() - 1);
        } else {
            fileName = parts.fileName();
        }
        std::string_view extension = parts.fileExtension();
        if (!settings_.caseSensitiveExtensions) {
            lowerExtension_.assign(extension);
            for (char& c : lowerExtension_)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            extension = lowerExtension_;
        }
        const std::string_view parent = parts.parentFolder();

        RowBatch& row = database_.detailRows();
        row.startRow();
        const std::string_view pathAfterDrive = parts.pathAfterDrive();
        row.setView(kFieldFullPath, pathAfterDrive);
        database_.countStoredPath(pathAfterDrive.size());
        row.setView(kFieldDrive, parts.drive());
        setTextOrNull(row, kFieldFileName, fileName);
        setTextOrNull(row, kFieldExtension, extension);
        setTextOrNull(row, kFieldDescription, description);
        setIntOrNull(row, kFieldSize, size);
        setIntOrNull(row, kFieldDateAccessed, dateAccessed);
        setIntOrNull(row, kFieldDateModified, dateModified);
        setTextOrNull(row, kFieldOwner, owner);
        row.setInt(kFieldDateInserted, currentUnixTime());
        setTextOrNull(row, kFieldParentFolder, parent);
        row.setInt(kFieldIsFolder, isFolder ? 1 : 0);
        setIntOrNull(row, kFieldScanCompleteTime, completeTime);
        setIntOrNull(row, kFieldAllocatedSize, allocatedSize);
        setIntOrNull(row, kFieldOwnSize, identity.ownSize);
        setIdentifierOrNull(row, kFieldDevice, identity.device);
        setIdentifierOrNull(row, kFieldInode, identity.inode);
        setIdentifierOrNull(row, kFieldLinks, identity.links);
        setTextOrNull(row, kFieldEntryKind, identity.kind);
        lastExtension_ = extension;
    } catch (const std::exception& e) {
        passOverFailedRow(e);  // the row being set is dropped by the next startRow
        return false;
    }
    return endRow();
}

bool ScanRecorder::endRow() {
    RowBatch& rows = database_.detailRows();
    try {
        rows.endRow();
    } catch (const std::exception& e) {
        if (rows.rowsPerInsert() == 1) {
            rows.dropHeldRows();
            passOverFailedRow(e);
            return false;
        }
        recoverHeldRows(e);
        if (storageFailed_) return false;
    }
    ++rowsStored_;
    return true;
}

void ScanRecorder::recoverHeldRows(const std::exception& failure) {
    RowBatch& rows = database_.detailRows();
    // Only a full disk is told for the batch; any other failure is told per
    // row, as each is tried alone.
    if (const auto* database = dynamic_cast<const DatabaseError*>(&failure)) noteStorageFailure(*database);
    if (storageFailed_)
        rows.dropHeldRows();
    else
        rows.flushOneByOne([this](const std::exception& e) { passOverFailedRow(e); });
}

void ScanRecorder::passOverFailedRow(const std::exception& failure) {
    // A duplicate path was already recorded in this run: the first row stays.
    if (dynamic_cast<const DuplicateKeyError*>(&failure)) return;
    if (const auto* database = dynamic_cast<const DatabaseError*>(&failure)) {
        if (!noteStorageFailure(*database)) noteFailure(std::to_string(database->number()) + " " + failure.what());
    } else if (const auto* app = dynamic_cast<const AppError*>(&failure)) {
        noteFailure(std::to_string(app->number()) + " " + failure.what());
    } else {
        noteFailure(std::to_string(kErrGeneric) + " " + failure.what());
    }
}

void ScanRecorder::holdRows(bool hold) {
    if (!hold) storeHeldRows();
    database_.detailRows().setRowsPerInsert(hold ? kHeldRowsPerInsert : 1);
}

void ScanRecorder::storeHeldRows() {
    RowBatch& rows = database_.detailRows();
    if (rows.heldRows() == 0) return;
    if (storageFailed_) {
        rows.dropHeldRows();
        return;
    }
    try {
        rows.flush();
    } catch (const std::exception& e) {
        recoverHeldRows(e);
    }
}

void ScanRecorder::noteFailure(const std::string& shownText) {
    std::lock_guard lock(failuresMutex_);
    if (failures_++ == 0) firstFailure_ = shownText;
}

void ScanRecorder::reportFailures() {
    std::string text;
    {
        std::lock_guard lock(failuresMutex_);
        if (failures_ == 0) return;
        text = failures_ == 1 ? firstFailure_
                              : std::to_string(failures_) + " entries could not be recorded. The first: " + firstFailure_;
        failures_ = 0;
        firstFailure_.clear();
    }
    showError(messages_, text);
}

bool ScanRecorder::noteStorageFailure(const DatabaseError& error) {
    if (!isStorageFailure(error.engineCode())) return false;
    if (!storageFailed_) {
        // A full disk fails every row after it: said once, and the walk stops.
        storageFailed_ = true;
        showError(messages_, std::to_string(error.number()) + " " + error.what() + " - the scan stopped");
    }
    return true;
}

void ScanRecorder::noteSizeAtLimit(std::string_view folderKey) {
    if (sizeLimitSaid_) return;
    sizeLimitSaid_ = true;
    showMessage(messages_, "The sizes in " + std::string(folderKey) +
                               " reach the largest size that can be recorded (9,223,372,036,854,775,807 bytes); "
                               "a larger sum is recorded as that size.");
}

void ScanRecorder::forgetFolder(const std::string& key) { database_.forgetFolder(key); }

}  // namespace quarrion
