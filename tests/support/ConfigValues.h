// A distinctive raw value for every register an upload writes, so a register
// that is skipped, swapped with another or written twice cannot go unnoticed.
#pragma once

#include "comm/RegisterImage.h"
#include "core/Ridaroviregisters.h"

#include <cstdint>
#include <vector>

struct ConfigValue {
    std::uint16_t reg;
    std::uint32_t raw;  // both words of a 32-bit register, low word at reg
    bool is32Bit;
};

inline std::vector<ConfigValue> DistinctiveConfigValues()
{
    std::vector<ConfigValue> values;
    int i = 0;
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (std::uint32_t reg = g.Start; reg < g.Start + g.Count; ++reg) {
            const RegisterDescriptor* d = RegisterMap::Find(reg);
            if (d == nullptr || d->Access != AccessReadWrite)
                continue;
            ++i;
            std::int32_t value = 0;
            switch (reg) {
            case 2201:
                value = 131077;
                break;  // needs the high word
            case 2301:
                value = -1234;
                break;  // -123.4 in the file
            case 2617:
                value = static_cast<std::int32_t>(3000000000u);
                break;  // above the signed range
            case 2801:
                value = -123456789;
                break;
            case 2109:
                value = -300;
                break;
            case 2110:
                value = 7;
                break;
            case 2111:
                value = -45;
                break;
            default:  // reals alternate in sign
                value = d->Type == TypeUnsigned ? 1000 + 97 * i : (i % 2 == 0 ? 1 : -1) * (100 + 37 * i);
                break;
            }
            const auto raw = static_cast<std::uint32_t>(value);
            values.push_back(
                {static_cast<std::uint16_t>(reg), d->Is32Bit == 1 ? raw : (raw & 0xFFFFu), d->Is32Bit == 1});
        }
    }
    return values;
}

// An image as the configuration group reads leave it: the distinctive values,
// the firmware version and the drive's 16 kHz PWM frequency.
inline void FillConfigImage(TRegisterImage& image, std::uint16_t firmwareVersion)
{
    for (const ConfigValue& v : DistinctiveConfigValues()) {
        image.RawRegisters[v.reg] = static_cast<std::uint16_t>(v.raw & 0xFFFFu);
        if (v.is32Bit)
            image.RawRegisters[v.reg + 1] = static_cast<std::uint16_t>(v.raw >> 16);
    }
    image.RawRegisters[RegFirmwareVersion] = firmwareVersion;
    image.RawRegisters[2508] = 16000;
    image.DecodeRegister(RegFirmwareVersion);
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (std::uint32_t reg = g.Start; reg < g.Start + g.Count; ++reg)
            image.DecodeRegister(reg);
    }
}
