/*
 * Shared helpers of the commands: reading option values, holding the quiet switch and writing
 * messages. writeNote and failWithMessage both end in writeError, so the prefix and the one-line
 * form are made in one place, and the quiet switch holds back notes but not errors.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>

namespace quarrion {

namespace {

bool quietRun = false;

}  // namespace

// The size test comes first because std::equal reads ending.size() characters back from the end of
// text. Only text is lowered, so an ending given with a capital letter would not match.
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
    // Catches both "NAME=" and an empty word after NAME. The result is still true, so the caller
    // does not go on to try the word as something else.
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
