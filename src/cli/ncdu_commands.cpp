/*
 * Carries a scan between ncdu's export format and a scan database, one subcommand for each
 * direction. Both go through the same word parser and turn down usage errors before they touch a
 * file. They then refuse a target that is a folder or the very file being read, and only after
 * that set up the error log and hand over to the importer or the writer. The import works on a
 * descriptor, the export on an opened Database, and an exception from either ends as one line on
 * standard error with a failure status.
 */
#include "cli/ncdu_commands.h"

#include "cli/command_line.h"
#include "exchange/ncdu_import.h"
#include "exchange/ncdu_reader.h"
#include "exchange/ncdu_writer.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "settings/error_log.h"
#include "store/scan_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace quarrion {
namespace {

// The words of a subcommand: one positional word at most, and options that
// take a value ("--name VALUE" or "--name=VALUE").
struct Words {
    // Stays empty when no word was given, which is how the import tells that FILE is missing.
    std::string positional;
    std::string database;  // --db
    std::string output;    // -o / --output
};

// Returns a usage error's message, or nothing. It checks only the form of the words; whether the
// required ones are there is left to each command. With takesOutput false, -o and --output fall
// through to the unknown options.
std::optional<std::string> parseWords(const std::vector<std::string>& args, bool takesOutput, Words& words) {
    std::optional<std::string> error;
    bool sawPositional = false;
    for (size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        // An option that is recognised but lacks its value leaves its message in error, which ends
        // the loop and is returned below.
        if (takeOptionValue(args, i, "--db", words.database, error)) continue;
        if (takesOutput && (takeOptionValue(args, i, "-o", words.output, error) ||
                            takeOptionValue(args, i, "--output", words.output, error)))
            continue;
        // A lone "-" names standard input, so it counts as a word although it starts like an
        // option.
        if (arg == "-" || arg.empty() || arg[0] != '-') {
            // A flag and not positional.empty(), so that an empty first word still uses up the one
            // place.
            if (sawPositional) return "unexpected word " + arg;
            words.positional = arg;
            sawPositional = true;
        } else {
            return "unknown option " + arg;
        }
    }
    return error;
}

// The descriptor to read the export from: standard input for "-".
int openInput(const std::string& path) {
    // This descriptor belongs to the process, so the callers' cleanup must leave it open.
    if (path == "-") return STDIN_FILENO;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    // Opening a folder read-only succeeds, so without this test the failure would only show at the
    // first read.
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        // Set after close(), which may itself change errno; the caller builds its message from it.
        errno = EISDIR;
        return -1;
    }
    return fd;
}

}  // namespace

int runImportNcduCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    Words words;
    if (auto error = parseWords(args, /*takesOutput=*/false, words)) return failWithUsage(*error);
    if (words.positional.empty()) return failWithUsage("import-ncdu needs a FILE (or - for standard input)");
    if (words.database.empty()) return failWithUsage("import-ncdu needs --db OUT");
    const std::string& input = words.positional;
    const std::string& target = words.database;

    // Checked before the input is opened, so a broken installation is reported without consuming
    // standard input.
    const std::string templatePath = folder.resource("001.dat");
    if (!fileExists(templatePath)) return failWithMessage("the template database " + templatePath + " is missing");
    if (folderExists(target))
        return failWithMessage("cannot write the database " + target + ": " + std::strerror(EISDIR));
    const int fd = openInput(input);
    if (fd < 0) return failWithMessage("cannot import " + input + ": " + std::strerror(errno));
    // The same file by any name (a link, another spelling, standard input
    // redirected from it) is never written over while it is read.
    struct stat read {}, written {};
    // Device and inode together identify a file whatever its name. A target that does not exist
    // yet fails stat() and passes.
    if (fstat(fd, &read) == 0 && stat(target.c_str(), &written) == 0 && read.st_dev == written.st_dev &&
        read.st_ino == written.st_ino) {
        if (fd != STDIN_FILENO) close(fd);
        return failWithMessage("cannot write the database " + target + ": it is the file the import reads");
    }

    configureErrorLog(nullptr, folder.homeDir);
    FirstMessageKept messages;
    // The handlers set a status instead of returning, so that the close() below them is reached
    // after a failure too.
    int status = kExitOk;
    try {
        importNcduToFile(fd, templatePath, target, messages);
        // What an import that succeeded has to say (sizes held at the limit).
        if (!messages.first.empty()) showMessage(standardErrorMessages(), messages.first);
    } catch (const NcduFormatError& e) {
        // Names only the input, since its contents are at fault and not the target.
        status = failWithMessage("cannot import " + input + ": " + e.what());
    } catch (const std::exception& e) {
        // The first message reported during the import is preferred to the exception's own text,
        // which serves only when nothing was reported.
        status = failWithMessage("cannot import " + input + " into " + target + ": " +
                                 (messages.first.empty() ? e.what() : messages.first));
    }
    if (fd != STDIN_FILENO) close(fd);
    return status;
}

int runExportNcduCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    Words words;
    if (auto error = parseWords(args, /*takesOutput=*/true, words)) return failWithUsage(*error);
    if (!words.positional.empty()) return failWithUsage("unexpected word " + words.positional);
    if (words.database.empty()) return failWithUsage("export-ncdu needs --db FILE");
    if (words.output.empty()) return failWithUsage("export-ncdu needs -o OUT");
    const std::string& source = words.database;
    const std::string& target = words.output;

    Database db;
    // A file without one of these columns is refused here. What older files may lack is asked
    // separately below and only gives a note.
    if (auto problem = openScanDatabaseForReading(
            db, source, {"drive", "fullPath", "size", "dateModified", "isFolder", "parentFolder", "scanCompleteTime"}))
        return failWithMessage(*problem);
    if (folderExists(target)) return failWithMessage("cannot write " + target + ": " + std::strerror(EISDIR));
    // The output replaces its target when committed, so the export would otherwise put its own
    // source out of existence.
    if (namesSameFile(source, target))
        return failWithMessage("cannot write " + target + ": it is the scan database the export reads");

    configureErrorLog(nullptr, folder.homeDir);
    // Not a failure: the export goes on with what the file holds.
    if (!recordsNcduIdentity(db))
        showMessage(standardErrorMessages(), source + " was written before hard links, folders' own sizes and "
                                                       "entry kinds were recorded: its export lacks them");
    try {
        OutputFile file(target);
        writeNcduExport(db, [&file](std::string_view text) { file.write(text); });
        // Comes last, so an exception while writing leaves the block before anything takes the
        // target's name.
        file.commit();
    } catch (const std::exception& e) {
        return failWithMessage("cannot export " + source + " to " + target + ": " + e.what());
    }
    return kExitOk;
}

}  // namespace quarrion
