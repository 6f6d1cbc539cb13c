// What the window tells after a command that writes or loads a file (the
// status bar's path panel), and how it shows a failure (the error box).

#include "window_test_fixture.h"

#include "app/database_commands.h"
#include "app/export_dialog.h"
#include "app/message_box_messages.h"
#include "settings/error_log.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <deque>
#include <filesystem>

namespace quarrion::test {
namespace {

// The scratch folder scanned, every dialog answered: options with OK, the
// save dialog with the next path of `saveAnswers`, the desktop's opening
// with `desktopOpens`.
class CommandStatus : public WindowTest {
protected:
    // The scan is finished before the hooks are set, so each test starts with the results of a
    // small tree, two files and one subfolder, ready to be exported.
    void SetUp() override {
        WindowTest::SetUp();
        writeFile(files / "tree/a/one.txt", "12345");
        writeFile(files / "tree/b.txt", "1");
        typeAndGo(*window, files / "tree");
        ASSERT_TRUE(waitForScan(*window));
        // Only the export options are answered, by clicking the button whose object name is cmdOK;
        // for another kind of dialog the hook does nothing.
        hooks.runDialog = [](QDialog& dialog) {
            if (auto* options = dynamic_cast<ExportDialog*>(&dialog)) options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        };
        hooks.chooseSaveFile = [this](const SaveFileRequest& request) {
            // Calling front() on an empty deque is undefined, so with no answer queued the hook
            // returns a default-made choice.
            if (saveAnswers.empty()) return SaveFileChoice{};
            const QString path = QString::fromStdString(saveAnswers.front());
            saveAnswers.pop_front();
            // Filters are joined by ";;" and the first one is picked: "A (*.a);;B (*.b)" would
            // give "A (*.a)".
            return SaveFileChoice{path, request.filter.section(QStringLiteral(";;"), 0, 0)};
        };
        hooks.openFile = [this](const QString& path) {
            opened.push_back(path.toStdString());
            return desktopOpens;
        };
    }
    // The workbook's path is not chosen by the test, so it is known only from the paths handed to
    // the desktop, and is deleted by its ending. The length check comes first because size() - 5
    // would wrap around for a shorter path.
    void TearDown() override {
        for (const std::string& path : opened)
            if (path.size() > 5 && path.substr(path.size() - 5) == ".xlsx") std::filesystem::remove(path);
    }

    QString status() const { return pathPanel(*window)->text(); }

    TempDir out;
    // Used up from the front, one path per save dialog, so a test queues them in the order of its
    // commands.
    std::deque<std::string> saveAnswers;
    std::vector<std::string> opened;
    // What the openFile hook returns; the path is noted in opened either way.
    bool desktopOpens = true;
};

TEST_F(CommandStatus, EachCommandThatWritesAFileSaysWhatItWroteWhere) {
    struct Case {
        const char* key;
        const char* file;
        const char* said;
    };
    const Case cases[] = {
        {"ExportHTML", "report.html", "Report written to "},
        {"ExportText", "report.csv", "Report written to "},
        {"ExportXML", "report.xml", "Report written to "},
        {"ExportMDB", "scan.db", "Scan database saved to "},
        {"ExportChartVisible", "visible.png", "Chart picture written to "},
        {"ExportChartEntire", "entire.png", "Chart picture written to "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Emptied so that the text checked below can only come from this command and not from the
        // one before it.
        pathPanel(*window)->clear();
        const std::string path = out / c.file;
        saveAnswers.push_back(path);
        chooseMenu(c.key);
        // Checked as soon as chooseMenu returns, so the command must have finished writing by
        // then.
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(status(), QString::fromLatin1(c.said) + QString::fromStdString(path));
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not reached
    // while the list is empty.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(CommandStatus, TheExcelReportSaysWhereItsWorkbookIs) {
    chooseMenu("ExportExcel");
    // No save answer was queued: the report's path is taken from the one request to open it.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(status(), "Report written to " + QString::fromStdString(opened.front()));
}

TEST_F(CommandStatus, WhenTheDesktopCannotOpenTheWrittenFileTheStatusBarSaysSo) {
    desktopOpens = false;
    saveAnswers.push_back(out / "report.html");
    chooseMenu("ExportHTML");
    EXPECT_EQ(status(), "Report written to " + QString::fromStdString(out / "report.html") + " (no program opened it)");
    chooseMenu("ExportExcel");
    // Both reports were offered to the desktop, so a refusal for the first does not keep the
    // second from being tried.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(status(), "Report written to " + QString::fromStdString(opened.back()) + " (no program opened it)");
}

TEST_F(CommandStatus, ALoadSaysHowManyRecordsItLoadedFromWhere) {
    const std::string saved = out / "scan.db";
    saveAnswers.push_back(saved);
    chooseMenu("ExportMDB");
    // Counted from the scan before the load, so the number in the status text is compared with
    // what was saved and not with the load's own result.
    const std::int64_t records = detailsCount();
    ASSERT_GT(records, 1);
    hooks.chooseOpenFile = [&](const OpenFileRequest&) { return QString::fromStdString(saved); };
    chooseMenu("LoadMDB");
    EXPECT_EQ(status(), QStringLiteral("Loaded %1 records from %2").arg(records).arg(QString::fromStdString(saved)));
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(CommandStatus, FailuresReachTheUserAsErrors) {
    typeAndGo(*window, files / "no-such-folder");
    ASSERT_TRUE(waitForScan(*window));  // Go answers once the folder was looked for
    logError(5, "Something broke", "frmMain", "test");
    // b.txt holds the single character "1", so it exists and can be read but is no database.
    hooks.chooseOpenFile = [&](const OpenFileRequest&) {
        return QString::fromStdString(files / "tree/b.txt");
    };
    chooseMenu("LoadMDB");
    // One error from each source, in the order they were caused: the missing folder, the logged
    // error, the failed load.
    ASSERT_EQ(messages.errors.size(), 3u);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(messages.errors[0].rfind("Directory not found.", 0), 0u) << messages.errors[0];
    // Built from all four arguments of logError: the number and text on the first line, the two
    // names joined by a dot in brackets on the second.
    EXPECT_EQ(messages.errors[1], "5 Something broke\n[frmMain.test]");
    EXPECT_EQ(messages.errors[2].rfind("Could not load ", 0), 0u) << messages.errors[2];
}

// The boxes the window shows: a failure with the error icon, a plain
// message with the information icon; both titled with the program's name.
TEST(MessageBoxes, AFailureHasTheErrorIconAndAMessageTheInformationIcon) {
    struct Case {
        bool failure;
        QMessageBox::Icon icon;
    };
    for (const Case c : {Case{true, QMessageBox::Critical}, Case{false, QMessageBox::Information}}) {
        SCOPED_TRACE(c.failure);
        MessageBoxMessages boxes;
        // A value neither case expects, so the test fails if the box was never inspected.
        QMessageBox::Icon shown = QMessageBox::NoIcon;
        QString title, text;
        // Queued before the box opens, because showing it blocks in an event loop of its own. The
        // timer fires inside that loop, reads the box while it is the active modal widget, and
        // accepts it so that the call below returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            shown = box->icon();
            title = box->windowTitle();
            text = box->text();
            box->accept();
        });
        if (c.failure) boxes.showError("It failed.");
        else boxes.showMessage("It failed.");
        EXPECT_EQ(shown, c.icon);
        EXPECT_EQ(title, "Quarrion");
        EXPECT_EQ(text, "It failed.");
    }
}

}  // namespace
}  // namespace quarrion::test
