/*
 * Draws the chart or the map into an image and writes it to a file the user picks. Both commands
 * follow one path: check that there is something to draw, ask for a file, draw under a wait
 * cursor, write, then report in the path panel. Write failures come back as text, which the
 * commands turn into an AppError; an empty text means success. Drawing the whole bar chart changes
 * the live view for a moment, so it must run on the GUI thread and put the view back.
 */
#include "app/chart_export.h"

#include "app/command_context.h"
#include "app/command_hooks.h"
#include "app/export_commands.h"
#include "display/display_formats.h"
#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/user_messages.h"
#include "views/map_view.h"
#include "views/size_chart.h"
#include "widgets/path_text.h"
#include "widgets/wait_cursor.h"

#include <QChartView>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <algorithm>

namespace quarrion {
namespace {

constexpr int kBarTwips = 315;
constexpr int kTwipsPerInch = 1440;

// These strings serve twice: joined with ";;" they fill the dialog, and the format choice compares
// the selected filter with them whole, so both uses must share the same text.
const QString kPngFilter = QStringLiteral("PNG Image (*.png)");
const QString kJpegFilter = QStringLiteral("JPEG Image (*.jpg *.jpeg)");
const QString kBmpFilter = QStringLiteral("Bitmap Image (*.bmp)");
const QString kSvgFilter = QStringLiteral("SVG Image (*.svg)");

// Writes the picture to the output the user named (platform/output_file.h):
// a failed write leaves the old picture, a device or FIFO is written in
// place, and a FIFO without a reader is refused rather than waited for.
// Gives why it failed; empty when written.
std::string savePicture(const QImage& picture, const std::string& path, const char* format) {
    try {
        OutputOptions options;
        options.waitForReader = false;
        OutputFile file(path, options);
        {
            // The QFile borrows the descriptor: DontCloseHandle leaves closing to OutputFile, and
            // this block ends the QFile before commit(). Each early return skips commit().
            QFile out;
            if (!out.open(file.descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                return out.errorString().toStdString();
            // save() can also fail in the encoder without any device error; the text then names
            // the format, since errorString() would have no cause to give.
            if (!picture.save(&out, format))
                return out.error() != QFileDevice::NoError ? out.errorString().toStdString()
                                                           : std::string("the picture could not be encoded as ") + format;
            // Bytes may still sit in QFile's buffer, so a full disk may first show up here, while
            // the file is not yet committed.
            if (!out.flush()) return out.errorString().toStdString();
        }
        file.commit();
        return {};
    } catch (const AppError& e) {
        return e.what();
    }
}

// The image format of a chosen file: its extension when known, else the filter's.
const char* pictureFormat(const SaveFileChoice& choice) {
    // Lower-cased, so "a.JPG" is JPEG whatever the filter says, while "a.dat" under the bitmap
    // filter becomes BMP.
    const QString suffix = QFileInfo(choice.path).suffix().toLower();
    if (suffix == QLatin1String("png")) return "PNG";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "JPEG";
    if (suffix == QLatin1String("bmp")) return "BMP";
    if (choice.selectedFilter == kJpegFilter) return "JPEG";
    if (choice.selectedFilter == kBmpFilter) return "BMP";
    return "PNG";
}

}  // namespace

QImage visibleChartPicture(SizeChart& chart) { return chart.chartView()->grab().toImage(); }

QImage entireChartPicture(SizeChart& chart) {
    if (chart.mode() != ChartMode::Bar) return visibleChartPicture(chart);
    QChartView* view = chart.chartView();
    // Window and size must both be read before the view is touched, since Restore puts back
    // exactly these.
    const AxisWindow savedWindow = chart.axisWindow();
    const QSize savedSize = view->size();
    const auto bars = static_cast<std::int64_t>(chart.points().size());
    const int dpi = view->logicalDpiY() > 0 ? view->logicalDpiY() : 96;
    // At 96 dpi a bar is 315 * 96 / 1440 = 21 pixels, so 10 bars give 11 * 21 = 231. The 64-bit
    // arithmetic keeps a long list from overflowing before the height is capped; at 96 dpi the cap
    // takes effect from 1523 bars on.
    const std::int64_t height = (bars + 1) * kBarTwips * dpi / kTwipsPerInch;

    // Put back what was there, also when drawing fails.
    struct Restore {
        SizeChart& chart;
        QChartView* view;
        AxisWindow window;
        QSize size;
        ~Restore() {
            view->resize(size);
            chart.showBarWindow(window);
        }
    } restore{chart, view, savedWindow, savedSize};

    // The last index is bars - 1; with no bars, max() holds it at 0 rather than -1.
    chart.showBarWindow(AxisWindow{0, std::max<std::int64_t>(bars - 1, 0)});
    view->resize(savedSize.width(), static_cast<int>(std::min<std::int64_t>(height, kMaxChartPictureHeight)));
    // The image is finished before the destructor of restore runs, so it shows the stretched view.
    return view->grab().toImage();
}

namespace {

// The save dialog of a picture export, named by the current date and time
// (".png"), with the overwrite question asked; an empty path when the user
// turned either down.
SaveFileChoice choosePictureFile(const CommandContext& window, const QString& caption, const QString& filter) {
    SaveFileRequest request;
    request.caption = caption;
    request.filter = filter;
    request.defaultName =
        QString::fromStdString(formatDate(currentUnixTime(), DatePattern::FileNameStamp)) + QStringLiteral(".png");
    SaveFileChoice choice =
        chooseSaveFile(window.commandHooks, window.dialogParent, request, window.dialogStarts.saveFolder);
    // Saying No clears the path, so callers test one condition for both refusals.
    if (!choice.path.isEmpty() && !confirmOverwrite(window, pathBytes(choice.path))) choice.path.clear();
    return choice;
}

}  // namespace

void exportChartCommand(const CommandContext& window, bool entire) {
    SizeChart* chart = window.sizeChart;
    if (!chart) return;
    const SaveFileChoice choice = choosePictureFile(
        window, QStringLiteral("Export Chart"),
        kPngFilter + QStringLiteral(";;") + kJpegFilter + QStringLiteral(";;") + kBmpFilter);
    if (choice.path.isEmpty()) return;
    const std::string path = pathBytes(choice.path);
    // Set after the dialogs have closed, so it covers only the drawing and writing.
    WaitCursor wait;
    const QImage picture = entire ? entireChartPicture(*chart) : visibleChartPicture(*chart);
    // A chart too large for one picture gives none.
    const std::string failure =
        picture.isNull() ? "the chart could not be drawn at this size" : savePicture(picture, path, pictureFormat(choice));
    if (!failure.empty())
        throw AppError(kErrGeneric, "The chart picture could not be written to " + path + ": " + failure + ".");
    window.pathPanel->setText(writtenFileText(QStringLiteral("Chart picture written to"), choice.path));
}

void exportMapPictureCommand(const CommandContext& window) {
    MapView* map = window.mapView;
    if (!map) return;
    // Tested before the dialog opens, so nobody picks a file for an empty map.
    if (!map->picture() || map->picture()->tree.tiles.empty()) {
        showMessage(window.messages, "There is no map to export: select a folder first.");
        return;
    }
    const SaveFileChoice choice =
        choosePictureFile(window, QStringLiteral("Export Map Picture"), kPngFilter + QStringLiteral(";;") + kSvgFilter);
    if (choice.path.isEmpty()) return;
    const std::string path = pathBytes(choice.path);
    const QString suffix = QFileInfo(choice.path).suffix().toLower();
    // The extension wins: "m.svg" is SVG and "m.png" is PNG under either filter, while "m.dat"
    // follows the filter.
    const bool svg = suffix == QLatin1String("svg") || (suffix != QLatin1String("png") && choice.selectedFilter == kSvgFilter);
    WaitCursor wait;
    std::string failure;
    if (svg) {
        // The SVG text goes to the output without savePicture(), so AppError is caught here too,
        // giving both formats the same final message.
        try {
            OutputOptions options;
            options.waitForReader = false;
            OutputFile file(path, options);
            file.write(map->svgText());
            file.commit();
        } catch (const AppError& e) {
            failure = e.what();
        }
    } else {
        const QImage picture = map->labelledPicture();
        failure = picture.isNull() ? "the map could not be drawn" : savePicture(picture, path, "PNG");
    }
    if (!failure.empty())
        throw AppError(kErrGeneric, "The map picture could not be written to " + path + ": " + failure + ".");
    window.pathPanel->setText(writtenFileText(QStringLiteral("Map picture written to"), choice.path));
}

}  // namespace quarrion
