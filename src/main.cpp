// quarrion: the window, or a window-free subcommand (cli/subcommands.h).
#include "app/gui_main.h"
#include "cli/command_line.h"
#include "cli/subcommands.h"

#include <cstdio>

using namespace quarrion;

namespace {

int usageError(const CommandLine& line) {
    if (!line.unknownCommand.empty()) return failWithUnknownCommand(line.unknownCommand);
    return failWithUsage(line.error);
}

// The window. Its application object takes the toolkit's own options out of
// argv first; the rest is then parsed again.
int runWindow(int& argc, char** argv) {
    WindowApplication app(argc, argv);
    const CommandLine line = parseCommandLine(argc, argv);
    if (!line.error.empty()) return usageError(line);
    const std::optional<ProgramFolder> folder = programFolderOrReport(line);
    if (!folder) return kExitFailure;
    const std::optional<std::string> path =
        line.args.empty() ? std::nullopt : std::optional<std::string>(line.args.front());
    const int status = app.run(*folder, path);
    if (status > 128) return status;  // closed by a signal
    return status == 0 ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc, argv);
    const bool wantsWindow = line.subcommand.empty() && !line.showHelp && !line.showVersion &&
                             (line.error.empty() || hasToolkitOptions(argc, argv));
    // The window takes the toolkit's own options first, then parses again.
    if (wantsWindow && hasDisplay()) return runWindow(argc, argv);
    if (!line.error.empty()) return usageError(line);
    if (line.showVersion) {
        std::printf("Quarrion %s\n", QUARRION_VERSION);
        return kExitOk;
    }
    if (line.showHelp) {
        const Subcommand* command = findSubcommand(line.subcommand);
        std::fputs((command ? commandHelpText(*command) : programHelpText()).c_str(), stdout);
        return kExitOk;
    }
    if (!line.subcommand.empty()) return runSubcommand(line);
    // No display: the window cannot open, which is a failure of what was asked.
    std::fprintf(stderr, "quarrion: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are unset)\n%s",
                 usageText().c_str());
    return kExitFailure;
}
