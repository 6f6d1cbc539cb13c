#pragma once
// processMain: one scan of a folder, from the busy pointer to the
// "Finished in ..." text, and the scan of a folder clicked meanwhile.

#include "scan/scan_ui.h"
#include "scan/search.h"

#include <string>

namespace quarrion {

// Scans the folder at path (a tree key, with or without its trailing "/"):
// resets the scan counters, shows the busy pointer, sets processing, walks
// the folder (its own row gets its times; a root gets no row), clears
// processing and CancelScan, clicks search.pendingNode if one was set (taking
// it, so it is clicked once), restores the pointer and shows finishedText of
// the time since the counters were reset (a nested scan resets them too).
// A failure (a folder that is missing or no folder) ends the scan the same
// way without the finishing text; it is shown and logged under
// modProcessFiles/processMain. Never throws.
void processMain(const std::string& path, clsSearch& search, ScanUi& ui);

// "Finished in S seconds." below a minute, else "Finished in M minutes.",
// with one decimal rounded half to even and no trailing zero: 75 gives
// "Finished in 1.2 minutes.", 42.35 "Finished in 42.4 seconds.", 8
// "Finished in 8 seconds.".
std::string finishedText(double seconds);

}  // namespace quarrion
