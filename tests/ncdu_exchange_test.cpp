// ncdu's JSON export format both ways, against the real ncdu: what
// `quarrion import-ncdu` makes of a file `ncdu -o` wrote, what ncdu reads back
// from `quarrion export-ncdu`, and the files that are refused.
#include "cli/command_line.h"
#include "exchange/ncdu_reader.h"
#include "store/database.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace quarrion {
namespace {

using test::TempDir;

// An absolute path, so PATH plays no part in which ncdu runs. SetUp checks that it can be executed
// before a test body starts.
constexpr const char* kNcdu = "/usr/bin/ncdu";

// The columns a scan and an import must agree on: everything but times,
// owners and when the rows were written.
constexpr const char* kRowColumns =
    "drive, fullPath, fileName, extension, description, size, parentFolder, isFolder, allocatedSize,"
    " scanCompleteTime IS NOT NULL";

// The tests compare databases as text: the static helpers turn each row into one string, so two
// databases, or a database and a list of literals, can be compared as vectors and a failure prints
// the rows that differ. The scan and ncdu helpers run as another user, which is why SetUp opens up
// the folders they touch.
class NcduExchange : public test::CommandLineTest {
protected:
    // A fatal assertion here keeps GoogleTest from running the test body, so a machine without
    // ncdu gives one clear failure per test.
    void SetUp() override {
        ASSERT_EQ(access(kNcdu, X_OK), 0) << "ncdu is missing: tools/setup installs it";
        // The unprivileged scans must reach the tree and write their files.
        chmod(tree.path().c_str(), 0755);
        // The other user creates new files in out and is given home with --home, so both need
        // write permission for everyone. chmod sets the mode exactly, whatever the umask is.
        chmod(out.path().c_str(), 0777);
        chmod(home.path().c_str(), 0777);
    }

    // Runs argv as the unprivileged user (so the locked folder is unreadable
    // even to a root test run); its exit status.
    int runUnprivileged(const std::vector<std::string>& argv) {
        // The test:: prefix is needed: inside this class the plain name finds the member function,
        // which takes an argument list and not a callable.
        return test::runUnprivileged([&] { return test::runProcess(argv).status; });
    }
    // Scans the whole tree into db with the fixture's own home. Options in extra come after --db,
    // so a test adds only what it varies, such as --no-owners or an exclude pattern.
    int scanUnprivileged(const std::string& db, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {test::buildDir() + "quarrion", "--home", home.path(), "scan", top(),
                                         "--db", db};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return runUnprivileged(argv);
    }
    // Has ncdu scan the tree straight into a JSON file. --ignore-config keeps settings on the
    // machine from changing the result, and -0 turns off the screen output during the scan.
    int ncduUnprivileged(const std::string& json, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {kNcdu, "--ignore-config", "-0", "-o", json};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The folder goes last, after any extra options. top() drops the final slash of
        // tree.path(), so both tools are given the same spelling of the folder.
        argv.push_back(top());
        return runUnprivileged(argv);
    }

    // The scanned folder as ncdu names it.
    std::string top() const { return tree.path().substr(0, tree.path().size() - 1); }

    // Each row of the query as one line of its values, in the given order.
    static std::vector<std::string> rows(const std::string& dbPath, const std::string& sql,
                                         const std::vector<Value>& params = {}) {
        // Each call opens its own read-only connection, so a query made for a comparison cannot
        // alter the database under test.
        Database db;
        db.openReadOnly(dbPath);
        std::vector<std::string> lines;
        RowCursor rs = db.query(sql, params);
        // The cursor is tested before the first row is read, so a query without results gives an
        // empty vector.
        for (; !rs.eof(); rs.next()) {
            std::string line;
            // Every value ends in a bar and NULL has its own text, so NULL and an empty string
            // stay apart. A row of a path, a size of 1 and 512 allocated bytes reads
            // "data/c|1|512|".
            for (int i = 0; i < rs.fieldCount(); ++i)
                line += (isNull(rs.field(i)) ? std::string("<null>") : valueText(rs.field(i))) + "|";
            lines.push_back(line);
        }
        return lines;
    }
    // Rows are ordered by idx and the vectors are compared position by position, so two databases
    // match only if their rows also come in the same order, not just if they hold the same set.
    static std::vector<std::string> detailRows(const std::string& dbPath, const std::string& columns = kRowColumns) {
        return rows(dbPath, "SELECT " + columns + " FROM details ORDER BY idx");
    }
    // The node numbers, parent numbers and keys are compared as stored. An import must therefore
    // number the tree exactly as a scan does; a tree of the same shape with other numbers fails.
    static std::vector<std::string> nodeRows(const std::string& dbPath) {
        return rows(dbPath,
                    "SELECT nodeIndex, nodeKey, expanded, selected, parentIndex, nodeText, nodeTag, parentKey "
                    "FROM nodes ORDER BY nodeIndex");
    }
    // Returns the single value of the query as an integer. It need not be a count: one test reads
    // a folder's size through it.
    static std::int64_t count(const std::string& dbPath, const std::string& sql) {
        Database db;
        db.openReadOnly(dbPath);
        return valueInt(db.scalar(sql));
    }

    // Odd bytes in names, a hard link across folders, special files, an
    // unreadable folder, an empty one and one left out by a pattern.
    void makeTree() {
        // Five bytes long, and the hard-link checks look for that size. The file with the DEL byte
        // in its name also has five bytes, so those checks filter by file name too.
        test::writeFile(tree / "a.txt", "hello");
        // Writing this file also brings sub and sub/deep into being, so it must come before the
        // hard link that is placed in sub.
        test::writeFile(tree / "sub/deep/big.bin", std::string(40960, 'x'));
        ASSERT_EQ(link((tree / "a.txt").c_str(), (tree / "sub/linked.txt").c_str()), 0);
        // These two bytes are not valid UTF-8 anywhere, so the name survives only if every stage
        // carries it as raw bytes.
        test::writeFile(tree / "odd\xff\xfe.name", "1");
        // A quote and a backslash both have to be escaped in a JSON string and unescaped again on
        // reading.
        test::writeFile(tree / "quo\"te\\back", "12");
        test::writeFile(tree / "tab\there\nnewline\x01", "123");
        // JSON requires an escape for 0x1f but not for DEL, 0x7f. The export test expects both to
        // be escaped.
        test::writeFile(tree / "del\x7f\x1f", "12345");
        // Valid UTF-8 beyond ASCII together with an extension in capitals, which reaches the
        // comparison through the extension column.
        test::writeFile(tree / "caf\xc3\xa9.TXT", "1234");
        test::makeDir(tree / "empty");
        test::writeFile(tree / "skipme/inside", "x");
        ASSERT_EQ(symlink("a.txt", (tree / "link").c_str()), 0);
        ASSERT_EQ(mkfifo((tree / "fifo").c_str(), 0644), 0);
        // The file is written before the folder loses its permissions; afterwards an ordinary user
        // could no longer create it.
        test::writeFile(tree / "locked/secret", "s");
        chmod((tree / "locked").c_str(), 0);
        // Gives the folders a fixed mode, so a strict umask cannot make more of them unreadable
        // than intended. The empty string stands for the tree itself, and locked is left out on
        // purpose.
        for (const char* folder : {"", "sub", "sub/deep", "empty", "skipme"})
            chmod((tree / folder).c_str(), 0755);
    }

    // What is scanned and what is produced live in separate folders, so writing a JSON file or a
    // database never changes the tree between two scans of it. It also lets tests list out to show
    // that nothing extra was left behind.
    TempDir tree, out;
};

// Two routes lead to the same database: ncdu's scan followed by an import, and a direct scan. The
// tree is not touched in between, so a difference in rows or nodes comes from the import, the scan
// or the format.
TEST_F(NcduExchange, AnImportOfNcdusScanGivesTheRowsAndTreeOfQuarrionsOwnScanWithoutTimesAndOwners) {
    makeTree();
    const std::string json = out / "tree.json", scanned = out / "scan.db", imported = out / "import.db";
    // Both tools get the same exclude pattern. ncdu still lists an entry left out by a pattern,
    // marked as excluded, and the import has to drop it, while a scan has no row for it to begin
    // with.
    ASSERT_EQ(ncduUnprivileged(json, {"--exclude", "skipme"}), 0);
    ASSERT_EQ(scanUnprivileged(scanned, {"--no-owners", "--exclude", "skipme"}), 0);
    const std::string written = test::readFile(json);
    // Checks on the input itself: without the unreadable folder and the raw bytes in ncdu's file,
    // the comparison below could pass without covering them.
    ASSERT_NE(written.find("\"read_error\":true"), std::string::npos) << "the locked folder is unreadable to ncdu";
    ASSERT_NE(written.find("odd\xff\xfe.name"), std::string::npos) << "ncdu writes the name's bytes as they are";

    const auto result = quarrion({"import-ncdu", json, "--db", imported});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // Nothing in an ordinary file deserves a remark, so even a harmless message on standard error
    // counts as a failure.
    EXPECT_EQ(result.err, "");
    // The columns compared include whether scanCompleteTime is set but not its value, since the
    // two databases are written at different moments.
    EXPECT_EQ(detailRows(imported), detailRows(scanned));
    EXPECT_EQ(nodeRows(imported), nodeRows(scanned));
    EXPECT_EQ(count(imported, "SELECT count(*) FROM details WHERE owner IS NOT NULL OR dateModified IS NOT NULL "
                              "OR dateAccessed IS NOT NULL"),
              0);
    // What the comparison covers.
    EXPECT_EQ(count(imported, "SELECT count(*) FROM details WHERE fileName = 'locked/' AND size = 0 "
                              "AND allocatedSize > 0 AND scanCompleteTime IS NOT NULL"),
              1)
        << "an unreadable folder: empty, its own blocks, marked";
    // a.txt and sub/linked.txt are two names of one file, so two rows have size 5, but only one
    // may carry the allocated blocks. A count of 2 would mean that the blocks are added twice to
    // the folders above.
    EXPECT_EQ(count(imported, "SELECT count(*) FROM details WHERE size = 5 AND allocatedSize > 0 "
                              "AND fileName IN ('a.txt', 'linked.txt')"),
              1)
        << "the hard link's blocks count once";
    EXPECT_EQ(count(imported, "SELECT count(*) FROM details WHERE fullPath LIKE '%skipme%'"), 0);
    struct stat mode {};
    // The database lists names from the whole tree, so it must be readable and writable by its
    // owner alone.
    ASSERT_EQ(stat(imported.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
}

TEST_F(NcduExchange, AnExtendedScanGivesModificationTimesAndOwnersToo) {
    makeTree();
    const std::string json = out / "tree.json", scanned = out / "scan.db", imported = out / "import.db";
    // -e makes ncdu write its extended fields, among them the owner and the modification time. The
    // scan gets --owners to match.
    ASSERT_EQ(ncduUnprivileged(json, {"-e", "--exclude", "skipme"}), 0);
    ASSERT_EQ(scanUnprivileged(scanned, {"--owners", "--exclude", "skipme"}), 0);
    const auto result = quarrion({"import-ncdu", json, "--db", imported});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // dateAccessed stays out of the comparison, because ncdu's extended fields have no access
    // time.
    const std::string columns = std::string(kRowColumns) + ", owner, dateModified";
    EXPECT_EQ(detailRows(imported, columns), detailRows(scanned, columns));
    // Two NULLs would compare as equal above, so this makes sure that every row really has an
    // owner and a modification time.
    EXPECT_EQ(count(imported, "SELECT count(*) FROM details WHERE owner IS NULL OR dateModified IS NULL"), 0);
}

TEST_F(NcduExchange, FoldersOfOtherFileSystemsLeftOutByNcduAreTheEmptyRowsOfAScanThatDoesNotEnterThem) {
    // An ordinary file beside the two mount points, so each run also has something on the tree's
    // own file system to record. The mount points are made before the fork and remain as plain
    // folders once the mounts are gone.
    test::writeFile(tree / "data.bin", std::string(3000, 'd'));
    test::makeDir(tree / "mnt");
    test::makeDir(tree / "kernel");
    // Staying on one file system (ncdu: "othfs"), and leaving out only the
    // kernel's file systems (ncdu: "kernfs"; a scan never enters them).
    struct Run {
        // Each run pairs the options that make both tools leave out the same folders. The name
        // keeps the output files apart: the first run gives one.json, one.db and later
        // one-import.db.
        std::vector<std::string> ncduOptions;
        std::vector<std::string> scanOptions;
        std::string name;
    };
    const Run runs[] = {{{"-x"}, {"-x"}, "one"}, {{"--exclude-kernfs"}, {}, "kernfs"}};
    // The mounts live in a mount namespace of the child's own, so tests that
    // read the system's mounts meanwhile never see them.
    constexpr int kCannotMount = 77;
    const pid_t child = fork();
    if (child == 0) {
        // The order matters. The child first leaves the shared mount namespace, then makes all
        // mounts private so that new ones do not spread back, and only then mounts. If any step is
        // not permitted, the special exit status tells the parent to skip the test.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", (tree / "mnt").c_str(), "tmpfs", 0, "size=4m") != 0 ||
            mount("proc", (tree / "kernel").c_str(), "proc", 0, nullptr) != 0)
            _exit(kCannotMount);
        // Written after the mount, so the bytes land in the tmpfs and not in the folder beneath
        // it. Only a tool that enters the tmpfs can see this file.
        test::writeFile(tree / "mnt/on-tmpfs.dat", std::string(20000, 'm'));
        // Both tools have to run inside the child, since no other process sees the mounts. They
        // run directly as the child's user, not through the unprivileged helpers.
        for (const Run& run : runs) {
            std::vector<std::string> ncdu = {kNcdu, "--ignore-config", "-0", "-o", out / (run.name + ".json")};
            ncdu.insert(ncdu.end(), run.ncduOptions.begin(), run.ncduOptions.end());
            ncdu.push_back(top());
            std::vector<std::string> scan = {test::buildDir() + "quarrion", "--home", home.path(), "scan", top(),
                                             "--no-owners", "--db", out / (run.name + ".db")};
            scan.insert(scan.end(), run.scanOptions.begin(), run.scanOptions.end());
            if (test::runProcess(ncdu).status != 0 || test::runProcess(scan).status != 0) _exit(1);
        }
        // _exit ends the child without running destructors or exit handlers. Otherwise it would go
        // on into the parent's share of the test and could remove the temporary folders the parent
        // still uses.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status means something only if the child ended normally, so this comes before the
    // status is read. A child killed by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    // Being unable to mount is no failure of the code under test, so this is checked before the
    // status is required to be 0.
    if (WEXITSTATUS(status) == kCannotMount) GTEST_SKIP() << "cannot mount here";
    ASSERT_EQ(WEXITSTATUS(status), 0) << "ncdu or the scan failed";
    // The mounts are gone with the child's namespace by now. The import works from the JSON alone,
    // and the files it needs lie in out, away from the mount points.
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        const std::string json = out / (run.name + ".json"), imported = out / (run.name + "-import.db");
        // Shows that ncdu did leave something out; otherwise both sides could agree without an
        // excluded folder in play.
        EXPECT_NE(test::readFile(json).find("\"excluded\""), std::string::npos);
        const auto result = quarrion({"import-ncdu", json, "--db", imported});
        ASSERT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(detailRows(imported), detailRows(out / (run.name + ".db")));
        // Holds for both runs: proc is another file system for -x and a kernel file system for
        // --exclude-kernfs. The folder keeps its row, with nothing counted for it.
        EXPECT_EQ(count(imported, "SELECT count(*) FROM details WHERE fileName = 'kernel/' AND size = 0 "
                                  "AND allocatedSize = 0"),
                  1);
    }
}

TEST_F(NcduExchange, StandardInputIsReadForADash) {
    test::writeFile(tree / "one.txt", "1");
    const std::string json = out / "tree.json", imported = out / "import.db";
    ASSERT_EQ(ncduUnprivileged(json), 0);
    // The words after the script become $0, $1, $2 and $3: the program, its home, the database and
    // the JSON file. Passing them this way, in quotes, spares any escaping of paths. exec replaces
    // the shell, so the status is the program's own.
    const auto result = test::runProcess({"/bin/sh", "-c",
                                          "exec \"$0\" --home \"$1\" import-ncdu - --db \"$2\" < \"$3\"",
                                          test::buildDir() + "quarrion", home.path(), imported, json});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // Two rows: the top folder and one.txt.
    EXPECT_EQ(count(imported, "SELECT count(*) FROM details"), 2);
}

// The import never writes its database over the file it reads, whatever
// name the database is given: the same path, another spelling, a link, or
// standard input redirected from it.
TEST_F(NcduExchange, AnImportOntoItsOwnSourceIsRefusedByAnyNameAndTheSourceStays) {
    test::writeFile(tree / "one.txt", "1");
    const std::string json = out / "tree.json";
    ASSERT_EQ(ncduUnprivileged(json), 0);
    const std::string source = test::readFile(json);
    // The target is relative, so it resolves within out and names the JSON file beside the link.
    ASSERT_EQ(symlink("tree.json", (out / "link.db").c_str()), 0);
    // The folder exists only so that "sub/../tree.json" can be resolved; without it that spelling
    // would lead nowhere.
    test::makeDir(out / "sub");
    const std::vector<std::vector<std::string>> commands = {
        {"import-ncdu", json, "--db", json},
        {"import-ncdu", json, "--db", out / "sub/../tree.json"},
        {"import-ncdu", json, "--db", out / "link.db"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[3]);
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitFailure);
        // The message repeats the name as the user typed it, so each spelling gives its own text,
        // although all three lead to one file.
        EXPECT_EQ(result.err, "quarrion: cannot write the database " + args[3] + ": it is the file the import reads\n");
    }
    // Here the program gets no source name at all, only a descriptor the shell opened through the
    // link. The refusal cannot come from comparing paths; it has to recognise the file itself.
    const auto fromInput = test::runProcess({"/bin/sh", "-c",
                                             "exec \"$0\" --home \"$1\" import-ncdu - --db \"$2\" < \"$2\"",
                                             test::buildDir() + "quarrion", home.path(), out / "link.db"});
    EXPECT_EQ(fromInput.status, kExitFailure) << fromInput.err;
    // Checked after all four attempts, so a single one that truncated or rewrote the source shows
    // up.
    EXPECT_EQ(test::readFile(json), source);
    struct stat link {};
    // lstat looks at the link itself. stat would follow it and could not tell whether the link had
    // been replaced by a regular file.
    ASSERT_EQ(lstat((out / "link.db").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"link.db", "sub", "tree.json"}));
}

// A full circle: scan, export, ncdu's reading and rewriting, import. What the format or ncdu would
// lose or alter on the way shows as a difference from the first database.
TEST_F(NcduExchange, AnExportReadBackByNcduGivesTheSameEntriesAndSizes) {
    makeTree();
    const std::string scanned = out / "scan.db", exported = out / "export.json", reread = out / "reread.json",
                      imported = out / "import.db";
    ASSERT_EQ(scanUnprivileged(scanned, {"--no-owners"}), 0);
    const auto exportResult = quarrion({"export-ncdu", "--db", scanned, "-o", exported});
    ASSERT_EQ(exportResult.status, kExitOk) << exportResult.err;
    EXPECT_EQ(exportResult.err, "");
    // ncdu reads the export and writes it out again in its own words.
    const auto ncdu = test::runProcess({kNcdu, "--ignore-config", "-0", "-f", exported, "-o", reread});
    ASSERT_EQ(ncdu.status, 0) << ncdu.err;
    const std::string again = test::readFile(reread);
    // Looking at the file ncdu rewrote, not at the export, proves that ncdu understood the name
    // and did not merely accept the file.
    EXPECT_NE(again.find("odd\xff\xfe.name"), std::string::npos);
    // Without the C++ escapes the text sought is "name":"quo\"te\\back", so both the quote and the
    // backslash are escaped in JSON.
    EXPECT_NE(again.find("\"name\":\"quo\\\"te\\\\back\""), std::string::npos) << again;
    EXPECT_NE(test::readFile(exported).find("\"name\":\"del\\u007f\\u001f\""), std::string::npos)
        << "escaped as ncdu escapes it";
    const auto importResult = quarrion({"import-ncdu", reread, "--db", imported});
    ASSERT_EQ(importResult.status, kExitOk) << importResult.err;
    EXPECT_EQ(detailRows(imported), detailRows(scanned));
}

// What ncdu tells of each entry of a file in its format, by path below the
// top folder, read with the importer's own reader: the fields of sizes and
// hard links.
std::map<std::string, std::string> sizesAndLinks(const std::string& json) {
    // Builds each entry's path from a stack of names. A folder stays on the stack from
    // folderBegins to folderEnds, and a plain entry only for the length of its own call. The
    // result maps keys such as "./sub/linked.txt", or "./sub/" for a folder, to one line of
    // values.
    class Collect final : public NcduEvents {
    public:
        void folderBegins(const NcduEntry& folder, int depth) override {
            // The top folder carries a full path as its name. Replacing it with a dot keeps the
            // place of the temporary folder out of the keys.
            path_.push_back(depth == 0 ? std::string(".") : folder.name);
            add(folder, "/");
        }
        void entry(const NcduEntry& entry) override {
            path_.push_back(entry.name);
            add(entry, "");
            path_.pop_back();
        }
        void folderEnds() override { path_.pop_back(); }
        std::map<std::string, std::string> found;

    private:
        void add(const NcduEntry& e, const char* suffix) {
            std::string path;
            for (const std::string& part : path_) path += (path.empty() ? "" : "/") + part;
            // The inode number is shown only for entries marked as hard links and is a dash for
            // the others, so they compare equal whether or not a file states their inode.
            found[path + suffix] = "asize " + std::to_string(e.asize) + " dsize " + std::to_string(e.dsize) +
                                   " ino " + (e.hlnkc ? std::to_string(e.ino) : "-") + " nlink " +
                                   std::to_string(e.nlink) + " hlnkc " + (e.hlnkc ? "true" : "false");
        }
        std::vector<std::string> path_;
    } collect;
    // The descriptor is opened and closed here; the reader only takes the data from it.
    const int fd = open(json.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << json;
    readNcduExport(fd, collect);
    close(fd);
    return collect.found;
}

// Compares ncdu's direct export with Quarrion's export after a pass through ncdu. Both sides have
// then been written by ncdu, so differences in layout do not count and only the values of the
// entries do.
TEST_F(NcduExchange, AnExportOfATreeWithHardLinksReadBackByNcduEqualsNcdusOwnExportInSizesAndLinks) {
    makeTree();
    // Three paths of one file in three folders, and a pair in one folder.
    ASSERT_EQ(link((tree / "a.txt").c_str(), (tree / "sub/deep/third.txt").c_str()), 0);
    // Two names in one folder, which is a different case from names spread over several folders:
    // the blocks then count once within that folder already.
    test::writeFile(tree / "empty/pair1", std::string(9000, 'p'));
    ASSERT_EQ(link((tree / "empty/pair1").c_str(), (tree / "empty/pair2").c_str()), 0);
    const std::string own = out / "own.json", scanned = out / "scan.db", exported = out / "export.json",
                      reread = out / "reread.json";
    ASSERT_EQ(ncduUnprivileged(own), 0);
    ASSERT_EQ(scanUnprivileged(scanned, {"--no-owners"}), 0);
    const auto exportResult = quarrion({"export-ncdu", "--db", scanned, "-o", exported});
    ASSERT_EQ(exportResult.status, kExitOk) << exportResult.err;
    EXPECT_EQ(exportResult.err, "");
    const auto ncdu = test::runProcess({kNcdu, "--ignore-config", "-0", "-f", exported, "-o", reread});
    ASSERT_EQ(ncdu.status, 0) << ncdu.err;
    const auto expected = sizesAndLinks(own);
    // Two empty maps would be equal, so this first requires that the reader found a good part of
    // the tree.
    ASSERT_GT(expected.size(), 10u);
    EXPECT_EQ(sizesAndLinks(reread), expected);
}

// Appends the rows of the scan database from to those of into.
void mergeScans(const std::string& into, const std::string& from) {
    // Opens the first database for writing and attaches the second. Only details is extended: the
    // nodes table still describes the first scan alone, so a merged database suits an export but
    // not a comparison of nodes.
    Database db;
    db.open(into);
    // The path is passed as a parameter, so no character in it needs quoting for SQL.
    db.execute("ATTACH DATABASE ? AS other", {from});
    // idx is not copied, because both databases number their rows independently and the numbers
    // could meet. Also left out are ownSize, device, inode, links and entryKind, so the appended
    // rows do not take over those values.
    const std::string columns =
        "drive, fullPath, fileName, extension, description, size, dateAccessed, dateModified, owner, dateInserted,"
        " parentFolder, isFolder, scanCompleteTime, allocatedSize";
    db.execute("INSERT INTO details (" + columns + ") SELECT " + columns + " FROM other.details");
    db.execute("DETACH DATABASE other");
}

// Builds a database of two sibling scans, exports it and takes it through ncdu, then adds a scan
// from another place and expects a refusal.
TEST_F(NcduExchange, ScansOfFoldersSideBySideExportUnderTheirFolderAndAnUnfinishedFolderIsMarkedUnread) {
    test::writeFile(tree / "a/one.txt", "1");
    test::writeFile(tree / "b/deeper/two.txt", "22");
    const std::string first = out / "a.db", second = out / "b.db", exported = out / "x.json",
                      reread = out / "y.json", imported = out / "import.db";
    ASSERT_EQ(quarrion({"scan", tree / "a", "--db", first, "--no-owners"}).status, kExitOk);
    ASSERT_EQ(quarrion({"scan", tree / "b", "--db", second, "--no-owners"}).status, kExitOk);
    mergeScans(first, second);
    {
        // The block ends the connection's life before the export opens the same file. A folder row
        // without a scanCompleteTime stands for a folder whose scan did not finish.
        Database db;
        db.open(first);
        db.execute("UPDATE details SET scanCompleteTime = NULL WHERE fileName = 'deeper/'");
    }
    const auto result = quarrion({"export-ncdu", "--db", first, "-o", exported});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    const std::string json = test::readFile(exported);
    // The folder that a and b share was never scanned and has no row, so the export has to make it
    // up. Its info object holds the name and nothing else.
    EXPECT_NE(json.find("[{\"name\":\"" + top() + "\"}"), std::string::npos) << json;
    // Cuts out the info object of deeper, from its opening brace up to and including the next
    // closing one. This works because the object has no other object inside.
    const size_t deeper = json.find("{\"name\":\"deeper\",");
    ASSERT_NE(deeper, std::string::npos) << json;
    const std::string deeperInfo = json.substr(deeper, json.find('}', deeper) + 1 - deeper);
    // In ncdu's format a folder's dsize covers the folder itself, not what it contains. The blocks
    // of two.txt must therefore not be included here.
    EXPECT_NE(deeperInfo.find("\"dsize\":4096,"), std::string::npos) << deeperInfo;
    // The text compared is 19 characters long, which makes read_error the last key of the object.
    EXPECT_EQ(deeperInfo.substr(deeperInfo.size() - 19), ",\"read_error\":true}") << deeperInfo;
    ASSERT_EQ(test::runProcess({kNcdu, "--ignore-config", "-0", "-f", exported, "-o", reread}).status, 0);
    ASSERT_EQ(quarrion({"import-ncdu", reread, "--db", imported}).status, kExitOk);
    // The same rows and sizes, with the folder they share on top.
    const std::string order = " FROM details WHERE fullPath <> ? ORDER BY fullPath";
    // Rows are sorted by path here, not by idx, since the merged database has its rows in the
    // order of the two scans. The shared top folder exists only in the import and is filtered out
    // there; stored paths have no leading slash, hence substr(1).
    const std::string sizes = "SELECT fullPath, size, allocatedSize, isFolder";
    EXPECT_EQ(rows(imported, sizes + order, {tree.path().substr(1)}), rows(first, sizes + order, {""}));
    // The one byte of a/one.txt and the two bytes of b/deeper/two.txt add up to 3 in the shared
    // folder. Stored folder paths end in a slash, as tree.path() does.
    EXPECT_EQ(count(imported, "SELECT size FROM details WHERE isFolder = 1 AND fullPath = '" +
                                  tree.path().substr(1) + "'"),
              3);

    // Scans that share no folder cannot have one top folder.
    TempDir elsewhere;
    const std::string third = elsewhere / "c.db";
    test::writeFile(elsewhere / "c/three.txt", "333");
    ASSERT_EQ(quarrion({"scan", elsewhere / "c", "--db", third, "--no-owners"}).status, kExitOk);
    // The same database that exported well a moment ago now also holds a scan from a different
    // temporary folder.
    mergeScans(first, third);
    const auto apart = quarrion({"export-ncdu", "--db", first, "-o", out / "apart.json"});
    EXPECT_EQ(apart.status, kExitFailure);
    EXPECT_EQ(apart.err, "quarrion: cannot export " + first + " to " + (out / "apart.json") +
                             ": the database holds scans of folders that lie apart\n");
    // A refused export must not leave an empty or partial file behind.
    EXPECT_EQ(access((out / "apart.json").c_str(), F_OK), -1);
}

TEST_F(NcduExchange, ExportingNothingAMissingDatabaseOrOverItselfFailsWithOneLineAndNoFile) {
    test::makeDir(tree / "lone");
    const std::string scanned = out / "scan.db";
    ASSERT_EQ(quarrion({"scan", tree / "lone", "--db", scanned}).status, kExitOk);
    {
        // Removing the rows keeps a valid database with all its tables, which is a different case
        // from a file that does not exist.
        Database db;
        db.open(scanned);
        db.execute("DELETE FROM details");
    }
    struct Case {
        std::string database;
        std::string message;
    };
    const Case cases[] = {
        {scanned, "quarrion: cannot export " + scanned + " to " + (out / "x.json") +
                      ": the database holds no scan\n"},
        {out / "missing.db", "quarrion: cannot read " + (out / "missing.db") + ": it does not exist\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        const auto result = quarrion({"export-ncdu", "--db", c.database, "-o", out / "x.json"});
        EXPECT_EQ(result.status, kExitFailure);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(access((out / "x.json").c_str(), F_OK), -1);
    }
    // The bytes are kept to show that the refusal comes before the output is opened; opening it
    // for writing would already have emptied the database.
    const std::string before = test::readFile(scanned);
    const auto onItself = quarrion({"export-ncdu", "--db", scanned, "-o", scanned});
    EXPECT_EQ(onItself.status, kExitFailure);
    EXPECT_EQ(onItself.err, "quarrion: cannot write " + scanned + ": it is the scan database the export reads\n");
    EXPECT_EQ(test::readFile(scanned), before);
    // Also shows that none of the failed exports left a temporary file next to the database.
    EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"scan.db"}));
}

TEST_F(NcduExchange, AUsageErrorGivesStatusTwoItsLineAndTheUsage) {
    // message is the bare reason. The loop adds the program's name in front and the usage text of
    // the command behind, taken from the first word of args.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The test creates none of the files named here, so these mistakes have to be found from the
    // words alone, before a file is opened. An empty value after --db= is treated like a missing
    // one.
    const Case cases[] = {
        {{"import-ncdu", "--db", "x.db"}, "import-ncdu needs a FILE (or - for standard input)"},
        {{"import-ncdu", "in.json"}, "import-ncdu needs --db OUT"},
        {{"import-ncdu", "in.json", "--db"}, "--db needs a file"},
        {{"import-ncdu", "in.json", "--db="}, "--db needs a file"},
        {{"import-ncdu", "a.json", "b.json", "--db", "x.db"}, "unexpected word b.json"},
        {{"import-ncdu", "in.json", "--db", "x.db", "-o", "y"}, "unknown option -o"},
        {{"export-ncdu", "-o", "x.json"}, "export-ncdu needs --db FILE"},
        {{"export-ncdu", "--db", "x.db"}, "export-ncdu needs -o OUT"},
        {{"export-ncdu", "--db", "x.db", "-o", "x.json", "extra"}, "unexpected word extra"},
        {{"export-ncdu", "--db", "x.db", "--output=x.json", "--detailed"}, "unknown option --detailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto result = quarrion(c.args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(result.err, std::string("quarrion: ") + c.message + "\n" + usageText(c.args.front()));
    }
}

TEST_F(NcduExchange, AMalformedFileIsRefusedWithItsLineAndColumnAndNothingIsWritten) {
    struct Case {
        // A label for the failure output; it is not compared with anything.
        const char* what;
        std::string text;
        const char* where;  // "line L, column C: reason"
    };
    const std::string head = "[1,2,{\"progname\":\"ncdu\"},\n[{\"name\":\"/data\",\"asize\":4096},\n";
    // In the first case {"name":"a","asize":1 is 21 characters long, so the missing comma or brace
    // is reported at column 22. A wrong value is reported where it starts, column 21 for asize,
    // and a string that is too long at its opening quote. 4096 bytes is the shortest key beyond
    // the limit. The last case has no position, because two entries at one path are each well
    // formed; its message names the target instead.
    const Case cases[] = {
        {"truncated", head + "{\"name\":\"a\",\"asize\":1", "line 3, column 22: expected ',' or '}' in an info object"},
        {"truncated in a name", head + "{\"name\":\"ab", "line 3, column 12: the file ends inside a string"},
        {"bad escape", head + "{\"name\":\"a\\qb\"}]]", "line 3, column 12: an unknown escape \\q in a string"},
        {"bad unicode escape", head + "{\"name\":\"a\\u12G4\"}]]",
         "line 3, column 15: expected four hexadecimal digits after \\u"},
        {"an object at the top", "{\"name\":\"/data\"}", "line 1, column 1: expected the file to start with '['"},
        {"a major version of 2", "[2,0,{},[{\"name\":\"/d\"}]]", "line 1, column 3: unsupported format version 2"},
        {"no metadata", "[1,2,\n[{\"name\":\"/d\"}]]", "line 2, column 1: expected the metadata object"},
        {"a folder without its info", "[1,2,{},\n[[{\"name\":\"/d\"}]]]",
         "line 2, column 2: expected the folder's info object"},
        {"a relative top folder", "[1,2,{},\n[{\"name\":\"data\"}]]",
         "line 2, column 2: the top folder's name is not an absolute path"},
        {"a name with a slash", head + "{\"name\":\"a/b\"}]]", "line 3, column 1: an entry's name holds '/'"},
        {"an entry without a name", head + "{\"asize\":1}]]", "line 3, column 1: an info object without a name"},
        {"a size as text", head + "{\"name\":\"a\",\"asize\":\"1\"}]]",
         "line 3, column 21: expected asize as a whole number"},
        {"a size beyond 64 bits", head + "{\"name\":\"a\",\"asize\":99999999999999999999}]]",
         "line 3, column 21: a number too large for asize"},
        {"a negative size", head + "{\"name\":\"a\",\"asize\":-2}]]",
         "line 3, column 21: expected asize as a whole number"},
        {"a fractional size", head + "{\"name\":\"a\",\"dsize\":1.5}]]",
         "line 3, column 21: expected dsize as a whole number, found a fraction"},
        {"a name longer than any", head + "{\"name\":\"" + std::string(5000, 'n') + "\"}]]",
         "line 3, column 9: a string longer than 4095 bytes, more than any name or path"},
        {"a key longer than any", head + "{\"" + std::string(4096, 'k') + "\":1}]]",
         "line 3, column 2: a string longer than 4095 bytes"},
        {"text after the end", head + "{\"name\":\"a\"}]]\nx", "line 4, column 1: expected the end of the file"},
        {"two entries at one path", head + "{\"name\":\"a\"},{\"name\":\"a\"}]]", nullptr},
    };
    const std::string target = out / "import.db";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string json = tree / "bad.json";
        test::writeFile(json, c.text);
        // Written anew for each case, so every refusal has to leave an existing file at the target
        // as it was.
        test::writeFile(target, "the earlier file");
        const auto result = quarrion({"import-ncdu", json, "--db", target});
        EXPECT_EQ(result.status, kExitFailure);
        const std::string expected = c.where ? "quarrion: cannot import " + json + ": " + c.where
                                             : "quarrion: cannot import " + json + " into " + target +
                                                   ": the file lists two entries at one path";
        // Compares only the beginning of the message, so the text that follows the expected reason
        // is left open.
        EXPECT_EQ(result.err.rfind(expected, 0), 0u) << result.err;
        // The first line break must be the last character, which rules out a second line.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
        EXPECT_EQ(test::readFile(target), "the earlier file");
        // The JSON lies in tree, so the target is the only file that may be in out.
        EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"import.db"})) << "no temporary left";
    }
}

// Sums stop at the largest signed 64-bit number and do not wrap around to a negative one.
TEST_F(NcduExchange, SizesThatAddUpBeyondTheLargestRecordableOneStayAtItAndAreSaidOnce) {
    const std::string json = tree / "huge.json";
    // Folder d adds 9223372036854775807 and the same again for size, and 9223372036854775807 and
    // 4096 for the allocated size, so both go past the limit. The file c then adds a little more
    // to the top folder, which is already at the limit.
    test::writeFile(json,
                    "[1,2,{},\n[{\"name\":\"/data\"},\n[{\"name\":\"d\"},\n"
                    "{\"name\":\"a\",\"asize\":9223372036854775807,\"dsize\":9223372036854775807},\n"
                    "{\"name\":\"b\",\"asize\":9223372036854775807,\"dsize\":4096}],\n"
                    "{\"name\":\"c\",\"asize\":1,\"dsize\":512}]]\n");
    const std::string imported = out / "import.db";
    const auto result = quarrion({"import-ncdu", json, "--db", imported});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // Only d is named, where the limit is first reached. /data/ is at the limit as well but gets
    // no line of its own.
    EXPECT_EQ(result.err,
              "quarrion: The sizes in /data/d/ reach the largest size that can be recorded "
              "(9,223,372,036,854,775,807 bytes); a larger sum is recorded as that size.\n");
    // A folder's row follows the rows of what it holds, so d comes after a and b, and the top
    // folder comes last.
    EXPECT_EQ(detailRows(imported, "fullPath, size, allocatedSize"),
              (std::vector<std::string>{
                  "data/d/a|9223372036854775807|9223372036854775807|",
                  "data/d/b|9223372036854775807|4096|",
                  "data/d/|9223372036854775807|9223372036854775807|",
                  "data/c|1|512|",
                  "data/|9223372036854775807|9223372036854775807|",
              }));
}

TEST_F(NcduExchange, WhatTheFormatSaysBeyondASimpleScanBecomesWhatAScanWouldRecord) {
    // Format 1.1 (no nlink) with dev inherited from the top; an entry of
    // another file system; escapes; a file ncdu could not examine; names
    // that are not UTF-8; keys and values the format does not know.
    const std::string json = tree / "made.json";
    test::writeFile(json,
                    "[1,1,{\"progname\":\"ncdu\",\"extra\":[1,{\"a\":null}]},\n"
                    "[{\"name\":\"/data\",\"dsize\":4096,\"dev\":7,\"future\":{\"x\":[true,-1.5e3]}},\n"
                    "{\"name\":\"h1\",\"asize\":3,\"dsize\":4096,\"ino\":18446744073709551615,\"hlnkc\":true},\n"
                    "[{\"name\":\"mnt\",\"dev\":8,\"excluded\":\"othfs\"}],\n"
                    "{\"name\":\"proc\",\"excluded\":\"kernfs\"},\n"
                    "{\"name\":\"skipped\",\"excluded\":\"pattern\"},\n"
                    "[{\"name\":\"d\",\"dsize\":4096},\n"
                    " {\"name\":\"h2\",\"asize\":3,\"dsize\":4096,\"ino\":18446744073709551615,\"hlnkc\":true},\n"
                    " {\"name\":\"caf\\u00e9 \\ud83d\\ude00 \\\\\",\"asize\":1,\"dsize\":512},\n"
                    " {\"name\":\"gone\",\"read_error\":true},\n"
                    " {\"name\":\"raw\xe9\",\"asize\":2,\"dsize\":0,\"notreg\":true}]]]\n");
    const std::string imported = out / "import.db";
    const auto result = quarrion({"import-ncdu", json, "--db", imported});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // d has 3 + 1 + 2 = 6 bytes, and 4096 of its own plus 512 make 4608 allocated; h2 adds no
    // blocks because h1 came first. The top folder has 3 + 6 = 9 bytes and 4096 + 4096 + 4608 =
    // 12800 allocated. The unknown sizes of gone add nothing, and the entry left out by a pattern
    // has no row. Below, the inode reads -1, the same 64 bits taken as signed.
    EXPECT_EQ(detailRows(imported, "fullPath, size, allocatedSize, isFolder, scanCompleteTime IS NOT NULL"),
              (std::vector<std::string>{
                  "data/h1|3|4096|0|0|",
                  "data/mnt/|0|0|1|1|",
                  "data/proc/|0|0|1|1|",
                  "data/d/h2|3|0|0|0|",
                  "data/d/caf\xc3\xa9 \xf0\x9f\x98\x80 \\|1|512|0|0|",
                  "data/d/gone|<null>|<null>|0|0|",  // sizes unknown, as a scan records them
                  "data/d/raw\xe9|2|0|0|0|",
                  "data/d/|6|4608|1|1|",
                  "data/|9|12800|1|1|",
              }));
    // What ncdu wrote of hard links, devices, folders' own sizes and kinds.
    EXPECT_EQ(detailRows(imported, "fullPath, ownSize, device, inode, links, entryKind"),
              (std::vector<std::string>{
                  "data/h1|<null>|7|-1|2|<null>|",
                  "data/mnt/|0|8|<null>|<null>|<null>|",
                  "data/proc/|0|7|<null>|<null>|<null>|",
                  "data/d/h2|<null>|7|-1|2|<null>|",
                  "data/d/caf\xc3\xa9 \xf0\x9f\x98\x80 \\|<null>|<null>|<null>|<null>|<null>|",
                  "data/d/gone|<null>|<null>|<null>|<null>|<null>|",
                  "data/d/raw\xe9|<null>|<null>|<null>|<null>|special|",
                  "data/d/|0|7|<null>|<null>|<null>|",
                  "data/|0|7|<null>|<null>|<null>|",
              }));
}

// The export still succeeds, with status 0, but says on standard error what the database cannot
// supply.
TEST_F(NcduExchange, AnExportOfADatabaseFromBeforeTheIdentityColumnsSaysOnceWhatItLacks) {
    test::writeFile(tree / "a.txt", "hello");
    const std::string scanned = out / "old.db", exported = out / "old.json";
    ASSERT_EQ(quarrion({"scan", top(), "--db", scanned, "--no-owners"}).status, kExitOk);
    {
        // Takes a current database and removes the newer columns to get the older layout. SQLite
        // drops one column per statement, hence the loop, and the block ends the connection before
        // the export runs.
        Database db;
        db.open(scanned);
        for (const char* column : {"ownSize", "device", "inode", "links", "entryKind"})
            db.execute(std::string("ALTER TABLE details DROP COLUMN ") + column);
    }
    const auto result = quarrion({"export-ncdu", "--db", scanned, "-o", exported});
    ASSERT_EQ(result.status, kExitOk) << result.err;
    // The whole of standard error is compared, so the remark may appear only once, however many
    // rows lack the values.
    EXPECT_EQ(result.err, "quarrion: " + scanned +
                              " was written before hard links, folders' own sizes and entry kinds were recorded: "
                              "its export lacks them\n");
    const auto ncdu = test::runProcess({kNcdu, "--ignore-config", "-0", "-f", exported, "-o", out / "again.json"});
    EXPECT_EQ(ncdu.status, 0) << ncdu.err;
    // The five bytes of "hello" are still there: the missing columns cost the export its extra
    // details, not the files' sizes.
    EXPECT_NE(test::readFile(out / "again.json").find("\"name\":\"a.txt\",\"asize\":5"), std::string::npos);
}

}  // namespace
}  // namespace quarrion
