#pragma once
// The command line: global options and the window-free subcommands.
//
//   quarrion [--home DIR] [PATH]                       the window
//   quarrion [--home DIR] scan PATH [--db FILE] [--owners | --no-owners]
//                                [-x | --one-file-system] [--exclude PATTERN]...
//   quarrion [--home DIR] report html|csv|xml|xlsx --db FILE [--detailed]
//                                [--owners | --no-owners] [--disk-usage] -o OUT
//   quarrion [--home DIR] compare OLD.db NEW.db [--folder PATH] -o OUT.csv|OUT.html
//   quarrion [--home DIR] import-ncdu FILE.json|- --db OUT.db
//   quarrion [--home DIR] export-ncdu --db FILE -o OUT.json
//
// Exit status 0 on success, 2 for a usage error (with the usage lines), 1 for
// any other failure with a one-line message on standard error.

#include "platform/program_folder.h"
#include "platform/user_messages.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrion {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CommandLine {
    std::string home;               // --home DIR
    std::string subcommand;         // "scan", "report", "compare", "import-ncdu", "export-ncdu" or empty for the window
    std::vector<std::string> args;  // everything after the subcommand (or the window's PATH)
    bool showHelp = false;
    bool showVersion = false;
    std::string error;              // a usage error found while parsing
};

CommandLine parseCommandLine(int argc, char** argv);

std::string usageText();

// Writes "quarrion: message" as one line on standard error (line breaks
// inside message become spaces): a note that does not end the command.
void writeNote(const std::string& message);

// A subcommand's failure: writes "quarrion: message" as one line on standard
// error (line breaks inside message become spaces) and gives kExitFailure.
int failWithMessage(const std::string& message);

// A usage error: the message line as failWithMessage writes it, then the
// usage lines; gives kExitUsage.
int failWithUsage(const std::string& message);

// Reads an option's value at args[i]: "NAME VALUE" (moving i past VALUE) or
// "NAME=VALUE". False when args[i] is another word. A missing or empty value
// sets error to "NAME needs " + valueWord (true all the same).
bool takeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     std::string& value, std::optional<std::string>& error, const std::string& valueWord = "a file");

// Keeps the first message shown while it is installed (from construction to
// destruction) instead of showing it, so that a subcommand ends with one line.
class FirstMessageKept final : public UserMessages {
public:
    FirstMessageKept() { setUserMessages(this); }
    ~FirstMessageKept() override { setUserMessages(nullptr); }
    void showMessage(const std::string& text) override {
        if (first.empty()) first = text;
    }
    std::string first;
};

// The program folder for --home (or the environment); on failure writes the
// one-line message to standard error and gives nothing.
std::optional<ProgramFolder> programFolderOrReport(const CommandLine& line);

// Runs a window-free subcommand; returns the exit status. A failure the
// command does not report itself ends it with its one-line message.
int runSubcommand(const CommandLine& line);

}  // namespace quarrion
