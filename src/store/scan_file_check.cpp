/*
 * Decides whether a path can be read as a scan database, and answers with a text saying why not,
 * or with nothing when all is well. openScanDatabaseForReading runs the checks from cheap to
 * costly: the kind of file and its first bytes, then the open through SQLite, then the table and
 * its columns. The file checks finish and close their own descriptor before SQLite opens the path
 * by name.
 */
#include "store/scan_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <set>

namespace quarrion {
namespace {

// Every SQLite database starts with these 16 bytes; an empty file would be
// taken for an empty database.
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

std::optional<std::string> fileKindProblem(mode_t mode) {
    if (S_ISREG(mode)) return std::nullopt;
    if (S_ISDIR(mode)) return std::string("it is a folder");
    if (S_ISFIFO(mode)) return std::string("it is a named pipe, not a scan database");
    if (S_ISSOCK(mode)) return std::string("it is a socket, not a scan database");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return std::string("it is a device, not a scan database");
    return std::string("it is not a scan database");
}

// Why the open file fd is no SQLite database file, or nothing.
std::optional<std::string> headerProblem(int fd) {
    // fstat asks about the descriptor itself, so the answer holds for the very file that is read
    // next, whatever its name points to by now.
    struct stat info {};
    if (fstat(fd, &info) != 0) return std::string(std::strerror(errno));
    if (auto problem = fileKindProblem(info.st_mode)) return problem;
    char header[sizeof kSqliteHeader] = {};
    const ssize_t got = read(fd, header, sizeof header);
    if (got < 0) return std::string(std::strerror(errno));
    // The length is compared first: a file of 10 bytes gives got = 10, not 16, and is refused, as
    // is an empty one with got = 0. memcmp takes in the closing zero byte too.
    if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, kSqliteHeader, sizeof header) != 0)
        return std::string("it is not a scan database");
    return std::nullopt;
}

// Changes ASCII letters alone, whatever the locale, which is how SQLite matches column names:
// "FullPath" and "fullpath" are one column.
std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::optional<std::string> scanDatabaseFileProblem(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file passes, and one whose target is gone counts
    // as not existing.
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string("it does not exist") : std::string(std::strerror(errno));
    if (auto problem = fileKindProblem(info.st_mode)) return problem;
    // Opened without blocking and checked again, in case the name changed
    // hands since the stat.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::string(std::strerror(errno));
    // The text for a failed call is made from errno inside headerProblem, before close could
    // change errno.
    const std::optional<std::string> problem = headerProblem(fd);
    close(fd);
    return problem;
}

std::optional<std::string> missingTableColumns(Database& db, const std::string& schema, const std::string& table,
                                               const std::vector<std::string>& columns) {
    // A view (or anything else) by the table's name is no table: a view
    // may run any query, an endless recursive one among them.
    Statement kind = db.prepare("SELECT type FROM \"" + schema + "\".sqlite_master WHERE name = ? COLLATE NOCASE "
                                "AND type IN ('table', 'view') ORDER BY type = 'table' DESC LIMIT 1");
    kind.bind(1, table);
    if (!kind.step()) return "it has no table \"" + table + "\"";
    if (kind.columnText(0) != "table") return "its \"" + table + "\" is a " + kind.columnText(0) + ", not a table";
    std::set<std::string> present;
    Statement names = db.prepare("SELECT name FROM pragma_table_info(?, ?)");
    names.bind(1, table);
    names.bind(2, schema);
    while (names.step()) present.insert(lowered(names.columnText(0)));
    if (present.empty()) return "it has no table \"" + table + "\"";
    for (const std::string& column : columns)
        if (!present.count(lowered(column))) return "its table \"" + table + "\" has no column \"" + column + "\"";
    return std::nullopt;
}

// On success db stays open for the caller. The columns are looked for in `details` of the main
// schema.
std::optional<std::string> openScanDatabaseForReading(Database& db, const std::string& path,
                                                      const std::vector<std::string>& columns) {
    const std::string cannotRead = "cannot read " + path + ": ";
    if (auto problem = scanDatabaseFileProblem(path)) return cannotRead + *problem;
    try {
        db.openReadOnly(path);
    } catch (const std::exception& e) {
        // The message of a failed open is handed on as it stands, without the cannotRead prefix.
        return std::string(e.what());
    }
    std::optional<std::string> problem;
    try {
        if (auto missing = missingTableColumns(db, "main", "details", columns)) problem = cannotRead + *missing;
    } catch (const std::exception& e) {
        problem = cannotRead + e.what();
    }
    // A file that opened but did not pass is closed again, so the caller never gets both a problem
    // and an open file that failed the column check.
    if (problem) db.close();
    return problem;
}

}  // namespace quarrion
