// Trapped failures: the message shown and the line appended to the log.
#include "platform/errors.h"
#include "settings/error_log.h"
#include "settings/ini_file.h"
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <stdexcept>

namespace quarrion {
namespace {

using test::MessageRecorder;
using test::readFile;
using test::TempDir;

// Splitting keeps empty fields, so a line with n tabs gives n + 1 fields: "a\t\tb" becomes "a", ""
// and "b", and an empty line gives one empty field. Callers cut the final CR LF first, otherwise
// it would stay in the last field.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The condition both finds the next tab and ends the loop. After the last tab, start already
    // points at the first character of the final field.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    // Pushed even when nothing follows the last tab, so a missing last value still counts as a
    // field.
    fields.push_back(line.substr(start));
    return fields;
}

// No settings.ini is written, so the store names no log and the line goes to errorLog.txt in the
// folder given to configureErrorLog.
TEST(ErrorLog, TheFirstErrorCreatesTheLogWithOneLineOfFiveFields) {
    TempDir dir;
    IniFile store;
    store.setPath(dir / "settings.ini");
    configureErrorLog(&store, dir.path());
    MessageRecorder messages;

    logError(53, "File not found", "modProcessFiles", "processMain");

    ASSERT_EQ(messages.messages.size(), 1u);
    // The shown text is the number, a space and the message, then module and procedure joined by a
    // dot in brackets on a second line.
    EXPECT_EQ(messages.messages[0], "53 File not found\n[modProcessFiles.processMain]");
    const std::string text = readFile(dir / "errorLog.txt");
    // Guards the substr below: with fewer than two characters, size() - 2 would wrap around to a
    // huge position and throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const auto fields = splitTabs(text.substr(0, text.size() - 2));
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], "53");
    EXPECT_EQ(fields[1], "File not found");
    EXPECT_EQ(fields[2], "modProcessFiles");
    EXPECT_EQ(fields[3], "processMain");
    // Only the shape of the time is checked, as its value changes with each run; "12/17/2006
    // 02:35:07 PM" would fit. regex_match must cover the whole field, so stray characters around
    // it fail.
    EXPECT_TRUE(std::regex_match(fields[4], std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (AM|PM))"))) << fields[4];

    // The last argument makes the error silent: the message count stays at one while the log grows
    // to two lines.
    logError(70, "Permission denied", "frmMain", "form_unload", true);
    EXPECT_EQ(messages.messages.size(), 1u) << "a silent error shows nothing";
    const std::string after = readFile(dir / "errorLog.txt");
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 2);
    test::resetErrorLog();
}

// An event shares the error's line format, with 0 in place of the number. It also shows that a
// null store is accepted and that the folder alone decides where the log goes.
TEST(ErrorLog, AnEventIsALineOfFiveFieldsWithNumberZeroAndShowsNothing) {
    TempDir dir;
    configureErrorLog(nullptr, dir.path());
    MessageRecorder messages;

    logEvent("Moved to the trash: /home/ann/old.iso (4.0 Gb)", "frmMain", "moveToTrash");

    EXPECT_TRUE(messages.messages.empty());
    const std::string text = readFile(dir / "errorLog.txt");
    ASSERT_GE(text.size(), 2u);
    const auto fields = splitTabs(text.substr(0, text.size() - 2));
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0], "0");
    EXPECT_EQ(fields[1], "Moved to the trash: /home/ann/old.iso (4.0 Gb)");
    EXPECT_EQ(fields[2], "frmMain");
    EXPECT_EQ(fields[3], "moveToTrash");
    test::resetErrorLog();
}

TEST(ErrorLog, AMissingConfiguredFileSendsEachLineToTheSecondPathWhichIsAppendedTo) {
    TempDir dir;
    test::writeFile(dir / "settings.ini", "[application_settings]\nerrorLogFile=" + dir.path() + "nowhere/x.txt\n");
    test::writeFile(dir / "errorLog.txt", "earlier line\r\n");
    IniFile store;
    store.setPath(dir / "settings.ini");
    configureErrorLog(&store, dir.path());
    MessageRecorder messages;
    logError(1, "first", "m", "p");
    logError(2, "second", "m", "p");
    test::resetErrorLog();
    const std::string text = readFile(dir / "errorLog.txt");
    // rfind with position 0 is a test for "starts with". The expected text stops at the tab before
    // the time, which cannot be predicted.
    EXPECT_EQ(text.rfind("earlier line\r\n1\tfirst\tm\tp\t", 0), 0u) << text;
    EXPECT_NE(text.find("\r\n2\tsecond\tm\tp\t"), std::string::npos) << text;
    // Three line ends: the earlier line and the two errors.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// The configured log exists but cannot be opened as this user sees it: the
// second log is never emptied. Run without privileges, so that permissions bind.
struct UnopenableLogCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture anything; the path is
    // passed in instead.
    void (*make)(const std::string& configured);
    bool lineInConfigured;  // a log that can be written but not read still takes the line
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the case.
void PrintTo(const UnopenableLogCase& c, std::ostream* out) { *out << c.name; }

class ErrorLogUnopenable : public ::testing::TestWithParam<UnopenableLogCase> {};

// The files are prepared with the test's own rights, the log is written with fewer, and the result
// is checked back here. Giving files to another user needs privileges, so the test stops at the
// chown when it has none.
TEST_P(ErrorLogUnopenable, LeavesTheSecondLogAsItWas) {
    TempDir dir;
    // The unprivileged user must be able to enter this folder and create files in it, or the log
    // would fail for a reason other than the one under test.
    chmod(dir.path().c_str(), 0777);
    const std::string configured = dir / "configured.txt", second = dir / "second.txt";
    GetParam().make(configured);
    test::writeFile(second, "kept\r\n");
    // The second log belongs to the user who does the logging, so it is writable. If it stays as
    // it was, that is the logger's doing and not the effect of permissions.
    ASSERT_EQ(chown(second.c_str(), test::unprivilegedUid(), test::unprivilegedUid()), 0);
    test::writeFile(dir / "settings.ini", "[application_settings]\nerrorLogFile=" + configured +
                                              "\n[startup]\nerrorLogTextFile=" + second + "\n");
    // Configuring and logging both run inside the call, so the settings are read and the logs
    // opened under the same reduced rights. The returned 0 shows that the lambda reached its end.
    const int status = test::runUnprivileged([&] {
        IniFile store;
        store.setPath(dir / "settings.ini");
        configureErrorLog(&store, dir.path());
        logError(7, "out of memory", "m", "p", true);
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(readFile(second), "kept\r\n");
    if (GetParam().lineInConfigured) {
        // Mode 0200 denies reading to the owner, so read access is given back before the content
        // is compared.
        chmod(configured.c_str(), 0600);
        EXPECT_EQ(readFile(configured).rfind("old\r\n7\tout of memory\tm\tp\t", 0), 0u) << readFile(configured);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Logs, ErrorLogUnopenable,
    ::testing::Values(UnopenableLogCase{"AFolder", [](const std::string& path) { test::makeDir(path); }, false},
                      UnopenableLogCase{"WriteOnly",
                                        [](const std::string& path) {
                                            test::writeFile(path, "old\r\n");
                                            chown(path.c_str(), test::unprivilegedUid(), test::unprivilegedUid());
                                            // Write permission for the owner only. It counts
                                            // because the owner set above is the user the logging
                                            // runs as; the text "old" then shows whether the line
                                            // was appended or replaced it.
                                            chmod(path.c_str(), 0200);
                                        },
                                        true}),
    [](const auto& info) { return std::string(info.param.name); });

// Each tab, CR and LF turns into one space of its own, so "b\r\nc" becomes "b", two spaces and
// "c". Left as they were, the two tabs inside the values would split this line into seven fields.
TEST(ErrorLog, TabsAndLineBreaksInsideAFieldBecomeSpaces) {
    TempDir dir;
    configureErrorLog(nullptr, dir.path());
    MessageRecorder messages;
    logError(53, "cannot open /x/a\tb\r\nc\nd", "mod\tule", "pro\rcedure");
    test::resetErrorLog();
    EXPECT_EQ(messages.messages[0], "53 cannot open /x/a\tb\r\nc\nd\n[mod\tule.pro\rcedure]")
        << "the message shows the text as it is";
    const std::string text = readFile(dir / "errorLog.txt");
    ASSERT_GE(text.size(), 2u);
    const std::string line = text.substr(0, text.size() - 2);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << text;
    const auto fields = splitTabs(line);
    ASSERT_EQ(fields.size(), 5u) << text;
    EXPECT_EQ(fields[1], "cannot open /x/a b  c d");
    EXPECT_EQ(fields[2], "mod ule");
    EXPECT_EQ(fields[3], "pro cedure");
}

// The settings file and the fallback folder are both out of reach, so no log can be opened. The
// error must still be shown and nothing may be thrown at the caller.
TEST(ErrorLog, NeverRaisesWhenNothingCanBeWritten) {
    IniFile store;
    store.setPath("/nonexistent-folder/settings.ini");
    configureErrorLog(&store, "/nonexistent-folder/");
    MessageRecorder messages;
    EXPECT_NO_THROW(logError(AppError(76, "Path not found"), "frmMain", "cmdGo_Click"));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0], "76 Path not found\n[frmMain.cmdGo_Click]");
    test::resetErrorLog();
}

// runLogged returns true when the command ran to its end and false when it threw. An AppError
// keeps its number and text, a standard exception gets 5 with its what() text, and anything else
// gets 5 with a fixed text.
TEST(ErrorLog, ACommandThatThrowsEndsThereAndIsShownAndLoggedOnce) {
    TempDir dir;
    configureErrorLog(nullptr, dir.path());
    MessageRecorder messages;
    struct Case {
        std::function<void()> command;
        bool ran;
        const char* shown;  // empty: nothing
    };
    const Case cases[] = {
        {[] {}, true, ""},
        {[] { throw AppError(76, "Path not found"); }, false, "76 Path not found\n[frmMain.cmdGo_Click]"},
        {[] { throw std::runtime_error("no"); }, false, "5 no\n[frmMain.cmdGo_Click]"},
        {[] { throw 3; }, false, "5 Unexpected failure\n[frmMain.cmdGo_Click]"},
    };
    for (const Case& c : cases) {
        messages.messages.clear();
        EXPECT_EQ(runLogged("frmMain", "cmdGo_Click", c.command), c.ran);
        EXPECT_EQ(messages.messages, c.ran ? std::vector<std::string>{} : std::vector<std::string>{c.shown});
    }
    const std::string log = readFile(dir / "errorLog.txt");
    // Three of the four commands throw, so there are three lines; the one that succeeds writes
    // none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;
    messages.messages.clear();
    EXPECT_FALSE(runLogged("frmMain", "form_unload", [] { throw AppError(70, "no"); }, true));
    EXPECT_TRUE(messages.messages.empty()) << "a silent command shows nothing";
    EXPECT_NE(readFile(dir / "errorLog.txt").find("70\tno\tfrmMain\tform_unload\t"), std::string::npos);
    // What is to be undone before the box shows runs first, and only on a failure.
    std::vector<std::size_t> shownBefore;
    // Records how many messages had been shown at the moment of the call, which makes the order
    // visible afterwards.
    const auto before = [&] { shownBefore.push_back(messages.messages.size()); };
    runLogged("modProcessFiles", "processMain", [] {}, false, before);
    runLogged("modProcessFiles", "processMain", [] { throw AppError(53, "gone"); }, false, before);
    // A single 0 proves two things: of the two runs only the failing one made the call, and it
    // came before the message. Called after it, the entry would be 1.
    EXPECT_EQ(shownBefore, std::vector<std::size_t>{0});
    EXPECT_EQ(messages.messages, std::vector<std::string>{"53 gone\n[modProcessFiles.processMain]"});
    test::resetErrorLog();
}

}  // namespace
}  // namespace quarrion
