#pragma once
// The checks a file offered as a scan database passes before its records are
// read: by the window's database load and by `quarrion report`. Each gives
// the reason in words for the user ("it is a folder", ...), or nothing.

#include "store/database.h"

#include <optional>
#include <string>
#include <vector>

namespace quarrion {

// Why the file at path cannot be a scan database, found before any database
// engine opens it: "it does not exist", "it is a folder", "it is a named
// pipe, not a scan database" (likewise a device or a socket), "it is not a
// scan database" (no SQLite header: an empty file, a text), or the system's
// words when it cannot be read. Nothing when it may be one. Only a regular
// file is ever opened (without blocking, and checked again once open), so a
// named pipe or a device cannot make the caller wait.
std::optional<std::string> scanDatabaseFileProblem(const std::string& path);

// Why table in the database schema ("main", or an attached name) of db cannot
// serve: "it has no table "T"", "its "T" is a view, not a table" (only a
// real table is read: a view may run any query) or "its table "T" has no
// column "C"" for the first of columns it lacks (names compare without regard
// to letter case; extra columns are fine). Nothing when it has them all.
std::optional<std::string> missingTableColumns(Database& db, const std::string& schema, const std::string& table,
                                               const std::vector<std::string>& columns);

// Opens the file at path read-only in db, once scanDatabaseFileProblem found
// nothing wrong with it (a named pipe or a folder would make the engine
// wait or fail with words of its own), and checks that its details table
// has columns. Nothing when db is open; otherwise db stays closed and the
// result is the line for the user ("cannot read FILE: it is a folder").
std::optional<std::string> openScanDatabaseForReading(Database& db, const std::string& path,
                                                      const std::vector<std::string>& columns);

}  // namespace quarrion
