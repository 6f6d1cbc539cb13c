/*
 * Finds the folder of the running executable, derives the resource folder from it, then settles
 * the writable home: the caller's override first, the environment next, a default last. The home
 * is created before it is returned, so a failure surfaces here as an exception and not at the
 * first write.
 */
#include "platform/program_folder.h"

#include "platform/errors.h"
#include "platform/file_system.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace quarrion {
namespace {

// An unset variable and an empty one look the same to callers, so both move on to the next choice.
std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string xdgDataHome() {
    std::string base = envValue("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = envValue("HOME");
        base = (home.empty() ? std::string("/tmp") : home) + "/.local/share";
    }
    return withTrailingSlash(base) + "quarrion/";
}

}  // namespace

std::string executableDir() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return "./";
    // readlink writes no terminating NUL, so the length must come from n.
    std::string path(buffer.data(), static_cast<size_t>(n));
    return path.substr(0, path.find_last_of('/') + 1);
}

ProgramFolder resolveProgramFolder(const std::string& homeOverride) {
    ProgramFolder folder;
    const std::string exeDir = executableDir();
    const std::string shareDir = exeDir + "../share/quarrion/";
    // A 001.dat beside the executable wins, even when the share folder has one too.
    const bool installed = !fileExists(exeDir + "001.dat") && fileExists(shareDir + "001.dat");
    folder.resourceDir = installed ? shareDir : exeDir;

    // Where the home came from, for a message about it.
    std::string home = homeOverride;
    std::string origin = "given by --home";
    if (home.empty()) {
        home = envValue("QUARRION_HOME");
        origin = "named by QUARRION_HOME";
    }
    if (home.empty()) {
        // An installed program never writes beside itself (root could write
        // into /usr/bin); a build tree or a portable folder does when it can.
        home = !installed && access(exeDir.c_str(), W_OK) == 0 ? exeDir : xdgDataHome();
        origin = "for the program's data";
    }
    home = withTrailingSlash(home);
    int err = makeDirectories(home);
    // A home path that is not a folder is refused even if makeDirectories returned 0.
    if (!err && !folderExists(home)) err = ENOTDIR;
    if (err) throw systemError(err, "cannot create the home folder " + home + " " + origin);
    folder.homeDir = home;
    return folder;
}

}  // namespace quarrion
