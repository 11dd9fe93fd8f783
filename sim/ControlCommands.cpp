/*
 * Turns one control line into a call on the DriveSimulator and a one-line "OK ..." or "ERR ..."
 * reply. ExecuteControlCommand splits the line on whitespace, looks up the first word in the
 * Commands table, and hands all the words to that row's handler, which checks its own argument
 * count and ranges. The same table drives dispatch, the "help" reply and the aligned text of
 * ControlCommandHelp, so a row added there shows up in all three. Handlers serving several rows
 * (set/set32, get/get32, alarm/warning) tell them apart by args[0].
 */
#include "sim/ControlCommands.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

namespace sim {

namespace {

using Words = std::vector<std::string>;  // the command's name, then its arguments

// Decimal (optionally negative) or 0x hexadecimal; nothing else.
bool ParseNumber(const std::string& text, long long minimum, long long maximum, long long* out)
{
    // An empty text fails here; a lone "-" or "0x" fails at the later checks. Example: "-0x10"
    // moves pos to 1, switches to base 16 at pos 3, reads 16 and returns -16.
    if (text.empty())
        return false;
    std::size_t pos = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        pos = 1;
    }
    int base = 10;
    // The "> pos + 2" test needs a digit after the prefix. Otherwise "0x" stays base 10 and fails
    // on the 'x'.
    if (text.size() > pos + 2 && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        base = 16;
        pos += 2;
    }
    if (pos >= text.size())
        return false;
    long long value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        // Capping at 2^40 keeps value * base from overflowing long long, whatever the caller's
        // range.
        if (value > (1LL << 40))
            return false;
    }
    if (negative)
        value = -value;
    if (value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

bool ParseRegister(const std::string& text, std::uint16_t* reg)
{
    long long v;
    // Register 0 is refused; every other 16-bit address is accepted.
    if (!ParseNumber(text, 1, 65535, &v))
        return false;
    *reg = static_cast<std::uint16_t>(v);
    return true;
}

std::string SetWord(DriveSimulator& sim, const Words& args)
{
    const bool wide = args[0] == "set32";
    std::uint16_t reg = 0;
    long long value = 0;
    // The size check runs before args[1] and args[2] are read. args[0] always exists because
    // ExecuteControlCommand rejects empty lines.
    if (args.size() != 3 || !ParseRegister(args[1], &reg) ||
        !ParseNumber(args[2], wide ? -2147483648LL : -32768, wide ? 0xFFFFFFFFLL : 0xFFFF, &value))
        return "ERR usage: " + args[0] + " REG VALUE";
    if (wide)
        sim.SetRegister32(reg, static_cast<std::uint32_t>(value));
    else
        sim.SetRegister(reg, static_cast<std::uint16_t>(value));
    return "OK";
}

std::string GetWord(DriveSimulator& sim, const Words& args)
{
    std::uint16_t reg = 0;
    if (args.size() != 2 || !ParseRegister(args[1], &reg))
        return "ERR usage: " + args[0] + " REG";
    if (args[0] == "get")
        return "OK " + std::to_string(sim.Register(reg));
    const std::uint32_t v = sim.Register32(reg);
    // Both readings of the same bits are given, e.g. 0xFFFFFFFF replies "OK 4294967295 -1".
    return "OK " + std::to_string(v) + " " + std::to_string(static_cast<std::int32_t>(v));
}

std::string Release(DriveSimulator& sim, const Words&)
{
    sim.ReleaseRegisters();
    return "OK";
}

std::string Servo(DriveSimulator& sim, const Words& args)
{
    if (args.size() != 2 || (args[1] != "on" && args[1] != "off"))
        return "ERR usage: servo on|off";
    sim.SetServoOn(args[1] == "on");
    // SetServoOn can refuse; reading ServoOn back is the only way this reply learns of it. "off"
    // is always answered OK.
    if (args[1] == "on" && !sim.ServoOn())
        return "ERR alarm active: reset first";
    return "OK";
}

std::string RaiseBit(DriveSimulator& sim, const Words& args)
{
    long long bit = 0;
    // The 0..31 range matches the 32-bit flag words, so RaiseAlarm and RaiseWarning never see an
    // out-of-range bit from here.
    if (args.size() != 2 || !ParseNumber(args[1], 0, 31, &bit))
        return "ERR usage: " + args[0] + " BIT (0..31)";
    if (args[0] == "alarm")
        sim.RaiseAlarm(static_cast<int>(bit));
    else
        sim.RaiseWarning(static_cast<int>(bit));
    return "OK";
}

std::string Reset(DriveSimulator& sim, const Words&)
{
    sim.ResetAlarm();
    return "OK";
}

std::string Fault(DriveSimulator& sim, const Words& args)
{
    const std::size_t n = args.size();
    if (n == 2 && (args[1] == "none" || args[1] == "clear")) {
        sim.ClearFaults();
        return "OK";
    }
    FaultKind kind;
    long long count = 1;
    long long delay = 0;
    // Count defaults to 1 and a fourth word is accepted only for late-reply. "fault late-reply 3"
    // has three words, so it goes to InjectFault with the default delay path, not InjectLateReply.
    const bool parsed = n >= 2 && n <= 4 && ParseFaultKind(args[1], &kind) &&
                        (n < 3 || ParseNumber(args[2], 1, 1000000, &count)) &&
                        (n < 4 || (kind == FaultKind::LateReply && ParseNumber(args[3], 0, 600000, &delay)));
    if (!parsed)
        return "ERR usage: fault KIND [N]; fault late-reply N MS; KIND: no-reply bad-checksum half-frame "
               "late-reply garbage-before exception-reply wrong-slave none";
    // Reaching here with four words implies kind is LateReply, checked in the chain above.
    if (n == 4)
        sim.InjectLateReply(static_cast<int>(delay), static_cast<int>(count));
    else
        sim.InjectFault(kind, static_cast<int>(count));
    return "OK";
}

std::string Unplug(DriveSimulator& sim, const Words&)
{
    sim.Unplug();
    return "OK";
}

std::string Replug(DriveSimulator& sim, const Words&)
{
    // The reply carries the device path so a client can reopen it.
    return sim.Replug() ? "OK " + sim.DevicePath() : "ERR replug failed";
}

std::string ListWrites(DriveSimulator& sim, const Words&)
{
    const std::vector<WriteRecord> writes = sim.Writes();
    std::string reply = "OK " + std::to_string(writes.size());
    for (const WriteRecord& w : writes) {
        // Each record becomes " FN:REG:W1,W2,...", e.g. function 6 at register 2010 with word 5
        // gives " 6:2010:5".
        reply += " " + std::to_string(w.function) + ":" + std::to_string(w.reg) + ":";
        for (std::size_t i = 0; i < w.words.size(); ++i) {
            if (i > 0)
                reply += ',';
            reply += std::to_string(w.words[i]);
        }
    }
    return reply;
}

std::string ClearWrites(DriveSimulator& sim, const Words&)
{
    sim.ClearWrites();
    return "OK";
}

std::string Requests(DriveSimulator& sim, const Words&)
{
    return "OK " + std::to_string(sim.RequestCount());
}

std::string Status(DriveSimulator& sim, const Words&)
{
    return std::string("OK servo ") + (sim.ServoOn() ? "on" : "off") + (sim.Plugged() ? " plugged" : " unplugged") +
           " faults " + std::to_string(sim.PendingFaults()) + " requests " + std::to_string(sim.RequestCount());
}

std::string DevicePath(DriveSimulator& sim, const Words&)
{
    return "OK " + sim.DevicePath();
}

// Declared ahead because the table names it while its body walks the table.
std::string CommandNames(DriveSimulator&, const Words&);

struct ControlCommand {
    const char* name;
    const char* synopsis;  // the command line as the help shows it
    const char* help;      // what it does; each '\n' starts another line
    // A bare command followed by any word is answered as unknown, not as a usage error.
    bool bare;             // takes no arguments: with some it is an unknown command
    // nullptr: another form of the command in the row above, for the help only
    std::string (*run)(DriveSimulator& sim, const Words& args);
};

// The one list of commands: the dispatch, the "help" reply and --help all
// come from it.
const ControlCommand Commands[] = {
    {"set", "set REG VALUE",
     "store a 16-bit word (decimal, -32768..65535, or 0x hex); a measured\n"
     "register (1008-1010, 1015-1045) keeps it until \"release\"; 1006 and\n"
     "1007 take it as the input pin and output levels until \"release\",\n"
     "under the states forced through 4000-4003",
     false, SetWord},
    {"set32", "set32 REG VALUE", "store a 32-bit value, low word at REG", false, SetWord},
    {"get", "get REG", "-> OK WORD", false, GetWord},
    {"get32", "get32 REG", "-> OK UNSIGNED SIGNED", false, GetWord},
    {"release", "release", "measured registers and IO levels are computed again", true, Release},
    {"servo", "servo on|off", "status 101 and a moving motor, or 100 at rest", false, Servo},
    {"alarm", "alarm BIT", "raise alarm bit 0..31 of 1002 (status 800, servo off)", false, RaiseBit},
    {"warning", "warning BIT", "raise warning bit 0..31 of 1004", false, RaiseBit},
    {"reset", "reset", "alarm reset, as a write of 1 to register 10001", true, Reset},
    {"fault", "fault KIND [N]",
     "the next N requests (default 1) suffer KIND: no-reply, bad-checksum,\n"
     "half-frame, late-reply, garbage-before, exception-reply, wrong-slave;\n"
     "\"fault none\" clears the queued faults",
     false, Fault},
    {"fault", "fault late-reply N MS", "the next N requests are answered MS milliseconds late", false, nullptr},
    {"unplug", "unplug", "the device disappears (pty closed, link removed)", true, Unplug},
    {"replug", "replug", "it comes back on the same link path", true, Replug},
    {"writes", "writes", "-> OK COUNT FN:REG:WORD[,WORD] ... (every accepted write, in order)", true, ListWrites},
    {"clearwrites", "clearwrites", "forget the recorded writes", true, ClearWrites},
    {"requests", "requests", "-> OK COUNT (requests received, faulty ones included)", true, Requests},
    {"status", "status", "-> OK servo on|off plugged|unplugged faults N requests N", true, Status},
    {"path", "path", "-> OK DEVICE-PATH", true, DevicePath},
    {"help", "help", "-> OK followed by the command names", false, CommandNames},
};

std::string CommandNames(DriveSimulator&, const Words&)
{
    std::string reply = "OK";
    for (const ControlCommand& c : Commands) {
        // Rows without a handler are help-only alternate forms; skipping them lists "fault" once.
        if (c.run != nullptr)
            reply += std::string(" ") + c.name;
    }
    return reply;
}

const ControlCommand* FindCommand(const std::string& name)
{
    const auto found = std::find_if(std::begin(Commands), std::end(Commands),
                                    [&](const ControlCommand& c) { return c.run != nullptr && name == c.name; });
    return found == std::end(Commands) ? nullptr : found;
}

}  // namespace

std::string ControlCommandHelp()
{
    constexpr std::size_t HelpColumn = 21;
    const std::string indent(HelpColumn, ' ');
    std::string text;
    for (const ControlCommand& c : Commands) {
        std::string entry = std::string("  ") + c.synopsis;
        // Pads the synopsis to column 21, or by 2 spaces if it is already too long. "  set REG
        // VALUE" is 15 characters and gets 6 spaces. "  fault late-reply N MS" is 23 characters
        // and gets 2, so its text starts past the column its continuation lines use.
        entry.append(entry.size() + 2 > HelpColumn ? 2 : HelpColumn - entry.size(), ' ');
        std::istringstream lines(c.help);
        bool first = true;
        // Each '\n' in the help string starts a line indented to HelpColumn. A final line without
        // '\n' is still emitted.
        for (std::string line; std::getline(lines, line); first = false)
            text += (first ? entry : indent) + line + "\n";
    }
    return text;
}

std::string ExecuteControlCommand(DriveSimulator& sim, const std::string& line)
{
    std::istringstream in(line);
    Words args;
    // Runs of spaces and tabs separate words, so no empty word reaches a handler.
    for (std::string word; in >> word;)
        args.push_back(word);
    if (args.empty())
        return "ERR empty command";
    const ControlCommand* command = FindCommand(args[0]);
    // The whole original line is echoed so the client sees what was rejected.
    if (command == nullptr || (command->bare && args.size() != 1))
        return "ERR unknown command: " + line;
    return command->run(sim, args);
}

}  // namespace sim
