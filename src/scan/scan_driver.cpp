#include "scan/scan_driver.h"

#include "platform/directory_reader.h"
#include "platform/errors.h"
#include "platform/local_time.h"
#include "scan/folder_walker.h"
#include "scan/path_parts.h"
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

std::string finishedText(double seconds) {
    // Whole milliseconds, so the half-way cases are decided exactly.
    const std::int64_t ms = std::max<std::int64_t>(0, std::llround(seconds * 1000.0));
    if (ms < 60000) return "Finished in " + tenthsText(divideRoundHalfEven(ms, 100)) + " seconds.";
    return "Finished in " + tenthsText(divideRoundHalfEven(ms, 6000)) + " minutes.";
}

void processMain(const std::string& path, clsSearch& search, ScanUi& ui) {
    ScanCounters& counters = scanCounters();
    counters.visitCount = 0;
    counters.scanStartTick = tickCountMs();
    ui.setBusyPointer(true);
    search.processing = true;
    try {
        EntryStatus folder;
        if (const int err = statPath(path.c_str(), folder); err != 0) throw systemError(err, path);
        if (!folder.isDirectory) throw AppError(kErrPathNotFound, path + ": not a folder");
        FolderAttributes attributes;
        attributes.ownerUid = folder.uid;
        // A root (a drive or share) has no row, so its times are not kept.
        if (!PathView(addBackslash(path)).fullPathNoDrive().empty()) {
            attributes.dateModified = folder.modified;
            attributes.dateAccessed = folder.accessed;  // stat gave it, so it can be read
        }
        getSubFolderInformation(path, search, ui, attributes);
    } catch (const std::exception& e) {
        search.processing = false;
        search.CancelScan = false;
        ui.setBusyPointer(false);
        logError(e, "modProcessFiles", "processMain");
        return;
    }
    search.processing = false;
    search.CancelScan = false;
    if (search.pendingNode) {
        const std::string key = std::move(*search.pendingNode);
        search.pendingNode.reset();
        ui.clickPendingNode(key);
    }
    ui.setBusyPointer(false);
    ui.setPathPanel(finishedText(static_cast<double>(tickCountMs() - counters.scanStartTick) / 1000.0));
}

}  // namespace quarrion
