/*
 * Serves the simulator's control commands over a UNIX stream socket. Start checks the path,
 * replaces a stale socket file, opens a non-blocking listener and an eventfd, then runs Serve on
 * its own thread. Serve polls the eventfd, the listener and each client; Feed splits a client's
 * bytes into lines, runs each through ExecuteControlCommand and sends back the reply with a
 * newline. Stop sets the stopping flag, wakes the poll through the eventfd, joins the thread,
 * closes both descriptors and removes the socket file. A listenFd of 0 or more marks a running
 * server for Start and Stop.
 */
#include "sim/ControlChannel.h"

#include <atomic>
#include <cerrno>
#include <cstring>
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
    // Closes whichever descriptors exist and resets both to -1, so Stop and a later Start see a
    // server that is not running.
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
    // sun_path must hold the path and its terminating NUL: with a 108-byte sun_path the longest
    // path is 107 characters.
    if (impl->path.empty() || impl->path.size() >= sizeof addr.sun_path)
        return fail("control socket path empty or longer than " + std::to_string(sizeof addr.sun_path - 1));
    std::memcpy(addr.sun_path, impl->path.c_str(), impl->path.size() + 1);
    struct stat st {};
    // lstat does not follow links, so only an actual socket file at the path is removed; anything
    // else is refused.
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
    // bind has already created the socket file, and fail does not remove it.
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
    // Serve polls with no timeout; making the eventfd readable is what wakes it to see the
    // stopping flag.
    [[maybe_unused]] ssize_t n = write(impl->wakeFd, &one, sizeof one);
    // Joined before the descriptors are closed, so the thread never polls a closed descriptor.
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
    // A read of 0 means the client closed; any error other than EAGAIN or EINTR also drops it.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (got < 0)
        return true;
    client.pending.append(buf, static_cast<std::size_t>(got));
    std::size_t eol;
    // One read can carry several lines; a tail without a newline stays pending for the next read.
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
            // MSG_NOSIGNAL makes a send to a closed client fail with EPIPE instead of raising
            // SIGPIPE.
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
    // Checked after complete lines are taken out: with 1024-byte reads and no newline, 4096
    // pending bytes are kept, and the fifth read makes 5120 and drops the client.
    if (client.pending.size() > 4096)
        return false;  // no line end in sight: not a control client
    return true;
}

void ControlServer::Impl::Serve()
{
    std::vector<Client> clients;
    while (!stopping) {
        // Rebuilt on every pass: index 0 is the eventfd, 1 the listener, and from 2 on the clients
        // in the order of the vector.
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
            // A client accepted here has no poll entry on this pass; the check on k below keeps it
            // without reading.
            const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd >= 0)
                clients.push_back({fd, {}});
        }
        // i walks the clients and k their poll entries; k advances on every pass but i only when a
        // client is kept. With clients A, B and C at entries 2, 3 and 4, dropping A moves B to
        // index 0, and B is still checked against entry 3.
        for (std::size_t i = 0, k = 2; i < clients.size(); ++k) {
            bool keep = true;
            // Any event, a hang-up or error included, leads to a read that returns 0 or fails and
            // drops the client.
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
