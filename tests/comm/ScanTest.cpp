// The port scan: which ports are tried, which drive is taken, what the owner hears.
#include "comm/LateProbes.h"
#include "tests/comm/CommThreadTest.h"

#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// True when nobody holds the port any more: the scan closed it again.
bool PortIsFree(const QString& path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
}

sim::DriveSimulatorOptions Silent()
{
    sim::DriveSimulatorOptions options;
    options.silent = true;
    return options;
}

sim::DriveSimulatorOptions WithSignature(std::uint16_t signature)
{
    sim::DriveSimulatorOptions options;
    options.signature = signature;
    return options;
}

class ScanTest : public CommThreadTest {
protected:
    int DefaultDrivePort() const override { return 0; }
};

TEST_F(ScanTest, NoDriveTriesEveryPortClosesThemAndTellsTheOwnerFalseTwice)
{
    for (int port : {1, 17, 40})
        ASSERT_NE(AddDrive(port, Silent()), nullptr);
    AddMissingPort(2);
    AddMissingPort(39);

    StartThread();
    ASSERT_TRUE(WaitForThreadEnd());

    EXPECT_EQ(owner.notifications, (std::vector<bool>{false, false}));
    EXPECT_FALSE(comm->IsConnected());
    for (int port : {1, 17, 40}) {
        EXPECT_EQ(DriveAt(port).RequestCount(), 1u) << "port " << port;
        EXPECT_TRUE(PortIsFree(PortPath(port))) << "port " << port;
    }
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

TEST_F(ScanTest, WrongSignatureIsSkippedAndItsPortClosed)
{
    ASSERT_NE(AddDrive(1, WithSignature(0x4321)), nullptr);
    ASSERT_NE(AddDrive(2), nullptr);

    ASSERT_TRUE(StartConnected());

    EXPECT_EQ(comm->PortNumber(), 2);
    EXPECT_EQ(DriveAt(1).RequestCount(), 1u);
    EXPECT_TRUE(PortIsFree(PortPath(1)));
    EXPECT_FALSE(PortIsFree(PortPath(2)));
    EXPECT_EQ(comm->RawRegisters[0], DriveSignatureWord);
}

TEST_F(ScanTest, FirstPortAnsweringTheSignatureWins)
{
    AddMissingPort(1);
    ASSERT_NE(AddDrive(2, Silent()), nullptr);
    ASSERT_NE(AddDrive(3), nullptr);
    ASSERT_NE(AddDrive(4), nullptr);

    ASSERT_TRUE(StartConnected());

    EXPECT_EQ(comm->PortNumber(), 3);
    EXPECT_EQ(owner.notifications, std::vector<bool>{true});
    EXPECT_EQ(DriveAt(4).RequestCount(), 0u);
}

// Past the scan's wait for the signature and within the time a port is held
// for a late answer, as far from either end as can be.
constexpr int LateSignatureMs = MBMScanTimeouts.ResponseMs + static_cast<int>(TLateProbes::HoldMs.count()) / 2;

// On a busy machine a drive may answer its signature read after the scan's
// wait. The answer is not lost with the port, and the drive is asked again
// only once the late answer is out of the way, so nothing later is taken for
// it: the link reads fresh Monitor data at once.
TEST_F(ScanTest, ALateSignatureAnswerFindsTheDriveAndIsNotTakenForALaterAnswer)
{
    ASSERT_NE(AddDrive(1), nullptr);
    ASSERT_NE(AddDrive(2, Silent()), nullptr);
    DriveAt(1).InjectLateReply(LateSignatureMs);

    ASSERT_TRUE(StartConnected());

    EXPECT_EQ(comm->PortNumber(), 1);
    EXPECT_EQ(comm->RawRegisters[0], DriveSignatureWord);
    EXPECT_EQ(DriveAt(1).RequestCount(), 3u);  // the late probe, the marker, the signature read again
    ASSERT_TRUE(comm->ReadGroup(GroupMonitor));
    EXPECT_EQ(comm->RawRegisters[sim::DriveSimulator::SequenceTagRegister],
              DriveAt(1).Register(sim::DriveSimulator::SequenceTagRegister));
    EXPECT_TRUE(PortIsFree(PortPath(2)));
    EXPECT_EQ(owner.notifications, std::vector<bool>{true});
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

TEST_F(ScanTest, ALateAnswerOfAnotherDeviceIsNotTakenForTheDrive)
{
    ASSERT_NE(AddDrive(1, WithSignature(0x4321)), nullptr);
    DriveAt(1).InjectLateReply(LateSignatureMs);

    StartThread();
    ASSERT_TRUE(WaitForThreadEnd());

    EXPECT_EQ(owner.notifications, (std::vector<bool>{false, false}));
    EXPECT_TRUE(PortIsFree(PortPath(1)));
}

// A port still silent does not hold up a drive that answers at once on a
// later port; its answer, should it still come, goes with the closed port.
TEST_F(ScanTest, ADriveAnsweringAtOnceIsTakenOverAnEarlierPortThatHasNotAnsweredYet)
{
    ASSERT_NE(AddDrive(1), nullptr);
    ASSERT_NE(AddDrive(2), nullptr);
    DriveAt(1).InjectLateReply(1500);

    ASSERT_TRUE(StartConnected());

    EXPECT_EQ(comm->PortNumber(), 2);
    EXPECT_TRUE(PortIsFree(PortPath(1)));
    ASSERT_TRUE(comm->ReadGroup(GroupMonitor));
}

TEST_F(ScanTest, ScanStopBeforeTheFirstPortTriesNothing)
{
    ASSERT_NE(AddDrive(1), nullptr);

    comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    comm->RequestScanStop();
    comm->start();
    ASSERT_TRUE(WaitForThreadEnd());

    EXPECT_EQ(owner.notifications, (std::vector<bool>{false, false}));
    EXPECT_EQ(DriveAt(1).RequestCount(), 0u);
}

TEST_F(ScanTest, DroppingTheLastReferenceDuringTheScanEndsTheThread)
{
    for (int port : {1, 2, 40})
        ASSERT_NE(AddDrive(port, Silent()), nullptr);

    StartThread();
    ASSERT_TRUE(WaitUntil([&] { return DriveAt(1).RequestCount() > 0; }));
    comm.reset();  // returns only once the thread has ended

    for (int port : {1, 2, 40})
        EXPECT_TRUE(PortIsFree(PortPath(port))) << "port " << port;
}

}  // namespace
