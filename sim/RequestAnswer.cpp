/*
 * Checks one request's function, length, count and address range in that order, and answers either
 * a MODBUS exception or a reply served by the DriveModel, always as slave 1, using the rtu frame
 * helpers. Request addresses are zero-based and reach the model plus one, while a write reply
 * echoes the address as received. A write is added to `writes` only after the model accepts it.
 */
#include "sim/RequestAnswer.h"

#include "sim/RtuFrame.h"

namespace sim {

namespace {

constexpr std::uint8_t Slave = 1;
constexpr std::size_t CrcSize = 2;
constexpr std::size_t HeaderSize = 6;  // slave, function, address, count or value

// Big-endian word. The caller must already know that `at + 1` lies inside the frame.
std::uint16_t WordAt(const std::uint8_t* frame, std::size_t at)
{
    return static_cast<std::uint16_t>(frame[at] << 8 | frame[at + 1]);
}

}  // namespace

std::vector<std::uint8_t> AnswerRequest(DriveModel& model, const std::uint8_t* frame, std::size_t size,
                                        DriveModel::Clock::time_point now, bool deviceFailure,
                                        std::vector<WriteRecord>& writes, std::string* error)
{
    // A frame shorter than two bytes gets function 0, which fails the check below and answers
    // illegal function.
    const std::uint8_t function = size >= 2 ? frame[1] : 0;
    const auto exception = [function](std::uint8_t code) { return rtu::ExceptionReply(Slave, function, code); };
    if (function != rtu::FnReadHolding && function != rtu::FnReadInput && function != rtu::FnWriteSingle &&
        function != rtu::FnWriteMultiple)
        return exception(rtu::ExIllegalFunction);
    // Eight bytes (six header bytes plus CRC) is the shortest frame of any accepted function. A
    // 5-byte function 3 frame answers illegal value.
    if (size < HeaderSize + CrcSize)
        return exception(rtu::ExIllegalValue);

    const std::uint16_t address = WordAt(frame, 2);
    const std::uint16_t value = WordAt(frame, 4);  // count or value
    // Computed in 32 bits so it cannot wrap. Address 65500 with count 36 gives 65536 and is
    // accepted; with count 37 it gives 65537 and is refused.
    const std::uint32_t end = static_cast<std::uint32_t>(address) + value;
    switch (function) {
    case rtu::FnReadHolding:
    case rtu::FnReadInput:
        if (value < 1 || value > 125)
            return exception(rtu::ExIllegalValue);
        if (end > 65536)
            return exception(rtu::ExIllegalAddress);
        // Failure is checked after validation, so a malformed request still answers 02 or 03 while
        // the fault is on.
        if (deviceFailure)
            return exception(rtu::ExDeviceFailure);
        // The model's register numbers are one-based: address 0 reads model register 1.
        return rtu::ReadReply(Slave, function, model.ServeRead(address + 1u, value, now));
    case rtu::FnWriteSingle:
        if (deviceFailure)
            return exception(rtu::ExDeviceFailure);
        if (!model.ApplyWrite(address + 1u, {value}, now, error))
            return exception(rtu::ExDeviceFailure);
        writes.push_back({rtu::FnWriteSingle, static_cast<std::uint16_t>(address + 1u), {value}});
        return rtu::WriteReply(Slave, rtu::FnWriteSingle, address, value);
    default: {  // FnWriteMultiple
        const std::size_t bytes = size > HeaderSize ? frame[HeaderSize] : 0;
        // Count 2 needs byte count 4 and a frame of exactly 6 + 1 + 4 + 2 = 13 bytes.
        if (value < 1 || value > 123 || bytes != 2u * value || size != HeaderSize + 1 + bytes + CrcSize)
            return exception(rtu::ExIllegalValue);
        if (end > 65536)
            return exception(rtu::ExIllegalAddress);
        if (deviceFailure)
            return exception(rtu::ExDeviceFailure);
        std::vector<std::uint16_t> words;
        for (std::size_t i = 0; i < value; ++i)
            words.push_back(WordAt(frame, HeaderSize + 1 + 2 * i));
        if (!model.ApplyWrite(address + 1u, words, now, error))
            return exception(rtu::ExDeviceFailure);
        writes.push_back({rtu::FnWriteMultiple, static_cast<std::uint16_t>(address + 1u), words});
        // The reply carries the register count, not the data.
        return rtu::WriteReply(Slave, rtu::FnWriteMultiple, address, value);
    }
    }
}

}  // namespace sim
