/*
 * Writes a size report from a scan database named on the command line. The words are parsed into
 * ReportOptions first, so a usage error never opens a file. The database is then opened read-only,
 * asked whether it can give disk usage, and compared with the output's name before writeSizeReport
 * gets a request made of all these answers. Messages from the report are collected and not shown
 * at once, so that a failure ends in a single line.
 */
#include "cli/report_command.h"

#include "cli/command_line.h"
#include "export/report_frame.h"
#include "export/size_report.h"
#include "platform/file_system.h"
#include "platform/user_messages.h"
#include "session/app_session.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "store/database.h"
#include "store/scan_file_check.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace quarrion {
namespace {

// What the words asked for. The format counts only once formatWord is filled; until then Html is a
// mere initial value.
struct ReportOptions {
    ReportFormat format = ReportFormat::Html;
    // The format as typed; it serves the error messages and, by being empty, shows that no format
    // was given yet.
    std::string formatWord;
    std::string database;
    std::string output;
    bool detailed = false;
    bool diskUsage = false;
    std::optional<bool> owners;  // --owners / --no-owners; else the setting
};

// The columns of details that a report reads.
const std::vector<std::string> kReportColumns = {"drive", "fullPath", "size", "dateAccessed", "dateModified",
                                                 "owner", "isFolder", "parentFolder"};

// Matches the exact lower-case word: "csv" is a format, "CSV" gives nothing and ends as an unknown
// report format.
std::optional<ReportFormat> formatNamed(const std::string& word) {
    if (word == "html") return ReportFormat::Html;
    if (word == "csv") return ReportFormat::Csv;
    if (word == "xml") return ReportFormat::Xml;
    if (word == "xlsx") return ReportFormat::Excel;
    return std::nullopt;
}

// Parses the words after "report"; a usage error's message, or nothing.
std::optional<std::string> parseReportOptions(const std::vector<std::string>& args, ReportOptions& options) {
    std::optional<std::string> error;
    bool sawOwners = false, sawNoOwners = false;
    for (std::size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        // The first call that recognises the word ends the chain. A missing value is left in
        // error, which stops the loop.
        if (takeOptionValue(args, i, "--db", options.database, error) || takeOptionValue(args, i, "-o", options.output, error) ||
            takeOptionValue(args, i, "--output", options.output, error))
            continue;
        // Looked up before the branches because it decides both which message a second word gets
        // and what a first word sets.
        const std::optional<ReportFormat> format = formatNamed(arg);
        if (arg == "--detailed") {
            options.detailed = true;
        } else if (arg == "--disk-usage") {
            options.diskUsage = true;
        } else if (arg == "--owners") {
            sawOwners = true;
        } else if (arg == "--no-owners") {
            // A lone "-" is no option, so it goes on to the format branches and is refused there
            // as a word.
            sawNoOwners = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else if (!options.formatWord.empty()) {
            // With html already given, "csv" yields "more than one format given: html and csv",
            // while "foo" yields "unexpected word foo: the report format is already html".
            error = format ? "more than one format given: " + options.formatWord + " and " + arg
                           : "unexpected word " + arg + ": the report format is already " + options.formatWord;
        } else if (format) {
            options.format = *format;
            options.formatWord = arg;
        } else {
            error = "unknown report format " + arg + " (html, csv, xml or xlsx)";
        }
    }
    if (error) return error;
    // Both flags are remembered apart, so the conflict is found in whatever order they came and
    // the later one does not simply win.
    if (sawOwners && sawNoOwners) return std::string("--owners and --no-owners exclude each other");
    // With exactly one of them given, sawOwners alone holds the answer: true for --owners, false
    // for --no-owners. With neither, owners stays unset and the setting decides.
    if (sawOwners || sawNoOwners) options.owners = sawOwners;
    if (options.formatWord.empty()) return std::string("report needs a format: html, csv, xml or xlsx");
    if (options.database.empty()) return std::string("report needs --db FILE");
    if (options.output.empty()) return std::string("report needs -o OUT");
    return std::nullopt;
}

// Whether the report shows owners: the flag, else the getOwnerInfo setting
// of settings.ini in the home folder, read as the window reads it.
bool reportShowsOwners(const ReportOptions& options, const ProgramFolder& folder) {
    // The settings are read only when no flag was given.
    if (options.owners) return *options.owners;
    return savedSettings(folder).lookUpOwners;
}

}  // namespace

int runReportCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    ReportOptions options;
    if (auto error = parseReportOptions(args, options)) return failWithUsage(*error);

    Database db;
    if (auto problem = openScanDatabaseForReading(db, options.database, kReportColumns))
        return failWithMessage(*problem);
    SizeMeasure measure = SizeMeasure::Apparent;
    try {
        // Without --disk-usage the database is not asked at all, and NoRows merely fills the
        // argument.
        const DiskUsageRecords records = options.diskUsage ? diskUsageRecords(db) : DiskUsageRecords::NoRows;
        measure = shownSizeMeasure(options.diskUsage, records);
        // Disk usage was wanted but the file cannot give it: the report is still written, and the
        // note tells the user that its numbers mean something else.
        if (options.diskUsage && measure != SizeMeasure::DiskUsage)
            writeNote(options.database + " holds no disk usage (it was written before disk usage was recorded): "
                      "the report shows apparent sizes");
    } catch (const std::exception& e) {
        return failWithMessage("cannot read " + options.database + ": " + e.what());
    }
    // The finished report takes the place of the output file, so naming the database here would
    // lose the scan.
    if (namesSameFile(options.database, options.output))
        return failWithMessage("cannot write " + options.output + ": it is the scan database the report reads");

    configureErrorLog(nullptr, folder.homeDir);
    // Must outlive the writeSizeReport call, as its first message becomes the command's error
    // line.
    FirstMessageKept messages;  // the report frame's, so the command ends with one line
    const SizeReportRequest request{options.format,
                                    options.detailed ? ReportDetail::Detailed : ReportDetail::Summary,
                                    options.output, reportShowsOwners(options, folder), measure};
    if (writeSizeReport(db, request, nullptr, messages)) return kExitOk;
    // The fallback text covers a failure that reported nothing, so a nonzero status never comes
    // without a line.
    return failWithMessage(messages.first.empty() ? "the report was not written" : messages.first);
}

}  // namespace quarrion
