/*
 * Splits the process's words into global options, a command and its arguments, and runs the
 * command through a table that also supplies the help and usage text. parseCommandLine fills a
 * CommandLine; runSubcommand looks its subcommand up, takes out the options common to the
 * commands, gets the program folder and calls the entry's run function while signal handlers are
 * in place. runningCommand is set shortly before that call, so failWithUsage can print the usage
 * of the command at work without being told its name. The help functions build their text from the
 * same entries through usageLines and optionLines, so an edited entry changes parsing, dispatch
 * and help together.
 */
#include "cli/subcommands.h"

#include "cli/command_line.h"
#include "cli/compare_command.h"
#include "cli/growth_command.h"
#include "cli/history_command.h"
#include "cli/history_prune_command.h"
#include "cli/hosts_command.h"
#include "cli/ls_command.h"
#include "cli/map_command.h"
#include "cli/ncdu_commands.h"
#include "cli/report_command.h"
#include "cli/scan_command.h"
#include "cli/signal_exit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace quarrion {

namespace {

// Spelled as a command would be: lowercase letters, digits and "-".
bool readsAsCommand(const std::string& word) {
    // An empty word and one that starts with "-" fail first. "scna" reads as a command, while
    // "./scna", "Docs" and "my_dir" do not and so stay a PATH.
    return !word.empty() && word[0] != '-' && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as a name in
// the file system and is not mistaken for a mistyped command.
bool namesAnything(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

// Global options are recognised until the first command or argument; from then on words are
// collected unread. `--home /h scan -q /d` gives home "/h", subcommand "scan" and args {"-q",
// "/d"}. An error returns at once, with the words before it already applied.
CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine line;
    // Set by "--": the word after it is a PATH even when it is spelled like a command and does not
    // exist, so the unknown-command check below must pass it over.
    bool pathForced = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (line.subcommand.empty() && line.args.empty()) {
            if (arg == "--home") {
                // The next word is taken as the folder whatever it looks like, even with a leading
                // "-"; an error arises here just when there is no next word.
                if (i + 1 >= argc) {
                    line.error = "--home needs a folder";
                    return line;
                }
                line.home = argv[++i];
                continue;
            }
            // rfind with position 0 tests for a prefix without searching the rest of the word, and
            // 7 is the length of "--home=". With nothing after the "=", the home is set to an
            // empty string and no error is raised here.
            if (arg.rfind("--home=", 0) == 0) {
                line.home = arg.substr(7);
                continue;
            }
            // Parsing goes on after this, so `--help --bogus` comes back with both showHelp and an
            // error set.
            if (arg == "-h" || arg == "--help") {
                line.showHelp = true;
                continue;
            }
            if (arg == "-V" || arg == "--version") {
                line.showVersion = true;
                continue;
            }
            // Takes effect at once through setQuiet and leaves no trace in line, so a caller
            // cannot tell from the result that it was given.
            if (arg == "-q" || arg == "--quiet") {
                setQuiet(true);
                continue;
            }
            // Commands win over folders: with a folder "map" in the current directory, `quarrion
            // map` is still the command. `quarrion ./map` or `quarrion -- map` names the folder.
            if (findSubcommand(arg)) {
                line.subcommand = arg;
                continue;
            }
            // A lone "-" is not an option and falls through to args; "--" is kept out of this
            // error because the next branch handles it.
            if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
                line.error = "unknown option " + arg;
                return line;
            }
            // Consumes the following word here, before it can be tested as an option or a command.
            // Once it is in args, the enclosing condition fails and later words are collected as
            // they stand. A "--" at the end adds nothing.
            if (arg == "--") {
                if (i + 1 < argc) line.args.push_back(argv[++i]);
                pathForced = true;
                continue;
            }
        }
        // Reached by the first plain word and by each word after it or after a command. `scan
        // --home /d` therefore hands --home to scan and does not set the home.
        line.args.push_back(arg);
    }
    // Comes before the check for several PATHs so that `quarrion scna /data` is reported as an
    // unknown command, not as two PATHs. The file system is asked last, after the spelling has
    // made a command likely; an existing folder "scna" is accepted as PATH.
    if (line.subcommand.empty() && !line.args.empty() && !pathForced && readsAsCommand(line.args.front()) &&
        !namesAnything(line.args.front())) {
        line.unknownCommand = line.args.front();
        line.error = "unknown command '" + line.unknownCommand + "'";
        return line;
    }
    // The limit applies to the window's PATH alone; how many arguments a command takes is for its
    // run function to judge.
    if (line.subcommand.empty() && line.args.size() > 1) line.error = "more than one PATH given";
    return line;
}
namespace {

const char* const kSizeRules =
    "Sizes: the apparent size of a folder sums the sizes of the files at every\n"
    "path below it (a file hard-linked at two paths counts at both) and leaves\n"
    "the folders' own bytes out. Disk usage (--disk-usage) counts the blocks on\n"
    "disk: a hard-linked file once, and the folders' own blocks in, so that a\n"
    "folder's disk usage equals `du -sB1 FOLDER`.\n";

// The table: a new command is one more entry here.
const std::vector<Subcommand> kSubcommands = {
    {"scan", "walk a folder into a scan database",
     "PATH [--db FILE] [--owners | --no-owners]\n"
     "[-x | --one-file-system | --cross-file-systems]\n"
     "[--exclude PATTERN]... [--no-exclude]\n"
     "[--no-history | --history-only] [--store URL]",
     "Walks PATH (a folder) as the window's scan does and writes every entry below\n"
     "it into a scan database, which the window's \"Load from Access Database...\"\n"
     "opens. The database is written under a temporary name beside FILE and put in\n"
     "place only when the scan is complete. Progress goes to standard error when it\n"
     "is a terminal; the last line on standard output is \"Finished in ...\".\n"
     "The settings oneFileSystem and excludePatterns of settings.ini in the home\n"
     "folder apply too, and a line on standard error names them when they do.\n"
     "A completed scan is also recorded in the history store (while the setting\n"
     "keepHistory is on); when that fails the database is still written, the\n"
     "reason is said and the exit status is 1.\n",
     {{"--db FILE", "the database to write (default: the date and time\n"
                    "as mm-dd-yyyy-hh-nn-ss.db in the current folder)"},
      {"--owners", "record each entry's owner (the default)"},
      {"--no-owners", "record no owners"},
      {"-x, --one-file-system", "stay on PATH's file system (as the setting\n"
                                "oneFileSystem does)"},
      {"--cross-file-systems", "enter other file systems although the setting\n"
                               "oneFileSystem is on"},
      {"--exclude PATTERN", "leave out what PATTERN matches: a shell pattern of\n"
                            "the name, or of the whole path when it holds a \"/\"\n"
                            "(repeatable; added to the setting excludePatterns)"},
      {"--no-exclude", "leave out nothing the setting excludePatterns\n"
                       "names (--exclude patterns still apply)"},
      {"--no-history", "record nothing in the history store"},
      {"--history-only", "record the scan in the history store and keep no\n"
                         "database (for scheduled scans)"},
      {"--store URL", "the history store: a postgresql:// URL or a file\n"
                      "(default: QUARRION_STORE, the setting historyStore,\n"
                      "else history.db in the home folder)"}},
     runScanCommand},
    {"report", "write the size report of a scan database",
     "html|csv|xml|xlsx --db FILE [--detailed]\n"
     "[--owners | --no-owners] [--disk-usage] -o OUT",
     "Writes the size report of the export commands from the scan database FILE,\n"
     "without changing it: the folders (the summary) or every entry (--detailed).\n"
     "XML is always the summary. OUT is written under a temporary name and put in\n"
     "place only when complete.\n",
     {{"html|csv|xml|xlsx", "the report's format"},
      {"--db FILE", "the scan database to report"},
      {"-o, --output OUT", "the report to write"},
      {"--detailed", "every entry, not only the folders"},
      {"--owners", "an owner column, whatever the setting getOwnerInfo\n"
                   "says"},
      {"--no-owners", "no owner column, whatever the setting says"},
      {"--disk-usage", "disk usage in place of apparent sizes"}},
     runReportCommand},
    {"compare", "the change of every folder between two scans",
     "OLD.db NEW.db [--folder PATH] -o OUT.csv|OUT.html|- [--json]",
     "Takes two scans of one folder and writes every folder at or below PATH (by\n"
     "default the scanned folder) with its size before, after and the change,\n"
     "largest growth first. Folders are matched by their exact path; scans of\n"
     "different folders are refused. The format follows OUT's name; \"-\" writes\n"
     "the CSV to standard output.\n",
     {{"--folder PATH", "compare this folder (absolute) and those below it"},
      {"-o, --output OUT", "the report to write: OUT.csv, OUT.html or -"},
      {"--json", "one JSON object per folder and line: path, before,\n"
                 "after, change (null for a side a scan lacks)"}},
     runCompareCommand},
    {"ls", "list a folder's largest entries in the terminal",
     "(--db FILE [FOLDER] | PATH) [-n N] [-d N | --files]\n"
     "[--bytes] [--disk-usage] [--json] [-o OUT|-]\n"
     "[-x | --cross-file-systems] [--exclude PATTERN]... [--no-exclude]",
     "Lists FOLDER's entries in the scan database FILE (default: the scanned folder;\n"
     "a relative FOLDER is taken inside it), largest first: the size, the share of\n"
     "the folder above in percent and as a bar, the entries below each folder and\n"
     "the name. Without --db, PATH is scanned into a temporary database first,\n"
     "which is removed afterwards (the scan options apply to it).\n",
     {{"--db FILE", "the scan database to read"},
      {"-n N", "the N largest entries of each folder (0: all; default:\n"
               "what fits the terminal, or 20)"},
      {"-d N", "list N levels below the folder (default 1)"},
      {"--files", "the largest files at any depth below the folder"},
      {"--bytes", "sizes in bytes, not as du -h shows them"},
      {"--disk-usage", "order and show by disk usage"},
      {"--json", "one JSON object per entry and line: path, size,\n"
                 "allocatedSize, isFolder, entries"},
      {"-o, --output OUT", "write OUT instead of standard output (- for it)"},
      {"-x, --one-file-system", "scan PATH without leaving its file system"},
      {"--cross-file-systems", "scan PATH into other file systems although the\n"
                               "setting oneFileSystem is on"},
      {"--exclude PATTERN", "leave out what PATTERN matches in the scan of PATH"},
      {"--no-exclude", "leave out nothing the setting excludePatterns names"}},
     runLsCommand},
    {"import-ncdu", "turn ncdu's JSON export into a scan database", "FILE.json|- --db OUT.db",
     "Turns a file written by `ncdu -o` (\"-\": standard input) into a scan database\n"
     "with the rows a scan of the same tree writes. A malformed file is refused\n"
     "with its line and column.\n",
     {{"--db OUT.db", "the scan database to write"}},
     runImportNcduCommand},
    {"export-ncdu", "write a scan database in ncdu's JSON export format", "--db FILE -o OUT.json",
     "Writes the scan database FILE in ncdu's JSON export format, which `ncdu -f`\n"
     "reads.\n",
     {{"--db FILE", "the scan database to export"}, {"-o, --output OUT.json", "the file to write"}},
     runExportNcduCommand},
    {"map", "draw the map of a folder of a scan database",
     "--db FILE [--folder PATH] [--size WxH] [--disk-usage]\n"
     "[--compare OLD.db] -o OUT.png|OUT.svg|-",
     "Draws the folder PATH of the scan database FILE (by default the scanned\n"
     "folder) as the window's Map tab does: a treemap of its entries, each tile's\n"
     "area its size, files coloured by type. Folders whose tiles are too small to\n"
     "show their entries are drawn as one tile, and their rows are not read. The\n"
     "SVG has one <rect> per tile whose <title> holds the path, a line feed and\n"
     "\"N bytes\". The format follows OUT's name; \"-\" writes the SVG to standard\n"
     "output.\n",
     {{"--db FILE", "the scan database to draw"},
      {"--folder PATH", "draw this folder (absolute)"},
      {"--size WxH", "the picture's size in pixels (default 1600x1000)"},
      {"--disk-usage", "tiles sized by disk usage in place of apparent sizes"},
      {"--compare OLD.db", "colour the tiles by their change since the scan OLD.db\n"
                           "(growth red, shrink green, new entries striped)"},
      {"-o, --output OUT", "the picture to write: OUT.png, OUT.svg or -"}},
     runMapCommand},
    {"history", "a folder's size at every recorded scan", "PATH [--store URL] [--host H] [--json] [-o OUT]",
     "Lists every recorded scan that holds PATH (a scan of it or of a folder above\n"
     "it), oldest first: when it ended, PATH's size, its disk usage and the change\n"
     "of size since the scan before.\n",
     {{"--store URL", "the history store (a postgresql:// URL or a file)"},
      {"--host H", "the scans of host H (default: this host)"},
      {"--json", "one JSON object per line: time, size, allocatedSize,\n"
                 "change"},
      {"-o, --output OUT", "write to OUT (\"-\": standard output, the default)"}},
     runHistoryCommand},
    {"growth", "the folders below a folder that grew most", "ROOT [--since DATE|7d|30d] [-n N]\n"
                                                           "[--store URL] [--host H] [--json] [-o OUT]",
     "Compares two recorded scans that hold ROOT: the latest one that ended at or\n"
     "before DATE (by default the one before the latest) and the latest one, and\n"
     "lists the folders at and below ROOT with their size before, after and the\n"
     "change, largest growth first; new and removed folders are marked.\n",
     {{"--since DATE", "yyyy-mm-dd (the whole day), yyyy-mm-ddThh:nn, or Nd\n"
                       "for N days ago"},
      {"-n N", "the first N folders (default 20; 0 for all)"},
      {"--store URL", "the history store (a postgresql:// URL or a file)"},
      {"--host H", "the scans of host H (default: this host)"},
      {"--json", "one JSON object per line: path, before, after, change"},
      {"-o, --output OUT", "write to OUT (\"-\": standard output, the default)"}},
     runGrowthCommand},
    {"hosts", "the hosts and folders the history store holds", "[--store URL] [--host H] [--json] [-o OUT]",
     "Lists the hosts and the folders scanned on each that the history store\n"
     "holds, with the number of recorded scans and when the newest one ended.\n",
     {{"--store URL", "the history store (a postgresql:// URL or a file)"},
      {"--host H", "only host H"},
      {"--json", "one JSON object per line: host, folder, scans, lastScan"},
      {"-o, --output OUT", "write to OUT (\"-\": standard output, the default)"}},
     runHostsCommand},
    {"history-prune", "thin the history store", "--keep N | --older-than DAYS [--store URL]",
     "Removes the oldest recorded scans of every host's every folder: all but the\n"
     "newest N (--keep), or those that ended more than DAYS days ago\n"
     "(--older-than). What the scans kept answer stays as it was.\n",
     {{"--keep N", "keep the newest N scans of each folder"},
      {"--older-than DAYS", "remove the scans that ended more than DAYS days ago"},
      {"--store URL", "the history store (a postgresql:// URL or a file)"}},
     runHistoryPruneCommand},
    {"help", "show the help of the program or of one command", "[COMMAND]",
     "Shows the program's help, or COMMAND's usage and options.\n", {}, nullptr},
};

// The command running now, for the usage lines of its usage errors.
const Subcommand* runningCommand = nullptr;

// Shared by usageLines and usageText, and it ends in a blank because the command name or "[PATH]"
// follows directly.
constexpr const char* kUsagePrefix = "quarrion [--home DIR] ";

// "usage: quarrion [--home DIR] NAME SYNOPSIS", continuation lines indented.
std::string usageLines(const Subcommand& command, bool first) {
    // The seven blanks are as wide as "usage: ", so the commands listed after the first line stand
    // in one column below it.
    std::string text = std::string(first ? "usage: " : "       ") + kUsagePrefix + command.name;
    std::string_view synopsis = command.synopsis;
    bool firstLine = true;
    while (!synopsis.empty()) {
        // find gives npos on the last line, and min turns that into the length of the rest. For
        // "A\nB" the first pass takes "A" with end 1 and drops two characters; the second takes
        // "B".
        const std::size_t end = std::min(synopsis.find('\n'), synopsis.size());
        text += firstLine ? " " : "\n                ";
        text += synopsis.substr(0, end);
        // On the last line end + 1 is one past the view's size, and remove_prefix beyond the size
        // is undefined, hence the second min. It leaves the view empty, which ends the loop.
        synopsis.remove_prefix(std::min(end + 1, synopsis.size()));
        firstLine = false;
    }
    return text + "\n";
}

// The options as aligned lines; a meaning's further lines keep the column.
std::string optionLines(const std::vector<OptionHelp>& options) {
    // The widest option must be known before the first line is laid out, so the list is walked
    // twice.
    std::size_t width = 0;
    for (const OptionHelp& option : options) width = std::max(width, std::string_view(option.option).size());
    std::string text;
    for (const OptionHelp& option : options) {
        std::string line = "  " + std::string(option.option);
        // line already holds two blanks and the option, so at least two blanks follow and the
        // subtraction cannot wrap below zero. With "--json" and "--folder PATH" width is 13: the
        // first gets 17 - 8 = 9 blanks, the second 17 - 15 = 2, and both meanings start at column
        // 17.
        line.append(width + 4 - line.size(), ' ');
        for (const char c : std::string_view(option.meaning)) {
            line += c;
            // The indent is added right after each line feed, so a meaning must not end in "\n";
            // that would leave a line of blanks after it.
            if (c == '\n') line.append(width + 4, ' ');
        }
        text += line + "\n";
    }
    return text;
}

// programHelpText picks these two by index to place them between --home and --version; a change of
// order or number has to be matched there.
const std::vector<OptionHelp> kCommonOptions = {{"-q, --quiet", "no progress and no notes: errors only"},
                                                {"-h, --help", "show this help"}};

// The distance between two words counting a letter added, left out or
// changed, and two neighbours swapped, as one slip each.
std::size_t slips(std::string_view a, std::string_view b) {
    // d[i][j] is the number of slips between the first i letters of a and the first j letters of
    // b. The first column and row compare with an empty word, which costs one slip per letter.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The three choices are a letter of a left out, a letter of b added, and a letter
            // changed, which is free when the two are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // Compares the last two letters crosswise; i and j must exceed 1 or the indexes would
            // run below zero. For "scna" and "scan" the cell d[4][4] becomes d[2][2] + 1 = 1,
            // where the choices above alone would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Answers `quarrion help [COMMAND]`.
int runHelp(const std::vector<std::string>& args) {
    // Needs no program folder. `help help` works too, because help has a table entry of its own,
    // and with two words failWithUsage shows the usage of help, which runSubcommand has made the
    // running command.
    if (args.empty()) {
        std::fputs(programHelpText().c_str(), stdout);
        return kExitOk;
    }
    if (args.size() > 1) return failWithUsage("help takes one COMMAND at most");
    const Subcommand* command = findSubcommand(args.front());
    if (!command) return failWithUnknownCommand(args.front());
    std::fputs(commandHelpText(*command).c_str(), stdout);
    return kExitOk;
}

}  // namespace

// The table is filled while this file's static objects are initialised, so it must not be read
// from another file's static initialiser, which may run earlier.
const std::vector<Subcommand>& subcommands() { return kSubcommands; }

// The match is exact: "Scan" and "sca" find nothing. The result points into the constant table,
// whose entries never move, so it may be kept for the rest of the run.
const Subcommand* findSubcommand(std::string_view name) {
    for (const Subcommand& command : kSubcommands)
        if (name == command.name) return &command;
    return nullptr;
}

// Scores each command by its slips and keeps the lowest score. A later command must be strictly
// better, so on a tie the earlier table entry wins: "his" begins both history and history-prune,
// and history is returned.
const Subcommand* nearestSubcommand(std::string_view word) {
    const Subcommand* nearest = nullptr;
    // This is one more than the slips allowed, since the comparison below is strict. One or two
    // letters allow 0 slips, three or four allow 1, five or more allow 2. For an empty word the
    // unsigned subtraction wraps around, which does no harm because the return discards the
    // result.
    std::size_t fewest = std::min<std::size_t>(2, (word.size() - 1) / 2) + 1;
    for (const Subcommand& command : kSubcommands) {
        const std::string_view name = command.name;
        // A beginning of the name counts as no slip at all, however much is missing, so "comp"
        // finds compare. A single letter is not enough for that: "l" is one slip from ls with none
        // allowed, and yields null.
        const std::size_t n = word.size() >= 2 && name.starts_with(word) ? 0 : slips(word, name);
        if (n < fewest) {
            fewest = n;
            nearest = &command;
        }
    }
    return word.empty() ? nullptr : nearest;
}

// A name found in the table gives that command's usage alone. An empty or unknown name falls
// through to the program's usage, which is how programHelpText and a usage error outside a running
// command get theirs.
std::string usageText(std::string_view commandName) {
    if (const Subcommand* command = findSubcommand(commandName))
        return usageLines(*command, true) + "Run 'quarrion help " + command->name + "' for its options.\n";
    std::string text = std::string("usage: ") + kUsagePrefix + "[PATH]\n";
    for (const Subcommand& command : kSubcommands) text += usageLines(command, false);
    text += "       quarrion -h | --help | -V | --version\n";
    return text + "Run 'quarrion help COMMAND' for a command's options.\n";
}

std::string programHelpText() {
    std::string text = usageText();
    text += "\nWith no command (or with PATH: a folder to scan at once) the window opens.\n\nCommands:\n";
    // Names and summaries are put into OptionHelp entries so that optionLines can align the
    // command list as it does the options. The entries hold pointers to the table's texts, not
    // copies.
    std::vector<OptionHelp> commands;
    for (const Subcommand& command : kSubcommands) commands.push_back({command.name, command.summary});
    text += optionLines(commands);
    text += "\nOptions:\n" + optionLines({{"--home DIR", "keep settings.ini, the scan database and\n"
                                                         "errorLog.txt in DIR (before the command; as\n"
                                                         "QUARRION_HOME=DIR does)"},
                                          kCommonOptions[0],
                                          kCommonOptions[1],
                                          {"-V, --version", "show the version"}});
    text += "\n" + std::string(kSizeRules);
    text += "\nExit status: 0 on success, 1 on a failure (one line on standard error),\n"
            "2 on a usage error, 128+N when ended by signal N. See quarrion(1).\n";
    return text;
}

// The description ends in a line feed of its own, so the "\n" before "Options:" makes the blank
// line between them.
std::string commandHelpText(const Subcommand& command) {
    std::string text = usageLines(command, true) + "\n" + command.description + "\nOptions:\n";
    // A copy, because the common options are appended to it and the table is constant. For help,
    // whose own list is empty, just the two common options are shown.
    std::vector<OptionHelp> options = command.options;
    options.insert(options.end(), kCommonOptions.begin(), kCommonOptions.end());
    return text + optionLines(options);
}

// Returns the exit status so that a caller can report and leave in one statement, as runHelp does.
// With no command running, the empty name makes usageText give the whole program's usage.
int failWithUsage(const std::string& message) {
    writeError(message);
    std::fputs(usageText(runningCommand ? runningCommand->name : "").c_str(), stderr);
    return kExitUsage;
}

// Serves both a dispatch that finds no command and `help WORD`. For "scna" the message reads
// "unknown command 'scna' (did you mean 'scan'?)"; when nothing is near, the part in brackets is
// left out. A pointer to the help follows in place of the long usage text.
int failWithUnknownCommand(const std::string& word) {
    const Subcommand* nearest = nearestSubcommand(word);
    writeError("unknown command '" + word + "'" +
               (nearest ? std::string(" (did you mean '") + nearest->name + "'?)" : std::string()));
    std::fputs("Run 'quarrion help' for the list of commands.\n", stderr);
    return kExitUsage;
}

// The order matters: the help options are answered before the program folder is looked up, so a
// command's help can be read even when there is no usable folder.
int runSubcommand(const CommandLine& line) {
    const Subcommand* command = findSubcommand(line.subcommand);
    if (!command) return failWithUnknownCommand(line.subcommand);
    // -h/--help and -q/--quiet are every command's; words after "--" are no options.
    std::vector<std::string> args;
    // Separate from pathForced in parseCommandLine, which concerns a "--" before any command; this
    // one tracks a "--" among the command's own words.
    bool optionsEnded = false;
    for (const std::string& arg : line.args) {
        // Wins wherever it stands before "--", even beside arguments the command would refuse; the
        // command is then not run.
        if (!optionsEnded && (arg == "-h" || arg == "--help")) {
            std::fputs(commandHelpText(*command).c_str(), stdout);
            return kExitOk;
        }
        if (!optionsEnded && (arg == "-q" || arg == "--quiet")) {
            setQuiet(true);
            continue;
        }
        // The mark itself is passed on, so the command can tell that what follows is no option:
        // `scan -- -q` arrives as {"--", "-q"} and quiet stays as it was.
        if (arg == "--") optionsEnded = true;
        args.push_back(arg);
    }
    // Must be set before either run below, since failWithUsage reads it to choose the usage lines.
    runningCommand = command;
    // A null run function marks help. It is answered here because it needs neither the folder nor
    // the signal handlers.
    if (!command->run) return runHelp(args);
    const std::optional<ProgramFolder> folder = programFolderOrReport(line);
    if (!folder) return kExitFailure;
    // Has to be a named object: an unnamed temporary would put the old handlers back at the end of
    // this statement. Declared outside the try block, it also covers the writing of the failure
    // message.
    const EndOnSignal signals;
    // A failure a command does not report itself ends it here, in one line.
    try {
        return command->run(args, *folder);
    } catch (const std::exception& e) {
        // The command's local objects are already destroyed when the message is written.
        // Exceptions not derived from std::exception are not caught here.
        return failWithMessage(e.what());
    }
}

}  // namespace quarrion
