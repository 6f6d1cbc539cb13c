/*
 * Holds what the history commands share: parsing their common options, opening the store, turning
 * a path into a folder key, and building output. A command parses first, then uses the options to
 * choose host and store, and adds its lines to a QueryOutput, made with JsonLine for --json.
 * Options of a single command come in through the extra reader, so the loop over the words exists
 * once.
 */
#include "cli/history_queries.h"

#include "cli/command_line.h"
#include "display/display_formats.h"
#include "platform/file_system.h"
#include "platform/json_text.h"
#include "platform/output_file.h"
#include "session/app_session.h"
#include "scan/scan_history.h"
#include "store/history_store_open.h"

#include <unistd.h>

#include <charconv>
#include <climits>
#include <cstdlib>

namespace quarrion {
std::optional<std::string> parseHistoryQueryOptions(const std::vector<std::string>& args, HistoryQueryOptions& options,
                                                    const ExtraOptionReader& extra) {
    std::optional<std::string> error;
    for (std::size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        if (takeOptionValue(args, i, "--store", options.store, error, "a URL") ||
            takeOptionValue(args, i, "--host", options.host, error, "a host name") ||
            takeOptionValue(args, i, "-o", options.output, error) ||
            takeOptionValue(args, i, "--output", options.output, error))
            continue;
        if (arg == "--json") {
            options.json = true;
        } else if (extra && extra(args, i, error)) {
            continue;
        } else if (arg == "--") {
            options.words.insert(options.words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else {
            options.words.push_back(arg);
        }
    }
    return error;
}

std::unique_ptr<HistoryStore> openQueriedStore(const HistoryQueryOptions& options, const ProgramFolder& folder) {
    return openHistoryStore(historyStoreLocation(folder, savedSettings(folder), options.store), false);
}

std::string queriedHost(const HistoryQueryOptions& options) {
    return options.host.empty() ? historyHostName() : options.host;
}

std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t largest) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > largest) return std::nullopt;
    return value;
}

std::string folderKeyOf(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return withTrailingSlash(resolved);
    // A folder that is gone: made absolute by its words alone.
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char current[PATH_MAX];
        absolute = std::string(getcwd(current, sizeof current) ? current : "/") + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= absolute.size()) {
        const std::size_t end = std::min(absolute.find('/', start), absolute.size());
        const std::string part = absolute.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string key = "/";
    for (const std::string& part : parts) key += part + "/";
    return key;
}

void QueryOutput::finish() {
    OutputFile out(target_);
    out.write(text_);
    out.commit();
}

void JsonLine::keyed(const char* key) {
    if (body_.size() > 1) body_ += ',';
    appendJsonString(body_, key);
    body_ += ':';
}

JsonLine& JsonLine::text(const char* key, std::string_view value) {
    keyed(key);
    appendJsonString(body_, lossyUtf8(value));
    return *this;
}

JsonLine& JsonLine::number(const char* key, std::optional<std::int64_t> value) {
    keyed(key);
    body_ += value ? std::to_string(*value) : "null";
    return *this;
}

JsonLine& JsonLine::boolean(const char* key, bool value) {
    keyed(key);
    body_ += value ? "true" : "false";
    return *this;
}

}  // namespace quarrion
