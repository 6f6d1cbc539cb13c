/*
 * Runs a scan in three steps, begin, walk and finish, and words its duration for the end text.
 * begin resets the counters, the cancel request and old history messages; walk checks the folder,
 * walks it and commits or drops the optional history recording; finish gathers the outcome into an
 * End and clears it for the next scan. The steps share member state, so their order matters: walk
 * uses the start time begin took, and finish hands on the messages walk left.
 */
#include "scan/scan_session.h"

#include "platform/directory_reader.h"
#include "platform/errors.h"
#include "platform/path_parts.h"
#include "platform/local_time.h"
#include "scan/folder_walker.h"
#include "scan/scan_history.h"
#include "settings/error_log.h"

#include <cmath>
#include <utility>

namespace quarrion {
namespace {

// Tenths as "12.5", or "12" when the decimal is zero.
std::string tenthsText(std::int64_t tenths) {
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "." + std::to_string(tenths % 10);
    return text;
}

}  // namespace

std::string durationText(double seconds) {
    // Whole milliseconds, so the half-way cases are decided exactly.
    const std::int64_t ms = std::max<std::int64_t>(0, std::llround(seconds * 1000.0));
    // The unit is chosen before rounding, so 59.96 seconds stays in seconds: 59960 ms gives 600
    // tenths, "60 seconds", not "1 minute".
    const bool minutes = ms >= 60000;
    // A tenth is 6000 ms of a minute or 100 ms of a second: 75 seconds is 75000 / 6000 = 12.5, a
    // tie that goes to the even 12, hence "1.2 minutes".
    const std::int64_t tenths = divideRoundHalfEven(ms, minutes ? 6000 : 100);
    const char* unit = minutes ? (tenths == 10 ? " minute" : " minutes") : (tenths == 10 ? " second" : " seconds");
    return tenthsText(tenths) + unit;
}

std::string finishedText(double seconds) { return "Finished in " + durationText(seconds) + "."; }

std::string scanEndText(double seconds, bool cancelled) {
    return cancelled ? "Scan cancelled after " + durationText(seconds) + "." : finishedText(seconds);
}

ScanSession::ScanSession(ScanDatabase& database, Settings& settings, UserMessages& messages)
    : WalkControl(database, settings, messages) {}

void ScanSession::begin(ScanUi& ui) {
    counters().start();
    resetForScan();
    recorder().beginScan();
    startTime_ = currentUnixTime();
    historyProblem_.reset();
    historyNote_.reset();
    ui.setBusyPointer(true);
    running_ = true;
}

bool ScanSession::walk(const std::string& path, ScanUi& ui, const WalkOptions& options) {
    history_.reset();
    // The history is given the difference from this count, so rows stored before this walk are
    // left out.
    const std::int64_t rowsBefore = recorder().rowsStored();
    const bool walked = runLogged(kScanModule, "processMain", [&] {
        EntryStatus folder;
        if (const int err = statPath(path.c_str(), folder); err != 0) throw systemError(err, path);
        if (!folder.isDirectory) throw AppError(kErrPathNotFound, path + ": not a folder");
        FolderAttributes attributes;
        attributes.ownerUid = folder.uid;
        attributes.allocatedSize = folder.allocated;
        attributes.ownSize = folder.size;
        attributes.device = static_cast<std::uint64_t>(folder.device);
        // A root (a drive or share) has no row, so its times are not kept.
        if (!PathView(withTrailingSlash(path)).pathAfterDrive().empty()) {
            attributes.dateModified = folder.modified;
            attributes.dateAccessed = folder.accessed;  // stat gave it, so it can be read
        }
        // Recorded while the walk runs, from the figures it hands over.
        if (historyStore_) {
            history_.emplace(*historyStore_, historyHostName(), withTrailingSlash(path), startTime_);
            // The sink points into history_ itself, so the recording must stay in place until the
            // sink is cleared after the walk.
            setFolderFiguresSink(&*history_);
        }
        walkFolder(path, *this, ui, attributes, options);
    }, false, [&] { ui.setBusyPointer(false); });
    // Cleared whether or not the walk failed, and before history_ can be reset below, which would
    // leave the pointer dangling.
    setFolderFiguresSink(nullptr);
    recorder().reportFailures();
    if (walked && history_ && !cancelRequested()) {
        historyProblem_ =
            history_->finish(currentUnixTime(), recorder().rowsStored() - rowsBefore, recorder().database().db());
        if (!historyProblem_ && history_->foldersLeftOut() > 0)
            historyNote_ = "the history leaves out " + std::to_string(history_->foldersLeftOut()) +
                           " folders whose paths are longer than " + std::to_string(HistoryFeed::kLongestPath) +
                           " bytes";
    } else
        history_.reset();  // rolls back what it wrote, and its thread ends
    return walked;
}

ScanSession::End ScanSession::finish(ScanUi& ui, bool walked) {
    End end;
    end.walked = walked;
    // Must be read before clearCancelRequest below, or a cancelled scan would be reported as
    // finished.
    end.cancelled = cancelRequested();
    end.seconds = counters().seconds();
    running_ = false;
    clearCancelRequest();
    end.nextFolder = std::move(nextFolder_);
    // Moving from an optional leaves it holding a moved-from string, so without the reset the next
    // finish would report a folder again.
    nextFolder_.reset();
    end.forgetFirst = end.nextFolder && forgetNextFolder_;
    forgetNextFolder_ = false;
    end.historyProblem = std::exchange(historyProblem_, std::nullopt);
    end.historyNote = std::exchange(historyNote_, std::nullopt);
    if (walked) {
        ui.setBusyPointer(false);
        ui.setPathPanel(scanEndText(end.seconds, end.cancelled));
    }
    return end;
}

ScanSession::End ScanSession::scanFolder(const std::string& path, ScanUi& ui, const WalkOptions& options) {
    begin(ui);
    // walk is an argument, so it has returned before finish starts.
    return finish(ui, walk(path, ui, options));
}

void ScanSession::scanNext(const std::string& folderKey, bool forgetFirst) {
    nextFolder_ = folderKey;
    forgetNextFolder_ = forgetFirst;
    requestCancel();
}

}  // namespace quarrion
