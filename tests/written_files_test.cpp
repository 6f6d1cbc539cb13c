// How every writer puts a file in place: a new file under a name nobody can
// guess, beside the target, renamed over it; scan databases private, reports
// and settings as the umask gives; leftovers of killed processes removed.
#include "export/report_file.h"
#include "platform/file_system.h"
#include "platform/temporary_file.h"
#include "session/app_session.h"
#include "settings/ini_file.h"
#include "store/database_transfer.h"
#include "store/scan_database.h"
#include "test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <regex>

namespace quarrion {
namespace {

using test::TempDir;

// One way the program writes a file at target.
struct Writer {
    const char* name;
    // Has to leave the finished file at target and close everything it opened before it returns,
    // because the tests list the folder straight afterwards.
    std::function<void(const std::string& target)> write;
    // Permission bits the target must end with when the umask is 022: 0666 less 022 gives 0644,
    // while a private 0600 loses nothing to that umask.
    mode_t modeUnderUmask022;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name;
// without it the message would show the raw bytes of the struct.
void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

std::string templatePath() { return test::buildDir() + "001.dat"; }

// Each entry becomes one run of every WrittenFile test. The names go into the test names, so they
// must be unique and hold only letters, digits or underscores.
std::vector<Writer> writers() {
    return {
        {"CopyFileReplacing",
         [](const std::string& target) { copyFileReplacing(templatePath(), target, kUmaskFileMode); }, 0644},
        {"SettingsStore",
         [](const std::string& target) {
             IniFile store;
             store.setPath(target);
             store.setValue("User_Settings", "DetailListSortColumn", "3");
             store.save();
         },
         0644},
        {"ReportFile",
         [](const std::string& target) {
             ReportFile file(target);
             file.writeLine("report");
             file.commit();
         },
         0644},
        {"ScanDatabase",
         [](const std::string& target) {
             ScanDatabase database;
             database.recreate(templatePath(), target);
         },
         0600},
        {"DatabaseExport",
         [](const std::string& target) {
             // The source database gets a folder of its own, so that it never shows up in the
             // listing of the target's folder. It is declared before the database so that it is
             // destroyed after it.
             TempDir scratch;
             ScanDatabase database;
             database.recreate(templatePath(), scratch / "main.dat");
             copyDatabaseTo(database.db(), target);
         },
         0600},
    };
}

class WrittenFile : public ::testing::TestWithParam<Writer> {
protected:
    // dir holds only what a test plants and what the writer makes, so its whole listing can be
    // compared; files that must stay out of that listing go to elsewhere.
    TempDir dir, elsewhere;
};

// Names a writer of this process might once have used for its temporary.
std::vector<std::string> predictableNames(const std::string& target) {
    // Eleven names in all; for process 4242 they are target.partial and target.partial-4242-0 to
    // target.partial-4242-9. One digit is not the six-character ending of a real temporary, so the
    // sweep of leftovers does not take them either.
    std::vector<std::string> names = {target + ".partial"};
    for (int serial = 0; serial < 10; ++serial)
        names.push_back(target + ".partial-" + std::to_string(getpid()) + "-" + std::to_string(serial));
    return names;
}

TEST_P(WrittenFile, NeverWritesThroughALinkPlantedAtAPredictableName) {
    const std::string target = dir / "target";
    const std::string victim = elsewhere / "victim";
    test::writeFile(victim, "not yours");
    const auto planted = predictableNames(target);
    // A writer that opened one of these names for writing without insisting on a new file would
    // follow the link and overwrite the victim.
    for (const std::string& name : planted) ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);

    GetParam().write(target);

    EXPECT_EQ(test::readFile(victim), "not yours");
    struct stat info {};
    // lstat does not follow links, so a planted link renamed onto the target would be seen as a
    // link and not as the regular file behind it.
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_GT(info.st_size, 0);
    // The links stay as they were and no temporary is left.
    auto expected = std::vector<std::string>{"target"};
    // path() ends in "/", so cutting off its length leaves the bare name, as folderEntries gives
    // it.
    for (const std::string& name : planted) expected.push_back(name.substr(dir.path().size()));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::folderEntries(dir.path()), expected);
}

TEST_P(WrittenFile, ScanDatabasesArePrivateAndOtherFilesFollowTheUmask) {
    // The umask belongs to the whole process. It is fixed here so that the result does not depend
    // on the caller's, and put back before the assertions, since a failing ASSERT leaves the test
    // at once.
    const mode_t previous = umask(022);
    GetParam().write(dir / "target");
    umask(previous);
    struct stat info {};
    ASSERT_EQ(stat((dir / "target").c_str(), &info), 0);
    // The mask drops the file type and keeps the permission, set-id and sticky bits: a regular
    // file's 0100644 becomes 0644.
    EXPECT_EQ(info.st_mode & 07777, GetParam().modeUnderUmask022);
}

// The id of a process that has run and ended.
pid_t endedProcess() {
    const pid_t pid = fork();
    // _exit skips the exit handlers and the flushing of stdio buffers, so the child does not print
    // the parent's pending test output a second time.
    if (pid == 0) _exit(0);
    // Until it is reaped, the ended child stays in the process table as a zombie and its id would
    // still look like that of an existing process.
    waitpid(pid, nullptr, 0);
    return pid;
}

TEST_P(WrittenFile, SweepsTheLeftoverOfAKilledWriterFromTheFolder) {
    const std::string leftover = dir / ("target.partial-" + std::to_string(endedProcess()) + "-Qx7b2k");
    test::writeFile(leftover, "left by kill -9");
    // Nothing here calls removeLeftoverTemporaries: writing the target has to sweep the leftovers
    // of that same target by itself.
    GetParam().write(dir / "target");
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"target"}));
}

// Covers every TEST_P of WrittenFile, also the one further down, because GoogleTest expands the
// parameters only once all tests are registered.
INSTANTIATE_TEST_SUITE_P(Writers, WrittenFile, ::testing::ValuesIn(writers()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TemporaryFile, IsNamedForItsTargetAndProcessInTheTargetsFolder) {
    TempDir dir;
    // The folder's path goes into the pattern literally: each character special to a regex gets a
    // backslash before it ($& is the matched text), so /tmp/a.b/ becomes /tmp/a\.b/.
    const std::regex form(std::regex_replace(dir.path(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "report\\.csv\\.partial-" + std::to_string(getpid()) + "-[A-Za-z0-9]{6}");
    // Both are alive at once for the same target, so the process id alone cannot tell them apart;
    // the random ending must.
    TemporaryFile first(dir / "report.csv", kUmaskFileMode), second(dir / "report.csv", kUmaskFileMode);
    EXPECT_TRUE(std::regex_match(first.path(), form)) << first.path();
    EXPECT_TRUE(std::regex_match(second.path(), form)) << second.path();
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(temporaryNameProcess(first.path().substr(dir.path().size())), getpid());

    // A target without a folder part must give a temporary without one too; rfind from position 0
    // only matches at the start of the name.
    TemporaryFile bare("relative-name", kUmaskFileMode);
    EXPECT_EQ(bare.path().rfind("relative-name.partial-", 0), 0u) << bare.path();
}

TEST(TemporaryFile, ANameTooLongForTheSuffixIsShortenedAndStillCommits) {
    TempDir dir;
    // 250 bytes fit the usual limit of 255 for a name, but the suffix adds 16 bytes plus the
    // digits of the process id, at least 267 in all.
    const std::string target = dir / std::string(250, 'n');
    TemporaryFile file(target, kUmaskFileMode);
    // Only as much of the target's name is cut as needed, so the temporary's name fills the limit
    // exactly. The commit below still goes to the full 250-byte name.
    EXPECT_EQ(file.path().substr(dir.path().size()).size(), size_t{NAME_MAX});
    file.write("whole");
    file.commit();
    EXPECT_EQ(test::readFile(target), "whole");
    EXPECT_EQ(test::folderEntries(dir.path()).size(), 1u);
}

TEST(TemporaryFile, AnUncommittedFileGoesAndTheTargetStaysAsItWas) {
    TempDir dir;
    test::writeFile(dir / "target", "before");
    {
        // The inner scope ends without a commit, so the destructor has removed the temporary
        // before the checks look at the folder.
        TemporaryFile file(dir / "target", kUmaskFileMode);
        file.write("half");
    }
    EXPECT_EQ(test::readFile(dir / "target"), "before");
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"target"}));
}

// A swap puts the new file in place as a rename would: over a regular file
// (whose other links keep the old content), over nothing, over a link (which
// goes, its destination untouched), and never over a folder.
TEST(TemporaryFile, ACommitBySwapReplacesTheTargetAsARenameWould) {
    struct Case {
        const char* name;
        // Returns void because the ASSERT macros need that; a failing one leaves only this
        // function, not the test that called it.
        std::function<void(const TempDir&)> prepare;
        bool replaces;
        const char* stillOld;  // a file that must keep the old content, if any
    };
    const std::vector<Case> cases = {
        {"no target", [](const TempDir&) {}, true, nullptr},
        {"a regular file with a second link",
         [](const TempDir& dir) {
             // Both names share one inode. Writing into the target in place would change "other"
             // as well, so its old content shows that the target became a new file.
             test::writeFile(dir / "target", "old");
             ASSERT_EQ(link((dir / "target").c_str(), (dir / "other").c_str()), 0);
         },
         true, "other"},
        {"a link",
         [](const TempDir& dir) {
             test::writeFile(dir / "victim", "old");
             ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "target").c_str()), 0);
         },
         true, "victim"},
        {"a folder", [](const TempDir& dir) { ASSERT_EQ(mkdir((dir / "target").c_str(), 0700), 0); }, false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.prepare(dir);
        const std::vector<std::string> before = test::folderEntries(dir.path());
        {
            // In the folder case the commit throws and the temporary is still there; leaving this
            // scope removes it before the listing is taken.
            TemporaryFile file(dir / "target", kPrivateFileMode);
            file.write("new");
            if (c.replaces) {
                file.commitBySwap();
            } else {
                EXPECT_THROW(file.commitBySwap(), AppError);
            }
        }
        struct stat info {};
        ASSERT_EQ(lstat((dir / "target").c_str(), &info), 0);
        if (c.replaces) {
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_EQ(test::readFile(dir / "target"), "new");
        } else {
            EXPECT_TRUE(S_ISDIR(info.st_mode));
        }
        // A replaced target keeps its name, so the listing stays as it was; only the case that
        // began with an empty folder gains "target". An old file left behind under the temporary's
        // name after the swap would show here.
        std::vector<std::string> expected = before;
        if (before.empty()) expected = {"target"};
        EXPECT_EQ(test::folderEntries(dir.path()), expected);
        if (c.stillOld) {
            EXPECT_EQ(test::readFile(dir / c.stillOld), "old");
        }
    }
}

// ---- leftovers ----------------------------------------------------------------

TEST(TemporaryName, OnlyTheExactFormNamesAProcess) {
    struct Case {
        const char* name;
        // 0 stands for a name that is not of the temporaries' form.
        pid_t process;
    };
    // The last ".partial-" counts, so the second name gives 77 and not 1. Exactly six letters or
    // digits must follow the process id, then at most one of -journal, -wal and -shm. The id may
    // not be missing, zero, written with a leading zero or too large for a pid_t (99999999999 is
    // past 2147483647), and some target name must come before ".partial-".
    for (const Case& c : std::vector<Case>{{"main.dat.partial-4242-Qx7b2k", 4242},
                                           {"a.partial-1.partial-77-abcdef", 77},
                                           {"main.dat.partial-4242-Qx7b2k-journal", 4242},
                                           {"main.dat.partial-4242-Qx7b2k-wal", 4242},
                                           {"main.dat.partial-4242-Qx7b2k-shm", 4242},
                                           {"main.dat.partial-4242-Qx7b2k-wal-shm", 0},
                                           {"main.dat.partial-4242-Qx7b2k-old", 0},
                                           {"main.dat.partial-XXXXXX", 0},
                                           {"main.dat.partial-4242-Qx7b2", 0},
                                           {"main.dat.partial-4242-Qx7b2kk", 0},
                                           {"main.dat.partial-4242-Qx7b2_", 0},
                                           {"main.dat.partial--Qx7b2k", 0},
                                           {"main.dat.partial-0-Qx7b2k", 0},
                                           {"main.dat.partial-042-Qx7b2k", 0},
                                           {"main.dat.partial-99999999999-Qx7b2k", 0},
                                           {".partial-4242-Qx7b2k", 0},
                                           {"main.dat.partial", 0},
                                           {"main.dat", 0}})
        EXPECT_EQ(temporaryNameProcess(c.name), c.process) << c.name;
}

TEST(Leftovers, OnlyOurFilesOfProcessesThatNoLongerRunAreRemoved) {
    TempDir dir, elsewhere;
    const std::string ended = std::to_string(endedProcess());
    // The parent serves as another process that is still running; the files of this very process
    // must stay as well.
    const std::string running = std::to_string(getppid());
    const std::string mine = std::to_string(getpid());
    test::writeFile(elsewhere / "victim", "keep");
    // The last one is a temporary whose target was itself a temporary of main.dat: it goes too,
    // although its direct target is not in the list of names passed below.
    const std::vector<std::string> removed = {"main.dat.partial-" + ended + "-Qx7b2k",
                                              "main.dat.partial-" + ended + "-Qx7b2k-wal",
                                              "main.dat.partial-" + ended + "-Qx7b2k-shm",
                                              "settings.ini.partial-" + ended + "-000000",
                                              "main.dat.partial-" + ended + "-Qx7b2k.partial-" + ended + "-abcdef"};
    // Each differs from a removable name in one respect: its process runs, its ending is not of
    // the form, or its target is not listed. settings.ini.old only begins like a listed name.
    // main.dat is the target itself.
    const std::vector<std::string> kept = {"main.dat.partial-" + running + "-Qx7b2k",
                                           "main.dat.partial-" + mine + "-Qx7b2k",
                                           "main.dat.partial-XXXXXX",
                                           "main.dat.partial-" + ended + "-Qx7b2k.bak",
                                           "notes.partial-" + ended + "-abc",
                                           "thesis.odt.partial-" + ended + "-abcdef",
                                           "settings.ini.old.partial-" + ended + "-abcdef",
                                           "main.dat"};
    for (const auto& name : removed) test::writeFile(dir / name, "x");
    for (const auto& name : kept) test::writeFile(dir / name, "x");
    const std::string link = "link.partial-" + ended + "-Qx7b2k";
    const std::string folder = "folder.partial-" + ended + "-Qx7b2k";
    // The link and the folder have a fitting name, an ended process and a listed target, so only
    // their not being regular files keeps them.
    ASSERT_EQ(symlink((elsewhere / "victim").c_str(), (dir / link).c_str()), 0);
    test::makeDir(dir / folder);

    removeLeftoverTemporaries(dir.path(), {"main.dat", "settings.ini", "link", "folder"});

    auto expected = kept;
    expected.push_back(link);
    expected.push_back(folder);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::folderEntries(dir.path()), expected);
    EXPECT_EQ(test::readFile(elsewhere / "victim"), "keep");
}

// A user's file that only looks like a temporary, beside every writer's
// output: only the writer's own temporaries are its to remove.
TEST_P(WrittenFile, LeavesAnUnrelatedFileOfTheTemporariesFormBesideIt) {
    const std::string ended = std::to_string(endedProcess());
    // "targets" begins with the writer's own "target", so a sweep that compared only the start of
    // the names would take it.
    const std::vector<std::string> unrelated = {"thesis.odt.partial-" + ended + "-abcdef",
                                                "thesis.odt.partial-" + ended + "-abcdef-journal",
                                                "targets.partial-" + ended + "-abcdef"};
    for (const std::string& name : unrelated) test::writeFile(dir / name, "the user's own");
    GetParam().write(dir / "target");
    std::vector<std::string> expected = unrelated;
    expected.push_back("target");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::folderEntries(dir.path()), expected);
}

TEST(Leftovers, AnotherUsersFileStays) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempDir dir;
    const std::string name = dir / ("main.dat.partial-" + std::to_string(endedProcess()) + "-Qx7b2k");
    test::writeFile(name, "theirs");
    // Name, process and target all fit, so the owner is the only thing that keeps this file.
    ASSERT_EQ(chown(name.c_str(), test::unprivilegedUid(), test::unprivilegedUid()), 0);
    removeLeftoverTemporaries(dir.path(), {"main.dat"});
    EXPECT_TRUE(fileExists(name));
}

TEST(Leftovers, StartUpRemovesThoseBesideTheProgramsWritableFiles) {
    // The database lives apart from the settings, so start-up has to follow databasePath to find
    // the second folder to sweep.
    TempDir home, databases;
    // Declared before the session, so it is still there to take messages while the session is
    // destroyed.
    test::MessageRecorder messages;
    // "/" binds tighter than "+", so the database's path, with the newline at its end, is put
    // together first and then appended to the key.
    test::writeFile(home / "settings.ini", "[APPLICATION_SETTINGS]\ndatabasePath=" + databases / "scan.dat\n");
    const std::string ended = std::to_string(endedProcess());
    for (const char* name : {"settings.ini", "errorLog.txt"})
        test::writeFile(home / (std::string(name) + ".partial-" + ended + "-Qx7b2k"), "left by kill -9");
    test::writeFile(databases / ("scan.dat.partial-" + ended + "-Qx7b2k"), "left by kill -9");
    AppSession session;
    ASSERT_TRUE(session.startUp({test::buildDir(), home.path()}));
    // The exact listing also fails if start-up leaves anything else here, such as an error log.
    EXPECT_EQ(test::folderEntries(home.path()), (std::vector<std::string>{"settings.ini"}));
    // Only leftovers are looked for here, not an exact listing: the session is still alive and its
    // database may have side files of its own.
    for (const std::string& name : test::folderEntries(databases.path()))
        EXPECT_EQ(name.find(".partial-"), std::string::npos) << name;
    EXPECT_TRUE(fileExists(databases / "scan.dat"));
}

}  // namespace
}  // namespace quarrion
