#include "app/command_line.h"

#include "export/report_command.h"
#include "scan/scan_command.h"

namespace quarrion {

int runSubcommand(const CommandLine& line) {
    // The parser gives only "scan" or "report" here.
    const std::optional<ProgramFolder> folder = programFolderOrReport(line);
    if (!folder) return kExitFailure;
    return line.subcommand == "scan" ? runScanCommand(line.args, *folder) : runReportCommand(line.args, *folder);
}

}  // namespace quarrion
