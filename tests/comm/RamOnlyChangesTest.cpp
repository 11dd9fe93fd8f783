// Which configuration values the communication thread counts as living only
// in the drive's RAM, and what clears them.
#include "tests/comm/CommThreadTest.h"

namespace {

class RamOnlyChangesTest : public CommThreadTest {
protected:
    bool Write(std::uint16_t reg, double value)
    {
        RegisterEntry& entry = comm->WriteBuffer[reg];
        if (entry.Type == TypeReal)
            entry.RValue = value;
        else if (entry.Type == TypeSigned)
            entry.IValue = static_cast<std::int32_t>(value);
        else
            entry.UValue = static_cast<std::uint32_t>(value);
        return comm->WriteRegister(reg);
    }
    std::vector<std::uint16_t> Changed() const { return comm->RamOnlyChanges().registers; }
};

// Each register counts while the drive holds a value other than the one the
// tool first read from it: writing the same value again changes nothing,
// writing the first value back removes it.
TEST_F(RamOnlyChangesTest, ARegisterCountsOnlyWhileItDiffersFromTheFirstValueRead)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(comm->ReadGroup(GroupConfigMotor));
    ASSERT_TRUE(comm->ReadGroup(GroupConfigMotion));
    const double current = comm->RegisterImage[2101].RValue;
    const std::int32_t destination = comm->RegisterImage[2801].IValue;

    ASSERT_TRUE(Write(2101, current));  // the value the drive holds
    EXPECT_TRUE(Changed().empty());
    ASSERT_TRUE(Write(2801, destination - 2));  // a 32-bit register, negative or not
    ASSERT_TRUE(Write(2101, current + 0.5));
    ASSERT_TRUE(Write(2101, current + 0.75));  // the same register again
    ASSERT_TRUE(Write(4000, 1));               // manual IO: not configuration
    ASSERT_TRUE(Write(10001, 1));              // alarm reset: not configuration
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2801, 2101}));
    EXPECT_EQ(comm->RamOnlyChanges().Count(), 2);

    ASSERT_TRUE(Write(2801, destination));  // back to the first value
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2101}));
    ASSERT_TRUE(comm->ReadGroup(GroupConfigMotor));  // a read shows the written value: still changed
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2101}));
}

// Whether the write changed the drive the tool cannot tell: it counts.
TEST_F(RamOnlyChangesTest, AWriteToARegisterNeverReadCounts)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(Write(2102, 3));
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2102}));
}

TEST_F(RamOnlyChangesTest, AWriteTheDriveDidNotTakeIsNotCounted)
{
    ASSERT_TRUE(StartConnected());
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);

    EXPECT_FALSE(Write(2101, 2.5));
    EXPECT_EQ(comm->RamOnlyChanges().Count(), 0);
}

// After a save the drive's values are the ones a change is measured from.
TEST_F(RamOnlyChangesTest, OnlyASuccessfulEepromSaveClearsThem)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(comm->ReadGroup(GroupConfigMotor));
    const double first = comm->RegisterImage[2101].RValue;
    ASSERT_TRUE(Write(2101, first + 0.5));

    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    EXPECT_FALSE(comm->SaveToEeprom());
    EXPECT_EQ(comm->RamOnlyChanges().Count(), 1);

    EXPECT_TRUE(comm->SaveToEeprom());
    EXPECT_TRUE(Changed().empty());
    ASSERT_TRUE(Write(2101, first + 0.5));
    EXPECT_TRUE(Changed().empty());
    ASSERT_TRUE(Write(2101, first));
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2101}));
}

TEST_F(RamOnlyChangesTest, TheEepromCommandWrittenByHandClearsThemToo)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(Write(2101, 2.5));
    ASSERT_TRUE(Write(RegSaveConfigToEeprom, 1));  // not the command word: stores nothing
    EXPECT_EQ(comm->RamOnlyChanges().Count(), 1);

    ASSERT_TRUE(Write(RegSaveConfigToEeprom, EepromSaveCommand));
    EXPECT_EQ(comm->RamOnlyChanges().Count(), 0);
}

// One marker serves every connection of a run: the drive keeps its RAM
// while the cable is out.
TEST_F(RamOnlyChangesTest, ASharedMarkerKeepsItsChangesOverANewConnection)
{
    const auto marker = std::make_shared<TRamOnlyChanges>();
    comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    comm->ShareRamOnlyChanges(marker);
    comm->start();
    ASSERT_TRUE(WaitUntil([&] { return comm->IsConnected(); }));
    ASSERT_TRUE(comm->ReadGroup(GroupConfigMotor));
    const double first = comm->RegisterImage[2101].RValue;
    ASSERT_TRUE(Write(2101, first + 0.5));
    StopThread();
    owner.notifications.clear();

    comm = std::make_shared<TThModComm>(&owner, TThModComm::DefaultBaudRate);
    comm->ShareRamOnlyChanges(marker);
    comm->start();
    ASSERT_TRUE(WaitUntil([&] { return comm->IsConnected(); }));
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2101}));
    ASSERT_TRUE(comm->ReadGroup(GroupConfigMotor));  // the drive still holds the change
    EXPECT_EQ(Changed(), (std::vector<std::uint16_t>{2101}));
    ASSERT_TRUE(Write(2101, first));  // the first value of the run, seen on the earlier connection
    EXPECT_TRUE(Changed().empty());
}

}  // namespace
