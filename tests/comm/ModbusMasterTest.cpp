// The master layer on its own: link counters, port locking, opening a port
// whose settings a dead program left behind.
#include "comm/ModbusMaster.h"
#include "tests/support/SimulatedDriveTest.h"

#include <QFile>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

class ModbusMasterTest : public SimulatedDriveTest {
protected:
    void TearDown() override
    {
        for (MBMHandle handle : opened)
            eMBMClose(handle);
        SimulatedDriveTest::TearDown();
    }

    // Opens port 1 the way the scan does; nullptr when that fails.
    MBMHandle Open()
    {
        MBMHandle handle = nullptr;
        if (eMBMSerialInit(&handle, MBM_MODE_RTU, 1, 115200, MBM_PARITY_EVEN) != 0)
            return nullptr;
        opened.push_back(handle);
        return handle;
    }

    void Close(MBMHandle handle)
    {
        std::erase(opened, handle);
        EXPECT_EQ(eMBMClose(handle), 0);
    }

    std::vector<MBMHandle> opened;
};

int ReadMonitor(MBMHandle handle)
{
    std::uint16_t words[47];
    return eMBMReadHoldingRegisters(handle, 1, 999, 47, words);
}

// After a failure the link sends a marker (8 bytes out, 7 in) before the
// next request; it is counted like any other transfer, and a marker left
// unanswered counts as a time-out.
TEST_F(ModbusMasterTest, StatisticsCountEveryOutcomeExactly)
{
    MBMHandle link = Open();
    ASSERT_NE(link, nullptr);
    // Counts, not timing, are checked: limits long enough that a loaded
    // machine delaying the simulated drive adds no time-out of its own.
    ASSERT_EQ(MBMSetTimeouts(link, MBMTimeouts{1000, 300, 150, 3000}), 0);
    const std::uint16_t pair[2] = {4000, 0};

    EXPECT_EQ(ReadMonitor(link), 0);  // 8 out, 99 in
    Drive().InjectFault(sim::FaultKind::NoReply);
    EXPECT_NE(ReadMonitor(link), 0);  // 8 out, time-out
    EXPECT_EQ(ReadMonitor(link), 0);  // marker, 8 out, 99 in
    Drive().InjectFault(sim::FaultKind::HalfFrame);
    EXPECT_NE(ReadMonitor(link), 0);                           // 8 out, time-out
    EXPECT_EQ(eMBMWriteSingleRegister(link, 1, 2101, 48), 0);  // marker, 8 out, 8 in
    Drive().InjectFault(sim::FaultKind::BadChecksum);
    EXPECT_NE(ReadMonitor(link), 0);                                   // 8 out, checksum error
    EXPECT_EQ(eMBMWriteMultipleRegisters(link, 1, 2200, 2, pair), 0);  // marker, 13 out, 8 in
    Drive().InjectFault(sim::FaultKind::ExceptionReply);
    EXPECT_NE(ReadMonitor(link), 0);  // 8 out, 5 in: a complete answer, no marker follows
    EXPECT_EQ(ReadMonitor(link), 0);  // 8 out, 99 in
    Drive().InjectFault(sim::FaultKind::NoReply, 2);
    EXPECT_NE(ReadMonitor(link), 0);  // 8 out, time-out
    EXPECT_NE(ReadMonitor(link), 0);  // marker, time-out; the read is not sent
    EXPECT_EQ(ReadMonitor(link), 0);  // marker, 8 out, 99 in

    constexpr std::uint32_t Markers = 5;
    constexpr std::uint32_t MarkersAnswered = 4;
    LinkStatistics counters;
    ASSERT_EQ(eMBMGetStatistics(link, &counters), 0);
    EXPECT_EQ(counters.PacketsSent, 9u + 2u + Markers);
    EXPECT_EQ(counters.PacketsReceived, 4u + 2u + 1u + MarkersAnswered);
    EXPECT_EQ(counters.Timeouts, 4u);
    EXPECT_EQ(counters.ChecksumErrors, 1u);
    EXPECT_EQ(counters.BytesSent, 9u * 8u + 8u + 13u + Markers * 8u);
    EXPECT_EQ(counters.BytesReceived, 4u * 99u + 8u + 8u + 5u + MarkersAnswered * 7u);

    ASSERT_EQ(eMBMResetStatistics(link), 0);
    ASSERT_EQ(eMBMGetStatistics(link, &counters), 0);
    EXPECT_EQ(counters.PacketsSent, 0u);
    EXPECT_EQ(counters.BytesReceived, 0u);
}

// The drive answers the first marker late and is slow over the second: the
// first answer brings the link in step, the second turns up while the next
// request waits and must not stand in for its answer. The serving limits
// four times over, so that every answer is hundreds of milliseconds off the
// limit it is meant to miss or meet, whatever the machine's load.
TEST_F(ModbusMasterTest, AnAnswerToAnEarlierMarkerIsDroppedWhileARequestWaits)
{
    Drive().SetRegister(2100, 7);
    Drive().SetRegister(2102, 230);
    MBMHandle link = Open();
    ASSERT_NE(link, nullptr);
    constexpr MBMTimeouts Limits{4 * MBMServeTimeouts.ResponseMs, 4 * MBMServeTimeouts.ByteMs,
                                 4 * MBMServeTimeouts.QuietMs, 4 * MBMServeTimeouts.QuietLimitMs};
    ASSERT_EQ(MBMSetTimeouts(link, Limits), 0);
    std::uint16_t words[3] = {};
    Drive().InjectFault(sim::FaultKind::NoReply);
    Drive().InjectLateReply(Limits.ResponseMs + Limits.QuietMs + 400);
    Drive().InjectLateReply(Limits.ResponseMs - 200);

    EXPECT_NE(eMBMReadHoldingRegisters(link, 1, 2099, 3, words), 0);  // no answer
    EXPECT_NE(eMBMReadHoldingRegisters(link, 1, 2099, 3, words), 0);  // the marker is late
    ASSERT_EQ(eMBMReadHoldingRegisters(link, 1, 2099, 3, words), 0);

    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], Drive().Register(2101));
    EXPECT_EQ(words[2], 230);
}

TEST_F(ModbusMasterTest, ReadStoresTheWordsInAddressOrder)
{
    Drive().SetRegister(2100, 7);
    Drive().SetRegister(2102, 230);
    MBMHandle link = Open();
    ASSERT_NE(link, nullptr);

    std::uint16_t words[3] = {};
    ASSERT_EQ(eMBMReadHoldingRegisters(link, 1, 2099, 3, words), 0);

    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], Drive().Register(2101));
    EXPECT_EQ(words[2], 230);
}

TEST_F(ModbusMasterTest, AnOpenPortIsLockedAgainstASecondOpen)
{
    MBMHandle first = Open();
    ASSERT_NE(first, nullptr);

    EXPECT_EQ(Open(), nullptr);

    Close(first);
    EXPECT_NE(Open(), nullptr);
}

// A program that died holding the port leaves it at 115200 8E1 raw. On a pty,
// which drops the parity flag, reopening with the same settings then fails
// unless the layer resets the settings first.
TEST_F(ModbusMasterTest, OpensAPortLeftAtOurSettingsByADeadProgram)
{
    const QByteArray device = QFile::encodeName(PortPath(1));
    termios ours{};
    {
        MBMHandle link = Open();
        ASSERT_NE(link, nullptr);
        const int fd = open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(tcgetattr(fd, &ours), 0);
        close(fd);
        Close(link);
    }
    const int fd = open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ours.c_cflag |= PARENB;
    tcsetattr(fd, TCSANOW, &ours);  // reports EINVAL on a pty, yet applies the rest
    close(fd);

    MBMHandle link = Open();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(ReadMonitor(link), 0);
}

TEST_F(ModbusMasterTest, AbsentPortsAndLinksFail)
{
    MBMHandle handle = nullptr;
    EXPECT_NE(eMBMSerialInit(&handle, MBM_MODE_RTU, 2, 115200, MBM_PARITY_EVEN), 0);  // nothing listed
    EXPECT_EQ(handle, nullptr);
    EXPECT_NE(eMBMSerialInit(&handle, MBM_MODE_RTU, 1, 115200, 7), 0);  // no such parity
    EXPECT_EQ(handle, nullptr);

    std::uint16_t word = 0;
    LinkStatistics counters;
    EXPECT_NE(eMBMReadHoldingRegisters(nullptr, 1, 9, 1, &word), 0);
    EXPECT_NE(eMBMWriteSingleRegister(nullptr, 1, 2100, 1), 0);
    EXPECT_NE(eMBMGetStatistics(nullptr, &counters), 0);
    EXPECT_NE(eMBMClose(nullptr), 0);
}

}  // namespace
