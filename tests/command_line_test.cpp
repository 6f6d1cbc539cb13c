// The conventions every command keeps: help, version, unknown commands,
// one plain line per message, --quiet.
#include "cli/command_line.h"
#include "cli/subcommands.h"
#include "platform/file_system.h"
#include "command_line_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

using test::TempDir;

// Each test gets fresh folders beside the home of the base: tree is what the scans read, work
// takes the databases and reports. Keeping them apart stops a written file from turning up in a
// scan.
class CommandLineConventions : public test::CommandLineTest {
protected:
    TempDir tree, work;
};

TEST_F(CommandLineConventions, EveryCommandShowsItsOwnUsageAndOptionsForEachWayOfAskingForHelp) {
    for (const Subcommand& command : subcommands()) {
        const std::string name = command.name;
        // The outer type is spelled out because nested braces alone give the loop no list type to
        // deduce. In the last form the help request comes after an option with a value, and must
        // still win over running the command.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {name, "--help"}, {name, "-h"}, {"help", name}, {"-h", name}, {name, "--db", "x", "--help"}}) {
            SCOPED_TRACE(args.front() + " " + args.back());
            const auto result = quarrion(args);
            EXPECT_EQ(result.status, kExitOk);
            EXPECT_EQ(result.err, "");
            // The expected text comes from the function linked into the test, so rewording the
            // help needs no change here; the checks after the loop pin the parts that must stay.
            EXPECT_EQ(result.out, commandHelpText(command));
        }
        const std::string help = commandHelpText(command);
        // Searching backwards from position 0 can match only at the start, so 0 means the text
        // begins with this usage line.
        EXPECT_EQ(help.rfind("usage: quarrion [--home DIR] " + name, 0), 0u) << help;
        for (const OptionHelp& option : command.options) EXPECT_NE(help.find(option.option), std::string::npos);
        for (const char* common : {"-q, --quiet", "-h, --help"}) EXPECT_NE(help.find(common), std::string::npos);
    }
}

TEST_F(CommandLineConventions, TheProgramsHelpListsEveryCommandAndTheVersionOption) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitOk) << args.front();
        EXPECT_EQ(result.out, programHelpText()) << args.front();
    }
    const std::string help = programHelpText();
    for (const Subcommand& command : subcommands())
        EXPECT_NE(help.find(std::string("quarrion [--home DIR] ") + command.name), std::string::npos) << command.name;
    for (const char* word : {"-V, --version", "-h, --help", "-q, --quiet", "--home DIR", "du -sB1"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

TEST_F(CommandLineConventions, VersionIsPrintedForBothSpellings) {
    for (const char* option : {"-V", "--version"}) {
        const auto result = quarrion({option});
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, std::string("Quarrion ") + QUARRION_VERSION + "\n");
    }
}

TEST_F(CommandLineConventions, AMistypedCommandIsNamedWithTheNearestCommandAsAHint) {
    // Swapped letters (scna) and a name cut short (import) both earn a hint, while frobnicate is
    // near no command and gets the bare line. The scna cases count as mistyped only while the
    // working directory holds no folder of that name, as the next test shows.
    const struct {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{"scna", "/etc"}, "quarrion: unknown command 'scna' (did you mean 'scan'?)"},
        {{"scna"}, "quarrion: unknown command 'scna' (did you mean 'scan'?)"},
        {{"reprot", "html", "--db", "x"}, "quarrion: unknown command 'reprot' (did you mean 'report'?)"},
        {{"comapre", "a.db", "b.db"}, "quarrion: unknown command 'comapre' (did you mean 'compare'?)"},
        {{"import"}, "quarrion: unknown command 'import' (did you mean 'import-ncdu'?)"},
        {{"frobnicate", "x"}, "quarrion: unknown command 'frobnicate'"},
        {{"help", "scna"}, "quarrion: unknown command 'scna' (did you mean 'scan'?)"},
    };
    for (const auto& c : cases) {
        const auto result = quarrion(c.args);
        EXPECT_EQ(result.status, kExitUsage) << c.firstLine;
        EXPECT_EQ(result.err, c.firstLine + "\nRun 'quarrion help' for the list of commands.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(CommandLineConventions, AWordNamingAnExistingFolderIsTheWindowsPathNotAnUnknownCommand) {
    test::makeDir(work / "scna");
    const std::string binary = test::buildDir() + "quarrion";
    // A shell is needed to enter work, where the bare word scna names the folder. env drops the
    // display variables so that the program cannot open a window and wait there; failing for want
    // of a display shows that it took the word for the window's path.
    const auto result = test::runProcess({"/bin/sh", "-c",
                                          "cd '" + work.path() + "' && exec env -u DISPLAY -u WAYLAND_DISPLAY -u "
                                          "QT_QPA_PLATFORM '" + binary + "' --home '" + home.path() + "' scna"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_NE(result.err.find("no display"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("unknown command"), std::string::npos) << result.err;
}

TEST_F(CommandLineConventions, AUsageErrorEndsWithTheUsageOfItsCommandAlone) {
    const auto result = quarrion({"report", "html", "-o", work / "r.html"});
    EXPECT_EQ(result.status, kExitUsage);
    EXPECT_EQ(result.err, "quarrion: report needs --db FILE\n" + usageText("report"));
    // The line above would also pass if usageText listed all commands, so its text is searched for
    // another command's name.
    EXPECT_EQ(usageText("report").find("compare"), std::string::npos);
}

TEST_F(CommandLineConventions, AFailureIsOnePlainLineAndItsNumberAndProcedureGoToTheErrorLog) {
    test::writeFile(tree / "a.txt", "12345");
    ASSERT_EQ(quarrion({"scan", tree.path(), "--db", work / "s.db", "--no-owners"}).status, kExitOk);
    // A folder standing at the output path makes the write fail even for root, which a permission
    // bit would not.
    test::makeDir(work / "taken");
    const auto result = quarrion({"report", "csv", "--db", work / "s.db", "-o", work / "taken"});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "quarrion: cannot write " + work / "taken" + ": Is a directory\n");
    const std::string log = test::readFile(home / "errorLog.txt");
    // The tabs around the message show that it fills a field of its own, followed by modGlobal;
    // the text before and after these is left open.
    EXPECT_NE(log.find("\tcannot write " + work / "taken" + ": Is a directory\tmodGlobal\t"), std::string::npos)
        << log;
}

TEST_F(CommandLineConventions, QuietLeavesOutProgressAndNotesButNotErrors) {
    test::writeFile(tree / "a.txt", "12345");
    // The option is tried after the arguments, between the command and its folder, and before the
    // command.
    const struct {
        std::vector<std::string> args;
        std::string database;
    } cases[] = {{{"scan", tree.path(), "--db", work / "q1.db", "-q"}, work / "q1.db"},
                 {{"scan", "--quiet", tree.path(), "--db", work / "q2.db"}, work / "q2.db"},
                 {{"-q", "scan", tree.path(), "--db", work / "q3.db"}, work / "q3.db"}};
    for (const auto& c : cases) {
        const auto result = quarrion(c.args);
        EXPECT_EQ(result.status, kExitOk) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "");
        // Silence alone would also fit a scan that did nothing, so its database must be there.
        EXPECT_TRUE(fileExists(c.database)) << c.database;
    }
    // The same scan without the option does print, which ties the empty output above to -q.
    const auto loud = quarrion({"scan", tree.path(), "--db", work / "loud.db"});
    EXPECT_EQ(loud.out.rfind("Finished in ", 0), 0u) << loud.out;
    const auto failed = quarrion({"scan", "-q", work / "missing"});
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_EQ(failed.err, "quarrion: cannot scan " + work / "missing" + ": No such file or directory\n");
}

}  // namespace
}  // namespace quarrion
