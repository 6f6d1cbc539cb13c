/*
 * Prints the recorded sizes of one folder over time, one line per scan. The path is turned into
 * the store's folder key, the store gives the points for that key and host, and the loop derives
 * each change from the point before, carried along in previous and first. The lines are gathered
 * in a QueryOutput and reach the target only in finish().
 */
#include "cli/history_command.h"

#include "cli/command_line.h"
#include "cli/history_queries.h"
#include "display/display_formats.h"
#include "platform/dates.h"

namespace quarrion {

int runHistoryCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    HistoryQueryOptions options;
    if (auto error = parseHistoryQueryOptions(args, options)) return failWithUsage(*error);
    if (options.words.size() != 1) return failWithUsage("history needs one PATH");
    const std::string key = folderKeyOf(options.words.front());
    const std::string host = queriedHost(options);

    // The store lives for this statement only; points holds all that the loop needs.
    const std::vector<FolderHistoryPoint> points = openQueriedStore(options, folder)->history(host, key);
    if (points.empty())
        return failWithMessage("no recorded scan of " + host + " holds " + lossyUtf8(key) +
                               ": each completed `quarrion scan` of it (or of a folder above it) records one");

    QueryOutput output(options.output);
    // The heading's Size and Disk usage columns are 14 characters wide, the width column() pads to
    // below; change them together.
    if (!options.json) output.line("Time                 Size          Disk usage    Change");
    std::optional<std::int64_t> previous;
    bool first = true;
    for (const FolderHistoryPoint& point : points) {
        const std::int64_t time = point.scan.summary.endTime;
        const std::optional<std::int64_t> size = point.figures ? std::optional(point.figures->size) : std::nullopt;
        // Needs both the folder's figures and a scan that recorded disk usage; otherwise the value
        // stays empty and shows as "-" or null, not as a measured size.
        const std::optional<std::int64_t> allocated =
            point.figures && point.scan.summary.diskUsage ? std::optional(point.figures->allocatedSize) : std::nullopt;
        // A folder that is not there counts as 0. Sizes of 100, absent and 250 give no change,
        // then -100, then 250. first is needed as well as previous, because an empty previous can
        // also mean that the folder was absent from the scan before.
        const std::optional<std::int64_t> change =
            first ? std::nullopt : std::optional(size.value_or(0) - previous.value_or(0));
        if (options.json) {
            output.line(JsonLine()
                            .text("time", formatDate(time, DatePattern::Iso8601))
                            .number("size", size)
                            .number("allocatedSize", allocated)
                            .number("change", change)
                            .str());
        } else {
            std::string line = formatDate(time, DatePattern::SortableDateTime);
            const auto column = [&](std::string text) {
                text.resize(std::max<std::size_t>(text.size() + 1, 14), ' ');
                line += text;
            };
            line += "  ";
            column(size ? formatSize(static_cast<double>(*size)) : "not there");
            column(allocated ? formatSize(static_cast<double>(*allocated)) : "-");
            // The first line has no change, so it would end in the padding of the column before;
            // the loop below strips those spaces.
            line += change ? formatEntryChange(first ? std::nullopt : previous, size) : "";
            while (!line.empty() && line.back() == ' ') line.pop_back();
            output.line(line);
        }
        // Stored even when empty, so a folder that comes back is measured from 0 and not from its
        // last known size.
        previous = size;
        first = false;
    }
    output.finish();
    return kExitOk;
}

}  // namespace quarrion
