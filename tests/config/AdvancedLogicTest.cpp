// The advanced window's iq trace filter, apart from any drawing.
#include "config/AdvancedLogic.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using Advanced::Trace;

// From zero, a steady current of I amperes gives I / 10 * (1 - 0.8^n) after n samples.
TEST(AdvancedTrace, SteadyCurrentSettlesAtOneTenth)
{
    // Three currents: a positive, a negative and zero, where every sample must stay at zero.
    for (const double iq : {5.0, -12.5, 0.0}) {
        Trace trace;
        for (int n = 1; n <= 60; ++n) {
            trace.Add(iq);
            // history.back() is the newest sample; for 5 A it is 0.5 * 0.2 = 0.1 after one sample
            // and 0.5 * (1 - 0.64) = 0.18 after two.
            EXPECT_NEAR(trace.history.back(), iq / 10 * (1 - std::pow(0.8, n)), 1e-6) << iq << " " << n;
        }
        // After 60 samples 0.8^60 is about 1.5e-6, so value lies within 1e-5 of iq / 10.
        EXPECT_NEAR(trace.value, iq / 10, 1e-5);
    }
}

TEST(AdvancedTrace, SamplesMoveOnePlaceLeftAndTheOldestDrops)
{
    Trace trace;
    // Each slot holds its own index, so a shift shows up as an index one higher.
    for (int i = 0; i < Trace::Length; ++i)
        trace.history[static_cast<std::size_t>(i)] = static_cast<float>(i);
    // The newest sample is 10 / 10 * (1 - 0.8) = 0.2: the filter starts from zero, not from the
    // filled history.
    trace.Add(10.0);
    EXPECT_EQ(trace.history[0], 1.0f);
    // Slot 398 takes what slot 399 held.
    EXPECT_EQ(trace.history[398], 399.0f);
    EXPECT_FLOAT_EQ(trace.history[399], 0.2f);
    // ProgramTrace hands back one and the same object on every call.
    EXPECT_EQ(&Advanced::ProgramTrace(), &Advanced::ProgramTrace());
}

TEST(AdvancedCounters, RowsInTheirOrderShownAsUnsignedDecimals)
{
    const char* const names[] = {"RX packets", "TX packets", "RX bytes", "TX bytes", "Timeouts", "Checksum errors"};
    LinkStatistics statistics;
    statistics.PacketsReceived = 1;
    statistics.PacketsSent = 2;
    statistics.BytesReceived = 3;
    statistics.BytesSent = 4;
    statistics.Timeouts = 5;
    // 4294967295 is the largest 32-bit unsigned value and must be shown without a sign.
    statistics.ChecksumErrors = 4294967295u;
    const char* const values[] = {"1", "2", "3", "4", "5", "4294967295"};
    for (std::size_t row = 0; row < Advanced::CounterRows.size(); ++row) {
        EXPECT_STREQ(Advanced::CounterRows[row].parameter, names[row]);
        // Each row pairs its name with a pointer to a LinkStatistics member, read here through .*.
        EXPECT_EQ(Advanced::CounterText(statistics.*(Advanced::CounterRows[row].counter)),
                  QString::fromLatin1(values[row]));
    }
}

}  // namespace
