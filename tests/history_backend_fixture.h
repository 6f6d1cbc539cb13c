#pragma once
// The ground of the tests run against each history store backend alike: an
// SQLite file in a scratch folder, or a private PostgreSQL server of the
// test's own; a scratch tree to scan and a scratch folder for scan
// databases.

#include "command_line_fixture.h"
#include "postgres_server.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace quarrion::test {

enum class HistoryBackend { Sqlite, Postgres };

inline std::string historyBackendName(const ::testing::TestParamInfo<HistoryBackend>& info) {
    return info.param == HistoryBackend::Sqlite ? "Sqlite" : "Postgres";
}

class HistoryBackendTest : public CommandLineTest, public ::testing::WithParamInterface<HistoryBackend> {
protected:
    void SetUp() override {
        ::unsetenv("QUARRION_STORE");
        if (GetParam() == HistoryBackend::Postgres) {
            server = std::make_unique<PostgresServer>();
            ASSERT_TRUE(server->running()) << server->problem();
            store = server->url();
        } else {
            store = work / "history.db";
        }
    }

    // The tree's folder key as a scan records it (links in the temp path resolved).
    std::string treeKey() const {
        char resolved[PATH_MAX];
        return std::string(realpath(tree.path().c_str(), resolved)) + "/";
    }

    std::unique_ptr<PostgresServer> server;  // none for the SQLite file
    std::string store;                       // the store's location
    TempDir tree, work;
};

}  // namespace quarrion::test
