#pragma once
// Where the history store is, and the host name it records scans under
// (the recording itself: history_feed.h).

#include "platform/program_folder.h"
#include "settings/settings.h"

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

}  // namespace quarrion
