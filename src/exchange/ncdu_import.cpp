#include "exchange/ncdu_import.h"

#include "exchange/ncdu_reader.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/path_parts.h"
#include "scan/scan_session.h"
#include "scan/scan_row_writer.h"
#include "settings/settings.h"
#include "store/saved_nodes.h"

#include <algorithm>
#include <vector>

namespace quarrion {
namespace {

// The rows are committed in batches, as a scan's are.
constexpr std::int64_t kCommitIntervalMs = 1000;
constexpr unsigned kEntriesPerPace = 4096;

// The one exclusion a scan has too: its exclude patterns leave no row.
bool excludedByPattern(const NcduEntry& entry) { return entry.excluded == "pattern"; }

// A folder the file lists and the import is inside.
struct OpenFolder {
    size_t pathLength = 0;  // its path is path_ up to here, with its "/"
    FolderAttributes attributes;
    std::uint64_t device = 0;
    bool entered = false;  // its entries become rows (else they are passed over)
};

class NcduImport final : public NcduEvents {
public:
    NcduImport(ScanDatabase& database, UserMessages& messages)
        : session_(database, settings_, messages), recorder_(session_.recorder()),
          writer_(session_, kCommitIntervalMs) {}

    void folderBegins(const NcduEntry& folder, int depth) override {
        const std::uint64_t device = folder.dev.value_or(open_.empty() ? 0 : open_.back().device);
        if (depth == 0) {
            top_ = folder.name;
            while (top_.size() > 1 && top_.back() == '/') top_.pop_back();
            path_ = withTrailingSlash(folder.name);
            // The top folder's info comes first: it tells whether the file
            // records owners at all.
            session_.setLookUpOwners(folder.uid.has_value());
            writer_.beginWalk(path_);
        } else if (!open_.back().entered) {
            open_.push_back({path_.size(), {}, device, false});
            return;
        } else {
            path_.resize(open_.back().pathLength);
            path_.append(folder.name);
            path_.push_back('/');
        }
        OpenFolder opened{path_.size(), folderAttributes(folder), device, true};
        if (!folder.excluded.empty()) {
            // Never scanned: a folder of another file system gets its row.
            opened.entered = false;
            if (!excludedByPattern(folder)) recordUnentered(folder);
        } else {
            writer_.enterFolder(path_);
        }
        open_.push_back(opened);
    }

    void entry(const NcduEntry& entry) override {
        if (!open_.back().entered || excludedByPattern(entry)) return;
        path_.resize(open_.back().pathLength);
        path_.append(entry.name);
        if (!entry.excluded.empty()) {
            path_.push_back('/');
            recordUnentered(entry);
        } else if (entry.readError) {
            writer_.recordFile(path_, nullptr);
            ++expectedRows_;
        } else {
            FileFacts facts;
            facts.size = entry.asize;
            facts.allocated = entry.dsize;
            facts.modified = entry.mtime;
            if (entry.uid) facts.ownerUid = static_cast<uid_t>(*entry.uid);
            if (entry.hlnkc || entry.nlink > 1) facts.links = std::max<std::uint64_t>(entry.nlink, 2);
            facts.device = static_cast<dev_t>(entry.dev.value_or(open_.back().device));
            facts.inode = static_cast<ino_t>(entry.ino);
            if (entry.notreg)
                facts.kind = entry.mode && fileKindOfMode(static_cast<std::uint32_t>(*entry.mode)) == FileKind::Link
                                 ? FileKind::Link
                                 : FileKind::Special;
            writer_.recordFile(path_, &facts);
            ++expectedRows_;
        }
        pace();
    }

    void folderEnds() override {
        const OpenFolder folder = open_.back();
        if (folder.entered) {
            path_.resize(folder.pathLength);
            writer_.recordFolder(path_, folder.attributes, /*entered=*/true);
            writer_.leaveFolder(path_);
            if (!isRoot(path_)) ++expectedRows_;
            pace();
        }
        open_.pop_back();
    }

    // Ends the import: everything committed, the path index built, every row
    // stored.
    std::string finish() {
        writer_.endWalk();
        if (recorder_.storageFailed()) throw AppError(kErrDatabase, "the disk under the database failed");
        try {
            writer_.finish();
        } catch (const DuplicateKeyError&) {
            throw AppError(kErrDuplicateKey, "the file lists two entries at one path");
        }
        if (recorder_.rowsStored() != expectedRows_)
            throw AppError(kErrDatabase, std::to_string(expectedRows_ - recorder_.rowsStored()) +
                                             " entries could not be stored");
        return top_;
    }

private:
    static bool isRoot(const std::string& folderKey) { return PathView(folderKey).pathAfterDrive().empty(); }

    FolderAttributes folderAttributes(const NcduEntry& folder) const {
        FolderAttributes attributes;
        attributes.allocatedSize = folder.dsize;
        attributes.ownSize = folder.asize;
        // The device as the file gives it (a folder inherits its parent's).
        const std::uint64_t device = folder.dev.value_or(open_.empty() ? 0 : open_.back().device);
        if (folder.dev || device != 0) attributes.device = device;
        attributes.dateModified = folder.mtime;
        if (folder.uid) attributes.ownerUid = static_cast<uid_t>(*folder.uid);
        return attributes;
    }

    // A folder the scan does not descend into: size 0, no disk usage.
    void recordUnentered(const NcduEntry& folder) {
        FolderAttributes attributes = folderAttributes(folder);
        attributes.allocatedSize = 0;
        writer_.recordFolder(path_, attributes, /*entered=*/false);
        if (!isRoot(path_)) ++expectedRows_;
    }

    void pace() {
        if (++entriesSincePace_ < kEntriesPerPace) return;
        entriesSincePace_ = 0;
        writer_.pace(tickCountMs());
    }

    Settings settings_;
    ScanSession session_;
    ScanRecorder& recorder_;
    ScanRowWriter writer_;
    std::string top_;
    std::string path_;
    std::vector<OpenFolder> open_;
    std::int64_t expectedRows_ = 0;
    unsigned entriesSincePace_ = 0;
};

}  // namespace

std::string importNcduExport(int fd, ScanDatabase& database, UserMessages& messages) {
    std::string top;
    {
        NcduImport import(database, messages);
        readNcduExport(fd, import);
        top = import.finish();
    }
    writeScannedFolderNodes(database.db(), top);
    return top;
}

std::string importNcduToFile(int fd, const std::string& templatePath, const std::string& target,
                             UserMessages& messages) {
    OutputOptions options;
    options.mode = kPrivateFileMode;
    options.dashIsStandardOutput = false;
    OutputFile file(target, options);
    std::string top;
    try {
        ScanDatabase database;
        database.recreate(templatePath, file.fillPath());
        // Nothing reads the file while it is written: a journal in memory
        // serves the batches.
        database.db().execute("PRAGMA journal_mode=MEMORY");
        top = importNcduExport(fd, database, messages);
        database.close();
    } catch (const DatabaseError& error) {
        throw DatabaseError(error.number(), error.engineCode(), file.namedInText(error.what()));
    }
    file.commitBySwap();
    return top;
}

}  // namespace quarrion
