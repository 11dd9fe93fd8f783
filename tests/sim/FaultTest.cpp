// Each fault kind, as the libmodbus master sees it.
#include "sim/DriveSimulator.h"
#include "tests/sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

using simtest::Master;

namespace {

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
    options.lateReplyMs = 400;  // longer than the master's 200 ms
    sim::DriveSimulator drive(options);
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 200);
    ASSERT_TRUE(master.Connected());

    drive.InjectFault(c.kind);
    EXPECT_EQ(master.ReadOne(10), -1);
    EXPECT_EQ(master.error, c.expectedErrno) << sim::FaultKindName(c.kind) << ": " << modbus_strerror(master.error);
    EXPECT_EQ(drive.PendingFaults(), 0);
    master.Recover(20, c.awaitMs);
    EXPECT_EQ(master.ReadOne(10), 4660);
    EXPECT_EQ(drive.RequestCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Sim, FaultTest,
                         ::testing::Values(FaultCase{sim::FaultKind::NoReply, ETIMEDOUT, 0},
                                           FaultCase{sim::FaultKind::BadChecksum, EMBBADCRC, 0},
                                           FaultCase{sim::FaultKind::HalfFrame, ETIMEDOUT, 0},
                                           FaultCase{sim::FaultKind::LateReply, ETIMEDOUT, 5000},
                                           FaultCase{sim::FaultKind::GarbageBefore, EMBBADCRC, 0},
                                           FaultCase{sim::FaultKind::ExceptionReply, EMBXSFAIL, 0},
                                           FaultCase{sim::FaultKind::WrongSlave, EMBBADSLAVE, 0}),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string name;
                             for (const char* p = sim::FaultKindName(info.param.kind); *p; ++p)
                                 if (*p != '-')
                                     name += *p;
                             return name;
                         });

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
    EXPECT_EQ(master.ReadOne(2101), 250);  // none of them executed
    EXPECT_TRUE(drive.Writes().empty());
    EXPECT_EQ(drive.RequestCount(), 4u);
}

TEST(Fault, LateReplyWithItsOwnDelayIsSlowOrLate)
{
    sim::DriveSimulator drive;
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 200);
    drive.InjectLateReply(100);  // slow, still within the master's 200 ms
    drive.InjectLateReply(400);  // too late

    EXPECT_EQ(master.ReadOne(10), 4660);
    EXPECT_EQ(master.ReadOne(10), -1);
    EXPECT_EQ(master.error, ETIMEDOUT);
    master.Recover(20, 5000);
    EXPECT_EQ(master.ReadOne(10), 4660);
    EXPECT_EQ(drive.PendingFaults(), 0);
}

TEST(Fault, StopIsPromptDuringALateReply)
{
    sim::DriveSimulatorOptions options;
    options.lateReplyMs = 10000;
    sim::DriveSimulator drive(options);
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath(), 100);
    drive.InjectFault(sim::FaultKind::LateReply);
    EXPECT_EQ(master.ReadOne(10), -1);
    const auto start = std::chrono::steady_clock::now();
    drive.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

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
