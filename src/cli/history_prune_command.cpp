#include "cli/history_prune_command.h"

#include "cli/command_line.h"
#include "cli/history_queries.h"
#include "platform/local_time.h"

#include <charconv>

namespace quarrion {
namespace {

std::optional<std::int64_t> countOf(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 1000000000) return std::nullopt;
    return value;
}

}  // namespace

int runHistoryPruneCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    HistoryQueryOptions options;
    std::string keep, olderThan;
    const auto extra = [&](const std::vector<std::string>& words, std::size_t& i, std::optional<std::string>& error) {
        return takeOptionValue(words, i, "--keep", keep, error, "a number of scans") ||
               takeOptionValue(words, i, "--older-than", olderThan, error, "a number of days");
    };
    if (auto error = parseHistoryQueryOptions(args, options, extra)) return failWithUsage(*error);
    if (!options.words.empty()) return failWithUsage("history-prune takes no " + options.words.front());
    if (options.json || options.output != "-" || !options.host.empty())
        return failWithUsage("history-prune takes --store, --keep and --older-than only");
    if (keep.empty() && olderThan.empty()) return failWithUsage("history-prune needs --keep N or --older-than DAYS");
    std::optional<std::int64_t> keepNewest, endedBefore;
    if (!keep.empty() && !(keepNewest = countOf(keep))) return failWithUsage("--keep needs a number of scans, not " + keep);
    if (!olderThan.empty()) {
        const auto days = countOf(olderThan);
        if (!days) return failWithUsage("--older-than needs a number of days, not " + olderThan);
        endedBefore = currentUnixTime() - *days * 86400;
    }
    const std::int64_t removed = openQueriedStore(options, folder)->prune(keepNewest, endedBefore);
    writeNote(std::to_string(removed) + (removed == 1 ? " scan" : " scans") + " removed from the history");
    return kExitOk;
}

}  // namespace quarrion
