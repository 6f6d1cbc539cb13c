// Build-time tool: runs a schema script into a fresh SQLite file.
//   make_template SCHEMA.sql OUT.dat
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_template SCHEMA.sql OUT.dat\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream script;
    script << in.rdbuf();
    // A failed open shows here. An empty script marks only the string stream as failed, not in, so
    // it passes.
    if (!in) {
        std::fprintf(stderr, "make_template: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    const std::string partial = out + ".partial";
    // SQLite would open a leftover as an existing database, and the schema would then run against
    // its old tables.
    std::remove(partial.c_str());
    sqlite3* db = nullptr;
    char* message = nullptr;
    int rc = sqlite3_open(partial.c_str(), &db);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // message stays null when the open itself failed; the text then comes from db, so it must
        // be read before the close.
        std::fprintf(stderr, "make_template: %s\n", message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        sqlite3_close(db);
        std::remove(partial.c_str());
        return 1;
    }
    sqlite3_close(db);
    return std::rename(partial.c_str(), out.c_str()) == 0 ? 0 : 1;
}
