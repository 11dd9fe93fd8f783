#include "comm/ModbusMaster.h"

#include "comm/SerialPorts.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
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
    ErrNoDevice = 2,
    ErrPortBusy = 3,
    ErrOpen = 4,
    ErrLink = 5,  // the request could not be sent or the reply not read
    ErrTimeout = 6,
    ErrChecksum = 7,
    ErrException = 8,  // the drive refused the request
    ErrReply = 9,      // a reply that does not answer the request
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

}  // namespace

struct MBMLink {
    modbus_t* ctx = nullptr;
    int lockFd = -1;  // holds the advisory lock on the port for the link's life
    MBMTimeouts timeouts = MBMScanTimeouts;
    std::chrono::nanoseconds characterTime{0};  // one character on the wire
    LinkStatistics statistics;
    // Set by a failed transfer: the drive may still be answering it, so the
    // next request waits for a silent line first.
    bool lineDirty = false;
    // Set by a failed transfer, cleared by a reply that proved to be the
    // answer to its own request (see Transfer).
    bool recovering = false;
    Clock::time_point lastActivity;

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

    void MarkDirty()
    {
        lineDirty = true;
        recovering = true;
        lastActivity = Clock::now();
    }

    void WaitForQuietLine();
    void PrepareLine();
    bool LineStaysQuiet(int ms) const;
    bool AwaitReply(int expectedLength) const;
    int Transfer(const std::uint8_t* request, int requestLength, int expectedLength, std::uint8_t* reply,
                 int& replyLength);
};

#ifdef _WIN32

void MBMLink::WaitForQuietLine()
{
    std::this_thread::sleep_until(lastActivity + milliseconds(timeouts.QuietMs));
}

void MBMLink::PrepareLine()
{
    if (!lineDirty)
        return;
    WaitForQuietLine();
    modbus_flush(ctx);
    lineDirty = false;
}

bool MBMLink::LineStaysQuiet(int) const
{
    return true;
}

bool MBMLink::AwaitReply(int) const
{
    return true;
}

#else

// Reads and drops bytes until none has arrived for QuietMs, or QuietLimitMs
// have passed. Flushing alone is not enough: a reply still on its way would
// arrive after the flush and be taken as the answer to the next request.
void MBMLink::WaitForQuietLine()
{
    const int fd = modbus_get_socket(ctx);
    const Clock::time_point limit = Clock::now() + milliseconds(timeouts.QuietLimitMs);
    for (;;) {
        const Clock::time_point now = Clock::now();
        const Clock::time_point quietUntil = std::min(lastActivity + milliseconds(timeouts.QuietMs), limit);
        const auto remaining = std::chrono::ceil<milliseconds>(quietUntil - now).count();
        pollfd line{fd, POLLIN, 0};
        const int ready = poll(&line, 1, static_cast<int>(std::max<long long>(remaining, 0)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready == 0) {
            if (Clock::now() >= quietUntil)
                return;
            continue;
        }
        // A hung-up or broken port stays "readable" forever; the request fails on its own.
        if ((line.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            return;
        std::uint8_t discard[MODBUS_RTU_MAX_ADU_LENGTH];
        const ssize_t got = read(fd, discard, sizeof discard);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return;
        lastActivity = Clock::now();
        if (lastActivity >= limit)
            return;
    }
}

void MBMLink::PrepareLine()
{
    if (!lineDirty) {
        // Bytes waiting before a request are a reply nobody waited for any more.
        pollfd line{modbus_get_socket(ctx), POLLIN, 0};
        if (poll(&line, 1, 0) <= 0)
            return;
        lastActivity = Clock::now();
    }
    WaitForQuietLine();
    modbus_flush(ctx);
    lineDirty = false;
}

// True when no byte arrives within `ms`. A hang-up is not a byte.
bool MBMLink::LineStaysQuiet(int ms) const
{
    pollfd line{modbus_get_socket(ctx), POLLIN, 0};
    int ready;
    while ((ready = poll(&line, 1, ms)) < 0 && errno == EINTR) {}
    return ready <= 0 || (line.revents & POLLIN) == 0;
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
// the slave address and the PDU; the library appends the checksum.
int MBMLink::Transfer(const std::uint8_t* request, int requestLength, int expectedLength, std::uint8_t* reply,
                      int& replyLength)
{
    PrepareLine();
    modbus_set_slave(ctx, request[0]);
    const int sent = modbus_send_raw_request(ctx, request, requestLength);
    if (sent < 0) {
        MarkDirty();
        return ErrLink;
    }
    ++statistics.PacketsSent;
    statistics.BytesSent += static_cast<std::uint32_t>(sent);

    if (!AwaitReply(expectedLength)) {
        ++statistics.Timeouts;
        MarkDirty();
        return ErrTimeout;
    }
    replyLength = modbus_receive_confirmation(ctx, reply);
    if (replyLength < 0) {
        const int error = errno;
        MarkDirty();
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
        MarkDirty();
        return ErrReply;
    }
    ++statistics.PacketsReceived;
    statistics.BytesReceived += static_cast<std::uint32_t>(replyLength);
    // After a failure the drive may still owe answers to earlier requests; it
    // answers in order, so a frame that arrives now may be one of those, with
    // this request's own answer behind it. The first reply after a failure
    // therefore counts only if the line then stays silent for a response time.
    if (recovering) {
        if (!LineStaysQuiet(timeouts.ResponseMs)) {
            MarkDirty();
            return ErrReply;
        }
        recovering = false;
    }
    // An exception reply is a complete answer: the line is clean.
    if (reply[1] == (request[1] | ExceptionFlag))
        return ErrException;
    if (reply[1] != request[1]) {
        MarkDirty();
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
        return ErrNoDevice;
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
        handle->MarkDirty();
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
        handle->MarkDirty();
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
        handle->MarkDirty();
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

int MBMSetTimeouts(MBMHandle handle, const MBMTimeouts& timeouts)
{
    if (handle == nullptr || timeouts.ResponseMs <= 0 || timeouts.ByteMs <= 0 || timeouts.QuietMs < 0 ||
        timeouts.QuietLimitMs < timeouts.QuietMs)
        return ErrArgument;
    handle->ApplyTimeouts(timeouts);
    return 0;
}
