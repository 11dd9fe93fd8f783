// Each fault kind, as the libmodbus master sees it.
#include "sim/DriveSimulator.h"
#include "tests/sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using simtest::Master;

namespace {

// One fault kind, the errno the master must report for it, and how long Recover waits for a held
// reply before draining the line.
struct FaultCase {
    sim::FaultKind kind;
    int expectedErrno;
    int awaitMs;  // a late reply is due within this time
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, MasterSeesTheRightFailureAndRecovers)
{
    const FaultCase c = GetParam();
    sim::DriveSimulatorOptions options;
    // lateReplyMs is how long a LateReply fault holds its answer.
    options.lateReplyMs = 4000;  // far past the master's 1000 ms, whatever the machine's load
    sim::DriveSimulator drive(options);
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 1000);
    ASSERT_TRUE(master.Connected());

    // A single injection is used up by the next request; PendingFaults being 0 afterwards confirms
    // this.
    drive.InjectFault(c.kind);
    EXPECT_EQ(master.ReadOne(10), -1);
    EXPECT_EQ(master.error, c.expectedErrno) << sim::FaultKindName(c.kind) << ": " << modbus_strerror(master.error);
    EXPECT_EQ(drive.PendingFaults(), 0);
    // For LateReply, Recover first waits up to 10 s for the reply held 4 s. That keeps the stale
    // answer from being taken as the reply to the next read.
    master.Recover(20, c.awaitMs);
    EXPECT_EQ(master.ReadOne(10), 4660);
    // Two requests: the faulted one and the check after Recover, which itself sends none.
    EXPECT_EQ(drive.RequestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Sim, FaultTest,
                         ::testing::Values(FaultCase{sim::FaultKind::NoReply, ETIMEDOUT, 0},
                                           FaultCase{sim::FaultKind::BadChecksum, EMBBADCRC, 0},
                                           FaultCase{sim::FaultKind::HalfFrame, ETIMEDOUT, 0},
                                           FaultCase{sim::FaultKind::LateReply, ETIMEDOUT, 10000},
                                           FaultCase{sim::FaultKind::GarbageBefore, EMBBADCRC, 0},
                                           FaultCase{sim::FaultKind::ExceptionReply, EMBXSFAIL, 0},
                                           FaultCase{sim::FaultKind::WrongSlave, EMBBADSLAVE, 0}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so hyphens are dropped from the kind's name.
                             std::string name;
                             for (const char* p = sim::FaultKindName(info.param.kind); *p; ++p)
                                 if (*p != '-')
                                     name += *p;
                             return name;
                         });

// Injected counts queue in order: the next two requests get no reply, the third gets an exception,
// and the fourth is served normally.
TEST(Fault, CountsApplyToTheNextRequestsAndWritesAreNotExecuted)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 150);
    drive.InjectFault(sim::FaultKind::NoReply, 2);
    drive.InjectFault(sim::FaultKind::ExceptionReply, 1);
    EXPECT_FALSE(master.Write(2101, 111));  // swallowed
    EXPECT_EQ(master.ReadOne(10), -1);
    EXPECT_FALSE(master.Write(2101, 222));  // refused with exception 04
    EXPECT_EQ(master.error, EMBXSFAIL);
    // 2101 still holds its starting value, 250.
    EXPECT_EQ(master.ReadOne(2101), 250);  // none of them executed
    EXPECT_TRUE(drive.Writes().empty());
    EXPECT_EQ(drive.RequestCount(), 4u);
}

TEST(Fault, RefusedWritesAreAnsweredWithAnExceptionAndNotExecutedWhileReadsAreServed)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 1000);
    // The refusal lasts until ClearFaults and covers only 2101. The log then holds the 2102 write
    // and the later 2101 write.
    drive.RefuseWritesTo(2101);
    EXPECT_FALSE(master.Write(2101, 111));
    EXPECT_EQ(master.error, EMBXSFAIL);
    EXPECT_TRUE(master.Write(2102, 50));  // another register is written
    EXPECT_EQ(master.ReadOne(2101), 250);
    drive.ClearFaults();
    EXPECT_TRUE(master.Write(2101, 111));
    EXPECT_EQ(drive.Writes().size(), 2u);
}

TEST(Fault, UnplugOnWriteToUnplugsAsThatWriteArrives)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 1000);
    // The trigger write is neither answered nor logged, so only the earlier 2101 write remains in
    // the log.
    drive.UnplugOnWriteTo(10002);
    EXPECT_TRUE(master.Write(2101, 111));
    EXPECT_EQ(master.ReadOne(10002), 0);
    EXPECT_FALSE(master.Write(10002, 0x5A0F));
    EXPECT_FALSE(drive.Plugged());
    EXPECT_EQ(drive.Writes().size(), 1u);
}

TEST(Fault, LateReplyWithItsOwnDelayIsSlowOrLate)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    // Each side of the master's 1000 ms by far more than a loaded machine's
    // scheduling delays.
    Master master(drive.DevicePath(), 1000);
    // Each InjectLateReply queues one late reply with its own delay, and they are used in the
    // order injected.
    drive.InjectLateReply(100);   // slow, well within the response time
    drive.InjectLateReply(3000);  // too late

    EXPECT_EQ(master.ReadOne(10), 4660);
    EXPECT_EQ(master.ReadOne(10), -1);
    EXPECT_EQ(master.error, ETIMEDOUT);
    master.Recover(20, 10000);
    EXPECT_EQ(master.ReadOne(10), 4660);
    EXPECT_EQ(drive.PendingFaults(), 0);
}

// The reply is held for 10 s while the master gives up after 100 ms. Stop must return well before
// the hold ends.
TEST(Fault, StopIsPromptDuringALateReply)
{
    sim::DriveSimulatorOptions options;
    options.lateReplyMs = 10000;
    sim::DriveSimulator drive(options);
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 100);
    drive.InjectFault(sim::FaultKind::LateReply);
    EXPECT_EQ(master.ReadOne(10), -1);
    // The stop does not sit out the held reply; how fast it is belongs to a benchmark.
    const auto start = std::chrono::steady_clock::now();
    drive.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));
}

// libmodbus matches a reply's slave address, so the later read passing shows no reply for slave 2
// was ever sent.
TEST(Fault, RequestsForAnotherSlaveAreIgnored)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 150);
    modbus_set_slave(master.ctx, 2);
    EXPECT_EQ(master.ReadOne(10), -1);
    EXPECT_EQ(master.error, ETIMEDOUT);
    modbus_set_slave(master.ctx, 1);
    EXPECT_EQ(master.ReadOne(10), 4660);  // not taken for slave 2's answer
}

// An underscore inside the name still parses, while "unplug" is not a fault kind.
TEST(Fault, NamesParse)
{
    sim::FaultKind kind;
    ASSERT_TRUE(sim::ParseFaultKind("Late_Reply", &kind));
    EXPECT_EQ(kind, sim::FaultKind::LateReply);
    ASSERT_TRUE(sim::ParseFaultKind("GarbageBefore", &kind));
    EXPECT_EQ(kind, sim::FaultKind::GarbageBefore);
    EXPECT_FALSE(sim::ParseFaultKind("unplug", &kind));
}

}  // namespace
