/*
 * Holds a decoded image of every register address and a matching write buffer. InitRegisterImage
 * copies each descriptor's name, unit, type, width, access and scaling into both tables.
 * DecodeRegister turns the raw words read from the drive into an unsigned, signed or real value
 * multiplied by the scale. EncodedValue runs the other way on the write buffer: it divides by the
 * scale, rounds, and refuses a value the register cannot hold. StoreEncoded then splits the result
 * into raw write words. GetValue, DisplayValue, ValueText and RegisterValueFileText give decoded
 * values back as numbers or text.
 */
#include "comm/RegisterImage.h"

#include "core/ValueTexts.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Only the low 16 bits select an entry, so 0x10005 and 5 share one, and reg + 1 for 65535 wraps to
// 0.
constexpr std::uint32_t Index(std::uint32_t reg)
{
    return reg & 0xFFFFu;
}

// NaN fails the first comparison and becomes 0. Otherwise values are clamped and then truncated
// toward zero: 3e9 gives 2147483647, and -1.7 gives -1.
std::int32_t TruncateToInt32(double value)
{
    // Saturate instead of invoking undefined behaviour for values out of range.
    if (!(value > std::numeric_limits<std::int32_t>::min()))
        return value != value ? 0 : std::numeric_limits<std::int32_t>::min();
    if (!(value < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Rounds a quotient to the nearest integer, halves away from zero. The
// division runs in extended precision so that 2.25 / 0.1 stays just below
// 22.5 and gives 22, as the drive's own tooling always did.
long double RoundQuotient(long double quotient)
{
    // Halves move away from zero: 22.5 gives 23, and -22.5 gives -23.
    return quotient >= 0 ? std::trunc(quotient + 0.5L) : std::trunc(quotient - 0.5L);
}

// The raw values a register can hold: unsigned registers count from zero,
// signed and real ones are two's complement, over one word or two.
bool FitsRegister(long double raw, const RegisterEntry& e)
{
    // Any Is32Bit value other than 1 is checked against the one-word range. For example, 40000
    // fits an unsigned one-word register but not a signed one.
    const bool wide = e.Is32Bit == 1;
    if (e.Type == TypeUnsigned)
        return raw >= 0.0L && raw <= (wide ? 4294967295.0L : 65535.0L);
    return raw >= (wide ? -2147483648.0L : -32768.0L) && raw <= (wide ? 2147483647.0L : 32767.0L);
}

QString BitPattern(std::uint32_t value)
{
    // Shows the low eight bits, most significant first: 5 becomes "(b)-00000101".
    QString text = QStringLiteral("(b)-");
    for (int bit = 7; bit >= 0; --bit)
        text += (value >> bit) & 1u ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

QString HallText(std::uint32_t value)
{
    // Bit 2 shows as C, bit 1 as B and bit 0 as A, with '_' for a clear bit: 5 becomes "C_A".
    QString text;
    text += value & 4u ? QLatin1Char('C') : QLatin1Char('_');
    text += value & 2u ? QLatin1Char('B') : QLatin1Char('_');
    text += value & 1u ? QLatin1Char('A') : QLatin1Char('_');
    return text;
}

}  // namespace

// The trailing () zero-fills both raw word arrays; the entries are filled in by InitRegisterImage.
TRegisterImage::TRegisterImage()
    : RawRegisters(new std::uint16_t[RegisterSpace]()),
      RawWriteRegisters(new std::uint16_t[RegisterSpace]()),
      RegisterImage(new RegisterEntry[RegisterSpace]),
      WriteBuffer(new RegisterEntry[RegisterSpace])
{
    InitRegisterImage();
}

TRegisterImage::~TRegisterImage() = default;

void TRegisterImage::InitRegisterImage()
{
    for (int i = 0; i < RegisterSpace; ++i) {
        RegisterImage[i] = RegisterEntry{};
        WriteBuffer[i] = RegisterEntry{};
    }
    // The descriptor list ends with an entry whose Access is AccessUndefined; the loop depends on
    // that terminator.
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d) {
        RegisterEntry entry;
        entry.Name = d->Name;
        entry.Unit = d->Unit;
        entry.Type = d->Type;
        entry.Is32Bit = d->Is32Bit;
        entry.Access = d->Access;
        entry.Scaled = d->Scaled;
        entry.Scale = d->Scale;
        entry.Chartable = d->Chartable;
        entry.ChartMin = d->ChartMin;
        entry.ChartMax = d->ChartMax;
        RegisterImage[Index(d->Register)] = entry;
        WriteBuffer[Index(d->Register)] = entry;
        // Marks the second word of a 32-bit register as its high word in both tables, rather than
        // leaving that address undefined.
        if (d->Is32Bit == 1) {
            RegisterImage[Index(d->Register + 1)].Access = AccessHighWord;
            WriteBuffer[Index(d->Register + 1)].Access = AccessHighWord;
        }
    }
}

bool TRegisterImage::DecodeRegister(std::uint32_t reg)
{
    RegisterEntry& e = RegisterImage[Index(reg)];
    if (e.Access == AccessUndefined)
        return false;

    std::uint32_t raw = 0;
    if (e.Is32Bit == 0) {
        raw = RawRegisters[Index(reg)];
    } else if (e.Is32Bit == 1) {
        // The high word sits at reg + 1. For example, 0x0001 there and 0x86A0 at reg give 100000.
        raw = (static_cast<std::uint32_t>(RawRegisters[Index(reg + 1)]) << 16) | RawRegisters[Index(reg)];
    } else {
        e.UValue = 0;
        e.IValue = 0;
        e.RValue = 0.0;
        return false;
    }
    // A one-word value is sign-extended from 16 bits, so 0xFFFF becomes -1.
    const std::int32_t signedRaw =
        e.Is32Bit == 1 ? static_cast<std::int32_t>(raw) : static_cast<std::int16_t>(static_cast<std::uint16_t>(raw));

    e.UValue = 0;
    e.IValue = 0;
    e.RValue = 0.0;
    switch (e.Type) {
    case TypeUnsigned:
        // Scaled integer types truncate toward zero. For example, raw 25 with scale 0.1 gives 2 as
        // unsigned, and raw -25 gives -2 as signed, while a real keeps -2.5.
        e.UValue = e.Scaled ? static_cast<std::uint32_t>(std::trunc(raw * e.Scale)) : raw;
        return true;
    case TypeSigned:
        e.IValue = e.Scaled ? TruncateToInt32(signedRaw * e.Scale) : signedRaw;
        return true;
    case TypeReal:
        e.RValue = e.Scaled ? signedRaw * e.Scale : signedRaw;
        return true;
    default:
        return false;
    }
}

// Only read-write entries of the write buffer are encoded. For all other entries, nothing is
// produced.
std::optional<std::uint32_t> TRegisterImage::EncodedValue(std::uint32_t reg) const
{
    const RegisterEntry& e = WriteBuffer[Index(reg)];
    if (e.Access != AccessReadWrite)
        return std::nullopt;

    long double raw = 0.0L;
    switch (e.Type) {
    case TypeUnsigned:
        // For example, 3 with scale 0.1 gives raw 30.
        raw = e.Scaled ? RoundQuotient(static_cast<long double>(e.UValue) / e.Scale) : e.UValue;
        break;
    case TypeSigned:
        raw = e.Scaled ? RoundQuotient(static_cast<long double>(e.IValue) / e.Scale) : e.IValue;
        break;
    case TypeReal:
        raw =
            RoundQuotient(e.Scaled ? static_cast<long double>(e.RValue) / e.Scale : static_cast<long double>(e.RValue));
        break;
    default:
        return std::nullopt;
    }
    // Kept to its low bits, a value that does not fit would reach the drive
    // as a different value (400 A as -255.36 A). Not a number fits nothing.
    if (!FitsRegister(raw, e))
        return std::nullopt;
    // A negative raw value goes through int64 to keep its two's complement bits: -1 becomes
    // 0xFFFFFFFF, and a one-word register keeps only 0xFFFF of it.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(raw));
}

// The low word goes to reg. The high word goes to reg + 1 only for a 32-bit entry: 100000 becomes
// 0x86A0 and 0x0001.
void TRegisterImage::StoreEncoded(std::uint32_t reg, std::uint32_t raw)
{
    RawWriteRegisters[Index(reg)] = static_cast<std::uint16_t>(raw & 0xFFFFu);
    if (WriteBuffer[Index(reg)].Is32Bit == 1)
        RawWriteRegisters[Index(reg + 1)] = static_cast<std::uint16_t>(raw >> 16);
}

// When the value does not encode, the raw write words are left as they were.
bool TRegisterImage::EncodeRegister(std::uint32_t reg)
{
    const std::optional<std::uint32_t> raw = EncodedValue(reg);
    if (!raw)
        return false;
    StoreEncoded(reg, *raw);
    return true;
}

// Signed values come back as their bits, so -1 reads as 4294967295. Reals are truncated toward
// zero and clamped to the int32 range first.
bool TRegisterImage::GetValue(std::uint32_t reg, std::uint32_t& value) const
{
    const RegisterEntry& e = RegisterImage[Index(reg)];
    switch (e.Type) {
    case TypeUnsigned:
        value = e.UValue;
        return true;
    case TypeSigned:
        value = static_cast<std::uint32_t>(e.IValue);
        return true;
    case TypeReal:
        value = static_cast<std::uint32_t>(TruncateToInt32(e.RValue));
        return true;
    default:
        value = 0;
        return false;
    }
}

// Reinterprets the same bits that the unsigned overload returns, so a signed -1 comes back as -1.
bool TRegisterImage::GetValue(std::uint32_t reg, std::int32_t& value) const
{
    std::uint32_t bits = 0;
    const bool ok = GetValue(reg, bits);
    value = static_cast<std::int32_t>(bits);
    return ok;
}

bool TRegisterImage::GetValue(std::uint32_t reg, double& value) const
{
    const RegisterEntry& e = RegisterImage[Index(reg)];
    switch (e.Type) {
    case TypeUnsigned:
        value = e.UValue;
        return true;
    case TypeSigned:
        value = e.IValue;
        return true;
    case TypeReal:
        value = e.RValue;
        return true;
    default:
        value = 0.0;
        return false;
    }
}

namespace {

// Registers whose value reads as a code or pattern rather than a quantity;
// they carry no unit.
bool IsCodedRegister(std::int32_t reg)
{
    switch (reg) {
    case RegFirmwareVersion:
    case RegDriveStatus:
    case RegAlarmFlags:
    case RegDigitalInputs:
    case RegDigitalOutputs:
    case RegHallSensorsState:
        return true;
    default:
        return false;
    }
}

bool IsKnownType(std::int32_t type)
{
    return type == TypeUnsigned || type == TypeSigned || type == TypeReal;
}

}  // namespace

QString TRegisterImage::DisplayValue(std::int32_t reg) const
{
    return DisplayValueOf(reg, RegisterImage[Index(static_cast<std::uint32_t>(reg))]);
}

// Coded registers are formatted by register first. Firmware 0x0123 shows as "1.23": the high byte,
// then two four-bit digits. Every other register is formatted by its type, with reals shown to two
// decimals.
QString DisplayValueOf(std::int32_t reg, const RegisterEntry& e)
{
    switch (reg) {
    case RegFirmwareVersion:
        return QString::asprintf("%u.%u%u", e.UValue >> 8, (e.UValue >> 4) & 0xFu, e.UValue & 0xFu);
    case RegDriveStatus: {
        QString text;
        StatusText(static_cast<std::int32_t>(e.UValue), text);
        return text;
    }
    case RegAlarmFlags:
        return QString::asprintf("0x%04X", e.UValue);
    case RegDigitalInputs:
    case RegDigitalOutputs:
        return BitPattern(e.UValue);
    case RegHallSensorsState:
        return HallText(e.UValue);
    default:
        break;
    }
    switch (e.Type) {
    case TypeUnsigned:
        return QString::number(e.UValue);
    case TypeSigned:
        return QString::number(e.IValue);
    case TypeReal:
        return QString::asprintf("%.2f", e.RValue);
    default:
        return QStringLiteral("-dt?-");
    }
}

// Appends the unit only to quantities of a known type. It returns true in every case.
bool TRegisterImage::ValueText(std::int32_t reg, QString& text) const
{
    text = DisplayValue(reg);
    const RegisterEntry& e = RegisterImage[Index(static_cast<std::uint32_t>(reg))];
    if (!IsCodedRegister(reg) && IsKnownType(e.Type))
        text += QLatin1Char(' ') + QString::fromLatin1(e.Unit);
    return true;
}

// Writes up to 15 significant digits, turns "-0" into "0", and puts the given separator in place
// of the decimal point: 2.5 with ',' becomes "2,5".
QString RegisterValueFileText(const RegisterEntry& entry, QChar decimalSeparator)
{
    switch (entry.Type) {
    case TypeUnsigned:
        return QString::number(entry.UValue);
    case TypeSigned:
        return QString::number(entry.IValue);
    case TypeReal: {
        QString text = QString::asprintf("%.15g", entry.RValue);
        if (text == QLatin1String("-0"))
            text = QStringLiteral("0");
        return text.replace(QLatin1Char('.'), decimalSeparator);
    }
    default:
        return QStringLiteral("--UNKNOWN_DT--");
    }
}

// High words and undefined addresses are excluded, so a 32-bit register is counted once, at its
// low word.
bool HasOwnValue(std::int32_t access)
{
    return access == AccessReadOnly || access == AccessReadWrite;
}

// Collects the monitor range in ascending register order.
std::vector<std::uint32_t> MonitorValueRegisters()
{
    std::vector<std::uint32_t> registers;
    for (std::uint32_t reg = MonitorFirstRegister; reg <= MonitorLastRegister; ++reg) {
        const RegisterDescriptor* descriptor = RegisterMap::Find(reg);
        if (descriptor != nullptr && HasOwnValue(descriptor->Access))
            registers.push_back(reg);
    }
    return registers;
}
