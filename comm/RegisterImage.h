// The drive's registers as the tool holds them: raw words last read, decoded
// values, values about to be written and the words prepared for writing, all
// indexed directly by register number.
#pragma once

#include "core/Ridaroviregisters.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct RegisterEntry {
    const char* Name = "";  // shared with the register map
    const char* Unit = "";
    std::int32_t Type = TypeUnsigned;
    std::int32_t Is32Bit = 0;
    std::int32_t Access = AccessUndefined;
    bool Scaled = false;
    double Scale = 0.0;
    bool Chartable = false;
    std::int32_t ChartMin = 0;
    std::int32_t ChartMax = 0;
    std::uint32_t UValue = 0;  // meaningful for TypeUnsigned
    std::int32_t IValue = 0;   // meaningful for TypeSigned
    double RValue = 0.0;       // meaningful for TypeReal, in engineering units
};

class TRegisterImage {
public:
    static constexpr int RegisterSpace = 65536;

    TRegisterImage();
    virtual ~TRegisterImage();
    TRegisterImage(const TRegisterImage&) = delete;
    TRegisterImage& operator=(const TRegisterImage&) = delete;

    // Rebuilds both entry arrays from the register map; upper words of 32-bit
    // registers become AccessHighWord entries.
    void InitRegisterImage();

    // RawRegisters -> RegisterImage entry. False for an undefined register.
    bool DecodeRegister(std::uint32_t reg);
    // WriteBuffer entry -> RawWriteRegisters. False, with the words left
    // alone, unless the register is writable and its value fits it.
    bool EncodeRegister(std::uint32_t reg);
    // The two steps of EncodeRegister. The raw value of the WriteBuffer entry
    // (both words of a 32-bit register), rounded by the conversion rules;
    // none when the register is not read-write, its type is unknown, or the
    // value does not fit the register's width and signedness.
    std::optional<std::uint32_t> EncodedValue(std::uint32_t reg) const;
    // Puts such a value into RawWriteRegisters.
    void StoreEncoded(std::uint32_t reg, std::uint32_t raw);

    bool GetValue(std::uint32_t reg, std::uint32_t& value) const;
    bool GetValue(std::uint32_t reg, std::int32_t& value) const;
    bool GetValue(std::uint32_t reg, double& value) const;

    // Display text of the register's current value in RegisterImage, unit included.
    bool ValueText(std::int32_t reg, QString& text) const;
    // The same text without the unit: a number with '.' as decimal point in
    // every locale, or the code text of a status, flag or pattern register.
    QString DisplayValue(std::int32_t reg) const;

    std::unique_ptr<std::uint16_t[]> RawRegisters;
    std::unique_ptr<std::uint16_t[]> RawWriteRegisters;
    std::unique_ptr<RegisterEntry[]> RegisterImage;
    std::unique_ptr<RegisterEntry[]> WriteBuffer;
};

// DisplayValue of `e` as the entry of `reg`: for a copy of an entry taken
// off the image (a recording formats its rows on a thread of its own).
QString DisplayValueOf(std::int32_t reg, const RegisterEntry& e);

// The Monitor group's registers that carry a value of their own (the upper
// words of 32-bit registers do not), in register order: the parameter
// monitor's rows and the columns of a recording of live values.
constexpr std::uint32_t MonitorFirstRegister = RegFirmwareVersion;
constexpr std::uint32_t MonitorLastRegister = RegEncoderErrors;
bool HasOwnValue(std::int32_t access);
std::vector<std::uint32_t> MonitorValueRegisters();

// The value of a register as a parameter file writes it: decimal integers, and
// reals in general form with at most 15 significant digits and the given
// decimal separator. "--UNKNOWN_DT--" for an entry of unknown type.
QString RegisterValueFileText(const RegisterEntry& entry, QChar decimalSeparator);
