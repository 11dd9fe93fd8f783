// ridarovi-drive-sim: a simulated RIDArovi servo drive on a pseudo-terminal,
// for trying the tool without hardware and for tests that run it as a process.
#include "sim/ControlChannel.h"
#include "sim/DriveSimulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <pthread.h>

namespace {

// Printed by --help, followed by the control-command help from ControlCommandHelp.
const char* const Usage =
    "Usage: ridarovi-drive-sim [OPTION]...\n"
    "A simulated RIDArovi servo drive: a MODBUS-RTU slave (address 1) on a pseudo-terminal,\n"
    "holding every drive register with values of a drive at rest, moving when the servo is\n"
    "on, with faults on demand. Runs until SIGINT, SIGTERM or SIGHUP, then removes its link.\n"
    "\n"
    "Options:\n"
    "  --link PATH          make PATH a symbolic link to the tool's side of the pty (the\n"
    "                       path to give the tool); replaced if it is an old link\n"
    "  --eeprom FILE        the EEPROM: the save command (0x5A0F written to register 10002)\n"
    "                       stores the configuration registers (groups 2 to 11) in FILE, and\n"
    "                       they are loaded from it at start when it exists\n"
    "  --signature WORD     word answered at register 10 (decimal or 0x hex; default 4660)\n"
    "  --silent             never answer anything (a port with no drive)\n"
    "  --wire-timing        pace replies like 115200 baud 8E1: 3.5 characters after the\n"
    "                       request, then one byte every 95.49 us (default: reply at once)\n"
    "  --late-ms MS         delay of a late-reply fault in milliseconds (default 1500)\n"
    "  --control SOCKET     accept control commands on a UNIX stream socket at SOCKET\n"
    "  --servo-on           start with the servo on (status 101, motor moving)\n"
    "  --verbose            log every request on stderr\n"
    "  --help               show this text and exit\n"
    "\n"
    "Control commands (one per line; each gets one reply line, \"OK ...\" or \"ERR ...\"),\n"
    "for example: echo 'servo on' | socat - UNIX-CONNECT:SOCKET\n";

// Accepts decimal, or hex after a 0x or 0X prefix. The whole text must be the number, so "12a" and
// "" fail, as do values out of range and strtol overflow (errno). On failure `*out` is left
// untouched.
bool Number(const char* text, long minimum, long maximum, long* out)
{
    char* end = nullptr;
    errno = 0;
    const bool hex = std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0;
    const long v = std::strtol(text, &end, hex ? 16 : 10);
    if (errno != 0 || end == text || *end != '\0' || v < minimum || v > maximum)
        return false;
    *out = v;
    return true;
}

// Exit code 2 marks a bad command line, apart from the 1 that main returns when the drive or
// control socket cannot start.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "ridarovi-drive-sim: %s\nTry 'ridarovi-drive-sim --help'.\n", message.c_str());
    return 2;
}

// The DriveSimulator's options, plus two things main applies itself: an empty controlPath means no
// control socket, and servoOn is set only after the drive has started.
struct ProgramOptions {
    sim::DriveSimulatorOptions drive;
    std::string controlPath;
    bool servoOn = false;
};

// The options into `options`; an exit code when the program ends here (help
// shown, or an option it cannot take).
std::optional<int> ParseOptions(int argc, char** argv, ProgramOptions* options)
{
    sim::DriveSimulatorOptions& drive = options->drive;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Only options beginning with "--" are split at '=', so "--link=/tmp/x" gives the value
        // "/tmp/x". The hasValue flag then lets the flag options refuse an attached value.
        if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Takes the attached value if there is one; otherwise it consumes the next argument,
        // advancing `i` so that argument is not parsed as an option. Returns false when the
        // arguments have run out.
        auto take = [&](std::string* out) {
            if (hasValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            *out = argv[++i];
            return true;
        };
        long number = 0;
        // Returns 0 so the program ends successfully before any pty or socket is made.
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            std::fputs(sim::ControlCommandHelp().c_str(), stdout);
            return 0;
        } else if (arg == "--link") {
            // An empty path is refused too, e.g. "--link=".
            if (!take(&drive.linkPath) || drive.linkPath.empty())
                return Fail("--link needs a path");
        } else if (arg == "--eeprom") {
            if (!take(&drive.eepromFile) || drive.eepromFile.empty())
                return Fail("--eeprom needs a file name");
        } else if (arg == "--signature") {
            // `value` is reused as the buffer for the taken text.
            if (!take(&value) || !Number(value.c_str(), 0, 0xFFFF, &number))
                return Fail("--signature needs a word 0..65535");
            drive.signature = static_cast<std::uint16_t>(number);
        } else if (arg == "--late-ms") {
            // The upper bound of 600000 ms is ten minutes.
            if (!take(&value) || !Number(value.c_str(), 0, 600000, &number))
                return Fail("--late-ms needs milliseconds 0..600000");
            drive.lateReplyMs = static_cast<int>(number);
        } else if (arg == "--control") {
            if (!take(&options->controlPath) || options->controlPath.empty())
                return Fail("--control needs a socket path");
        } else if (arg == "--silent" && !hasValue) {
            drive.silent = true;
        } else if (arg == "--wire-timing" && !hasValue) {
            drive.wireTiming = true;
        } else if (arg == "--servo-on" && !hasValue) {
            options->servoOn = true;
        } else if (arg == "--verbose" && !hasValue) {
            drive.logRequests = true;
        } else {
            // Names the argument as given, including any "=value".
            return Fail("unknown option " + std::string(argv[i]));
        }
    }
    return std::nullopt;
}

// Blocks the stop signals in every thread to come; main takes them with
// sigwait.
sigset_t BlockStopSignals()
{
    // Blocked here in main, before DriveSimulator and ControlServer exist, so every thread they
    // start inherits the mask. A stop signal then only wakes the sigwait in main and never hits
    // another thread with its default action.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // With SIGPIPE ignored, a write to a socket or pipe whose reader has gone returns an error
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return stopSignals;
}

// The lines a script waits for before it uses the drive.
void AnnounceReady(const sim::DriveSimulator& drive, const ProgramOptions& options)
{
    std::printf("ridarovi-drive-sim: slave 1 on %s", drive.PtyPath().c_str());
    if (!options.drive.linkPath.empty())
        std::printf(", link %s", options.drive.linkPath.c_str());
    std::printf("%s\n", options.drive.silent ? " (silent)" : "");
    if (!options.controlPath.empty())
        std::printf("ridarovi-drive-sim: control socket %s\n", options.controlPath.c_str());
    std::printf("ridarovi-drive-sim: ready\n");
    // stdout is fully buffered when it is a pipe, so it is flushed to let a waiting reader see
    // "ready" at once.
    std::fflush(stdout);
}

const char* SignalName(int signal)
{
    // Only the three blocked signals reach here, so anything else is SIGTERM.
    return signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM";
}

}  // namespace

int main(int argc, char** argv)
{
    ProgramOptions options;
    // Options are parsed before the signals are blocked and the drive is made, so --help and bad
    // options exit with nothing started.
    if (const std::optional<int> exitCode = ParseOptions(argc, argv, &options))
        return *exitCode;
    const sigset_t stopSignals = BlockStopSignals();

    sim::DriveSimulator drive(options.drive);
    std::string error;
    if (!drive.Start(&error)) {
        std::fprintf(stderr, "ridarovi-drive-sim: %s\n", error.c_str());
        return 1;
    }
    // Applied after Start, on a running drive.
    if (options.servoOn)
        drive.SetServoOn(true);
    // Constructed even without a control path; it is started only when a path was given.
    sim::ControlServer control(drive, options.controlPath);
    if (!options.controlPath.empty() && !control.Start(&error)) {
        std::fprintf(stderr, "ridarovi-drive-sim: %s\n", error.c_str());
        // The drive already started, so it is stopped before exit code 1.
        drive.Stop();
        return 1;
    }
    // Printed only after the drive and the control socket have both started.
    AnnounceReady(drive, options);

    int signal = 0;
    // The main thread sleeps here until SIGINT, SIGTERM or SIGHUP arrives.
    sigwait(&stopSignals, &signal);
    // The control server, which was given the drive, stops before the drive does.
    control.Stop();
    drive.Stop();
    std::printf("ridarovi-drive-sim: stopped by %s\n", SignalName(signal));
    return 0;
}
