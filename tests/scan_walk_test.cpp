// The folder walk: what a scan records, measured against the test's own walk
// of the same tree; skipping, cancelling, forgetting; hostile trees.
#include "display/view_queries.h"
#include "platform/processors.h"
#include "scan/folder_readers.h"
#include "scan/folder_walker.h"
#include "scan/owner_lookup.h"
#include "scan/scan_session.h"
#include "scan/scan_recorder.h"
#include "scan_invariants.h"
#include "test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <optional>
#include <random>
#include <thread>

namespace quarrion {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::bytesOnDisk;
using test::expectEveryFolderIsTheSumOfItsRows;

// A window stand-in: records the panels and runs a hook at every event pump.
class RecordingUi final : public ScanUi {
public:
    // The texts are kept in full because tests look at the first, the last and the number of them:
    // the walk shows each folder it enters here, and the end text comes last.
    void setPathPanel(const std::string& text) override { pathPanels.push_back(text); }
    void setRatePanel(const std::string& text) override { ratePanel = text; }
    void setBusyPointer(bool busy) override { busyPointer = busy; }
    // The count goes up before the hook runs, so a hook that asks for events == 3 acts during the
    // third pulse. Tests place their cancels by this number, one pulse per folder entered.
    void pulse() override {
        ++events;
        if (onEvents) onEvents();
    }
    void folderNotRead(const std::string& folder, int error) override { notRead.emplace_back(folder, error); }

    std::vector<std::string> pathPanels;
    std::vector<std::pair<std::string, int>> notRead;
    std::string ratePanel;
    bool busyPointer = false;
    int events = 0;
    std::function<void()> onEvents;
};

// A row of details as the tests compare it. The optional members are columns where NULL has a
// meaning of its own; complete stands for a scanCompleteTime that is not NULL.
struct Row {
    std::int64_t idx = 0;
    std::string folder, fileName;
    std::optional<std::string> extension, description, owner;
    std::int64_t size = 0;
    std::optional<std::int64_t> allocatedSize;
    std::optional<std::int64_t> dateModified, dateAccessed;
    std::string parentFolder;
    int isFolder = 0;
    bool complete = false;
};

std::optional<std::string> optionalText(const Value& v) {
    if (isNull(v)) return std::nullopt;
    return valueText(v);
}
std::optional<std::int64_t> optionalInt(const Value& v) {
    if (isNull(v)) return std::nullopt;
    return valueInt(v);
}

// What the test's own walk (std::filesystem, links not followed) finds.
struct Expected {
    // A folder's entry starts at size 0 and gets its sum in a second pass, once the files are
    // known.
    bool isFolder = false;
    std::int64_t size = 0;  // a folder's: the sum of every file below it
    std::int64_t modified = 0;
    std::int64_t accessed = 0;
};

// The table holds whole seconds, so the nanoseconds of the file system are dropped before
// comparing.
std::int64_t unixTime(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec); }

// The result is keyed like rows(): complete paths, folders with a closing slash. Sizes of folders
// are worked out here from the files alone, so a mistake in the scan's own adding up cannot hide
// in the expected values.
std::map<std::string, Expected> walkIndependently(const std::string& top) {
    std::map<std::string, Expected> found;
    struct stat st;
    lstat(top.c_str(), &st);
    const std::string topKey = top.back() == '/' ? top : top + "/";
    found[topKey] = {true, 0, unixTime(st.st_mtim), unixTime(st.st_atim)};
    // The iterator does not list the folder it starts from, which is why the top was entered by
    // hand above. By default it does not go through links to folders either.
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        // lstat describes a link itself and not its target, so a link counts as a file whose size
        // is the length of its target text.
        lstat(path.c_str(), &st);
        const bool folder = S_ISDIR(st.st_mode);
        found[folder ? path + "/" : path] = {folder, folder ? 0 : static_cast<std::int64_t>(st.st_size),
                                             unixTime(st.st_mtim), unixTime(st.st_atim)};
    }
    // Every file adds its size to each folder above it, up to the top.
    for (auto& [path, entry] : found) {
        if (entry.isFolder) continue;
        // The closing slash in the folder keys keeps "t/a/" from matching "t/ab/x". In the
        // fixture, a/b/deep.bin of 7 bytes adds 7 to a/b/, to a/ and to the top.
        for (auto& [folderPath, folder] : found)
            if (folder.isFolder && path.compare(0, folderPath.size(), folderPath) == 0) folder.size += entry.size;
    }
    return found;
}

// The closing slash of a folder has to go first, or the search for the last slash would find it
// and give the folder as its own parent: "/t/a/b/" becomes "/t/a/b" and then "/t/a/".
std::string parentOf(const std::string& path) {
    const std::string trimmed = path.back() == '/' ? path.substr(0, path.size() - 1) : path;
    return trimmed.substr(0, trimmed.rfind('/') + 1);
}

// What follows the parent, so a folder keeps its slash: "/t/a/" gives "a/".
std::string nameOf(const std::string& path) {
    return path.substr(parentOf(path).size());
}

// The last dot decides: "Report.PDF" gives "pdf", ".profile" gives "profile", and "trailing." has
// nothing after its dot and gives no value, which stands for NULL. A folder counts as having no
// extension even when its name has a dot.
std::optional<std::string> extensionOf(const std::string& path) {
    if (path.back() == '/') return std::string("(no extension)");
    const std::string name = nameOf(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::string("(no extension)");
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext.empty()) return std::nullopt;
    return ext;
}

// Walks run on a temporary tree while the database lies in another temporary folder, home. The
// scan's own writes therefore do not show up among the entries it records.
class ScanWalk : public ::testing::Test {
protected:
    void SetUp() override {
        database.recreate(test::buildDir() + "001.dat", home / "scan.db");
        // Owners are off so that the owner column stays NULL, which expectRowsOf requires of each
        // row. The owner test switches them on for itself.
        settings.lookUpOwners = false;
    }

    ScanSession::End scan(const std::string& path, const WalkOptions& options = {}) {
        return session.scanFolder(path, ui, options);
    }

    // Every row, keyed by its complete path (drive + fullPath).
    std::map<std::string, Row> rows() {
        std::map<std::string, Row> result;
        auto rs = database.db().query("SELECT * FROM details");
        for (; !rs.eof(); rs.next()) {
            Row row;
            row.idx = valueInt(rs.field("idx"));
            row.folder = valueText(rs.field("folder"));
            row.fileName = valueText(rs.field("fileName"));
            row.extension = optionalText(rs.field("extension"));
            row.description = optionalText(rs.field("description"));
            row.owner = optionalText(rs.field("owner"));
            row.size = valueInt(rs.field("size"));
            row.allocatedSize = optionalInt(rs.field("allocatedSize"));
            row.dateModified = optionalInt(rs.field("dateModified"));
            row.dateAccessed = optionalInt(rs.field("dateAccessed"));
            row.parentFolder = valueText(rs.field("parentFolder"));
            row.isFolder = static_cast<int>(valueInt(rs.field("isFolder")));
            row.complete = !isNull(rs.field("scanCompleteTime"));
            // The insert time cannot be foretold, so it is only checked for being there, and here,
            // so that each test that reads rows checks it.
            EXPECT_FALSE(isNull(rs.field("dateInserted")));
            // The drive is put back in front of fullPath, which makes the keys the same as the
            // paths from walkIndependently and from tree / name.
            result[valueText(rs.field("drive")) + valueText(rs.field("fullPath"))] = row;
        }
        return result;
    }

    std::int64_t rowCount() { return valueInt(database.db().scalar("SELECT count(*) FROM details")); }
    // On an empty table max gives NULL; coalesce turns that into 0 so that the number can be read.
    std::int64_t lastIdx() { return valueInt(database.db().scalar("SELECT coalesce(max(idx), 0) FROM details")); }

    // The rows match the independent walk column by column.
    void expectRowsOf(const std::string& top) {
        const auto expected = walkIndependently(top);
        const auto recorded = rows();
        // The loop below goes through the expected paths, so a row too many would escape it.
        // Comparing the counts catches that.
        EXPECT_EQ(recorded.size(), expected.size());
        for (const auto& [path, want] : expected) {
            auto it = recorded.find(path);
            // A missing row is noted and the loop goes on, so one run shows the whole difference
            // and not just its first path.
            if (it == recorded.end()) {
                ADD_FAILURE() << "no row for " << path;
                continue;
            }
            const Row& row = it->second;
            EXPECT_EQ(row.isFolder, want.isFolder ? 1 : 0) << path;
            EXPECT_EQ(row.size, want.size) << path;
            EXPECT_EQ(row.parentFolder, parentOf(path)) << path;
            EXPECT_EQ(row.folder, parentOf(path)) << path;
            EXPECT_EQ(row.fileName, nameOf(path)) << path;
            EXPECT_EQ(row.extension, extensionOf(path)) << path;
            EXPECT_EQ(row.description, want.isFolder ? std::optional<std::string>("File Folder") : std::nullopt)
                << path;
            EXPECT_EQ(row.dateModified, want.modified) << path;
            // Reading a folder may move its access time; a file's stays.
            if (!want.isFolder) {
                EXPECT_EQ(row.dateAccessed, want.accessed) << path;
            }
            EXPECT_EQ(row.owner, std::nullopt) << path;
            // Holds for finished walks: each folder is marked complete, and files do not carry the
            // mark. After a cancelled walk this helper does not fit; the tests use
            // expectEveryFolderIsTheSumOfItsRows there.
            EXPECT_EQ(row.complete, want.isFolder) << path;
        }
    }

    TempDir home, tree;
    ScanDatabase database;
    Settings settings;
    test::MessageRecorder messages;
    // The session is built from the three members above it and must stay below them. Tests change
    // settings after it exists and count on the next scan seeing the change.
    ScanSession session{database, settings, messages};
    ScanRecorder& recorder = session.recorder();
    RecordingUi ui;
};

// truncate stretches an empty file to the size without writing data, so the content is a hole and
// gigabytes cost next to no space. Callers rely on writeFile to make the folders on the way.
void makeFile(const std::string& path, std::int64_t size) {
    test::writeFile(path, "");
    truncate(path.c_str(), size);
}

// A small tree with every kind of entry the walk meets.
void buildFixture(const TempDir& tree) {
    // The sizes 10, 3, 100, 0, 7, 11 and 1 are used as numbers in later tests: everything under a/
    // adds up to 118.
    makeFile(tree / "top.txt", 10);
    makeFile(tree / "Report.PDF", 3);
    makeFile(tree / "a/a1.c", 100);
    makeFile(tree / "a/noext", 0);
    makeFile(tree / "a/b/deep.bin", 7);
    test::makeDir(tree / "a/b/c");
    makeFile(tree / "a/b/.profile", 11);
    makeFile(tree / "trailing.", 1);
    symlink("a", (tree / "link-to-a").c_str());
    test::makeDir(tree / "loop");
    // This link leads back to the top of the tree. A walk that followed it would meet loop/up
    // again below itself without end.
    symlink("..", (tree / "loop/up").c_str());
    symlink("/nonexistent/target", (tree / "dangling").c_str());
}

TEST_F(ScanWalk, RecordsEveryFileAndFolderWithItsColumns) {
    buildFixture(tree);
    scan(tree.path());
    // The independent walk runs after the scan, which is why the access times of folders, moved by
    // reading them, are left out of the comparison.
    expectRowsOf(tree.path());
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(ui.busyPointer);
    EXPECT_FALSE(session.running());
}

TEST_F(ScanWalk, RowsThatCannotBeStoredAreToldOnceAtTheEndWithTheirCount) {
    for (const char* name : {"bad1", "bad2", "bad3", "good"}) makeFile(tree / (std::string("t/") + name), 1);
    // Three of the four files are refused, while the good file and the folder t/ still get in.
    // That tells a walk that goes on from one that stops at the first refusal.
    database.db().execute("CREATE TRIGGER refuse BEFORE INSERT ON details WHEN NEW.fileName LIKE 'bad%' "
                          "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    scan(tree / "t");
    ASSERT_EQ(messages.messages.size(), 1u) << "one message for the scan, not one per row";
    EXPECT_EQ(messages.messages[0],
              "3 entries could not be recorded. The first: " + std::to_string(kErrDatabase) + " disk trouble");
    EXPECT_EQ(rows().count(tree / "t/good"), 1u) << "the walk went on";
    EXPECT_EQ(rows().count(tree / "t/bad1"), 0u);
}

TEST_F(ScanWalk, ASymbolicLinkIsAFileOfItsOwnSizeAndALoopEnds) {
    buildFixture(tree);
    scan(tree.path());
    auto recorded = rows();
    ASSERT_TRUE(recorded.count(tree / "link-to-a"));
    EXPECT_EQ(recorded[tree / "link-to-a"].isFolder, 0);
    // The target text "a" is one byte long, ".." two. These sizes show that neither the target's
    // size nor its content was taken.
    EXPECT_EQ(recorded[tree / "link-to-a"].size, 1);
    EXPECT_EQ(recorded[tree / "loop/up"].size, 2);
    EXPECT_EQ(recorded[tree / "dangling"].size, static_cast<std::int64_t>(std::string("/nonexistent/target").size()));
    EXPECT_EQ(recorded.count(tree / "link-to-a/a1.c"), 0u);
    EXPECT_EQ(recorded.count(tree / "loop/up/top.txt"), 0u);
}

// 5368709120 is 5 times 2^30, more than 32 bits can hold, and the folder's sum has to carry it as
// well.
TEST_F(ScanWalk, ASparseFiveGigabyteFileHasItsApparentSize) {
    makeFile(tree / "sparse.img", 5368709120LL);
    scan(tree.path());
    EXPECT_EQ(rows()[tree / "sparse.img"].size, 5368709120LL);
    EXPECT_EQ(rows()[tree.path()].size, 5368709120LL);
}

TEST_F(ScanWalk, SizesBeyondTheLargestRecordableOneStayAtItInEveryFolderAboveAndAreSaidOnce) {
    // Sparse files of 2^63-1, 2^63-1 and 2^62 bytes (tmpfs takes them; most
    // disk file systems refuse sizes this large).
    constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
    test::makeDir(tree / "huge");
    // The mount is made in a mount namespace of this process, so the rest of the system does not
    // see it. Entering it and mounting need rights that a plain user may lack, hence the skip.
    if (!test::enterPrivateMountNamespace() || mount("tmpfs", (tree / "huge").c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount here";
    // Two of these files already add up to 2^64-2, beyond a signed 64-bit number, so the sum of
    // huge/ has to stop at 2^63-1 and not wrap round to a negative one.
    for (const auto& [name, size] : {std::pair{"a.img", kLargest}, {"b.img", kLargest}, {"c.img", std::int64_t{1} << 62}}) {
        const std::string path = tree / (std::string("huge/") + name);
        test::writeFile(path, "");
        ASSERT_EQ(truncate(path.c_str(), size), 0) << name;
    }
    // This file lies outside huge/, so the top folder adds 5 to a sum already at the largest
    // value, which must stay where it is. It also gives the totals by extension a group that is
    // not capped.
    makeFile(tree / "small.txt", 5);
    // The two walks reach the sums in different ways: the first on an empty table, the second with
    // the file rows there and the folders' completion marks taken away, so that the folders are
    // walked again.
    struct Walk {
        const char* what;
        std::function<void()> before;
    };
    const Walk walks[] = {
        {"a fresh walk", [] {}},
        {"a careful walk over kept rows",
         [&] { database.db().execute("UPDATE details SET scanCompleteTime = NULL WHERE isFolder = 1"); }},
    };
    for (const Walk& walk : walks) {
        SCOPED_TRACE(walk.what);
        walk.before();
        // The recorder keeps messages from the walk before, so they are cleared to let "said once"
        // be counted per walk.
        messages.messages.clear();
        scan(tree.path());
        auto recorded = rows();
        EXPECT_EQ(recorded[tree / "huge/"].size, kLargest);
        EXPECT_EQ(recorded[tree.path()].size, kLargest);
        ASSERT_EQ(messages.messages.size(), 1u) << "said once for the scan";
        EXPECT_NE(messages.messages[0].find("reach the largest size that can be recorded"), std::string::npos)
            << messages.messages[0];
        std::map<std::string, std::int64_t> byExtension;
        for (const GroupTotal& total : readGroupTotalsOfRows(database.db(), tree.path(), TotalsGroup::Extension))
            byExtension[total.groupKey] = total.totalSize;
        // The totals by extension are added up separately from the folder sums and have to stop at
        // the same limit: three img files give the largest value, the single txt file its 5 bytes.
        EXPECT_EQ(byExtension, (std::map<std::string, std::int64_t>{{"img", kLargest}, {"txt", 5}}));
    }
    umount2((tree / "huge").c_str(), MNT_DETACH);
}

TEST_F(ScanWalk, NamesAreRecordedByteForByte) {
    // The names hold bytes that are not valid UTF-8, quotes, line breaks, a backslash and two
    // names that differ in case alone. Any change of encoding, trimming or folding on the way
    // would lose or merge rows.
    const std::vector<std::string> names = {"caf\xe9\xff.TXT", "it's \"quoted\"", "line\nbreak", "tab\there",
                                            "back\\slash", "-dash", " lead space", "A", "a"};
    // Each file's size is its place in the list, so two rows that swapped names would show.
    for (size_t i = 0; i < names.size(); ++i) makeFile(tree / names[i], static_cast<std::int64_t>(i));
    test::makeDir(tree / "dir\nwith\tbreaks\xfe");
    makeFile(tree / "dir\nwith\tbreaks\xfe/inner", 5);
    scan(tree.path());
    expectRowsOf(tree.path());
    const auto recorded = rows();
    for (const auto& name : names) EXPECT_EQ(recorded.count(tree / name), 1u) << name;
    EXPECT_EQ(recorded.at(tree / "caf\xe9\xff.TXT").extension, "txt");
    EXPECT_EQ(recorded.at(tree / "dir\nwith\tbreaks\xfe/").size, 5);
}

TEST_F(ScanWalk, AFolderIsTheSumOfItsSubtreeAndARootOfTheWalkGetsItsRow) {
    buildFixture(tree);
    scan(tree / "a");
    auto recorded = rows();
    // a1.c has 100 bytes, noext 0, deep.bin 7 and .profile 11. The last two lie in a/b/ and count
    // in both folders.
    EXPECT_EQ(recorded[tree / "a/"].size, 100 + 0 + 7 + 11);
    EXPECT_EQ(recorded[tree / "a/b/"].size, 7 + 11);
    EXPECT_EQ(recorded[tree / "a/b/c/"].size, 0);
    EXPECT_TRUE(recorded[tree / "a/"].complete);
    EXPECT_EQ(recorded.count(tree / "top.txt"), 0u);
    // The path was given without a closing slash, and the panel shows it with one: the walk works
    // with folder keys from its first step.
    EXPECT_EQ(ui.pathPanels.front(), tree / "a/");
    EXPECT_EQ(ui.pathPanels.back().rfind("Finished in ", 0), 0u) << ui.pathPanels.back();
}

TEST_F(ScanWalk, ASecondWalkOfACompletedFolderWritesNothing) {
    buildFixture(tree);
    scan(tree.path());
    const auto count = rowCount();
    // A row deleted and written anew could leave the count as it was, so the highest idx is
    // compared too.
    const auto last = lastIdx();
    const int eventsBefore = ui.events;
    scan(tree.path());
    EXPECT_EQ(rowCount(), count);
    EXPECT_EQ(lastIdx(), last);
    // A single further pulse means that the top folder was entered, found complete and left,
    // without its subfolders being entered.
    EXPECT_EQ(ui.events, eventsBefore + 1) << "the walk stops at the top folder's entry";
}

TEST_F(ScanWalk, ACancelledWalkLeavesTheFolderUnmarkedAndLaterFoldersWithoutRows) {
    makeFile(tree / "f/one.txt", 5);
    makeFile(tree / "f/two.txt", 6);
    for (const char* sub : {"s1", "s2", "s3", "s4"}) makeFile(tree / "f/" + sub + "/inside.dat", 1000);
    // Events run at f's entry, then at each subfolder's: cancel at the second subfolder.
    ui.onEvents = [&] {
        // Pulse 1 is f, pulse 2 the first subfolder, pulse 3 the second. Which of s1 to s4 comes
        // first depends on the file system, so the checks below count subfolders and do not name
        // them.
        if (ui.events == 3) session.requestCancel();
    };
    scan(tree / "f");
    auto recorded = rows();
    ASSERT_TRUE(recorded.count(tree / "f/"));
    EXPECT_FALSE(recorded[tree / "f/"].complete);
    EXPECT_TRUE(recorded.count(tree / "f/one.txt") && recorded.count(tree / "f/two.txt"));
    int subfolderRows = 0;
    for (const auto& [path, row] : recorded) {
        if (row.isFolder && path != tree / "f/") {
            ++subfolderRows;
            // The first subfolder was finished before the cancel and keeps its mark. The second,
            // entered as the cancel came, must not have a row, as nothing in it was recorded.
            EXPECT_TRUE(row.complete) << "entered before the cancel: " << path;
        }
    }
    EXPECT_EQ(subfolderRows, 1);
    // The folder's sum covers what has a row: its two files and the one finished subfolder. So the
    // sizes agree with the rows even in a walk that was cut short.
    EXPECT_EQ(recorded[tree / "f/"].size, 5 + 6 + 1000);
    // One pulse for f and one for each of the four subfolders.
    EXPECT_EQ(ui.events, 5) << "every subfolder is still entered, and ends at once";
    EXPECT_FALSE(session.cancelRequested());
    EXPECT_FALSE(session.running());

    // A later walk walks it again and completes it.
    ui.onEvents = nullptr;
    scan(tree / "f");
    EXPECT_TRUE(rows()[tree / "f/"].complete);
    // One row for f, two for its files, and a folder and a file for each of the four subfolders:
    // 11 in all.
    EXPECT_EQ(rows().size(), 1u + 2 + 4 * 2);
    EXPECT_EQ(rows()[tree / "f/"].size, 5 + 6 + 4 * 1000) << "the partial sum of the cancelled walk is replaced";
}

TEST_F(ScanWalk, PastItsTimeForRowsACancelledWalkLeavesTheOpenFoldersUnrecordedAndTheWalkAgainCompletesThem) {
    // A chain 40 deep with a file in every folder; the cancel comes at the
    // 20th folder's entry and the walk has no time left for rows after it.
    std::string folder = tree / "c/";
    // The file at each level is one byte larger than the one above it, from 1 to 40, so leaving
    // out a level changes the total by an amount that tells which one.
    for (int level = 0; level < 40; ++level) {
        makeFile(folder + "f", level + 1);
        folder += "d/";
    }
    test::makeDir(folder);
    ui.onEvents = [&] {
        if (ui.events == 20) session.requestCancel();
    };
    WalkOptions options;
    // Folders still open at a cancel normally get a row with their partial sum, as the test before
    // shows. With no time left for that, they have to stay without one.
    options.rowsAfterCancelMs = 0;
    scan(tree / "c", options);
    int folderRows = 0;
    for (const auto& [path, row] : rows()) folderRows += row.isFolder;
    // In a chain, each folder entered is still open when the cancel comes, so none was finished
    // before it and no folder row can be there.
    EXPECT_EQ(folderRows, 0) << "the folders open at the cancel were left as never reached";
    expectEveryFolderIsTheSumOfItsRows(database.db());
    EXPECT_FALSE(session.running());

    ui.onEvents = nullptr;
    scan(tree / "c");
    expectRowsOf(tree / "c");
    expectEveryFolderIsTheSumOfItsRows(database.db());
    // 1 + 2 + ... + 40 = 820. The later walk has to count the files recorded before the cancel
    // once, not twice.
    EXPECT_EQ(rows()[tree / "c/"].size, 40 * 41 / 2);
}

// Whether `details` has the index of this name.
bool hasIndex(Database& db, const std::string& name) {
    // scalar gives a null value when no row matches, so the selected 1 says no more than that the
    // index is there.
    return !isNull(db.scalar("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?", {name}));
}

TEST_F(ScanWalk, ACancelledWalkOutOfTimeForItsIndexesLeavesThemToTheNextWalk) {
    // Three folders of many files: the first is walked whole before the
    // cancel, at the second's entry; no time is left for the path index.
    for (const char* sub : {"a", "b", "c"})
        for (int i = 0; i < 1500; ++i) makeFile(tree / "t/" + sub + "/file" + std::to_string(i), 1);
    // Pulse 1 is t, pulse 2 the first folder, pulse 3 the second. The first folder's 1500 files
    // are done by then.
    ui.onEvents = [&] {
        if (ui.events == 3) session.requestCancel();
    };
    WalkOptions options;
    options.rowsAfterCancelMs = 0;
    // The two limits cover different work: rowsAfterCancelMs the rows of the folders still open,
    // cancelEndMs the building of the path index at the end.
    options.cancelEndMs = 0;
    const auto end = scan(tree / "t", options);
    EXPECT_TRUE(end.cancelled);
    EXPECT_FALSE(hasIndex(database.db(), "details_path")) << "given up when its time was over";
    // The index is given up, the rows are not. The next scan starts from a table with rows and no
    // index and has to bring both to completion.
    EXPECT_GE(rowCount(), 1500) << "the rows written before the cancel stay";
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();

    ui.onEvents = nullptr;
    scan(tree / "t");
    EXPECT_TRUE(hasIndex(database.db(), "details_path"));
    expectRowsOf(tree / "t");
    expectEveryFolderIsTheSumOfItsRows(database.db());
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(ScanWalk, TheWalkAgainOfACancelledFolderGoesWithoutThePathIndexAndKeepsTheEarlierRows) {
    // Files in each folder of a chain, and a folder finished before the cancel.
    std::string folder = tree / "c/";
    // Level n holds a file of n + 1 bytes and one of 1 byte, which over 30 levels gives 465 + 30.
    // With the 7 bytes of done/x the top has to reach 502.
    for (int level = 0; level < 30; ++level) {
        makeFile(folder + "a", level + 1);
        makeFile(folder + "z", 1);
        folder += "d/";
    }
    makeFile(tree / "c/done/x", 7);
    ui.onEvents = [&] {
        if (ui.events == 15) session.requestCancel();
    };
    WalkOptions options;
    options.rowsAfterCancelMs = 0;
    // Without reader threads the walk reads the folders itself, in both walks alike.
    options.readers = 0;
    scan(tree / "c", options);
    std::map<std::string, std::int64_t> firstIdx;
    // idx is given at insertion, so the numbers noted here tell later whether a row was kept or
    // replaced by a new one.
    for (const auto& [path, row] : rows()) firstIdx[path] = row.idx;
    ASSERT_FALSE(firstIdx.empty());

    bool indexDuringWalk = true;
    // The value starts as true and turns false for good once a pulse finds no index, so false
    // afterwards means that the index was away at least for part of the walk.
    ui.onEvents = [&] { indexDuringWalk = indexDuringWalk && hasIndex(database.db(), "details_path"); };
    scan(tree / "c", options);
    EXPECT_FALSE(indexDuringWalk) << "the walk again of a folder holding every row leaves it out";
    EXPECT_TRUE(hasIndex(database.db(), "details_path"));
    expectRowsOf(tree / "c");
    expectEveryFolderIsTheSumOfItsRows(database.db());
    const auto again = rows();
    // The second walk meets the paths recorded earlier again. Without the index it still has to
    // recognise them and leave their rows alone.
    for (const auto& [path, idx] : firstIdx) EXPECT_EQ(again.at(path).idx, idx) << "kept as first recorded: " << path;
    EXPECT_EQ(again.at(tree / "c/").size, 30 * 31 / 2 + 30 + 7);
    EXPECT_TRUE(again.at(tree / "c/").complete);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();

    // A walk of a folder below the table's top keeps the index up as before.
    indexDuringWalk = true;
    // If no pulse came, indexDuringWalk would stay true without having been looked at. The rise in
    // events proves that the hook ran.
    const int eventsBefore = ui.events;
    scan(tree / "c/d", options);
    EXPECT_GT(ui.events, eventsBefore);
    EXPECT_TRUE(indexDuringWalk);
}

TEST_F(ScanWalk, ForgettingAFolderGivesFreshRowsForItAndEverythingBelowIt) {
    buildFixture(tree);
    scan(tree / "a");
    std::vector<std::string> first;
    // rows() is a sorted map, so the two lists can be compared as they are. They hold paths alone,
    // since the new rows get other idx values.
    for (const auto& [path, row] : rows()) first.push_back(path);
    recorder.forgetFolder(tree / "a/");
    // The scan covered nothing but a/, so an empty table means that the rows of its subfolders and
    // files went too.
    EXPECT_TRUE(rows().empty()) << "no row below a/ stays";
    scan(tree / "a");
    std::vector<std::string> again;
    for (const auto& [path, row] : rows()) again.push_back(path);
    EXPECT_EQ(again, first);
    EXPECT_EQ(rows()[tree / "a/"].size, 118);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ScanWalk, AChainTwoThousandFoldersDeepIsRecordedWhole) {
    // Built through descriptors so no path is ever resolved whole.
    int fd = open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    // Each third level gets an empty file, and levels 50, 150, up to 1950 a side folder with a
    // file of 3 bytes. That makes 20 side files, hence 20 * 3 for the top.
    for (int level = 0; level < 2000; ++level) {
        if (level % 3 == 0) close(openat(fd, "f", O_CREAT | O_WRONLY, 0644));
        if (level % 100 == 50) {
            mkdirat(fd, "e", 0755);
            const int side = openat(fd, "e", O_RDONLY | O_DIRECTORY);
            const int file = openat(side, "x", O_CREAT | O_WRONLY, 0644);
            ftruncate(file, 3);
            close(file);
            close(side);
        }
        mkdirat(fd, "d", 0755);
        // The next level is opened before the current one is closed, so building the chain holds
        // one or two descriptors however deep it goes.
        const int next = openat(fd, "d", O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    close(fd);
    scan(tree.path());
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    // The independent walk uses lstat on whole paths, so the chain must stay below the 4096 bytes
    // Linux takes: 2000 times "d/" is 4000, which leaves little for the temporary folder's own
    // name. A deeper chain would need another check.
    expectRowsOf(tree.path());
    EXPECT_EQ(rows()[tree.path()].size, 20 * 3);
}

// The name of the entry a folder lists first (the order the walk meets them).
std::string firstListed(const std::string& folder) {
    // readdir gives names in the file system's order, which is neither sorted nor the order of
    // creation. The test below therefore has to ask for it once the folder is filled.
    DIR* dir = opendir(folder.c_str());
    std::string name;
    while (dirent* entry = readdir(dir)) {
        name = entry->d_name;
        if (name != "." && name != "..") break;
    }
    closedir(dir);
    return name;
}

TEST_F(ScanWalk, AFolderThatCannotBeOpenedAgainLosesOnlyItsOwnRestNotItsAncestors) {
    // A chain deeper than the descriptor budget, so its upper folders give
    // their descriptors up. Each of the top three levels holds 30 subfolders
    // and the chain goes on in the one listed first, so the others all come
    // after it.
    std::vector<std::string> levels{tree.path()};
    // After the loop levels holds the top and three chain folders below it, each the first entry
    // of the one before. Each of the first three has 30 subfolders, the chain folder among them.
    for (int depth = 0; depth < 3; ++depth) {
        for (int i = 0; i < 30; ++i) makeFile(levels.back() + "s" + std::to_string(i) + "/f", 1);
        levels.push_back(levels.back() + firstListed(levels.back()) + "/");
    }
    std::string bottom = levels.back();
    // Twelve more folders below the third chain folder keep the walk busy further down while the
    // upper folders are without their descriptors.
    for (int depth = 0; depth < 12; ++depth) bottom += "d/";
    test::makeDir(bottom);
    const std::string third = levels[2], chainChild = levels[3];
    // At the bottom of the chain, the third level and its chain child are moved
    // apart, so the third level can be found neither by path nor through "..".
    bool done = false;
    ui.onEvents = [&] {
        // The hook acts once, when the panel shows the bottom folder. At that moment the visits of
        // all folders above are open and have subfolders left to walk.
        if (done || ui.pathPanels.back() != bottom) return;
        done = true;
        const std::string movedThird = levels[1] + "moved/";
        // The third level gets another name, so its path no longer leads to it. Then its chain
        // child moves to the top of the tree, so ".." from the child gives the top and not the
        // third level.
        ASSERT_EQ(rename(third.c_str(), movedThird.c_str()), 0);
        ASSERT_EQ(rename((movedThird + chainChild.substr(third.size())).c_str(), (tree / "away").c_str()), 0);
    };
    WalkOptions options;
    options.readers = 0;           // the walk reads every folder itself, in its own order
    options.descriptorBudget = 1;  // every folder not in use gives its descriptor up
    scan(tree.path(), options);
    ASSERT_TRUE(done);
    // Only the third level's visit fails; its parent and the top are opened
    // again by names from the top and every other subfolder they list is walked.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find(third), std::string::npos) << messages.messages[0];
    auto recorded = rows();
    for (const std::string& folder : {levels[0], levels[1]}) {
        EXPECT_TRUE(recorded[folder].complete) << folder;
        for (int i = 0; i < 30; ++i) {
            const std::string sub = folder + "s" + std::to_string(i) + "/";
            // The third level is itself one of the s folders of the level above, and the one whose
            // visit fails, so it is left out here and checked below.
            if (sub != third) {
                EXPECT_EQ(recorded.count(sub), 1u) << sub;
            }
        }
    }
    EXPECT_EQ(recorded.count(third), 0u);
}

TEST_F(ScanWalk, AnEntryOrFolderThatVanishesDuringTheWalkIsSkipped) {
    for (int i = 0; i < 20; ++i) makeFile(tree / "v/file" + std::to_string(i), 1);
    makeFile(tree / "v/keep/k", 4);
    test::makeDir(tree / "v/gone");
    test::makeDir(tree / "v/emptied");
    // Opening keep/ deletes the files of v; gone/ goes between its listing
    // and its opening; emptied/ is deleted once open, before it is read (the
    // system then refuses to list it).
    WalkOptions options;
    // The hooks run at fixed points of opening a folder, so the deletions happen at known steps of
    // the walk and do not depend on timing.
    options.hooks.beforeOpen = [&](const std::string& name) {
        if (name == "keep")
            for (int i = 0; i < 20; ++i) unlink((tree / "v/file" + std::to_string(i)).c_str());
        if (name == "gone") rmdir((tree / "v/gone").c_str());
    };
    options.hooks.afterOpen = [&](const std::string& name) {
        if (name == "emptied") rmdir((tree / "v/emptied").c_str());
    };
    scan(tree / "v", options);
    auto recorded = rows();
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(recorded.count(tree / "v/gone/"), 0u);
    EXPECT_EQ(recorded.count(tree / "v/emptied/"), 0u);
    EXPECT_TRUE(recorded[tree / "v/"].complete);
    // How many of the 20 files get a row depends on where keep/ comes in the listing, so no number
    // is expected. What must hold is that v/ is the sum of the rows directly in it.
    std::int64_t children = 0;
    for (const auto& [path, row] : recorded)
        if (row.parentFolder == tree / "v/") children += row.size;
    EXPECT_EQ(recorded[tree / "v/"].size, children);
    EXPECT_EQ(recorded[tree / "v/keep/"].size, 4);
}

TEST_F(ScanWalk, AFolderThatCannotBeListedIsEmptyAndMarkedComplete) {
    makeFile(tree / "open/readable.txt", 9);
    makeFile(tree / "locked/secret.txt", 50);
    chmod((tree / "locked").c_str(), 0);
    // The walk may run as another user below, who has to get into the tree and to create a
    // database in home. The locked folder keeps mode 0.
    chmod(tree.path().c_str(), 0755);
    chmod(home.path().c_str(), 0777);
    if (geteuid() == 0) {
        // root reads everything: walk as nobody in a child process.
        const pid_t child = fork();
        // The child leaves by _exit, so the test framework's cleanup and the fixture's
        // destructors, which would delete the folders, do not run twice. Codes 3, 4 and 5 tell a
        // failed change of user, an exception and an unexpected message apart.
        if (child == 0) {
            // The group goes first: once the user is no longer root, the process may not change
            // its group any more.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            ScanDatabase nobodysDb;
            Settings nobodysSettings;
            nobodysSettings.lookUpOwners = false;
            test::MessageRecorder nobodysMessages;
            try {
                // The child makes a database and a session of its own, since an SQLite connection
                // must not be carried across fork.
                nobodysDb.recreate(test::buildDir() + "001.dat", home / "nobody.db");
                ScanSession nobodysScan(nobodysDb, nobodysSettings, nobodysMessages);
                RecordingUi nobodysUi;
                nobodysScan.scanFolder(tree.path(), nobodysUi, {});
            } catch (...) {
                _exit(4);
            }
            _exit(nobodysMessages.messages.empty() ? 0 : 5);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0);
        // The fixture's database now opens the child's file, so the checks below read it through
        // rows() as they would after a walk in this process.
        database.openExisting(home / "nobody.db");
    } else {
        scan(tree.path());
    }
    auto recorded = rows();
    ASSERT_TRUE(recorded.count(tree / "locked/"));
    EXPECT_EQ(recorded[tree / "locked/"].size, 0);
    // The folder counts as complete with size 0, so a later scan does not come back to it as
    // unfinished. What lies in it is unknown and adds nothing to the top's 9 bytes.
    EXPECT_TRUE(recorded[tree / "locked/"].complete);
    EXPECT_EQ(recorded.count(tree / "locked/secret.txt"), 0u);
    EXPECT_EQ(recorded[tree.path()].size, 9);
    EXPECT_TRUE(recorded[tree.path()].complete);
    EXPECT_TRUE(messages.messages.empty());
}

TEST(FolderErrors, AnErrorOpeningOrListingAFolderEndsOnlyThatFolderUnlessTheScanRanOutOfResources) {
    const struct {
        int error;
        FolderState state;
    } cases[] = {
        {ENOENT, FolderState::Vanished},   {ENOTDIR, FolderState::Vanished},  {ELOOP, FolderState::Vanished},
        {EACCES, FolderState::Unlistable}, {EPERM, FolderState::Unlistable},  {EIO, FolderState::Unlistable},
        {EUCLEAN, FolderState::Unlistable}, {ESTALE, FolderState::Unlistable}, {EINVAL, FolderState::Unlistable},
        {EBADF, FolderState::Unlistable},  {EMFILE, FolderState::Failed},     {ENFILE, FolderState::Failed},
        {ENOMEM, FolderState::Failed},
    };
    // The states differ in how far the error reaches. Vanished and Unlistable concern one folder;
    // Failed is kept for running out of descriptors or memory, which would hit the next folders as
    // well.
    for (const auto& c : cases) EXPECT_EQ(folderStateForError(c.error), c.state) << std::strerror(c.error);
}

TEST_F(ScanWalk, AFolderWhoseListingFailsIsNamedAndRecordedWithWhatWasReadAndTheScanGoesOn) {
    // The folder's descriptor is replaced by one that may not be read, once
    // it is open or once a first chunk of its listing is out: the system then
    // refuses to list it further, as a failing disk does. Read by a reader
    // thread or by the walk itself (no readers).
    const struct {
        // The part-way cases need more files than one chunk of a listing holds, so that something
        // is left to read when the descriptor is replaced. 5000 is above kChunkEntries, as the
        // checks on filesRead below require.
        const char* name;
        bool partWay;
        int files;
        size_t readers;
    } cases[] = {{"at-once", false, 1, 2},
                 {"part-way", true, 5000, 2},
                 {"at-once-by-the-walk", false, 1, 0},
                 {"part-way-by-the-walk", true, 5000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string top = tree / c.name;
        makeFile(top + "/before.txt", 5);
        for (int i = 0; i < c.files; ++i) makeFile(top + "/faulty/f" + std::to_string(i), 1);
        makeFile(top + "/later/after.txt", 7);
        const std::string faulty = top + "/faulty";
        const auto breakListing = [&](const std::string& name) {
            if (name != "faulty") return;
            // A descriptor opened with O_PATH names the folder but cannot be read, and the system
            // answers an attempt to list it with EBADF.
            const int pathOnly = ::open(faulty.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(pathOnly, 0);
            int replaced = 0;
            // The walk's descriptor is found from outside: the links in /proc/self/fd tell which
            // open descriptor leads to the faulty folder. dup2 then puts the unreadable one under
            // the same number, so the walk goes on using it unawares.
            for (const auto& link : fs::directory_iterator("/proc/self/fd")) {
                std::error_code error;
                const int fd = std::stoi(link.path().filename().string());
                // The form that takes an error code does not throw when a link is gone, as can
                // happen to the descriptor that lists this very folder or to those of other
                // threads.
                if (fd != pathOnly && fs::read_symlink(link.path(), error) == faulty && dup2(pathOnly, fd) == fd)
                    ++replaced;
            }
            close(pathOnly);
            // With none replaced the listing would not fail, and with several a descriptor the
            // test does not mean would be hit.
            EXPECT_EQ(replaced, 1);
        };
        WalkOptions options;
        (c.partWay ? options.hooks.afterChunk : options.hooks.afterOpen) = breakListing;
        options.readers = c.readers;
        ui.notRead.clear();
        scan(top, options);
        EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
        ASSERT_EQ(ui.notRead.size(), 1u);
        EXPECT_EQ(ui.notRead[0].first, faulty + "/");
        EXPECT_EQ(ui.notRead[0].second, EBADF);
        auto recorded = rows();
        std::int64_t filesRead = 0;
        for (const auto& [path, row] : recorded) filesRead += row.parentFolder == faulty + "/";
        if (c.partWay) {
            // Chunks are read whole, so a listing that breaks after the first one has given at
            // least kChunkEntries names. The files have 1 byte each, which makes their count the
            // folder's size too.
            EXPECT_GE(filesRead, std::int64_t{FolderReaders::kChunkEntries});
            EXPECT_LT(filesRead, c.files);
        } else {
            EXPECT_EQ(filesRead, 0);
        }
        ASSERT_TRUE(recorded.count(faulty + "/"));
        EXPECT_EQ(recorded[faulty + "/"].size, filesRead);
        EXPECT_EQ(recorded[top + "/later/after.txt"].size, 7);
        // before.txt has 5 bytes and after.txt 7. The faulty folder adds what was read of it, so
        // the sums agree with the rows in this case as well.
        EXPECT_EQ(recorded[top + "/"].size, 5 + filesRead + 7);
        EXPECT_TRUE(recorded[top + "/"].complete);
    }
}

TEST_F(ScanWalk, APseudoFileSystemIsNotDescended) {
    scan("/proc");
    auto recorded = rows();
    // The one row is that of /proc/ itself, since it was the folder asked for.
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded["/proc/"].size, 0);
    EXPECT_TRUE(recorded["/proc/"].complete);
}

TEST_F(ScanWalk, APseudoFileSystemMountedInsideTheTreeGetsAnEmptyRow) {
    makeFile(tree / "data.bin", 12);
    test::makeDir(tree / "kernel");
    if (!test::enterPrivateMountNamespace() || mount("proc", (tree / "kernel").c_str(), "proc", 0, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here";
    scan(tree.path());
    // The mount is taken away before the checks, so a failing assertion that ends the test early
    // does not leave it in the temporary tree.
    umount2((tree / "kernel").c_str(), MNT_DETACH);
    auto recorded = rows();
    // The top, data.bin and the mount point. Entering the mounted proc would have brought many
    // more rows.
    EXPECT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[tree / "kernel/"].size, 0);
    EXPECT_EQ(recorded[tree.path()].size, 12);
}

TEST_F(ScanWalk, OwnersAreLookedUpWhileTheSettingIsOn) {
    settings.lookUpOwners = true;
    makeFile(tree / "mine.txt", 1);
    scan(tree.path());
    // The process made the files and folders itself, so their owner is its effective user. The
    // expected text comes from the same lookup the scan uses, so it fits whatever name the machine
    // gives.
    const std::string expected = ownerLookup().ownerOfUid(geteuid());
    EXPECT_EQ(rows()[tree / "mine.txt"].owner, expected);
    EXPECT_EQ(rows()[tree.path()].owner, expected);
}

TEST_F(ScanWalk, AFolderChosenDuringTheScanCancelsItAndIsGivenOnceAtItsEnd) {
    makeFile(tree / "x/one", 1);
    makeFile(tree / "y/one", 1);
    const std::string x = tree / "x/", y = tree / "y/";
    struct Case {
        const char* what;
        std::function<void()> during;
        std::optional<std::string> next;
        bool forgetFirst, cancelled;
    };
    // A later choice replaces an earlier one together with its refresh flag: x with a refresh and
    // then y without gives y and no forgetting. A cancel alone ends the walk but names no folder.
    const Case cases[] = {
        {"nothing chosen", [] {}, std::nullopt, false, false},
        {"a click", [&] { session.scanNext(x, false); }, x, false, true},
        {"a refresh", [&] { session.scanNext(x, true); }, x, true, true},
        {"a refresh, then a click elsewhere", [&] { session.scanNext(x, true), session.scanNext(y, false); }, y,
         false, true},
        {"a cancel alone", [&] { session.requestCancel(); }, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A tree that is already complete would end at its top folder, so the rows of the case
        // before are deleted first.
        database.db().execute("DELETE FROM details");
        bool once = false;
        ui.onEvents = [&] {
            // exchange gives back the old value while setting the new one, so the action runs at
            // the first pulse and not again.
            if (!std::exchange(once, true)) c.during();
        };
        const ScanSession::End end = scan(tree.path());
        EXPECT_TRUE(end.walked);
        EXPECT_EQ(end.nextFolder, c.next);
        EXPECT_EQ(end.forgetFirst, c.forgetFirst);
        EXPECT_EQ(end.cancelled, c.cancelled);
        EXPECT_EQ(ui.pathPanels.back(), scanEndText(end.seconds, c.cancelled));
        EXPECT_FALSE(session.running());
        ui.onEvents = nullptr;
        // The second scan has no hook. A request left over from the first would show here as a
        // folder to go to or as a cancelled walk.
        const ScanSession::End after = scan(tree.path());
        EXPECT_FALSE(after.nextFolder.has_value()) << "given once";
        EXPECT_FALSE(after.cancelled) << "a request of the last scan does not stop the next";
    }
}

TEST_F(ScanWalk, ACancelAskedWhileNoScanRunsDoesNotStopTheNext) {
    makeFile(tree / "x/one", 1);
    // There is no walk for this request to stop. The next scan has to start without it, or it
    // would end before recording anything.
    session.requestCancel();
    EXPECT_FALSE(scan(tree.path()).cancelled);
    EXPECT_TRUE(rows()[tree.path()].complete);
}

TEST_F(ScanWalk, AMissingFolderIsShownAndLoggedByTheDriver) {
    scan(tree / "missing");
    ASSERT_EQ(messages.messages.size(), 1u);
    // The failure reaches the user as a message and not as an exception from scan(). The session
    // and the pointer must be back at rest, ready for another scan.
    EXPECT_NE(messages.messages[0].find("[modProcessFiles.processMain]"), std::string::npos) << messages.messages[0];
    EXPECT_FALSE(session.running());
    EXPECT_FALSE(ui.busyPointer);
    EXPECT_EQ(rowCount(), 0);
}

// Every row of `details` in idx order, as text, without what depends on
// the moment of the walk (insert and completion times, a folder's access time).
std::vector<std::string> rowsInOrder(Database& db) {
    std::vector<std::string> result;
    // idx is part of the text, so two results are equal only if the rows were also written in the
    // same order. The completion time is reduced to whether it is set.
    auto rs = db.query(
        "SELECT idx, drive, fullPath, fileName, extension, description, size, dateModified, owner, parentFolder, "
        "isFolder, scanCompleteTime IS NULL AS unmarked, CASE WHEN isFolder THEN NULL ELSE dateAccessed END AS atime "
        "FROM details ORDER BY idx");
    for (; !rs.eof(); rs.next()) {
        std::string line;
        for (int i = 0; i < rs.fieldCount(); ++i) line += valueText(rs.field(i)) + "|";
        result.push_back(line);
    }
    return result;
}

// A tree with what a walk can meet: odd bytes in names, a deep chain with
// side folders, links (one looping), an unreadable folder and, as root, a
// bind mount leading back up.
void buildHostileTree(const TempDir& tree) {
    buildFixture(tree);
    makeFile(tree / "odd/tab\there", 1);
    makeFile(tree / "odd/new\nline", 2);
    makeFile(tree / "odd/\xff\xfe-not-utf8.BIN", 3);
    // Quotes, percent, underscore, brackets and the backslash mean something in SQL texts, LIKE or
    // file patterns. The row must come out right with the name taken as plain bytes.
    makeFile(tree / "odd/quote'\"%_*?[#\\", 4);
    makeFile(tree / "odd/Case", 5);
    makeFile(tree / "odd/case", 6);
    // Forty folders side by side give several readers work at once. The file names repeat every
    // seven folders while the sizes do not: w2 and w9 both hold an f2, of 2 and 9 bytes.
    for (int i = 0; i < 40; ++i) makeFile(tree / "wide/w" + std::to_string(i) + "/f" + std::to_string(i % 7), i);
    std::string chain = tree / "chain/";
    // Each level has a side folder besides the chain, so the walk has to come back to the upper
    // folders after going down, with few descriptors to keep them open.
    for (int depth = 0; depth < 60; ++depth) {
        makeFile(chain + "side/s", depth);
        chain += "d/";
    }
    makeFile(chain + "bottom", 9);
    makeFile(tree / "locked/secret", 50);
    chmod((tree / "locked").c_str(), 0);
    if (geteuid() == 0 && test::enterPrivateMountNamespace()) {
        test::makeDir(tree / "wide/w3/back");
        // A plain bind mount does not bring along mounts that lie below its source. Inside the
        // second view of wide/, w3/back is therefore the empty folder made above, and the tree
        // stays finite.
        mount((tree / "wide").c_str(), (tree / "wide/w3/back").c_str(), nullptr, MS_BIND, nullptr);
    }
}

TEST_F(ScanWalk, TheRowsAndTheirOrderDoNotDependOnTheNumberOfReaders) {
    buildHostileTree(tree);
    std::vector<std::vector<std::string>> results;
    // Zero readers means that the walk reads the folders itself in its own order, which makes that
    // result the one to compare with. The database is made anew each time, as idx is compared too.
    for (size_t readers : {0, 1, 8}) {
        database.recreate(test::buildDir() + "001.dat", home / "scan.db");
        WalkOptions options;
        options.readers = readers;
        options.descriptorBudget = 8;  // small, so descriptors are given up and opened again
        scan(tree.path(), options);
        results.push_back(rowsInOrder(database.db()));
    }
    // The mount exists when the test runs as root. It has to go, and the locked folder needs its
    // rights back, before the temporary tree can be deleted.
    if (geteuid() == 0) umount2((tree / "wide/w3/back").c_str(), MNT_DETACH);
    chmod((tree / "locked").c_str(), 0755);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    // A lower bound on the rows, so that three results that are equal because they are empty do
    // not pass.
    EXPECT_GT(results[0].size(), 150u);
    EXPECT_EQ(results[1], results[0]) << "one reader";
    EXPECT_EQ(results[2], results[0]) << "eight readers";
}

// The definitions of the indexes of `details` in a database file, by name.
std::map<std::string, std::string> detailsIndexes(Database& db) {
    std::map<std::string, std::string> result;
    auto rs = db.query("SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = 'details'");
    // The SQL text is kept with the name, so an index built again with other columns or another
    // order would differ from the template's.
    for (; !rs.eof(); rs.next()) result[valueText(rs.field("name"))] = valueText(rs.field("sql"));
    return result;
}

// A walk that nothing reads meanwhile (the command line's, on a connection of
// its own thread) builds the folder-children index at its end as well; a walk
// the views read keeps it all along. Either way the rows are the same and the
// file ends with the template's indexes.
TEST_F(ScanWalk, AWalkNobodyReadsMeanwhileBuildsTheChildrenIndexAtItsEndWithTheSameRows) {
    buildHostileTree(tree);
    Database templateDb;
    templateDb.openReadOnly(test::buildDir() + "001.dat");
    const auto templateIndexes = detailsIndexes(templateDb);
    ASSERT_EQ(templateIndexes.size(), 3u);
    struct Case {
        const char* name;
        bool rowsReadDuringWalk;
        bool oneThread;
        size_t readers;
    };
    const Case cases[] = {
        {"read during the walk", true, false, 8},
        {"read after it, many readers", false, true, 8},
        {"read after it, no reader", false, true, 0},
    };
    std::vector<std::vector<std::string>> results;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        database.recreate(test::buildDir() + "001.dat", home / "scan.db", c.oneThread);
        std::set<bool> childIndexSeenDuringWalk;
        ui.onEvents = [&] {
            // A set collects the answers of all pulses. Being equal to a set of one value
            // afterwards says that at least one pulse came and that they all saw the same.
            childIndexSeenDuringWalk.insert(detailsIndexes(database.db()).count("details_parentFolder") == 1);
        };
        WalkOptions options;
        options.readers = c.readers;
        // This option decides whether the children index stays up during the walk, and oneThread
        // above how the database is opened for it. The cases change them together: a walk whose
        // rows are read meanwhile must not rely on one thread.
        options.rowsReadDuringWalk = c.rowsReadDuringWalk;
        scan(tree.path(), options);
        ui.onEvents = nullptr;
        EXPECT_EQ(childIndexSeenDuringWalk, std::set<bool>{c.rowsReadDuringWalk});
        EXPECT_EQ(detailsIndexes(database.db()), templateIndexes);
        results.push_back(rowsInOrder(database.db()));
        // A second walk of a folder below goes through both indexes.
        recorder.forgetFolder(tree / "odd/");
        // The forgotten folder's rows are written again while the rest of the table stays, and the
        // row count must come back to what it was. This uses the indexes that the first walk built
        // at its end.
        scan(tree / "odd", options);
        EXPECT_EQ(rowsInOrder(database.db()).size(), results.back().size());
    }
    if (geteuid() == 0) umount2((tree / "wide/w3/back").c_str(), MNT_DETACH);
    chmod((tree / "locked").c_str(), 0755);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_GT(results[0].size(), 150u);
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
}

TEST_F(ScanWalk, ACancelAtAnyMomentLeavesEveryFolderTheSumOfItsRowsAndNoThreadBehind) {
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 10; ++j) makeFile(tree / "t/a" + std::to_string(i) + "/b" + std::to_string(j) + "/f", i + j);
    // Threads are counted by their name, so those of the test itself and of the libraries do not
    // matter. The number from before the rounds is what each round must return to.
    const int threadsBefore = test::threadsNamed("quarrion-");
    // The seed is fixed, so the cancels at folder entries fall on the same pulses in each run. The
    // tree has 331 folders, which puts a number from 1 to 300 inside the walk.
    std::mt19937 random(20261218);
    for (int round = 0; round < 12; ++round) {
        database.recreate(test::buildDir() + "001.dat", home / "scan.db");
        // Half the rounds cancel at a folder entry, half from another thread
        // at a moment of its own.
        const int cancelAt = std::uniform_int_distribution<int>(1, 300)(random);
        std::thread canceller;
        if (round % 2 == 0) {
            ui.onEvents = [&] {
                if (ui.events == cancelAt) session.requestCancel();
            };
        } else {
            ui.onEvents = nullptr;
            // The delay is copied into the thread, 10 to 3000 microseconds. The request may come
            // before the scan has begun or after it has ended, and the checks hold for those cases
            // too.
            canceller = std::thread([&, micros = cancelAt * 10] {
                std::this_thread::sleep_for(std::chrono::microseconds(micros));
                session.requestCancel();
            });
        }
        // Pulses are counted from the start of this round's scan; without the reset cancelAt would
        // refer to the sum of all rounds.
        ui.events = 0;
        scan(tree / "t");
        // The thread uses the session, so it has to be finished before the next round replaces the
        // database, and before it goes out of scope, as destroying a joinable thread ends the
        // program.
        if (canceller.joinable()) canceller.join();
        SCOPED_TRACE("round " + std::to_string(round));
        expectEveryFolderIsTheSumOfItsRows(database.db());
        EXPECT_EQ(test::threadsNamedOnceExited("quarrion-", threadsBefore), threadsBefore);
    }
    ui.onEvents = nullptr;
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
}

TEST_F(ScanWalk, FoldersBelowAPathLongerThanTheSystemTakesAreReopenedByName) {
    // 30 levels of 200-byte names (over 6,000 bytes of path), each with a
    // side folder met after the chain, so every level is opened again.
    const std::string name(200, 'n');
    int fd = open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    // Each level adds 201 bytes with its slash, 6030 in all, while Linux takes paths of up to 4096
    // bytes. Building through descriptors avoids naming the whole path.
    for (int level = 0; level < 30; ++level) {
        mkdirat(fd, name.c_str(), 0755);
        mkdirat(fd, "zside", 0755);
        const int side = openat(fd, "zside", O_RDONLY | O_DIRECTORY);
        const int file = openat(side, "f", O_CREAT | O_WRONLY, 0644);
        ftruncate(file, 2);
        close(file);
        close(side);
        const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        close(fd);
        fd = next;
    }
    close(fd);
    WalkOptions options;
    options.readers = 2;
    // With a budget of 4 for 30 nested folders most of the upper ones have to give their
    // descriptors up. They cannot be opened again by one long path, so the walk has to go down by
    // names in steps.
    options.descriptorBudget = 4;
    scan(tree.path(), options);
    EXPECT_TRUE(messages.messages.empty()) << messages.messages.front();
    EXPECT_EQ(rows()[tree.path()].size, 30 * 2);
    // The top has one row, and each level adds three: the long-named folder, zside and its file f.
    EXPECT_EQ(rowCount(), 1 + 30 * 3);
    // Removed the same way, as no path to it can be resolved whole.
    std::function<void(int)> removeBelow = [&](int folder) {
        for (const char* child : {name.c_str(), "zside"}) {
            const int sub = openat(folder, child, O_RDONLY | O_DIRECTORY);
            // The lowest folder and the side folders have no such child, which is where the going
            // down ends.
            if (sub < 0) continue;
            removeBelow(sub);
            close(sub);
            // Removing a folder needs it empty, so this comes after the call that cleared what
            // lies below it.
            unlinkat(folder, child, AT_REMOVEDIR);
        }
        unlinkat(folder, "f", 0);
    };
    const int top = open(tree.path().c_str(), O_RDONLY | O_DIRECTORY);
    removeBelow(top);
    close(top);
}

TEST_F(ScanWalk, AFullDiskStopsTheScanWithOneMessageAndKeepsTheRowsConsistent) {
    // 200 folders with a row each and 20 files in them make 4200 rows; the long names help to fill
    // the database before the walk is through.
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 20; ++j)
            makeFile(tree / "t/folder-with-a-long-name-" + std::to_string(i) + "/file-" + std::to_string(j), j);
    {
        // The limit lasts until the end of this block, so the checks after it read the database
        // under normal conditions.
        test::FileSizeLimit limit(400 * 1024);  // the database cannot grow past this
        WalkOptions options;
        options.commitIntervalMs = 0;
        scan(tree / "t", options);
    }
    ASSERT_EQ(messages.messages.size(), 1u) << messages.messages[0] << "\n" << messages.messages[1];
    EXPECT_FALSE(session.running());
    // Some rows had to be left out for the test to have met the limit. Those that are there must
    // still add up for each folder.
    EXPECT_LT(rowCount(), 200 * 21) << "the scan stopped";
    expectEveryFolderIsTheSumOfItsRows(database.db());
}

// ---- disk usage, one file system, excludes, measured against du -----------

// du -sB1 with extra options: the bytes its total gives.
std::int64_t duBytes(const std::string& path, const std::vector<std::string>& options = {}) {
    // -s gives one line for the whole path and -B1 counts in single bytes. strtoll reads the
    // number and stops at the tab before the path.
    std::vector<std::string> argv = {"/usr/bin/du", "-sB1"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(path);
    const test::ProcessResult result = test::runProcess(argv);
    EXPECT_EQ(result.status, 0) << result.err;
    return std::strtoll(result.out.c_str(), nullptr, 10);
}

// A tree where disk usage and apparent size part: a sparse file with a little
// data, one file under three names, a small file, entries named *.tmp and,
// when this process may mount, a tmpfs with files of its own at "mnt".
class DiskUsageTree {
public:
    // Made inside a test's body, so it is destroyed before the fixture's tree and takes its mount
    // away while the folder still exists.
    explicit DiskUsageTree(const TempDir& tree) : tree_(tree) {
        makeFile(tree / "sparse.img", std::int64_t{1} << 30);
        const int fd = open((tree / "sparse.img").c_str(), O_WRONLY);
        const std::string block(8192, 's');
        // 8192 bytes written 1 MiB into a hole of 1 GiB: the apparent size stays at 1 GiB, while
        // disk space is taken for this stretch alone.
        EXPECT_EQ(pwrite(fd, block.data(), block.size(), 1 << 20), static_cast<ssize_t>(block.size()));
        close(fd);
        test::writeFile(tree / "links/one.bin", std::string(100000, 'l'));
        test::makeDir(tree / "other");
        // The three names lie in two folders, so counting the blocks once has to work across
        // folders and not just within one listing.
        EXPECT_EQ(link((tree / "links/one.bin").c_str(), (tree / "links/two.bin").c_str()), 0);
        EXPECT_EQ(link((tree / "links/one.bin").c_str(), (tree / "other/three.bin").c_str()), 0);
        test::writeFile(tree / "small.txt", "0123456789");
        test::writeFile(tree / "skip.tmp", std::string(50000, 't'));
        test::writeFile(tree / "other/cache.tmp/inside.dat", std::string(30000, 'c'));
        test::makeDir(tree / "mnt");
        // The mount is tried only once the private namespace was entered. Without either, the
        // tests go on with mnt as an ordinary empty folder.
        mounted = test::enterPrivateMountNamespace() &&
                  mount("tmpfs", (tree / "mnt").c_str(), "tmpfs", 0, "size=4m") == 0;
        if (mounted) {
            test::writeFile(tree / "mnt/on-tmpfs.dat", std::string(20000, 'm'));
            test::writeFile(tree / "mnt/sub/deeper.dat", std::string(5000, 'd'));
        }
    }
    ~DiskUsageTree() {
        if (mounted) umount2((tree_ / "mnt").c_str(), MNT_DETACH);
    }
    bool mounted = false;

private:
    // A reference, as the destructor needs the path again; the tree given to the constructor has
    // to outlive this object.
    const TempDir& tree_;
};

TEST_F(ScanWalk, DiskUsageIsWhatDuCountsAndApparentSizeTheSumOfTheRows) {
    DiskUsageTree usage(tree);
    scan(tree.path());
    expectRowsOf(tree.path());
    const auto recorded = rows();
    // du also counts a file with several names once and adds the blocks of the folders themselves,
    // so the two totals can be compared to the byte.
    EXPECT_EQ(recorded.at(tree.path()).allocatedSize, duBytes(tree.path()));
    EXPECT_EQ(recorded.at(tree / "sparse.img").allocatedSize, bytesOnDisk(tree / "sparse.img"));
    EXPECT_EQ(recorded.at(tree / "small.txt").allocatedSize, bytesOnDisk(tree / "small.txt"));
    // The three names of one file: its size at each, its blocks at one.
    int counted = 0;
    for (const char* name : {"links/one.bin", "links/two.bin", "other/three.bin"}) {
        const Row& row = recorded.at(tree / name);
        EXPECT_EQ(row.size, 100000) << name;
        // Which of the three names holds the blocks depends on the order of the walk. The test
        // therefore asks for exactly one with disk usage and does not name it.
        if (row.allocatedSize != 0) {
            ++counted;
            EXPECT_EQ(row.allocatedSize, bytesOnDisk(tree / name)) << name;
        }
    }
    EXPECT_EQ(counted, 1);
    // Each folder: its own blocks and its rows' disk usage.
    std::map<std::string, std::int64_t> childUsage;
    for (const auto& [path, row] : recorded) {
        ASSERT_TRUE(row.allocatedSize.has_value()) << path;
        // The top's parent has no row in this table, so the top is not added to any folder.
        if (path != tree.path()) childUsage[row.parentFolder] += *row.allocatedSize;
    }
    for (const auto& [path, row] : recorded) {
        if (row.isFolder) {
            // Disk usage differs from size here: a folder adds the blocks it takes itself, while
            // its size is the sum of the files below it and nothing of its own.
            EXPECT_EQ(*row.allocatedSize, bytesOnDisk(path) + childUsage[path]) << path;
        }
    }
}

// `quarrion scan` with its options or settings against du with the same ones.
struct DuCase {
    // One set of options in two spellings, for the scan and for du. What comes from settings.ini
    // has to be written out in duOptions, as du does not read that file.
    const char* name;
    std::vector<std::string> scanOptions;  // "TREE" stands for the tree's path
    std::vector<std::string> duOptions;
    const char* settings;                  // the application section of settings.ini
};

TEST_F(ScanWalk, TheCommandLineScanTotalsAreWhatDuCountsWithTheSameOptions) {
    DiskUsageTree usage(tree);
    // The closing slash is cut off so that a pattern such as TREE/other becomes a path with single
    // slashes.
    const std::string top = tree.path().substr(0, tree.path().size() - 1);
    const std::vector<DuCase> cases = {
        {"everything", {}, {}, ""},
        {"one file system", {"-x"}, {"-x"}, ""},
        {"one file system, long form", {"--one-file-system"}, {"-x"}, ""},
        {"a name", {"--exclude", "*.tmp"}, {"--exclude=*.tmp"}, ""},
        {"a whole path", {"--exclude=TREE/other"}, {"--exclude=TREE/other"}, ""},
        {"a path with a wildcard", {"--exclude", "TREE/*/cache.tmp"}, {"--exclude=TREE/*/cache.tmp"}, ""},
        {"all at once", {"-x", "--exclude", "*.tmp", "--exclude", "links"}, {"-x", "--exclude=*.tmp", "--exclude=links"},
         ""},
        {"the settings", {}, {"-x", "--exclude=*.tmp", "--exclude=one.bin"},
         "oneFileSystem=1\nexcludePatterns=*.tmp\\none.bin\n"},
        {"an option added to the settings", {"--exclude", "links"}, {"--exclude=*.tmp", "--exclude=links"},
         "excludePatterns=*.tmp\n"},
        {"the settings turned off", {"--cross-file-systems", "--no-exclude"}, {},
         "oneFileSystem=1\nexcludePatterns=*.tmp\\none.bin\n"},
        {"the settings' patterns turned off, an option's kept", {"--no-exclude", "--exclude", "links"},
         {"--exclude=links"}, "excludePatterns=*.tmp\n"},
        {"one file system turned off, the patterns kept", {"--cross-file-systems"}, {"--exclude=*.tmp"},
         "oneFileSystem=1\nexcludePatterns=*.tmp\n"},
    };
    // Takes its words by value, so the cases stay as written. In each word the first TREE, four
    // characters long, is replaced by the real path.
    auto withTree = [&](std::vector<std::string> words) {
        for (std::string& word : words)
            if (word.find("TREE") != std::string::npos) word.replace(word.find("TREE"), 4, top);
        return words;
    };
    for (const DuCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, so the settings of one do not reach the next. The program
        // finds the file through --home.
        test::writeFile(home / "settings.ini", std::string("[Application_Settings]\n") + c.settings);
        const std::string db = home / (std::string(c.name) + ".db");
        std::vector<std::string> argv = {test::buildDir() + "quarrion", "--home", home.path(), "scan", top,
                                         "--db", db, "--no-owners"};
        for (const std::string& word : withTree(c.scanOptions)) argv.push_back(word);
        const test::ProcessResult result = test::runProcess(argv);
        ASSERT_EQ(result.status, 0) << result.err;
        Database scanned;
        scanned.open(db);
        EXPECT_EQ(valueInt(scanned.scalar("SELECT allocatedSize FROM details WHERE drive || fullPath = ?",
                                          {tree.path()})),
                  duBytes(top, withTree(c.duOptions)));
        EXPECT_EQ(valueInt(scanned.scalar("SELECT size FROM details WHERE drive || fullPath = ?", {tree.path()})),
                  valueInt(scanned.scalar("SELECT sum(size) FROM details WHERE isFolder = 0")));
        // Looks at the first du option alone, so a case that stays on one file system has to list
        // -x first.
        const bool stays = !c.duOptions.empty() && c.duOptions.front() == "-x";
        if (usage.mounted) {
            EXPECT_EQ(valueInt(scanned.scalar("SELECT count(*) FROM details WHERE parentFolder = ?",
                                              {tree / "mnt/"})),
                      stays ? 0 : 2);
        }
        // The patterns of the cases do not match mnt, and -x leaves out its content but not the
        // folder, so one row is expected in each case.
        EXPECT_EQ(valueInt(scanned.scalar("SELECT count(*) FROM details WHERE drive || fullPath = ?",
                                          {tree / "mnt/"})),
                  1)
            << "another file system's folder still gets its row";
    }
}

TEST_F(ScanWalk, TheScannedFolderIsWalkedEvenWhenAPatternMatchesIt) {
    test::writeFile(tree / "cache.tmp/inside.dat", "12345");
    test::writeFile(tree / "cache.tmp/drop.tmp", "1");
    // The first pattern matches the scanned folder by its name and the second by its whole path.
    // Neither may stop the walk at its top, while the first still leaves out drop.tmp inside.
    settings.excludePatterns = {"*.tmp", tree / "cache.tmp"};
    scan(tree / "cache.tmp");
    const auto recorded = rows();
    // The folder and inside.dat. The size of 5 confirms that the left-out file adds nothing.
    EXPECT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded.at(tree / "cache.tmp/").size, 5);
    EXPECT_EQ(recorded.count(tree / "cache.tmp/inside.dat"), 1u);
}

TEST_F(ScanWalk, AWalkAfterACancelledOneCountsDiskUsageLikeDu) {
    // The sizes run from 0 to 21003 bytes, so the files take different numbers of blocks and a
    // folder counted twice or left out changes the total.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            test::writeFile(tree / "t/a" + std::to_string(i) + "/b" + std::to_string(j) + "/f",
                            std::string(static_cast<size_t>(i * 3000 + j), 'x'));
    ui.onEvents = [&] {
        // Pulse 1 is t, and each a folder takes five with its four subfolders. Pulse 12 is thus
        // the entry of the third a folder, when two are complete and the rest are not.
        if (ui.events == 12) session.requestCancel();
    };
    scan(tree / "t");
    ui.onEvents = nullptr;
    ASSERT_GT(rowCount(), 0);
    scan(tree / "t");
    expectEveryFolderIsTheSumOfItsRows(database.db());
    // Folders finished by the first walk are not read again, so their disk usage has to come from
    // the rows they left.
    EXPECT_EQ(rows().at(tree / "t/").allocatedSize, duBytes(tree / "t"));
}

// A file with two names in two folders, walked again after the first walk
// left rows behind: the blocks still count at one of its names only.
TEST_F(ScanWalk, AHardLinkedFileMetAgainInALaterWalkCountsItsBlocksOnce) {
    struct Case {
        const char* top;
        bool cancelFirstWalk;
        // Before the second walk; gives the folder it walks.
        std::function<std::string(const std::string& holder)> betweenWalks;
    };
    const std::vector<Case> cases = {
        // The walk stops as it enters the second folder (after the top, the
        // first and its subfolder): the first is complete
        // and skipped later, the other name is met only by the second walk.
        {"cancelled", true, [&](const std::string&) { return std::string(tree / "cancelled"); }},
        // The folder of the name holding the blocks is forgotten (its deeper
        // rows stay), then walked again: its name holds the blocks again.
        {"refreshed", false,
         [&](const std::string& holder) {
             recorder.forgetFolder(parentOf(holder));
             return parentOf(holder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        const std::string top = tree / c.top;
        const std::vector<std::string> names = {top + "/a/one.bin", top + "/b/two.bin"};
        test::writeFile(names[0], std::string(100000, 'l'));
        test::writeFile(top + "/a/sub/keep.txt", "a");
        test::writeFile(top + "/b/sub/keep.txt", "b");
        ASSERT_EQ(link(names[0].c_str(), names[1].c_str()), 0);
        if (c.cancelFirstWalk) {
            // Panels from earlier cases are still in the list, so the fourth new one is counted
            // from here.
            const size_t panels = ui.pathPanels.size();
            // panels is copied because it ends with this block, while the hook runs later, during
            // the scan.
            ui.onEvents = [&, panels] {
                if (ui.pathPanels.size() == panels + 4) session.requestCancel();
            };
        }
        scan(top);
        ui.onEvents = nullptr;
        std::string holder;
        // Either name may have been met first, so the one whose row carries the blocks is looked
        // up. NULL counts as 0 here.
        for (const auto& [path, row] : rows())
            if (std::find(names.begin(), names.end(), path) != names.end() && row.allocatedSize.value_or(0) != 0)
                holder = path;
        ASSERT_FALSE(holder.empty());
        // The step between the walks runs first, as its result is the argument: in the refreshed
        // case the folder is forgotten before scan is entered.
        scan(c.betweenWalks(holder));
        const auto recorded = rows();
        std::int64_t counted = 0;
        for (const std::string& name : names) {
            EXPECT_EQ(recorded.at(name).size, 100000) << name;
            counted += recorded.at(name).allocatedSize.value_or(0);
        }
        // Twice the blocks would mean that both names were counted, 0 that the second walk took
        // the blocks from one name without giving them to the other.
        EXPECT_EQ(counted, bytesOnDisk(names[0]));
        // In this case the second walk covers the whole top, so its total can be set against du.
        // The other case walks a single folder again.
        if (c.cancelFirstWalk) {
            EXPECT_EQ(recorded.at(top + "/").allocatedSize, duBytes(top));
        }
        expectEveryFolderIsTheSumOfItsRows(database.db());
    }
}

TEST(FolderChecks, ListingFollowsTheFileSystem) {
    TempDir tree;
    test::makeDir(tree / "sub");
    EXPECT_TRUE(folderIsReadable(tree / "sub"));
    EXPECT_FALSE(folderIsReadable(tree / "missing"));
    test::writeFile(tree / "file", "x");
    // A file is no readable folder even though it exists and can be opened.
    EXPECT_FALSE(folderIsReadable(tree / "file"));
}

// Readers: exactly QUARRION_SCAN_THREADS when it is a count; else half the
// processors the process may run on (taskset, a cpuset), between 2 and 8, at
// first, and up to the most once the walk waits for them.
TEST(ReaderCount, FollowsTheSettingElseTheUsableProcessors) {
    const char* saved = std::getenv("QUARRION_SCAN_THREADS");
    // The text is copied because the pointer from getenv may stop being valid once setenv or
    // unsetenv changes the variable.
    const std::optional<std::string> savedText = saved ? std::optional<std::string>(saved) : std::nullopt;
    const auto setSetting = [](const char* text) {
        if (text)
            setenv("QUARRION_SCAN_THREADS", text, 1);
        else
            unsetenv("QUARRION_SCAN_THREADS");
    };
    const std::optional<size_t> halfTheMachine;
    struct Case {
        const char* setting;  // null: unset
        bool oneProcessor;    // the thread may run on one processor only
        std::optional<size_t> fixed;  // nothing: as the processors say
        std::optional<size_t> first;  // nothing: half the machine's, between 2 and 8
    };
    // A text that is not a number and an empty one count as no setting. On one processor half is
    // 0, which is raised to 2.
    const Case cases[] = {{"3", false, 3, 3},         {"0", false, 0, 0},    {"many", true, {}, 2},
                          {"", true, {}, 2},          {nullptr, true, {}, 2}, {nullptr, false, {}, halfTheMachine}};
    for (const Case& c : cases) {
        setSetting(c.setting);
        FolderReaders::Counts counted;
        size_t usable = 0;
        // On a thread of its own, so that narrowing its processors leaves the
        // test's other threads alone.
        std::thread([&] {
            if (c.oneProcessor) {
                cpu_set_t one;
                CPU_ZERO(&one);
                // The processor the thread runs on at this moment is surely among those it may
                // use, which a fixed number would not be inside a container or cpuset.
                CPU_SET(sched_getcpu(), &one);
                ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
            }
            usable = usableProcessorCount();
            counted = FolderReaders::defaultReaderCounts();
        }).join();
        if (c.oneProcessor) {
            EXPECT_EQ(usable, 1u);
        }
        const std::string what = std::string(c.setting ? c.setting : "(unset)") + " on " + std::to_string(usable);
        // With 12 usable processors the expected first count is 6, with 32 it is 8 and with 3 it
        // is 2, as 3 / 2 gives 1 and the lower bound applies.
        EXPECT_EQ(counted.first, c.first.value_or(std::clamp<size_t>(usable / 2, 2, 8))) << what;
        EXPECT_EQ(counted.most, c.fixed.value_or(FolderReaders::kMostReaders)) << what;
    }
    // The variable belongs to the whole process, so it is put back, or unset again, for the tests
    // that follow.
    setSetting(savedText ? savedText->c_str() : nullptr);
}

// Readers that keep the walk waiting are joined by more, up to the most; a
// walk that reads its folders itself waits for nobody and starts none.
TEST(ReaderCount, AWalkThatWaitsForItsReadersGetsMoreOfThem) {
    TempDir tree;
    constexpr size_t kFolders = 30;
    for (size_t i = 0; i < kFolders; ++i) test::makeDir(tree / ("d" + std::to_string(i)));
    struct Case {
        const char* what;
        int openDelayMs;
        FolderReaders::Counts readers;
        size_t expected;
    };
    // The pair is the number of readers at first and at most. 1 and 4 leave room to grow, 2 and 2
    // none. A start of 0 means that no reader is ever added, whatever the second number says.
    const Case cases[] = {{"slow folders", 10, {1, 4}, 4}, {"slow but fixed", 10, {2, 2}, 2}, {"read by the walk itself", 10, {0, 4}, 0}};
    for (const Case& c : cases) {
        ReaderHooks hooks;
        hooks.beforeOpen = [&](const std::string& name) {
            // The delay is for the subfolders; opening the top is left quick, as it happens before
            // any reader is needed.
            if (name != tree.path()) std::this_thread::sleep_for(std::chrono::milliseconds(c.openDelayMs));
        };
        FolderReaders readers(c.readers, 64, hooks);
        auto top = readers.topJob(tree.path());
        const FolderState opened = readers.open(*top);
        ASSERT_TRUE(opened == FolderState::Listing || opened == FolderState::Listed) << c.what;
        FolderState state;
        size_t subfolders = 0;
        // The walk's way: each subfolder opened and read to its end in turn.
        while (const ListingChunk* chunk = readers.nextChunk(*top, state)) {
            for (const ListedEntry& entry : chunk->entries) {
                if (!entry.isDirectory()) continue;
                // An entry that is a folder carries the place of its job in the chunk's list.
                // Other entries have none, so the check for a folder has to come first.
                FolderJob& job = *chunk->jobs[entry.job];
                readers.open(job);
                FolderState childState;
                // The content does not matter here. Taking the chunks to the end is what makes the
                // walk wait for slow readers.
                while (readers.nextChunk(job, childState)) {
                }
                ++subfolders;
            }
        }
        EXPECT_EQ(subfolders, kFolders) << c.what;
        EXPECT_EQ(readers.readerCount(), c.expected) << c.what;
    }
}

// Readers stop reading ahead once as many listings as kMaxBufferedChunks
// wait for the walk (a chain of folders deep would otherwise be held whole).
// Folders the walk passes over give that room back, and one no reader took
// yet is never read.
TEST(ReadAhead, FoldersTheWalkPassesOverGiveTheirRoomBackAndGoUnread) {
    TempDir tree;
    constexpr size_t kFolders = 1500;  // one chunk of the top's listing; more than the room
    // Both bounds matter: below kChunkEntries the first chunk holds all the jobs, and above
    // kMaxBufferedChunks the reader has to stop before it has read them all.
    static_assert(kFolders < FolderReaders::kChunkEntries && kFolders > FolderReaders::kMaxBufferedChunks);
    for (size_t i = 0; i < kFolders; ++i) {
        const std::string folder = tree / ("s" + std::to_string(i));
        test::makeDir(folder);
        test::writeFile(folder + "/f", "x");  // an empty listing publishes no chunk
    }
    // The hook runs on the reader's thread while the test reads the set, so each use of it takes
    // this mutex.
    std::mutex openedMutex;
    std::set<std::string> opened;
    ReaderHooks hooks;
    hooks.beforeOpen = [&](const std::string& name) {
        std::lock_guard lock(openedMutex);
        if (name != tree.path()) opened.insert(name);
    };
    const auto openedCount = [&] {
        std::lock_guard lock(openedMutex);
        return opened.size();
    };
    // The count once it has stayed the same for a while, or reached until.
    const auto settledCount = [&](size_t until) {
        size_t last = openedCount();
        // Six equal looks 50 ms apart, 300 ms in all, count as settled. After 400 looks, about 20
        // seconds, it gives up waiting, so a walk that hangs fails a check and does not block the
        // run.
        for (int stillFor = 0, waited = 0; stillFor < 6 && last < until && waited < 400; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const size_t now = openedCount();
            stillFor = now == last ? stillFor + 1 : 0;
            last = now;
        }
        return last;
    };
    // A single reader that cannot be joined by more, so the limit on waiting listings is what
    // stops the reading ahead.
    FolderReaders readers({1, 1}, 64, hooks);
    auto top = readers.topJob(tree.path());
    readers.open(*top);
    FolderState state;
    const ListingChunk* chunk = readers.nextChunk(*top, state);
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(chunk->jobs.size(), kFolders);
    const size_t readAhead = settledCount(kFolders);
    EXPECT_LE(readAhead, FolderReaders::kMaxBufferedChunks);
    // The lower bound shows that the reader did read ahead up to its room and did not stop after a
    // few folders.
    EXPECT_GE(readAhead, FolderReaders::kMaxBufferedChunks / 2);
    // The walk passes over the folders read so far, and over the last one.
    for (size_t i = 0; i < readAhead; ++i) readers.giveUp(*chunk->jobs[i]);
    const std::string lastName = chunk->jobs.back()->name;
    // Given up while it is still waiting its turn, since the reader stopped long before the end of
    // the list.
    readers.giveUp(*chunk->jobs.back());
    // With the room given back the reader goes on to all the remaining folders but the last: 1499
    // of 1500.
    EXPECT_EQ(settledCount(kFolders - 1), kFolders - 1);
    std::lock_guard lock(openedMutex);
    EXPECT_EQ(opened.count(lastName), 0u);
}

}  // namespace
}  // namespace quarrion
