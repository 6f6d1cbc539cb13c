#pragma once
// The window-free half of start-up and shutdown, shared by the window and the
// tests: the settings, the error log and the scan database, owned for the run;
// and the saved settings that the command line reads as start-up does.

#include "settings/error_log.h"
#include "platform/program_folder.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "store/scan_database.h"

#include <string>

namespace quarrion {

// settings.ini of the home folder: the window's settings store.
std::string settingsFile(const ProgramFolder& folder);

// The settings saved in settings.ini of the home folder, loaded as start-up
// loads them, for a command that only reads them (a missing or unreadable
// file gives the defaults).
Settings savedSettings(const ProgramFolder& folder);

class AppSession {
public:
    // Start-up, in order: remove the temporaries of settings.ini and
    // errorLog.txt that killed runs left in the home folder
    // (platform/temporary_file.h), point the settings store
    // at settings.ini in the home folder (and the error log at the same
    // folder), load the typed settings, then recreate the scan database from
    // the template and empty `details`. A missing file or refused permission
    // on the way is passed over; any other failure is shown and logged under
    // module/"form_load" and the rest is skipped. Returns false when it was skipped.
    bool startUp(const ProgramFolder& folder, const std::string& module = kWindowModule);

    // Shutdown's settings step: the six sort values, then getOwnerInfo. A
    // failure (a settings file that cannot be read) is logged without a
    // message under module/"form_unload", so closing goes on.
    void writeBackSettings(const std::string& module = kWindowModule);
    // The same for values other than the session's own (the window's
    // settings with changes that wait for a running scan to end).
    void writeBackSettings(const Settings& values, const std::string& module = kWindowModule);

    const ProgramFolder& folder() const { return folder_; }
    IniFile& iniFile() { return iniFile_; }
    Settings& settings() { return settings_; }
    ScanDatabase& database() { return database_; }

private:
    ProgramFolder folder_;
    IniFile iniFile_;
    Settings settings_;
    ScanDatabase database_;
};

}  // namespace quarrion
