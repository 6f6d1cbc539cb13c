// quarrion: the window, or a window-free subcommand (scan, report, compare).
#include "app/gui_main.h"
#include "cli/command_line.h"

#include <cstdio>

using namespace quarrion;

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    const bool wantsWindow = line.subcommand.empty() && !line.showHelp && !line.showVersion &&
                             (line.error.empty() || hasToolkitOptions(argc, argv));
    // The window takes the toolkit's own options first, then parses again.
    if (wantsWindow && hasDisplay()) return runWindow(argc, argv);
    if (!line.error.empty()) {
        std::fprintf(stderr, "quarrion: %s\n%s", line.error.c_str(), usageText().c_str());
        return kExitUsage;
    }
    if (line.showVersion) {
        std::printf("Quarrion %s\n", QUARRION_VERSION);
        return kExitOk;
    }
    if (line.showHelp) {
        std::printf("%s", usageText().c_str());
        return kExitOk;
    }
    if (!line.subcommand.empty()) return runSubcommand(line);
    // No display: the window cannot open, which is a failure of what was asked.
    std::fprintf(stderr, "quarrion: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n%s",
                 usageText().c_str());
    return kExitFailure;
}
