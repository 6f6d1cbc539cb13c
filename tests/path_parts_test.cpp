// Splitting a path into the parts the scan database stores.
#include "platform/path_parts.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

// Checks PathView against a table of paths: each row holds one path and the seven parts expected
// of it, and the parameterized test compares them one by one. Two plain tests follow for what the
// rows leave out: lastFolder called with a path of its own, and names with bytes that are not
// UTF-8. Rows are filled by position, so the order of the fields here is the order of the strings
// in a row.
struct SplitCase {
    std::string path;
    std::string drive, noDrive, folder, fileName, lastFolder, extension, parent;
};

class PathSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitting, GivesEveryPart) {
    const SplitCase& c = GetParam();
    const PathView file(c.path);
    // These checks go on after a failure, so one wrong part still lets the other six be compared
    // for the same path.
    EXPECT_EQ(file.drive(), c.drive);
    EXPECT_EQ(file.pathAfterDrive(), c.noDrive);
    EXPECT_EQ(file.folder(), c.folder);
    EXPECT_EQ(file.fileName(), c.fileName);
    EXPECT_EQ(file.lastFolder(), c.lastFolder);
    // A name with no dot gives "(no extension)", while one ending in a dot gives "": README
    // against "trailing." in the rows. The dot in the folder of /data.old/README does not count.
    EXPECT_EQ(file.fileExtension(), c.extension);
    EXPECT_EQ(file.parentFolder(), c.parent);
}

// path, drive, pathAfterDrive, folder, FileName, lastFolder, fileExtension, parentFolder
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplitting,
    ::testing::Values(
        SplitCase{"/data/music/song.mp3", "/", "data/music/song.mp3", "/data/music/", "song.mp3", "song.mp3", "mp3",
                  "/data/music/"},
        SplitCase{"/data/music/", "/", "data/music/", "/data/music/", "", "music", "(no extension)", "/data/"},
        SplitCase{"/data/", "/", "data/", "/data/", "", "data", "(no extension)", "/"},
        SplitCase{"/", "/", "", "/", "", "", "(no extension)", ""},
        SplitCase{"/data/archive.tar.gz", "/", "data/archive.tar.gz", "/data/", "archive.tar.gz", "archive.tar.gz",
                  "gz", "/data/"},
        SplitCase{"/data/.profile", "/", "data/.profile", "/data/", ".profile", ".profile", "profile", "/data/"},
        SplitCase{"/data.old/README", "/", "data.old/README", "/data.old/", "README", "README", "(no extension)",
                  "/data.old/"},
        SplitCase{"/data/trailing.", "/", "data/trailing.", "/data/", "trailing.", "trailing.", "", "/data/"},
        SplitCase{"//server/share/data/", "//server/share/", "data/", "//server/share/data/", "", "data",
                  "(no extension)", "//server/share/"},
        SplitCase{"//server/share/", "//server/share/", "", "//server/share/", "", "share", "(no extension)",
                  "//server/"},
        SplitCase{"//server/share", "//server/", "share", "//server/", "share", "share", "(no extension)",
                  "//server/"},
        SplitCase{"notes.txt", "", "", "", "", "", "txt", ""},
        SplitCase{"/home/ann/Report.PDF", "/", "home/ann/Report.PDF", "/home/ann/", "Report.PDF", "Report.PDF", "PDF",
                  "/home/ann/"}));

TEST(PathSplitting, LastFolderOfAGivenPath) {
    const PathView file("/x/y.txt");
    EXPECT_EQ(file.lastFolder("/data/music/"), "music");
    EXPECT_EQ(file.lastFolder("music"), "");
}

TEST(PathSplitting, KeepsNonUtf8BytesAndQuotes) {
    // A hex escape runs on to the first character that is not a hex digit, here the space and the
    // x, so these literals need no splitting.
    const std::string name = "caf\xe9 \"it's\"\n.t\xffx";
    const std::string path = "/data/" + name;
    const PathView file(path);
    EXPECT_EQ(file.fileName(), name);
    EXPECT_EQ(file.fileExtension(), "t\xffx");
    EXPECT_EQ(file.parentFolder(), "/data/");
}

}  // namespace
}  // namespace quarrion
