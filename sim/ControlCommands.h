// The simulator's control commands: one text line in, one reply line out
// ("OK ..." or "ERR ..."), whether the line came through the control socket
// or from a test in the same process.
#pragma once

#include "sim/DriveSimulator.h"

#include <string>

namespace sim {

// Runs one command line (without its newline) and returns the reply line
// (without newline).
std::string ExecuteControlCommand(DriveSimulator& sim, const std::string& line);

// The commands, their arguments and what they do, as --help shows them.
std::string ControlCommandHelp();

}  // namespace sim
