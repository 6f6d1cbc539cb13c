#include "cli/command_line.h"

#include "cli/compare_command.h"
#include "cli/ncdu_commands.h"
#include "cli/report_command.h"
#include "cli/scan_command.h"

namespace quarrion {

int runSubcommand(const CommandLine& line) {
    // The parser gives only the subcommands it knows here.
    const std::optional<ProgramFolder> folder = programFolderOrReport(line);
    if (!folder) return kExitFailure;
    // A failure a command does not report itself ends it here, in one line.
    try {
        if (line.subcommand == "compare") return runCompareCommand(line.args, *folder);
        if (line.subcommand == "import-ncdu") return runImportNcduCommand(line.args, *folder);
        if (line.subcommand == "export-ncdu") return runExportNcduCommand(line.args, *folder);
        return line.subcommand == "scan" ? runScanCommand(line.args, *folder) : runReportCommand(line.args, *folder);
    } catch (const std::exception& e) {
        return failWithMessage(e.what());
    }
}

}  // namespace quarrion
