// The simulator's control channel: one-line text commands, one reply line each
// ("OK ..." or "ERR ..."), served on a UNIX stream socket for the
// ridarovi-drive-sim program and callable in-process.
#pragma once

#include "sim/DriveSimulator.h"

#include <memory>
#include <string>

namespace sim {

// Runs one command line (without its newline) and returns the reply line
// (without newline).
std::string ExecuteControlCommand(DriveSimulator& sim, const std::string& line);

// The command list as shown by --help and the "help" command, one per line.
const char* ControlCommandHelp();

class ControlServer {
public:
    ControlServer(DriveSimulator& sim, std::string socketPath);
    ~ControlServer();  // stops and removes the socket file
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Listens on the socket path (an old socket file there is replaced) and
    // serves any number of clients on its own thread.
    bool Start(std::string* error = nullptr);
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace sim
