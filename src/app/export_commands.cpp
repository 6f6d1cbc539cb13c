/*
 * Takes a report from the choice of options to the opening of the written file, and holds the
 * overwrite question, filters and extensions used on the way. exportReportCommand settles options
 * and path first, and a cancelled step ends it before the report is written. writeSizeReport then
 * reads the database views while ProgressBarReport counts the records on the window's bar, and
 * that count later decides whether the user is asked before the file is opened.
 */
#include "app/export_commands.h"

#include "app/command_context.h"
#include "app/command_hooks.h"
#include "app/export_dialog.h"
#include "app/export_options.h"
#include "display/display_formats.h"
#include "export/size_report.h"
#include "platform/dates.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/user_messages.h"
#include "settings/settings.h"
#include "store/scan_database.h"
#include "views/list_copy.h"
#include "views/progress_counter.h"
#include "widgets/path_text.h"
#include "widgets/wait_cursor.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>


namespace quarrion {
namespace {

constexpr const char* kOpenLargeFile =
    "The file was saved successfully, but it may take a while to open.  Do you want to open the file?";

// The window's progress bar as a report sees it, counting the records.
class ProgressBarReport final : public ReportProgress {
public:
    explicit ProgressBarReport(QProgressBar* bar) : counter_(bar) {}

    void start(std::int64_t total) override { counter_.start(total); }
    void advance() override { counter_.step(); }
    // Ends the display, not the use of the object: total() is still read after the report is
    // finished.
    void finish() override { counter_.hide(); }
    // The record count the report started with (0 before start).
    std::int64_t total() const { return counter_.total(); }

private:
    ProgressBarCounter counter_;
};

// Shows the options dialog; false when it was closed without OK.
bool askReportOptions(const CommandContext& window, ExportOptions& options) {
    ExportDialog dialog(options, window.dialogParent);
    runModalDialog(window.commandHooks, dialog);
    // The answer comes from the options and not from the dialog's result code: ExportDialog sets
    // this flag on Cancel and clears it on OK.
    return !options.closedWithoutOk;
}

// The chosen file for a file report, or empty text when the user cancelled
// the dialog or declined to overwrite.
std::string chooseReportFile(const CommandContext& window, ReportFormat format) {
    SaveFileRequest request;
    request.caption = QStringLiteral("Export");
    request.filter = reportFilter(format);
    // The extension is just a suggestion. The report's format comes from the command, whatever
    // name the user types.
    request.defaultName =
        QString::fromStdString(formatDate(currentUnixTime(), DatePattern::FileNameStamp)) +
        reportExtension(format);
    const SaveFileChoice choice =
        chooseSaveFile(window.commandHooks, window.dialogParent, request, window.dialogStarts.saveFolder);
    if (choice.path.isEmpty()) return {};
    const std::string path = pathBytes(choice.path);
    // Declining gives the same empty text as cancelling, so the caller needs a single test for
    // both.
    return confirmOverwrite(window, path) ? path : std::string();
}

}  // namespace

bool confirmOverwrite(const CommandContext& window, const std::string& path) {
    if (!fileExists(path)) return true;
    return askYesNo(window.messages, "Overwrite existing file?", false);
}

QString reportFilter(ReportFormat format) {
    switch (format) {
        case ReportFormat::Html: return QStringLiteral("HTML Files (*.html);;All Files (*.*)");
        case ReportFormat::Csv: return QStringLiteral("Text Files (*.csv);;All Files (*.*)");
        case ReportFormat::Xml: return QStringLiteral("XML Files (*.xml);;All Files (*.*)");
        // Excel never reaches the save dialog, since its path comes from newWorkbookPath(); it
        // shares the general filter below.
        case ReportFormat::Excel: break;
    }
    return QStringLiteral("All Files (*.*)");
}

QString reportExtension(ReportFormat format) {
    switch (format) {
        case ReportFormat::Html: return QStringLiteral(".html");
        case ReportFormat::Csv: return QStringLiteral(".csv");
        case ReportFormat::Xml: return QStringLiteral(".xml");
        case ReportFormat::Excel: return QStringLiteral(".xlsx");
    }
    return {};
}

void exportReportCommand(const CommandContext& window, ReportFormat format) {
    ExportOptions& options = window.exportOptions;
    // Xml skips the dialog but still writes Summary into the window's own options. ExportDialog
    // starts on Summary too, so a later dialog looks no different.
    if (format == ReportFormat::Xml) options.detail = ReportDetail::Summary;
    else if (!askReportOptions(window, options)) return;

    const bool excel = format == ReportFormat::Excel;
    const std::string path = excel ? pathBytes(newWorkbookPath()) : chooseReportFile(window, format);
    if (path.empty()) return;

    // Declared outside the block below because its total is needed once the report is written.
    ProgressBarReport progress(window.progressBar);
    bool done = false;
    {
        // The wait cursor must be gone before the question about a large file appears.
        WaitCursor wait;
        const SizeReportRequest request{format, options.detail, path, window.settings.lookUpOwners,
                                        window.sizeMeasure};
        done = writeSizeReport(window.database.views(), request, &progress, window.messages);
    }
    if (!done) return;
    const QString written = QFile::decodeName(QByteArray::fromStdString(path));
    // The order of the tests matters: a workbook opens without a question, and a small report
    // stops at the second test. With the limit of 10000 records, a Csv of 10000 opens at once and
    // one of 10001 asks first.
    const bool open = excel || !isLargeReport(progress.total()) || askYesNo(window.messages, kOpenLargeFile, false);
    // True just when opening was tried and failed; a No from the user does not count as refused.
    const bool refused = open && !openFile(window.commandHooks, written);
    window.pathPanel->setText(writtenFileText(QStringLiteral("Report written to"), written, refused));
}

}  // namespace quarrion
