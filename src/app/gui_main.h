#pragma once
// Starting the window: the application object's look (style, icon theme),
// whether a display is there at all, and the window's run from main().

#include "platform/program_folder.h"

#include <memory>
#include <optional>
#include <string>

class QApplication;

namespace quarrion {

// True when a window can be shown: DISPLAY or WAYLAND_DISPLAY is set, or
// QT_QPA_PLATFORM names a platform (for example offscreen).
bool hasDisplay();

// True when an argument looks like one of the window toolkit's own options
// (-qwindowgeometry, -geometry, -style, -platform, ...), which the command
// line's own parser does not know.
bool hasToolkitOptions(int argc, char** argv);

// Names the application "quarrion" (no display name, so window titles stay
// as the windows set them; the desktop file quarrion.desktop) and picks the
// Fusion style when the platform offers no desktop style of its own. (The icon
// theme is chosen by the icon store, widgets/icons.h, on first use.)
void prepareApplication(QApplication& app);

// The window's application object, built before the command line is parsed:
// it takes the toolkit's own options such as -qwindowgeometry out of argv
// (which must outlive it) and is prepared with prepareApplication.
class WindowApplication {
public:
    WindowApplication(int& argc, char** argv);
    ~WindowApplication();
    WindowApplication(const WindowApplication&) = delete;
    WindowApplication& operator=(const WindowApplication&) = delete;

    // Opens the main window with the program folder, runs Go on path when
    // one is given, and returns the event loop's exit code (0 when the
    // window closed normally, 128 + N when signal N (SIGTERM, SIGHUP, SIGINT)
    // closed it, app/termination_signals.h) once the window has closed.
    int run(const ProgramFolder& folder, const std::optional<std::string>& path);

private:
    std::unique_ptr<QApplication> app_;
};

}  // namespace quarrion
