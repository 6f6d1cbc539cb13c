#pragma once
// Recording a completed scan into the history store, for the window and the
// command line alike, and where that store is.

#include "platform/program_folder.h"
#include "settings/settings.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarrion {

// The history store's location: storeOption (--store) when given, else the
// environment variable QUARRION_STORE when set, else the setting
// historyStore, else history.db in the home folder.
std::string historyStoreLocation(const ProgramFolder& folder, const Settings& settings,
                                 const std::string& storeOption = {});

// The host name the history records and asks about by default: this
// machine's short host name.
std::string historyHostName();

// A completed scan, as the history records it.
struct CompletedScan {
    std::string folderKey;        // the scanned folder, ending in "/"
    std::int64_t startTime = 0;   // Unix seconds
    std::int64_t endTime = 0;
};

// Records the scan of scan.folderKey held in scanDatabase into the store at
// location (historyStoreLocation), as historyHostName's. Returns nothing
// when it was recorded, else the one-line reason it was not (nothing of it
// is then in the store). Never throws.
std::optional<std::string> recordScanHistory(Database& scanDatabase, const CompletedScan& scan,
                                             const std::string& location);

}  // namespace quarrion
