/*
 * Compares two scan databases folder by folder and writes the differences as CSV, HTML or JSON.
 * The words are parsed first, then each database is checked by opening it, and the older one is
 * attached as "old" to the connection of the newer, which SQLite calls "main". The folder to
 * report on is settled against both schemas before the writer is made, so a refused comparison
 * never gets as far as the output. Each change then goes straight from forEachFolderChange to the
 * writer.
 */
#include "cli/compare_command.h"

#include "cli/command_line.h"
#include "display/display_formats.h"
#include "export/compare_report.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/path_parts.h"
#include "store/scan_comparison.h"
#include "store/scan_database.h"
#include "store/scan_file_check.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>

namespace quarrion {
namespace {

struct CompareOptions {
    std::vector<std::string> scans;  // OLD, NEW
    std::string folder;              // --folder; empty for the scans' folder
    std::string output;
    bool json = false;
    ComparisonFormat format = ComparisonFormat::Csv;
};

std::optional<ComparisonFormat> formatOfName(const std::string& path) {
    if (endsWithIgnoringCase(path, ".csv")) return ComparisonFormat::Csv;
    if (endsWithIgnoringCase(path, ".html") || endsWithIgnoringCase(path, ".htm")) return ComparisonFormat::Html;
    return std::nullopt;
}

// Parses the words after "compare"; a usage error's message, or nothing.
std::optional<std::string> parseCompareOptions(const std::vector<std::string>& args, CompareOptions& options) {
    std::optional<std::string> error;
    bool sawFolder = false;
    for (std::size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        // The names are tried in turn: a call that knows the word may have moved i past its value,
        // and its true keeps the next call from reading at the new place. A missing value also
        // gives true, and the error then ends the loop.
        if (takeOptionValue(args, i, "-o", options.output, error) ||
            takeOptionValue(args, i, "--output", options.output, error))
            continue;
        if (takeOptionValue(args, i, "--folder", options.folder, error, "a folder")) {
            sawFolder = true;
            continue;
        }
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--" && i + 1 < args.size()) {
            options.scans.push_back(args[++i]);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else {
            options.scans.push_back(arg);
        }
    }
    if (error) return error;
    if (options.scans.size() != 2) return std::string("compare needs two scan databases: OLD.db NEW.db");
    if (options.output.empty()) return std::string("compare needs -o OUT.csv or -o OUT.html");
    // --json whatever the name; CSV on standard output; else as the name ends.
    const auto format = options.json ? ComparisonFormat::Json
                        : options.output == "-" ? std::optional(ComparisonFormat::Csv)
                                                : formatOfName(options.output);
    if (!format) return "cannot tell the report format from " + options.output + ": its name must end in .csv or .html";
    options.format = *format;
    // Reading folder[0] relies on takeOptionValue having refused an empty value, which has already
    // returned above as an error.
    if (sawFolder && options.folder[0] != '/') return "--folder needs an absolute path, not " + options.folder;
    return std::nullopt;
}

std::string shown(const std::string& bytes) { return lossyUtf8(bytes); }

// The folder a scan file holds, or the line that says why it has none.
std::optional<std::string> scannedFolderOf(Database& db, const std::string& schema, const std::string& file,
                                           std::string& problem) {
    try {
        return scannedFolder(db, schema);
    } catch (const std::exception& e) {
        // Caught here and not left to the caller's handler, whose message names both files and
        // could not say which one failed.
        problem = "cannot compare " + file + ": " + e.what();
        return std::nullopt;
    }
}

// The schema name is joined into the SQL because SQLite cannot bind a name as a parameter; the
// callers pass only "old" or "main". The path is bound, split by PathView into the two columns
// that hold it, and a file with that path does not count.
bool holdsFolder(Database& db, const std::string& schema, const std::string& folderKey) {
    const PathView folder(folderKey);
    return !isNull(db.scalar("SELECT 1 FROM " + schema + ".details WHERE drive = ? AND fullPath = ? AND isFolder = 1",
                             {std::string(folder.drive()), std::string(folder.pathAfterDrive())}));
}

}  // namespace

int runCompareCommand(const std::vector<std::string>& args, const ProgramFolder&) {
    CompareOptions options;
    if (auto error = parseCompareOptions(args, options)) return failWithUsage(*error);
    const std::string& oldFile = options.scans[0];
    const std::string& newFile = options.scans[1];

    // Each file is checked on a connection of its own; then the newer scan
    // is opened with the older one attached, so one statement reads both.
    {
        Database old;
        if (auto problem = openScanDatabaseForReading(old, oldFile, kComparisonColumns))
            return failWithMessage(*problem);
    }
    Database db;
    if (auto problem = openScanDatabaseForReading(db, newFile, kComparisonColumns)) return failWithMessage(*problem);
    // Checked before the writer exists, since putting the report in place would replace the
    // database. "-" means standard output and is not compared as a file name.
    for (const std::string& scan : options.scans)
        if (options.output != "-" && namesSameFile(scan, options.output))
            return failWithMessage("cannot write " + options.output + ": it is the scan database " + scan);

    std::string folder;
    try {
        db.execute("ATTACH DATABASE ? AS old", {oldFile});
        std::string problem;
        const auto oldFolder = scannedFolderOf(db, "old", oldFile, problem);
        // Looked up only when the older scan gave a folder, so problem keeps the message of the
        // first failure and newFolder alone tells whether both lookups succeeded.
        const auto newFolder = oldFolder ? scannedFolderOf(db, "main", newFile, problem) : std::nullopt;
        if (!newFolder) return failWithMessage(problem);
        if (*oldFolder != *newFolder)
            return failWithMessage("cannot compare scans of different folders: " + oldFile + " holds " +
                                   shown(*oldFolder) + ", " + newFile + " holds " + shown(*newFolder));
        // The slash is added before the comparisons below: with /data/ scanned, a --folder of
        // /data becomes /data/ and counts as the scanned folder itself.
        folder = options.folder.empty() ? *newFolder : withTrailingSlash(options.folder);
        // A prefix test at position 0, byte for byte: with /data/ scanned, /data/a/ passes and
        // /database/ does not.
        if (folder.rfind(*newFolder, 0) != 0)
            return failWithMessage("--folder " + shown(options.folder) + " is not inside the scanned folder " +
                                   shown(*newFolder));
        // The scanned folder itself needs no lookup. A folder below it may be in one scan only,
        // when it was added or removed between them, so it is refused only when both lack it.
        if (folder != *newFolder && !holdsFolder(db, "old", folder) && !holdsFolder(db, "main", folder))
            return failWithMessage("--folder " + shown(options.folder) + " is a folder of neither scan");
    } catch (const std::exception& e) {
        return failWithMessage("cannot compare " + oldFile + " with " + newFile + ": " + e.what());
    }

    // A failed write reaches the dispatcher, which says why.
    const std::unique_ptr<ComparisonWriter> writer = makeComparisonWriter(options.format, options.output);
    // The writer is driven in the order begin, one write per change, end. An exception on the way
    // skips end(), so a report that stopped halfway is not finished as if it were complete.
    writer->begin({oldFile, newFile, folder, currentUnixTime()});
    forEachFolderChange(db, "old", folder, [&](const FolderChange& change) { writer->write(change); });
    writer->end();
    return kExitOk;
}

}  // namespace quarrion
