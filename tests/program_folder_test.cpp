// Where the writable files go, and the top of the command line.
#include "platform/file_system.h"
#include "platform/program_folder.h"
#include "test_support.h"

#include <cstdlib>

namespace quarrion {
namespace {

TEST(ProgramFolder, HomeOverrideWinsOverTheEnvironmentAndIsCreated) {
    test::TempDir dir;
    setenv("QUARRION_HOME", (dir / "env").c_str(), 1);
    EXPECT_EQ(resolveProgramFolder().homeDir, dir / "env/");
    EXPECT_EQ(resolveProgramFolder(dir / "option").homeDir, dir / "option/");
    EXPECT_TRUE(folderExists(dir / "option"));
    unsetenv("QUARRION_HOME");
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
