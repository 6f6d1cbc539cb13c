#pragma once
// The subcommands of the command line, in one table: each entry names a
// command, its usage, its help text and the function that runs it. A new
// command is one entry in the table (subcommands.cpp) and a file of its own
// in this folder for its run function; parsing, `quarrion help COMMAND`,
// `COMMAND --help`, the program's usage, the unknown-command hint and the
// usage lines of a usage error all come from the table.

#include "cli/command_line.h"
#include "platform/program_folder.h"

#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

// One option in a command's help: its spelling with its value word
// ("--db FILE", "-x, --one-file-system") and what it does.
struct OptionHelp {
    const char* option;
    const char* meaning;
};

struct Subcommand {
    const char* name;
    // One line in the program's list of commands.
    const char* summary;
    // The words after the name in the usage; "\n" starts a continuation line.
    const char* synopsis;
    // What the command does, in a few lines (each ending in "\n").
    const char* description;
    // The command's own options; -q/--quiet and -h/--help are added to every
    // command's help.
    std::vector<OptionHelp> options;
    // Runs the command with the words after its name (-q/--quiet taken out);
    // returns the exit status. Null for `help`, which the dispatch answers.
    int (*run)(const std::vector<std::string>& args, const ProgramFolder& folder);
};

// Reads the words before the subcommand. A first word that is no command,
// names nothing in the file system and is spelled as a command would be
// (letters, digits, "-") is an unknown command rather than the window's PATH.
CommandLine parseCommandLine(int argc, char** argv);

// Every command, in the order the help lists them.
const std::vector<Subcommand>& subcommands();

// The command called name, or null.
const Subcommand* findSubcommand(std::string_view name);

// The command whose name is nearest to a mistyped word (a letter added,
// left out, changed or two swapped, at most two such slips and fewer than
// half the word's letters, or a word the command's name begins with), or
// null when none is near.
const Subcommand* nearestSubcommand(std::string_view word);

// The program's help: every command's usage, the list of commands, the
// global options and the size rules, for `quarrion --help` and `quarrion help`.
std::string programHelpText();

// One command's help: its usage, what it does and every option it takes.
std::string commandHelpText(const Subcommand& command);

}  // namespace quarrion
