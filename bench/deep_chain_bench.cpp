// A chain of folders DEPTH deep (each holding one small file and the next
// folder), walked three ways through the scan engine the window uses:
// a first scan; a scan cancelled when the walk is half way down, with the
// time from the cancel to the walk's end (and whether the path index was
// built in that time); and the scan of the same folder again after that
// cancel, which keeps the rows of the folders finished before it (the
// window's second scan). Prints seconds and the ratio of the second scan to
// the first.
//
//   deep_chain_bench DEPTH FOLDER
//
// FOLDER holds the chain as chainDEPTH (deep_chain_bench.sh makes it there);
// the scans' database is written beside it and removed at the end.

#include "platform/user_messages.h"
#include "scan/scan_session.h"
#include "settings/settings.h"
#include "store/scan_database.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace quarrion;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class QuietUi final : public ScanUi {
public:
    void setPathPanel(const std::string&) override {}
    void setRatePanel(const std::string&) override {}
    void setBusyPointer(bool) override {}
    void pulse() override {
        if (++folders_ == cancelAt) {
            cancelledAt = Clock::now();
            session->requestCancel();
        }
    }

    ScanSession* session = nullptr;
    long cancelAt = -1;
    Clock::time_point cancelledAt;

private:
    long folders_ = 0;
};

class QuietMessages final : public UserMessages {
public:
    void showMessage(const std::string& text) override { std::fprintf(stderr, "message: %s\n", text.c_str()); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: deep_chain_bench DEPTH FOLDER\n");
        return 2;
    }
    const int depth = std::atoi(argv[1]);
    const std::string folder = argv[2];
    const std::string chain = folder + "/chain" + std::to_string(depth);
    if (!std::filesystem::is_directory(chain)) {
        std::fprintf(stderr, "deep_chain_bench: no chain %s (deep_chain_bench.sh makes it)\n", chain.c_str());
        return 1;
    }
    const std::string templatePath = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "001.dat";

    QuietMessages messages;
    Settings settings;
    settings.lookUpOwners = false;
    bool pathIndexAfterCancel = false;
    const auto scanOnce = [&](const std::string& db, bool fresh, long cancelAt, double* cancelSeconds) {
        ScanDatabase database;
        if (fresh)
            database.recreate(templatePath, db);
        else
            database.openExisting(db);
        ScanSession session(database, settings, messages);
        QuietUi ui;
        ui.session = &session;
        ui.cancelAt = cancelAt;
        const auto start = Clock::now();
        session.scanFolder(chain, ui, {});
        const double seconds = secondsSince(start);
        if (cancelSeconds) {
            *cancelSeconds = secondsSince(ui.cancelledAt);
            pathIndexAfterCancel = !isNull(database.db().scalar(
                "SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = 'details_path'"));
        }
        return seconds;
    };
    const std::string db = folder + "/deep-chain-bench.db";
    const double first = scanOnce(db, true, -1, nullptr);
    double cancel = 0;
    scanOnce(db, true, depth / 2, &cancel);
    const double again = scanOnce(db, false, -1, nullptr);
    std::printf("depth %d: first scan %.2f s, cancel half way ended the walk in %.2f s (path index %s), "
                "the scan again after the cancel %.2f s (%.2fx the first)\n",
                depth, first, cancel, pathIndexAfterCancel ? "built" : "left for the next walk", again,
                again / first);
    std::filesystem::remove(db);
    std::filesystem::remove(db + "-wal");
    std::filesystem::remove(db + "-shm");
    return 0;
}
