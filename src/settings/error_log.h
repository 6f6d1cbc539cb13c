#pragma once
// logError: the one place a trapped failure goes. It shows the error (unless
// silent) through the installed sink (platform/user_messages.h) and appends
// one line to the error log:
//   number TAB description TAB module TAB procedure TAB "mm/dd/yyyy hh:nn:ss AMPM" CRLF
// The message reads: number, a space, description, a line break, then
// "[module.procedure]". A tab, CR or LF inside a field is logged as a space,
// so a line always has five fields. The line is appended to the file named
// by errorLogFile when it exists; otherwise to errorLogTextFile, which is
// created when missing. A log is never emptied. logError never throws.

#include <exception>
#include <functional>
#include <string>

namespace quarrion {

class IniFile;

// The module that the main window's commands, its views' included, are
// logged under: the window's name in the log.
inline constexpr const char* kWindowModule = "frmMain";
// The module of the shared procedures: the folder tree's node procedures, the
// list copies and the report writers.
inline constexpr const char* kSharedModule = "modGlobal";
// The module of the drive list at the top of the folder tree.
inline constexpr const char* kDriveListModule = "modDriveEnum";
// The module of the scan: the folder walk and the rows it records.
inline constexpr const char* kScanModule = "modProcessFiles";
// The module of the file and folder icons.
inline constexpr const char* kIconModule = "modSystemIcons";

// Points the log at the settings (for errorLogFile and errorLogTextFile; the
// log keeps a copy of the store, not the pointer) and the program folder
// (ending in "/") that give its default location.
// Until configured, lines go to the current folder's errorLog.txt.
void configureErrorLog(const IniFile* settings, const std::string& programFolder);

void logError(int number, const std::string& description, const std::string& module,
              const std::string& procedure, bool silent = false) noexcept;

// logError for a caught exception: an AppError gives its own number, any
// other exception the generic number.
void logError(const std::exception& error, const std::string& module, const std::string& procedure,
              bool silent = false) noexcept;

// Runs one command and is where its failure ends: an exception thrown
// anywhere inside it ends the command and goes to logError under
// module.procedure (an exception of no standard type as "Unexpected
// failure"). beforeTelling, when given, runs first on a failure (a scan puts
// the busy pointer back before the box shows); it must not throw. False when the command
// failed. Never throws.
bool runLogged(const std::string& module, const std::string& procedure, const std::function<void()>& command,
               bool silent = false, const std::function<void()>& beforeTelling = {}) noexcept;

// A line in the log's layout for something done rather than failed (a file
// moved to the trash): number 0, which no error has, and the text as
// description. Never shows a message; never throws.
void logEvent(const std::string& description, const std::string& module, const std::string& procedure) noexcept;

// The message text logError shows.
std::string errorMessageText(int number, const std::string& description, const std::string& module,
                             const std::string& procedure);
// The same for a caught exception, numbered as logError numbers it.
std::string errorMessageText(const std::exception& error, const std::string& module, const std::string& procedure);

}  // namespace quarrion
