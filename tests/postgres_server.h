#pragma once
// A private PostgreSQL server for one test: initdb into a fresh folder, run
// by an unprivileged account when the test runs as root, listening on a
// Unix socket in that folder only (no TCP), stopped and removed when the
// object goes. Logins as "quarrion" are trusted; logins as "refused" are
// rejected, for the tests of a refused login.

#include "test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quarrion::test {

class PostgresServer {
public:
    PostgresServer() {
        char pattern[] = "/tmp/quarrion-pg-XXXXXX";
        if (!mkdtemp(pattern)) {
            problem_ = "mkdtemp failed";
            return;
        }
        dir_ = pattern;
        if (geteuid() == 0 && chown(dir_.c_str(), unprivilegedUid(), unprivilegedUid()) != 0) {
            problem_ = "chown failed";
            return;
        }
        const std::string bin = binDir();
        if (bin.empty()) {
            problem_ = "no PostgreSQL server installed (tools/setup installs it)";
            return;
        }
        const ProcessResult init = asServer(bin + "initdb -D data -U quarrion -A trust -E UTF8 --locale=C --no-sync "
                                            "--no-instructions");
        if (init.status != 0) {
            problem_ = "initdb failed: " + init.out + init.err;
            return;
        }
        const std::string hba = dir_ + "/data/pg_hba.conf";
        writeFile(hba, "local all refused reject\n" + readFile(hba));
        const ProcessResult start = asServer(
            bin + "pg_ctl -D data -w -t 60 -l log -o \"-c listen_addresses='' -k " + dir_ +
            " -c fsync=off -c full_page_writes=off -c synchronous_commit=off -c max_connections=60\" start");
        if (start.status != 0) {
            problem_ = "the server did not start: " + start.out + start.err + readFile(dir_ + "/log");
            return;
        }
        running_ = true;
    }

    ~PostgresServer() {
        if (running_) asServer(binDir() + "pg_ctl -D data -m immediate -w stop");
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }

    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool running() const { return running_; }
    const std::string& problem() const { return problem_; }

    // The URL of database on this server for user (no password: none is needed).
    std::string url(const std::string& user = "quarrion", const std::string& database = "postgres") const {
        return "postgresql:///" + database + "?host=" + dir_ + "&user=" + user;
    }

    // Runs sql as the trusted user; the first row's first field, or "" (an
    // error fails the test).
    std::string query(const std::string& sql) const {
        PGconn* conn = PQconnectdb(url().c_str());
        std::string value;
        if (PQstatus(conn) != CONNECTION_OK) {
            ADD_FAILURE() << PQerrorMessage(conn);
        } else {
            PGresult* result = PQexec(conn, sql.c_str());
            const ExecStatusType status = PQresultStatus(result);
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
                ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
            else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0)
                value = PQgetvalue(result, 0, 0);
            PQclear(result);
        }
        PQfinish(conn);
        return value;
    }

private:
    // The server programs of the newest PostgreSQL installed, ending in "/".
    static std::string binDir() {
        std::string best;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ignored))
            if (std::filesystem::exists(entry.path() / "bin" / "initdb") && entry.path().string() > best)
                best = entry.path().string();
        return best.empty() ? best : best + "/bin/";
    }

    // Runs a shell command in the server's folder as the account that owns
    // it, with no descriptor of this process but standard input (/dev/null)
    // and its output going to the file "output" there: the server it starts
    // must hold nothing that a reader here (or ctest) waits on.
    ProcessResult asServer(const std::string& command) const {
        const std::string output = dir_ + "/output";
        const pid_t pid = fork();
        if (pid == 0) {
            const int in = ::open("/dev/null", O_RDONLY);
            const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(126);
            close_range(3, ~0U, 0);
            if (geteuid() == 0) {
                const uid_t id = unprivilegedUid();
                if (fchown(1, id, id) != 0 || setgroups(0, nullptr) != 0 || setresgid(id, id, id) != 0 ||
                    setresuid(id, id, id) != 0)
                    _exit(126);
            }
            if (chdir(dir_.c_str()) != 0) _exit(126);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ProcessResult result;
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, 0) == pid) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = readFile(output);
        return result;
    }

    std::string dir_;
    std::string problem_;
    bool running_ = false;
};

}  // namespace quarrion::test
