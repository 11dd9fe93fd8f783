// Which writes the communication thread counts as living only in the drive's
// RAM, and what clears them.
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
};

TEST_F(RamOnlyChangesTest, ConfigurationWritesCountEachTimeAndListEachRegisterOnce)
{
    ASSERT_TRUE(StartConnected());
    EXPECT_EQ(comm->RamOnlyChanges().writes, 0);

    ASSERT_TRUE(Write(2101, 2.5));   // motor group
    ASSERT_TRUE(Write(2801, -2));    // a 32-bit register of a later group
    ASSERT_TRUE(Write(2101, 2.75));  // the same register again
    ASSERT_TRUE(Write(4000, 1));     // manual IO: not configuration
    ASSERT_TRUE(Write(10001, 1));    // alarm reset: not configuration

    const RamOnlySnapshot changes = comm->RamOnlyChanges();
    EXPECT_EQ(changes.writes, 3);
    EXPECT_EQ(changes.registers, (std::vector<std::uint16_t>{2101, 2801}));
}

TEST_F(RamOnlyChangesTest, AWriteTheDriveDidNotTakeIsNotCounted)
{
    ASSERT_TRUE(StartConnected());
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);

    EXPECT_FALSE(Write(2101, 2.5));
    EXPECT_EQ(comm->RamOnlyChanges().writes, 0);
}

TEST_F(RamOnlyChangesTest, OnlyASuccessfulEepromSaveClearsThem)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(Write(2101, 2.5));

    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    EXPECT_FALSE(comm->SaveToEeprom());
    EXPECT_EQ(comm->RamOnlyChanges().writes, 1);

    EXPECT_TRUE(comm->SaveToEeprom());
    EXPECT_EQ(comm->RamOnlyChanges().writes, 0);
    EXPECT_TRUE(comm->RamOnlyChanges().registers.empty());

    ASSERT_TRUE(Write(2102, 3));
    EXPECT_EQ(comm->RamOnlyChanges().writes, 1);
}

TEST_F(RamOnlyChangesTest, TheEepromCommandWrittenByHandClearsThemToo)
{
    ASSERT_TRUE(StartConnected());
    ASSERT_TRUE(Write(2101, 2.5));
    ASSERT_TRUE(Write(RegSaveConfigToEeprom, 1));  // not the command word: stores nothing
    EXPECT_EQ(comm->RamOnlyChanges().writes, 1);

    ASSERT_TRUE(Write(RegSaveConfigToEeprom, EepromSaveCommand));
    EXPECT_EQ(comm->RamOnlyChanges().writes, 0);
}

}  // namespace
