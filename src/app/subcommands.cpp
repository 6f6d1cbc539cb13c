#include "app/command_line.h"

#include <cstdio>

namespace quarrion {

int runSubcommand(const CommandLine& line) {
    std::fprintf(stderr, "quarrion: the %s command is not built yet\n", line.subcommand.c_str());
    return kExitFailure;
}

}  // namespace quarrion
