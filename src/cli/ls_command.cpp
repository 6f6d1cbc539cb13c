/*
 * Prints the largest entries of one folder, read from a scan database that the user names or that
 * a fresh scan fills first. Both ways end in listDatabase, which settles the size measure, the
 * folder key and the entry limit, then lets a Lister collect rows. The Lister queries the database
 * level by level and fills either the JSON text or a TextListing, whose columns can be lined up
 * once all rows are known. Output starts when the whole listing is in memory, so a failed read
 * writes no partial listing.
 */
#include "cli/ls_command.h"

#include "cli/command_line.h"
#include "cli/scan_command.h"
#include "cli/signal_exit.h"
#include "display/display_formats.h"
#include "display/folder_listing.h"
#include "platform/file_system.h"
#include "platform/json_text.h"
#include "platform/output_file.h"
#include "platform/path_parts.h"
#include "platform/temporary_file.h"
#include "store/database.h"
#include "store/scan_comparison.h"
#include "store/scan_file_check.h"
#include "store/size_measure.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace quarrion {
namespace {

// The parsed command line. An empty database selects scanning, and count and depth stay unset when
// not given, because 0 has a meaning of its own for both.
struct LsOptions {
    std::string database;  // --db; empty: scan target
    std::string target;    // FOLDER (with --db) or PATH
    std::optional<std::size_t> count;  // -n; 0 for all
    std::optional<std::size_t> depth;  // -d
    bool files = false;
    bool bytes = false;
    bool diskUsage = false;
    bool json = false;
    std::string output = "-";
    ScanRules rules;
    // Remembers that a scan rule was given, so that it can be refused together with --db.
    bool sawRules = false;
};

// The columns of details a listing reads.
const std::vector<std::string> kListingColumns = {"drive", "fullPath", "fileName", "size", "isFolder",
                                                  "parentFolder"};

// Accepts plain decimal digits only. "12x" fails because parsing stops before the end, "-3"
// because the type is unsigned, and a number too large for size_t because from_chars reports it.
std::optional<std::size_t> countNamed(const std::string& word) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || word.empty()) return std::nullopt;
    return value;
}

// Parses the words after "ls"; a usage error's message, or nothing.
std::optional<std::string> parseLsOptions(const std::vector<std::string>& args, LsOptions& options) {
    std::optional<std::string> error;
    bool sawTarget = false;
    for (std::size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        std::string number;
        if (takeOptionValue(args, i, "--db", options.database, error) ||
            takeOptionValue(args, i, "-o", options.output, error) ||
            takeOptionValue(args, i, "--output", options.output, error))
            continue;
        if (takeScanRuleOption(args, i, options.rules, error)) {
            options.sawRules = true;
            continue;
        }
        // Remembers which of the two options matched, since both share the parsing below and
        // differ in the field they set and in the name the message shows.
        const bool isCount = takeOptionValue(args, i, "-n", number, error, "a number");
        if (isCount || takeOptionValue(args, i, "-d", number, error, "a number")) {
            // Must come before countNamed: with an error set there is no value to convert, and the
            // message already found would be replaced by a misleading one.
            if (error) break;
            const std::optional<std::size_t> value = countNamed(number);
            if (!value) return std::string(isCount ? "-n" : "-d") + " needs a number, not " + number;
            (isCount ? options.count : options.depth) = *value;
            continue;
        }
        if (arg == "--files") {
            options.files = true;
        } else if (arg == "--bytes") {
            options.bytes = true;
        } else if (arg == "--disk-usage") {
            options.diskUsage = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--" && i + 1 < args.size() && !sawTarget) {
            // Takes the word after "--" as the folder even when it starts with a dash. A "--" that
            // is the last word, or that follows a folder, falls through to the unknown option
            // error.
            options.target = args[++i];
            sawTarget = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + arg;
        } else if (sawTarget) {
            error = "unexpected word " + arg + ": ls lists one folder";
        } else {
            options.target = arg;
            sawTarget = true;
        }
    }
    if (error) return error;
    if (options.database.empty() && options.target.empty()) return std::string("ls needs a PATH to scan or --db FILE");
    if (!options.database.empty() && options.sawRules)
        return std::string("-x, --cross-file-systems, --exclude and --no-exclude are for a scan: "
                           "give PATH without --db");
    // --files already looks at any depth below the folder, so a level limit has nothing to apply
    // to.
    if (options.files && options.depth) return std::string("--files and -d exclude each other");
    if (auto conflict = scanRulesConflict(options.rules)) return conflict;
    // The listing reads no owner column, so the scan is told to leave owners out.
    options.rules.owners = false;
    return std::nullopt;
}

// Whether the terminal's characters are UTF-8, as the locale variables say.
bool localeIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        // The first variable that is set and not empty decides alone: LC_ALL=C with
        // LANG=en_US.UTF-8 gives false. An empty one counts as unset.
        if (!value || !*value) continue;
        std::string lower;
        for (const char* c = value; *c; ++c) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

// How many entries fit the terminal on standard output (a line each for the
// folder, the rest and the prompt kept free), or 20 when it is no terminal.
std::size_t defaultCount(const std::string& output) {
    winsize size{};
    // Each condition guards the next, and more than 3 rows are required so that the subtraction
    // leaves at least one entry: 24 rows give 21, while 3 rows fall back to 20. The limit holds
    // per folder, so a listing with -d can still be longer than the screen.
    if (output == "-" && isatty(STDOUT_FILENO) == 1 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 3)
        return size.ws_row - 3u;
    return 20;
}

// A name or path as a line shows it: valid UTF-8, control characters as "?".
std::string shownText(const std::string& bytes) {
    // Once the text is valid UTF-8, bytes can be replaced one by one, as every byte of a multibyte
    // character is 0x80 or above. The cast to unsigned char keeps those bytes from comparing as
    // negative, and so below 0x20, where char is signed.
    std::string text = lossyUtf8(bytes);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text;
}

// One line of the text listing, before its columns are lined up.
struct TextRow {
    std::string size, share, bar, entries, name;
};

// Collects rows as finished strings and lines them up at the end, since a column's width depends
// on its longest value. Rows keep the order in which they were added.
class TextListing {
public:
    TextListing(bool bytes, bool utf8) : bytes_(bytes), utf8_(utf8) {}

    void add(std::int64_t measured, std::int64_t whole, std::optional<std::int64_t> entries, std::string name) {
        // An empty whole counts as a share of 0 rather than dividing by zero. With 250 of 1000 the
        // row shows 25.0% and a bar of 5 cells out of 20.
        const double share = whole > 0 ? static_cast<double>(measured) / static_cast<double>(whole) : 0.0;
        char percent[16];
        std::snprintf(percent, sizeof percent, "%.1f%%", share * 100);
        rows_.push_back({bytes_ ? std::to_string(measured) : formatHumanSize(measured), percent, bar(share),
                         entries ? std::to_string(*entries) : std::string(), std::move(name)});
    }

    std::string text() const {
        std::size_t sizeWidth = 0, shareWidth = 0, entriesWidth = 0;
        for (const TextRow& row : rows_) {
            sizeWidth = std::max(sizeWidth, row.size.size());
            shareWidth = std::max(shareWidth, row.share.size());
            entriesWidth = std::max(entriesWidth, row.entries.size());
        }
        std::string text;
        for (const TextRow& row : rows_) {
            // Numbers are aligned right. The subtraction cannot go below zero because the widths
            // are the maxima over these same rows.
            text += std::string(sizeWidth - row.size.size(), ' ') + row.size + " ";
            text += std::string(shareWidth - row.share.size(), ' ') + row.share + " " + row.bar + " ";
            // Rows without an entry count, such as files, get blanks here so that the names stay
            // in one column; the column disappears when no row has a count.
            if (entriesWidth > 0) text += std::string(entriesWidth - row.entries.size(), ' ') + row.entries + "  ";
            text += row.name + "\n";
        }
        return text;
    }

private:
    static constexpr int kBarCells = 20;

    // The share as a bar of kBarCells cells: eighths of a cell in block
    // characters, or whole cells of "#".
    std::string bar(double share) const {
        // Keeps the number of cells between 0 and kBarCells; a larger share would make the padding
        // at the end negative, and its conversion to size_t a huge length.
        share = std::clamp(share, 0.0, 1.0);
        std::string text;
        int cells = 0;
        if (utf8_) {
            static const char* const partial[] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
            // Rounds to the nearest eighth of a cell. A share of 0.33 gives 53 eighths: 6 full
            // cells, then the partial character for 5 eighths, so 7 cells are used and 13 spaces
            // follow. Cells are counted apart because a block character takes several bytes and
            // the string's length would not tell the width.
            const int eighths = static_cast<int>(share * kBarCells * 8 + 0.5);
            for (cells = 0; cells < eighths / 8; ++cells) text += "█";
            if (eighths % 8) {
                text += partial[eighths % 8];
                ++cells;
            }
        } else {
            for (cells = 0; cells < static_cast<int>(share * kBarCells + 0.5); ++cells) text += '#';
        }
        return "[" + text + std::string(static_cast<std::size_t>(kBarCells - cells), ' ') + "]";
    }

    bool bytes_;
    bool utf8_;
    std::vector<TextRow> rows_;
};

// Writes both sizes as plain byte numbers whatever --bytes or --disk-usage say; those two affect
// the order and the text listing. The caller passes no entry count for a file, which becomes null.
void appendJsonLine(std::string& out, const ListedEntry& entry, std::optional<std::int64_t> entries) {
    out += "{\"path\":";
    appendJsonString(out, lossyUtf8(entry.path));
    out += ",\"size\":" + std::to_string(entry.size);
    out += ",\"allocatedSize\":" + (entry.allocatedSize ? std::to_string(*entry.allocatedSize) : std::string("null"));
    out += std::string(",\"isFolder\":") + (entry.isFolder ? "true" : "false");
    out += ",\"entries\":" + (entries ? std::to_string(*entries) : std::string("null"));
    out += "}\n";
}

// Lists what the options ask for from an open scan database.
class Lister {
public:
    // Keeps a reference to the options, which must outlive the Lister. Use one Lister for one
    // list() call: its rows and JSON text accumulate and are not cleared.
    Lister(Database& db, const LsOptions& options, SizeMeasure measure, std::size_t count)
        : reader_(db), options_(options), measure_(measure), count_(count), text_(options.bytes, localeIsUtf8()) {}

    // The listing of folderKey, or nothing when the scan holds no such folder.
    std::optional<std::string> list(const std::string& folderKey) {
        const std::optional<ListedEntry> folder = reader_.folder(folderKey);
        if (!folder) return std::nullopt;
        const std::int64_t whole = folder->measured(measure_);
        // The folder's own row is measured against itself, so it shows 100.0%, or 0.0% when its
        // size is 0. JSON output has no object for it.
        if (!options_.json) text_.add(whole, whole, reader_.entriesBelow(folderKey), shownText(folderKey));
        if (options_.files) {
            // Shares are taken of the listed folder, not of each file's own parent. Cutting off
            // folderKey's length relies on the paths starting with that key: below "/srv/data/",
            // the file "/srv/data/a/b" is shown as "a/b".
            for (const ListedEntry& file : reader_.largestFilesBelow(folderKey, measure_, count_)) {
                if (options_.json)
                    appendJsonLine(json_, file, std::nullopt);
                else
                    text_.add(file.measured(measure_), whole, std::nullopt,
                              shownText(file.path.substr(folderKey.size())));
            }
        } else {
            listEntries(folderKey, whole, 1);
        }
        return options_.json ? json_ : text_.text();
    }

private:
    // Adds one folder's entries and goes down into each subfolder right after its row, so children
    // stand below their parent. Here whole is the size of the folder being listed, which makes
    // each share relative to the direct parent. With -d 0 it returns at once and only the folder's
    // own row remains.
    void listEntries(const std::string& folderKey, std::int64_t whole, std::size_t level) {
        if (level > options_.depth.value_or(1)) return;
        const FolderListing listing = reader_.largestEntries(folderKey, measure_, count_);
        const std::string indent((level - 1) * 2, ' ');
        for (const ListedEntry& entry : listing.largest) {
            std::optional<std::int64_t> entries;
            if (entry.isFolder) entries.emplace(reader_.entriesBelow(entry.path));
            if (options_.json)
                appendJsonLine(json_, entry, entries);
            else
                text_.add(entry.measured(measure_), whole, entries, indent + shownText(entry.name));
            if (entry.isFolder) listEntries(entry.path, entry.measured(measure_), level + 1);
        }
        const std::int64_t rest = static_cast<std::int64_t>(listing.largest.size());
        // Sums up what the limit cut off: with 30 entries and a limit of 20 the row reads "(10
        // more entries)". It comes after the rows of all subfolders, at the indent of this level.
        // JSON output gets no such row.
        if (!options_.json && listing.entryCount > rest) {
            const std::int64_t more = listing.entryCount - rest;
            text_.add(measuredSize(measure_, listing.restSize, listing.restAllocatedSize), whole, std::nullopt,
                      indent + "(" + std::to_string(more) + " more " + (more == 1 ? "entry" : "entries") + ")");
        }
    }

    FolderListingReader reader_;
    const LsOptions& options_;
    SizeMeasure measure_;
    std::size_t count_;
    TextListing text_;
    std::string json_;
};

// The folder key FOLDER names: absolute as it is, relative inside the
// scanned folder; the scanned folder without FOLDER.
std::string listedFolderKey(const std::string& folder, const std::string& scanned) {
    // A relative folder is simply appended, which relies on the scanned folder ending in "/":
    // "/srv/data/" and "photos" give "/srv/data/photos/".
    if (folder.empty()) return scanned;
    if (folder[0] == '/') return withTrailingSlash(folder);
    return withTrailingSlash(scanned + folder);
}

// Lists from the scan database at path; the exit status.
int listDatabase(const std::string& path, const std::string& folder, const LsOptions& options) {
    Database db;
    if (auto problem = openScanDatabaseForReading(db, path, kListingColumns)) return failWithMessage(*problem);
    std::string listing;
    std::string folderKey;
    try {
        SizeMeasure measure = SizeMeasure::Apparent;
        if (options.diskUsage) {
            // The measure can come back as apparent size when the records do not support disk
            // usage; the listing then goes on with a note instead of failing.
            measure = shownSizeMeasure(true, diskUsageRecords(db));
            if (measure != SizeMeasure::DiskUsage)
                writeNote(path + " holds no disk usage (it was written before disk usage was recorded): "
                                 "the listing shows apparent sizes");
        }
        folderKey = listedFolderKey(folder, scannedFolder(db));
        // An absent -n takes the default, while -n 0 becomes the largest size_t, so that the same
        // limit check serves for "all".
        const std::size_t count =
            !options.count ? defaultCount(options.output)
                           : *options.count == 0 ? std::numeric_limits<std::size_t>::max() : *options.count;
        Lister lister(db, options, measure, count);
        const std::optional<std::string> text = lister.list(folderKey);
        if (!text) return failWithMessage(shownText(folder.empty() ? folderKey : folder) + " is no folder of the scan in " + path);
        listing = *text;
    } catch (const std::exception& e) {
        return failWithMessage("cannot read " + path + ": " + e.what());
    }
    // Refuses an output that is the database itself, before the output file is set up, so that the
    // listing cannot replace its own source. The check goes by file, not by spelling, and standard
    // output needs none.
    if (options.output != "-" && namesSameFile(path, options.output))
        return failWithMessage("cannot write " + options.output + ": it is the scan database the listing reads");
    OutputFile out(options.output);
    out.write(listing);
    out.commit();
    return kExitOk;
}

// The folder for temporary files: $TMPDIR, else /tmp.
std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return withTrailingSlash(folder && *folder ? folder : "/tmp");
}

}  // namespace

int runLsCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    LsOptions options;
    if (auto error = parseLsOptions(args, options)) return failWithUsage(*error);
    if (!options.database.empty()) return listDatabase(options.database, options.target, options);

    const std::string templatePath = folder.resource("001.dat");
    if (!fileExists(templatePath)) return failWithMessage("the template database " + templatePath + " is missing");
    std::string problem;
    const std::optional<std::string> scanPath = resolveScanPath(options.target, problem);
    if (!scanPath) return failWithMessage(problem);
    // A database of this process alone, removed on every way out (a signal's
    // too: platform/temporary_file.h).
    TemporaryFile database(temporaryFolder() + "quarrion-ls.db", kPrivateFileMode, "a temporary scan database");
    // From here on the file is used by its path: the scan fills it and listDatabase opens it
    // again. The object must stay in scope until the listing is done, as the file goes away with
    // it.
    database.close();
    const ScanOutcome outcome = scanIntoDatabase(*scanPath, database.path(), options.rules, folder);
    // An interrupted scan is not listed, since its sizes would be incomplete; the signal decides
    // the exit status.
    if (outcome.interruptedBy) {
        writeError("interrupted");
        return exitStatusForSignal(outcome.interruptedBy);
    }
    // The empty folder selects the scanned folder. options.target holds the PATH to scan in this
    // mode and must not be passed as a folder inside the scan.
    const int status = listDatabase(database.path(), "", options);
    // The listing has been written by now; scan errors only turn success into failure. A listing
    // that failed keeps its own status and message.
    if (status == kExitOk && outcome.errorsMet > 0)
        return failWithMessage("the scan met errors: the listing leaves out what could not be read");
    return status;
}

}  // namespace quarrion
