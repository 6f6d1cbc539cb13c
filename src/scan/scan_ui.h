#pragma once
// What a running scan needs of the window, and nothing more: two status
// panels, the busy pointer, a call that lets pending window events run, and
// the click of a folder chosen while the scan ran. The window implements it;
// the command line and the tests have their own.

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
    // Lets pending window events run (a cancel, another click, closing).
    virtual void processEvents() = 0;
    // Runs the tree's click handler for the folder node with this key; the
    // scan driver calls it for the node clicked while the scan ran.
    virtual void clickPendingNode(const std::string& nodeKey) = 0;
};

}  // namespace quarrion
