// Outputs the user names are written as Unix tools write them: "-" is
// standard output, a device, FIFO or socket is written in place, a link stays
// and the file it ends at is replaced through a temporary, a regular file is
// replaced through a temporary. Every node a test writes to is made in a
// temporary folder (a pseudo-terminal pair when not root): never one of the
// system's own.
#include "platform/output_file.h"
#include "platform/file_system.h"
#include "cli/command_line.h"
#include "command_line_fixture.h"
#include "test_support.h"
#include "xlsx_reader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <regex>

namespace quarrion {
namespace {

using test::TempDir;

// Everything readable from fd until its end, or until it is quiet for a
// second once something came (a terminal never ends).
std::string drain(int fd) {
    // The first bytes may take ten seconds and each later batch one, so a slow writer is not cut
    // off at the start and a terminal costs one quiet second at the end. A timeout, a poll error
    // and the end of input all leave the loop alike: the caller gets what came so far, possibly an
    // empty string.
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, text.empty() ? 10000 : 1000) <= 0) break;
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// A node that takes what is written to it, and what it got.
class Receiver {
public:
    virtual ~Receiver() = default;
    virtual std::string received() = 0;
};

// A FIFO whose reader is a thread of this process.
class FifoReader final : public Receiver {
public:
    explicit FifoReader(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        got_ = std::async(std::launch::async, [path] {
            // Opening a FIFO for reading blocks until some process opens it for writing, which is
            // why this runs in a thread. The future of std::async also waits for its thread when
            // destroyed, so a test that makes a reader has to have something open the FIFO for
            // writing. The node itself is made before the thread starts and exists when the
            // constructor returns.
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            std::string text = drain(fd);
            close(fd);
            return text;
        });
    }
    std::string received() override { return got_.get(); }

private:
    std::future<std::string> got_;
};

// A listening Unix socket that takes one connection.
class SocketListener final : public Receiver {
public:
    explicit SocketListener(const std::string& path) {
        listening_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Binding makes the socket's node in the folder, and listening before the thread starts
        // lets a writer connect at once: the kernel queues the connection until accept takes it.
        if (bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listening_, 1) != 0)
            throw std::runtime_error("cannot listen");
        got_ = std::async(std::launch::async, [fd = listening_] {
            const int peer = accept(fd, nullptr, nullptr);
            std::string text = drain(peer);
            close(peer);
            return text;
        });
    }
    ~SocketListener() override { close(listening_); }
    std::string received() override { return got_.get(); }

private:
    int listening_ = -1;
    std::future<std::string> got_;
};

// A character device at path: as root a new null device (what is written
// goes nowhere), otherwise a link to the far end of a new pseudo-terminal
// whose near end reads what is written. Null when neither can be made.
class CharacterDevice final : public Receiver {
public:
    static std::unique_ptr<CharacterDevice> at(const std::string& path) {
        auto device = std::unique_ptr<CharacterDevice>(new CharacterDevice);
        // Being root does not guarantee that mknod works; when it fails, the pseudo-terminal is
        // tried instead. On this return master_ is still -1, which is how isTerminal tells the two
        // kinds apart.
        if (geteuid() == 0 && mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) return device;
        device->master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (device->master_ < 0 || grantpt(device->master_) != 0 || unlockpt(device->master_) != 0) return nullptr;
        // Raw: the bytes come through as written.
        const int far = open(ptsname(device->master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios mode{};
        // A terminal's default output processing can turn a newline into carriage return and
        // newline, so "to the device\n" would arrive one byte longer and the comparison in the
        // test would fail.
        tcgetattr(far, &mode);
        cfmakeraw(&mode);
        tcsetattr(far, TCSANOW, &mode);
        // The far end is held open for the life of the object. Without it the writer's close could
        // be the last one, and reading the near end would then report a hang-up instead of going
        // quiet.
        device->far_ = far;
        if (symlink(ptsname(device->master_), path.c_str()) != 0) return nullptr;
        return device;
    }
    ~CharacterDevice() override {
        if (far_ >= 0) close(far_);
        if (master_ >= 0) close(master_);
    }
    bool isTerminal() const { return master_ >= 0; }
    // A null device gives nothing to read back, so tests ask isTerminal before they compare. No
    // thread empties the terminal, so what is written before this call has to fit in the kernel's
    // buffer: keep the texts and the scanned tree small.
    std::string received() override { return isTerminal() ? drain(master_) : std::string(); }

private:
    CharacterDevice() = default;
    int master_ = -1;
    int far_ = -1;
};

// Standard output of this process taken by a pipe until received().
class StandardOutputCapture final : public Receiver {
public:
    StandardOutputCapture() {
        // Text that stdio already buffered belongs to the real standard output; unflushed, it
        // could come out later, inside the pipe.
        std::fflush(stdout);
        if (pipe(pipe_) != 0) throw std::runtime_error("pipe failed");
        // saved_ keeps the real standard output. Once the pipe's write end sits on descriptor 1
        // the other copy is closed, so putting saved_ back over descriptor 1 gives the reader its
        // end of input.
        saved_ = dup(STDOUT_FILENO);
        dup2(pipe_[1], STDOUT_FILENO);
        close(pipe_[1]);
        got_ = std::async(std::launch::async, [fd = pipe_[0]] { return drain(fd); });
    }
    ~StandardOutputCapture() override { restore(); }
    std::string received() override {
        restore();
        return got_.get();
    }

private:
    void restore() {
        // A saved_ of -1 means standard output is already back, so the destructor's call after
        // received() does nothing. When received() was not called, the destructor restores first,
        // and got_ can then finish waiting for its thread.
        if (saved_ < 0) return;
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::future<std::string> got_;
};

// Mode of the node itself, without following a link, so a link replaced by a regular file shows. A
// failed lstat gives 0, which matches no file type.
mode_t lstatMode(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// Each kind of output, written through both ways a writer fills one: by
// appending bytes and by filling a file by its name.
struct InPlaceCase {
    const char* name;
    std::function<std::unique_ptr<Receiver>(const TempDir&, std::string& output)> prepare;
};

std::vector<InPlaceCase> inPlaceCases() {
    return {
        {"a FIFO with a reader",
         [](const TempDir& dir, std::string& output) {
             output = dir / "fifo";
             return std::make_unique<FifoReader>(output);
         }},
        {"a link to a FIFO with a reader",
         [](const TempDir& dir, std::string& output) {
             auto reader = std::make_unique<FifoReader>(dir / "fifo");
             output = dir / "link";
             symlink("fifo", output.c_str());
             return reader;
         }},
        {"a listening socket",
         [](const TempDir& dir, std::string& output) {
             output = dir / "socket";
             return std::make_unique<SocketListener>(output);
         }},
        {"standard output",
         [](const TempDir&, std::string& output) {
             output = "-";
             return std::make_unique<StandardOutputCapture>();
         }},
    };
}

enum class Filling { Appending, ByName };

// Appending hands the bytes to the OutputFile; by name, a separate open of fillPath() writes them
// and commit has to bring them to the output. Both ways have to give the receiver the same bytes.
void fill(OutputFile& file, Filling filling, const std::string& text) {
    if (filling == Filling::Appending) {
        file.write(text);
    } else {
        test::writeFile(file.fillPath(), text);
    }
}

TEST(OutputFile, AFifoASocketAndStandardOutputAreWrittenInPlace) {
    for (const Filling filling : {Filling::Appending, Filling::ByName})
        for (const InPlaceCase& c : inPlaceCases()) {
            SCOPED_TRACE(std::string(c.name) + (filling == Filling::ByName ? ", filled by name" : ""));
            TempDir dir;
            std::string output;
            std::unique_ptr<Receiver> receiver = c.prepare(dir, output);
            // Taken after prepare and before the OutputFile exists, so it holds the nodes under
            // test and nothing the OutputFile may add. For standard output the list is empty and
            // has to stay so.
            const std::vector<std::string> before = test::folderEntries(dir.path());
            std::vector<mode_t> kinds;
            for (const std::string& name : before) kinds.push_back(lstatMode(dir / name) & S_IFMT);
            {
                // The inner block destroys the OutputFile before received() is asked, so no
                // descriptor it holds keeps the reader waiting for the end of input.
                OutputFile file(output);
                EXPECT_EQ(file.kind(), output == "-" ? OutputKind::StandardOutput : OutputKind::InPlace);
                fill(file, filling, "the whole report\n");
                file.commit();
            }
            EXPECT_EQ(receiver->received(), "the whole report\n");
            // Nothing was renamed over the node, nothing is left beside it.
            EXPECT_EQ(test::folderEntries(dir.path()), before);
            for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(lstatMode(dir / before[i]) & S_IFMT, kinds[i]);
        }
}

TEST(OutputFile, ACharacterDeviceIsWrittenInPlace) {
    for (const Filling filling : {Filling::Appending, Filling::ByName}) {
        TempDir dir;
        const std::string output = dir / "device";
        const auto device = CharacterDevice::at(output);
        if (!device) GTEST_SKIP() << "neither a device node nor a pseudo-terminal can be made here";
        const mode_t before = lstatMode(output);
        {
            OutputFile file(output);
            EXPECT_EQ(file.kind(), OutputKind::InPlace);
            fill(file, filling, "to the device\n");
            file.commit();
        }
        if (device->isTerminal()) {
            EXPECT_EQ(device->received(), "to the device\n");
        }
        // The full mode is compared, permissions included. For a terminal this is the mode of the
        // link made by at(), so it also shows that the link was not replaced.
        EXPECT_EQ(lstatMode(output), before);
        EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"device"}));
    }
}

// The target is checked twice: by replacedPath() before the write and by reading the file after
// commit. In the chain, out points to second and second to target.csv, so both links have to
// survive.
TEST(OutputFile, ALinkStaysAndTheFileItEndsAtIsReplacedThroughATemporary) {
    struct Case {
        const char* name;
        const char* linkText;  // the link "out" in the folder points here
        const char* endsAt;    // the file that gets the bytes
    };
    for (const Case& c : std::vector<Case>{{"a link to a file", "target.csv", "target.csv"},
                                           {"a chain of links", "second", "target.csv"},
                                           {"a link into another folder", "sub/target.csv", "sub/target.csv"},
                                           {"a dangling link", "sub/new.csv", "sub/new.csv"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        test::makeDir(dir / "sub");
        test::writeFile(dir / "target.csv", "old");
        test::writeFile(dir / "sub/target.csv", "old");
        ASSERT_EQ(symlink("target.csv", (dir / "second").c_str()), 0);
        // The link text goes in as it stands, relative to the folder. In the dangling case sub
        // exists but sub/new.csv does not, so the file behind the link has to be created.
        ASSERT_EQ(symlink(c.linkText, (dir / "out").c_str()), 0);
        {
            OutputFile file(dir / "out");
            EXPECT_EQ(file.kind(), OutputKind::Replaced);
            EXPECT_EQ(file.replacedPath(), dir / c.endsAt);
            file.write("new");
            file.commit();
        }
        EXPECT_TRUE(S_ISLNK(lstatMode(dir / "out")));
        EXPECT_TRUE(S_ISLNK(lstatMode(dir / "second")));
        EXPECT_EQ(test::readFile(dir / c.endsAt), "new");
        EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"out", "second", "sub", "target.csv"}));
    }
}

// The result is the requested mode cut by what the old file allowed. With no old file, a umask of
// 022 turns 0666 into 0644; an old 0600 stays 0600 although the umask would allow more; an old
// 0644 with a private request drops to 0600.
TEST(OutputFile, AReplacedFileAllowsNoMoreThanTheOneBefore) {
    // The umask belongs to the whole process, so it is pinned to make the expected numbers hold
    // and put back at the end. The checks between are EXPECTs, which do not leave the test early.
    const mode_t previous = umask(022);
    struct Case {
        mode_t before;  // 0: no file there
        mode_t requested;
        mode_t after;
    };
    for (const Case& c : std::vector<Case>{{0, kUmaskFileMode, 0644},
                                           {0600, kUmaskFileMode, 0600},
                                           {0640, kUmaskFileMode, 0640},
                                           {0644, kPrivateFileMode, 0600},
                                           {0, kPrivateFileMode, 0600}}) {
        // The trace prints the mode in decimal: 0600 shows as 384, 0640 as 416, 0644 as 420.
        SCOPED_TRACE(c.before);
        TempDir dir;
        if (c.before) {
            test::writeFile(dir / "out", "old");
            chmod((dir / "out").c_str(), c.before);
        }
        OutputOptions options;
        options.mode = c.requested;
        OutputFile file(dir / "out", options);
        file.write("new");
        file.commit();
        EXPECT_EQ(lstatMode(dir / "out") & 07777, c.after);
    }
    umask(previous);
}

TEST(OutputFile, FailuresNameTheOutputAsGivenNeverATemporary) {
    TempDir dir;
    test::makeDir(dir / "folder");
    ASSERT_EQ(symlink("no/such/folder/x", (dir / "dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "unread").c_str(), 0600), 0);
    OutputOptions noWaiting;
    // Opening a FIFO for writing normally waits for a reader, and this one has none: without this
    // option the test would hang.
    noWaiting.waitForReader = false;
    struct Case {
        std::string output;
        OutputOptions options;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {dir / "folder", {}, "cannot write " + dir / "folder" + ": Is a directory"},
             {dir / "dangling", {}, "cannot write " + dir / "dangling" + ": No such file or directory"},
             {dir / "unread", noWaiting, "cannot write " + dir / "unread" + ": no process reads from it"},
             {"", {}, "cannot write : No such file or directory"}}) {
        SCOPED_TRACE(c.output);
        try {
            OutputFile file(c.output, c.options);
            ADD_FAILURE() << "opened";
        } catch (const AppError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    OutputFile file(dir / "out.db");
    // A library given the temporary's name reports that name in its errors. namedInText has to
    // swap it for the output's name and leave the rest of the text alone.
    const std::string temporary = file.fillPath();
    EXPECT_NE(temporary, dir / "out.db");
    EXPECT_EQ(file.namedInText("cannot open " + temporary + ": disk I/O error"),
              "cannot open " + dir / "out.db" + ": disk I/O error");
}

// Neither output is committed: both are filled halfway and destroyed at the end of the block. The
// old file has to keep its content, and the FIFO's reader has to get no bytes.
TEST(OutputFile, AnUnfinishedOutputLeavesNoTemporaryAnywhere) {
    TempDir dir, staging;
    setenv("TMPDIR", staging.path().c_str(), 1);
    test::writeFile(dir / "out", "old");
    auto reader = std::make_unique<FifoReader>(dir / "fifo");
    {
        OutputFile replaced(dir / "out");
        test::writeFile(replaced.fillPath(), "half");
        OutputFile inPlace(dir / "fifo");
        test::writeFile(inPlace.fillPath(), "half");
        // One entry for two open outputs: the bytes meant for the FIFO wait in the folder TMPDIR
        // names, while the replaced file's temporary is not there.
        EXPECT_EQ(test::folderEntries(staging.path()).size(), 1u);
    }
    unsetenv("TMPDIR");
    // The reader's own open returns after a writer has opened the FIFO, so an empty answer means
    // that it was opened for writing and got nothing.
    EXPECT_EQ(reader->received(), "");
    EXPECT_EQ(test::readFile(dir / "out"), "old");
    EXPECT_EQ(test::folderEntries(dir.path()), (std::vector<std::string>{"fifo", "out"}));
    EXPECT_TRUE(test::folderEntries(staging.path()).empty());
}

// The commands that write a file the user names, over each kind of output.
class NamedOutputCommand : public test::CommandLineTest {
protected:
    // Scans on the first call and keeps the path, so several commands in one test read the same
    // database; gtest makes a new fixture for each test. A failed scan is an EXPECT because ASSERT
    // needs a function that returns void.
    const std::string& scannedDb() {
        if (db_.empty()) {
            test::writeFile(tree / "a/one.txt", "12345");
            test::writeFile(tree / "top.txt", "12");
            db_ = work / "scan.db";
            const auto result = quarrion({"scan", tree.path(), "--db", db_, "--no-owners"});
            EXPECT_EQ(result.status, kExitOk) << result.err;
        }
        return db_;
    }
    // The command writing to output.
    std::vector<std::string> command(const std::string& which, const std::string& output) {
        if (which == "report csv") return {"report", "csv", "--db", scannedDb(), "-o", output};
        if (which == "report xlsx") return {"report", "xlsx", "--db", scannedDb(), "-o", output};
        return {"export-ncdu", "--db", scannedDb(), "-o", output};
    }
    TempDir tree, work;

private:
    std::string db_;
};

// What two runs of one writer must agree on: an ncdu export without the second
// it stamps, a workbook by its sheet (the zip carries its creation time, so its
// compressed bytes can differ by one), any other output whole.
std::string comparable(const std::string& which, const std::string& written, const std::string& scratch) {
    if (which == "report xlsx") {
        test::writeFile(scratch, written);
        return test::zipMember(scratch, "xl/worksheets/sheet1.xml").value_or("(no workbook)");
    }
    // Exports with "timestamp":100 and "timestamp":101 both become "timestamp":0. Text without
    // such a field passes unchanged, so it is compared byte for byte.
    static const std::regex timestamp("\"timestamp\":[0-9]+");
    return std::regex_replace(written, timestamp, "\"timestamp\":0");
}

// The run into a plain file sets the expected bytes; the same command then goes to a FIFO, a link
// and standard output. The runs share one database, so a difference comes from the output and not
// from a new scan.
TEST_F(NamedOutputCommand, EachWriterPutsTheSameBytesIntoAFifoALinkAndStandardOutput) {
    for (const std::string which : {"report csv", "report xlsx", "export-ncdu"}) {
        SCOPED_TRACE(which);
        TempDir out;
        ASSERT_EQ(quarrion(command(which, out / "plain")).status, kExitOk);
        const std::string expected = test::readFile(out / "plain");
        ASSERT_FALSE(expected.empty());

        TempDir scratch;
        const std::string wanted = comparable(which, expected, scratch / "expected");
        // Without this, a broken workbook in both runs would compare equal, marker against marker.
        ASSERT_NE(wanted, "(no workbook)");

        // The FIFO has to exist before the command runs; otherwise the name would be free for a
        // regular file.
        auto reader = std::make_unique<FifoReader>(out / "fifo");
        const auto toFifo = quarrion(command(which, out / "fifo"));
        EXPECT_EQ(toFifo.status, kExitOk) << toFifo.err;
        EXPECT_EQ(comparable(which, reader->received(), scratch / "fifo"), wanted);
        EXPECT_TRUE(S_ISFIFO(lstatMode(out / "fifo")));

        test::writeFile(out / "target", "old");
        ASSERT_EQ(symlink("target", (out / "link").c_str()), 0);
        EXPECT_EQ(quarrion(command(which, out / "link")).status, kExitOk);
        EXPECT_TRUE(S_ISLNK(lstatMode(out / "link")));
        EXPECT_EQ(comparable(which, test::readFile(out / "target"), scratch / "target"), wanted);

        const auto toStandardOutput = quarrion(command(which, "-"));
        EXPECT_EQ(toStandardOutput.status, kExitOk) << toStandardOutput.err;
        EXPECT_EQ(comparable(which, toStandardOutput.out, scratch / "stdout"), wanted);
        EXPECT_EQ(test::folderEntries(out.path()), (std::vector<std::string>{"fifo", "link", "plain", "target"}));
    }
}

TEST_F(NamedOutputCommand, AReportToACharacterDeviceLeavesTheDeviceInPlace) {
    const auto device = CharacterDevice::at(work / "device");
    if (!device) GTEST_SKIP() << "neither a device node nor a pseudo-terminal can be made here";
    const mode_t before = lstatMode(work / "device");
    const auto result = quarrion(command("report csv", work / "device"));
    EXPECT_EQ(result.status, kExitOk) << result.err;
    if (device->isTerminal()) {
        const std::string got = device->received();
        EXPECT_NE(got.find(tree / "a/"), std::string::npos) << got;
    }
    EXPECT_EQ(lstatMode(work / "device"), before);
}

// The "-" that a report accepts is a usage error for a scan database. The empty name is tried both
// as an argument of its own and attached to --db=, and nothing may reach standard output.
TEST_F(NamedOutputCommand, AScanDatabaseCannotGoToStandardOutputOrAnEmptyName) {
    test::makeDir(tree / "a");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"scan", tree.path(), "--db", "-"}, {"scan", tree.path(), "--db", ""}, {"scan", tree.path(), "--db="}}) {
        const auto result = quarrion(args);
        EXPECT_EQ(result.status, kExitUsage) << args[3];
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fileExists(work / "-"));
    }
}

TEST_F(NamedOutputCommand, AScanDatabaseThroughALinkReplacesTheLinksTarget) {
    test::writeFile(tree / "a/one.txt", "12345");
    test::writeFile(work / "old.db", "old");
    ASSERT_EQ(symlink("old.db", (work / "link.db").c_str()), 0);
    const auto result = quarrion({"scan", tree.path(), "--db", work / "link.db", "--no-owners"});
    EXPECT_EQ(result.status, kExitOk) << result.err;
    EXPECT_TRUE(S_ISLNK(lstatMode(work / "link.db")));
    // rfind with position 0 can match only at the very start, so this asks whether the file begins
    // with SQLite's header text.
    EXPECT_EQ(test::readFile(work / "old.db").rfind("SQLite format 3", 0), 0u);
}

// The name has a temporary's shape, and the report is written to the same folder, where a clean-up
// of leftovers would come across it.
TEST_F(NamedOutputCommand, AReportLeavesAUsersFileThatOnlyLooksLikeATemporary) {
    // 99999 is above the default largest process id (32768) unless raised.
    const std::string name = "thesis.odt.partial-99999-abcdef";
    test::writeFile(work / name, "chapter one");
    ASSERT_EQ(quarrion(command("report csv", work / "r.csv")).status, kExitOk);
    EXPECT_EQ(test::readFile(work / name), "chapter one");
}

}  // namespace
}  // namespace quarrion
