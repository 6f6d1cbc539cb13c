#pragma once
// What a running scan tells its caller, and nothing more: two status panels,
// the busy pointer and a regular pulse. The window implements it; the command
// line and the tests have their own.
//
// The walk calls setPathPanel, setRatePanel and pulse on the thread it runs
// on, which for the window is not the window's thread: an implementation
// must only hand what it is given over to its own thread.

#include <string>

namespace quarrion {

class ScanUi {
public:
    virtual ~ScanUi() = default;
    // Status-bar panel 3: the folder being entered, then "Finished in ...".
    virtual void setPathPanel(const std::string& text) = 0;
    // Status-bar panel 2: the walking speed, "N files/sec".
    virtual void setRatePanel(const std::string& text) = 0;
    // The arrow with hourglass while true, the normal arrow when false.
    virtual void setBusyPointer(bool busy) = 0;
    // Called at every folder the walk enters and, inside a huge folder, at
    // least every 200 ms: the command line checks for an interrupt and draws
    // its progress here.
    virtual void pulse() = 0;
    // A folder the walk could not read: it could not be listed, or its
    // entries could not be looked at (a folder that may be listed but not
    // searched); error is the errno. Called once per folder, on the walk's
    // thread; the folder is recorded all the same (as empty, or with its
    // entries' sizes unknown). folder ends in "/".
    virtual void folderNotRead(const std::string& folder, int error) {
        (void)folder;
        (void)error;
    }
};

}  // namespace quarrion
