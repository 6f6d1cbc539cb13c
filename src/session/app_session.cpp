#include "session/app_session.h"

#include "platform/errors.h"
#include "platform/temporary_file.h"
#include "settings/error_log.h"
#include "store/folder_totals.h"

namespace quarrion {
namespace {
bool passedOver(const AppError& e) {
    return e.number() == kErrFileNotFound || e.number() == kErrPermissionDenied;
}
}  // namespace

std::string settingsFile(const ProgramFolder& folder) { return folder.home("settings.ini"); }

Settings savedSettings(const ProgramFolder& folder) {
    IniFile store;
    store.setPath(settingsFile(folder));
    Settings settings;
    settings.load(store, folder.homeDir);
    return settings;
}

bool AppSession::startUp(const ProgramFolder& folder, const std::string& module) {
    folder_ = folder;
    return runLogged(module, "form_load", [&] {
        // What a killed run left beside settings.ini and the log; the
        // database's folder is swept when the database is recreated.
        removeLeftoverTemporaries(folder_.homeDir, {"settings.ini", "errorLog.txt"});
        iniFile_.setPath(settingsFile(folder_));
        configureErrorLog(&iniFile_, folder_.homeDir);
        settings_.load(iniFile_, folder_.homeDir);
        try {
            database_.recreate(folder_.resource("001.dat"), settings_.databasePath);
        } catch (const AppError& e) {
            if (!passedOver(e)) throw;
            // The template may be missing or the old file locked: open what is there.
            database_.openExisting(settings_.databasePath);
            database_.db().execute("DELETE FROM details; DELETE FROM linkHolders");
            clearStoredTotals(database_.db());
        }
    });
}

void AppSession::writeBackSettings(const std::string& module) { writeBackSettings(settings_, module); }

void AppSession::writeBackSettings(const Settings& values, const std::string& module) {
    runLogged(module, "form_unload", [&] { values.saveOnExit(iniFile_); }, /*silent=*/true);
}

}  // namespace quarrion
