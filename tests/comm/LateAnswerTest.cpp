// A late answer must never pass for the answer to a later request. The drive
// answers in order: it answers one request late, then takes more than a
// response time over the next one, so the answers owed behind the late one
// trickle in long after the master has given up on them. Feedback (2200) and
// Reference (2400) are read with five words each, so their answers differ
// only in content.
#include "tests/comm/CommThreadTest.h"

#include <array>

namespace {

enum class Transfer { QueuedReads, SyncReads, Writes };

struct LateCase {
    const char* name;
    Transfer transfer;
    int lateMs;  // how late the first answer comes
};

void PrintTo(const LateCase& c, std::ostream* os)
{
    *os << c.name;
}

// The drive's next answer after the late one comes this long after it: a
// whole response time past the limit, so a loaded machine cannot make it
// count as in time.
constexpr int SlowMs = 2 * MBMServeTimeouts.ResponseMs;

constexpr std::uint16_t FeedbackBase = 100;
constexpr std::uint16_t ReferenceBase = 200;

// The first words of a group as a queued read decoded them.
struct GroupSnapshot {
    bool taken = false;
    std::array<std::uint16_t, 4> words{};

    template <std::uint16_t Start>
    void Take(TThModComm& comm)
    {
        taken = true;
        for (std::size_t i = 0; i < words.size(); ++i)
            words[i] = comm.RawRegisters[Start + i];
    }
};

std::array<std::uint16_t, 4> Words(std::uint16_t base)
{
    return {base, static_cast<std::uint16_t>(base + 1), static_cast<std::uint16_t>(base + 2),
            static_cast<std::uint16_t>(base + 3)};
}

std::array<std::uint16_t, 4> ImageWords(const TThModComm& comm, std::uint16_t start)
{
    return {comm.RawRegisters[start], comm.RawRegisters[start + 1], comm.RawRegisters[start + 2],
            comm.RawRegisters[start + 3]};
}

class LateAnswerTest : public CommThreadTest, public ::testing::WithParamInterface<LateCase> {
protected:
    sim::DriveSimulatorOptions DefaultDriveOptions() const override { return WireTimedDrive(); }

    void SetUp() override
    {
        CommThreadTest::SetUp();
        for (std::uint16_t i = 0; i < 4; ++i) {
            Drive().SetRegister(2200 + i, FeedbackBase + i);
            Drive().SetRegister(2400 + i, ReferenceBase + i);
        }
    }

    void InjectLateThenSlow()
    {
        Drive().InjectLateReply(GetParam().lateMs);
        Drive().InjectLateReply(SlowMs);
    }

    // A write reported as done has been carried out by the drive.
    bool DriveHolds(std::uint32_t value)
    {
        const std::vector<sim::WriteRecord> writes = Drive().Writes();
        const std::vector<std::uint16_t> words{static_cast<std::uint16_t>(value & 0xFFFFu),
                                               static_cast<std::uint16_t>(value >> 16)};
        return !writes.empty() && writes.back().reg == 2201 && writes.back().words == words;
    }
};

TEST_P(LateAnswerTest, NoAnswerIsTakenForALaterRequest)
{
    ASSERT_TRUE(StartConnected());
    InjectLateThenSlow();

    switch (GetParam().transfer) {
    case Transfer::QueuedReads: {
        GroupSnapshot feedback;
        GroupSnapshot reference;
        ASSERT_TRUE(
            comm->PostGroupRead(GroupConfigFeedback, GroupReadCallback::Bind<&GroupSnapshot::Take<2200>>(&feedback)));
        ASSERT_TRUE(
            comm->PostGroupRead(GroupConfigReference, GroupReadCallback::Bind<&GroupSnapshot::Take<2400>>(&reference)));
        ASSERT_TRUE(WaitUntil([&] { return reference.taken || comm->isFinished(); }));
        ASSERT_TRUE(feedback.taken);
        ASSERT_TRUE(reference.taken);
        EXPECT_EQ(feedback.words, Words(FeedbackBase));
        EXPECT_EQ(reference.words, Words(ReferenceBase));
        EXPECT_TRUE(comm->IsConnected());
        break;
    }
    case Transfer::SyncReads:
        ASSERT_TRUE(comm->ReadGroup(GroupConfigFeedback));
        EXPECT_EQ(ImageWords(*comm, 2200), Words(FeedbackBase));
        ASSERT_TRUE(comm->ReadGroup(GroupConfigReference));
        EXPECT_EQ(ImageWords(*comm, 2400), Words(ReferenceBase));
        break;
    case Transfer::Writes:
        // A two-word write is echoed with its address and count only, so
        // two writes of the same register have the same answer. The drive
        // also loses the request after the slow one.
        Drive().InjectFault(sim::FaultKind::NoReply);
        comm->WriteBuffer[2201].UValue = 0x00011111;
        ASSERT_TRUE(comm->WriteRegister(2201));
        EXPECT_TRUE(DriveHolds(0x00011111));
        comm->WriteBuffer[2201].UValue = 0x00022222;
        ASSERT_TRUE(comm->WriteRegister(2201));
        EXPECT_TRUE(DriveHolds(0x00022222));
        break;
    }
    EXPECT_TRUE(prompts.Texts().isEmpty()) << prompts.Texts().join(QLatin1Char('|')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Transfers, LateAnswerTest,
                         ::testing::Values(LateCase{"QueuedReads", Transfer::QueuedReads, 375},
                                           LateCase{"QueuedReadsOneSecondLate", Transfer::QueuedReads, 975},
                                           LateCase{"SyncReads", Transfer::SyncReads, 375},
                                           LateCase{"SyncReadsOneSecondLate", Transfer::SyncReads, 975},
                                           LateCase{"Writes", Transfer::Writes, 375},
                                           LateCase{"WritesOneSecondLate", Transfer::Writes, 975}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
