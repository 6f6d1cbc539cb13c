/*
 * Splits the program's arguments into global options, a subcommand and its remaining words, and
 * supplies the helpers that subcommands share for option values, error lines and the usage text.
 * Global options are recognised only until the subcommand or the first path; what follows is kept
 * as it is for the subcommand's own parser. Parse errors are stored in the result rather than
 * printed, while the fail helpers write to standard error and hand back the exit status to return.
 */
#include "cli/command_line.h"

#include <cstdio>
#include <exception>

namespace quarrion {

CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Once either is set, every later word goes to args unread, so `scan --home x` passes
        // --home on to the subcommand.
        if (line.subcommand.empty() && line.args.empty()) {
            if (arg == "--home") {
                if (i + 1 >= argc) {
                    line.error = "--home needs a folder";
                    return line;
                }
                line.home = argv[++i];
                continue;
            }
            if (arg.rfind("--home=", 0) == 0) {
                line.home = arg.substr(7);
                continue;
            }
            if (arg == "-h" || arg == "--help") {
                line.showHelp = true;
                continue;
            }
            if (arg == "--version") {
                line.showVersion = true;
                continue;
            }
            if (arg == "scan" || arg == "report" || arg == "compare" || arg == "import-ncdu" ||
                arg == "export-ncdu") {
                line.subcommand = arg;
                continue;
            }
            if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
                line.error = "unknown option " + arg;
                return line;
            }
            if (arg == "--") {
                // The word after -- is taken as a path whatever it looks like: `-- scan` means a
                // folder named scan, not the subcommand.
                if (i + 1 < argc) line.args.push_back(argv[++i]);
                continue;
            }
        }
        line.args.push_back(arg);
    }
    // Words after the window's PATH are counted even when they look like options, so `/data
    // --help` ends here too.
    if (line.subcommand.empty() && line.args.size() > 1) line.error = "more than one PATH given";
    return line;
}

bool takeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     std::string& value, std::optional<std::string>& error, const std::string& valueWord) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            error = name + " needs " + valueWord;
            return true;
        }
        // The next word is taken even when it begins with a dash: `-o --db` gives the value --db.
        value = args[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
    } else {
        return false;
    }
    // Covers `--db=` as well as an empty word after `--db`, so a caller that sees no error holds a
    // non-empty value.
    if (value.empty()) error = name + " needs " + valueWord;
    return true;
}

std::optional<ProgramFolder> programFolderOrReport(const CommandLine& line) {
    try {
        return resolveProgramFolder(line.home);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quarrion: %s\n", e.what());
        return std::nullopt;
    }
}

void writeNote(const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "quarrion: %s\n", line.c_str());
}

int failWithMessage(const std::string& message) {
    writeNote(message);
    return kExitFailure;
}

int failWithUsage(const std::string& message) {
    failWithMessage(message);
    std::fputs(usageText().c_str(), stderr);
    return kExitUsage;
}

std::string usageText() {
    return "usage: quarrion [--home DIR] [PATH]\n"
           "       quarrion [--home DIR] scan PATH [--db FILE] [--owners | --no-owners]\n"
           "                [-x | --one-file-system] [--exclude PATTERN]...\n"
           "       quarrion [--home DIR] report html|csv|xml|xlsx --db FILE [--detailed]\n"
           "                [--owners | --no-owners] [--disk-usage] -o OUT\n"
           "       quarrion [--home DIR] compare OLD.db NEW.db [--folder PATH] -o OUT.csv|OUT.html\n"
           "       quarrion [--home DIR] import-ncdu FILE.json|- --db OUT.db\n"
           "       quarrion [--home DIR] export-ncdu --db FILE -o OUT.json\n";
}

}  // namespace quarrion
