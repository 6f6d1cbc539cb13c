/*
 * Settles where the history is stored, the first non-empty source winning, and under which host
 * name.
 */
#include "scan/scan_history.h"

#include "scan/owner_lookup.h"

#include <cstdlib>

namespace quarrion {

std::string historyStoreLocation(const ProgramFolder& folder, const Settings& settings,
                                 const std::string& storeOption) {
    if (!storeOption.empty()) return storeOption;
    // A variable set to an empty string falls through to the setting, as an unset one does.
    if (const char* fromEnvironment = std::getenv("QUARRION_STORE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    if (!settings.historyStore.empty()) return settings.historyStore;
    return folder.home("history.db");
}

std::string historyHostName() { return shortHostName(); }

}  // namespace quarrion
