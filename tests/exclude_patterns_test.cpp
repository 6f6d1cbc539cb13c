// Which entries a scan's exclude patterns leave out.
#include "scan/exclude_patterns.h"
#include "test_support.h"

namespace quarrion {
namespace {

struct MatchCase {
    std::vector<std::string> patterns;
    const char* folder;
    const char* name;
    bool excluded;
};

TEST(ExcludePatterns, APatternWithoutASlashMatchesTheNameOneWithASlashTheWholePath) {
    const std::vector<MatchCase> cases = {
        {{"*.tmp"}, "/data", "a.tmp", true},
        {{"*.tmp"}, "/data", "a.tmp.keep", false},
        {{"*.tmp"}, "/data.tmp", "a", false},  // a name pattern does not look at the folder
        {{"*"}, "/data", ".hidden", true},     // a leading dot is a name like any other
        {{"[ab]?.c"}, "/src", "b1.c", true},
        {{"\\*"}, "/x", "*", true},
        {{"\\*"}, "/x", "a", false},
        {{"/data/cache"}, "/data", "cache", true},
        {{"/data/cache"}, "/other", "cache", false},
        {{"/data/*/cache"}, "/data/one", "cache", true},
        {{"/data/*/cache"}, "/data/one/two", "cache", false},  // "*" stops at "/"
        {{"/*"}, "/", "etc", true},                            // below the root: one "/"
        {{"cache/x"}, "/data/cache", "x", false},              // a path pattern matches the whole path
        {{"", "*.o"}, "/src", "main.o", true},
        {{""}, "/src", "main.o", false},
        {{}, "/src", "main.o", false},
    };
    for (const MatchCase& c : cases) {
        const ExcludePatterns patterns(c.patterns);
        EXPECT_EQ(patterns.excludes(c.folder, c.name), c.excluded)
            << (c.patterns.empty() ? "" : c.patterns.front()) << " on " << c.folder << " " << c.name;
    }
}

TEST(ExcludePatterns, OnlyPathPatternsNeedTheFoldersPath) {
    EXPECT_TRUE(ExcludePatterns().empty());
    EXPECT_TRUE(ExcludePatterns({""}).empty());
    EXPECT_FALSE(ExcludePatterns({"*.o"}).matchesPaths());
    EXPECT_TRUE(ExcludePatterns({"*.o", "/srv/x"}).matchesPaths());
}

}  // namespace
}  // namespace quarrion
