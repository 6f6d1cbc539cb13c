/*
 * Scans a folder from the command line into a scan database, into the history, or both.
 * runScanCommand settles the path, the target and the history store, has scanIntoDatabase fill a
 * temporary file, and puts that file in place only if the walk was neither interrupted nor met
 * errors. A signal sets a process-wide flag, which the scan's pulse turns into a cancel request
 * and ScanOutcome carries back to the command. The option, conflict and path helpers outside the
 * anonymous namespace can serve other commands that scan.
 */
#include "cli/scan_command.h"

#include "cli/command_line.h"
#include "cli/signal_exit.h"
#include "display/display_formats.h"
#include "platform/directory_reader.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/output_file.h"
#include "platform/user_messages.h"
#include "scan/scan_counters.h"
#include "scan/scan_session.h"
#include "scan/scan_history.h"
#include "session/app_session.h"
#include "settings/error_log.h"
#include "settings/settings.h"
#include "store/saved_nodes.h"
#include "store/scan_database.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace quarrion {
namespace {

// The signal that interrupted the scan, or 0.
volatile sig_atomic_t interrupted = 0;

// Only stores the number, as little else is allowed in a signal handler; pulse() does the rest. If
// several signals arrive, the last one counts.
void onInterrupt(int signal) { interrupted = signal; }

// Restores the previous handlers of SIGINT, SIGTERM and SIGHUP when it goes.
class InterruptCatcher {
public:
    InterruptCatcher() {
        // Cleared before the handlers are installed, so a signal left from an earlier scan cannot
        // cancel this one.
        interrupted = 0;
        // Zeroed, so SA_RESTART is not set and a blocking system call may return early with EINTR.
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previousInt_);
        sigaction(SIGTERM, &action, &previousTerm_);
        sigaction(SIGHUP, &action, &previousHangUp_);
    }
    // From here on a signal acts as it did before the scan. The flag itself keeps its value.
    ~InterruptCatcher() {
        sigaction(SIGINT, &previousInt_, nullptr);
        sigaction(SIGTERM, &previousTerm_, nullptr);
        sigaction(SIGHUP, &previousHangUp_, nullptr);
    }

private:
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
    struct sigaction previousHangUp_ {};
};

// Error messages of the walk, each on one line of standard error.
class CommandLineMessages final : public CommandLineSink {
public:
    // Registers itself as the process's message receiver. The destructor sets none instead of the
    // previous one, so two of these must not overlap.
    CommandLineMessages() { setUserMessages(this); }
    ~CommandLineMessages() override { setUserMessages(nullptr); }
    void showMessage(const std::string& text) override {
        writeError(text);
        ++count;
    }
    // Anything above 0 makes runScanCommand discard the database. Folders that cannot be read go
    // through CommandLineScanUi and are not counted here.
    int count = 0;
};

// The scan's window for the command line: progress on a terminal, the
// interrupt as the cancel command.
class CommandLineScanUi final : public ScanUi {
public:
    CommandLineScanUi(ScanSession& scan, bool showProgress) : scan_(scan), showProgress_(showProgress) {}
    // Wipes a progress line still standing, so whatever is printed next starts on a clean line.
    ~CommandLineScanUi() override { clearProgress(); }

    void setPathPanel(const std::string& text) override { pathPanel = text; }
    void setRatePanel(const std::string& text) override { ratePanel_ = text; }
    void setBusyPointer(bool) override {}
    void pulse() override {
        // Comes before the test for progress, so that an interrupt also works when standard error
        // is no terminal or the command is quiet.
        if (interrupted) scan_.requestCancel();
        if (!showProgress_) return;
        const std::int64_t now = tickCountMs();
        // Redraws at most every 200 ms: after a draw at 1000, a pulse at 1150 is passed over and
        // one at 1200 draws.
        if (now - lastDrawn_ < 200) return;
        lastDrawn_ = now;
        draw();
    }

    // The first folders not read are named one per line; the rest are
    // counted, for the line at the end.
    void folderNotRead(const std::string& folder, int error) override {
        // Counts every folder but names only the first 20; the 21st raises the count and returns.
        if (++foldersNotRead > kFoldersNamed) return;
        clearProgress();
        // Drops a trailing slash, so "/srv/data/" is shown as "/srv/data", while the root "/"
        // stays as it is.
        const std::string shown = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
        writeError("cannot read " + shown + ": " + std::strerror(error));
    }

    void clearProgress() {
        // Returns to the line's start and erases to its end. The drawn_ test keeps these control
        // codes out of a redirected standard error, where nothing is ever drawn.
        if (drawn_) std::fputs("\r\033[K", stderr);
        drawn_ = false;
    }

    static constexpr int kFoldersNamed = 20;
    std::string pathPanel;
    int foldersNotRead = 0;

private:
    void draw() {
        std::string line = std::to_string(scan_.counters().visitCount) + " entries";
        if (!ratePanel_.empty()) line += ", " + ratePanel_;
        line += "  ";
        winsize size{};
        // Asked anew at each draw, so a resized terminal is followed; 80 columns when the size is
        // unknown.
        const size_t width = ioctl(2, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
        // The folder's tail, control bytes shown as "?", within the line.
        std::string folder = pathPanel;
        // A folder's name may hold a newline or an escape, which would break the single line or be
        // obeyed by the terminal.
        for (char& c : folder)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
        // One column stays free so that the line does not wrap, as the carriage return could then
        // reach only its last row. With 80 columns and 30 characters of counters, room is 49.
        const size_t room = width > line.size() + 1 ? width - line.size() - 1 : 0;
        // Keeps the end of the path, which tells more than its start: with room for 49, a path of
        // 60 becomes "..." and its last 46. When room is 3 or less, no path is shown.
        if (folder.size() > room) folder = room > 3 ? "..." + folder.substr(folder.size() - (room - 3)) : "";
        std::fprintf(stderr, "\r\033[K%s%s", line.c_str(), folder.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }

    ScanSession& scan_;
    bool showProgress_;
    std::string ratePanel_;
    std::int64_t lastDrawn_ = 0;
    bool drawn_ = false;
};

// A new empty file made for a scan database under a name of its own
// (createNumberedFile), removed again unless kept.
struct NewFileClaim {
    // The file exists from here on, so the name is taken before the scan starts; a failure to
    // create it reaches the caller as an exception.
    explicit NewFileClaim(const std::string& name) : path(createNumberedFile(name, kPrivateFileMode)) {}
    ~NewFileClaim() {
        if (!kept) ::unlink(path.c_str());
    }
    // Not copyable, since each copy would remove the file when it goes.
    NewFileClaim(const NewFileClaim&) = delete;
    NewFileClaim& operator=(const NewFileClaim&) = delete;
    std::string path;
    // Set only once the finished database stands at path; set any later, the destructor would
    // delete that database.
    bool kept = false;
};

// The words as given. An empty database means that the scan makes up a name, unless historyOnly is
// set.
struct ScanOptions {
    std::string path;
    std::string database;
    ScanRules rules;
    bool noHistory = false;    // --no-history
    bool historyOnly = false;  // --history-only
    std::string store;         // --store URL
};

// Parses the words after "scan"; a usage error's message, or nothing.
std::optional<std::string> parseScanOptions(const std::vector<std::string>& args, ScanOptions& options) {
    bool sawOwners = false, sawNoOwners = false, sawPath = false;
    std::optional<std::string> error;
    for (size_t i = 0; i < args.size() && !error; ++i) {
        const std::string& arg = args[i];
        // The rule options come first, through the function that is also visible outside this
        // file. It moves i past a value it takes.
        if (takeScanRuleOption(args, i, options.rules, error)) continue;
        if (arg == "--db") {
            // An empty value is refused at once, because an empty database would later be read as
            // "make up a name".
            if (i + 1 >= args.size() || args[i + 1].empty()) return "--db needs a file";
            options.database = args[++i];
        } else if (arg.rfind("--db=", 0) == 0) {
            options.database = arg.substr(5);
            if (options.database.empty()) return "--db needs a file";
        } else if (arg == "--no-history") {
            options.noHistory = true;
        } else if (arg == "--history-only") {
            options.historyOnly = true;
        } else if (takeOptionValue(args, i, "--store", options.store, error, "a URL")) {
            continue;
        } else if (arg == "--owners") {
            sawOwners = true;
        } else if (arg == "--no-owners") {
            sawNoOwners = true;
        } else if (arg == "--" && i + 1 < args.size() && !sawPath) {
            // The word after "--" is the path even if it starts with a dash, as in "scan -- -old".
            // A "--" with nothing behind it ends as an unknown option.
            options.path = args[++i];
            sawPath = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (sawPath) {
            return "more than one PATH given";
        } else {
            options.path = arg;
            sawPath = true;
        }
    }
    // Set by the helpers that take a value, when it is missing; the loop has stopped at that word.
    if (error) return error;
    if (options.database == "-") return "--db needs a file: a scan database cannot go to standard output";
    if (!sawPath || options.path.empty()) return "scan needs a PATH";
    if (sawOwners && sawNoOwners) return "--owners and --no-owners exclude each other";
    if (auto conflict = scanRulesConflict(options.rules)) return conflict;
    // Owners are looked up unless --no-owners is given. The saved setting has no say here, unlike
    // in the report command.
    options.rules.owners = !sawNoOwners;
    if (options.noHistory && options.historyOnly) return "--no-history and --history-only exclude each other";
    if (options.historyOnly && !options.database.empty()) return "--history-only keeps no database: --db is not taken";
    if (options.noHistory && !options.store.empty()) return "--no-history and --store exclude each other";
    return std::nullopt;
}

// What the scan leaves out: the settings' rules, unless an option turns them
// off, with the options' added. The settings that apply are named in one note.
void applyScanRules(const ScanRules& rules, const ProgramFolder& folder, Settings& settings) {
    const Settings saved = savedSettings(folder);
    // The saved rule holds only while --cross-file-systems is absent. It is kept apart from the
    // option, because the note below names only what came from the settings.
    const bool savedOneFileSystem = saved.oneFileSystem && !rules.crossFileSystems;
    settings.oneFileSystem = savedOneFileSystem || rules.oneFileSystem;
    // --no-exclude drops the saved patterns but not those of the command line: with "*.tmp" saved,
    // "--no-exclude --exclude cache" leaves just "cache".
    if (!rules.noExclude) settings.excludePatterns = saved.excludePatterns;
    settings.excludePatterns.insert(settings.excludePatterns.end(), rules.excludes.begin(), rules.excludes.end());

    std::string applied;
    if (savedOneFileSystem) applied = "oneFileSystem (--cross-file-systems turns it off)";
    // For the saved patterns *.tmp and cache this adds: excludePatterns '*.tmp', 'cache'
    // (--no-exclude turns it off).
    if (!rules.noExclude && !saved.excludePatterns.empty()) {
        if (!applied.empty()) applied += ", ";
        applied += "excludePatterns";
        for (std::size_t i = 0; i < saved.excludePatterns.size(); ++i)
            applied += (i == 0 ? " '" : ", '") + saved.excludePatterns[i] + "'";
        applied += " (--no-exclude turns it off)";
    }
    if (!applied.empty()) writeNote("settings of " + folder.home("settings.ini") + " apply: " + applied);
}

}  // namespace

// Returns true when the word was a rule option, even if its value was missing, so the caller must
// look at error as well. On false neither i nor the rules have changed.
bool takeScanRuleOption(const std::vector<std::string>& args, std::size_t& i, ScanRules& rules,
                        std::optional<std::string>& error) {
    const std::string& arg = args[i];
    std::string pattern;
    if (arg == "--one-file-system" || arg == "-x") {
        rules.oneFileSystem = true;
    } else if (arg == "--cross-file-systems") {
        rules.crossFileSystems = true;
    } else if (arg == "--no-exclude") {
        rules.noExclude = true;
    } else if (takeOptionValue(args, i, "--exclude", pattern, error, "a pattern")) {
        // On a missing value nothing is added, and the message in error is the caller's to report.
        if (!error) rules.excludes.push_back(pattern);
    } else {
        return false;
    }
    return true;
}

// Run after all words are parsed, so the order of the two options does not matter.
std::optional<std::string> scanRulesConflict(const ScanRules& rules) {
    if (rules.oneFileSystem && rules.crossFileSystems) return "-x and --cross-file-systems exclude each other";
    return std::nullopt;
}

// Gives the absolute path with links resolved, or nothing with the reason in problem, ready to be
// shown.
std::optional<std::string> resolveScanPath(const std::string& path, std::string& problem) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) {
        problem = "cannot scan " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // realpath() also succeeds for a plain file, which cannot be walked.
    if (!folderExists(resolved)) {
        problem = "cannot scan " + path + ": " + std::strerror(ENOTDIR);
        return std::nullopt;
    }
    // /proc, /sys and their kind: a walk would record one empty folder.
    EntryStatus status;
    PseudoFileSystems pseudo;
    // If the status cannot be read, this check is passed over and the path is accepted.
    if (statPath(resolved, status) == 0 && pseudo.holdsNoDiskSpaceAsTop(status.device)) {
        problem = "cannot scan " + path + ": it is a " + pseudo.pseudoType(status.device) +
                  " file system, which holds no disk space; nothing was recorded";
        return std::nullopt;
    }
    return std::string(resolved);
}

// Fills the file at databasePath but judges nothing: the caller must look at interruptedBy and
// errorsMet before it uses the file. Failures of the database come out as exceptions.
ScanOutcome scanIntoDatabase(const std::string& scanPath, const std::string& databasePath, const ScanRules& rules,
                             const ProgramFolder& folder, const std::optional<std::string>& historyStore,
                             const std::vector<std::string>& ownFiles) {
    configureErrorLog(nullptr, folder.homeDir);
    // Declared before the database and the session, so it is destroyed after them and still
    // receives what they report while closing.
    CommandLineMessages messages;
    InterruptCatcher interrupts;
    ScanOutcome outcome;
    ScanDatabase database;
    database.recreate(folder.resource("001.dat"), databasePath, /*oneThread=*/true);
    // No view reads this file while it is written: no write-ahead log to
    // copy back, only a journal in memory for the batches.
    database.db().execute("PRAGMA journal_mode=MEMORY");
    // Starts from default settings, not the saved ones; applyScanRules brings over only the saved
    // rules on file systems and patterns.
    Settings settings;
    settings.lookUpOwners = rules.owners;
    applyScanRules(rules, folder, settings);
    ScanSession scan(database, settings, messages);
    scan.setHistoryStore(historyStore);
    {
        // Progress needs a terminal on standard error and a command that is not quiet. The block
        // ends this object, and with it the progress line, before the folder nodes are written.
        CommandLineScanUi ui(scan, isatty(2) == 1 && !quiet());
        WalkOptions walk;
        walk.rowsReadDuringWalk = false;
        walk.ownFiles = ownFiles;
        ScanSession::End end = scan.scanFolder(scanPath, ui, walk);
        outcome.historyProblem = std::move(end.historyProblem);
        if (end.historyNote) {
            // Notes and errors share standard error with the progress line, which has to go first.
            ui.clearProgress();
            writeNote(*end.historyNote);
        }
        // The path panel's last text, which runScanCommand prints as the closing line, copied
        // while the panel still exists.
        outcome.finishedText = ui.pathPanel;
        outcome.foldersNotRead = ui.foldersNotRead;
        if (ui.foldersNotRead > 0) {
            ui.clearProgress();
            std::string line = std::to_string(ui.foldersNotRead) +
                               (ui.foldersNotRead == 1 ? " folder" : " folders") + " could not be read";
            // For 25 folders the line reads "25 folders could not be read (the first 20 are named
            // above); their sizes are not counted".
            if (ui.foldersNotRead > CommandLineScanUi::kFoldersNamed)
                line += " (the first " + std::to_string(CommandLineScanUi::kFoldersNamed) + " are named above)";
            writeError(line + "; their sizes are not counted");
        }
    }
    writeScannedFolderNodes(database.db(), scanPath);
    // Closed here, so that the file is complete before the caller moves it into place.
    database.close();
    // Read as late as possible, so a signal that arrives while the nodes are written still counts
    // as an interruption.
    outcome.interruptedBy = interrupted;
    outcome.errorsMet = messages.count;
    return outcome;
}

int runScanCommand(const std::vector<std::string>& args, const ProgramFolder& folder) {
    ScanOptions options;
    if (auto error = parseScanOptions(args, options)) return failWithUsage(*error);

    const std::string templatePath = folder.resource("001.dat");
    if (!fileExists(templatePath)) return failWithMessage("the template database " + templatePath + " is missing");

    std::string problem;
    const std::optional<std::string> scanPath = resolveScanPath(options.path, problem);
    if (!scanPath) return failWithMessage(problem);

    const Settings saved = savedSettings(folder);
    std::optional<std::string> historyStore;
    // --history-only records history even when the keepHistory setting is off. Otherwise the
    // setting decides, and --no-history overrules it. Without a store the scan gets none.
    if (options.historyOnly || (!options.noHistory && saved.keepHistory))
        historyStore = historyStoreLocation(folder, saved, options.store);
    // A scan for the history alone fills a private scratch file in the home
    // folder, never put in place.
    std::string target = options.historyOnly ? folder.home("history-scan.db") : options.database;
    // The name the scan makes up replaces nothing: a taken one gets a number,
    // and the empty file made for it is the scan's until the scan replaces it.
    std::optional<NewFileClaim> claim;
    // Reached only without --db and without --history-only, as the latter has its scratch name by
    // now.
    if (target.empty()) {
        try {
            claim.emplace(defaultScanDatabaseName(currentUnixTime()));
        } catch (const std::exception& e) {
            return failWithMessage(e.what());
        }
        target = claim->path;
    }
    if (folderExists(target))
        return failWithMessage("cannot write the database " + target + ": " + std::strerror(EISDIR));
    // Written under a fresh name, private to the user, and put in place
    // (platform/output_file.h); removed on every way out but the commit.
    std::optional<OutputFile> file;
    // The path the scan really fills; target is the name shown to the user and taken at the
    // commit.
    std::string temporary;
    try {
        OutputOptions output;
        output.mode = kPrivateFileMode;
        output.dashIsStandardOutput = false;
        output.shownAs = "the database " + target;
        file.emplace(target, output);
        temporary = file->fillPath();
    } catch (const std::exception& e) {
        return failWithMessage(e.what());
    }

    ScanOutcome outcome;
    try {
        // The walk is told which file is the scan's own: the one about to be replaced if there is
        // one, else the target's name.
        outcome = scanIntoDatabase(*scanPath, temporary, options.rules, folder, historyStore,
                                   {file->kind() == OutputKind::Replaced ? file->replacedPath() : target});
    } catch (const std::exception& e) {
        return failWithMessage("cannot write the database " + target + ": " + file->namedInText(e.what()));
    }
    // Tested before the errors, so an interrupted scan ends with its signal's exit status.
    // Returning without a commit drops the temporary file and an unkept claim.
    if (outcome.interruptedBy) {
        writeError("interrupted; " + target + " was not written");
        return exitStatusForSignal(outcome.interruptedBy);
    }
    if (outcome.errorsMet > 0) return failWithMessage("the scan met errors; " + target + " was not written");
    if (options.historyOnly) {
        // The history is the only result here, so a problem with it fails the command. No commit
        // is made, and the scratch file goes when file does.
        if (outcome.historyProblem) return failWithMessage(*outcome.historyProblem);
    } else {
        try {
            file->commitBySwap();
        } catch (const std::exception& e) {
            return failWithMessage(e.what());
        }
        // Only after the commit: a failed one returns above, and the claim then removes its empty
        // file.
        if (claim) claim->kept = true;
        // The database stays in place although the status is a failure, so the message says that
        // it was written.
        if (outcome.historyProblem) return failWithMessage(*outcome.historyProblem + " (" + target + " was written)");
    }
    if (!quiet()) {
        std::printf("%s\n", outcome.finishedText.c_str());
        // Last, for a script that let the scan choose the name.
        if (!options.historyOnly) std::printf("%s\n", target.c_str());
    }
    return kExitOk;
}

}  // namespace quarrion
