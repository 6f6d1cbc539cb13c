// The program's own files (settings.ini, errorLog.txt, the scan database and
// the files SQLite keeps beside it) are used only when they are regular
// files: a link or a FIFO planted at one of the names is said once and passed
// over, never followed, never waited on. Every planted node is made in a
// temporary folder and points into another one.
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/own_file.h"
#include "platform/temporary_file.h"
#include "session/app_session.h"
#include "settings/error_log.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "store/scan_database.h"
#include "store/sqlite_history_store.h"
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace quarrion {
namespace {

using test::TempDir;

// Runs body in a child process that the alarm ends after seconds, so that a
// read or write that blocks fails the test instead of hanging it; body's
// result, or -1 when it did not end by itself.
int withinSeconds(unsigned seconds, const std::function<int()>& body) {
    // The body runs in a copy of the process, so what it changes in memory and any failed check
    // inside it stay there; the result comes back as an exit status, which holds 0 to 255. _exit
    // skips exit handlers and the destructors of the test's objects, so the child does not remove
    // the temporary folders. When the alarm fires, SIGALRM kills the child, WIFEXITED is false and
    // the answer is -1.
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(seconds);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks at the node itself, so a link that was swapped for a regular file shows as a changed mode.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// What is planted at an own file's name.
struct Planted {
    const char* name;
    std::function<void(const std::string& at, const std::string& victim)> plant;
};

// ASSERT leaves just the lambda it stands in, so after a failed planting the failure is recorded
// and the test goes on. The FIFO has no process at its other end: a plain blocking open of it for
// reading or writing would wait.
std::vector<Planted> plantings() {
    return {
        {"a link to another file",
         [](const std::string& at, const std::string& victim) { ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0); }},
        {"a FIFO", [](const std::string& at, const std::string&) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
    };
}

// Readable settings with values that differ from the defaults the test expects: if the link were
// followed, owner lookup would be off and the database path would be /elsewhere/db, and the child
// would answer 3.
constexpr const char* kVictimText = "[Application_Settings]\ngetOwnerInfo=0\ndatabasePath=/elsewhere/db\n";

TEST(OwnFiles, APlantedSettingsFileGivesTheDefaultsIsSaidOnceAndIsNeverWritten) {
    for (const Planted& planted : plantings()) {
        SCOPED_TRACE(planted.name);
        TempDir home, elsewhere;
        const std::string victim = elsewhere / "secret";
        test::writeFile(victim, kVictimText);
        chmod(victim.c_str(), 0600);
        planted.plant(home / "settings.ini", victim);
        const mode_t before = modeOf(home / "settings.ini");
        const int outcome = withinSeconds(20, [&] {
            test::MessageRecorder messages;
            AppSession session;
            if (!session.startUp({test::buildDir(), home.path()})) return 2;
            if (!session.settings().lookUpOwners || session.settings().databasePath != home / "main.dat") return 3;
            // The change gives writeBackSettings something to store. Start-up and save both meet
            // the planted node, and the count of one below says that the second meeting adds no
            // message.
            session.settings().lookUpOwners = false;
            session.writeBackSettings();
            if (messages.errors.size() != 1) return 4;
            return messages.errors.front().find(home / "settings.ini") == std::string::npos ? 5 : 0;
        });
        EXPECT_EQ(outcome, 0) << "-1: blocked, 2: start-up failed, 3: read through it, 4: not said once, 5: unnamed";
        EXPECT_EQ(modeOf(home / "settings.ini"), before);
        EXPECT_EQ(test::readFile(victim), kVictimText);
        EXPECT_EQ(modeOf(victim) & 07777, 0600u);
    }
}

TEST(OwnFiles, ASettingsFileAboveTheLimitIsRefusedWithoutReadingIt) {
    TempDir home;
    const std::string path = home / "settings.ini";
    test::writeFile(path, "[Application_Settings]\ngetOwnerInfo=0\n");
    // 100 << 20 is 104857600 bytes. truncate adds a hole after the valid text, so getOwnerInfo=0
    // still stands at the start of the file; a lookup that answers the default "1" shows that it
    // was not used.
    ASSERT_EQ(truncate(path.c_str(), 100 << 20), 0);  // 100 MB, sparse
    test::MessageRecorder messages;
    IniFile store;
    store.setPath(path);
    EXPECT_EQ(store.value("Application_Settings", "getOwnerInfo", "1"), "1");
    EXPECT_EQ(store.value("Application_Settings", "other", "d"), "d");
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_NE(messages.errors.front().find("larger than"), std::string::npos) << messages.errors.front();
    // A value is stored that would have to be written, yet save has to leave the refused file
    // alone: its size is still 104857600 afterwards.
    store.setValue("Application_Settings", "getOwnerInfo", "0");
    store.save();
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 100 << 20);
}

TEST(OwnFiles, SettingsAreReadOnceAndWrittenOnceKeepingTheirPermissions) {
    TempDir home;
    const std::string path = home / "settings.ini";
    test::writeFile(path, "; mine\n[User_Settings]\nDetailListSortColumn=4\n");
    chmod(path.c_str(), 0600);
    IniFile store;
    store.setPath(path);
    Settings settings;
    settings.load(store, home.path());
    // The file counts columns from 1 and the setting from 0: 4 on disk is 3 here.
    EXPECT_EQ(settings.filesListSortColumn, 3);
    // Read once: a change on disk after the start is not seen.
    test::writeFile(path, "; mine\n[User_Settings]\nDetailListSortColumn=2\n");
    chmod(path.c_str(), 0600);
    EXPECT_EQ(store.value("User_Settings", "DetailListSortColumn", ""), "4");
    // Stored values wait for the one save.
    store.setValue("User_Settings", "DetailListSortColumn", "5");
    store.setValue("User_Settings", "TreeColumnWidth", "300");
    EXPECT_EQ(test::readFile(path), "; mine\n[User_Settings]\nDetailListSortColumn=2\n");
    // The save writes what was read at the start plus the stored values: the 2 put on disk
    // meanwhile gives way to 5, TreeColumnWidth joins its section, and the comment line stays.
    store.save();
    EXPECT_EQ(test::readFile(path), "; mine\n[User_Settings]\nDetailListSortColumn=5\nTreeColumnWidth=300\n");
    EXPECT_EQ(modeOf(path) & 07777, 0600u);
    EXPECT_EQ(test::folderEntries(home.path()), (std::vector<std::string>{"settings.ini"}));
}

TEST(OwnFiles, ARefusedSettingsWriteIsLogged) {
    TempDir home, databases;
    // Root passes permission checks, so the body runs as an unprivileged user, who is made owner
    // of the files. The log has to exist already, since the folder will refuse new names while an
    // existing file can still be written; the scan database gets a writable folder of its own.
    const uid_t user = test::unprivilegedUid();
    const std::string text =
        "[Application_Settings]\ndatabasePath=" + databases / "main.dat" + "\n[User_Settings]\nDetailListSortColumn=4\n";
    test::writeFile(home / "settings.ini", text);
    test::writeFile(home / "errorLog.txt", "");
    for (const std::string& path : {home / "settings.ini", home / "errorLog.txt", databases.path()})
        ASSERT_EQ(chown(path.c_str(), user, user), 0);
    // The home folder takes no new file: the settings' temporary cannot be made.
    ASSERT_EQ(chmod(home.path().c_str(), 0555), 0);
    const int outcome = test::runUnprivileged([&] {
        test::MessageRecorder messages;
        AppSession session;
        if (!session.startUp({test::buildDir(), home.path()})) return 2;
        session.settings().filesListSortColumn = 1;
        session.writeBackSettings();
        return messages.messages.empty() ? 0 : 1;
    });
    // The folder is made writable again before the checks, so that it can be emptied whatever they
    // find.
    chmod(home.path().c_str(), 0755);
    EXPECT_EQ(outcome, 0) << "1: a message was shown, 2: the start-up failed";
    EXPECT_EQ(test::readFile(home / "settings.ini"), text);
    const std::string log = test::readFile(home / "errorLog.txt");
    EXPECT_NE(log.find("\tcannot write the settings file " + home / "settings.ini" +
                       ": Permission denied\tfrmMain\tform_unload\t"),
              std::string::npos)
        << log;
}

TEST(OwnFiles, APlantedErrorLogIsSaidOnceAndNeitherFollowedNorWaitedOn) {
    for (const Planted& planted : plantings()) {
        SCOPED_TRACE(planted.name);
        TempDir home, elsewhere;
        const std::string victim = elsewhere / "victim";
        test::writeFile(victim, "not a log");
        planted.plant(home / "errorLog.txt", victim);
        const int outcome = withinSeconds(20, [&] {
            test::MessageRecorder messages;
            configureErrorLog(nullptr, home.path());
            logError(5, "first failure", "frmMain", "one");
            logError(5, "second failure", "frmMain", "two");
            test::resetErrorLog();
            // Each failure in its box, and the log's problem once.
            if (messages.errors.size() != 3) return 2;
            return messages.errors[1].find(home / "errorLog.txt") == std::string::npos ? 3 : 0;
        });
        EXPECT_EQ(outcome, 0) << "-1: blocked, 2: not said once, 3: the log not named";
        EXPECT_EQ(test::readFile(victim), "not a log");
    }
}

// Unlike a planted settings file, a planted scan database is removed without a message. The
// victim's unchanged text shows that the link went and not the file behind it; the empty details
// table shows that start-up ended with a working database.
TEST(OwnFiles, APlantedScanDatabaseOrCompanionIsRemovedAtTheStartAndNeverFollowed) {
    for (const char* name : {"main.dat", "main.dat-wal", "main.dat-shm", "main.dat-journal"})
        for (const Planted& planted : plantings()) {
            SCOPED_TRACE(std::string(name) + ": " + planted.name);
            TempDir home, elsewhere;
            const std::string victim = elsewhere / "victim";
            test::writeFile(victim, "not a database");
            planted.plant(home / name, victim);
            const int outcome = withinSeconds(20, [&] {
                test::MessageRecorder messages;
                AppSession session;
                if (!session.startUp({test::buildDir(), home.path()})) return 2;
                if (!messages.messages.empty()) return 3;
                return valueInt(session.database().db().scalar("SELECT count(*) FROM details")) == 0 ? 0 : 4;
            });
            EXPECT_EQ(outcome, 0) << "-1: blocked, 2: start-up failed, 3: a message, 4: rows";
            EXPECT_EQ(test::readFile(victim), "not a database");
            EXPECT_TRUE(S_ISREG(modeOf(home / "main.dat")));
        }
}

TEST(OwnFiles, AScanDatabaseOpenedInPlaceRefusesALinkOrFifoAtAnyOfItsNames) {
    for (const char* name : {"main.dat", "main.dat-wal", "main.dat-shm", "main.dat-journal"})
        for (const Planted& planted : plantings()) {
            SCOPED_TRACE(std::string(name) + ": " + planted.name);
            TempDir home, elsewhere;
            const std::string victim = elsewhere / "victim";
            // The victim is a copy of 001.dat, the same file that serves as main.dat in the
            // companion cases, so the refusal has to come from the kind of node and not from the
            // content. With a companion planted, main.dat is a regular file and the message has to
            // name the companion.
            copyFileReplacing(test::buildDir() + "001.dat", victim, kPrivateFileMode);
            if (std::string(name) != "main.dat")
                copyFileReplacing(test::buildDir() + "001.dat", home / "main.dat", kPrivateFileMode);
            planted.plant(home / name, victim);
            const std::string before = test::readFile(victim);
            ScanDatabase database;
            try {
                database.openExisting(home / "main.dat");
                ADD_FAILURE() << "opened";
            } catch (const AppError& error) {
                // ELOOP is what open gives for a link under O_NOFOLLOW; the FIFO's reason is
                // EINVAL. ownFileProblem supplies the text, so its wording is not fixed here.
                EXPECT_EQ(std::string(error.what()), "cannot open " + home / name + ": " + ownFileProblem(
                                                         std::string(planted.name) == "a FIFO" ? EINVAL : ELOOP));
            }
            EXPECT_EQ(test::readFile(victim), before);
        }
}

// The store may be created here, yet a planted node still has to stop the constructor. With a
// companion planted, history.db itself is absent, and the error has to name the companion.
TEST(OwnFiles, APlantedHistoryStoreOrCompanionIsRefusedAndNeverFollowed) {
    for (const char* name : {"history.db", "history.db-wal", "history.db-shm", "history.db-journal"})
        for (const Planted& planted : plantings()) {
            SCOPED_TRACE(std::string(name) + ": " + planted.name);
            TempDir home, elsewhere;
            const std::string victim = elsewhere / "victim";
            test::writeFile(victim, "not a store");
            planted.plant(home / name, victim);
            const int outcome = withinSeconds(20, [&] {
                try {
                    SqliteHistoryStore store(home / "history.db", /*create=*/true);
                } catch (const HistoryStoreError& error) {
                    return std::string(error.what()).find(home / name) == std::string::npos ? 2 : 0;
                }
                return 1;
            });
            EXPECT_EQ(outcome, 0) << "-1: blocked, 1: opened, 2: not named";
            EXPECT_EQ(test::readFile(victim), "not a store");
        }
}

}  // namespace
}  // namespace quarrion
