#include "settings/error_log.h"

#include "platform/dates.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/own_file.h"
#include "platform/user_messages.h"
#include "settings/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace quarrion {
namespace {

// A copy, so the log never reads settings that have gone away.
IniFile logSettings;
bool logHasSettings = false;
std::string logFolder = "./";

std::string settingOr(const char* section, const char* key, const std::string& fallback) {
    return logHasSettings ? logSettings.value(section, key, fallback) : fallback;
}

// Says once per run that the log at path is not used, and why; the
// messages then reach the user through the message box alone.
void refuseLogOnce(const std::string& path, int err) {
    static bool said = false;
    if (said) return;
    said = true;
    showError(installedUserMessages(), "The error log " + path + " is not used (" + ownFileProblem(err) + ").");
}

// The log to append to: the configured file when it exists (opened for
// writing only, so a log that may not be read still takes lines); when it
// does not, the second path, created only if nothing is there yet. An existing
// log is never emptied, and only a regular file is written (platform/own_file.h):
// a link or a FIFO at the name is refused once, with a message. -1 when
// neither can be opened.
int openLog() {
    const std::string target = settingOr("application_settings", "errorLogFile", logFolder + "errorLog.txt");
    int fd = openOwnFile(target, O_WRONLY | O_APPEND);
    if (fd < 0 && errno != ENOENT) {
        if (errno == ELOOP || errno == EINVAL) refuseLogOnce(target, errno);
        return -1;
    }
    if (fd >= 0) return fd;
    const std::string second = settingOr("startup", "errorLogTextFile", logFolder + "errorLog.txt");
    fd = openOwnFile(second, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) fd = openOwnFile(second, O_WRONLY | O_APPEND);
    if (fd < 0 && (errno == ELOOP || errno == EINVAL)) refuseLogOnce(second, errno);
    return fd;
}

void appendLine(const std::string& line) {
    const int fd = openLog();
    if (fd < 0) return;
    writeAll(fd, line);
    ::close(fd);
}

// A field as the log writes it: a tab or line break inside it (file names may
// hold them) would split the line, so each becomes a space.
std::string logField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

void configureErrorLog(const IniFile* settings, const std::string& programFolder) {
    logHasSettings = settings != nullptr;
    logSettings = settings ? *settings : IniFile{};
    logFolder = programFolder.empty() ? "./" : programFolder;
    if (logFolder.back() != '/') logFolder += '/';
}

std::string errorMessageText(int number, const std::string& description, const std::string& module,
                             const std::string& procedure) {
    return std::to_string(number) + " " + description + "\n[" + module + "." + procedure + "]";
}

void logError(int number, const std::string& description, const std::string& module,
              const std::string& procedure, bool silent) noexcept {
    // A scan's threads and the window's may log at once: one line at a time.
    static std::mutex oneAtATime;
    std::lock_guard lock(oneAtATime);
    try {
        if (!silent)
            showLoggedError(installedUserMessages(), errorMessageText(number, description, module, procedure),
                            description);
        appendLine(std::to_string(number) + "\t" + logField(description) + "\t" + logField(module) + "\t" +
                   logField(procedure) + "\t" + formatDate(currentUnixTime(), DatePattern::ListDateTime) + "\r\n");
    } catch (...) {
        // Logging must never raise: a lost line is the only loss.
    }
}

void logEvent(const std::string& description, const std::string& module, const std::string& procedure) noexcept {
    logError(0, description, module, procedure, true);
}

namespace {

int errorNumber(const std::exception& error) {
    const auto* appError = dynamic_cast<const AppError*>(&error);
    return appError ? appError->number() : kErrGeneric;
}

}  // namespace

void logError(const std::exception& error, const std::string& module, const std::string& procedure,
              bool silent) noexcept {
    logError(errorNumber(error), error.what(), module, procedure, silent);
}

std::string errorMessageText(const std::exception& error, const std::string& module, const std::string& procedure) {
    return errorMessageText(errorNumber(error), error.what(), module, procedure);
}

bool runLogged(const std::string& module, const std::string& procedure, const std::function<void()>& command,
               bool silent, const std::function<void()>& beforeTelling) noexcept {
    const auto failed = [&](int number, const std::string& description) {
        if (beforeTelling) beforeTelling();
        logError(number, description, module, procedure, silent);
    };
    try {
        command();
        return true;
    } catch (const AppError& error) {
        failed(error.number(), error.what());
    } catch (const std::exception& error) {
        failed(kErrGeneric, error.what());
    } catch (...) {
        failed(kErrGeneric, "Unexpected failure");
    }
    return false;
}

}  // namespace quarrion
