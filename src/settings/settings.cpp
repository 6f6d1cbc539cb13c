/*
 * Converts between the text values of an IniFile and the typed fields of Settings. On load, each
 * key is read with a default text, and most then pass through a converter that falls back to the
 * field's default when the text makes no sense, so bad settings text never stops the load. On
 * exit, a subset of the fields is turned back into text, stored key by key and saved once at the
 * end. Sort columns count from 0 in memory and from 1 in the file, so both directions must keep
 * the same shift.
 */
#include "settings/settings.h"

#include <strings.h>

#include <charconv>
#include <cstdlib>

namespace quarrion {
namespace {

constexpr const char* kAppSection = "APPLICATION_SETTINGS";
constexpr const char* kUserSection = "User_Settings";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// Accepts true and false in any letter case, then any number, where nonzero means true: "-1" is
// true and "0.0" is false. Empty text or a word such as "yes" gives the fallback.
bool settingToBool(const std::string& text, bool fallback) {
    const std::string t = trimmed(text);
    if (strcasecmp(t.c_str(), "true") == 0) return true;
    if (strcasecmp(t.c_str(), "false") == 0) return false;
    if (t.empty()) return fallback;
    char* end = nullptr;
    const double number = std::strtod(t.c_str(), &end);
    // The number must use up the whole text, so "1x" gives the fallback instead of true.
    if (end != t.c_str() + t.size()) return fallback;
    return number != 0;
}

// Joins the lines with a backslash and an n, since an INI value has to stay on one line.
// Backslashes in the text are doubled so that settingToLines can tell them from a separator; empty
// lines are dropped.
std::string linesToSetting(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        if (!text.empty()) text += "\\n";
        for (char c : line) {
            if (c == '\\') text += '\\';
            text += c;
        }
    }
    return text;
}

std::vector<std::string> settingToLines(const std::string& text) {
    // Starts with one line so that lines.back() is valid from the first character.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            lines.emplace_back();
            ++i;
        } else if (c == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            lines.back() += '\\';
            // Skips the second backslash, so that in a doubled backslash followed by n the n stays
            // an ordinary letter and does not start a new line.
            ++i;
        } else if (c != '\r' && c != '\n') {
            lines.back() += c;
        }
    }
    // Removes the initial line too if nothing was added to it, so an empty setting gives an empty
    // list, not one empty pattern.
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
    return lines;
}

int settingToInt16(const std::string& text, int fallback) {
    const std::string t = trimmed(text);
    int value = 0;
    const char* first = t.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over: "+5" reads as 5.
    if (!t.empty() && t[0] == '+') ++first;
    const auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
    // Text left over after the digits counts as invalid: "12.5" stops at the point and gives the
    // fallback. "40000" passes here but fails the range test below.
    if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return fallback;
    if (value < -32768 || value > 32767) return fallback;
    return value;
}

void Settings::load(const IniFile& store, const std::string& programFolder) {
    std::string folder = programFolder;
    if (folder.empty() || folder.back() != '/') folder += '/';
    const Settings defaults;

    caseSensitiveExtensions = settingToBool(store.value(kAppSection, "caseSensitiveExtensions", "0"),
                                            defaults.caseSensitiveExtensions);
    lookUpOwners = settingToBool(store.value(kAppSection, "getOwnerInfo", "1"), defaults.lookUpOwners);
    getExtensionInfo =
        settingToBool(store.value(kAppSection, "getExtensionInfo", "1"), defaults.getExtensionInfo);
    databasePath = store.value(kAppSection, "databasePath", folder + "main.dat");
    // The key may be present but empty, in which case value() does not use its default.
    if (databasePath.empty()) databasePath = folder + "main.dat";

    // The fallback is used twice: as text for a missing key and as a number for text that is no
    // valid 16-bit integer.
    auto sortValue = [&](const char* key, int fallback) {
        return settingToInt16(store.value(kUserSection, key, std::to_string(fallback)), fallback);
    };
    // Sort columns are stored 1-based.
    auto sortColumn = [&](const char* key, int fallback) { return sortValue(key, fallback + 1) - 1; };
    // A stored 3 becomes column 2. A missing key gives fallback + 1 and then loses the 1 again,
    // which leaves the default column.
    filesListSortColumn = sortColumn("DetailListSortColumn", defaults.filesListSortColumn);
    filesListSortOrder = sortValue("DetailListSortOrder", defaults.filesListSortOrder);
    typesListSortColumn = sortColumn("FileTypeListSortColumn", defaults.typesListSortColumn);
    typesListSortOrder = sortValue("FileTypeListSortOrder", defaults.typesListSortOrder);
    ownersListSortColumn = sortColumn("UserListSortColumn", defaults.ownersListSortColumn);
    ownersListSortOrder = sortValue("UserListSortOrder", defaults.ownersListSortOrder);
    treeColumnWidth = sortValue("TreeColumnWidth", defaults.treeColumnWidth);
    oneFileSystem = settingToBool(store.value(kAppSection, "oneFileSystem", "0"), defaults.oneFileSystem);
    excludePatterns = settingToLines(store.value(kAppSection, "excludePatterns", ""));
    showDiskUsage = settingToBool(store.value(kAppSection, "showDiskUsage", "0"), defaults.showDiskUsage);
    keepHistory = settingToBool(store.value(kAppSection, "keepHistory", "1"), defaults.keepHistory);
    historyStore = trimmed(store.value(kAppSection, "historyStore", ""));
}

// Fields that load reads but this does not store, such as databasePath and keepHistory, keep their
// lines in the file as they are. If the file cannot be read, the first setValue raises and nothing
// is stored.
void Settings::saveOnExit(const IniFile& store) const {
    store.setValue(kUserSection, "DetailListSortColumn", std::to_string(filesListSortColumn + 1));
    store.setValue(kUserSection, "DetailListSortOrder", std::to_string(filesListSortOrder));
    store.setValue(kUserSection, "FileTypeListSortColumn", std::to_string(typesListSortColumn + 1));
    store.setValue(kUserSection, "FileTypeListSortOrder", std::to_string(typesListSortOrder));
    store.setValue(kUserSection, "UserListSortColumn", std::to_string(ownersListSortColumn + 1));
    store.setValue(kUserSection, "UserListSortOrder", std::to_string(ownersListSortOrder));
    store.setValue(kUserSection, "TreeColumnWidth", std::to_string(treeColumnWidth));
    // This is the same section as kAppSection, because IniFile ignores letter case; the spelling
    // here shows only when the section has to be created.
    store.setValue("Application_Settings", "getOwnerInfo", lookUpOwners ? "1" : "0");
    store.setValue("Application_Settings", "oneFileSystem", oneFileSystem ? "1" : "0");
    store.setValue("Application_Settings", "showDiskUsage", showDiskUsage ? "1" : "0");
    store.setValue("Application_Settings", "excludePatterns", linesToSetting(excludePatterns));
    // The calls above change only the lines in memory; this one write puts them all on disk, or
    // none if it fails.
    store.save();
}

}  // namespace quarrion
