// Invariants of the drive's register map and group table.
#include "core/Ridaroviregisters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>

namespace {

// Finds the group a register number falls in by scanning Groups in order; each group covers Start
// up to but not including Start + Count, and the first match wins. Start is widened to 32 bits
// before Count is added, so the comparison stays unsigned 32-bit. Example: Monitor starts at 1000
// with 46 words, so 1000 to 1045 are in it and 1046 is not. 2000 lies after Monitor and before
// Config - Misc at 2010, so it gets -1.
int GroupOf(std::uint32_t reg)
{
    for (int g = 0; g < RegisterMap::GroupCount; ++g) {
        const RegisterGroup& group = RegisterMap::Groups[g];
        if (reg >= group.Start && reg < static_cast<std::uint32_t>(group.Start) + group.Count)
            return g;
    }
    // -1 marks a number outside every group.
    return -1;
}

// Counts the descriptors whose register number lies inside group g, walking the map until the end
// marker whose Access is AccessUndefined. A 32-bit register counts once, by its lower word, so a
// group's count can fall short of its word count.
int DescribedRegistersIn(int g)
{
    int n = 0;
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d)
        n += GroupOf(d->Register) == g ? 1 : 0;
    return n;
}

// Accepts only printable ASCII bytes from 0x20 to 0x7E; any control byte or byte above 0x7E fails.
// The cast to unsigned char keeps bytes above 0x7F from reading as negative. An empty string
// passes.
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
    // Starting at 0 lets the first entry, 1000, pass the strictly-greater check.
    std::uint32_t previous = 0;
    std::set<std::uint32_t> numbers;
    const RegisterDescriptor* d = RegisterMap::Descriptors;
    for (; d->Access != AccessUndefined; ++d, ++count) {
        // Strictly greater rules out both a descending step and a repeated number.
        EXPECT_GT(d->Register, previous) << "not ascending at " << d->Register;
        previous = d->Register;
        numbers.insert(d->Register);
    }
    // The walk must stop exactly DescriptorCount entries in, so the marker sits right after the
    // last register.
    EXPECT_EQ(count, RegisterMap::DescriptorCount);
    EXPECT_EQ(RegisterMap::Descriptors[0].Register, 1000u);
    // d now points at the marker, so d - 1 is the last real register.
    EXPECT_EQ((d - 1)->Register, 10003u);
    // The marker carries the largest 32-bit number, with an empty name and unit.
    EXPECT_EQ(d->Register, 4294967295u);
    EXPECT_STREQ(d->Name, "");
    EXPECT_STREQ(d->Unit, "");
    // A 32-bit register occupies its number and the next; that next number must not be described
    // as a register of its own. Example: Alarm Flags at 1002 is 32-bit, so 1003 must be absent.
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
        // Scaling and TypeReal must go together both ways: a real register without scaling, or a
        // scaled integer one, fails.
        EXPECT_EQ(d->Scaled, d->Type == TypeReal) << "scaling belongs to real registers exactly";
        // A scaled register needs a positive factor; an unscaled one must hold exactly 0.0, so a
        // leftover factor on an integer register is caught.
        EXPECT_TRUE(d->Scaled ? d->Scale > 0.0 : d->Scale == 0.0);
        // AccessUndefined is kept for the end marker; a real entry carrying it would end every
        // walk early at that entry.
        EXPECT_TRUE(d->Access == AccessReadOnly || d->Access == AccessReadWrite);
        EXPECT_TRUE(d->Is32Bit == 0 || d->Is32Bit == 1);
        // Names and units must be plain printable ASCII; a unit may be empty, but a name may not.
        EXPECT_TRUE(IsPlainAscii(d->Name));
        EXPECT_TRUE(IsPlainAscii(d->Unit));
        EXPECT_GT(std::strlen(d->Name), 0u);
        // Only chartable registers carry a chart range, and theirs must be neither empty nor
        // reversed; the others hold 0 at both ends.
        if (!d->Chartable) {
            EXPECT_EQ(d->ChartMin, 0);
            EXPECT_EQ(d->ChartMax, 0);
        } else {
            EXPECT_LT(d->ChartMin, d->ChartMax);
        }
    }
}

// One expected group: its index in Groups, its name, its first word, its word count, and how many
// descriptors start inside it.
struct GroupCase {
    int index;
    const char* name;
    std::uint16_t start;
    std::uint16_t count;
    // This falls short of count where words are upper halves of 32-bit registers or have no
    // descriptor, and is 0 for groups with no descriptor at all.
    int described;
};

class RegisterGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(RegisterGroups, MatchTheDrive)
{
    const GroupCase& c = GetParam();
    // Groups is indexed directly, so each case's index must lie within the table.
    const RegisterGroup& g = RegisterMap::Groups[c.index];
    EXPECT_STREQ(g.Name, c.name);
    EXPECT_EQ(g.Start, c.start);
    EXPECT_EQ(g.Count, c.count);
    EXPECT_EQ(DescribedRegistersIn(c.index), c.described);
}

// Worked counts: Config - PID runs from 2600 to 2618 and 2617 is 32-bit, so 2618 is its upper word
// and 18 of 19 are described. Config - Feedback covers 2200 to 2203 with 2201 32-bit, giving 3.
// Config - Motion covers 2800 to 2806 with 2801 32-bit, giving 6. Monitor's 46 words lose 1003,
// 1005, 1012, 1014, 1020 and 1022 to 32-bit registers, giving 40.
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
        // 2000, the access level password, is the one described register that lies in no group;
        // GroupOf gives -1 for it.
        const bool expectedInGroup = d->Register != 2000;
        EXPECT_EQ(GroupOf(d->Register) != -1, expectedInGroup) << d->Register;
    }
    // 1003 lies inside the Monitor range yet has no descriptor of its own.
    EXPECT_EQ(GroupOf(1003), GroupMonitor);
    // Find gives null for a word that is only the upper half of a 32-bit register.
    EXPECT_EQ(RegisterMap::Find(1003), nullptr) << "1003 is the high word of the alarm flags";
}

// The drive's register table, row for row: a wrong scale, width, access or
// chart range would write or show wrong values without any other test noticing.
struct Row {
    // Register number; rows must follow the map's ascending order, because the table test walks
    // both side by side.
    std::uint32_t reg;
    const char* name;
    const char* unit;
    // Compared with the descriptor's Type field, which also decides whether scaling is allowed.
    std::int32_t type;
    // 1 when the register spans its own number and the next.
    std::int32_t is32;
    std::int32_t access;
    double scale;  // 0: not scaled
    bool chartable;
    // Both ends are 0 when chartable is false, and chartMin must be below chartMax otherwise.
    std::int32_t chartMin;
    std::int32_t chartMax;
    int group;  // -1: in no group
};

// clang-format off
const Row DriveRegisters[] = {
        Row{1000, "Firmware Version", "", TypeUnsigned, 0, AccessReadOnly, 0.0, false, 0, 0, 1},
        Row{1001, "Drive Status", "", TypeUnsigned, 0, AccessReadOnly, 0.0, false, 0, 0, 1},
        Row{1002, "Alarm Flags", "", TypeUnsigned, 1, AccessReadOnly, 0.0, false, 0, 0, 1},
        Row{1004, "Warning Flags", "", TypeUnsigned, 1, AccessReadOnly, 0.0, false, 0, 0, 1},
        Row{1006, "Digital Inputs", "", TypeUnsigned, 0, AccessReadOnly, 0.0, false, 0, 0, 1},
        Row{1007, "Digital Outputs", "", TypeUnsigned, 0, AccessReadOnly, 0.0, false, 0, 0, 1},
        Row{1008, "External 5V Output", "[V]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -1, 8, 1},
        Row{1009, "24V Power Supply", "[V]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -1, 30, 1},
        Row{1010, "Powerstage Temperature", "['C]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -5, 100, 1},
        Row{1011, "Encoder Position", "[pulses]", TypeSigned, 1, AccessReadWrite, 0.0, true, -1000, 1000, 1},
        Row{1013, "Reference Position", "[pulses]", TypeSigned, 1, AccessReadWrite, 0.0, true, -1000, 1000, 1},
        Row{1015, "Encoder Velocity", "[rpm]", TypeReal, 0, AccessReadOnly, 0.25, true, -3000, 3000, 1},
        Row{1016, "Reference Velocity", "[rpm]", TypeReal, 0, AccessReadOnly, 0.25, true, -3000, 3000, 1},
        Row{1017, "Reference Acceleration", "[rpm/s2]", TypeSigned, 0, AccessReadOnly, 0.0, true, -9000, 9000, 1},
        Row{1018, "Step Frequency", "[kHz]", TypeReal, 0, AccessReadOnly, 0.1220703125, true, -3500, 3500, 1},
        Row{1019, "Following Error", "[pulses]", TypeSigned, 1, AccessReadOnly, 0.0, true, -500, 500, 1},
        Row{1021, "Following Error (Max)", "[pulses]", TypeSigned, 1, AccessReadWrite, 0.0, false, 0, 0, 1},
        Row{1023, "Velocity Error", "[rpm]", TypeReal, 0, AccessReadOnly, 0.25, true, -500, 500, 1},
        Row{1024, "Velocity Error (Max)", "[rpm]", TypeReal, 0, AccessReadWrite, 0.25, false, 0, 0, 1},
        Row{1025, "Mechanical Angle (Encoder)", "[deg.]", TypeReal, 0, AccessReadOnly, 0.01100917437, true, 0, 360, 1},
        Row{1026, "Electrical Angle (Encoder)", "[deg.]", TypeReal, 0, AccessReadOnly, 0.01100917437, true, 0, 360, 1},
        Row{1027, "Electrical Angle (HALL)", "[deg.]", TypeUnsigned, 0, AccessReadOnly, 0.0, true, 0, 360, 1},
        Row{1028, "Electrical Angle (Sensorless)", "[deg.]", TypeReal, 0, AccessReadOnly, 0.01100917437, true, 0, 360, 1},
        Row{1029, "Hall Sensors State", "", TypeUnsigned, 0, AccessReadOnly, 0.0, true, 0, 100, 1},
        Row{1030, "Phase U current", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1031, "Phase V current", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1032, "Phase W current", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1033, "Vector 'id' current", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1034, "Vector 'iq' current", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1035, "'id' Vector reg. error", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1036, "'iq' Vector reg. error", "[A]", TypeReal, 0, AccessReadOnly, 0.00390625, true, -25, 25, 1},
        Row{1037, "Peak Output Current", "[A]", TypeReal, 0, AccessReadWrite, 0.00390625, false, 0, 0, 1},
        Row{1038, "DC Bus Voltage", "[V]", TypeReal, 0, AccessReadOnly, 0.025, true, -1, 250, 1},
        Row{1039, "DC Bus Voltage (Min)", "[V]", TypeReal, 0, AccessReadWrite, 0.025, false, 0, 0, 1},
        Row{1040, "DC Bus Voltage (Max)", "[V]", TypeReal, 0, AccessReadWrite, 0.025, false, 0, 0, 1},
        Row{1041, "Output Power", "[W]", TypeReal, 0, AccessReadOnly, 0.1, true, -20, 250, 1},
        Row{1042, "Current PID Output", "[%]", TypeReal, 0, AccessReadOnly, 0.1, true, -250, 250, 1},
        Row{1043, "Velocity PID Output", "[%]", TypeReal, 0, AccessReadOnly, 0.1, true, -250, 250, 1},
        Row{1044, "Position PID Output", "[%]", TypeReal, 0, AccessReadOnly, 0.1, true, -250, 250, 1},
        Row{1045, "Encoder Errors", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 1},
        Row{2000, "Access level password", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, -1},
        Row{2010, "CAN Node ID", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 2},
        Row{2100, "Motor Type", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2101, "Motor Rated Current", "[A]", TypeReal, 0, AccessReadWrite, 0.01, false, 0, 0, 3},
        Row{2102, "Motor Rated Voltage", "[V]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2103, "Windings Inductance", "[mH]", TypeReal, 0, AccessReadWrite, 0.01, false, 0, 0, 3},
        Row{2104, "Windings Resistance", "[mOhm]", TypeReal, 0, AccessReadWrite, 0.01, false, 0, 0, 3},
        Row{2105, "Motor Rated Speed", "[RPM]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2106, "Motor Pole Pairs", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2107, "Nm Per Amper Constant", "[Nm/A]", TypeReal, 0, AccessReadWrite, 0.01, false, 0, 0, 3},
        Row{2108, "Rotor Inertia", "[]", TypeReal, 0, AccessReadWrite, 0.01, false, 0, 0, 3},
        Row{2109, "Torque compensation amplitude", "[]", TypeSigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2110, "Torque compensation harmonic", "[]", TypeSigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2111, "Torque compensation phase shift", "[]", TypeSigned, 0, AccessReadWrite, 0.0, false, 0, 0, 3},
        Row{2200, "Feedback Type", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 4},
        Row{2201, "Feedback pulses per revolution", "", TypeUnsigned, 1, AccessReadWrite, 0.0, false, 0, 0, 4},
        Row{2203, "Feedback Negation Config", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 4},
        Row{2300, "Type of Commutation", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 5},
        Row{2301, "Electric Angle correction", "", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 5},
        Row{2400, "Electronic Gearing Numerator", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 6},
        Row{2401, "Electronic Gearing Denominator", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 6},
        Row{2402, "Inverse Reference Direction", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 6},
        Row{2403, "Inverse Reference Step Signal", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 6},
        Row{2500, "Overvoltage Alarm Level", "[V]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 7},
        Row{2501, "Overvoltage Warning Level", "[V]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 7},
        Row{2502, "Undervoltage Fault Level", "[V]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 7},
        Row{2503, "Undervoltage Warning Level", "[V]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 7},
        Row{2504, "Powerstage Max. Cont. Current", "[A]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 7},
        Row{2505, "Peak Curr. Inegral Coeff.", "[]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 7},
        Row{2506, "Dynamic Brake Active While Fault", "[bool]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 7},
        Row{2507, "PowerStage Deadtime", "[ns]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 7},
        Row{2508, "PWM effective freq.", "[kHz]", TypeReal, 0, AccessReadOnly, 0.001, false, 0, 0, 7},
        Row{2600, "Position Reg. Frequency Divider", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2601, "Velocity Reg. Frequency Divider", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2602, "iq Reg. Kp", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2603, "iq Reg. Ki", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2604, "id Reg. Kp", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2605, "id Reg. Ki", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2606, "Pos Reg. Kp", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2607, "Pos Reg. Ki", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2608, "Pos Reg. Kd", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2609, "Pos Reg. out limit", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2610, "Vel Reg. Kp", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2611, "Vel Reg. Ki", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2612, "Vel Reg. Kd", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2613, "Vel Reg. out limit", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2614, "Pos Reg. Kvff", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2615, "Pos Reg. Kaff", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2616, "Load Inertia Ratio", "[]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2617, "Max Allowed Position Error", "[]", TypeUnsigned, 1, AccessReadWrite, 0.0, false, 0, 0, 8},
        Row{2700, "Autotune velocity", "[rpm]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 9},
        Row{2701, "Autotune Acceleration Ramp Time", "[s]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 9},
        Row{2702, "Autotune Stiffness", "[%]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 9},
        Row{2703, "Autotune Negative Distance", "[revs]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 9},
        Row{2704, "Autotune Positive Distance", "[revs]", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 9},
        Row{2800, "Motion Command Source", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 10},
        Row{2801, "Simple Trajectory Planner Dest. Pos.", "[pulses]", TypeSigned, 1, AccessReadWrite, 0.0, false, 0, 0, 10},
        Row{2803, "Simple Trajectory Planner Velocity", "[rpm]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 10},
        Row{2804, "Simple Trajectory Planner Accel. Ramp Time", "[s]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 10},
        Row{2805, "Jog Velocity", "[rpm]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 10},
        Row{2806, "Jog Acceleration Ramp Time", "[s]", TypeReal, 0, AccessReadWrite, 0.1, false, 0, 0, 10},
        Row{2900, "Input 0 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2901, "Input 1 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2902, "Input 2 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2903, "Input 3 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2904, "Input 4 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2905, "Input 5 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2906, "Input 6 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2907, "Input 7 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2908, "Output 0 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2909, "Output 1 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2910, "Output 2 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2911, "Output 3 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2912, "Output 4 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2913, "Output 5 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2914, "Output 6 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{2915, "Output 7 - Configuration", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 11},
        Row{4000, "Outputs in manual control", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 12},
        Row{4001, "Outputs manual control states", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 12},
        Row{4002, "Inputs in manual control", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 12},
        Row{4003, "Inputs manual control states", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 12},
        Row{10000, "Bootloader Request", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 14},
        Row{10001, "Reset Request", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 14},
        Row{10002, "Save Config To EEPROM", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 14},
        Row{10003, "Reload Config From EEPROM", "", TypeUnsigned, 0, AccessReadWrite, 0.0, false, 0, 0, 14},
};
// clang-format on

TEST(RegisterMap, EveryRegisterIsDescribedExactlyAsTheDriveHasIt)
{
    // The row count and DescriptorCount must agree first, so a missing or extra register is
    // reported once rather than as a shifted mismatch on every later row.
    ASSERT_EQ(std::size(DriveRegisters), static_cast<std::size_t>(RegisterMap::DescriptorCount));
    // d advances one descriptor per row, so the rows must be in the map's order as well as carry
    // its values.
    const RegisterDescriptor* d = RegisterMap::Descriptors;
    for (const Row& row : DriveRegisters) {
        SCOPED_TRACE(row.reg);
        // Stops before reading past the end marker if the map turns out shorter than the table.
        ASSERT_NE(d->Access, AccessUndefined) << "the map ends early";
        EXPECT_EQ(d->Register, row.reg);
        EXPECT_STREQ(d->Name, row.name);
        EXPECT_STREQ(d->Unit, row.unit);
        EXPECT_EQ(d->Type, row.type);
        EXPECT_EQ(d->Is32Bit, row.is32);
        EXPECT_EQ(d->Access, row.access);
        // Scaled is not stored in the rows; it follows from a non-zero scale.
        EXPECT_EQ(d->Scaled, row.scale != 0.0);
        // The factors are compared exactly, so each must match the map to the last digit.
        EXPECT_EQ(d->Scale, row.scale);
        EXPECT_EQ(d->Chartable, row.chartable);
        EXPECT_EQ(d->ChartMin, row.chartMin);
        EXPECT_EQ(d->ChartMax, row.chartMax);
        // The group comes from the number through GroupOf, so a change to any group's range shows
        // up here row by row.
        EXPECT_EQ(GroupOf(d->Register), row.group);
        // Find must return the very descriptor the walk reached, not some other entry with that
        // number.
        EXPECT_EQ(RegisterMap::Find(row.reg), d);
        ++d;
    }
    // After the last row, the next descriptor must be the end marker.
    EXPECT_EQ(d->Access, AccessUndefined) << "the map holds more registers than the drive";
}

// The RAM-only marker and the simulator's EEPROM both go by this: a group's
// first and last word are in, the words just outside are not.
TEST(RegisterMap, ConfigRegistersAreTheWordsOfTheConfigurationGroups)
{
    // A configuration register is any word inside a configuration group, whether described or not.
    struct Case {
        std::uint32_t reg;
        bool config;
    };
    // 2010 is the only word of Config - Misc, so 2009 and 2011 are out. Config - Motor covers 2100
    // to 2111. 2202 is the upper word of 2201 and still counts. 2618, the upper word of 2617, is
    // the last PID word, so 2619 is out. 2806 is Motion's last word, and Config - InOut runs from
    // 2900 to 2915. 2000, the Monitor word 1045, command words 4000 and 10002, and numbers past
    // every group are not configuration registers.
    const Case cases[] = {
        {0, false},    {1045, false}, {2000, false}, {2009, false},  {2010, true},   {2011, false},
        {2099, false}, {2100, true},  {2111, true},  {2112, false},  {2202, true},   {2204, false},
        {2618, true},  {2619, false}, {2806, true},  {2807, false},  {2899, false},  {2900, true},
        {2915, true},  {2916, false}, {4000, false}, {10002, false}, {65535, false}, {4294967295u, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RegisterMap::IsConfigRegister(c.reg), c.config) << c.reg;
    // Every described register must agree with group membership; the range check treats the groups
    // from GroupConfigMisc to GroupConfigInOut as the configuration ones, as indices 2 to 11 are
    // in the group cases.
    for (const RegisterDescriptor* d = RegisterMap::Descriptors; d->Access != AccessUndefined; ++d) {
        const int group = GroupOf(d->Register);
        const bool inConfigGroup = group >= GroupConfigMisc && group <= GroupConfigInOut;
        EXPECT_EQ(RegisterMap::IsConfigRegister(d->Register), inConfigGroup) << d->Register;
    }
}

// A name given to the wrong number would make the tool or the simulator use
// another register than the one its code speaks of.
TEST(RegisterMap, NamedRegistersAreTheDescribedOnes)
{
    // Each named constant must lead to a described register with the expected name.
    struct Case {
        DriveRegister reg;
        const char* name;
    };
    const Case cases[] = {
        {RegFirmwareVersion, "Firmware Version"},
        {RegDriveStatus, "Drive Status"},
        {RegAlarmFlags, "Alarm Flags"},
        {RegWarningFlags, "Warning Flags"},
        {RegDigitalInputs, "Digital Inputs"},
        {RegDigitalOutputs, "Digital Outputs"},
        {RegExternal5VOutput, "External 5V Output"},
        {RegPowerSupply24V, "24V Power Supply"},
        {RegPowerstageTemperature, "Powerstage Temperature"},
        {RegEncoderPosition, "Encoder Position"},
        {RegReferencePosition, "Reference Position"},
        {RegEncoderVelocity, "Encoder Velocity"},
        {RegReferenceVelocity, "Reference Velocity"},
        {RegReferenceAcceleration, "Reference Acceleration"},
        {RegStepFrequency, "Step Frequency"},
        {RegFollowingError, "Following Error"},
        {RegFollowingErrorMax, "Following Error (Max)"},
        {RegVelocityError, "Velocity Error"},
        {RegVelocityErrorMax, "Velocity Error (Max)"},
        {RegMechanicalAngleEncoder, "Mechanical Angle (Encoder)"},
        {RegElectricalAngleEncoder, "Electrical Angle (Encoder)"},
        {RegElectricalAngleHall, "Electrical Angle (HALL)"},
        {RegElectricalAngleSensorless, "Electrical Angle (Sensorless)"},
        {RegHallSensorsState, "Hall Sensors State"},
        {RegPhaseUCurrent, "Phase U current"},
        {RegPhaseVCurrent, "Phase V current"},
        {RegPhaseWCurrent, "Phase W current"},
        {RegVectorIdCurrent, "Vector 'id' current"},
        {RegVectorIqCurrent, "Vector 'iq' current"},
        {RegVectorIdError, "'id' Vector reg. error"},
        {RegVectorIqError, "'iq' Vector reg. error"},
        {RegPeakOutputCurrent, "Peak Output Current"},
        {RegDcBusVoltage, "DC Bus Voltage"},
        {RegDcBusVoltageMin, "DC Bus Voltage (Min)"},
        {RegDcBusVoltageMax, "DC Bus Voltage (Max)"},
        {RegOutputPower, "Output Power"},
        {RegCurrentPidOutput, "Current PID Output"},
        {RegVelocityPidOutput, "Velocity PID Output"},
        {RegPositionPidOutput, "Position PID Output"},
        {RegEncoderErrors, "Encoder Errors"},
        {RegCanNodeId, "CAN Node ID"},
        {RegMotorType, "Motor Type"},
        {RegMotorRatedCurrent, "Motor Rated Current"},
        {RegMotorRatedVoltage, "Motor Rated Voltage"},
        {RegWindingsInductance, "Windings Inductance"},
        {RegWindingsResistance, "Windings Resistance"},
        {RegMotorRatedSpeed, "Motor Rated Speed"},
        {RegMotorPolePairs, "Motor Pole Pairs"},
        {RegTorqueConstant, "Nm Per Amper Constant"},
        {RegTorqueCompAmplitude, "Torque compensation amplitude"},
        {RegTorqueCompHarmonic, "Torque compensation harmonic"},
        {RegTorqueCompPhaseShift, "Torque compensation phase shift"},
        {RegFeedbackPulsesPerRev, "Feedback pulses per revolution"},
        {RegFeedbackNegation, "Feedback Negation Config"},
        {RegElectricAngleCorrection, "Electric Angle correction"},
        {RegGearingNumerator, "Electronic Gearing Numerator"},
        {RegGearingDenominator, "Electronic Gearing Denominator"},
        {RegInverseReferenceDirection, "Inverse Reference Direction"},
        {RegInverseReferenceStep, "Inverse Reference Step Signal"},
        {RegIqKp, "iq Reg. Kp"},
        {RegIqKi, "iq Reg. Ki"},
        {RegIdKp, "id Reg. Kp"},
        {RegIdKi, "id Reg. Ki"},
        {RegPositionKp, "Pos Reg. Kp"},
        {RegPositionKi, "Pos Reg. Ki"},
        {RegPositionKd, "Pos Reg. Kd"},
        {RegVelocityKp, "Vel Reg. Kp"},
        {RegVelocityKi, "Vel Reg. Ki"},
        {RegVelocityKd, "Vel Reg. Kd"},
        {RegPositionKvff, "Pos Reg. Kvff"},
        {RegPositionKaff, "Pos Reg. Kaff"},
        {RegLoadInertiaRatio, "Load Inertia Ratio"},
        {RegMaxPositionError, "Max Allowed Position Error"},
        {RegAutotuneVelocity, "Autotune velocity"},
        {RegAutotuneRampTime, "Autotune Acceleration Ramp Time"},
        {RegAutotuneStiffness, "Autotune Stiffness"},
        {RegAutotuneNegativeDistance, "Autotune Negative Distance"},
        {RegAutotunePositiveDistance, "Autotune Positive Distance"},
        {RegJogVelocity, "Jog Velocity"},
        {RegInputConfigFirst, "Input 0 - Configuration"},
        {RegOutputConfigFirst, "Output 0 - Configuration"},
        {RegOutputsManualMask, "Outputs in manual control"},
        {RegOutputsManualStates, "Outputs manual control states"},
        {RegInputsManualMask, "Inputs in manual control"},
        {RegInputsManualStates, "Inputs manual control states"},
        {RegAlarmReset, "Reset Request"},
        {RegSaveConfigToEeprom, "Save Config To EEPROM"},
        {RegReloadConfigFromEeprom, "Reload Config From EEPROM"},
    };
    for (const Case& c : cases) {
        // Looks the number up in the map; a name bound to an undescribed number gives null.
        const RegisterDescriptor* d = RegisterMap::Find(c.reg);
        // ASSERT rather than EXPECT, because the next line reads the name through this pointer.
        ASSERT_NE(d, nullptr) << c.name;
        // Compares the text itself, not the pointers.
        EXPECT_STREQ(d->Name, c.name) << c.reg;
    }
}
