#pragma once
// scanFolder: one scan of a folder, from the busy pointer to the
// "Finished in ..." text, and the scan of a folder clicked meanwhile.

#include "scan/folder_walker.h"
#include "scan/scan_ui.h"
#include "scan/scan_recorder.h"

#include <string>

namespace quarrion {

// Scans the folder at path (a tree key, with or without its trailing "/") on
// the calling thread: begins the scan (recorder.beginScan), shows the busy
// pointer, sets processing, runs runScan, clears processing and cancelRequested,
// clicks recorder.pendingNode if one was set (taking it, so it is clicked
// once), restores the pointer and shows scanEndText of the time since the
// scan began. A failure ends the scan the same way without the text. Never
// throws. The window runs the same steps around runScan on a thread of its
// own.
void scanFolder(const std::string& path, ScanRecorder& recorder, ScanUi& ui, const WalkOptions& options = {});

// The walk of one scan: checks that path is a folder and walks it (its own
// row gets its times; a root gets no row). True when it was walked, even if
// cancelled part way; a failure (a folder that is missing or no folder) is
// shown and logged under modProcessFiles/processMain. What failed along the
// way without ending the walk is told in one message at its end
// (ScanRecorder::reportFailures). Never throws.
bool runScan(const std::string& path, ScanRecorder& recorder, ScanUi& ui, const WalkOptions& options = {});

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
