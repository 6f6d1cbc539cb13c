#include "cli/command_line.h"

#include "cli/subcommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

namespace quarrion {

namespace {

bool quietRun = false;

// Spelled as a command would be: lowercase letters, digits and "-".
bool readsAsCommand(const std::string& word) {
    return !word.empty() && word[0] != '-' && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool namesAnything(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

CommandLine parseCommandLine(int argc, char** argv) {
    CommandLine line;
    bool pathForced = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            if (arg == "-V" || arg == "--version") {
                line.showVersion = true;
                continue;
            }
            if (arg == "-q" || arg == "--quiet") {
                setQuiet(true);
                continue;
            }
            if (findSubcommand(arg)) {
                line.subcommand = arg;
                continue;
            }
            if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
                line.error = "unknown option " + arg;
                return line;
            }
            if (arg == "--") {
                if (i + 1 < argc) line.args.push_back(argv[++i]);
                pathForced = true;
                continue;
            }
        }
        line.args.push_back(arg);
    }
    if (line.subcommand.empty() && !line.args.empty() && !pathForced && readsAsCommand(line.args.front()) &&
        !namesAnything(line.args.front())) {
        line.unknownCommand = line.args.front();
        line.error = "unknown command '" + line.unknownCommand + "'";
        return line;
    }
    if (line.subcommand.empty() && line.args.size() > 1) line.error = "more than one PATH given";
    return line;
}

bool endsWithIgnoringCase(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), text.rbegin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

bool takeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     std::string& value, std::optional<std::string>& error, const std::string& valueWord) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) {
            error = name + " needs " + valueWord;
            return true;
        }
        value = args[++i];
    } else if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
    } else {
        return false;
    }
    if (value.empty()) error = name + " needs " + valueWord;
    return true;
}

std::optional<ProgramFolder> programFolderOrReport(const CommandLine& line) {
    try {
        return resolveProgramFolder(line.home);
    } catch (const std::exception& e) {
        writeError(e.what());
        return std::nullopt;
    }
}

bool quiet() { return quietRun; }

void setQuiet(bool on) { quietRun = on; }

void writeError(const std::string& message) {
    std::string line = message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "quarrion: %s\n", line.c_str());
}

void writeNote(const std::string& message) {
    if (!quietRun) writeError(message);
}

int failWithMessage(const std::string& message) {
    writeError(message);
    return kExitFailure;
}

}  // namespace quarrion
