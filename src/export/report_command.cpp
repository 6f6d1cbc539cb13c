/*
 * Runs the report subcommand: it parses the words, opens the database read-only, checks its layout
 * and hands over to the export function of the chosen format. A failure at one stage ends the
 * command, so no export starts before the options, the database and the output path have been
 * checked. Messages shown during the export are caught by RecordedMessages, and the first of them
 * becomes the command's error text.
 */
#include "export/report_command.h"

#include "app/command_line.h"
#include "export/csv_report.h"
#include "export/excel_report.h"
#include "export/html_report.h"
#include "export/report_frame.h"
#include "export/xml_report.h"
#include "platform/user_messages.h"
#include "settings/error_log.h"
#include "store/database.h"

#include <sys/stat.h>

#include <cstdio>
#include <exception>
#include <optional>

namespace quarrion {
namespace {

// The Html default never reaches an export, because parsing fails unless a format is named.
struct ReportOptions {
    ReportFormat format = ReportFormat::Html;
    std::string database;
    std::string output;
    bool detailed = false;
};

// Keeps the messages of the report frame so the command ends with one line.
class RecordedMessages final : public UserMessages {
public:
    // Registers itself as the message sink until destroyed, so the object has to live through the
    // whole export.
    RecordedMessages() { setUserMessages(this); }
    ~RecordedMessages() override { setUserMessages(nullptr); }
    void showMessage(const std::string& text) override {
        // Later messages are dropped, as the command prints one line.
        if (first.empty()) first = text;
    }
    std::string first;
};

std::optional<ReportFormat> formatNamed(const std::string& word) {
    if (word == "html") return ReportFormat::Html;
    if (word == "csv") return ReportFormat::Csv;
    if (word == "xml") return ReportFormat::Xml;
    if (word == "xlsx") return ReportFormat::Excel;
    return std::nullopt;
}

// Reads "--name VALUE" or "--name=VALUE" at args[i]; false when args[i] is another word.
bool takeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name, std::string& value,
               std::optional<std::string>& error) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            error = name + " needs a file";
            // True despite the missing value: the word was recognised, and the error ends the
            // caller's loop.
            return true;
        }
        // Moves i onto the value so the caller does not read it as a word of its own. The value is
        // taken as it stands, even if it begins with a dash.
        value = args[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
    } else {
        return false;
    }
    // Covers both "--db=" and an empty next word.
    if (value.empty()) error = name + " needs a file";
    return true;
}

// Parses the words after "report"; a usage error's message, or nothing.
std::optional<std::string> parseReportOptions(const std::vector<std::string>& args, ReportOptions& options) {
    std::optional<std::string> error;
    bool sawFormat = false;
    for (std::size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        // A repeated option overwrites the earlier value; -o and --output fill the same field, so
        // the last one given counts.
        if (takeValue(args, i, "--db", options.database, error) || takeValue(args, i, "-o", options.output, error) ||
            takeValue(args, i, "--output", options.output, error))
            continue;
        // Options are sorted out before a word is tried as a format. A lone "-" is too short for
        // an option and ends as an unknown format.
        if (arg == "--detailed") {
            options.detailed = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else if (sawFormat) {
            error = "more than one format given";
        } else if (auto format = formatNamed(arg)) {
            options.format = *format;
            sawFormat = true;
        } else {
            error = "unknown report format " + arg + " (html, csv, xml or xlsx)";
        }
    }
    if (error) return error;
    // Checked after the loop because the words may come in any order.
    if (!sawFormat) return std::string("report needs a format: html, csv, xml or xlsx");
    if (options.database.empty()) return std::string("report needs --db FILE");
    if (options.output.empty()) return std::string("report needs -o OUT");
    return std::nullopt;
}

// true when db has the details table with every column a report reads.
bool isScanDatabase(Database& db) {
    try {
        // Preparing fails when the table or a named column is missing, and LIMIT 0 asks for no
        // rows.
        db.prepare("SELECT drive, fullPath, size, dateAccessed, dateModified, owner, isFolder, parentFolder"
                   " FROM details LIMIT 0");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// True when both paths name one existing file (a report written there would
// replace the database it is read from).
bool isSameFile(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    // stat follows symbolic links, and device and inode together identify a file, so a link to the
    // database also matches. An output that does not exist yet fails stat and counts as different.
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool writeReport(Database& db, const ReportOptions& options) {
    // The export commands ask nothing for XML: it is always the summary.
    const int detail = options.detailed && options.format != ReportFormat::Xml ? 1 : 2;
    const std::string sql = reportStatement(options.format, detail);
    switch (options.format) {
    case ReportFormat::Html: return exportHTMLSizeReport(db, sql, detail, options.output, nullptr);
    case ReportFormat::Csv: return exportTextSizeReport(db, sql, detail, options.output, nullptr, "\"", ",");
    case ReportFormat::Xml: return exportXMLSizeReport(db, sql, options.output, nullptr, true);
    case ReportFormat::Excel: return exportXLSSizeReport(db, sql, detail, options.output, nullptr);
    }
    return false;
}

}  // namespace

int runReportCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    ReportOptions options;
    if (auto error = parseReportOptions(args, options)) return failWithUsage(*error);

    Database db;
    try {
        db.openReadOnly(options.database);
    } catch (const std::exception& e) {
        return failWithMessage(e.what());
    }
    if (!isScanDatabase(db)) return failWithMessage(options.database + " is not a Quarrion scan database");
    // Must precede the export, which ends by renaming the finished report over the output path.
    if (isSameFile(options.database, options.output))
        return failWithMessage("cannot write " + options.output + ": it is the scan database the report reads");

    configureErrorLog(nullptr, folder.homeDir);
    RecordedMessages messages;
    if (writeReport(db, options)) return kExitOk;
    // The fallback covers an export that failed without showing a message.
    return failWithMessage(messages.first.empty() ? "the report was not written" : messages.first);
}

}  // namespace quarrion
