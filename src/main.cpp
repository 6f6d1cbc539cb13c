// quarrion: the window, or a window-free subcommand (scan, report).
#include "app/command_line.h"

#include <cstdio>

using namespace quarrion;

int main(int argc, char** argv) {
    const CommandLine line = parseCommandLine(argc, argv);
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
    // The window is not built yet: show what the command line offers.
    std::printf("Quarrion %s\n%s", QUARRION_VERSION, usageText().c_str());
    return kExitOk;
}
