#pragma once
// Where the program's files live.
//
// Read-only resources (the template database, the busy animation, the help
// page) come from beside the executable (build tree, portable install) or,
// when it has none, from share/quarrion of an installed prefix. Writable
// files (settings.ini, the scan database, errorLog.txt) go into the home
// folder: the folder named by QUARRION_HOME or --home when given; else, for
// an installed program, always $XDG_DATA_HOME/quarrion
// (~/.local/share/quarrion), whoever runs it; else beside the executable
// when that folder is writable, else $XDG_DATA_HOME/quarrion.

#include <string>

namespace quarrion {

struct ProgramFolder {
    std::string resourceDir;  // ends in "/"
    std::string homeDir;      // ends in "/"; created when missing

    std::string resource(const std::string& name) const { return resourceDir + name; }
    std::string home(const std::string& name) const { return homeDir + name; }
};

// Resolves both folders for the running executable. homeOverride (from --home)
// wins over QUARRION_HOME. Throws AppError when no writable home can be made.
ProgramFolder resolveProgramFolder(const std::string& homeOverride = {});

// The folder holding the running executable, ending in "/".
std::string executableDir();

}  // namespace quarrion
