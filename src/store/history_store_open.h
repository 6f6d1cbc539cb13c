#pragma once
// The history store a location names.

#include "store/history_store.h"

#include <memory>
#include <string>

namespace quarrion {

// A postgresql:// (or postgres://) URL opens the store on that server
// (PostgresHistoryStore); anything else is the path of an SQLite store file
// (SqliteHistoryStore), made when missing only if create is set. Throws
// HistoryStoreError in one line.
std::unique_ptr<HistoryStore> openHistoryStore(const std::string& location, bool create);

}  // namespace quarrion
