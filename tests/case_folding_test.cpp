// Letter case folded the Unicode way (simple case folding), on text that may
// hold bytes that are not UTF-8.

#include "platform/case_folding.h"
#include "store/database.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace quarrion {
namespace {

struct FoldCase {
    const char* text;
    const char* folded;
};

const FoldCase kFoldCases[] = {
    {"ABC.Txt", "abc.txt"},
    {"ÄB", "äb"},
    {"Äb", "äb"},
    {"ΣΑ", "σα"},
    {"ςα", "σα"},                 // the final sigma folds to sigma
    {"ſ", "s"},                   // LONG S
    {"\xE2\x84\xAA", "k"},        // KELVIN SIGN
    {"ẞ", "ß"},                   // CAPITAL SHARP S folds to one letter, ß stays
    {"ß", "ß"},
    {"İ", "İ"},                   // only a full (or Turkic) fold has one for it
    {"ДОК", "док"},
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // DESERET CAPITAL LONG I, four bytes
    {"", ""},
};

TEST(CaseFolding, FoldsEveryScriptOneCodePointForOne) {
    for (const FoldCase& c : kFoldCases) EXPECT_EQ(foldCase(c.text), c.folded) << c.text;
}

TEST(CaseFolding, BytesThatAreNotUtf8StayAsTheyAre) {
    const FoldCase cases[] = {
        {"A\xFF" "B", "a\xFF" "b"},
        {"\xC3", "\xC3"},                      // cut short
        {"\xC0\x80" "A", "\xC0\x80" "a"},      // overlong
        {"\xED\xA0\x80", "\xED\xA0\x80"},      // a surrogate
        {"\xC3\x84\xC3", "\xC3\xA4\xC3"},      // Ä, then a cut sequence
    };
    for (const FoldCase& c : cases) EXPECT_EQ(foldCase(c.text), c.folded) << c.text;
}

TEST(CaseFolding, SqlFoldsTheSameWay) {
    test::TempDir dir;
    Database db;
    db.open(dir / "fold.db");
    for (const FoldCase& c : kFoldCases)
        EXPECT_EQ(valueText(db.scalar("SELECT casefold(?)", {std::string(c.text)})), c.folded) << c.text;
    EXPECT_TRUE(isNull(db.scalar("SELECT casefold(NULL)")));
}

}  // namespace
}  // namespace quarrion
