// Writes the generated scan database of bench/generated_scan.h with ENTRIES
// rows, the rows of the folders above its generated folders (/data/ and the
// four below it, with the sums of their entries) and its stored folder
// totals, as a scan leaves them, for bench/ls_bench.sh to time `quarrion ls`
// on.
// Usage: ls_bench TEMPLATE DATABASE ENTRIES

#include "generated_scan.h"

#include "store/folder_totals.h"
#include "store/scan_database.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quarrion;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ls_bench TEMPLATE DATABASE ENTRIES\n");
        return 2;
    }
    ScanDatabase db;
    db.recreate(argv[1], argv[2]);
    bench::fill(db, std::atoll(argv[3]));
    Transaction t(db.db());
    for (const char* folder : {"flat/", "deep/", "wide/", "bulk/", ""}) {
        const std::string key = std::string("/data/") + folder;
        const std::string name = *folder ? folder : "data/";
        db.db().execute("INSERT INTO details (drive, fullPath, fileName, extension, description, size, parentFolder, "
                        "isFolder) SELECT '/', ?, ?, '(no extension)', 'File Folder', sizesum(size), ?, 1 "
                        "FROM details WHERE parentFolder = ?",
                        {key.substr(1), name, *folder ? std::string("/data/") : std::string("/"), key});
    }
    buildStoredTotals(db.db());
    t.commit();
    db.db().execute("PRAGMA wal_checkpoint(TRUNCATE)");
    db.close();
    return 0;
}
