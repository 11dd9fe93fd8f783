// The synchronous operations windows call: group reads, register writes, the
// EEPROM command and the link counters.
#include "tests/comm/CommThreadTest.h"

namespace {

using SyncOperationsTest = CommThreadTest;

// A single-write case: the register, a function that fills its write-buffer entry, and the request
// the simulator must record (function code, register and words in wire order).
struct WriteCase {
    const char* name;
    std::uint16_t reg;
    // A plain function pointer: the capture-free lambdas in the instantiation convert to it.
    void (*setValue)(RegisterEntry& entry);
    sim::WriteRecord expected;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class RegisterWriteTest : public CommThreadTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(RegisterWriteTest, SendsOneWriteWithTheLowWordFirst)
{
    ASSERT_TRUE(StartConnected());
    // The value goes into WriteBuffer, which is what WriteRegister sends from, not into
    // RegisterImage.
    GetParam().setValue(comm->WriteBuffer[GetParam().reg]);

    ASSERT_TRUE(comm->WriteRegister(GetParam().reg));

    const std::vector<sim::WriteRecord> writes = Drive().Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, GetParam().expected.function);
    EXPECT_EQ(writes[0].reg, GetParam().expected.reg);
    EXPECT_EQ(writes[0].words, GetParam().expected.words);
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

// Worked values: 2.5 goes out as the single word 250 with function 6. A signed -2 is 0xFFFFFFFE,
// sent with function 16 as 0xFFFE and then 0xFFFF. 0x00012345 goes as 0x2345 and then 0x0001.
INSTANTIATE_TEST_SUITE_P(
    Registers, RegisterWriteTest,
    ::testing::Values(
        WriteCase{"Scaled16Bit", 2101, [](RegisterEntry& e) { e.RValue = 2.5; }, {6, 2101, {250}}},
        WriteCase{"Signed32Bit", 2801, [](RegisterEntry& e) { e.IValue = -2; }, {16, 2801, {0xFFFE, 0xFFFF}}},
        WriteCase{
            "Unsigned32Bit", 2201, [](RegisterEntry& e) { e.UValue = 0x00012345; }, {16, 2201, {0x2345, 0x0001}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncOperationsTest, WriteToAReadOnlyRegisterIsRefusedAndSendsNothing)
{
    ASSERT_TRUE(StartConnected());
    // The count before the call lets the test prove that the refused write put nothing on the
    // line.
    const std::uint64_t requestsBefore = Drive().RequestCount();
    comm->WriteBuffer[RegDriveStatus].UValue = 101;

    EXPECT_FALSE(comm->WriteRegister(RegDriveStatus));

    // The refusal is told to the user, and the prompt names the register.
    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Failed write parameter: 1001")});
    EXPECT_EQ(Drive().RequestCount(), requestsBefore);
    EXPECT_TRUE(Drive().Writes().empty());
}

TEST_F(SyncOperationsTest, SaveToEepromWritesTheCommandWord)
{
    ASSERT_TRUE(StartConnected());

    EXPECT_TRUE(comm->SaveToEeprom());

    const std::vector<sim::WriteRecord> writes = Drive().Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].reg, RegSaveConfigToEeprom);
    // One single-register write (function 6) carrying exactly this command word, and nothing else.
    EXPECT_EQ(writes[0].words, std::vector<std::uint16_t>{0x5A0F});
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

TEST_F(SyncOperationsTest, SaveToEepromThatTheDriveRefusesTellsTheUser)
{
    ASSERT_TRUE(StartConnected());
    // An exception reply for every one of the SyncAttempts tries, so no retry can succeed. Compare
    // SyncRetryTest, where one fault fewer lets the last try through.
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);

    EXPECT_FALSE(comm->SaveToEeprom());

    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Save config to eeprom failed!")});
}

TEST_F(SyncOperationsTest, SaveToEepromWithoutAConnectionFailsSilently)
{
    // A comm object that was never started has no link, so SaveToEeprom returns false with no
    // prompt and no request.
    TThModComm idle(&owner, TThModComm::DefaultBaudRate);  // never started: no link

    EXPECT_FALSE(idle.SaveToEeprom());

    EXPECT_TRUE(prompts.Texts().isEmpty());
    EXPECT_EQ(Drive().RequestCount(), 0u);
}

// A register of the group that the image does not know stops the decode
// there: the registers before it have their new values, the ones after it
// keep the old, and the first one that failed is named.
TEST_F(SyncOperationsTest, ReadGroupNamesTheFirstRegisterThatDoesNotDecode)
{
    ASSERT_TRUE(StartConnected());
    Drive().SetRegister(2102, 230);
    Drive().SetRegister(2105, 1500);
    // Decoding runs in register order. 2102 takes 230, and 2103 fails first, so 2104's unknown
    // type is never reached. 2105 keeps 7 even though the drive holds 1500.
    comm->RegisterImage[2103].Access = AccessUndefined;
    comm->RegisterImage[2104].Type = 9;  // not a type the image knows
    comm->RegisterImage[2105].UValue = 7;

    // Refused is a decode failure and is prompted. Compare NotAnswered in the next test, which
    // gets no message.
    EXPECT_EQ(comm->ReadGroupWithResult(GroupConfigMotor), GroupReadResult::Refused);

    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Failed read parameter: 2103")});
    EXPECT_EQ(comm->RegisterImage[2102].UValue, 230u);
    EXPECT_EQ(comm->RegisterImage[2105].UValue, 7u);
    // A register that does not decode neither drops the link nor ends the thread.
    EXPECT_TRUE(comm->IsConnected());
    EXPECT_FALSE(comm->IsTerminated());
}

TEST_F(SyncOperationsTest, ReadGroupThatGetsNoAnswerSaysSoWithoutAMessage)
{
    ASSERT_TRUE(StartConnected());
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);

    EXPECT_EQ(comm->ReadGroupWithResult(GroupConfigMotor), GroupReadResult::NotAnswered);

    EXPECT_TRUE(prompts.Texts().isEmpty());
}

struct SyncRetryCase {
    const char* name;
    // With write set the case calls WriteRegister(2102), otherwise ReadGroup(GroupConfigMotor).
    bool write;  // WriteRegister, else ReadGroup
    int faults;
    bool succeeds;
};

void PrintTo(const SyncRetryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SyncRetryTest : public CommThreadTest, public ::testing::WithParamInterface<SyncRetryCase> {};

TEST_P(SyncRetryTest, SixAttemptsWithoutEndingTheConnection)
{
    ASSERT_TRUE(StartConnected());
    Drive().SetRegister(2102, 230);
    comm->WriteBuffer[2102].UValue = 48;
    const std::uint64_t requestsBefore = Drive().RequestCount();
    // With 5 faults the last attempt gets through; with 6 every attempt fails.
    Drive().InjectFault(sim::FaultKind::ExceptionReply, GetParam().faults);

    const bool done = GetParam().write ? comm->WriteRegister(2102) : comm->ReadGroup(GroupConfigMotor);

    EXPECT_EQ(done, GetParam().succeeds);
    // Both outcomes cost exactly SyncAttempts requests: the success needed every attempt, and the
    // failure sends none past the limit.
    EXPECT_EQ(Drive().RequestCount(), requestsBefore + TThModComm::SyncAttempts);
    if (GetParam().succeeds && GetParam().write) {
        EXPECT_EQ(Drive().Register(2102), 48);
    }
    if (GetParam().succeeds && !GetParam().write) {
        EXPECT_EQ(comm->RegisterImage[2102].UValue, 230u);
    }
    // Even six failed attempts leave the connection up and show no prompt.
    EXPECT_TRUE(comm->IsConnected());
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncRetryTest,
                         ::testing::Values(SyncRetryCase{"ReadOnSixthAttempt", false, 5, true},
                                           SyncRetryCase{"ReadFailsSixTimes", false, 6, false},
                                           SyncRetryCase{"WriteOnSixthAttempt", true, 5, true},
                                           SyncRetryCase{"WriteFailsSixTimes", true, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Counters of a known sequence: a Monitor read (8 + 99 bytes), a single write
// (8 + 8) and a double write (13 + 8). A queued read copies them in first.
TEST_F(SyncOperationsTest, LinkStatisticsCountAKnownSequenceExactly)
{
    ASSERT_TRUE(StartConnected());
    // Zeroing the counters here keeps the scan's traffic from StartConnected out of the sums
    // checked below.
    comm->ResetStatistics();
    comm->WriteBuffer[2102].UValue = 48;
    comm->WriteBuffer[2201].UValue = 4000;

    ASSERT_TRUE(comm->ReadGroup(GroupMonitor));
    ASSERT_TRUE(comm->WriteRegister(2102));
    ASSERT_TRUE(comm->WriteRegister(2201));
    LinkStatistics seen;
    poller.running = false;
    // The counters are taken inside the poll callback, at a point the queued read reaches before
    // its own request is counted.
    poller.onPoll = [&](TThModComm& c) { seen = c.Statistics(); };
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls == 1; }));

    // Three requests and three replies. Sent bytes are 8 + 8 + 13 = 29, received bytes are 99 + 8
    // + 8 = 115, with no timeouts or checksum errors.
    EXPECT_EQ(seen.PacketsSent, 3u);
    EXPECT_EQ(seen.PacketsReceived, 3u);
    EXPECT_EQ(seen.Timeouts, 0u);
    EXPECT_EQ(seen.ChecksumErrors, 0u);
    EXPECT_EQ(seen.BytesSent, 8u + 8u + 13u);
    EXPECT_EQ(seen.BytesReceived, 99u + 8u + 8u);

    // ResetStatistics zeroes the counters at once, with no poll between.
    comm->ResetStatistics();
    EXPECT_EQ(comm->Statistics().PacketsSent, 0u);
    EXPECT_EQ(comm->Statistics().BytesReceived, 0u);
}

struct SyncFaultCase {
    const char* name;
    sim::FaultKind kind;
};

void PrintTo(const SyncFaultCase& c, std::ostream* os)
{
    *os << c.name;
}

// Replies paced as on the wire: the rest of a broken reply is still arriving
// when a synchronous retry, which follows without pause, would be sent.
class SyncReadRecoveryTest : public CommThreadTest, public ::testing::WithParamInterface<SyncFaultCase> {
protected:
    sim::DriveSimulatorOptions DefaultDriveOptions() const override
    {
        sim::DriveSimulatorOptions options;
        options.wireTiming = true;
        // The late part lands half-way through the quiet time that follows the response wait,
        // which is where a retry without a pause would start.
        options.lateReplyMs = MBMServeTimeouts.ResponseMs + MBMServeTimeouts.QuietMs / 2;
        return options;
    }
};

TEST_P(SyncReadRecoveryTest, ReadGroupReturnsTheNewestDataAfterAFault)
{
    constexpr std::uint16_t Tag = sim::DriveSimulator::SequenceTagRegister;
    ASSERT_TRUE(StartConnected());
    // One fault, injected with no count, before the read.
    Drive().InjectFault(GetParam().kind);

    ASSERT_TRUE(comm->ReadGroup(GroupMonitor));

    // The decoded tag must equal the drive's newest tag, so nothing left over from the faulty
    // attempt was decoded as the answer.
    EXPECT_EQ(comm->RawRegisters[Tag], Drive().Register(Tag));
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Faults, SyncReadRecoveryTest,
                         ::testing::Values(SyncFaultCase{"NoReply", sim::FaultKind::NoReply},
                                           SyncFaultCase{"BadChecksum", sim::FaultKind::BadChecksum},
                                           SyncFaultCase{"HalfFrame", sim::FaultKind::HalfFrame},
                                           SyncFaultCase{"LateReply", sim::FaultKind::LateReply},
                                           SyncFaultCase{"GarbageBefore", sim::FaultKind::GarbageBefore},
                                           SyncFaultCase{"WrongSlave", sim::FaultKind::WrongSlave}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// A write the drive carried out whose every answer was lost is confirmed by
// reading the register back; one it never got stays failed.
struct LostAnswerCase {
    // A lost-answer case: the fault on every attempt, the register written, and whether
    // WriteRegister must still return true.
    const char* name;
    sim::FaultKind fault;
    std::uint16_t reg;
    bool confirmed;
};

void PrintTo(const LostAnswerCase& c, std::ostream* os)
{
    *os << c.name;
}

class LostAnswerTest : public CommThreadTest, public ::testing::WithParamInterface<LostAnswerCase> {};

TEST_P(LostAnswerTest, WriteIsConfirmedOnlyWhenTheDriveHoldsTheValue)
{
    ASSERT_TRUE(StartConnected());
    const std::uint16_t before = Drive().Register(GetParam().reg);
    // Adding one makes the wanted value differ from the current one, so the drive's register shows
    // whether the write was carried out.
    const std::uint16_t wanted = static_cast<std::uint16_t>(before + 1);
    Drive().InjectFault(GetParam().fault, TThModComm::SyncAttempts);  // every attempt

    // This overload takes a function that fills the register's entry.
    const bool written = comm->WriteRegister(GetParam().reg, [&](RegisterEntry& e) { e.UValue = wanted; });

    EXPECT_EQ(written, GetParam().confirmed);
    // BadChecksum corrupts only the answer, so the drive holds the new value. NoReply means the
    // drive never got the write and keeps the old one.
    EXPECT_EQ(Drive().Register(GetParam().reg), GetParam().fault == sim::FaultKind::NoReply ? before : wanted);
    // A confirmed write is counted once among the RAM-only changes; a failed one is not counted.
    EXPECT_EQ(comm->RamOnlyChanges().Count(), written ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostAnswerTest,
    ::testing::Values(LostAnswerCase{"ExecutedAnswerCorrupted", sim::FaultKind::BadChecksum, 2102, true},
                      LostAnswerCase{"NeverExecuted", sim::FaultKind::NoReply, 2102, false},
                      LostAnswerCase{"NotConfiguration", sim::FaultKind::BadChecksum, 4000, false}),
    [](const auto& info) { return std::string(info.param.name); });
