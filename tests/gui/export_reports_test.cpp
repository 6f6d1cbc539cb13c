// The report commands of the File menu, end to end in the real window: the
// options dialog, the save dialog, the overwrite question, the written file
// and handing it to the desktop.

#include "window_test_fixture.h"

#include "app/export_dialog.h"

#include <QDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarrion::test {
namespace {

// Runs the report commands from the menu to the written file, with hooks standing in for the
// options dialog, the save dialog and the desktop. SetUp scans a small tree, because the reports
// are made from the scanned rows in the database. An HTML report passes through the options, the
// save dialog, a possible overwrite question, the writing and the opening; XML skips the options
// and Excel skips the save dialog. Tests steer this by setting `optionsAnswer`, `savePath` and
// `messages.answers` before the command, then check what the hooks recorded.
constexpr const char* kExportXml = "ExportXML";
constexpr const char* kExportHtml = "ExportHTML";
constexpr const char* kExportText = "ExportText";
constexpr const char* kExportExcel = "ExportExcel";

// Reads in binary so that the bytes are compared untouched. A file that cannot be opened gives an
// empty string, so a phrase not being found does not prove that a report was written.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An HTML report's text with the line breaks it puts inside long paths taken out.
std::string pageText(const std::string& path) {
    std::string page = readAll(path);
    // Each pass searches from the start and removes four characters, so the loop ends when no tag
    // is left: "keep/rep<BR>ort" becomes "keep/report". Without this a name broken across lines
    // would not be found.
    for (std::size_t at; (at = page.find("<BR>")) != std::string::npos;) page.erase(at, 4);
    return page;
}

enum class Options { Ok, Detailed, Cancel, CloseBox };

class ReportCommands : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The file name is distinctive so that finding it in a report tells a detailed report from
        // a summary, which names folders only.
        writeFile(files / "tree/keep/report-marker-file.txt", "12345");
        writeFile(files / "tree/other/b.txt", "1");
        typeAndGo(*window, files / "tree");
        waitForScan(*window);
        hooks.runDialog = [this](QDialog& dialog) { answerOptions(dialog); };
        hooks.chooseSaveFile = [this](const SaveFileRequest& request) {
            saveRequests.push_back(request);
            // Picks the first of the filters separated by ";;", for example "HTML Files (*.html)"
            // from the HTML list. An empty `savePath` acts as a cancelled dialog.
            return SaveFileChoice{QString::fromStdString(savePath), request.filter.section(QStringLiteral(";;"), 0, 0)};
        };
        // Records the path and reports success, so no desktop program is started.
        hooks.openFile = [this](const QString& path) {
            opened.push_back(path.toStdString());
            return true;
        };
    }

    void answerOptions(QDialog& dialog) {
        // Any other kind of dialog fails the test here, before its buttons are looked up.
        auto* options = dynamic_cast<ExportDialog*>(&dialog);
        ASSERT_NE(options, nullptr);
        ++optionDialogs;
        // Read before any button is pressed, because the Detailed answer changes the selection.
        summaryPreselected = options->findChild<QRadioButton*>(QStringLiteral("optDetail1"))->isChecked() && !options->findChild<QRadioButton*>(QStringLiteral("optDetail0"))->isChecked();
        switch (optionsAnswer) {
            case Options::Ok: options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click(); break;
            case Options::Detailed:
                options->findChild<QRadioButton*>(QStringLiteral("optDetail0"))->setChecked(true);
                options->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
                break;
            case Options::Cancel: options->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click(); break;
            case Options::CloseBox: options->close(); break;
        }
    }

    Options optionsAnswer = Options::Ok;
    int optionDialogs = 0;
    bool summaryPreselected = false;
    // Tests of the other formats that use the save dialog set their own name before the command.
    std::string savePath = files / "report.html";
    std::vector<SaveFileRequest> saveRequests;
    std::vector<std::string> opened;
};

TEST_F(ReportCommands, AnHtmlSummaryIsWrittenWhereChosenAndOpened) {
    chooseMenu(kExportHtml);

    EXPECT_EQ(optionDialogs, 1);
    EXPECT_TRUE(summaryPreselected);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].filter, QStringLiteral("HTML Files (*.html);;All Files (*.*)"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d{4}-\\d\\d-\\d\\d-\\d\\d\\.html$"))
                    .match(saveRequests[0].defaultName)
                    .hasMatch())
        << saveRequests[0].defaultName.toStdString();
    const std::string page = pageText(savePath);
    EXPECT_NE(page.find("Quarrion - Summary Report ("), std::string::npos);
    EXPECT_NE(page.find("keep/"), std::string::npos);
    EXPECT_EQ(page.find("report-marker-file.txt"), std::string::npos) << "a summary holds folders only";
    EXPECT_EQ(opened, std::vector<std::string>{savePath});
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_TRUE(messages.questions.empty());
    EXPECT_FALSE(progressBar(*window)->isVisible());
}

TEST_F(ReportCommands, TheHtmlOwnerColumnFollowsTheOwnerSetting) {
    for (const bool owners : {true, false}) {
        SCOPED_TRACE(owners);
        // The command toggles the setting, so it is chosen only when the current state differs
        // from the wanted one. The test therefore works from either starting state.
        if (menuAction("ShowOwners")->isChecked() != owners) chooseMenu("ShowOwners");
        // Removes the previous round's report, so that the second export meets no overwrite
        // question.
        std::filesystem::remove(savePath);
        chooseMenu(kExportHtml);
        EXPECT_EQ(pageText(savePath).find("<STRONG>Owner</STRONG>") != std::string::npos, owners);
    }
}

TEST_F(ReportCommands, DetailedHtmlListsTheFilesToo) {
    optionsAnswer = Options::Detailed;
    chooseMenu(kExportHtml);
    const std::string page = pageText(savePath);
    EXPECT_NE(page.find("Quarrion - Detail Report ("), std::string::npos);
    EXPECT_NE(page.find("report-marker-file.txt"), std::string::npos);
}

TEST_F(ReportCommands, OptionsClosedWithoutOkEndTheCommandBeforeTheSaveDialog) {
    for (Options answer : {Options::Cancel, Options::CloseBox}) {
        optionsAnswer = answer;
        chooseMenu(kExportHtml);
    }
    // One dialog for each way of leaving it, which shows that both rounds reached the options and
    // stopped there.
    EXPECT_EQ(optionDialogs, 2);
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_TRUE(opened.empty());
}

TEST_F(ReportCommands, AnsweringNoToOverwriteLeavesTheFileAndOpensNothing) {
    writeFile(savePath, "earlier report");
    messages.answers = {false};
    chooseMenu(kExportHtml);
    // Exactly one question: after No the command neither asks again nor goes on to the opening.
    EXPECT_EQ(messages.questions, std::vector<std::string>{"Overwrite existing file?"});
    EXPECT_EQ(readAll(savePath), "earlier report");
    EXPECT_TRUE(opened.empty());
}

TEST_F(ReportCommands, AnsweringYesToOverwriteReplacesTheFile) {
    writeFile(savePath, "earlier report");
    messages.answers = {true};
    chooseMenu(kExportHtml);
    EXPECT_NE(readAll(savePath).find("Quarrion - Summary Report ("), std::string::npos);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ReportCommands, ACancelledSaveDialogWritesNothing) {
    // The save hook now returns an empty path, which the command takes as a cancelled dialog.
    savePath.clear();
    chooseMenu(kExportText);
    EXPECT_EQ(saveRequests.size(), 1u);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ReportCommands, TheTextReportIsQuotedCommaSeparated) {
    savePath = files / "report.csv";
    chooseMenu(kExportText);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].filter, QStringLiteral("Text Files (*.csv);;All Files (*.*)"));
    EXPECT_TRUE(saveRequests[0].defaultName.endsWith(QStringLiteral(".csv")));
    const std::string text = readAll(savePath);
    // rfind with position 0 can match only at the very start, so this checks that the file begins
    // with the quoted Path heading.
    EXPECT_EQ(text.rfind("\"Path\",", 0), 0u) << text.substr(0, 80);
    // The folder's path ends in a slash, followed by the closing quote and the comma before the
    // next field.
    EXPECT_NE(text.find("keep/\","), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{savePath});
}

TEST_F(ReportCommands, TheXmlReportAsksNoOptionsAndIsAlwaysASummary) {
    optionsAnswer = Options::Cancel;
    chooseMenu(kExportHtml);  // a cancelled dialog does not stop the XML report
    optionsAnswer = Options::Detailed;
    savePath = files / "detailed.html";
    chooseMenu(kExportHtml);  // nor does a detailed report before it make it detailed
    // Drops what the detailed HTML export recorded, so that the checks below see the XML command
    // alone. `optionDialogs` is kept on purpose.
    saveRequests.clear();
    opened.clear();
    savePath = files / "report.xml";
    chooseMenu(kExportXml);
    // Both dialogs came from the HTML commands; the XML report added none.
    EXPECT_EQ(optionDialogs, 2);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].filter, QStringLiteral("XML Files (*.xml);;All Files (*.*)"));
    const std::string xml = readAll(savePath);
    EXPECT_NE(xml.find("<root"), std::string::npos);
    EXPECT_NE(xml.find("keep/"), std::string::npos);
    EXPECT_EQ(xml.find("report-marker-file.txt"), std::string::npos);
    EXPECT_EQ(opened, std::vector<std::string>{savePath});
}

TEST_F(ReportCommands, TheExcelReportGoesToANewWorkbookThatIsOpened) {
    optionsAnswer = Options::Detailed;
    chooseMenu(kExportExcel);
    EXPECT_TRUE(saveRequests.empty()) << "no save dialog";
    // Stops the test here if nothing was opened, since the lines below index the first entry.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(QString::fromStdString(opened[0]).endsWith(QStringLiteral(".xlsx")));
    EXPECT_TRUE(std::filesystem::exists(opened[0]));
    EXPECT_EQ(readAll(opened[0]).rfind("PK", 0), 0u) << "a zip container";
    // The user did not choose this name, so the window has to show where the workbook went.
    EXPECT_TRUE(pathPanel(*window)->text().contains(QString::fromStdString(opened[0])));
    // The program picks the workbook's path itself, so the test deletes the file it caused.
    std::filesystem::remove(opened[0]);
}

TEST_F(ReportCommands, AnEmptyDatabaseSaysNoDataAndWritesNothing) {
    // SetUp has already scanned a tree, so its rows are removed to leave nothing to report.
    database().db().execute("DELETE FROM details");
    chooseMenu(kExportHtml);
    EXPECT_EQ(messages.messages, std::vector<std::string>{"No data to export."});
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_TRUE(opened.empty());
}

// Folder rows enough to make a report of exactly `count` summary records.
void fillFolders(Database& db, std::int64_t count) {
    // The scanned rows would otherwise be added to the count.
    db.execute("DELETE FROM details");
    // The recursion starts at 0 and goes on while the next number is below `count`: 3 gives f0/,
    // f1/ and f2/. The starting row comes out whatever the limit, so `count` must be at least 1.
    // All rows are folders, because a summary leaves files out.
    db.execute("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ?) "
               "INSERT INTO details (drive, fullPath, size, parentFolder, isFolder) "
               "SELECT '/', 'f' || i || '/', 1, '/', 1 FROM n",
               {Value(std::int64_t{count})});
}

TEST_F(ReportCommands, OnlyAReportOfMoreThan10000RecordsAsksBeforeOpening) {
    struct Case {
        std::int64_t records;
        bool asked;
    };
    // The two sides of the limit: 10000 records still open at once, 10001 ask first.
    for (const Case c : {Case{10000, false}, Case{10001, true}}) {
        SCOPED_TRACE(c.records);
        fillFolders(database().db(), c.records);
        // With the old report gone, the only question that can come up is the one about opening;
        // an overwrite question would meet the No meant for it.
        std::filesystem::remove(savePath);
        messages.questions.clear();
        opened.clear();
        messages.answers = {false};
        chooseMenu(kExportHtml);
        // Holds in both cases, because the report is already written when the question about
        // opening is asked.
        EXPECT_TRUE(std::filesystem::exists(savePath));
        if (c.asked) {
            EXPECT_EQ(messages.questions,
                      std::vector<std::string>{"The file was saved successfully, but it may take a while to open.  "
                                               "Do you want to open the file?"});
            EXPECT_TRUE(opened.empty()) << "No keeps it closed";
        } else {
            EXPECT_TRUE(messages.questions.empty());
            EXPECT_EQ(opened.size(), 1u);
        }
        // The 10000 round asks nothing, so its No is still waiting and is dropped here.
        messages.answers.clear();
    }
}

}  // namespace
}  // namespace quarrion::test
