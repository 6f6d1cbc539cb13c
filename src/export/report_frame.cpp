#include "export/report_frame.h"

#include "display/display_formats.h"
#include "platform/dates.h"
#include "platform/local_time.h"
#include "platform/user_messages.h"
#include "settings/error_log.h"

#include <cctype>
#include <exception>
#include <string_view>
#include <vector>

namespace quarrion {

std::string ReportRecord::pathText() const {
    return drive + fullPath;
}

std::string ReportRecord::typeText() const {
    return isFolder ? "Folder" : "File";
}

bool storedIsFolder(const Value& isFolder) {
    return valueText(isFolder) == "1";
}

std::int64_t ReportRecord::sizeOf(SizeMeasure measure) const {
    return measuredSize(measure, size, allocatedSize.value_or(0));
}

namespace {

// "a comes before b" in the order of parentFolder (null first), then idx.
// The unary plus keeps the engine from answering it through an index: the
// records are found by their paths, and this only filters them.
std::string comesBefore(const std::string& a, const std::string& b) {
    const std::string af = "+" + a + ".parentFolder", bf = "+" + b + ".parentFolder";
    return "((" + af + " IS NULL AND " + bf + " IS NOT NULL) OR " + af + " < " + bf + " OR (" + af + " IS " + bf +
           " AND +" + a + ".idx < +" + b + ".idx))";
}

// The size columns a report reads: size alone, or with allocatedSize.
std::vector<std::string> sizeColumnsRead(SizeMeasure measure) {
    if (measure == SizeMeasure::Apparent) return {sizeColumn(measure)};
    return {sizeColumn(SizeMeasure::Apparent), sizeColumn(measure)};
}

std::string xmlReportStatement(ReportDetail detail, SizeMeasure measure) {
    const auto kept = [detail](const std::string& table) {
        return detail == ReportDetail::Summary ? " AND " + table + ".isFolder = 1" : std::string();
    };
    std::vector<std::string> read = {"idx", "drive", "fullPath"};
    for (const std::string& column : sizeColumnsRead(measure)) read.push_back(column);
    for (const char* column : {"dateAccessed", "dateModified", "owner", "isFolder", "parentFolder"})
        read.push_back(column);
    const auto columnsOf = [&read](const std::string& table) {
        std::string list;
        for (const std::string& column : read) list += (list.empty() ? "" : ", ") + table + column;
        return list;
    };
    const std::string columns = columnsOf("");
    // The queue's order: depth, then parentFolder, then idx (1-based positions).
    const std::string depthAt = std::to_string(read.size() + 1), parentAt = std::to_string(read.size());
    // A record's parent is found through the unique index on (drive,
    // fullPath): its parentFolder is split after each drive it starts with
    // (bytes, not characters, so any name splits right). CROSS JOIN keeps
    // the few drives as the outer loop, so each record costs a few lookups.
    const std::string hasParent =
        "EXISTS (SELECT 1 FROM drives d CROSS JOIN details p ON p.drive = d.drive AND p.fullPath = "
        "CAST(substr(CAST(r.parentFolder AS BLOB), length(CAST(d.drive AS BLOB)) + 1) AS TEXT) "
        "WHERE substr(CAST(r.parentFolder AS BLOB), 1, length(CAST(d.drive AS BLOB))) = CAST(d.drive AS BLOB)" +
        kept("p") + " AND " + comesBefore("p", "r") + ")";
    std::string shown = columns;
    shown.erase(0, std::string("idx, ").size());
    // The queue of the recursion is ordered deepest first, then by
    // parentFolder and idx: that pops the tree depth first, each folder's
    // subfolders in their order, and the records under root in theirs.
    return "WITH RECURSIVE drives(drive) AS MATERIALIZED (SELECT DISTINCT drive FROM details), "
           "tree(" + columns + ", depth) AS ("
           "SELECT " + columnsOf("r.") + ", 0 FROM details r WHERE NOT " + hasParent + kept("r") +
           " UNION ALL "
           "SELECT " + columnsOf("c.") + ", t.depth + 1 FROM tree t JOIN details c "
           "ON c.parentFolder = t.drive || t.fullPath WHERE " + comesBefore("t", "c") + kept("c") +
           " ORDER BY " + depthAt + " DESC, " + parentAt + ", 1) "
           "SELECT " + shown + ", depth FROM tree";
}

}  // namespace

std::string reportStatement(ReportFormat format, ReportDetail detail, SizeMeasure measure) {
    if (format == ReportFormat::Xml) return xmlReportStatement(detail, measure);
    std::string sql = "SELECT drive, fullPath, ";
    for (const std::string& column : sizeColumnsRead(measure)) sql += column + ", ";
    sql += "dateAccessed, dateModified, owner, isFolder FROM details";
    if (detail == ReportDetail::Summary) sql += " WHERE isFolder = 1";
    // idx (the order of recording) settles ties so a report reads the same every time.
    sql += std::string(" ORDER BY ") + sizeColumn(measure) + " DESC, idx";
    return sql;
}

std::string reportTitle(ReportDetail detail, std::int64_t nowUnixSeconds) {
    return std::string(detail == ReportDetail::Detailed ? "Quarrion - Detail Report ("
                                                        : "Quarrion - Summary Report (") +
           formatDate(nowUnixSeconds, DatePattern::ReportDateTime) + ") ";
}

std::string formattedReportDate(const std::optional<std::int64_t>& unixSeconds) {
    return unixSeconds ? formatDate(*unixSeconds, DatePattern::ReportDateTime) : std::string();
}

bool isLargeReport(std::int64_t recordCount) {
    return recordCount > 10000;
}

namespace {

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Column positions of the record fields in a statement; -1 for a field it lacks.
struct RecordColumns {
    int drive = -1, fullPath = -1, size = -1, allocatedSize = -1, dateAccessed = -1, dateModified = -1,
        owner = -1, isFolder = -1, parentFolder = -1, depth = -1;

    explicit RecordColumns(const Statement& stmt) {
        for (int c = 0; c < stmt.columnCount(); ++c) {
            const std::string name = stmt.columnName(c);
            for (auto [field, fieldName] : {std::pair{&drive, "drive"}, {&fullPath, "fullPath"},
                                            {&size, "size"}, {&allocatedSize, "allocatedSize"},
                                            {&dateAccessed, "dateAccessed"},
                                            {&dateModified, "dateModified"}, {&owner, "owner"},
                                            {&isFolder, "isFolder"}, {&parentFolder, "parentFolder"},
                                            {&depth, "depth"}}) {
                if (*field < 0 && sameName(name, fieldName)) *field = c;
            }
        }
    }
};

std::string textAt(const Statement& stmt, int column) {
    return column < 0 ? std::string() : stmt.columnText(column);
}

// A number that may be null or missing (a time, a disk usage).
std::optional<std::int64_t> optionalIntAt(const Statement& stmt, int column) {
    if (column < 0 || stmt.columnIsNull(column)) return std::nullopt;
    return stmt.columnInt(column);
}

ReportRecord readRecord(const Statement& stmt, const RecordColumns& at) {
    ReportRecord record;
    record.drive = textAt(stmt, at.drive);
    record.fullPath = textAt(stmt, at.fullPath);
    record.size = at.size < 0 ? 0 : stmt.columnInt(at.size);
    record.allocatedSize = optionalIntAt(stmt, at.allocatedSize);
    record.dateAccessed = optionalIntAt(stmt, at.dateAccessed);
    record.dateModified = optionalIntAt(stmt, at.dateModified);
    record.owner = textAt(stmt, at.owner);
    record.isFolder = at.isFolder >= 0 && storedIsFolder(stmt.column(at.isFolder));
    record.parentFolder = textAt(stmt, at.parentFolder);
    record.depth = at.depth < 0 ? 0 : stmt.columnInt(at.depth);
    return record;
}

// The number of rows sql gives, counted by the engine without a second sort.
std::int64_t countRows(Database& db, const std::string& sql) {
    std::string body = sql;
    while (!body.empty() && (body.back() == ';' || std::isspace(static_cast<unsigned char>(body.back()))))
        body.pop_back();
    return valueInt(db.scalar("SELECT COUNT(*) FROM (" + body + ")"));
}

}  // namespace

ReportOutcome runReport(Database& db, const std::string& sql, ReportDetail detail, ReportWriter& writer,
                        ReportProgress* progress, UserMessages& messages, const std::string& procedure) {
    ReportOutcome outcome = ReportOutcome::Failed;
    const bool ran = runLogged(kSharedModule, procedure, [&] {
        Statement stmt = db.prepare(sql);
        if (!stmt.step()) {
            showMessage(messages, "No data to export.");
            outcome = ReportOutcome::NoData;
            return;
        }
        const std::int64_t count = countRows(db, sql);
        const std::string title = reportTitle(detail, currentUnixTime());
        if (progress) progress->start(count);
        writer.begin(title, count);
        const RecordColumns columns(stmt);
        do {
            writer.write(readRecord(stmt, columns));
            if (progress) progress->advance();
        } while (stmt.step());
        writer.end();
        if (progress) progress->finish();
        outcome = ReportOutcome::Written;
    });
    if (!ran && progress) progress->finish();
    return outcome;
}

}  // namespace quarrion
