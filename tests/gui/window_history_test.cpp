// The window's scans in the history store: each completed scan recorded
// (never a cancelled one), a store that cannot be used said once.

#include "window_test_fixture.h"

#include "scan/scan_history.h"
#include "store/history_store_open.h"

#include <filesystem>

namespace quarrion::test {
namespace {

// Scans folders through the window and then opens the history database itself to count what was
// recorded, so the numbers come from the store and not from the window. The store variable is
// removed from the environment before the base set-up runs, so a value set on the machine cannot
// redirect the scans. Folder keys end in a slash, unlike the paths typed.
class WindowHistory : public WindowTest {
protected:
    void SetUp() override {
        ::unsetenv("QUARRION_STORE");
        WindowTest::SetUp();
    }
    void go(const std::string& path) {
        typeAndGo(*window, path);
        waitForScan(*window);
        QApplication::processEvents();
    }
    // The scans recorded of folderKey on this host; none without a store.
    std::size_t recordedScans(const std::string& folderKey) {
        if (!std::filesystem::exists(home / "history.db")) return 0;
        return openHistoryStore(home / "history.db", false)->scansHolding(historyHostName(), folderKey).size();
    }
};

TEST_F(WindowHistory, ACompletedScanIsRecordedAndACancelledOneIsNot) {
    writeFile(files / "done/a.txt", "12345");
    makeWideFolder(files / "big", 50);
    go(files / "done");
    EXPECT_EQ(recordedScans(files / "done/"), 1u);
    // Armed before go, since the cancel has to strike while that scan is running.
    duringNextScan(*window, walkOptions, [this] { chooseMenu("CancelScan"); });
    go(files / "big");
    ASSERT_TRUE(pathPanel(*window)->text().startsWith("Scan cancelled after ")) << pathPanel(*window)->text().toStdString();
    EXPECT_EQ(recordedScans(files / "big/"), 0u);
    // Scanning the same folder again adds a second record instead of replacing the first.
    go(files / "done");
    EXPECT_EQ(recordedScans(files / "done/"), 2u);
    EXPECT_TRUE(messages.errors.empty());
}

TEST_F(WindowHistory, AStoreThatCannotBeUsedIsSaidOnceAndTheScanStillShown) {
    closeWindow();
    // Written while no window is open, so the next one starts with it.
    writeFile(home / "settings.ini", "[APPLICATION_SETTINGS]\nhistoryStore=postgresql://me:s3cret@/db\n");
    openWindow();
    writeFile(files / "done/a.txt", "12345");
    go(files / "done");
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].find("a password in the history store's address is refused"), std::string::npos)
        << messages.messages[0];
    // The message may name the problem but must not repeat the password.
    EXPECT_EQ(messages.messages[0].find("s3cret"), std::string::npos);
    EXPECT_TRUE(folderMarked(files / "done/"));
}

}  // namespace
}  // namespace quarrion::test
