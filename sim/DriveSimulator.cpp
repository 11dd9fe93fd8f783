/*
 * Serves the simulated drive as a MODBUS-RTU slave on the master side of a pseudo-terminal, with
 * the tool opening the slave side. One serving thread polls an eventfd and the master, takes each
 * request through libmodbus, and passes it to Handle. Handle updates the request log and the fault
 * queue and runs AnswerRequest against the DriveModel under `mutex`, then sends the reply outside
 * the lock. Public setters and getters on other threads share that mutex with the serving thread.
 * Unplug and Replug are handed to the serving thread through opMutex and opCv, because that thread
 * alone uses the pty and the context while it runs.
 */
#include "sim/DriveSimulator.h"

#include "sim/DriveModel.h"
#include "sim/RequestAnswer.h"
#include "sim/RtuFrame.h"

#include <modbus.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

constexpr std::uint8_t Slave = 1;
// 11 bits / 115200 baud is about 95.49 µs, so 95490 ns.
constexpr long CharNs = 95490;          // one 8E1 character at 115200 baud: 11 bits
// 95490 * 7 / 2 = 334215 ns.
constexpr long GapNs = CharNs * 7 / 2;  // 3.5 characters before a reply
const std::uint8_t Garbage[] = {0x00, 0xFF, 0x00};

struct FaultName {
    FaultKind kind;
    const char* name;
};
constexpr FaultName FaultNames[] = {
    {FaultKind::NoReply, "no-reply"},
    {FaultKind::BadChecksum, "bad-checksum"},
    {FaultKind::HalfFrame, "half-frame"},
    {FaultKind::LateReply, "late-reply"},
    {FaultKind::GarbageBefore, "garbage-before"},
    {FaultKind::ExceptionReply, "exception-reply"},
    {FaultKind::WrongSlave, "wrong-slave"},
};

// Lowercases ASCII letters and drops '-' and '_', so "Bad_Checksum", "bad-checksum" and
// "BadChecksum" all give "badchecksum".
std::string Squash(std::string_view name)
{
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_')
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

// Expects a non-negative `ns`; the carry moves whole seconds out, e.g. tv_nsec 900000000 plus
// 200000000 gives one more second and tv_nsec 100000000.
timespec AddNs(timespec t, long long ns)
{
    ns += t.tv_nsec;
    t.tv_sec += static_cast<time_t>(ns / 1000000000);
    t.tv_nsec = static_cast<long>(ns % 1000000000);
    return t;
}

bool TimespecLess(timespec a, timespec b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

void SetCloexec(int fd)
{
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

}  // namespace

const char* FaultKindName(FaultKind kind)
{
    for (const FaultName& f : FaultNames)
        if (f.kind == kind)
            return f.name;
    return "?";
}

// Matches both sides in squashed form; `*kind` is left untouched when nothing matches.
bool ParseFaultKind(std::string_view name, FaultKind* kind)
{
    const std::string wanted = Squash(name);
    for (const FaultName& f : FaultNames)
        if (Squash(f.name) == wanted) {
            *kind = f.kind;
            return true;
        }
    return false;
}

// The private state behind DriveSimulator: the model and fault settings under `mutex`, and the
// pty, context and thread used by the serving thread.
struct DriveSimulator::Impl {
    explicit Impl(DriveSimulatorOptions o) : options(std::move(o)), model(options.signature)
    {
        model.eepromFile = options.eepromFile;
    }

    const DriveSimulatorOptions options;

    // Guards everything below up to the pty fields.
    mutable std::mutex mutex;
    DriveModel model;
    std::vector<WriteRecord> writes;
    struct QueuedFault {
        FaultKind kind;
        int count;    // requests still to suffer it
        int delayMs;  // LateReply: how long the reply is held back
    };
    // Front entry applies to the next request; its count falls by one per request and it is popped
    // at zero.
    std::deque<QueuedFault> faults;
    std::set<std::uint16_t> refusedWrites;  // first register numbers
    // Holds a 1-based register number, compared with the request address + 1.
    std::optional<std::uint16_t> unplugOnWrite;
    std::uint64_t requests = 0;
    std::deque<RequestRecord> requestLog;
    std::string slavePath;
    bool plugged = false;

    // The pty and the libmodbus context: used by the serving thread while it
    // runs, by Start and Stop otherwise.
    int masterFd = -1;
    int slaveFd = -1;
    modbus_t* ctx = nullptr;

    int wakeFd = -1;
    std::thread thread;
    std::atomic<bool> started{false};  // changed by Start and Stop only
    // Starts true so RunOp refuses operations before the first Start.
    std::atomic<bool> stopping{true};  // set under opMutex

    // Unplug and Replug are carried out by the serving thread.
    enum Op { OpNone, OpUnplug, OpReplug };
    // Serializes RunOp callers so only one operation is ever pending in pendingOp.
    std::mutex opCallers;  // one caller at a time
    std::mutex opMutex;
    std::condition_variable opCv;
    Op pendingOp = OpNone;
    bool opDone = false;
    bool opResult = false;

    bool Plug(std::string* error);
    void DoUnplug();
    bool PointLink(const std::string& target, std::string* error) const;
    void RemoveLink(const std::string& target) const;
    bool RunOp(Op op);
    bool RunPendingOp();
    void Wake() const;

    void Serve();
    void ReceiveOne();
    void RenewContext();
    void DrainUntilQuiet();
    void Handle(const std::uint8_t* req, int size, timespec requestEnd);
    bool ToolListening() const;
    bool SleepUnlessWoken(int ms);
    bool WriteAll(const std::uint8_t* data, std::size_t size);
    void Send(const std::vector<std::uint8_t>& frame, timespec requestEnd, int requestSize);

    // With wire timing: when the line is free again after the last reply and its gap.
    timespec lineFree{0, 0};
};

// ---- pty and link -------------------------------------------------------

bool DriveSimulator::Impl::PointLink(const std::string& target, std::string* error) const
{
    const std::string& link = options.linkPath;
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (error)
            *error = link + " exists and is not a symbolic link";
        return false;
    }
    // A new link renamed over the old one: the path never points nowhere.
    const std::string temp = link + ".sim-tmp-" + std::to_string(getpid());
    // Clears a temp name left by an earlier failed attempt of this process, since symlink fails on
    // an existing path.
    unlink(temp.c_str());
    // rename replaces the old link in one step; the temp link is removed if either step fails.
    if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
        if (error)
            *error = "cannot create link " + link + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

void DriveSimulator::Impl::RemoveLink(const std::string& target) const
{
    if (options.linkPath.empty())
        return;
    char buf[4096];
    // readlink does not terminate the string, so one byte is kept back for the '\0' written below.
    const ssize_t n = readlink(options.linkPath.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return;
    buf[n] = '\0';
    if (target == buf)  // never remove a link someone else has made since
        unlink(options.linkPath.c_str());
}

// Creates the pty, a context bound to its master, and the link, and only stores them once every
// step has succeeded; each failure closes what it opened.
bool DriveSimulator::Impl::Plug(std::string* error)
{
    int m = -1, s = -1;
    if (openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
        if (error)
            *error = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    char name[256] = {};
    if (ptsname_r(m, name, sizeof name) != 0) {
        if (error)
            *error = std::string("ptsname: ") + std::strerror(errno);
        close(m);
        close(s);
        return false;
    }
    SetCloexec(m);
    SetCloexec(s);
    // The master is non-blocking so a full pty makes WriteAll see EAGAIN instead of blocking the
    // serving thread.
    fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
    // The slave side is left as it is: the tool sets it up when it opens the port.

    modbus_t* c = modbus_new_rtu(name, 115200, 'E', 8, 1);
    if (c == nullptr) {
        if (error)
            *error = std::string("modbus_new_rtu: ") + modbus_strerror(errno);
        close(m);
        close(s);
        return false;
    }
    modbus_set_slave(c, Slave);
    modbus_set_socket(c, m);  // served without modbus_connect
    // Byte timeout of 100 ms: a gap that long ends a request for modbus_receive.
    modbus_set_byte_timeout(c, 0, 100000);
    modbus_flush(c);

    if (!options.linkPath.empty() && !PointLink(name, error)) {
        modbus_free(c);
        close(m);
        close(s);
        return false;
    }
    masterFd = m;
    slaveFd = s;
    ctx = c;
    // slavePath and plugged are read by the public getters on other threads, hence the lock; the
    // fds and context are not.
    std::lock_guard lock(mutex);
    slavePath = name;
    plugged = true;
    return true;
}

void DriveSimulator::Impl::DoUnplug()
{
    std::string path;
    {
        // Clearing plugged under the lock makes a second call return early, so the fds are closed
        // once.
        std::lock_guard lock(mutex);
        if (!plugged)
            return;
        plugged = false;
        path = slavePath;
    }
    // The link is removed only when it still points at this pty's path.
    RemoveLink(path);
    if (ctx != nullptr)
        modbus_free(ctx);  // not modbus_close: it would write zeroed terminal settings
    ctx = nullptr;
    close(masterFd);
    close(slaveFd);
    masterFd = -1;
    slaveFd = -1;
}

// Adds 1 to the eventfd counter, making it readable so a poll in Serve, SleepUnlessWoken or
// WriteAll returns.
void DriveSimulator::Impl::Wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
}

// Posts the operation and blocks until the serving thread, or Stop when that thread has already
// ended, sets opDone.
bool DriveSimulator::Impl::RunOp(Op op)
{
    std::lock_guard callers(opCallers);
    std::unique_lock lock(opMutex);
    // Checked under opMutex, where Stop sets it, so an operation posted here is always answered
    // either by the thread or by Stop.
    if (stopping)
        return false;
    pendingOp = op;
    opDone = false;
    Wake();
    opCv.wait(lock, [this] { return opDone; });
    return opResult;
}

// Returns true when it ran an operation, so Serve loops back and checks stopping before polling
// again.
bool DriveSimulator::Impl::RunPendingOp()
{
    Op op;
    {
        std::lock_guard lock(opMutex);
        op = pendingOp;
    }
    if (op == OpNone)
        return false;
    bool result = true;
    if (op == OpUnplug) {
        DoUnplug();
    } else {
        // Replug while plugged leaves the pty as it is and still reports true.
        bool isPlugged;
        {
            std::lock_guard lock(mutex);
            isPlugged = plugged;
        }
        std::string error;
        // Plug is called without `mutex` held because it takes that lock itself.
        if (!isPlugged && !Plug(&error)) {
            std::fprintf(stderr, "ridarovi-drive-sim: replug failed: %s\n", error.c_str());
            result = false;
        }
    }
    {
        std::lock_guard lock(opMutex);
        pendingOp = OpNone;
        opDone = true;
        opResult = result;
    }
    opCv.notify_all();
    return true;
}

// ---- serving ------------------------------------------------------------

void DriveSimulator::Impl::Serve()
{
    // Each pass runs a pending operation first, then waits without timeout for a wake or request
    // bytes.
    while (!stopping) {
        if (RunPendingOp())
            continue;
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {masterFd, POLLIN, 0}};
        // Unplugged, masterFd is -1 and only the eventfd is polled.
        const nfds_t count = masterFd >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("ridarovi-drive-sim: poll");
            return;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            // Reading an eventfd resets its counter, so several Wake calls give one wake-up.
            [[maybe_unused]] ssize_t n = read(wakeFd, &value, sizeof value);
            continue;  // stop or a pending operation first
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            // Request bytes are read only when the wake fd was not also readable in this pass.
            ReceiveOne();
        } else if (count == 2 && fds[1].revents != 0) {
            // Hang-up without data: should not happen while we hold the slave; don't spin.
            pollfd wake{wakeFd, POLLIN, 0};
            // Waits up to 50 ms, or until a wake, before polling the master again.
            poll(&wake, 1, 50);
        }
    }
}

void DriveSimulator::Impl::RenewContext()
{
    // libmodbus takes the message after a request for another slave as that
    // slave's answer and ignores it; on a point-to-point pty that would be our
    // next request, so start over with a fresh context.
    modbus_t* c = modbus_new_rtu(slavePath.c_str(), 115200, 'E', 8, 1);
    // When a new context cannot be made, the old one is kept.
    if (c == nullptr)
        return;
    modbus_set_slave(c, Slave);
    // The same master fd is shared; only the old context is freed, not the fd.
    modbus_set_socket(c, masterFd);
    modbus_set_byte_timeout(c, 0, 100000);
    modbus_free(ctx);
    ctx = c;
}

void DriveSimulator::Impl::DrainUntilQuiet()
{
    // After a broken request, wait until the line has been quiet for 20 ms
    // (at most 300 ms), then flush, so that the next request starts clean.
    std::uint8_t buf[256];
    // 15 polls of 20 ms each bound the wait to about 300 ms; a 20 ms poll with no data ends it
    // early.
    for (int i = 0; i < 15 && !stopping; ++i) {
        pollfd fd{masterFd, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0)
            break;
        if (read(masterFd, buf, sizeof buf) <= 0)
            break;
    }
    modbus_flush(ctx);
}

void DriveSimulator::Impl::ReceiveOne()
{
    std::uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    // Positive: a request for this slave or a broadcast; zero: a request for another slave that
    // libmodbus ignored, see RenewContext; negative: a broken frame.
    const int size = modbus_receive(ctx, req);
    timespec end{};
    // Taken right after the frame was complete, so wire timing counts from the request's arrival.
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (size > 0) {
        Handle(req, size, end);
    } else if (size == 0) {
        RenewContext();
    } else if (!stopping) {
        if (options.logRequests)
            std::fprintf(stderr, "ridarovi-drive-sim: bad request: %s\n", modbus_strerror(errno));
        DrainUntilQuiet();
    }
}

// Everything touching shared state happens in one locked block; unplugging, the fault mangling,
// the late sleep and sending run after the lock is released so setters on other threads are not
// held up.
void DriveSimulator::Impl::Handle(const std::uint8_t* req, int size, timespec requestEnd)
{
    const auto now = DriveModel::Clock::now();
    const std::uint8_t slave = req[0];
    // The size checks keep short frames from reading past the received bytes; missing fields read
    // 0.
    const std::uint8_t function = size > 1 ? req[1] : 0;
    const std::uint16_t address = size > 3 ? static_cast<std::uint16_t>(req[2] << 8 | req[3]) : 0;
    const std::uint16_t value = size > 5 ? static_cast<std::uint16_t>(req[4] << 8 | req[5]) : 0;  // for the log
    std::vector<std::uint8_t> reply;
    bool hasFault = false;
    bool unplugNow = false;
    FaultKind fault = FaultKind::NoReply;
    int lateMs = options.lateReplyMs;
    {
        std::lock_guard lock(mutex);
        ++requests;
        if (requestLog.size() == RequestLogCapacity)
            requestLog.pop_front();
        // The log's words field is 1 for function 6, whose value field is data, and the count
        // field otherwise.
        requestLog.push_back({function, static_cast<std::uint16_t>(address + 1u), std::chrono::steady_clock::now(),
                              function == 6 ? std::uint16_t{1} : value});
        // A silent drive still counts and logs the request but never executes or answers it.
        if (options.silent)
            return;
        // The unplug trigger takes precedence: a queued fault is not used up by that request.
        unplugNow = (function == 6 || function == 16) && unplugOnWrite == address + 1u;
        if (unplugNow)
            unplugOnWrite.reset();
        if (!unplugNow && !faults.empty()) {
            hasFault = true;
            fault = faults.front().kind;
            lateMs = faults.front().delayMs;
            if (--faults.front().count <= 0)
                faults.pop_front();
        }
        if (options.logRequests)
            std::fprintf(stderr, "ridarovi-drive-sim: request %llu: function %d register %u count/value %u%s%s\n",
                         static_cast<unsigned long long>(requests), function, address + 1u, value,
                         hasFault ? " fault " : "", hasFault ? FaultKindName(fault) : "");
        // Returns before AnswerRequest, so the model, the sequence tag and the write list are
        // untouched.
        if (hasFault && fault == FaultKind::NoReply)
            return;  // swallowed: not executed, not answered
        if (!unplugNow) {
            const bool refusedWrite =
                (function == 6 || function == 16) && refusedWrites.count(address + 1u) != 0;
            std::string error;
            // The exception flag covers both an injected ExceptionReply and a refused write, so
            // neither is carried out; AnswerRequest also appends accepted writes to `writes`.
            reply = AnswerRequest(model, req, static_cast<std::size_t>(size), now,
                                  (hasFault && fault == FaultKind::ExceptionReply) || refusedWrite, writes, &error);
            if (!error.empty())
                std::fprintf(stderr, "ridarovi-drive-sim: %s\n", error.c_str());
        }
    }
    if (unplugNow) {
        // Called after the lock is released because DoUnplug locks `mutex` itself.
        DoUnplug();  // neither carried out nor answered
        return;
    }
    // A broadcast has already been executed and has used up any queued fault, yet nothing is sent.
    if (slave == 0)
        return;  // broadcast: executed, never answered

    if (hasFault) {
        switch (fault) {
        case FaultKind::BadChecksum:
            // Flips both CRC bytes at the end of the frame while leaving the data intact.
            reply[reply.size() - 1] ^= 0xFF;
            reply[reply.size() - 2] ^= 0xFF;
            break;
        case FaultKind::HalfFrame:
            // Keeps the first half, e.g. 4 of a 9-byte reply.
            reply.resize(reply.size() / 2);
            break;
        case FaultKind::GarbageBefore:
            reply.insert(reply.begin(), std::begin(Garbage), std::end(Garbage));
            break;
        case FaultKind::WrongSlave:
            reply[0] = 2;
            // Drops the old CRC and appends a fresh one, so only the slave address is wrong.
            reply.resize(reply.size() - 2);
            rtu::AppendCrc(reply);
            break;
        case FaultKind::LateReply:
            // If woken for a stop or an operation, the reply is dropped.
            if (!SleepUnlessWoken(lateMs))
                return;
            // The reply's wire time then counts from the end of the delay rather than from the
            // request.
            clock_gettime(CLOCK_MONOTONIC, &requestEnd);
            break;
        default:
            break;
        }
    }
    Send(reply, requestEnd, size);
}

bool DriveSimulator::Impl::ToolListening() const
{
    // A tool that has opened the port has its side raw. With echo still on
    // (nobody has it open, or the tool has closed it and restored the
    // defaults), a reply would only be echoed back to us as a request.
    termios t{};
    // A slave side whose settings cannot be read counts as not listening.
    if (tcgetattr(slaveFd, &t) != 0)
        return false;
    return (t.c_lflag & ECHO) == 0;
}

// Returns true once `ms` have passed, false as soon as a wake finds a stop or a pending operation.
bool DriveSimulator::Impl::SleepUnlessWoken(int ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline = AddNs(deadline, static_cast<long long>(ms) * 1000000);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Rounds the remaining time down to whole milliseconds, so the loop ends within a
        // millisecond of the deadline.
        const long long left = (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
        if (left <= 0)
            return true;
        pollfd fd{wakeFd, POLLIN, 0};
        // A wake with neither a stop nor an operation pending goes back to sleep for the remaining
        // time.
        if (poll(&fd, 1, static_cast<int>(left)) > 0) {
            std::uint64_t value;
            [[maybe_unused]] ssize_t n = read(wakeFd, &value, sizeof value);
            std::lock_guard lock(opMutex);
            if (stopping || pendingOp != OpNone)
                return false;  // the reply is dropped
        }
    }
}

// Returns false on a stop or on any write error other than EAGAIN and EINTR, leaving the rest
// unsent.
bool DriveSimulator::Impl::WriteAll(const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(masterFd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            // Waits up to 100 ms for room on the master or for a wake, then checks stopping before
            // retrying.
            pollfd fds[2] = {{masterFd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
            poll(fds, 2, 100);
            if (stopping)
                return false;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

void DriveSimulator::Impl::Send(const std::vector<std::uint8_t>& frame, timespec requestEnd, int requestSize)
{
    // An empty frame or a tool not listening means nothing is written.
    if (frame.empty() || !ToolListening())
        return;
    if (!options.wireTiming) {
        WriteAll(frame.data(), frame.size());
        return;
    }
    // 115200 baud 8E1. A pty hands over the whole request at once, so its
    // bytes are given their wire time here: it starts when it arrived, or when
    // the line is free after the previous reply, and lasts one character a
    // byte. The reply starts 3.5 characters after the request and byte i has
    // left the line at start + (i + 1) characters.
    const timespec requestStart = TimespecLess(requestEnd, lineFree) ? lineFree : requestEnd;
    const timespec start = AddNs(requestStart, static_cast<long long>(requestSize) * CharNs + GapNs);
    lineFree = AddNs(start, static_cast<long long>(frame.size()) * CharNs + GapNs);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        const timespec at = AddNs(start, static_cast<long long>(i + 1) * CharNs);
        // An absolute deadline makes an interrupted sleep resume toward the same instant rather
        // than adding time.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
        if (!WriteAll(&frame[i], 1))
            return;
    }
}

// ---- public API ---------------------------------------------------------

DriveSimulator::DriveSimulator(DriveSimulatorOptions options) : impl(std::make_unique<Impl>(std::move(options))) {}

DriveSimulator::~DriveSimulator()
{
    // Stop also unplugs, which removes the link.
    Stop();
}

bool DriveSimulator::Start(std::string* error)
{
    // A second Start while running does nothing and reports success.
    if (impl->started)
        return true;
    {
        std::lock_guard lock(impl->mutex);
        // Loaded first, so a bad EEPROM file fails Start before any fd is opened.
        if (!impl->model.LoadConfig(error))
            return false;
    }
    // The eventfd exists before Plug and the thread so that Wake always has a valid fd while
    // serving.
    impl->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->wakeFd < 0) {
        if (error)
            *error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    if (!impl->Plug(error)) {
        close(impl->wakeFd);
        impl->wakeFd = -1;
        return false;
    }
    {
        std::lock_guard lock(impl->opMutex);
        // Cleared under opMutex before the thread starts, so a RunOp from now on posts its
        // operation instead of refusing.
        impl->stopping = false;
    }
    impl->thread = std::thread(&Impl::Serve, impl.get());
    impl->started = true;
    return true;
}

void DriveSimulator::Stop()
{
    if (!impl->started)
        return;
    {
        std::lock_guard lock(impl->opMutex);
        // Set under opMutex so a RunOp either sees it and refuses, or has already posted its
        // operation and is answered below.
        impl->stopping = true;
    }
    impl->Wake();
    // After the join no thread uses the pty or the context, so DoUnplug can close them here.
    impl->thread.join();
    {
        // A caller still waiting for an unplug or replug gets an answer.
        std::lock_guard lock(impl->opMutex);
        if (impl->pendingOp != Impl::OpNone) {
            impl->pendingOp = Impl::OpNone;
            impl->opDone = true;
            impl->opResult = false;
        }
    }
    impl->opCv.notify_all();
    impl->DoUnplug();
    close(impl->wakeFd);
    impl->wakeFd = -1;
    impl->started = false;
}

bool DriveSimulator::Started() const
{
    return impl->started;
}

std::string DriveSimulator::DevicePath() const
{
    // options is const after construction, so the link path needs no lock.
    if (!impl->options.linkPath.empty())
        return impl->options.linkPath;
    std::lock_guard lock(impl->mutex);
    return impl->slavePath;
}

std::string DriveSimulator::PtyPath() const
{
    std::lock_guard lock(impl->mutex);
    return impl->slavePath;
}

void DriveSimulator::SetRegister(std::uint16_t reg, std::uint16_t word)
{
    std::lock_guard lock(impl->mutex);
    impl->model.SetFromOutside(reg, word);
    // Advanced at once so the effects of the new word are visible to the next read.
    impl->model.Advance(DriveModel::Clock::now());
}

void DriveSimulator::SetRegister32(std::uint16_t reg, std::uint32_t value)
{
    std::lock_guard lock(impl->mutex);
    // Low word at `reg`, high word at `reg + 1`, each taken as if set on its own.
    impl->model.SetFromOutside(reg, static_cast<std::uint16_t>(value & 0xFFFF));
    impl->model.SetFromOutside(static_cast<std::uint16_t>(reg + 1), static_cast<std::uint16_t>(value >> 16));
    impl->model.Advance(DriveModel::Clock::now());
}

std::uint16_t DriveSimulator::Register(std::uint16_t reg) const
{
    std::lock_guard lock(impl->mutex);
    // Advanced first so the value read reflects the current time.
    impl->model.Advance(DriveModel::Clock::now());
    return impl->model.Get(reg);
}

std::uint32_t DriveSimulator::Register32(std::uint16_t reg) const
{
    std::lock_guard lock(impl->mutex);
    impl->model.Advance(DriveModel::Clock::now());
    return impl->model.Get32(reg);
}

void DriveSimulator::ReleaseRegisters()
{
    std::lock_guard lock(impl->mutex);
    impl->model.UnpinAll();
    impl->model.Advance(DriveModel::Clock::now());
}

void DriveSimulator::SetServoOn(bool on)
{
    std::lock_guard lock(impl->mutex);
    impl->model.SetServoOn(on, DriveModel::Clock::now());
}

bool DriveSimulator::ServoOn() const
{
    std::lock_guard lock(impl->mutex);
    return impl->model.ServoOn();
}

void DriveSimulator::RaiseAlarm(int bit)
{
    std::lock_guard lock(impl->mutex);
    impl->model.RaiseAlarm(bit);
    impl->model.Advance(DriveModel::Clock::now());
}

void DriveSimulator::RaiseWarning(int bit)
{
    std::lock_guard lock(impl->mutex);
    impl->model.RaiseWarning(bit);
}

void DriveSimulator::ResetAlarm()
{
    std::lock_guard lock(impl->mutex);
    impl->model.ResetAlarms();
}

// A count of zero or less is ignored; a LateReply queued here waits options.lateReplyMs.
void DriveSimulator::InjectFault(FaultKind kind, int count)
{
    if (count <= 0)
        return;
    std::lock_guard lock(impl->mutex);
    impl->faults.push_back({kind, count, impl->options.lateReplyMs});
}

void DriveSimulator::InjectLateReply(int delayMs, int count)
{
    // A negative delay or a non-positive count adds nothing.
    if (count <= 0 || delayMs < 0)
        return;
    std::lock_guard lock(impl->mutex);
    impl->faults.push_back({FaultKind::LateReply, count, delayMs});
}

void DriveSimulator::RefuseWritesTo(std::uint16_t reg)
{
    std::lock_guard lock(impl->mutex);
    impl->refusedWrites.insert(reg);
}

void DriveSimulator::UnplugOnWriteTo(std::uint16_t reg)
{
    std::lock_guard lock(impl->mutex);
    impl->unplugOnWrite = reg;
}

void DriveSimulator::ClearFaults()
{
    std::lock_guard lock(impl->mutex);
    impl->faults.clear();
    impl->refusedWrites.clear();
    impl->unplugOnWrite.reset();
}

// Sums the remaining counts, e.g. InjectFault(NoReply, 2) then InjectLateReply(100, 3) gives 5.
int DriveSimulator::PendingFaults() const
{
    std::lock_guard lock(impl->mutex);
    int n = 0;
    for (const auto& f : impl->faults)
        n += f.count;
    return n;
}

void DriveSimulator::Unplug()
{
    // The result is not reported; a stopped simulator just refuses the operation.
    impl->RunOp(Impl::OpUnplug);
}

bool DriveSimulator::Replug()
{
    return impl->RunOp(Impl::OpReplug);
}

bool DriveSimulator::Plugged() const
{
    std::lock_guard lock(impl->mutex);
    return impl->plugged;
}

std::vector<WriteRecord> DriveSimulator::Writes() const
{
    std::lock_guard lock(impl->mutex);
    return impl->writes;
}

void DriveSimulator::ClearWrites()
{
    std::lock_guard lock(impl->mutex);
    impl->writes.clear();
}

std::vector<RequestRecord> DriveSimulator::Requests() const
{
    std::lock_guard lock(impl->mutex);
    // Copied from the deque into a vector while the lock is held.
    return {impl->requestLog.begin(), impl->requestLog.end()};
}

void DriveSimulator::ClearRequests()
{
    std::lock_guard lock(impl->mutex);
    impl->requestLog.clear();
}

std::uint64_t DriveSimulator::RequestCount() const
{
    std::lock_guard lock(impl->mutex);
    return impl->requests;
}

}  // namespace sim
