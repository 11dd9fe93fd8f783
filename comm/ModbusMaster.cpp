#include "comm/ModbusMaster.h"

#include "comm/SerialPorts.h"
#include "core/Ridaroviregisters.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#ifdef _WIN32
#include <thread>
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Failure codes; callers only test for non-zero, the values help a debugger.
enum MasterError : int {
    ErrArgument = 1,
    ErrNoDevice = MBM_PORT_MISSING,
    ErrPortBusy = MBM_PORT_IN_USE,
    ErrOpen = 4,
    ErrLink = 5,  // the request could not be sent or the reply not read
    ErrTimeout = 6,
    ErrChecksum = 7,
    ErrException = MBM_DRIVE_REFUSED,
    ErrReply = 9,  // a reply that does not answer the request
    ErrDenied = MBM_PORT_DENIED,
};

constexpr int FunctionRead = MODBUS_FC_READ_HOLDING_REGISTERS;
constexpr int FunctionWriteOne = MODBUS_FC_WRITE_SINGLE_REGISTER;
constexpr int FunctionWriteMany = MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
constexpr std::uint8_t ExceptionFlag = 0x80;

std::uint8_t High(std::uint16_t word)
{
    return static_cast<std::uint8_t>(word >> 8);
}

std::uint8_t Low(std::uint16_t word)
{
    return static_cast<std::uint8_t>(word & 0xFFu);
}

void SetTimeout(int (*setter)(modbus_t*, std::uint32_t, std::uint32_t), modbus_t* ctx, int ms)
{
    setter(ctx, static_cast<std::uint32_t>(ms / 1000), static_cast<std::uint32_t>(ms % 1000) * 1000u);
}

// The marker request that brings a link back in step (see ModbusMaster.h) and
// its answer, the drive's signature word.
constexpr std::uint16_t MarkerAddress = RegSignature - 1;
constexpr int MarkerRequestLength = 6;
constexpr int MarkerAnswerLength = 7;

void MarkerRequest(std::uint8_t slave, std::uint8_t (&request)[MarkerRequestLength])
{
    const std::uint8_t bytes[MarkerRequestLength] = {slave, FunctionRead, High(MarkerAddress), Low(MarkerAddress), 0,
                                                     1};
    std::copy(std::begin(bytes), std::end(bytes), request);
}

std::uint16_t Crc16(const std::uint8_t* bytes, int length)
{
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                  : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

void MarkerAnswer(std::uint8_t slave, std::uint8_t (&answer)[MarkerAnswerLength])
{
    answer[0] = slave;
    answer[1] = FunctionRead;
    answer[2] = 2;
    answer[3] = High(DriveSignatureWord);
    answer[4] = Low(DriveSignatureWord);
    const std::uint16_t crc = Crc16(answer, 5);
    answer[5] = Low(crc);  // RTU sends the checksum low byte first
    answer[6] = High(crc);
}

bool IsMarkerRequest(const std::uint8_t* request, int length)
{
    if (length != MarkerRequestLength)
        return false;
    std::uint8_t marker[MarkerRequestLength];
    MarkerRequest(request[0], marker);
    return std::equal(marker, marker + MarkerRequestLength, request);
}

// `frame` as the library hands it over, checksum included.
bool IsMarkerAnswer(const std::uint8_t* frame, int length)
{
    if (length != MarkerAnswerLength)
        return false;
    std::uint8_t answer[MarkerAnswerLength];
    MarkerAnswer(frame[0], answer);
    return std::equal(answer, answer + MarkerAnswerLength, frame);
}

}  // namespace

struct MBMLink {
    modbus_t* ctx = nullptr;
    int lockFd = -1;  // holds the advisory lock on the port for the link's life
    MBMTimeouts timeouts = MBMScanTimeouts;
    std::chrono::nanoseconds characterTime{0};  // one character on the wire
    LinkStatistics statistics;
    // False from a failed transfer until the drive has answered a marker:
    // until then an answer may belong to an earlier request.
    bool inStep = true;
    Clock::time_point lastActivity;  // the latest failure or byte dropped

    MBMLink() = default;
    MBMLink(const MBMLink&) = delete;
    MBMLink& operator=(const MBMLink&) = delete;

    ~MBMLink()
    {
        if (ctx != nullptr) {
            if (modbus_get_socket(ctx) >= 0) {
#ifndef _WIN32
                // A pty keeps the exclusive mark while its other side is open;
                // left set, it would refuse the next open by a normal user.
                ioctl(modbus_get_socket(ctx), TIOCNXCL);
#endif
                modbus_close(ctx);
            }
            modbus_free(ctx);
        }
#ifndef _WIN32
        if (lockFd >= 0)
            close(lockFd);
#endif
    }

    void ApplyTimeouts(const MBMTimeouts& t)
    {
        timeouts = t;
        SetTimeout(modbus_set_response_timeout, ctx, t.ResponseMs);
        SetTimeout(modbus_set_byte_timeout, ctx, t.ByteMs);
    }

    void MarkOutOfStep()
    {
        inStep = false;
        lastActivity = Clock::now();
    }

    bool BytesWaiting() const;
    void WaitForQuietLine();
    bool SendMarker(std::uint8_t slave);
    bool AwaitMarkerAnswer(std::uint8_t slave);
    int PrepareLine(std::uint8_t slave);
    bool AwaitReply(int expectedLength) const;
    int Transfer(const std::uint8_t* request, int requestLength, int expectedLength, std::uint8_t* reply,
                 int& replyLength);
};

bool MBMLink::SendMarker(std::uint8_t slave)
{
    std::uint8_t marker[MarkerRequestLength];
    MarkerRequest(slave, marker);
    modbus_set_slave(ctx, slave);
    const int sent = modbus_send_raw_request(ctx, marker, MarkerRequestLength);
    if (sent < 0)
        return false;
    ++statistics.PacketsSent;
    statistics.BytesSent += static_cast<std::uint32_t>(sent);
    return true;
}

// Before a request: a link out of step is brought in step first. Non-zero
// when that failed; the transfer then fails without sending its request.
int MBMLink::PrepareLine(std::uint8_t slave)
{
    // Bytes waiting before a request answer nothing in flight: noise, or the
    // answer to a marker sent before the one that brought the link in step.
    if (inStep) {
        if (!BytesWaiting())
            return 0;
        MarkOutOfStep();
    }
    WaitForQuietLine();
    if (!SendMarker(slave)) {
        MarkOutOfStep();
        return ErrLink;
    }
    if (!AwaitMarkerAnswer(slave)) {
        ++statistics.Timeouts;
        MarkOutOfStep();
        return ErrTimeout;
    }
    ++statistics.PacketsReceived;
    statistics.BytesReceived += MarkerAnswerLength;
    inStep = true;
    return 0;
}

#ifdef _WIN32

bool MBMLink::BytesWaiting() const
{
    return false;
}

void MBMLink::WaitForQuietLine()
{
    std::this_thread::sleep_until(lastActivity + milliseconds(timeouts.QuietMs));
    modbus_flush(ctx);
}

// The library's own framing, frame by frame, until the marker's answer.
bool MBMLink::AwaitMarkerAnswer(std::uint8_t)
{
    const Clock::time_point limit = Clock::now() + milliseconds(timeouts.QuietLimitMs);
    std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
    while (Clock::now() < limit) {
        const int length = modbus_receive_confirmation(ctx, frame);
        if (length < 0 && errno == ETIMEDOUT)
            return false;
        if (length > 0 && IsMarkerAnswer(frame, length))
            return true;
    }
    return false;
}

bool MBMLink::AwaitReply(int) const
{
    return true;
}

#else

bool MBMLink::BytesWaiting() const
{
    pollfd line{modbus_get_socket(ctx), POLLIN, 0};
    return poll(&line, 1, 0) > 0 && (line.revents & POLLIN) != 0;
}

// Reads and drops bytes until none has arrived for QuietMs, or QuietLimitMs
// have passed on a line that keeps talking.
void MBMLink::WaitForQuietLine()
{
    const int fd = modbus_get_socket(ctx);
    const Clock::time_point limit = Clock::now() + milliseconds(timeouts.QuietLimitMs);
    for (;;) {
        const Clock::time_point quietUntil = std::min(lastActivity + milliseconds(timeouts.QuietMs), limit);
        const auto remaining = std::chrono::ceil<milliseconds>(quietUntil - Clock::now()).count();
        if (remaining <= 0)
            return;
        pollfd line{fd, POLLIN, 0};
        const int ready = poll(&line, 1, static_cast<int>(remaining));
        if (ready < 0 && errno != EINTR)
            return;
        if (ready <= 0)
            continue;  // the loop ends once the quiet time is reached
        // A hung-up or broken port stays "readable" forever; the marker fails on its own.
        if ((line.revents & POLLIN) == 0)
            return;
        std::uint8_t discard[MODBUS_RTU_MAX_ADU_LENGTH];
        const ssize_t got = read(fd, discard, sizeof discard);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return;
        lastActivity = Clock::now();
    }
}

// Drops every byte until the marker's answer has arrived. Bytes that came
// with it are answers to earlier markers that went unanswered in time: they
// are dropped too, with whatever follows them without a pause. Each byte that
// arrives before the answer gives it another response time: the drive may
// still be working through owed requests.
bool MBMLink::AwaitMarkerAnswer(std::uint8_t slave)
{
    std::uint8_t answer[MarkerAnswerLength];
    MarkerAnswer(slave, answer);
    const int fd = modbus_get_socket(ctx);
    const Clock::time_point limit = Clock::now() + milliseconds(timeouts.QuietLimitMs);
    Clock::time_point deadline = std::min(Clock::now() + milliseconds(timeouts.ResponseMs), limit);
    std::uint8_t window[MarkerAnswerLength] = {};  // the latest bytes, oldest first
    int seen = 0;
    bool answered = false;
    for (;;) {
        const auto remaining = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0)
            return answered;
        pollfd line{fd, POLLIN, 0};
        const int ready = poll(&line, 1, static_cast<int>(remaining));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (ready == 0)
            continue;
        // A hung-up or broken port stays "readable" forever.
        if ((line.revents & POLLIN) == 0)
            return false;
        std::uint8_t bytes[MODBUS_RTU_MAX_ADU_LENGTH];
        const ssize_t got = read(fd, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        const bool drained = answered;
        ssize_t i = 0;
        for (; i < got && !answered; ++i) {
            std::move(window + 1, window + MarkerAnswerLength, window);
            window[MarkerAnswerLength - 1] = bytes[i];
            seen = std::min(seen + 1, MarkerAnswerLength);
            answered = seen == MarkerAnswerLength && std::equal(answer, answer + MarkerAnswerLength, window);
        }
        if (answered && !drained && i == got)
            return true;  // nothing behind it
        const Clock::time_point now = Clock::now();
        deadline = std::min(now + milliseconds(answered ? timeouts.ByteMs : timeouts.ResponseMs), limit);
    }
}

// Waits for the first byte of a reply, then sleeps through the time the rest
// needs on the wire, so the library finds the frame (nearly) complete instead
// of waking for every byte. False when no byte came within the response time.
bool MBMLink::AwaitReply(int expectedLength) const
{
    const int fd = modbus_get_socket(ctx);
    pollfd line{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&line, 1, timeouts.ResponseMs)) < 0 && errno == EINTR) {}
    if (ready == 0)
        return false;
    int available = 0;
    if ((line.revents & POLLIN) == 0 || ioctl(fd, FIONREAD, &available) != 0)
        return true;  // a broken port: the library reports it
    // The last two characters are left for the library to wait for, so an
    // oversleeping timer never delays the answer.
    const int missing = expectedLength - available - 2;
    if (missing > 0) {
        timespec pause{0, static_cast<long>((missing * characterTime).count())};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {}
    }
    return true;
}

#endif

// One request and its reply, counted in the link statistics. `request` holds
// the slave address and the PDU; the library appends the checksum. Any
// failure puts the link out of step, so the next transfer sends a marker first.
int MBMLink::Transfer(const std::uint8_t* request, int requestLength, int expectedLength, std::uint8_t* reply,
                      int& replyLength)
{
    if (const int error = PrepareLine(request[0]))
        return error;
    modbus_set_slave(ctx, request[0]);
    const int sent = modbus_send_raw_request(ctx, request, requestLength);
    if (sent < 0) {
        MarkOutOfStep();
        return ErrLink;
    }
    ++statistics.PacketsSent;
    statistics.BytesSent += static_cast<std::uint32_t>(sent);

    const bool isMarker = IsMarkerRequest(request, requestLength);
    for (;;) {
        if (!AwaitReply(expectedLength)) {
            ++statistics.Timeouts;
            MarkOutOfStep();
            return ErrTimeout;
        }
        replyLength = modbus_receive_confirmation(ctx, reply);
        if (replyLength < 0) {
            const int error = errno;
            MarkOutOfStep();
            if (error == ETIMEDOUT) {
                ++statistics.Timeouts;
                return ErrTimeout;
            }
            if (error == EMBBADCRC) {
                ++statistics.ChecksumErrors;
                return ErrChecksum;
            }
            return ErrLink;
        }
        // The library hands over another slave's frame unchecked (length 0).
        if (replyLength < 4 || reply[0] != request[0]) {
            MarkOutOfStep();
            return ErrReply;
        }
        ++statistics.PacketsReceived;
        statistics.BytesReceived += static_cast<std::uint32_t>(replyLength);
        // The answer to an earlier marker; this request's own answer follows it.
        if (isMarker || !IsMarkerAnswer(reply, replyLength))
            break;
    }
    // An exception reply is a complete answer: the link stays in step.
    if (reply[1] == (request[1] | ExceptionFlag))
        return ErrException;
    if (reply[1] != request[1]) {
        MarkOutOfStep();
        return ErrReply;
    }
    return 0;
}

namespace {

#ifndef _WIN32
// A pty already set to exactly our settings (left so by a process that died
// without restoring them) makes the library's even-parity open fail with
// EINVAL, because ptys drop the parity flag. Any other setting clears the trap.
bool ResetTerminalSettings(int fd)
{
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        return false;
    cfmakeraw(&settings);
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

// Why a port could not be opened, from the open's errno. EBUSY: another
// program holds the port with TIOCEXCL.
int OpenFailure(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return ErrDenied;
    case EBUSY:
        return ErrPortBusy;
    default:
        return ErrNoDevice;
    }
}
#endif

char ParityLetter(int parity)
{
    switch (parity) {
    case 0:
        return 'N';
    case 1:
        return 'O';
    case MBM_PARITY_EVEN:
        return 'E';
    default:
        return '\0';
    }
}

}  // namespace

int eMBMSerialInit(MBMHandle* handle, int mode, std::uint8_t port, std::int32_t baudRate, int parity)
{
    if (handle == nullptr)
        return ErrArgument;
    *handle = nullptr;
    const char parityLetter = ParityLetter(parity);
    if (mode != MBM_MODE_RTU || baudRate <= 0 || parityLetter == '\0')
        return ErrArgument;
    const std::string device = SerialPortDevice(port);
    if (device.empty())
        return ErrNoDevice;

    auto link = std::make_unique<MBMLink>();
#ifndef _WIN32
    // Another program on the same port would interleave its frames with ours.
    // The library's O_EXCL locks nothing, and TIOCEXCL does not stop root, so
    // the port is claimed with flock before its settings are touched.
    link->lockFd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (link->lockFd < 0)
        return OpenFailure(errno);
    if (flock(link->lockFd, LOCK_EX | LOCK_NB) != 0)
        return ErrPortBusy;
#endif
    link->ctx = modbus_new_rtu(device.c_str(), baudRate, parityLetter, 8, 1);
    if (link->ctx == nullptr)
        return ErrOpen;
    // The library's link recovery reopens an unplugged port forever; we
    // recover from failures ourselves.
    modbus_set_error_recovery(link->ctx, MODBUS_ERROR_RECOVERY_NONE);
    link->ApplyTimeouts(MBMScanTimeouts);
    // Start bit, 8 data bits, the parity bit if any, 1 stop bit.
    const int bitsPerCharacter = parityLetter == 'N' ? 10 : 11;
    link->characterTime = std::chrono::nanoseconds(1000000000LL * bitsPerCharacter / baudRate);
    if (modbus_connect(link->ctx) != 0) {
#ifndef _WIN32
        if (errno != EINVAL || !ResetTerminalSettings(link->lockFd) || modbus_connect(link->ctx) != 0)
            return ErrOpen;
#else
        return ErrOpen;
#endif
    }
#ifndef _WIN32
    ioctl(modbus_get_socket(link->ctx), TIOCEXCL);
#endif
    modbus_flush(link->ctx);
    *handle = link.release();
    return 0;
}

int eMBMReadHoldingRegisters(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint8_t count,
                             std::uint16_t* words)
{
    if (handle == nullptr || words == nullptr || count == 0 || count > MODBUS_MAX_READ_REGISTERS)
        return ErrArgument;
    const std::uint8_t request[] = {slave, FunctionRead, High(address), Low(address), 0, count};
    std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    int length = 0;
    const int dataBytes = 2 * count;
    if (const int error = handle->Transfer(request, sizeof request, 5 + dataBytes, reply, length))
        return error;
    if (length != 5 + dataBytes || reply[2] != dataBytes) {
        // Shaped for another request: a stale reply, and more may follow.
        handle->MarkOutOfStep();
        return ErrReply;
    }
    for (int i = 0; i < count; ++i)
        words[i] = static_cast<std::uint16_t>((reply[3 + 2 * i] << 8) | reply[4 + 2 * i]);
    return 0;
}

int eMBMWriteSingleRegister(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint16_t value)
{
    if (handle == nullptr)
        return ErrArgument;
    const std::uint8_t request[] = {slave, FunctionWriteOne, High(address), Low(address), High(value), Low(value)};
    std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    int length = 0;
    if (const int error = handle->Transfer(request, sizeof request, 8, reply, length))
        return error;
    // The drive echoes the request; anything else was not this write's answer.
    if (length != 8 || !std::equal(request, request + sizeof request, reply)) {
        handle->MarkOutOfStep();
        return ErrReply;
    }
    return 0;
}

int eMBMWriteMultipleRegisters(MBMHandle handle, std::uint8_t slave, std::uint16_t address, std::uint16_t count,
                               const std::uint16_t* words)
{
    if (handle == nullptr || words == nullptr || count == 0 || count > MODBUS_MAX_WRITE_REGISTERS)
        return ErrArgument;
    std::uint8_t request[7 + 2 * MODBUS_MAX_WRITE_REGISTERS] = {slave,
                                                                FunctionWriteMany,
                                                                High(address),
                                                                Low(address),
                                                                High(count),
                                                                Low(count),
                                                                static_cast<std::uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
        request[7 + 2 * i] = High(words[i]);
        request[8 + 2 * i] = Low(words[i]);
    }
    std::uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    int length = 0;
    if (const int error = handle->Transfer(request, 7 + 2 * count, 8, reply, length))
        return error;
    if (length != 8 || !std::equal(request + 2, request + 6, reply + 2)) {
        handle->MarkOutOfStep();
        return ErrReply;
    }
    return 0;
}

int eMBMGetStatistics(MBMHandle handle, LinkStatistics* statistics)
{
    if (handle == nullptr || statistics == nullptr)
        return ErrArgument;
    *statistics = handle->statistics;
    return 0;
}

int eMBMResetStatistics(MBMHandle handle)
{
    if (handle == nullptr)
        return ErrArgument;
    handle->statistics = LinkStatistics{};
    return 0;
}

int eMBMClose(MBMHandle handle)
{
    if (handle == nullptr)
        return ErrArgument;
    delete handle;
    return 0;
}

bool MBMBytesWaiting(MBMHandle handle)
{
    return handle != nullptr && handle->BytesWaiting();
}

int MBMSetTimeouts(MBMHandle handle, const MBMTimeouts& timeouts)
{
    if (handle == nullptr || timeouts.ResponseMs <= 0 || timeouts.ByteMs <= 0 || timeouts.QuietMs < 0 ||
        timeouts.QuietLimitMs < std::max(timeouts.QuietMs, timeouts.ResponseMs))
        return ErrArgument;
    handle->ApplyTimeouts(timeouts);
    return 0;
}
