/*
 * Maps the tool's 1-based port numbers to serial device paths. When the list variable is set,
 * SerialPortDevice takes its entry from that list. Otherwise it builds a COM name on Windows, and
 * elsewhere it lists /dev, keeps and orders the ttyUSB, ttyACM and ttyS names through
 * OrderSerialDevices, and indexes that result. Nothing is cached, so the numbering follows
 * whatever devices exist at each call.
 */
#include "comm/SerialPorts.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>
#include <algorithm>
#include <cctype>

#ifndef _WIN32
#include <filesystem>
#include <system_error>
#endif

namespace {

#ifdef _WIN32
constexpr char ListSeparator = ';';
#else
constexpr char ListSeparator = ':';
#endif

// Empty fields survive the split, so an empty entry still takes up its port number; each entry is
// trimmed of surrounding whitespace.
std::vector<std::string> SplitList(const QByteArray& list)
{
    std::vector<std::string> entries;
    for (const QByteArray& entry : list.split(ListSeparator))
        entries.push_back(entry.trimmed().toStdString());
    return entries;
}

}  // namespace

std::vector<std::string> OrderSerialDevices(const std::vector<std::string>& names)
{
    // Families in the order the drive is most likely to be plugged in.
    static const std::string Families[] = {"ttyUSB", "ttyACM", "ttyS"};
    struct Found {
        std::size_t family;
        unsigned long number;
        const std::string* name;
    };
    std::vector<Found> found;
    for (const std::string& name : names) {
        for (std::size_t f = 0; f < std::size(Families); ++f) {
            const std::string& prefix = Families[f];
            // The name must be strictly longer than the prefix, so a bare "ttyS" carries no number
            // and is skipped.
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
                continue;
            const std::string digits = name.substr(prefix.size());
            // At most six digits keeps stoul in range. Example: "ttyUSB10" gives family 0, number
            // 10, so it sorts after "ttyUSB2" (number 2).
            if (digits.size() > 6 ||
                !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
                continue;
            found.push_back({f, std::stoul(digits), &name});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });
    std::vector<std::string> ordered;
    for (const Found& f : found)
        ordered.push_back(*f.name);
    return ordered;
}

std::vector<std::string> MachineSerialDevices()
{
#ifdef _WIN32
    return {};
#else
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload, a /dev that cannot be opened yields no names instead of
    // throwing.
    for (const auto& item : std::filesystem::directory_iterator("/dev", error))
        names.push_back(item.path().filename().string());
    std::vector<std::string> devices = OrderSerialDevices(names);
    for (std::string& device : devices)
        device.insert(0, "/dev/");
    return devices;
#endif
}

std::string SerialPortDevice(int port)
{
    if (port < 1)
        return {};
    if (qEnvironmentVariableIsSet(SerialPortsVariable)) {
        const std::vector<std::string> entries = SplitList(qgetenv(SerialPortsVariable));
        // With the variable set to "a::b", port 2 gives the empty string and port 4, past the
        // list, does too.
        return static_cast<std::size_t>(port) <= entries.size() ? entries[port - 1] : std::string();
    }
#ifdef _WIN32
    // The \\.\ form is the only one that reaches COM10 and above.
    return "\\\\.\\COM" + std::to_string(port);
#else
    const std::vector<std::string> devices = MachineSerialDevices();
    return static_cast<std::size_t>(port) <= devices.size() ? devices[port - 1] : std::string();
#endif
}
