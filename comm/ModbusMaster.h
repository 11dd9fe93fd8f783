// MODBUS-RTU master on a serial port. The only code that talks to the serial
// library; every call returns 0 on success and non-zero on failure.
#pragma once

#include "LinkStatistics.h"

#include <cstdint>

struct MBMLink;
using MBMHandle = MBMLink*;  // nullptr stands for an absent link

constexpr int MBM_MODE_RTU = 0;
constexpr int MBM_PARITY_EVEN = 2;

int eMBMSerialInit(MBMHandle* handle, int mode, std::uint8_t port, std::int32_t baudRate, int parity);
int eMBMReadHoldingRegisters(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint8_t count,
                             std::uint16_t* words);
int eMBMWriteSingleRegister(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint16_t value);
int eMBMWriteMultipleRegisters(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint16_t count,
                               const std::uint16_t* words);
int eMBMGetStatistics(MBMHandle handle, LinkStatistics* statistics);
int eMBMResetStatistics(MBMHandle handle);
int eMBMClose(MBMHandle handle);
