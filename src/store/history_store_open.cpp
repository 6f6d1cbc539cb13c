/*
 * Picks the backend by the location's prefix; create matters to SQLite alone, as a PostgreSQL
 * store makes its tables on connecting.
 */
#include "store/history_store_open.h"

#include "store/postgres_history_store.h"
#include "store/sqlite_history_store.h"

namespace quarrion {

std::unique_ptr<HistoryStore> openHistoryStore(const std::string& location, bool create) {
    if (isPostgresLocation(location)) return std::make_unique<PostgresHistoryStore>(location);
    return std::make_unique<SqliteHistoryStore>(location, create);
}

}  // namespace quarrion
