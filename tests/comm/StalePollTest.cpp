// No fault on the line may let an old reply pass for a new one. The drive
// tags every read it serves; a poll decoded with anything but the newest tag
// is a stale poll.
#include "tests/comm/CommThreadTest.h"

#include <algorithm>

namespace {

struct FaultCase {
    const char* name;
    sim::FaultKind kind;
    int count;
    int lateReplyMs = 1500;
};

// A failed read costs a response time, then the line must stay quiet; a
// reply this late arrives while the master waits for its fifth retry.
const int RetryPeriodMs = MBMServeTimeouts.ResponseMs + std::max(MBMServeTimeouts.QuietMs, TThModComm::RetryPauseMs);
const int DuringARetryMs = 4 * RetryPeriodMs + MBMServeTimeouts.ResponseMs / 2;

void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class StalePollTest : public CommThreadTest, public ::testing::WithParamInterface<FaultCase> {
protected:
    sim::DriveSimulatorOptions DefaultDriveOptions() const override
    {
        sim::DriveSimulatorOptions options;
        options.lateReplyMs = GetParam().lateReplyMs;
        options.wireTiming = true;  // the rest of a broken reply trickles in as on a real line
        return options;
    }
};

TEST_P(StalePollTest, EveryDecodedPollCarriesTheNewestTag)
{
    constexpr std::uint16_t Tag = sim::DriveSimulator::SequenceTagRegister;
    ASSERT_TRUE(StartConnected());
    std::uint16_t previous = 0;
    std::vector<std::string> stale;
    poller.onPoll = [&](TThModComm& c) {
        // The thread waits for this callback, so the drive has nothing in hand.
        const std::uint16_t decoded = c.RawRegisters[Tag];
        const std::uint16_t served = Drive().Register(Tag);
        if (decoded <= previous || decoded != served)
            stale.push_back("poll " + std::to_string(poller.polls) + ": tag " + std::to_string(decoded) + " after " +
                            std::to_string(previous) + ", drive served " + std::to_string(served));
        previous = decoded;
    };
    ASSERT_TRUE(poller.Start(*comm));
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= 5; }));

    Drive().InjectFault(GetParam().kind, GetParam().count);
    ASSERT_TRUE(WaitUntil([&] { return Drive().PendingFaults() == 0; }));
    const int pollsAfterFaults = poller.polls;
    ASSERT_TRUE(WaitUntil([&] { return poller.polls >= pollsAfterFaults + 10; }));

    EXPECT_TRUE(stale.empty()) << stale.front();
    EXPECT_TRUE(comm->IsConnected());
    EXPECT_EQ(owner.notifications, std::vector<bool>{true});
    EXPECT_TRUE(prompts.Texts().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StalePollTest,
    ::testing::Values(FaultCase{"NoReply", sim::FaultKind::NoReply, 3},
                      FaultCase{"BadChecksum", sim::FaultKind::BadChecksum, 3},
                      FaultCase{"HalfFrame", sim::FaultKind::HalfFrame, 3},
                      // The drive is busy for a while, then answers every request it got meanwhile.
                      FaultCase{"LateReply", sim::FaultKind::LateReply, 1},
                      FaultCase{"LateReplyDuringARetry", sim::FaultKind::LateReply, 1, DuringARetryMs},
                      FaultCase{"GarbageBefore", sim::FaultKind::GarbageBefore, 3},
                      FaultCase{"ExceptionReply", sim::FaultKind::ExceptionReply, 3},
                      FaultCase{"WrongSlave", sim::FaultKind::WrongSlave, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
