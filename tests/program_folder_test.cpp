// Where the writable files go, and the top of the command line.
#include "platform/file_system.h"
#include "platform/program_folder.h"
#include "test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace quarrion {
namespace {

// Tests where the home folder is taken from and what is said when it cannot be created, by calling
// resolveProgramFolder directly, then runs copies of the built program to see where the error log
// lands. A path given as the argument wins over QUARRION_HOME; with neither, the place of the
// program decides. The variable belongs to the whole test process, so a test that sets it clears
// it again before it ends.
TEST(ProgramFolder, HomeOverrideWinsOverTheEnvironmentAndIsCreated) {
    test::TempDir dir;
    setenv("QUARRION_HOME", (dir / "env").c_str(), 1);
    EXPECT_EQ(resolveProgramFolder().homeDir, dir / "env/");
    EXPECT_EQ(resolveProgramFolder(dir / "option").homeDir, dir / "option/");
    EXPECT_TRUE(folderExists(dir / "option"));
    unsetenv("QUARRION_HOME");
}

// The message of resolveProgramFolder(home), or "" when it gave a folder.
std::string resolveMessage(const std::string& home) {
    try {
        resolveProgramFolder(home);
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(ProgramFolder, AHomeThatCannotBeCreatedSaysWhy) {
    test::TempDir dir;
    test::writeFile(dir / "file", "x");
    // "file" is a regular file, so creating a folder below it fails with "Not a directory". The
    // message shows the path with the slash that was added to it.
    EXPECT_EQ(resolveMessage(dir / "file/home"),
              "cannot create the home folder " + dir / "file/home/" + " given by --home: Not a directory");
    setenv("QUARRION_HOME", (dir / "file/env").c_str(), 1);
    EXPECT_EQ(resolveMessage(""),
              "cannot create the home folder " + dir / "file/env/" + " named by QUARRION_HOME: Not a directory");
    unsetenv("QUARRION_HOME");
}

TEST(ProgramFolder, AHomeInsideAReadOnlyFolderSaysPermissionDenied) {
    test::TempDir dir;
    test::makeDir(dir / "locked");
    // The account used below must be able to pass through the temporary folder; otherwise the
    // refusal would come from there and not from "locked", which can be entered but not written
    // to.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0555), 0);
    const std::string home = dir / "locked/home";
    const std::string expected = "cannot create the home folder " + home + "/ given by --home: Permission denied";
    if (geteuid() != 0) {
        EXPECT_EQ(resolveMessage(home), expected);
        return;
    }
    // root writes anywhere: ask as nobody, in a child process.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        // The group goes first, since a process that has given up root may no longer change it.
        // Exit codes 3 and 4 tell a failed switch from a failed write.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const std::string message = resolveMessage(home);
        const ssize_t written = write(pipeFds[1], message.data(), message.size());
        // Leaving through _exit skips the destructors, so the child does not clean up the
        // temporary folder that the parent still uses.
        _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 4);
    }
    // While the parent holds its own copy of the write end, read would not report the end of the
    // data and the loop below would wait forever.
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(message, expected);
}

TEST(ProgramFolder, AnInstalledProgramKeepsItsFilesInTheDataHomeAndAPortableOneBesideItself) {
    const struct {
        const char* what;
        const char* program;   // the copy of the program, under the work folder
        const char* resources; // where 001.dat goes
        const char* logFolder; // where errorLog.txt must appear
    } cases[] = {
        {"installed", "prefix/bin/quarrion", "prefix/share/quarrion/", "data/quarrion/"},
        {"portable", "portable/quarrion", "portable/", "portable/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir work;
        test::writeFile(work / c.resources + "001.dat", test::readFile(test::buildDir() + "001.dat"));
        test::writeFile(work / c.program, test::readFile(test::buildDir() + "quarrion"));
        ASSERT_EQ(chmod((work / c.program).c_str(), 0755), 0);
        test::writeFile(work / "tree/a", "1");
        // A scan, then a report that fails, which the error log records.
        const std::vector<std::string> env = {"/usr/bin/env", "-u", "QUARRION_HOME", "XDG_DATA_HOME=" + work / "data",
                                              work / c.program};
        // The env prefix drops QUARRION_HOME, so the place of the program decides, and points
        // XDG_DATA_HOME into the work folder, away from the data of whoever runs the tests.
        auto run = [&](std::vector<std::string> args) {
            args.insert(args.begin(), env.begin(), env.end());
            return test::runProcess(args);
        };
        ASSERT_EQ(run({"scan", work / "tree", "--db", work / "s.db"}).status, 0);
        test::makeDir(work / "folder");
        // The output path is an existing folder, which makes the report fail with status 1 and
        // gives the log something to record.
        EXPECT_EQ(run({"report", "csv", "--db", work / "s.db", "-o", work / "folder"}).status, 1);
        EXPECT_TRUE(fileExists(work / c.logFolder + "errorLog.txt"));
        const std::string programFolder = (work / c.program).substr(0, (work / c.program).rfind('/') + 1);
        if (std::string(c.what) == "installed") {
            // An installed program must leave nothing beside itself, so the binary has to be the
            // one entry there.
            EXPECT_EQ(test::folderEntries(programFolder), std::vector<std::string>{"quarrion"});
        }
    }
}

TEST(CommandLine, ExitCodesAndUsage) {
    const std::string quarrion = test::buildDir() + "quarrion";
    auto version = test::runProcess({quarrion, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "Quarrion 1.2.1\n");
    auto bad = test::runProcess({quarrion, "--bogus"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("usage: quarrion"), std::string::npos);
}

}  // namespace
}  // namespace quarrion
