#pragma once
// ScanSession: a scan from its start to its end text, as both the window and
// the command line run it, and everything that steers it while it runs: the
// cancel request, the folder chosen meanwhile (scanned next), whether owners
// are looked up, the counters. Its walk control (walk_control.h), which the
// walk reads, owns the record writer (ScanRecorder), which only stores rows.
//
// One scan at a time: begin and finish are called on the thread that steers
// the scans (the window's, or the command line's only thread), walk on that
// thread or on one thread of the scan's own in between. The steering calls
// marked "any thread" may come from any thread at any time.

#include "platform/user_messages.h"
#include "scan/folder_walker.h"
#include "scan/history_feed.h"
#include "scan/scan_ui.h"
#include "scan/walk_control.h"
#include "settings/settings.h"
#include "store/scan_database.h"

#include <optional>
#include <string>

namespace quarrion {

class ScanSession : public WalkControl {
public:
    ScanSession(ScanDatabase& database, Settings& settings, UserMessages& messages);
    ScanSession(const ScanSession&) = delete;
    ScanSession& operator=(const ScanSession&) = delete;

    // How a scan ended.
    struct End {
        bool walked = false;     // the folder was walked, even if cancelled part way
        bool cancelled = false;  // stopped by a cancel (or a failing disk) before its end
        double seconds = 0;      // from begin to finish
        // The folder chosen while it ran (scanNext), to be scanned now; given
        // once. forgetFirst: its rows are to be forgotten before
        // (ScanRecorder::forgetFolder), now that no walk writes.
        std::optional<std::string> nextFolder;
        bool forgetFirst = false;
        // Why a scan walked to its end was not recorded in the history store
        // (setHistoryStore); nothing when it was, or when none was to be.
        std::optional<std::string> historyProblem;
        // What the history recorded of a scan leaves out (folders whose
        // paths are too long), in one line; nothing when it left out none.
        std::optional<std::string> historyNote;
    };

    // The start of a scan: running from now on, the counters restart, an
    // earlier cancel request and storage failure are forgotten, owners are
    // looked up as the setting getOwnerInfo says, and ui shows the busy pointer.
    void begin(ScanUi& ui);
    // The walk of the scan begun (see folder_walker.h): checks that path (a
    // tree key, with or without its trailing "/") is a folder and walks it;
    // its own row gets its times, a root gets no row. True when it was
    // walked, even if cancelled part way; a failure (a folder that is missing
    // or no folder) is shown and logged under modProcessFiles/processMain.
    // What failed along the way without ending the walk is told in one
    // message at its end (ScanRecorder::reportFailures). A walk that ran to
    // its end is then recorded in the history store (setHistoryStore).
    // Never throws.
    bool walk(const std::string& path, ScanUi& ui, const WalkOptions& options);
    // The end of the scan begun: running no more, the cancel request
    // cleared; when walked, ui's busy pointer goes and its path panel shows
    // the end text. Never throws.
    End finish(ScanUi& ui, bool walked);
    // begin, walk and finish on the calling thread.
    End scanFolder(const std::string& path, ScanUi& ui, const WalkOptions& options);

    // True from begin to finish.
    bool running() const { return running_; }
    // A folder (its tree key) chosen while a scan runs: the running scan is
    // cancelled and finish gives the folder to scan next. forgetFirst: its
    // rows are to be forgotten before it is scanned again (a refresh). A
    // later choice replaces an earlier one.
    void scanNext(const std::string& folderKey, bool forgetFirst);

    // The history store (scan_history.h) that every scan walked to its end,
    // neither cancelled nor failing its disk, is recorded into by walk
    // (see history_feed.h: the recording runs beside the walk and is
    // committed at its end); none, the default, records nothing. Set
    // between scans.
    void setHistoryStore(std::optional<std::string> location) { historyStore_ = std::move(location); }

private:
    bool running_ = false;
    std::optional<std::string> nextFolder_;
    bool forgetNextFolder_ = false;
    std::optional<std::string> historyStore_;
    // The last walk's recording: a finished one lets go of what it held
    // while the scan ends, and is dropped at the next walk.
    std::optional<HistoryFeed> history_;
    std::int64_t startTime_ = 0;                   // Unix seconds, at begin
    std::optional<std::string> historyProblem_;  // set by walk, handed on by finish
    std::optional<std::string> historyNote_;     // likewise
};

// "S seconds" below a minute, else "M minutes", with one decimal rounded
// half to even and no trailing zero, and the singular for exactly one: 75
// gives "1.2 minutes", 42.35 "42.4 seconds", 1 "1 second".
std::string durationText(double seconds);

// "Finished in " + durationText + ".": 8 gives "Finished in 8 seconds.".
std::string finishedText(double seconds);

// What a scan shows at its end: finishedText, or for a cancelled scan
// "Scan cancelled after " + durationText + ".".
std::string scanEndText(double seconds, bool cancelled);

}  // namespace quarrion
