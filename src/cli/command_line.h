#pragma once
// The command line: global options and what every subcommand shares (exit
// statuses, messages, option values). The commands themselves, the parsing of
// the first words, their usage and help are in subcommands.h.
//
//   quarrion [--home DIR] [-q] [PATH]                the window
//   quarrion [--home DIR] [-q] COMMAND [ARGS...]     a window-free command
//   quarrion -h | --help | -V | --version
//
// Exit status 0 on success, 2 for a usage error (with the usage lines), 1 for
// any other failure with a one-line message on standard error, 128 + N when
// ended by signal N. Data goes to standard output; messages, notes and
// progress to standard error.

#include "platform/program_folder.h"
#include "platform/user_messages.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrion {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct CommandLine {
    std::string home;               // --home DIR
    std::string subcommand;         // a name of subcommands() or empty for the window
    std::vector<std::string> args;  // everything after the subcommand (or the window's PATH)
    bool showHelp = false;
    bool showVersion = false;
    std::string error;              // a usage error found while parsing
    std::string unknownCommand;     // the first word, when it reads as a command none is called
};

// The usage lines of a usage error: the program's (every command's usage)
// for an empty or unknown name, else that command's; each ends with a line
// saying where the options are explained.
std::string usageText(std::string_view command = {});

// Whether -q/--quiet was given: notes and progress are then left out.
bool quiet();
void setQuiet(bool on);

// Writes "quarrion: message" as one line on standard error (line breaks
// inside message become spaces): a note that does not end the command.
// Nothing under --quiet.
void writeNote(const std::string& message);

// writeNote for an error, which --quiet does not silence.
void writeError(const std::string& message);

// A subcommand's failure: writes "quarrion: message" as one line on standard
// error (line breaks inside message become spaces) and gives kExitFailure.
int failWithMessage(const std::string& message);

// A usage error: the message line as failWithMessage writes it, then the
// usage lines of the running command (usageText); gives kExitUsage.
int failWithUsage(const std::string& message);

// "unknown command 'word'" with the nearest command as a hint, and where the
// commands are listed; gives kExitUsage.
int failWithUnknownCommand(const std::string& word);

// Reads an option's value at args[i]: "NAME VALUE" (moving i past VALUE) or
// "NAME=VALUE". False when args[i] is another word. A missing or empty value
// sets error to "NAME needs " + valueWord (true all the same).
bool takeOptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                     std::string& value, std::optional<std::string>& error, const std::string& valueWord = "a file");

// True when text ends in ending (given in lower case) without regard to
// ASCII letter case: how an output's format is told from its name.
bool endsWithIgnoringCase(const std::string& text, const std::string& ending);

// A message sink of the command line: a failure the error log records shows
// as its description alone, the number and procedure staying in the log.
class CommandLineSink : public UserMessages {
public:
    void showLoggedError(const std::string&, const std::string& description) override { showError(description); }
};

// Keeps the first message shown while it is installed (from construction to
// destruction) instead of showing it, so that a subcommand ends with one line.
class FirstMessageKept final : public CommandLineSink {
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

// Runs a window-free subcommand (-h/--help among its words shows its help
// instead); returns the exit status. A failure the command does not report
// itself ends it with its one-line message.
int runSubcommand(const CommandLine& line);

}  // namespace quarrion
