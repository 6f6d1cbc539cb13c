#pragma once
// `quarrion scan PATH [--db FILE] [--owners | --no-owners] [-x | --one-file-system]
// [--exclude PATTERN]...`: the window's
// scan, run from the command line into a database file of the template's
// layout.
//
// - PATH is made absolute and canonical (symbolic links in it resolved);
//   it must be a folder.
// - The database goes to FILE, by default "mm-dd-yyyy-hh-nn-ss.db" (local
//   time) in the current folder. It is written under a temporary name beside
//   the target and renamed over it only when the scan succeeded, so a failed
//   or interrupted run never leaves a half-written file under the target name.
// - Owners are looked up unless --no-owners is given (--owners is the
//   default, as the window's setting is; settings.ini is not read for it).
// - The walk stays on PATH's file system when -x (--one-file-system) is
//   given or the setting oneFileSystem of settings.ini is on; it leaves out
//   the entries matched by the setting excludePatterns and by each --exclude
//   PATTERN (see exclude_patterns.h).
// - The `nodes` table gets the tree "My Computer" (key ROOT, expanded) with
//   PATH as its selected child (key PATH + "/", with a placeholder child), so
//   the window's database load opens the result.
// - Progress (entries, speed, current folder) goes to standard error while it
//   is a terminal; the last line on standard output is "Finished in ...".
// - Exit status 0 on success; 2 for a usage error (with the usage lines);
//   1 for any other failure (missing template, missing PATH, unwritable
//   database, an error during the walk, an interrupt) with a one-line
//   message "quarrion: ..." on standard error.

#include "platform/program_folder.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrion {

// What a command-line scan records and leaves out, from its options; the
// settings oneFileSystem and excludePatterns of the home's settings.ini add
// to them unless crossFileSystems or noExclude turns them off.
struct ScanRules {
    bool owners = true;
    bool oneFileSystem = false;     // -x, --one-file-system
    bool crossFileSystems = false;  // --cross-file-systems: the setting oneFileSystem is off
    bool noExclude = false;         // --no-exclude: the setting excludePatterns is off
    std::vector<std::string> excludes;  // --exclude PATTERN, each
};

// Reads the rule option at args[i] (-x, --one-file-system,
// --cross-file-systems, --no-exclude, --exclude PATTERN) into rules, moving
// i past its value; false when args[i] is no rule option. A missing pattern
// sets error.
bool takeScanRuleOption(const std::vector<std::string>& args, std::size_t& i, ScanRules& rules,
                        std::optional<std::string>& error);
// The usage error of rules that contradict each other, or nothing.
std::optional<std::string> scanRulesConflict(const ScanRules& rules);

// PATH made absolute and canonical; nothing, with problem set to the
// one-line message, when it is missing, no folder, or on a pseudo file
// system that holds no disk space (/proc, /sys; /dev's devtmpfs is scanned).
std::optional<std::string> resolveScanPath(const std::string& path, std::string& problem);

// How a scan into a database ended.
struct ScanOutcome {
    int interruptedBy = 0;     // the signal (SIGINT, SIGTERM, SIGHUP) that stopped it, or 0
    int errorsMet = 0;         // messages the walk wrote to standard error
    std::string finishedText;  // "Finished in ..."
    // Why the walked scan was not recorded in the history store; nothing
    // when it was, or when it was not to be.
    std::optional<std::string> historyProblem;
    // Folders that could not be read (each named on standard error, the
    // first 20 of them, then one line with the count); recorded all the same.
    int foldersNotRead = 0;
};

// Walks scanPath (from resolveScanPath) into databasePath, made anew from
// the template, with rules and the settings (named in a note when they
// apply), progress on standard error when it is a terminal (and not
// --quiet), and the `nodes` tree. A signal stops the walk and is told in
// the outcome; the caller removes the file then. A scan walked to its end
// is recorded in historyStore when one is given. Throws on a failure to
// write the database.
// The database file and the files beside it are left out of the walk, and
// so are ownFiles (the file the database is to replace).
ScanOutcome scanIntoDatabase(const std::string& scanPath, const std::string& databasePath, const ScanRules& rules,
                             const ProgramFolder& folder, const std::optional<std::string>& historyStore = {},
                             const std::vector<std::string>& ownFiles = {});

// Runs the scan subcommand with the words after "scan"; returns the exit status.
int runScanCommand(const std::vector<std::string>& args, const ProgramFolder& folder);

}  // namespace quarrion
