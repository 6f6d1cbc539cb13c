#include "settings/error_log.h"

#include "platform/errors.h"
#include "platform/local_time.h"
#include "platform/user_messages.h"
#include "settings/reg_settings.h"

#include <cstdio>
#include <mutex>

namespace quarrion {
namespace {

const clsRegSettings* logSettings = nullptr;
std::string logFolder = "./";

std::string settingOr(const char* section, const char* key, const std::string& fallback) {
    return logSettings ? logSettings->GetSetting(section, key, fallback) : fallback;
}

void appendLine(const std::string& line) {
    // Append to the configured file without creating it; when it does not
    // exist, create the second path (replacing any file there).
    const std::string target = settingOr("application_settings", "errorLogFile", logFolder + "errorLog.txt");
    if (FILE* f = std::fopen(target.c_str(), "r+b")) {
        std::fseek(f, 0, SEEK_END);
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
        return;
    }
    std::string created = settingOr("startup", "errorLogTextFile", logFolder + "errorLog.txt");
    if (FILE* f = std::fopen(created.c_str(), "wb")) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fclose(f);
    }
}

}  // namespace

void configureErrorLog(const clsRegSettings* settings, const std::string& programFolder) {
    logSettings = settings;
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
        if (!silent) showError(errorMessageText(number, description, module, procedure));
        appendLine(std::to_string(number) + "\t" + description + "\t" + module + "\t" + procedure + "\t" +
                   formatLocalDateTime(currentUnixTime()) + "\r\n");
    } catch (...) {
        // Logging must never raise: a lost line is the only loss.
    }
}

void logError(const std::exception& error, const std::string& module, const std::string& procedure,
              bool silent) noexcept {
    const auto* appError = dynamic_cast<const AppError*>(&error);
    logError(appError ? appError->number() : kErrGeneric, error.what(), module, procedure, silent);
}

}  // namespace quarrion
