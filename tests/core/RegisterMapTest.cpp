// Invariants of the drive's register map and group table.
#include "core/Ridaroviregisters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

int GroupOf(std::uint32_t reg)
{
    for (int g = 0; g < RegisterMap::GroupCount; ++g) {
        const RegisterGroup& group = RegisterMap::Groups[g];
        if (reg >= group.Start && reg < static_cast<std::uint32_t>(group.Start) + group.Count)
            return g;
    }
    return -1;
}

int DescribedRegistersIn(int g)
{
    int n = 0;
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d)
        n += GroupOf(d->Register) == g ? 1 : 0;
    return n;
}

bool IsPlainAscii(const char* text)
{
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) < 0x20 || static_cast<unsigned char>(*text) > 0x7E)
            return false;
    }
    return true;
}

}  // namespace

TEST(RegisterMap, WalkYieldsAllRegistersInOrderUpToTheEndMarker)
{
    int count = 0;
    std::uint32_t previous = 0;
    std::set<std::uint32_t> numbers;
    const RegisterDescriptor* d = RegisterMap::Descriptors;
    for (; d->Access != AccessUndefined; ++d, ++count) {
        EXPECT_GT(d->Register, previous) << "not ascending at " << d->Register;
        previous = d->Register;
        numbers.insert(d->Register);
    }
    EXPECT_EQ(count, RegisterMap::DescriptorCount);
    EXPECT_EQ(RegisterMap::Descriptors[0].Register, 1000u);
    EXPECT_EQ((d - 1)->Register, 10003u);
    EXPECT_EQ(d->Register, 4294967295u);
    EXPECT_STREQ(d->Name, "");
    EXPECT_STREQ(d->Unit, "");
    for (const RegisterDescriptor* r = RegisterMap::Descriptors; r->Access != AccessUndefined; ++r) {
        if (r->Is32Bit == 1) {
            EXPECT_EQ(numbers.count(r->Register + 1), 0u) << "upper word of " << r->Register << " is described";
        }
    }
}

TEST(RegisterMap, EntriesAreConsistent)
{
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d) {
        SCOPED_TRACE(d->Register);
        EXPECT_EQ(d->Scaled, d->Type == TypeReal) << "scaling belongs to real registers exactly";
        EXPECT_TRUE(d->Scaled ? d->Scale > 0.0 : d->Scale == 0.0);
        EXPECT_TRUE(d->Access == AccessReadOnly || d->Access == AccessReadWrite);
        EXPECT_TRUE(d->Is32Bit == 0 || d->Is32Bit == 1);
        EXPECT_TRUE(IsPlainAscii(d->Name));
        EXPECT_TRUE(IsPlainAscii(d->Unit));
        EXPECT_GT(std::strlen(d->Name), 0u);
        if (!d->Chartable) {
            EXPECT_EQ(d->ChartMin, 0);
            EXPECT_EQ(d->ChartMax, 0);
        } else {
            EXPECT_LT(d->ChartMin, d->ChartMax);
        }
    }
}

struct GroupCase {
    int index;
    const char* name;
    std::uint16_t start;
    std::uint16_t count;
    int described;
};

class RegisterGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(RegisterGroups, MatchTheDrive)
{
    const GroupCase& c = GetParam();
    const RegisterGroup& g = RegisterMap::Groups[c.index];
    EXPECT_STREQ(g.Name, c.name);
    EXPECT_EQ(g.Start, c.start);
    EXPECT_EQ(g.Count, c.count);
    EXPECT_EQ(DescribedRegistersIn(c.index), c.described);
}

INSTANTIATE_TEST_SUITE_P(
    AllGroups, RegisterGroups,
    ::testing::Values(GroupCase{0, "Alarm History", 800, 14, 0}, GroupCase{1, "Monitor", 1000, 46, 40},
                      GroupCase{2, "Config - Misc", 2010, 1, 1}, GroupCase{3, "Config - Motor", 2100, 12, 12},
                      GroupCase{4, "Config - Feedback", 2200, 4, 3}, GroupCase{5, "Config - Commutation", 2300, 2, 2},
                      GroupCase{6, "Config - Reference", 2400, 4, 4}, GroupCase{7, "Config - Powerstage", 2500, 9, 9},
                      GroupCase{8, "Config - PID", 2600, 19, 18}, GroupCase{9, "Config - Auto Tune", 2700, 5, 5},
                      GroupCase{10, "Config - Motion", 2800, 7, 6}, GroupCase{11, "Config - InOut", 2900, 16, 16},
                      GroupCase{12, "Command - Manual I/O", 4000, 4, 4}, GroupCase{13, "Command - Motion", 4100, 6, 0},
                      GroupCase{14, "Command - Special", 10000, 4, 4}, GroupCase{15, "FastScope", 5000, 108, 0}));

TEST(RegisterMap, EveryDescribedRegisterButTheAccessPasswordIsInAGroup)
{
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d) {
        const bool expectedInGroup = d->Register != 2000;
        EXPECT_EQ(GroupOf(d->Register) != -1, expectedInGroup) << d->Register;
    }
    EXPECT_EQ(GroupOf(1003), GroupMonitor);
    EXPECT_EQ(RegisterMap::Find(1003), nullptr) << "1003 is the high word of the alarm flags";
}

struct DescriptorCase {
    std::uint32_t reg;
    const char* name;
    const char* unit;
    std::int32_t type;
    std::int32_t is32;
    std::int32_t access;
    double scale;
    bool chartable;
    std::int32_t chartMin;
    std::int32_t chartMax;
};

class TellingRegisters : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(TellingRegisters, AreDescribedExactly)
{
    const DescriptorCase& c = GetParam();
    const RegisterDescriptor* d = RegisterMap::Find(c.reg);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->Name, c.name);
    EXPECT_STREQ(d->Unit, c.unit);
    EXPECT_EQ(d->Type, c.type);
    EXPECT_EQ(d->Is32Bit, c.is32);
    EXPECT_EQ(d->Access, c.access);
    EXPECT_EQ(d->Scale, c.scale);
    EXPECT_EQ(d->Chartable, c.chartable);
    EXPECT_EQ(d->ChartMin, c.chartMin);
    EXPECT_EQ(d->ChartMax, c.chartMax);
}

INSTANTIATE_TEST_SUITE_P(
    Samples, TellingRegisters,
    ::testing::Values(
        DescriptorCase{1002, "Alarm Flags", "", TypeUnsigned, 1, AccessReadOnly, 0.0, false, 0, 0},
        DescriptorCase{1010, "Powerstage Temperature", "['C]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -5, 100},
        DescriptorCase{1011, "Encoder Position", "[pulses]", TypeSigned, 1, AccessReadWrite, 0.0, true, -1000, 1000},
        DescriptorCase{1025, "Mechanical Angle (Encoder)", "[deg.]", TypeReal, 0, AccessReadOnly, 0.01100917437, true,
                       0, 360},
        DescriptorCase{1027, "Electrical Angle (HALL)", "[deg.]", TypeUnsigned, 0, AccessReadOnly, 0.0, true, 0, 360},
        DescriptorCase{2010, "CAN Node ID", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0},
        DescriptorCase{2107, "Nm Per Amper Constant", "[Nm/A]", TypeReal, 0, AccessReadWrite, 0.01, false, 0, 0},
        DescriptorCase{2301, "Electric Angle correction", "", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0},
        DescriptorCase{2505, "Peak Curr. Inegral Coeff.", "[]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0},
        DescriptorCase{2508, "PWM effective freq.", "[kHz]", TypeReal, 0, AccessReadOnly, 0.001, false, 0, 0},
        DescriptorCase{2617, "Max Allowed Position Error", "[]", TypeUnsigned, 1, AccessReadWrite, 0.0, false, 0, 0},
        DescriptorCase{2801, "Simple Trajectory Planner Dest. Pos.", "[pulses]", TypeSigned, 1, AccessReadWrite, 0.0,
                       false, 0, 0},
        DescriptorCase{10002, "Save Config To EEPROM", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0}));
