// The owners command while a scan runs: the rows written after it follow the
// new choice, the rows written before keep theirs.
#include "store/database.h"
#include "window_test_fixture.h"

#include <QAction>
#include <QTest>

#include <map>
#include <memory>
#include <set>

namespace quarrion::test {
namespace {

class OwnersDuringScan : public WindowTest {
protected:
    // Every row's complete path and whether it holds an owner.
    std::map<std::string, bool> rowsWithOwner() {
        std::map<std::string, bool> rows;
        for (auto rs = database().db().query("SELECT drive || fullPath, owner FROM details");
             !rs.eof(); rs.next())
            rows[valueText(rs.field(0))] = !valueText(rs.field(1)).empty();
        return rows;
    }
};

TEST_F(OwnersDuringScan, TurningOwnersOffMidScanLeavesThemOutOfTheRowsWrittenAfter) {
    ASSERT_TRUE(savedSettings().lookUpOwners) << "on by default";
    writeFile(files / "top/x/fx.txt", "1");
    writeFile(files / "top/y/fy.txt", "2");
    // The walk reads every folder itself, so when it opens the second of x/
    // and y/ the first is written whole and nothing of the second is.
    auto gate = std::make_shared<ScanGate>();
    WalkOptions options;
    options.readers = 0;
    options.hooks.beforeOpen = [gate, opened = std::make_shared<std::set<std::string>>()](const std::string& name) {
        if ((name == "x" || name == "y") && opened->insert(name).second && opened->size() == 2) gate->holdOnce();
    };
    walkOptions = options;
    typeAndGo(*window, files / "top");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->holding(); }, 10000));
    mainMenuItem(*window, "ShowOwners")->trigger();
    gate->release();
    ASSERT_TRUE(waitForScan(*window));

    EXPECT_FALSE(menuAction("ShowOwners")->isChecked());
    const std::map<std::string, bool> rows = rowsWithOwner();
    const bool xFirst = rows.at(files / "top/x/fx.txt");
    const std::string first = xFirst ? "x" : "y", second = xFirst ? "y" : "x";
    const std::map<std::string, bool> expected{
        {files / "top/", false},
        {files / ("top/" + first + "/"), true},
        {files / ("top/" + first + "/f" + first + ".txt"), true},
        {files / ("top/" + second + "/"), false},
        {files / ("top/" + second + "/f" + second + ".txt"), false},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace quarrion::test
