// Trapped failures: the message shown and the line appended to the log.
#include "platform/errors.h"
#include "settings/error_log.h"
#include "settings/reg_settings.h"
#include "test_support.h"

#include <algorithm>
#include <regex>

namespace quarrion {
namespace {

using test::MessageRecorder;
using test::readFile;
using test::TempDir;

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

TEST(ErrorLog, TheFirstErrorCreatesTheLogWithOneLineOfFiveFields) {
    TempDir dir;
    clsRegSettings store;
    store.setINIPath(dir / "settings.ini");
    configureErrorLog(&store, dir.path());
    MessageRecorder messages;

    logError(53, "File not found", "modProcessFiles", "processMain");

    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "53 File not found\n[modProcessFiles.processMain]");
    const std::string text = readFile(dir / "errorLog.txt");
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto fields = splitTabs(text.substr(0, text.size() - 2));
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], "53");
    EXPECT_EQ(fields[1], "File not found");
    EXPECT_EQ(fields[2], "modProcessFiles");
    EXPECT_EQ(fields[3], "processMain");
    EXPECT_TRUE(std::regex_match(fields[4], std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (AM|PM))"))) << fields[4];

    logError(70, "Permission denied", "frmMain", "form_unload", true);
    EXPECT_EQ(messages.messages.size(), 1u) << "a silent error shows nothing";
    const std::string after = readFile(dir / "errorLog.txt");
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
    test::resetErrorLog();
}

TEST(ErrorLog, AMissingConfiguredFileIsRecreatedAtTheSecondPathEachTime) {
    TempDir dir;
    test::writeFile(dir / "settings.ini", "[application_settings]\nerrorLogFile=" + dir.path() + "nowhere/x.txt\n");
    clsRegSettings store;
    store.setINIPath(dir / "settings.ini");
    configureErrorLog(&store, dir.path());
    MessageRecorder messages;
    logError(1, "first", "m", "p");
    logError(2, "second", "m", "p");
    const std::string text = readFile(dir / "errorLog.txt");
    EXPECT_EQ(text.find("first"), std::string::npos);
    EXPECT_EQ(text.rfind("2\tsecond\tm\tp\t", 0), 0u) << text;
    test::resetErrorLog();
}

TEST(ErrorLog, NeverRaisesWhenNothingCanBeWritten) {
    clsRegSettings store;
    store.setINIPath("/nonexistent-folder/settings.ini");
    configureErrorLog(&store, "/nonexistent-folder/");
    MessageRecorder messages;
    EXPECT_NO_THROW(logError(AppError(76, "Path not found"), "frmMain", "cmdGo_Click"));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "76 Path not found\n[frmMain.cmdGo_Click]");
    test::resetErrorLog();
}

}  // namespace
}  // namespace quarrion
