#pragma once
// The ground of the tests that run the built program: a scratch home folder
// of the test's own and a run of `quarrion --home HOME ...` in it.

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quarrion::test {

class CommandLineTest : public ::testing::Test {
protected:
    // Runs the built quarrion with --home home before args; its exit status
    // and what it wrote.
    ProcessResult quarrion(std::vector<std::string> args) const {
        args.insert(args.begin(), {buildDir() + "quarrion", "--home", home.path()});
        return runProcess(args);
    }

    TempDir home;
};

// A command running in the background (standard output and error into the
// file output), to be signalled while it works.
class RunningCommand {
public:
    RunningCommand(const std::vector<std::string>& args, const std::string& output) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~RunningCommand() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;
    // Waits until a temporary beside target (folder + targetName) holds
    // something: the command has then set its signal handlers and works.
    // False when it did not within seconds, or ended first.
    bool waitForTemporary(const std::string& folder, const std::string& targetName) {
        for (int tries = 0; tries < 20000; ++tries) {
            for (const std::string& name : folderEntries(folder)) {
                struct stat info {};
                if (name.rfind(targetName + ".partial-", 0) == 0 && stat((folder + name).c_str(), &info) == 0 &&
                    info.st_size > 0)
                    return true;
            }
            if (hasEnded()) return false;
            usleep(500);
        }
        return false;
    }
    pid_t pid() const { return pid_; }
    // Sends signal once and waits for the command to end; its wait status.
    int signalAndWait(int signal) {
        signalAndWaitUnreaped(signal);
        return reap();
    }
    // Sends signal once and waits for the command to end without reaping
    // it: until reap(), its process id stays taken, so that no other process
    // can be given it meanwhile. Its wait status.
    int signalAndWaitUnreaped(int signal) {
        kill(pid_, signal);
        siginfo_t info {};
        waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
        // The wait status that reap() will give.
        if (info.si_code == CLD_EXITED) return (info.si_status & 0xff) << 8;
        return (info.si_status & 0x7f) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
    }
    // Reaps the ended command: its process id is free again. Its wait status.
    int reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        return status;
    }
    // Sends signal once and waits at most timeoutMs for the command to end:
    // its wait status, or -1 when it still runs (it is then killed).
    int signalAndWaitAtMost(int signal, int timeoutMs) {
        kill(pid_, signal);
        int status = 0;
        for (int waited = 0; waited < timeoutMs; waited += 10) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return status;
            }
            usleep(10000);
        }
        return -1;
    }

private:
    // True once the command has ended (it is not reaped).
    bool hasEnded() const {
        siginfo_t info {};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
    }

    pid_t pid_ = -1;
    bool ended_ = false;
};

}  // namespace quarrion::test
