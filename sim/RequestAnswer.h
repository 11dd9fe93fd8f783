// What the simulated drive answers to one MODBUS-RTU request frame, apart
// from the line and the faults: reads are served from the register bank,
// writes stored and their commands run.
#pragma once

#include "sim/DriveModel.h"
#include "sim/DriveSimulator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// `frame` is the request as received (slave, function, data, CRC). The
// answer is a whole frame, CRC included; `deviceFailure` turns an executable
// request into exception 04 without executing it. An accepted write is added
// to `writes`; a command that failed (the EEPROM file) leaves its reason in
// `error` and answers exception 04. A request too short for its function
// answers exception 03.
std::vector<std::uint8_t> AnswerRequest(DriveModel& model, const std::uint8_t* frame, std::size_t size,
                                        DriveModel::Clock::time_point now, bool deviceFailure,
                                        std::vector<WriteRecord>& writes, std::string* error);

}  // namespace sim
