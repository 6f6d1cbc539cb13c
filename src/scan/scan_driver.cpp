/*
 * Runs one scan and words the time it took. scanFolder brackets runScan with the recorder's shared
 * state: the counters restart first, processing is true during the walk, and the cancel flag is
 * read, then cleared, after it. runScan checks the folder, gathers the attributes for its own row
 * and hands over to walkFolder.
 */
#include "scan/scan_driver.h"

#include "platform/directory_reader.h"
#include "platform/errors.h"
#include "platform/path_parts.h"
#include "scan/folder_walker.h"
#include "scan/scan_counters.h"
#include "settings/error_log.h"

#include <cmath>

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
    // The unit is chosen before rounding, so 59.96 seconds shows as "60 seconds", not "1 minute".
    const bool minutes = ms >= 60000;
    const std::int64_t tenths = divideRoundHalfEven(ms, minutes ? 6000 : 100);
    // The singular goes by the rounded tenths: 62 seconds is 62000 / 6000, which rounds to 10, so
    // "1 minute".
    const char* unit = minutes ? (tenths == 10 ? " minute" : " minutes") : (tenths == 10 ? " second" : " seconds");
    return tenthsText(tenths) + unit;
}

std::string finishedText(double seconds) { return "Finished in " + durationText(seconds) + "."; }

std::string scanEndText(double seconds, bool cancelled) {
    return cancelled ? "Scan cancelled after " + durationText(seconds) + "." : finishedText(seconds);
}

bool runScan(const std::string& path, ScanRecorder& recorder, ScanUi& ui, const WalkOptions& options) {
    // updateDetail refuses every row while this flag is set, so one left by an earlier scan would
    // keep this one from storing anything.
    recorder.clearStorageFailure();
    const bool walked = runLogged(kScanModule, "processMain", [&] {
        EntryStatus folder;
        if (const int err = statPath(path.c_str(), folder); err != 0) throw systemError(err, path);
        if (!folder.isDirectory) throw AppError(kErrPathNotFound, path + ": not a folder");
        FolderAttributes attributes;
        attributes.ownerUid = folder.uid;
        attributes.allocatedSize = folder.allocated;
        // A root (a drive or share) has no row, so its times are not kept.
        if (!PathView(withTrailingSlash(path)).fullPathNoDrive().empty()) {
            attributes.dateModified = folder.modified;
            attributes.dateAccessed = folder.accessed;  // stat gave it, so it can be read
        }
        walkFolder(path, recorder, ui, attributes, options);
    }, false, [&] { ui.setBusyPointer(false); });
    recorder.reportFailures();
    return walked;
}

void scanFolder(const std::string& path, ScanRecorder& recorder, ScanUi& ui, const WalkOptions& options) {
    recorder.beginScan();
    ui.setBusyPointer(true);
    recorder.processing = true;
    const bool walked = runScan(path, recorder, ui, options);
    const bool cancelled = recorder.cancelRequested;
    recorder.processing = false;
    // Left set, it would withhold the completion marks of the next scan's folders.
    recorder.cancelRequested = false;
    if (!walked) return;
    if (recorder.pendingNode) {
        const std::string key = std::move(*recorder.pendingNode);
        // Emptied before the click, so that a key set while the click is handled is not wiped.
        recorder.pendingNode.reset();
        ui.clickPendingNode(key);
    }
    ui.setBusyPointer(false);
    ui.setPathPanel(scanEndText(recorder.counters.seconds(), cancelled));
}

}  // namespace quarrion
