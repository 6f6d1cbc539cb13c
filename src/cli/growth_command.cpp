/*
 * Lists how the folders at and below one root changed between two recorded scans. The options are
 * settled first, so a usage error is reported before the history store is opened. The store then
 * gives the scans that hold the folder: the last is the later side, and one before it is chosen as
 * the earlier side. The store also works out the changes between the two, and their lines are
 * gathered in a QueryOutput that finish() writes at the end.
 */
#include "cli/growth_command.h"

#include "cli/command_line.h"
#include "cli/history_queries.h"
#include "display/display_formats.h"
#include "platform/dates.h"
#include "platform/local_time.h"

#include <limits>

namespace quarrion {
namespace {

constexpr std::int64_t kDefaultLines = 20;

// The time --since names: "Nd" days before now, or a local date and time.
std::optional<std::int64_t> sinceTime(const std::string& text) {
    // The size test leaves a lone "d" to the date parser. "7d" gives the number 7 and so a time
    // 604800 seconds before now; the cap of 1000000 days keeps the product far inside 64 bits.
    if (text.size() > 1 && text.back() == 'd') {
        const auto days = wholeNumber(std::string_view(text).substr(0, text.size() - 1), 1000000);
        if (!days) return std::nullopt;
        return currentUnixTime() - *days * 86400;
    }
    return parseIsoLocalDateTime(text);
}

}  // namespace

int runGrowthCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    HistoryQueryOptions options;
    std::string since, lines;
    // The shared parser calls this for words it does not know itself. since and lines stay empty
    // when their option is not given, which the tests below rely on; an option given with an empty
    // value has already failed as an error.
    const auto extra = [&](const std::vector<std::string>& words, std::size_t& i, std::optional<std::string>& error) {
        return takeOptionValue(words, i, "--since", since, error, "a date (yyyy-mm-dd) or a number of days (7d)") ||
               takeOptionValue(words, i, "-n", lines, error, "a number");
    };
    if (auto error = parseHistoryQueryOptions(args, options, extra)) return failWithUsage(*error);
    if (options.words.size() != 1) return failWithUsage("growth needs one ROOT");
    std::optional<std::int64_t> until;
    // Without --since, until stays empty, and the search for the earlier scan then accepts any
    // scan but the latest.
    if (!since.empty() && !(until = sinceTime(since)))
        return failWithUsage("--since needs a date (yyyy-mm-dd, yyyy-mm-ddThh:nn) or a number of days (7d), not " + since);
    std::int64_t limit = kDefaultLines;
    if (!lines.empty()) {
        // The cap is the largest value the type holds, so only negative numbers, overflow and text
        // that is not purely a number are refused.
        const auto number = wholeNumber(lines, std::numeric_limits<std::int64_t>::max());
        if (!number) return failWithUsage("-n needs a number (0 for all), not " + lines);
        limit = *number;
    }
    const std::string key = folderKeyOf(options.words.front());
    const std::string host = queriedHost(options);

    const std::unique_ptr<HistoryStore> store = openQueriedStore(options, folder);
    const std::vector<RecordedScan> scans = store->scansHolding(host, key);
    if (scans.empty())
        return failWithMessage("no recorded scan of " + host + " holds " + lossyUtf8(key) +
                               ": each completed `quarrion scan` of it (or of a folder above it) records one");
    // Relies on the store giving the scans oldest first. latest and earlier refer into scans, so
    // the vector must stay unchanged while they are in use.
    const RecordedScan& latest = scans.back();
    const RecordedScan* earlier = nullptr;
    // Each match replaces the one before, so the newest fitting scan remains. With scans ended on
    // days 1, 5 and 9, a limit of day 6 picks day 5, a limit of day 3 picks day 1, and no limit
    // picks day 5. The address test keeps the latest scan from being compared with itself.
    for (const RecordedScan& scan : scans)
        if (&scan != &latest && (until ? scan.summary.endTime <= *until : true)) earlier = &scan;
    if (!earlier)
        return failWithMessage(until ? "no recorded scan of " + lossyUtf8(key) + " ended at or before " + since
                                     : "only one scan of " + lossyUtf8(key) + " is recorded: growth needs two");

    QueryOutput output(options.output);
    // Long text widens its column instead of being cut and keeps two spaces after it: 13
    // characters in a column of 14 come out as 15.
    const auto padded = [](std::string text, std::size_t width) {
        text.resize(std::max(text.size() + 2, width), ' ');
        return text;
    };
    const auto sizeText = [](std::optional<std::int64_t> size) {
        return size ? formatSize(static_cast<double>(*size)) : std::string("-");
    };
    // The heading lines are left out of JSON output, where every line has to be an object of its
    // own.
    if (!options.json) {
        output.line("Between " + formatDate(earlier->summary.endTime, DatePattern::Iso8601) + " and " +
                    formatDate(latest.summary.endTime, DatePattern::Iso8601) + ":");
        output.line(padded("Change", 24) + padded("Before", 14) + padded("After", 14) + "Path");
    }
    std::int64_t written = 0;
    for (const FolderGrowth& change : store->growth(*earlier, latest, key)) {
        // With a limit of 2 the third change ends the loop. A limit of 0 fails the first test, so
        // nothing is counted and every change is listed.
        if (limit > 0 && written++ >= limit) break;
        if (options.json) {
            output.line(JsonLine()
                            .text("path", change.path)
                            .number("before", change.before)
                            .number("after", change.after)
                            .number("change", change.change())
                            .str());
        } else {
            output.line(padded(formatEntryChange(change.before, change.after), 24) + padded(sizeText(change.before), 14) +
                        padded(sizeText(change.after), 14) + lossyUtf8(change.path));
        }
    }
    output.finish();
    return kExitOk;
}

}  // namespace quarrion
