// Which serial device stands behind each of the tool's port numbers (1 to 40).
#pragma once

#include <string>
#include <vector>

// Name of the variable that lists the devices by hand, one per port number,
// separated by ':' (';' on Windows); an empty entry leaves that number unused.
constexpr const char* SerialPortsVariable = "RIDAROVI_SERIAL_PORTS";

// The device opened for port `port` (1-based); empty when nothing is there.
std::string SerialPortDevice(int port);

// The machine's serial devices (full paths) in the order the port numbers
// follow when the variable is not set.
std::vector<std::string> MachineSerialDevices();

// Picks the serial device names out of a directory listing and orders them:
// USB adapters, then CDC-ACM devices, then on-board UARTs, each family in
// natural numeric order (ttyUSB2 before ttyUSB10).
std::vector<std::string> OrderSerialDevices(const std::vector<std::string>& names);
