#pragma once
// What the history commands (history, growth, hosts, history-prune) share:
// the options --store URL, --host H, --json and -o OUT, the store they
// open, their output and the text of their values.

#include "platform/program_folder.h"
#include "store/history_store.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

struct HistoryQueryOptions {
    std::string store;                // --store; empty for the configured store
    std::string host;                 // --host; empty for this host
    bool json = false;                // --json
    std::string output = "-";         // -o/--output; "-" for standard output
    std::vector<std::string> words;   // the other words that are no options
};

// Reads one option of a command's own at args[i] (moving i past its value);
// false when args[i] is none of them. A bad value sets error.
using ExtraOptionReader =
    std::function<bool(const std::vector<std::string>& args, std::size_t& i, std::optional<std::string>& error)>;

// Parses the words of a history command: the shared options, extra's, and
// the other words (a word "--" ends the options). A usage error's message,
// or nothing.
std::optional<std::string> parseHistoryQueryOptions(const std::vector<std::string>& args, HistoryQueryOptions& options,
                                                    const ExtraOptionReader& extra = {});

// The store the options name (historyStoreLocation of the saved settings);
// an SQLite file that is missing is refused rather than made. Throws
// HistoryStoreError.
std::unique_ptr<HistoryStore> openQueriedStore(const HistoryQueryOptions& options, const ProgramFolder& folder);

// The host asked about: --host, else this host.
std::string queriedHost(const HistoryQueryOptions& options);

// text as a whole number from 0 to largest; nothing for anything else.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t largest);

// A folder the user named as a store key: absolute (against the current
// folder), "." and ".." taken out, symbolic links resolved when it exists
// (as a scan resolves its PATH), ending in "/".
std::string folderKeyOf(const std::string& path);

// The lines a command writes, put out when complete as every user-named
// output is (platform/output_file.h: "-" is standard output). Throws
// AppError when it cannot write.
class QueryOutput {
public:
    explicit QueryOutput(std::string target) : target_(std::move(target)) {}
    void line(const std::string& text) { text_ += text + "\n"; }
    void finish();

private:
    std::string target_;
    std::string text_;
};

// One JSON object on one line, keys in the order added. Texts are written
// as valid UTF-8 (bytes that are not become U+FFFD).
class JsonLine {
public:
    JsonLine& text(const char* key, std::string_view value);
    JsonLine& number(const char* key, std::optional<std::int64_t> value);  // null when none
    JsonLine& boolean(const char* key, bool value);
    std::string str() const { return body_ + "}"; }

private:
    void keyed(const char* key);
    std::string body_ = "{";
};

}  // namespace quarrion
