// Scan databases made to harm: every command that reads one (reports,
// export-ncdu, compare) and the window's load end within seconds, and a file
// they cannot serve is refused with one line saying what is malformed.
#include "cli/command_line.h"
#include "store/database.h"
#include "store/database_transfer.h"
#include "store/scan_database.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace quarrion {
namespace {

using test::TempDir;

// Longer than any of these commands takes on a sound file of this size.
constexpr const char* kSecondsAllowed = "20";
constexpr int kKilled = 128 + 9;

class CraftedDatabase : public test::CommandLineTest {
protected:
    // A copy of the template with sql run in it.
    std::string crafted(const std::string& name, const std::string& sql) {
        const std::string path = work / name;
        std::filesystem::copy_file(test::buildDir() + "001.dat", path);
        Database db;
        db.open(path);
        db.execute(sql);
        return path;
    }

    // The command run under a watch that kills it after kSecondsAllowed.
    test::ProcessResult boundedRun(std::vector<std::string> args) const {
        args.insert(args.begin(), {"/usr/bin/timeout", "-s", "KILL", kSecondsAllowed, test::buildDir() + "quarrion", "--home",
                                   home.path()});
        return test::runProcess(args);
    }

    // The folders /data/, /data/a/ and /data/a/b/, and a second row of the
    // path /data/a/ (split after another drive, so the unique key holds)
    // that names /data/a/b/ as its folder: a/ is made the child of a/b/.
    std::string cycleDatabase() {
        return crafted("cycle.db",
                       "INSERT INTO details (drive, fullPath, fileName, size, parentFolder, isFolder, "
                       "scanCompleteTime) VALUES "
                       "('/', 'data/', 'data/', 5, '/', 1, 1), ('/', 'data/f', 'f', 5, '/data/', 0, NULL), "
                       "('/', 'data/a/', 'a/', 0, '/data/', 1, 1), ('/', 'data/a/b/', 'b/', 0, '/data/a/', 1, 1), "
                       "('/data/', 'a/', 'a/', 0, '/data/a/b/', 1, 1)");
    }

    // details is a view over a recursive query that never ends.
    std::string endlessViewDatabase(const std::string& table) {
        const std::string endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) ";
        const std::string view =
            table == "details"
                ? "CREATE VIEW details AS " + endless +
                      "SELECT i AS idx, '/' AS drive, 'd' || i || '/' AS fullPath, 'd/' || i AS folder, "
                      "'d' || i || '/' AS fileName, NULL AS extension, 'File Folder' AS description, i AS size, "
                      "NULL AS dateAccessed, NULL AS dateModified, NULL AS owner, NULL AS dateInserted, "
                      "'/' AS parentFolder, 1 AS isFolder, 1 AS scanCompleteTime, i AS allocatedSize FROM n"
                : "CREATE VIEW nodes AS " + endless +
                      "SELECT i AS nodeIndex, 'k' || i AS nodeKey, 0 AS expanded, 0 AS selected, -1 AS parentIndex, "
                      "'t' AS nodeText, '' AS nodeTag, NULL AS parentKey FROM n";
        return crafted(table + "-view.db", "INSERT INTO details (drive, fullPath, fileName, size, parentFolder, "
                                           "isFolder) VALUES ('/', 'data/', 'data/', 0, '/', 1); DROP TABLE " +
                                               table + "; " + view);
    }

    // A folder whose path is 32 MiB long, written past the length every
    // connection of the program keeps to.
    std::string endlessPathDatabase() {
        const std::string path = work / "long-path.db";
        std::filesystem::copy_file(test::buildDir() + "001.dat", path);
        Database db;
        db.open(path);
        sqlite3_limit(db.handle(), SQLITE_LIMIT_LENGTH, 1 << 30);
        db.execute("INSERT INTO details (drive, fullPath, fileName, size, parentFolder, isFolder, scanCompleteTime) "
                   "VALUES ('/', 'data/', 'data/', 5, '/', 1, 1), "
                   "('/', 'data/' || replace(hex(zeroblob(16 << 20)), '0', 'p') || '/', 'p/', 5, '/data/', 1, 1)");
        return path;
    }

    // A sound scan to compare with.
    std::string soundDatabase() {
        return crafted("sound.db", "INSERT INTO details (drive, fullPath, fileName, size, parentFolder, isFolder, "
                                   "scanCompleteTime) VALUES ('/', 'data/', 'data/', 5, '/', 1, 1), "
                                   "('/', 'data/f', 'f', 5, '/data/', 0, NULL)");
    }

    TempDir work;
};

TEST_F(CraftedDatabase, EveryCommandEndsWithinSecondsAndAMalformedFileIsRefusedInOneLine) {
    const std::string cycle = cycleDatabase();
    const std::string view = endlessViewDatabase("details");
    const std::string sound = soundDatabase();
    const std::string out = work / "out";
    const std::string isView = ": its \"details\" is a view, not a table\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* failure;  // the one line said; null when the command may succeed
    };
    const std::string viewLine = "quarrion: cannot read " + view + isView;
    const std::string longPath = endlessPathDatabase();
    const Case cases[] = {
        {"an HTML report of an endless path", {"report", "html", "--db", longPath, "-o", out + ".html"},
         "string or blob too big"},
        {"an XML report of an endless path", {"report", "xml", "--db", longPath, "-o", out + ".xml"},
         "string or blob too big"},
        {"export-ncdu of an endless path", {"export-ncdu", "--db", longPath, "-o", out + ".json"},
         "string or blob too big"},
        {"compare with an endless path", {"compare", sound, longPath, "-o", out + ".csv"}, nullptr},
        {"export-ncdu of a loop of folders", {"export-ncdu", "--db", cycle, "-o", out + ".json"},
         "the database is malformed: its row of /data/a/ names /data/a/b/ as its folder"},
        {"an XML report of a loop of folders", {"report", "xml", "--db", cycle, "-o", out + ".xml"}, nullptr},
        {"a CSV report of a loop of folders", {"report", "csv", "--detailed", "--db", cycle, "-o", out + ".csv"},
         nullptr},
        {"compare with a loop of folders", {"compare", sound, cycle, "-o", out + ".csv"}, nullptr},
        {"export-ncdu of a view", {"export-ncdu", "--db", view, "-o", out + ".json"}, viewLine.c_str()},
        {"an HTML report of a view", {"report", "html", "--db", view, "-o", out + ".html"}, viewLine.c_str()},
        {"an XML report of a view", {"report", "xml", "--db", view, "-o", out + ".xml"}, viewLine.c_str()},
        {"a workbook of a view", {"report", "xlsx", "--db", view, "-o", out + ".xlsx"}, viewLine.c_str()},
        {"compare with a view as the newer scan", {"compare", sound, view, "-o", out + ".csv"}, viewLine.c_str()},
        {"compare with a view as the older scan", {"compare", view, sound, "-o", out + ".html"}, viewLine.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = boundedRun(c.args);
        ASSERT_NE(result.status, kKilled) << "still running after " << kSecondsAllowed << " seconds";
        if (!c.failure) continue;
        EXPECT_EQ(result.status, kExitFailure) << result.err;
        EXPECT_NE(result.err.find(c.failure), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    }
}

TEST_F(CraftedDatabase, TheWindowsLoadOfAViewEndsWithinSecondsAndKeepsTheCurrentRows) {
    const std::string sound = soundDatabase();
    for (const char* table : {"details", "nodes"}) {
        SCOPED_TRACE(table);
        const std::string view = endlessViewDatabase(table);
        // In a child of its own, which an alarm ends when the load does not.
        const pid_t child = fork();
        if (child == 0) {
            alarm(20);
            ScanDatabase current;
            current.recreate(test::buildDir() + "001.dat", work / (std::string("current-") + table + ".dat"));
            loadScanDatabaseFile(current.db(), sound);
            std::string reason;
            try {
                loadScanDatabaseFile(current.db(), view);
            } catch (const DatabaseLoadError& e) {
                reason = e.what();
            }
            const bool kept = valueInt(current.db().scalar("SELECT count(*) FROM details")) == 2;
            _exit(reason == std::string("its \"") + table + "\" is a view, not a table" && kept ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (the alarm: still loading)";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "refused with the reason, the current rows kept";
    }
}

}  // namespace
}  // namespace quarrion
