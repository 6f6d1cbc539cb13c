/*
 * Asks the history store for its hosts and writes one line per folder, as padded text or as JSON.
 * Lines gather in the output object until the loop has ended, so an exception on the way leaves
 * without reaching the final write.
 */
#include "cli/hosts_command.h"

#include "cli/command_line.h"
#include "cli/history_queries.h"
#include "display/display_formats.h"
#include "platform/dates.h"

namespace quarrion {

int runHostsCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    HistoryQueryOptions options;
    if (auto error = parseHistoryQueryOptions(args, options)) return failWithUsage(*error);
    if (!options.words.empty()) return failWithUsage("hosts takes no " + options.words.front());

    QueryOutput output(options.output);
    if (!options.json) output.line("Host                Last scan                  Scans  Folder");
    for (const HostFolder& entry : openQueriedStore(options, folder)->hosts()) {
        // An empty --host keeps the folders of all hosts here; it does not stand for this host.
        if (!options.host.empty() && entry.host != options.host) continue;
        if (options.json) {
            output.line(JsonLine()
                            .text("host", entry.host)
                            .text("folder", entry.folder)
                            .number("scans", entry.scans)
                            .text("lastScan", formatDate(entry.lastScanTime, DatePattern::Iso8601))
                            .str());
        } else {
            std::string line = lossyUtf8(entry.host);
            // Pads the host to 20 bytes but keeps at least two spaces: a name of 25 bytes takes 27
            // and shifts its line.
            line.resize(std::max<std::size_t>(line.size() + 2, 20), ' ');
            line += formatDate(entry.lastScanTime, DatePattern::Iso8601) + "  ";
            std::string count = std::to_string(entry.scans);
            line += std::string(count.size() < 5 ? 5 - count.size() : 0, ' ') + count + "  ";
            output.line(line + lossyUtf8(entry.folder));
        }
    }
    output.finish();
    return kExitOk;
}

}  // namespace quarrion
