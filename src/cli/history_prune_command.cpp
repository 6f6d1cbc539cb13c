/*
 * Removes old scans from the history store by count, by age or by both. The two options are read
 * through the shared query parser, turned into optional limits and handed to the store's prune(),
 * which does the removal and returns the number for the closing note.
 */
#include "cli/history_prune_command.h"

#include "cli/command_line.h"
#include "cli/history_queries.h"
#include "platform/local_time.h"


namespace quarrion {
namespace {

// Caps both options. Taken as days it comes to 86400000000000 seconds, which fits easily in 64
// bits, so the multiplication below cannot overflow.
constexpr std::int64_t kLargestCount = 1000000000;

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
    // The shared parser reads these options too, but none of them is passed on to prune().
    // Dropping --host silently would let it look as if the removal were limited to that host.
    if (options.json || options.output != "-" || !options.host.empty())
        return failWithUsage("history-prune takes --store, --keep and --older-than only");
    if (keep.empty() && olderThan.empty()) return failWithUsage("history-prune needs --keep N or --older-than DAYS");
    std::optional<std::int64_t> keepNewest, endedBefore;
    // keepNewest stays empty when --keep is absent, which differs from a given 0: that is a valid
    // number and is passed on as such.
    if (!keep.empty() && !(keepNewest = wholeNumber(keep, kLargestCount))) return failWithUsage("--keep needs a number of scans, not " + keep);
    if (!olderThan.empty()) {
        const auto days = wholeNumber(olderThan, kLargestCount);
        if (!days) return failWithUsage("--older-than needs a number of days, not " + olderThan);
        // With --older-than 30 the limit lies 2592000 seconds before now.
        endedBefore = currentUnixTime() - *days * 86400;
    }
    const std::int64_t removed = openQueriedStore(options, folder)->prune(keepNewest, endedBefore);
    writeNote(std::to_string(removed) + (removed == 1 ? " scan" : " scans") + " removed from the history");
    return kExitOk;
}

}  // namespace quarrion
