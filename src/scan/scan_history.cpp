#include "scan/scan_history.h"

#include "scan/owner_lookup.h"
#include "store/history_store_open.h"
#include "store/scan_folder_figures.h"

#include <cstdlib>
#include <exception>

namespace quarrion {

std::string historyStoreLocation(const ProgramFolder& folder, const Settings& settings,
                                 const std::string& storeOption) {
    if (!storeOption.empty()) return storeOption;
    if (const char* fromEnvironment = std::getenv("QUARRION_STORE"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    if (!settings.historyStore.empty()) return settings.historyStore;
    return folder.home("history.db");
}

std::string historyHostName() { return shortHostName(); }

std::optional<std::string> recordScanHistory(Database& scanDatabase, const CompletedScan& scan,
                                             const std::string& location) {
    try {
        ScanFolderFigures figures = readScanFolderFigures(scanDatabase, scan.folderKey);
        const std::unique_ptr<HistoryStore> store = openHistoryStore(location, true);
        store->record({historyHostName(), scan.folderKey, scan.startTime, scan.endTime, figures.entries,
                       figures.diskUsage},
                      std::move(figures.folders));
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("the scan was not recorded in the history: ") + e.what();
    }
}

}  // namespace quarrion
