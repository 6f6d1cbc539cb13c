#pragma once
// Settings: the typed settings the program consults while it runs.
//
// load() fills them from the settings file in a fixed order; saveOnExit()
// writes the changeable ones back when the window closes. A stored value that
// cannot be converted to its type gives the property's default.

#include "settings/ini_file.h"

#include <string>
#include <vector>

namespace quarrion {

class Settings {
public:
    std::string databasePath;    // the scan database file
    // The lists' sort columns (0-based, -1 none; the INI file keeps them
    // 1-based, 0 for none) and orders (0 ascending, 1 descending).
    int ownersListSortColumn = 1;      // owners list
    int ownersListSortOrder = 1;
    int filesListSortColumn = 1;      // files and folders list
    int filesListSortOrder = 1;
    int typesListSortColumn = 2;      // file types list
    int typesListSortOrder = 1;
    int treeColumnWidth = 300;   // the folder tree's column in the window, in pixels
    bool getExtensionInfo = true;  // kept; nothing depends on it
    bool lookUpOwners = true;      // the walker looks up owners while on
    bool caseSensitiveExtensions = false; // off: extensions are lower-cased
    bool oneFileSystem = false;    // a scan does not walk folders on other devices
    bool showDiskUsage = false;    // the views and reports show disk usage, not apparent size
    // Shell patterns of entries a scan leaves out: without "/" they match a
    // name, with "/" a whole path. Stored as one value (see linesToSetting).
    std::vector<std::string> excludePatterns;
    // Every completed scan is recorded in the history store while on.
    bool keepHistory = true;
    // The history store: empty for history.db in the home folder, a file
    // path, or a postgresql:// URL (never holding a password).
    std::string historyStore;

    // Loads caseSensitiveExtensions, getOwnerInfo, getExtensionInfo, databasePath,
    // the six sort values, the tree column's width, oneFileSystem,
    // excludePatterns, showDiskUsage, keepHistory and historyStore, in that
    // order.
    // programFolder ends in "/".
    void load(const IniFile& store, const std::string& programFolder);

    // Writes the six sort values and the tree column's width to
    // User_Settings, then getOwnerInfo, oneFileSystem and showDiskUsage as
    // "1" or "0" and excludePatterns (linesToSetting) to Application_Settings,
    // and saves the file once (IniFile::save). Raises AppError when the file
    // cannot be read or written.
    void saveOnExit(const IniFile& store) const;
};

// Text to boolean: "0" false, any other number true, the words True and False
// in any letter case; anything else gives fallback.
bool settingToBool(const std::string& text, bool fallback);

// Lines kept in one settings value: each line break is stored as the two
// characters "\n" and each backslash doubled. settingToLines reads that back
// (any other backslash stays as written) and drops empty lines.
std::string linesToSetting(const std::vector<std::string>& lines);
std::vector<std::string> settingToLines(const std::string& text);

// Decimal text to a 16-bit integer; anything else, or out of range, gives fallback.
int settingToInt16(const std::string& text, int fallback);

}  // namespace quarrion
