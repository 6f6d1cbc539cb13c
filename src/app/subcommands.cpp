#include "app/command_line.h"

#include "export/report_command.h"
#include "scan/scan_command.h"

#include <cstdio>

namespace quarrion {

int runSubcommand(const CommandLine& line) {
    if (line.subcommand != "scan" && line.subcommand != "report") {
        std::fprintf(stderr, "quarrion: the %s command is not built yet\n", line.subcommand.c_str());
        return kExitFailure;
    }
    const std::optional<ProgramFolder> folder = programFolderOrReport(line);
    if (!folder) return kExitFailure;
    return line.subcommand == "scan" ? runScanCommand(line.args, *folder) : runReportCommand(line.args, *folder);
}

}  // namespace quarrion
