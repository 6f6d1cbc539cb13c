#pragma once
// The window-free frame every size report shares: the statement over the
// details table, the report title, the progress face and the writer face.
// runReport drives one writer over the records of one statement.

#include "platform/user_messages.h"
#include "store/database.h"
#include "store/size_measure.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarrion {

// The records a report reads: one row of the report statement.
struct ReportRecord {
    std::string drive, fullPath;  // bytes, as stored
    std::int64_t size = 0;
    // Bytes on disk: read only by a statement of the disk-usage measure
    // (null in a row that lacks it).
    std::optional<std::int64_t> allocatedSize;
    std::optional<std::int64_t> dateAccessed, dateModified;  // Unix seconds
    std::string owner;                                        // empty for null
    bool isFolder = false;     // see storedIsFolder
    std::string parentFolder;  // XML statement only
    std::int64_t depth = 0;    // XML statement only: folders between the record and the document's root
    // drive + fullPath.
    std::string pathText() const;
    // "Folder" or "File".
    std::string typeText() const;
    // The record's size of the measure (a missing disk usage as 0).
    std::int64_t sizeOf(SizeMeasure measure) const;
};

// A stored isFolder value as reports read it: a folder only when its text
// is "1" (the integer 1, the real 1.0 or the text "1"; not the text "1.0",
// 0, -1 or null).
bool storedIsFolder(const Value& isFolder);

enum class ReportFormat { Html, Csv, Xml, Excel };

// How much a report lists: every file and folder, or the folders alone.
enum class ReportDetail { Detailed, Summary };

// The statement of the export commands for a format and detail (the summary
// reads the folders only). Html, Csv and
// Excel order by the measure's size, largest first. The disk-usage measure
// reads allocatedSize beside size; the apparent one does not read it at all,
// so a file without that column reports as before.
//
// Xml gives the records in the order of the XML document, with each one's
// parentFolder and depth. The document hangs a record under the first record
// that is its parent folder (its complete path, drive + fullPath, equals the
// record's parentFolder byte for byte) and that comes before it in the
// order of parentFolder, then idx; a record without one hangs under root.
// Siblings follow that order too. The statement walks this tree depth first
// in the database engine, so a writer streams the document keeping only the
// open chain of folders, whatever the depth or breadth of the tree.
std::string reportStatement(ReportFormat format, ReportDetail detail, SizeMeasure measure);

// "Quarrion - Detail Report (" or "Quarrion - Summary Report (" + now as
// "mm/dd/yy hh:nn AMPM" + ") ".
std::string reportTitle(ReportDetail detail, std::int64_t nowUnixSeconds);

// A stored time as "mm/dd/yy hh:nn AMPM" (local time); empty for none.
std::string formattedReportDate(const std::optional<std::int64_t>& unixSeconds);

// Progress of a long report: the window drives its progress bar with it.
class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    virtual void start(std::int64_t total) = 0;
    virtual void advance() = 0;
    virtual void finish() = 0;  // also called after a failure
};

// One report format: a sink over the statement's records. Writers write to a
// temporary file beside the target and put it in place only in end(), so a
// failed report never replaces a good file. A writer throws AppError on failure.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    virtual void begin(const std::string& title, std::int64_t recordCount) = 0;
    virtual void write(const ReportRecord& record) = 0;
    virtual void end() = 0;
};

enum class ReportOutcome { Written, NoData, Failed };

// The writer frame shared by every format: runs sql on db; an empty result
// shows "No data to export." through messages and writes nothing; otherwise
// counts the records, builds the title, drives progress (may be null), hands
// begin / every record / end to the writer. Any failure is logged through
// logError with module "modGlobal" and `procedure` (the writer's name, e.g.
// "exportHTMLSizeReport"), progress finished, and Failed returned.
// Columns are read by name; a column the statement lacks stays empty.
ReportOutcome runReport(Database& db, const std::string& sql, ReportDetail detail, ReportWriter& writer,
                        ReportProgress* progress, UserMessages& messages, const std::string& procedure);

// true when N records should ask before opening the file ("large": N > 10000).
bool isLargeReport(std::int64_t recordCount);

}  // namespace quarrion
