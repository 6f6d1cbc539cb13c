#pragma once
// Starting the window: the application object's look (style, icon theme),
// whether a display is there at all, and the window's run from main().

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

// Runs the window: builds the application object (which takes the toolkit's
// own options such as -qwindowgeometry out of argv), parses the rest of the
// command line, opens the main window with the program folder of --home /
// QUARRION_HOME, runs Go on PATH when given, and returns the exit status when
// the window has closed (2 for a usage error).
int runWindow(int& argc, char** argv);

}  // namespace quarrion
