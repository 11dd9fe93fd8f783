#include "sim/ControlChannel.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace sim {

namespace {

// Decimal (optionally negative) or 0x hexadecimal; nothing else.
bool ParseNumber(const std::string& text, long long minimum, long long maximum, long long* out)
{
    if (text.empty())
        return false;
    std::size_t pos = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        pos = 1;
    }
    int base = 10;
    if (text.size() > pos + 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size())
        return false;
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        if (value > (1LL << 40))
            return false;
    }
    if (negative)
        value = -value;
    if (value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

bool ParseRegister(const std::string& text, std::uint16_t* reg)
{
    long long v;
    if (!ParseNumber(text, 1, 65535, &v))
        return false;
    *reg = static_cast<std::uint16_t>(v);
    return true;
}

}  // namespace

const char* ControlCommandHelp()
{
    return "  set REG VALUE      store a 16-bit word (decimal, -32768..65535, or 0x hex); a measured\n"
           "                     register (1008-1010, 1015-1045) keeps it until \"release\"; 1006 and\n"
           "                     1007 take it as the input pin and output levels until \"release\",\n"
           "                     under the states forced through 4000-4003\n"
           "  set32 REG VALUE    store a 32-bit value, low word at REG\n"
           "  get REG            -> OK WORD\n"
           "  get32 REG          -> OK UNSIGNED SIGNED\n"
           "  release            measured registers and IO levels are computed again\n"
           "  servo on|off       status 101 and a moving motor, or 100 at rest\n"
           "  alarm BIT          raise alarm bit 0..31 of 1002 (status 800, servo off)\n"
           "  warning BIT        raise warning bit 0..31 of 1004\n"
           "  reset              alarm reset, as a write of 1 to register 10001\n"
           "  fault KIND [N]     the next N requests (default 1) suffer KIND: no-reply, bad-checksum,\n"
           "                     half-frame, late-reply, garbage-before, exception-reply, wrong-slave;\n"
           "                     \"fault none\" clears the queued faults\n"
           "  fault late-reply N MS   the next N requests are answered MS milliseconds late\n"
           "  unplug             the device disappears (pty closed, link removed)\n"
           "  replug             it comes back on the same link path\n"
           "  writes             -> OK COUNT FN:REG:WORD[,WORD] ... (every accepted write, in order)\n"
           "  clearwrites        forget the recorded writes\n"
           "  requests           -> OK COUNT (requests received, faulty ones included)\n"
           "  status             -> OK servo on|off plugged|unplugged faults N requests N\n"
           "  path               -> OK DEVICE-PATH\n"
           "  help               -> OK followed by the command names\n";
}

std::string ExecuteControlCommand(DriveSimulator& sim, const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> args;
    for (std::string word; in >> word;)
        args.push_back(word);
    if (args.empty())
        return "ERR empty command";
    const std::string& cmd = args[0];
    const std::size_t n = args.size();
    std::uint16_t reg = 0;
    long long value = 0;

    if (cmd == "set" || cmd == "set32") {
        const bool wide = cmd == "set32";
        if (n != 3 || !ParseRegister(args[1], &reg) ||
            !ParseNumber(args[2], wide ? -2147483648LL : -32768, wide ? 0xFFFFFFFFLL : 0xFFFF, &value))
            return "ERR usage: " + cmd + " REG VALUE";
        if (wide)
            sim.SetRegister32(reg, static_cast<std::uint32_t>(value));
        else
            sim.SetRegister(reg, static_cast<std::uint16_t>(value));
        return "OK";
    }
    if (cmd == "get" || cmd == "get32") {
        if (n != 2 || !ParseRegister(args[1], &reg))
            return "ERR usage: " + cmd + " REG";
        if (cmd == "get")
            return "OK " + std::to_string(sim.Register(reg));
        const std::uint32_t v = sim.Register32(reg);
        return "OK " + std::to_string(v) + " " + std::to_string(static_cast<std::int32_t>(v));
    }
    if (cmd == "release" && n == 1) {
        sim.ReleaseRegisters();
        return "OK";
    }
    if (cmd == "servo") {
        if (n != 2 || (args[1] != "on" && args[1] != "off"))
            return "ERR usage: servo on|off";
        sim.SetServoOn(args[1] == "on");
        if (args[1] == "on" && !sim.ServoOn())
            return "ERR alarm active: reset first";
        return "OK";
    }
    if (cmd == "alarm" || cmd == "warning") {
        if (n != 2 || !ParseNumber(args[1], 0, 31, &value))
            return "ERR usage: " + cmd + " BIT (0..31)";
        if (cmd == "alarm")
            sim.RaiseAlarm(static_cast<int>(value));
        else
            sim.RaiseWarning(static_cast<int>(value));
        return "OK";
    }
    if (cmd == "reset" && n == 1) {
        sim.ResetAlarm();
        return "OK";
    }
    if (cmd == "fault") {
        if (n == 2 && (args[1] == "none" || args[1] == "clear")) {
            sim.ClearFaults();
            return "OK";
        }
        FaultKind kind;
        value = 1;
        long long delay = 0;
        const bool parsed = n >= 2 && n <= 4 && ParseFaultKind(args[1], &kind) &&
                            (n < 3 || ParseNumber(args[2], 1, 1000000, &value)) &&
                            (n < 4 || (kind == FaultKind::LateReply && ParseNumber(args[3], 0, 600000, &delay)));
        if (!parsed)
            return "ERR usage: fault KIND [N]; fault late-reply N MS; KIND: no-reply bad-checksum half-frame "
                   "late-reply garbage-before exception-reply wrong-slave none";
        if (n == 4)
            sim.InjectLateReply(static_cast<int>(delay), static_cast<int>(value));
        else
            sim.InjectFault(kind, static_cast<int>(value));
        return "OK";
    }
    if (cmd == "unplug" && n == 1) {
        sim.Unplug();
        return "OK";
    }
    if (cmd == "replug" && n == 1)
        return sim.Replug() ? "OK " + sim.DevicePath() : "ERR replug failed";
    if (cmd == "writes" && n == 1) {
        const std::vector<WriteRecord> writes = sim.Writes();
        std::string reply = "OK " + std::to_string(writes.size());
        for (const WriteRecord& w : writes) {
            reply += " " + std::to_string(w.function) + ":" + std::to_string(w.reg) + ":";
            for (std::size_t i = 0; i < w.words.size(); ++i) {
                if (i > 0)
                    reply += ',';
                reply += std::to_string(w.words[i]);
            }
        }
        return reply;
    }
    if (cmd == "clearwrites" && n == 1) {
        sim.ClearWrites();
        return "OK";
    }
    if (cmd == "requests" && n == 1)
        return "OK " + std::to_string(sim.RequestCount());
    if (cmd == "status" && n == 1)
        return std::string("OK servo ") + (sim.ServoOn() ? "on" : "off") + (sim.Plugged() ? " plugged" : " unplugged") +
               " faults " + std::to_string(sim.PendingFaults()) + " requests " + std::to_string(sim.RequestCount());
    if (cmd == "path" && n == 1)
        return "OK " + sim.DevicePath();
    if (cmd == "help")
        return "OK set set32 get get32 release servo alarm warning reset fault unplug replug writes clearwrites "
               "requests status path help";
    return "ERR unknown command: " + line;
}

struct ControlServer::Impl {
    DriveSimulator& sim;
    std::string path;
    int listenFd = -1;
    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};

    struct Client {
        int fd;
        std::string pending;
    };

    Impl(DriveSimulator& s, std::string p) : sim(s), path(std::move(p)) {}
    void Serve();
    bool Feed(Client& client);
};

ControlServer::ControlServer(DriveSimulator& sim, std::string socketPath)
    : impl(std::make_unique<Impl>(sim, std::move(socketPath)))
{}

ControlServer::~ControlServer()
{
    Stop();
}

bool ControlServer::Start(std::string* error)
{
    if (impl->listenFd >= 0)
        return true;
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what;
        if (impl->listenFd >= 0)
            close(impl->listenFd);
        if (impl->wakeFd >= 0)
            close(impl->wakeFd);
        impl->listenFd = impl->wakeFd = -1;
        return false;
    };
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (impl->path.empty() || impl->path.size() >= sizeof addr.sun_path)
        return fail("control socket path empty or longer than " + std::to_string(sizeof addr.sun_path - 1));
    std::memcpy(addr.sun_path, impl->path.c_str(), impl->path.size() + 1);
    struct stat st {};
    if (lstat(impl->path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return fail(impl->path + " exists and is not a socket");
        unlink(impl->path.c_str());  // left over from an earlier run
    }
    impl->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (impl->listenFd < 0)
        return fail(std::string("socket: ") + std::strerror(errno));
    if (bind(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(impl->listenFd, 8) != 0)
        return fail("cannot listen on " + impl->path + ": " + std::strerror(errno));
    impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->wakeFd < 0) {
        unlink(impl->path.c_str());
        return fail(std::string("eventfd: ") + std::strerror(errno));
    }
    impl->stopping = false;
    impl->thread = std::thread(&Impl::Serve, impl.get());
    return true;
}

void ControlServer::Stop()
{
    if (impl->listenFd < 0)
        return;
    impl->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(impl->wakeFd, &one, sizeof one);
    impl->thread.join();
    close(impl->listenFd);
    close(impl->wakeFd);
    impl->listenFd = impl->wakeFd = -1;
    unlink(impl->path.c_str());
}

bool ControlServer::Impl::Feed(Client& client)
{
    char buf[1024];
    const ssize_t got = read(client.fd, buf, sizeof buf);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (got < 0)
        return true;
    client.pending.append(buf, static_cast<std::size_t>(got));
    std::size_t eol;
    while ((eol = client.pending.find('\n')) != std::string::npos) {
        std::string line = client.pending.substr(0, eol);
        client.pending.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;  // blank lines get no reply
        const std::string reply = ExecuteControlCommand(sim, line) + "\n";
        // Replies are short; the client gets a second to take each one.
        std::size_t done = 0;
        while (done < reply.size()) {
            const ssize_t w = send(client.fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
            } else if (w < 0 && errno == EAGAIN) {
                pollfd p{client.fd, POLLOUT, 0};
                if (poll(&p, 1, 1000) <= 0)
                    return false;
            } else if (!(w < 0 && errno == EINTR)) {
                return false;
            }
        }
    }
    if (client.pending.size() > 4096)
        return false;  // no line end in sight: not a control client
    return true;
}

void ControlServer::Impl::Serve()
{
    std::vector<Client> clients;
    while (!stopping) {
        std::vector<pollfd> fds{{wakeFd, POLLIN, 0}, {listenFd, POLLIN, 0}};
        for (const Client& c : clients)
            fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN)
            break;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                clients.push_back({fd, {}});
        }
        for (std::size_t i = 0, k = 2; i < clients.size(); ++k) {
            bool keep = true;
            if (k < fds.size() && fds[k].revents != 0)
                keep = Feed(clients[i]);
            if (keep) {
                ++i;
            } else {
                close(clients[i].fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    for (const Client& c : clients)
        close(c.fd);
}

}  // namespace sim
