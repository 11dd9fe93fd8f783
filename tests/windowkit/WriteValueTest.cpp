// A value written through the kit reaches the drive in the register's own
// form: scaled, signed or as a 32-bit pair.
#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "sim/DriveSimulator.h"
#include "tests/support/FakeHost.h"
#include "tests/support/SimulatedDriveTest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One write case: the description printed for it, the register and value handed to WriteValue, and
// the function code and register words the simulated drive must record for that single write.
struct WriteCase {
    const char* what;
    std::uint16_t reg;
    double value;
    int function;
    std::vector<std::uint16_t> words;
};

// Lets gtest print a failing case by its description instead of as raw bytes.
void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.what;
}

class WriteValueTest : public SimulatedDriveTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteValueTest, ReachesTheDriveInTheRegistersForm)
{
    const WriteCase& c = GetParam();
    FakeHost host;
    ASSERT_TRUE(host.Connect());
    // Drops whatever the connect step wrote, so the one write left in the log is the case's own.
    Drive().ClearWrites();
    ASSERT_TRUE(WriteValue(host.Comm(), c.reg, c.value));
    const std::vector<sim::WriteRecord> writes = Drive().Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].function, c.function);
    EXPECT_EQ(writes[0].reg, c.reg);
    EXPECT_EQ(writes[0].words, c.words);
}

// Worked numbers: 12.5 at scale 0.01 gives 1250; -5 as 16 bits is 65536 - 5 = 0xFFFB; 100000 is
// 0x186A0, sent with function 16 as low word 0x86A0 then high word 0x0001; 4.9 written to an
// integer register loses its fraction and gives 4.
INSTANTIATE_TEST_SUITE_P(
    Registers, WriteValueTest,
    ::testing::Values(WriteCase{"real scaled 0.01", 2101, 12.5, 6, {1250}}, WriteCase{"unsigned", 2100, 6, 6, {6}},
                      WriteCase{"signed negative", 2109, -5, 6, {0xFFFB}},
                      WriteCase{"unsigned 32-bit pair, low word first", 2201, 100000, 16, {0x86A0, 0x0001}},
                      WriteCase{"whole part of a fraction for an integer register", 2106, 4.9, 6, {4}}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return "Case" + std::to_string(info.index); });

// A refused write must fail before anything goes on the line: a false return with an empty write
// log.
TEST_F(WriteValueTest, ReadOnlyRegisterSendsNothing)
{
    FakeHost host;
    ASSERT_TRUE(host.Connect());
    Drive().ClearWrites();
    EXPECT_FALSE(WriteValue(host.Comm(), 2508, 16.0));
    EXPECT_TRUE(Drive().Writes().empty());
}

}  // namespace
