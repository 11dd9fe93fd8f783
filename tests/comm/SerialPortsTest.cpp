// Which device stands behind a port number.
#include "comm/SerialPorts.h"

#include <gtest/gtest.h>
#include <QByteArray>
#include <QtGlobal>

namespace {

// One case: the colon-separated list put into the variable, the port number asked for, and the
// device expected behind it, where an empty string means no device.
struct ListedPort {
    const char* list;
    int port;
    const char* device;
};

// Google Test prints a failing parameter with this, so the case is named by its port and list.
void PrintTo(const ListedPort& c, std::ostream* os)
{
    *os << "port " << c.port << " of \"" << c.list << '"';
}

class SerialPortListTest : public ::testing::TestWithParam<ListedPort> {
protected:
    // The variable is process-wide, so it is removed after each case and no list carries over into
    // later tests.
    void TearDown() override { qunsetenv(SerialPortsVariable); }
};

TEST_P(SerialPortListTest, PortNIsTheNthListedDevice)
{
    qputenv(SerialPortsVariable, QByteArray(GetParam().list));

    EXPECT_EQ(SerialPortDevice(GetParam().port), GetParam().device);
}

// Port numbers count list entries from 1. An empty entry between two colons still takes a place,
// so in "/dev/a::/dev/c" port 2 is empty and port 3 is /dev/c. Port 0, a number past the list's
// end, and an empty list all give no device.
INSTANTIATE_TEST_SUITE_P(Lists, SerialPortListTest,
                         ::testing::Values(ListedPort{"/dev/a:/dev/b", 1, "/dev/a"},
                                           ListedPort{"/dev/a:/dev/b", 2, "/dev/b"},
                                           ListedPort{"/dev/a::/dev/c", 2, ""},
                                           ListedPort{"/dev/a::/dev/c", 3, "/dev/c"}, ListedPort{"/dev/a", 2, ""},
                                           ListedPort{"/dev/a", 0, ""}, ListedPort{"", 1, ""}));

TEST(SerialDeviceOrderTest, UsbThenAcmThenOnBoardEachInNumericOrder)
{
    const std::vector<std::string> listing = {"ttyS10", "ttyS2", "ttyUSB10", "console", "ttyACM0", "ttyUSB2",
                                              "ttyUSB", "tty5",  "ttySAC0",  "ttyS0",   "ttyACM1x"};

    // Numeric order puts ttyUSB2 before ttyUSB10, unlike plain string order. Names with no number
    // after the prefix ("ttyUSB"), with text after the number ("ttyACM1x"), or with another prefix
    // (tty5, ttySAC0, console) are left out.
    EXPECT_EQ(OrderSerialDevices(listing),
              (std::vector<std::string>{"ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0", "ttyS2", "ttyS10"}));
}

}  // namespace
