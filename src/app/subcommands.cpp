#include "app/command_line.h"

#include "export/report_command.h"
#include "platform/program_folder.h"
#include "scan/scan_command.h"

#include <cstdio>
#include <exception>

namespace quarrion {

int runSubcommand(const CommandLine& line) {
    if (line.subcommand != "scan" && line.subcommand != "report") {
        std::fprintf(stderr, "quarrion: the %s command is not built yet\n", line.subcommand.c_str());
        return kExitFailure;
    }
    ProgramFolder folder;
    try {
        folder = resolveProgramFolder(line.home);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarrion: %s\n", e.what());
        return kExitFailure;
    }
    return line.subcommand == "scan" ? runScanCommand(line.args, folder) : runReportCommand(line.args, folder);
}

}  // namespace quarrion
