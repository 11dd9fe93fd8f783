// The simulator's control channel: its commands (ControlCommands.h) served on
// a UNIX stream socket for the ridarovi-drive-sim program.
#pragma once

#include "sim/ControlCommands.h"
#include "sim/DriveSimulator.h"

#include <memory>
#include <string>

namespace sim {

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
