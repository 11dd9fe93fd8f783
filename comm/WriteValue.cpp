#include "comm/WriteValue.h"

#include "comm/Thmodcomm.h"
#include "core/UserPrompts.h"

#include <cmath>
#include <limits>

namespace {

// The whole part of `value` as 64 bits, held at the limits; NaN gives 0.
std::int64_t WholePart(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double Limit = 9223372036854775807.0;
    if (value >= Limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -Limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

bool WriteValue(TThModComm& comm, std::uint16_t reg, double value)
{
    // A whole number keeps its low 32 bits, as a C conversion to the field would.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::uint64_t>(WholePart(value)));
    return comm.WriteRegister(reg, [&](RegisterEntry& entry) {
        switch (entry.Type) {
        case TypeUnsigned:
            entry.UValue = bits;
            break;
        case TypeSigned:
            entry.IValue = static_cast<std::int32_t>(bits);
            break;
        default:
            entry.RValue = value;
            break;
        }
    });
}

bool WriteValueOrTell(TThModComm& comm, std::uint16_t reg, double value)
{
    if (WriteValue(comm, reg, value))
        return true;
    ShowUserMessage(FailedWriteText(reg));
    return false;
}
