#pragma once
// WalkControl: what a running walk reads of the scan it belongs to — the
// record writer, the settings, the counters, the cancel request, whether
// owners are looked up, and who takes the folders' figures. The scan session
// (scan_session.h) is one; the walk (folder_walker.h) and its row writer know
// only this, so they never depend on how a scan is started and ended.
//
// Keeps references to the scan database, the settings and the messages it
// shows (from the walking thread); all three must outlive it.

#include "platform/user_messages.h"
#include "scan/folder_figures_sink.h"
#include "scan/scan_counters.h"
#include "scan/scan_recorder.h"
#include "settings/settings.h"
#include "store/scan_database.h"

#include <atomic>

namespace quarrion {

class WalkControl {
public:
    WalkControl(ScanDatabase& database, Settings& settings, UserMessages& messages)
        : settings_(settings), recorder_(database, settings, messages), lookUpOwners_(settings.lookUpOwners) {}
    WalkControl(const WalkControl&) = delete;
    WalkControl& operator=(const WalkControl&) = delete;

    // Stops the running walk at its next folder entry; no effect on a scan
    // begun later. Any thread.
    void requestCancel() { cancelRequested_ = true; }
    // A cancel was requested, or the disk under the database failed; the
    // walk stops. Any thread.
    bool cancelRequested() const {
        return cancelRequested_.load(std::memory_order_relaxed) || recorder_.storageFailed();
    }
    // Whether the walk looks up owners, read at every row, so that a change
    // during a scan governs the rows written after it. Any thread.
    void setLookUpOwners(bool lookUp) { lookUpOwners_ = lookUp; }
    bool lookUpOwners() const { return lookUpOwners_.load(std::memory_order_relaxed); }
    // The running (or last) scan's counters, counted by the walk on the
    // walking thread, where the progress shown reads them.
    ScanCounters& counters() { return counters_; }
    // What takes the folders' figures from the running walk: the history's
    // recording, or none. Walking thread.
    FolderFiguresSink* folderFiguresSink() const { return figuresSink_; }

    // The record writer: the rows, and what failed storing them.
    ScanRecorder& recorder() { return recorder_; }
    ScanDatabase& database() { return recorder_.database(); }
    Settings& settings() { return settings_; }

protected:
    ~WalkControl() = default;

    // A new scan: no cancel request, owners looked up as the settings say.
    void resetForScan() {
        clearCancelRequest();
        lookUpOwners_ = settings_.lookUpOwners;
    }
    void clearCancelRequest() { cancelRequested_ = false; }
    void setFolderFiguresSink(FolderFiguresSink* sink) { figuresSink_ = sink; }

private:
    Settings& settings_;
    ScanRecorder recorder_;
    ScanCounters counters_;
    std::atomic<bool> cancelRequested_ = false;
    std::atomic<bool> lookUpOwners_;
    FolderFiguresSink* figuresSink_ = nullptr;  // during a walk
};

}  // namespace quarrion
