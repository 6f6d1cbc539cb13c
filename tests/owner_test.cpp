// The owner of a file as "host\account".
#include "scan/owner_lookup.h"
#include "test_support.h"

#include <pwd.h>
#include <unistd.h>

namespace quarrion {
namespace {

// Checks how a file's uid becomes a "host\account" text, using real files and the accounts of the
// running system, so the expected values are worked out at run time. The other tests cover the
// "unknown" fallback and the reuse of earlier answers.
TEST(OwnerLookup, NamesTheAccountWithTheShortHostName) {
    test::TempDir dir;
    test::writeFile(dir / "mine", "x");
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(fileOwner(dir / "mine"), shortHostName() + "\\" + me->pw_name);
    EXPECT_EQ(shortHostName().find('.'), std::string::npos);
}

TEST(OwnerLookup, AUidWithoutAnAccountOrAMissingPathIsUnknown) {
    uid_t orphan = 54321;
    while (getpwuid(orphan)) ++orphan;
    OwnerLookup lookup;
    EXPECT_EQ(lookup.ownerOfUid(orphan), "unknown");
    EXPECT_EQ(lookup.ownerOfPath("/nonexistent/file"), "unknown");
    // Only root can normally give a file to another uid, so other users skip this part.
    if (geteuid() == 0) {
        test::TempDir dir;
        test::writeFile(dir / "orphan", "x");
        ASSERT_EQ(chown((dir / "orphan").c_str(), orphan, 0), 0);
        EXPECT_EQ(lookup.ownerOfPath(dir / "orphan"), "unknown");
    }
}

TEST(OwnerLookup, RepeatedLookupsOfOneUidAreAnsweredFromTheCache) {
    OwnerLookup lookup;
    const std::string& first = lookup.ownerOfUid(0);
    const std::string& second = lookup.ownerOfUid(0);
    // Equal addresses, not just equal text, show that the second call returned the same stored
    // string.
    EXPECT_EQ(&first, &second);
}

}  // namespace
}  // namespace quarrion
