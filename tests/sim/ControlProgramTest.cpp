// The control channel and the ridarovi-drive-sim program.
#include "sim/ControlChannel.h"
#include "sim/DriveSimulator.h"
#include "tests/sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

// Tests the simulator's line-based control commands and the standalone simulator program.
// ControlClient sends one command line over the UNIX socket and reads one reply line, and Master
// talks to the simulated drive's serial device, so each test can compare what one side sets with
// what the other reads back. ExecuteControlCommand lets tests check replies without a socket.
// Program starts the simulator binary with its stdout on a pipe, reads that output until an
// expected text shows up, and on destruction kills and reaps the process if Wait has not already
// done so. The environment the test runs with is passed on to posix_spawn.
extern char** environ;

using simtest::Master;
using simtest::TempDir;

namespace {

// A line-oriented client of a UNIX stream socket.
class ControlClient {
public:
    // A failed connect leaves fd at -1, which Connected reports and Ask turns into "(send
    // failed)".
    explicit ControlClient(const std::string& path)
    {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address is zero-filled first and at most size minus one bytes are copied, so a long
        // path is cut short but stays null-terminated.
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~ControlClient()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Connected() const { return fd >= 0; }
    // Returns the reply line without its newline. A timeout or a closed socket returns whatever
    // had arrived so far.
    std::string Ask(const std::string& command)
    {
        const std::string line = command + "\n";
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
            return "(send failed)";
        std::string reply;
        char c;
        pollfd p{fd, POLLIN, 0};
        // Reads one byte at a time so no bytes past the newline are consumed; each byte gets its
        // own 3-second wait.
        while (poll(&p, 1, 3000) > 0 && read(fd, &c, 1) == 1 && c != '\n')
            reply += c;
        return reply;
    }

private:
    int fd = -1;
};

TEST(Control, CommandsThroughTheSocket)
{
    TempDir dir;
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    sim::ControlServer server(drive, dir / "control.sock");
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    ControlClient client(dir / "control.sock");
    ASSERT_TRUE(client.Connected());
    Master master(drive.DevicePath(), 150);

    // Master reads the same register the control socket sets, so each check can cross from one
    // side to the other.
    EXPECT_EQ(client.Ask("get 1001"), "OK 100");
    EXPECT_EQ(client.Ask("servo on"), "OK");
    EXPECT_EQ(master.ReadOne(1001), 101);
    EXPECT_EQ(client.Ask("set32 2617 -2"), "OK");
    // get32 answers with the unsigned value and then the signed one: -2 as 32 bits is 4294967294.
    EXPECT_EQ(client.Ask("get32 2617"), "OK 4294967294 -2");
    EXPECT_EQ(client.Ask("set 1038 0x0780"), "OK");  // measured register: stays put
    EXPECT_EQ(master.ReadOne(1038), 0x0780);
    ASSERT_TRUE(master.Write(2101, 250));
    ASSERT_TRUE(master.Write32(1021, 0));
    // The write log holds a count, then one function:register:value entry per write; the 32-bit
    // write lists both of its words, separated by a comma.
    EXPECT_EQ(client.Ask("writes"), "OK 2 6:2101:250 16:1021:0,0");
    EXPECT_EQ(client.Ask("clearwrites"), "OK");
    EXPECT_EQ(client.Ask("writes"), "OK 0");
    EXPECT_EQ(client.Ask("alarm 5"), "OK");
    EXPECT_EQ(client.Ask("get 1001"), "OK 800");
    EXPECT_EQ(client.Ask("reset"), "OK");
    EXPECT_EQ(client.Ask("fault no-reply 1"), "OK");
    // With the no-reply fault armed for one request, the next read gets no answer and ReadOne
    // returns -1.
    EXPECT_EQ(master.ReadOne(10), -1);
    // Five requests so far: the reads of 1001, 1038 and 10, plus the two writes.
    EXPECT_EQ(client.Ask("requests"), "OK 5");
    EXPECT_EQ(client.Ask("unplug"), "OK");
    EXPECT_EQ(client.Ask("status"), "OK servo off unplugged faults 0 requests 5");
    EXPECT_EQ(client.Ask("replug").rfind("OK /dev/pts/", 0), 0u);
    EXPECT_EQ(client.Ask("fault sideways").rfind("ERR", 0), 0u);
    EXPECT_EQ(client.Ask("fault late-reply 2 120"), "OK");
    EXPECT_NE(client.Ask("status").find(" faults 2 "), std::string::npos);
    EXPECT_EQ(client.Ask("fault no-reply 1 120").rfind("ERR", 0), 0u);  // only a late reply takes a delay
    EXPECT_EQ(client.Ask("frobnicate").rfind("ERR", 0), 0u);
    // Stop removes the socket file.
    server.Stop();
    EXPECT_FALSE(std::filesystem::exists(dir / "control.sock"));
}

TEST(Control, AlarmsWarningsAndIoFromOutside)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 150);
    // Runs commands directly against the drive, with no socket in between.
    const auto ask = [&](const char* line) { return sim::ExecuteControlCommand(drive, line); };

    EXPECT_EQ(ask("alarm 0"), "OK");
    EXPECT_EQ(ask("alarm 3"), "OK");
    EXPECT_EQ(ask("warning 1"), "OK");
    // Alarms 0 and 3 set bits 0 and 3 of the second word (1 + 8 = 0x09); warning 1 sets bit 1 of
    // the fourth (0x02).
    EXPECT_EQ(master.Read(1000, 5), (std::vector<std::uint16_t>{800, 0x09, 0, 0x02, 0}));
    EXPECT_EQ(ask("set32 1004 0"), "OK");  // one warning gone, the alarms stay
    EXPECT_EQ(master.Read(1000, 5), (std::vector<std::uint16_t>{800, 0x09, 0, 0, 0}));
    EXPECT_EQ(ask("reset"), "OK");

    EXPECT_EQ(ask("set 1006 0x05"), "OK");  // inputs 0 and 2 at their pins
    EXPECT_EQ(ask("set 2909 5"), "OK");     // output 1 "Always On"
    EXPECT_EQ(master.Read(1005, 2), (std::vector<std::uint16_t>{0x05, 0x22}));
    ASSERT_TRUE(master.Write(4002, 0x01));  // input 0 manual, forced off
    ASSERT_TRUE(master.Write(4000, 0x02));  // output 1 manual, forced off
    EXPECT_EQ(master.Read(1005, 2), (std::vector<std::uint16_t>{0x04, 0x20}));
    EXPECT_EQ(ask("get 4002"), "OK 1");
    EXPECT_EQ(ask("release"), "OK");
    EXPECT_EQ(master.ReadOne(1006), 0x00);
}

// Scripts and tests read these replies word for word.
TEST(Control, RepliesToWrongUseWordForWord)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    // The same usage text answers every malformed fault command below.
    const std::string faultUsage =
        "ERR usage: fault KIND [N]; fault late-reply N MS; KIND: no-reply bad-checksum "
        "half-frame late-reply garbage-before exception-reply wrong-slave none";
    const std::string commands =
        "set set32 get get32 release servo alarm warning reset fault unplug replug writes "
        "clearwrites requests status path help";
    // Each line is followed by its exact reply. Out-of-range numbers get the usage text: register
    // 0, 65536 for a 16-bit value, 2^32 for a 32-bit one, bit 32, a fault count of 0. "servo on"
    // is refused while an alarm is set. Extra words make release and status unknown commands,
    // while "help" ignores them.
    const std::pair<const char*, std::string> dialogue[] = {
        {"", "ERR empty command"},
        {"set 1038", "ERR usage: set REG VALUE"},
        {"set 0 1", "ERR usage: set REG VALUE"},
        {"set 1038 65536", "ERR usage: set REG VALUE"},
        {"set32 2617 0x100000000", "ERR usage: set32 REG VALUE"},
        {"get", "ERR usage: get REG"},
        {"get32 65536", "ERR usage: get32 REG"},
        {"servo maybe", "ERR usage: servo on|off"},
        {"alarm 32", "ERR usage: alarm BIT (0..31)"},
        {"warning -1", "ERR usage: warning BIT (0..31)"},
        {"alarm 2", "OK"},
        {"servo on", "ERR alarm active: reset first"},
        {"reset", "OK"},
        {"fault", faultUsage},
        {"fault no-reply 0", faultUsage},
        {"fault late-reply 1 600001", faultUsage},
        {"fault no-reply 2", "OK"},
        {"fault clear", "OK"},
        {"status", "OK servo off plugged faults 0 requests 0"},
        {"release now", "ERR unknown command: release now"},
        {"status please", "ERR unknown command: status please"},
        {"frobnicate 1", "ERR unknown command: frobnicate 1"},
        {"help", "OK " + commands},
        {"help me", "OK " + commands},
    };
    for (const auto& [line, reply] : dialogue)
        EXPECT_EQ(sim::ExecuteControlCommand(drive, line), reply) << line;
}

// Runs the program with its stdout on a pipe.
class Program {
public:
    explicit Program(std::vector<std::string> args)
    {
        int fds[2];
        // If the pipe cannot be made, no process starts: pid and out stay -1.
        if (pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child gets the pipe's write end as its stdout; dup2 leaves the new descriptor
        // without close-on-exec, so it survives the exec while the original pipe ends do not.
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // The program path is also argv[0].
        args.insert(args.begin(), RIDAROVI_DRIVE_SIM);
        std::vector<char*> argv;
        // argv points into the strings in args, which outlive the spawn call.
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, RIDAROVI_DRIVE_SIM, &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops its write end, so reads see end of file once the child exits.
        close(fds[1]);
        out = fds[0];
    }
    ~Program()
    {
        // Kills and reaps a child still running; after Wait, pid is -1 and this step is skipped.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
    }
    // Reads stdout until `text` shows up or the deadline passes.
    bool WaitFor(const std::string& text, int timeoutMs = 5000)
    {
        // One deadline covers all reads, so many small chunks cannot stretch the total wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buf[512];
        // Output accumulates across calls, so text that arrived in an earlier read is found at
        // once.
        while (output.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return false;
            const ssize_t n = read(out, buf, sizeof buf);
            // End of file or a read error ends the wait unsuccessfully.
            if (n <= 0)
                return false;
            output.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
    int Wait()
    {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // Returns the exit status, or -1 if the process ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    pid_t pid = -1;
    int out = -1;
    std::string output;
};

TEST(Program, HelpDocumentsEveryOptionAndCommand)
{
    Program program({"--help"});
    // Reads output until the help command's line appears, which the test takes as the whole help
    // text having arrived.
    program.WaitFor("\n  help ");
    EXPECT_EQ(program.Wait(), 0);
    for (const char* word :
         {"--link",     "--eeprom", "--signature", "--silent", "--wire-timing", "--late-ms", "--control", "--servo-on",
          "--verbose",  "--help",   "set REG",     "set32",    "get REG",       "servo",     "alarm",     "warning",
          "fault KIND", "unplug",   "replug",      "writes",   "clearwrites",   "requests"})
        EXPECT_NE(program.output.find(word), std::string::npos) << word;
    Program wrong({"--bogus"});
    // An unknown option makes the program exit with status 2.
    EXPECT_EQ(wrong.Wait(), 2);
}

TEST(Program, ServesOnItsLinkAndStopsOnSigterm)
{
    TempDir dir;
    const std::string link = dir / "ttyDRIVE", socket = dir / "ctl.sock", eeprom = dir / "eeprom.txt";
    Program program({"--link", link, "--control", socket, "--eeprom", eeprom, "--signature", "0x1234"});
    // The program prints "ready" once its link and control socket are up; output so far is shown
    // if it never comes.
    ASSERT_TRUE(program.WaitFor("ready\n")) << program.output;
    {
        Master master(link);
        ASSERT_TRUE(master.Connected());
        // The signature given as 0x1234 reads back as 4660 from register 10.
        EXPECT_EQ(master.ReadOne(10), 4660);
        ControlClient client(socket);
        EXPECT_EQ(client.Ask("servo on"), "OK");
        EXPECT_EQ(master.ReadOne(1001), 101);
        ASSERT_TRUE(master.Write(10002, 0x5A0F));
        // 0x5A0F is logged in decimal as 23055.
        EXPECT_EQ(client.Ask("writes"), "OK 1 6:10002:23055");
    }
    // The EEPROM file is checked before the program is stopped.
    EXPECT_TRUE(std::filesystem::exists(eeprom));
    kill(program.pid, SIGTERM);
    // On SIGTERM the program exits with status 0 and removes both its link and its control socket.
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_FALSE(simtest::IsLink(link));
    EXPECT_FALSE(std::filesystem::exists(socket));
}

}  // namespace
