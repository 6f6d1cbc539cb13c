#include "views/list_copy.h"

#include "display/display_formats.h"
#include "export/list_copy_text.h"
#include "export/xlsx_list_sheet.h"
#include "platform/dates.h"
#include "platform/local_time.h"
#include "platform/temporary_file.h"
#include "platform/user_messages.h"
#include "settings/error_log.h"
#include "views/progress_counter.h"
#include "widgets/wait_cursor.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace quarrion {
namespace {

constexpr const char* kModule = kSharedModule;
constexpr const char* kEmptyList = "The list is empty.";
constexpr int kTwipsPerInch = 1440;

// The progress bar of a copy, counting rows; hidden when the copy ends, also
// by a failure.
class RowProgress {
public:
    // Showing and hiding the bar are tied to this object's lifetime, so an exception in the row
    // loop still hides it. Copying is deleted because the end of a copy would hide the bar while
    // the work goes on.
    RowProgress(QProgressBar* bar, std::int64_t rows) : counter_(bar) { counter_.start(rows); }
    ~RowProgress() { counter_.hide(); }
    RowProgress(const RowProgress&) = delete;
    RowProgress& operator=(const RowProgress&) = delete;

    void rowDone() { counter_.step(); }

private:
    ProgressBarCounter counter_;
};

// A column as the list shows it.
struct ShownColumn {
    int logical;         // the model's column
    std::string header;  // UTF-8
    double widthTwips;
};

// The shown columns in the order they appear on screen.
std::vector<ShownColumn> shownColumns(const QTreeView& list) {
    const QHeaderView* header = list.header();
    const QAbstractItemModel* model = list.model();
    // The resolution is a divisor below, so a value of 0 or less is replaced by 96. At 96 dpi a
    // section 120 pixels wide gives 120 * 1440 / 96 = 1800 twips.
    const double dpi = list.logicalDpiX() > 0 ? list.logicalDpiX() : 96.0;
    std::vector<ShownColumn> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        // The loop runs over screen positions, while the model and the section calls want the
        // logical column; mixing the two would pair headers with the wrong cells once the user has
        // moved a column.
        if (logical < 0 || header->isSectionHidden(logical)) continue;
        columns.push_back({logical, model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(),
                           header->sectionSize(logical) * kTwipsPerInch / dpi});
    }
    return columns;
}

// The display texts of one row, in the shown columns' order.
void readRow(const QAbstractItemModel& model, int row, const std::vector<ShownColumn>& columns,
             std::vector<std::string>& texts) {
    // The caller passes the same vector for each row. Every element is overwritten, so no text of
    // the previous row remains.
    texts.resize(columns.size());
    for (std::size_t k = 0; k < columns.size(); ++k)
        texts[k] = model.data(model.index(row, columns[k].logical), Qt::DisplayRole).toString().toStdString();
}

// The rows of the list to copy, with the focus given to it; 0, after telling
// the user, when it is empty.
int rowsToCopy(QTreeView& list, UserMessages& messages) {
    const QAbstractItemModel* model = list.model();
    // A view without a model counts as empty. Callers may therefore use list.model() without a
    // null check once this returns something other than 0.
    const int rows = model ? model->rowCount() : 0;
    if (rows == 0) {
        showMessage(messages, kEmptyList);
        return 0;
    }
    list.setFocus();
    return rows;
}

}  // namespace

void copyListToClipboard(QTreeView& list, QProgressBar* progress, UserMessages& messages) {
    runLogged(kModule, "copyClipboardLvw", [&] {
        const int rows = rowsToCopy(list, messages);
        if (rows == 0) return;
        const QAbstractItemModel* model = list.model();
        // The wait cursor and the bar start after the empty check, so an empty list shows only its
        // message.
        WaitCursor wait;
        RowProgress counter(progress, rows);
        const std::vector<ShownColumn> columns = shownColumns(list);
        CsvLines lines;
        lines.startLine();
        for (const ShownColumn& column : columns) lines.addField(column.header);
        std::vector<std::string> texts;
        for (int r = 0; r < rows; ++r) {
            readRow(*model, r, columns, texts);
            lines.addLine(texts);
            counter.rowDone();
        }
        // Nothing before this touches the clipboard, so a failure while reading the rows leaves
        // its old content.
        QGuiApplication::clipboard()->setText(QString::fromStdString(lines.text()));
    });
}

bool openWithSpreadsheetProgram(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

QString newWorkbookPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // A temp folder that is named but missing gives no location: not the current folder.
    if (folder.isEmpty()) folder = QStringLiteral("/tmp");
    const QString stamp =
        QString::fromStdString(formatDate(currentUnixTime(), DatePattern::FileNameStamp));
    // The name is taken by creating the file exclusively, so that two copies
    // in the same second (two windows, two processes) never get one name.
    QString path = QDir(folder).filePath(QStringLiteral("quarrion-%1.xlsx").arg(stamp));
    for (int n = 2;; ++n) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              kUmaskFileMode);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return path;  // the writer says what is wrong with the folder
        path = QDir(folder).filePath(QStringLiteral("quarrion-%1-%2.xlsx").arg(stamp).arg(n));
    }
}

std::optional<WorkbookCopy> copyListToWorkbook(QTreeView& list, QProgressBar* progress, const std::string& title,
                                         UserMessages& messages, const WorkbookOpener& opener) {
    // Stays empty until the last statement of the lambda, so an empty list or an exception on the
    // way returns nullopt.
    std::optional<WorkbookCopy> written;
    runLogged(kModule, "printToExcel", [&] {
        const int rows = rowsToCopy(list, messages);
        if (rows == 0) return;
        const QAbstractItemModel* model = list.model();
        WorkbookCopy copy;
        copy.path = newWorkbookPath();
        copy.listRows = rows;
        {
            // This block ends before the message and the opener, so that the cursor is restored
            // and the bar hidden by then.
            WaitCursor wait;
            const std::vector<ShownColumn> columns = shownColumns(list);
            std::vector<SheetColumn> sheetColumns;
            for (const ShownColumn& column : columns) sheetColumns.push_back({column.header, column.widthTwips});
            // Written beside its name and renamed into place, as every file
            // this program makes: a link planted at the name is never
            // written through.
            TemporaryFile file(QFile::encodeName(copy.path).toStdString(), kUmaskFileMode);
            XlsxListSheet sheet(file.path(), title, sheetColumns);
            // The bar's total is the number of rows that fit, so it still reaches its end when the
            // list is cut. If a sheet held 1,000 rows and the list 1,200, fitting would be 1,000
            // and the message below would appear.
            const std::int64_t fitting = std::min<std::int64_t>(rows, sheet.maxDataRows());
            RowProgress counter(progress, fitting);
            std::vector<std::string> texts;
            for (std::int64_t r = 0; r < fitting; ++r) {
                readRow(*model, static_cast<int>(r), columns, texts);
                sheet.addRow(texts);
                counter.rowDone();
            }
            // The sheet must be finished before the commit, or an incomplete workbook would get
            // the final name.
            sheet.close();
            file.commit();
            copy.rowsWritten = sheet.rowsWritten();
        }
        if (copy.rowsWritten < copy.listRows)
            showMessage(messages, "The list has " + formatGrouped(static_cast<double>(copy.listRows), 0) +
                        " rows, more than a sheet holds: only the first " +
                        formatGrouped(static_cast<double>(copy.rowsWritten), 0) + " were written.");
        // An empty opener counts as not opened. A refusal does not undo the copy: the file stays
        // and the result is still returned, with opened false.
        copy.opened = opener && opener(copy.path);
        written = std::move(copy);
    });
    return written;
}

}  // namespace quarrion
