// The settings file and the typed settings read from it.
#include "platform/errors.h"
#include "session/app_session.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quarrion {
namespace {

using test::TempDir;
using test::writeFile;

// Three ways a value can be absent lead to the default: no file, a file without the section, and a
// section without the key.
TEST(SettingsStore, MissingFileSectionOrKeyGivesTheDefault) {
    TempDir dir;
    IniFile store;
    store.setPath(dir / "settings.ini");
    EXPECT_EQ(store.value("APPLICATION_SETTINGS", "databasePath", "fallback"), "fallback");
    writeFile(dir / "settings.ini", "[other]\ndatabasePath=x\n");
    // The key databasePath does exist by now, but under [other], so a key counts only within the
    // section asked for.
    EXPECT_EQ(store.value("APPLICATION_SETTINGS", "databasePath", "fallback"), "fallback");
    EXPECT_EQ(store.value("other", "missing", "d"), "d");
}

TEST(SettingsStore, SectionsAndKeysIgnoreLetterCase) {
    TempDir dir;
    IniFile store;
    store.setPath(dir / "settings.ini");
    store.setValue("Application_Settings", "getOwnerInfo", "0");
    EXPECT_EQ(store.value("APPLICATION_SETTINGS", "GETOWNERINFO", "1"), "0");
    // The letter case written out comes from two places. The section keeps the spelling it was
    // created with, Application_Settings, while the key takes the spelling of the latest write,
    // getownerinfo.
    store.setValue("application_settings", "getownerinfo", "1");
    EXPECT_EQ(store.value("Application_Settings", "getOwnerInfo", "x"), "1");
    store.save();
    // The second write replaced the first instead of adding a second key.
    EXPECT_EQ(test::readFile(dir / "settings.ini"), "[Application_Settings]\ngetownerinfo=1\n");
}

TEST(SettingsStore, ReadsLongValuesWhole) {
    TempDir dir;
    const std::string value(300, 'v');
    writeFile(dir / "settings.ini", "[s]\nk=" + value + "\n");
    IniFile store;
    store.setPath(dir / "settings.ini");
    // The expected text is the very string put into the file, so a read that stopped at a buffer
    // shorter than 300 characters would fail here.
    EXPECT_EQ(store.value("s", "k", ""), value);
}

TEST(SettingsStore, AValueNamingASetEnvironmentVariableReadsAsItsValue) {
    TempDir dir;
    writeFile(dir / "settings.ini", "[s]\nset=QUARRION_TEST_VAR\nempty=QUARRION_TEST_EMPTY\nplain=value\n");
    // The last argument makes setenv replace a value inherited from the shell, so the outcome does
    // not depend on how the tests are started.
    setenv("QUARRION_TEST_VAR", "/from/env", 1);
    setenv("QUARRION_TEST_EMPTY", "", 1);
    IniFile store;
    store.setPath(dir / "settings.ini");
    EXPECT_EQ(store.value("s", "set", ""), "/from/env");
    // A variable that is set but empty counts as not set: the caller gets the name as it stands in
    // the file, not an empty string.
    EXPECT_EQ(store.value("s", "empty", ""), "QUARRION_TEST_EMPTY");
    EXPECT_EQ(store.value("s", "plain", ""), "value");
    // The default is never expanded, and writing stores the name itself.
    EXPECT_EQ(store.value("s", "missing", "QUARRION_TEST_VAR"), "QUARRION_TEST_VAR");
    store.setValue("s", "other", "QUARRION_TEST_VAR");
    store.save();
    EXPECT_NE(test::readFile(dir / "settings.ini").find("other=QUARRION_TEST_VAR"), std::string::npos);
}

TEST(SettingsStore, AWriteKeepsOtherSectionsAndComments) {
    TempDir dir;
    writeFile(dir / "settings.ini", "; my notes\n[startup]\ndontUseNetwork=1\n\n[User_Settings]\nA=1\n");
    IniFile store;
    store.setPath(dir / "settings.ini");
    // The two writes come in the opposite order to their sections in the file. B still goes to the
    // end of its existing section and dontUseNetwork changes where it stands, so the layout
    // follows the file and not the order of calls.
    store.setValue("user_settings", "B", "2");
    store.setValue("startup", "dontUseNetwork", "0");
    store.save();
    EXPECT_EQ(test::readFile(dir / "settings.ini"),
              "; my notes\n[startup]\ndontUseNetwork=0\n\n[User_Settings]\nA=1\nB=2\n");
}

// Writes dir/settings.ini that the user of test::runUnprivileged (who owns it
// and dir, as permissions bind only an unprivileged user) may write but not read.
std::string writeUnreadableSettings(const TempDir& dir, const std::string& text) {
    const std::string path = dir / "settings.ini";
    writeFile(path, text);
    const uid_t user = test::unprivilegedUid();
    // The folder changes owner along with the file, because creating or renaming an entry needs
    // write permission on the folder. The missing read permission on the file is then the one
    // obstacle the test meets. A failed step is recorded but does not stop the caller.
    if (chown(path.c_str(), user, user) != 0 || chown(dir.path().c_str(), user, user) != 0 ||
        chmod(path.c_str(), 0200) != 0)
        ADD_FAILURE() << "cannot prepare " << path;
    return path;
}

TEST(SettingsStore, AWriteToAFileThatCannotBeReadChangesNothingAndRaises) {
    TempDir dir;
    const std::string before = "[startup]\ndontUseNetwork=1\n\n[User_Settings]\nA=1\n";
    const std::string path = writeUnreadableSettings(dir, before);
    // The body runs in a forked child, where a failed expectation would be lost with the child's
    // memory. The verdict therefore travels back as the exit status. Other values come from
    // runUnprivileged itself: 126 when the rights could not be dropped, -1 when the child did not
    // end normally.
    const int outcome = test::runUnprivileged([&] {
        IniFile store;
        store.setPath(path);
        try {
            // There is no save() here: setValue itself has to raise, since it needs the existing
            // text before it can change it.
            store.setValue("User_Settings", "B", "2");
        } catch (const AppError& e) {
            return e.number() == kErrPermissionDenied ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(outcome, 0) << "1: the write did not raise, 2: it raised with another number";
    // The file is still write-only, so the mode must be restored before a test that is not run as
    // root can read it. This is an ASSERT because an unreadable file would come back as empty text
    // and make the comparison below misleading.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(test::readFile(path), before);
    // One entry means that the failed write left no temporary or backup file beside the settings.
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"settings.ini"}));
}

TEST(TypedSettings, AWriteBackThatCannotReadTheFileIsLoggedSilentlyAndChangesNothing) {
    TempDir home;
    const std::string before = "[User_Settings]\nDetailListSortColumn=4\n";
    const std::string path = writeUnreadableSettings(home, before);
    const int outcome = test::runUnprivileged([&] {
        test::MessageRecorder messages;
        // The session is built inside the child, so start-up as well as the write-back runs
        // without the right to read the settings file.
        AppSession session;
        if (!session.startUp({test::buildDir(), home.path()})) return 2;
        session.writeBackSettings();
        return messages.messages.empty() ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0) << "1: a message was shown, 2: the start-up failed";
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(test::readFile(path), before);
    const std::string log = test::readFile(home / "errorLog.txt");
    const std::string line = "70\tcannot read the settings file " + path + ": Permission denied\tfrmMain\tform_unload\t";
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. The error must be the first entry in the log, and whatever follows the last tab is not
    // compared.
    EXPECT_EQ(log.rfind(line, 0), 0u) << log;
}

TEST(TypedSettings, NoFileGivesEveryDefault) {
    TempDir dir;
    IniFile store;
    store.setPath(dir / "settings.ini");
    Settings settings;
    settings.load(store, dir.path());
    EXPECT_EQ(settings.databasePath, dir / "main.dat");
    EXPECT_TRUE(settings.lookUpOwners);
    EXPECT_TRUE(settings.getExtensionInfo);
    EXPECT_FALSE(settings.caseSensitiveExtensions);
    // Sort columns count from 0 in memory but from 1 in the file. The default 1 is therefore
    // stored as 2, as the write-back test shows for UserListSortColumn. Sort orders are stored
    // unshifted.
    EXPECT_EQ(settings.filesListSortColumn, 1);
    EXPECT_EQ(settings.filesListSortOrder, 1);
    EXPECT_EQ(settings.typesListSortColumn, 2);
    EXPECT_EQ(settings.typesListSortOrder, 1);
    EXPECT_EQ(settings.ownersListSortColumn, 1);
    EXPECT_EQ(settings.ownersListSortOrder, 1);
    EXPECT_FALSE(settings.oneFileSystem);
    EXPECT_TRUE(settings.excludePatterns.empty());
    EXPECT_FALSE(settings.showDiskUsage);
}

TEST(TypedSettings, ScanRulesLoadFromTheApplicationSection) {
    TempDir dir;
    // The file holds the patterns on one line. There a backslash followed by n separates two
    // patterns, a doubled backslash stands for one, and the backslash before the star is kept as
    // it is. The two separators in a row enclose an empty pattern, which is dropped, so three
    // patterns remain.
    writeFile(dir / "settings.ini",
              "[Application_Settings]\noneFileSystem=1\n"
              "excludePatterns=*.tmp\\n/home/*/.cache\\n\\nname with \\\\n and \\* star\n");
    IniFile store;
    store.setPath(dir / "settings.ini");
    Settings settings;
    settings.load(store, dir.path());
    EXPECT_TRUE(settings.oneFileSystem);
    EXPECT_EQ(settings.excludePatterns,
              (std::vector<std::string>{"*.tmp", "/home/*/.cache", "name with \\n and \\* star"}));
}

TEST(TypedSettings, LinesSurviveTheirOneValueForm) {
    // The backslash cases are the ones that could be misread. The line that begins with a real
    // backslash and an n must not come back as a line break, and a backslash at the end of a line
    // must not merge with the separator after it.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"*.o"},
        {"*.tmp", "/srv/*/cache"},
        {"back\\slash", "\\n literally", "trailing\\"},
        {"\\\\two"},
    };
    for (const auto& lines : cases) {
        const std::string stored = linesToSetting(lines);
        // A value in the settings file ends with its line, so a raw line break in the stored form
        // would cut the list short.
        EXPECT_EQ(stored.find('\n'), std::string::npos) << stored;
        EXPECT_EQ(settingToLines(stored), lines) << stored;
    }
    // Empty lines are the exception to the round trip: they vanish, so {"a", "", "b"} returns as
    // two lines.
    EXPECT_EQ(settingToLines(linesToSetting({"a", "", "b"})), (std::vector<std::string>{"a", "b"}));
}

TEST(TypedSettings, UnconvertibleValuesFallBackToTheirDefaults) {
    TempDir dir;
    // Each value is judged alone. DetailListSortColumn=abc falls back to 1, yet the order next to
    // it is still read as 0. The number 99999 is well formed but does not fit 16 bits, so it gives
    // the default too.
    writeFile(dir / "settings.ini",
              "[application_settings]\ngetOwnerInfo=maybe\ncaseSensitiveExtensions=True\n"
              "[user_settings]\nDetailListSortColumn=abc\nDetailListSortOrder=0\nUserListSortColumn=99999\n");
    IniFile store;
    store.setPath(dir / "settings.ini");
    Settings settings;
    settings.load(store, dir.path());
    EXPECT_TRUE(settings.lookUpOwners);
    EXPECT_TRUE(settings.caseSensitiveExtensions);
    EXPECT_EQ(settings.filesListSortColumn, 1);
    EXPECT_EQ(settings.filesListSortOrder, 0);
    EXPECT_EQ(settings.ownersListSortColumn, 1);
}

TEST(TypedSettings, ConversionRules) {
    // For the values that convert, the default passed in is the opposite of the expected result,
    // so returning the default cannot pass by accident. Only the empty text is meant to yield its
    // default.
    EXPECT_FALSE(settingToBool("0", true));
    EXPECT_TRUE(settingToBool("1", false));
    EXPECT_TRUE(settingToBool("-1", false));
    EXPECT_TRUE(settingToBool("TRUE", false));
    EXPECT_FALSE(settingToBool("false", true));
    EXPECT_TRUE(settingToBool("", true));
    EXPECT_EQ(settingToInt16("3", 0), 3);
    EXPECT_EQ(settingToInt16("-2", 0), -2);
    // The largest 16-bit value is 32767, so this is the first number out of range. It gives the
    // default instead of wrapping to -32768, and 2.5 below is refused, not cut to 2.
    EXPECT_EQ(settingToInt16("32768", 7), 7);
    EXPECT_EQ(settingToInt16("2.5", 7), 7);
}

TEST(TypedSettings, WriteBackThenReloadKeepsTheChangedValues) {
    TempDir dir;
    IniFile store;
    store.setPath(dir / "settings.ini");
    Settings settings;
    // Loading first fills the fields this test leaves alone with their defaults, and those are
    // written back as well.
    settings.load(store, dir.path());
    settings.lookUpOwners = false;
    settings.filesListSortColumn = 3;
    settings.filesListSortOrder = 0;
    settings.typesListSortColumn = 0;
    settings.ownersListSortOrder = 0;
    settings.treeColumnWidth = 420;
    settings.caseSensitiveExtensions = true;  // not written back
    settings.oneFileSystem = true;
    settings.showDiskUsage = true;
    settings.excludePatterns = {"*.tmp", "/home/*/.cache", "back\\slash"};
    // No save() follows, so saveOnExit must bring the file up to date by itself.
    settings.saveOnExit(store);

    const std::string text = test::readFile(dir / "settings.ini");
    // The six lines are matched as one block, which fixes their order too. Column 3 is stored as 4
    // and column 0 as 1, and the untouched owners column 1 appears as 2.
    EXPECT_NE(text.find("[User_Settings]\nDetailListSortColumn=4\nDetailListSortOrder=0\n"
                        "FileTypeListSortColumn=1\nFileTypeListSortOrder=1\nUserListSortColumn=2\n"
                        "UserListSortOrder=0\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[Application_Settings]\ngetOwnerInfo=0\noneFileSystem=1\nshowDiskUsage=1\n"
                        "excludePatterns=*.tmp\\n/home/*/.cache\\nback\\\\slash\n"),
              std::string::npos)
        << text;

    // A second object is loaded so that the values must come through the store and not from fields
    // still set in the first one.
    Settings reloaded;
    reloaded.load(store, dir.path());
    EXPECT_FALSE(reloaded.lookUpOwners);
    EXPECT_EQ(reloaded.filesListSortColumn, 3);
    EXPECT_EQ(reloaded.filesListSortOrder, 0);
    EXPECT_EQ(reloaded.typesListSortColumn, 0);
    EXPECT_EQ(reloaded.ownersListSortOrder, 0);
    EXPECT_EQ(reloaded.treeColumnWidth, 420);
    // It was true when the settings were saved, so false shows that the reload found nothing
    // stored and took the default.
    EXPECT_FALSE(reloaded.caseSensitiveExtensions);
    EXPECT_TRUE(reloaded.oneFileSystem);
    EXPECT_TRUE(reloaded.showDiskUsage);
    EXPECT_EQ(reloaded.excludePatterns, settings.excludePatterns);
}

}  // namespace
}  // namespace quarrion
