// Saving the chart's picture from the File menu, in the real window.

#include "window_test_fixture.h"

#include "app/chart_export.h"
#include "views/size_chart.h"

#include <QAction>
#include <QChartView>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QScrollBar>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace quarrion::test {
namespace {

// Drives the chart-saving commands through their menu actions and judges them by reading the
// written file back. The hook installed in SetUp records each save request and hands back
// `answer`, so a test sets `answer.path` before calling chooseMenu. Requests, messages and
// questions pile up within a test, which is why loops that count messages or questions clear those
// lists first. Some tests also call entireChartPicture and visibleChartPicture directly and
// compare the images without going through a file.
constexpr const char* kEntireChart = "ExportChartEntire";
constexpr const char* kVisibleChart = "ExportChartVisible";
constexpr const char* kPieChart = "ViewPieChart";

// The bars crossed by a vertical line a third of the way in, where every bar
// of equal folders is drawn: runs several pixels high of the bars' fill
// there. All bars cross it at the same point of their gradient, so their fill
// is the column's most frequent colour; the back wall's shades change from
// row to row.
int barsCrossed(const QImage& picture) {
    const int column = picture.width() / 3;
    std::map<QRgb, int> frequency;
    for (int y = 0; y < picture.height(); ++y) ++frequency[picture.pixel(column, y)];
    // The picture needs at least one row: on an empty map max_element returns end(), which must
    // not be dereferenced.
    const QColor fill(std::max_element(frequency.begin(), frequency.end(), [](const auto& a, const auto& b) {
                          return a.second < b.second;
                      })->first);
    int bands = 0;
    int run = 0;
    // Runs one step past the last row. There `bar` stays false, which closes a run that touches
    // the bottom edge: in a picture 100 rows high, a bar on rows 95 to 99 is counted at y = 100.
    for (int y = 0; y <= picture.height(); ++y) {
        bool bar = false;
        if (y < picture.height()) {
            const QColor c = picture.pixelColor(column, y);
            // Each channel may differ from the fill by up to 8, so a red of 100 accepts 92 to 108.
            bar = std::abs(c.red() - fill.red()) <= 8 && std::abs(c.green() - fill.green()) <= 8 &&
                  std::abs(c.blue() - fill.blue()) <= 8;
        }
        if (bar) {
            ++run;
        } else {
            // Shorter runs are dropped as chance matches: three matching rows count for nothing,
            // four make a bar.
            if (run >= 4) ++bands;
            run = 0;
        }
    }
    return bands;
}

class ChartExport : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Returns a copy of `answer` as it stands when the command runs, so a test can change the
        // answer between two commands.
        hooks.chooseSaveFile = [this](const SaveFileRequest& request) {
            requests.push_back(request);
            return answer;
        };
    }

    // A folder of `folders` subfolders, scanned and shown on the chart.
    void showFolderWith(int folders) {
        makeWideFolder(files / "top", folders);
        typeAndGo(*window, files / "top");
        waitForScan(*window);
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_EQ(sizeChart(*window)->points().size(), static_cast<std::size_t>(folders));
    }

    SizeChart& chart() { return *sizeChart(*window); }
    // A twip is 1/1440 inch. Multiplying before dividing keeps the precision: 315 twips at 96 dpi
    // are 30240 / 1440 = 21 pixels. The result is in logical pixels, rounded down, and still has
    // to be scaled by the device pixel ratio to match a picture.
    int barPixels(int twips) { return twips * chart().chartView()->logicalDpiY() / 1440; }

    std::vector<SaveFileRequest> requests;
    // An empty path stands for a cancelled dialog, so a test that expects a file must fill it in
    // first.
    SaveFileChoice answer;
};

TEST_F(ChartExport, TheVisibleChartIsSavedAsAPngOfTheViewsSize) {
    showFolderWith(5);
    answer.path = QString::fromStdString(files / "chart.png");
    chooseMenu(kVisibleChart);

    ASSERT_EQ(requests.size(), 1u);
    // The pattern fixes the digit groups and the extension only; it does not check the order or
    // range of the date and time parts.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.png$"))
                    .match(requests.front().defaultName)
                    .hasMatch())
        << requests.front().defaultName.toStdString();
    for (const char* format : {"*.png", "*.jpg", "*.bmp"})
        EXPECT_TRUE(requests.front().filter.contains(QLatin1String(format))) << format;
    QImageReader reader(answer.path);
    // Asked before read(), because format() answers with an empty name once the image has been
    // read.
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage picture = reader.read();
    ASSERT_FALSE(picture.isNull());
    // The widget's size is in logical pixels and the picture's in device pixels: a 400 x 300 view
    // at ratio 2 gives 800 x 600.
    EXPECT_EQ(picture.size(), chart().chartView()->size() * chart().chartView()->devicePixelRatioF());
    EXPECT_GT(picture.pixelColor(picture.width() / 2, picture.height() / 2).alpha(), 0) << "the chart is drawn";
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ChartExport, TheFormatFollowsTheExtensionElseTheChosenFilter) {
    showFolderWith(2);
    struct Case {
        const char* name;
        const char* filter;
        const char* format;
    };
    // In the first two rows extension and filter disagree and the extension wins. The next two
    // have no extension, so the filter decides, and with neither the picture is a PNG.
    const Case cases[] = {
        {"a.jpg", "PNG Image (*.png)", "jpeg"},
        {"b.bmp", "PNG Image (*.png)", "bmp"},
        {"c", "JPEG Image (*.jpg *.jpeg)", "jpeg"},
        {"d", "Bitmap Image (*.bmp)", "bmp"},
        {"e", "", "png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer.path = QString::fromStdString(files / c.name);
        answer.selectedFilter = QString::fromLatin1(c.filter);
        chooseMenu(kVisibleChart);
        EXPECT_EQ(QImageReader(answer.path).format(), QByteArray(c.format)) << "written as typed";
    }
}

TEST_F(ChartExport, TheEntireChartGivesEachOfFortyBars315TwipsAndPutsTheChartBack) {
    showFolderWith(40);
    // The state is recorded after scrolling, so a chart put back to its starting page instead of
    // this one would be noticed.
    chart().pager()->setValue(chart().pager()->value() + 3);
    const AxisWindow windowBefore = chart().axisWindow();
    const int pagerBefore = chart().pager()->value();
    const QSize sizeBefore = chart().chartView()->size();
    const std::vector<std::int64_t> barsBefore = chart().drawnBarPositions();

    answer.path = QString::fromStdString(files / "entire.png");
    chooseMenu(kEntireChart);

    const QImage picture(answer.path);
    ASSERT_FALSE(picture.isNull());
    const qreal ratio = chart().chartView()->devicePixelRatioF();
    // Forty bars take 41 slots of 315 twips. The total is converted in one go, because rounding
    // each bar would add up: at 100 dpi 12915 twips are 896 pixels, while 41 bars of 21 pixels are
    // only 861.
    EXPECT_EQ(picture.height(), qRound(barPixels(41 * 315) * ratio));  // 12915 twips
    EXPECT_EQ(picture.width(), qRound(sizeBefore.width() * ratio));
    EXPECT_EQ(chart().chartView()->size(), sizeBefore);
    EXPECT_EQ(chart().axisWindow().minimum, windowBefore.minimum);
    EXPECT_EQ(chart().axisWindow().maximum, windowBefore.maximum);
    EXPECT_EQ(chart().pager()->value(), pagerBefore);
    EXPECT_EQ(chart().drawnBarPositions(), barsBefore);
    EXPECT_TRUE(chart().chartView()->isVisible());
}

TEST_F(ChartExport, TheEntireChartWithoutBarsIsOneBarHighOrTheLeastTheChartDraws) {
    const QSize sizeBefore = chart().chartView()->size();
    answer.path = QString::fromStdString(files / "empty.png");
    chooseMenu(kEntireChart);
    const QImage picture(answer.path);
    ASSERT_FALSE(picture.isNull());
    // No folder has been scanned here, so the bars + 1 rule leaves one slot, 21 pixels at 96 dpi.
    // A larger minimum height of the view takes over.
    const int least = std::max(barPixels(315), chart().chartView()->minimumHeight());
    EXPECT_EQ(picture.height(), qRound(least * chart().chartView()->devicePixelRatioF()));
    EXPECT_EQ(chart().chartView()->size(), sizeBefore);
}

TEST_F(ChartExport, TheEntirePictureDrawsEveryBarWhereTheScreenShowsAPage) {
    showFolderWith(40);
    const QImage entire = entireChartPicture(chart());
    const QImage visible = visibleChartPicture(chart());
    EXPECT_EQ(barsCrossed(entire), 40);
    EXPECT_LT(barsCrossed(visible), 40);
}

TEST_F(ChartExport, InPieModeOnlyTheVisiblePortionIsOffered) {
    showFolderWith(3);
    chooseMenu(kPieChart);
    EXPECT_FALSE(menuAction(kEntireChart)->isEnabled());
    EXPECT_TRUE(menuAction(kVisibleChart)->isEnabled());
    // Called directly in pie mode, the entire picture has the same size as the visible one.
    EXPECT_EQ(entireChartPicture(chart()).size(), visibleChartPicture(chart()).size());
}

TEST_F(ChartExport, ACancelledDialogWritesNothing) {
    showFolderWith(2);
    answer.path.clear();
    chooseMenu(kVisibleChart);
    chooseMenu(kEntireChart);
    // Both commands got as far as the dialog, so the silence comes from the empty path and not
    // from a disabled action.
    EXPECT_EQ(requests.size(), 2u);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(files / "chart.png"));
}

TEST_F(ChartExport, AnExistingPictureIsReplacedOnlyAfterYesToOverwrite) {
    showFolderWith(2);
    answer.path = QString::fromStdString(files / "chart.png");
    for (const char* command : {kVisibleChart, kEntireChart}) {
        SCOPED_TRACE(command);
        // Written anew for each command, since the first round ends with a real picture under this
        // name.
        writeFile(files / "chart.png", "earlier picture");
        messages.questions.clear();
        messages.answers = {false};
        chooseMenu(command);
        EXPECT_EQ(messages.questions, std::vector<std::string>{"Overwrite existing file?"});
        EXPECT_EQ(readFile(files / "chart.png"), "earlier picture");

        messages.answers = {true};
        chooseMenu(command);
        // The questions are not cleared after the refusal, so the count is one for No and one for
        // Yes.
        EXPECT_EQ(messages.questions.size(), 2u);
        EXPECT_EQ(QImageReader(answer.path).format(), QByteArray("png"));
    }
    // A new file is written without a question.
    messages.questions.clear();
    answer.path = QString::fromStdString(files / "new.png");
    chooseMenu(kVisibleChart);
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_FALSE(QImage(answer.path).isNull());
    EXPECT_TRUE(messages.messages.empty());
}

// A link chosen as the picture's name stays; the file it names is replaced
// through a temporary beside it, as any chosen file is.
TEST_F(ChartExport, APictureThroughALinkReplacesTheFileTheLinkNames) {
    showFolderWith(2);
    makeDir(files / "pictures");
    writeFile(files / "pictures/chart.png", "an older picture");
    // The relative target is resolved from the folder that holds the link, so it names the older
    // picture written above.
    ASSERT_EQ(::symlink("pictures/chart.png", (files / "chart.png").c_str()), 0);
    answer.path = QString::fromStdString(files / "chart.png");
    messages.answers = {true};
    chooseMenu(kVisibleChart);
    struct stat written {};
    // lstat describes the link itself; stat would follow it and report a regular file even with
    // the link intact.
    ASSERT_EQ(::lstat((files / "chart.png").c_str(), &written), 0);
    EXPECT_TRUE(S_ISLNK(written.st_mode));
    ASSERT_EQ(::lstat((files / "pictures/chart.png").c_str(), &written), 0);
    EXPECT_TRUE(S_ISREG(written.st_mode));
    EXPECT_EQ(QImageReader(QString::fromStdString(files / "pictures/chart.png")).format(), QByteArray("png"));
    // A single entry shows that no temporary file was left beside the picture.
    EXPECT_EQ(folderEntries(files / "pictures"), (std::vector<std::string>{"chart.png"}));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ChartExport, AFileThatCannotBeWrittenIsReported) {
    showFolderWith(2);
    answer.path = QString::fromStdString(files / "missing-folder/chart.png");
    chooseMenu(kVisibleChart);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages.front().find("cp_Click"), std::string::npos) << messages.messages.front();
}

TEST_F(ChartExport, AFailedPictureSaysWhy) {
    showFolderWith(2);
    makeDir(files / "taken.png");
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {
        {files / "missing-folder/chart.png", "No such file or directory"},
        {files / "taken.png", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared so that the count below covers this case alone.
        messages.messages.clear();
        answer.path = QString::fromStdString(c.path);
        chooseMenu(kVisibleChart);
        ASSERT_EQ(messages.messages.size(), 1u);
        const std::string& said = messages.messages.front();
        // The path is followed directly by a colon and the system's own error text, which differs
        // between the two cases.
        EXPECT_NE(said.find("The chart picture could not be written to " + c.path + ": "), std::string::npos) << said;
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace quarrion::test
