// The drive simulator seen from a libmodbus master on its pty.
#include "sim/DriveSimulator.h"
#include "tests/sim/SimTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using simtest::Master;
using simtest::TempDir;

namespace {

// Fixture for the tests below: each one starts with a running simulator and a master already
// connected to its device. A failed Start or connect stops the test before its body runs, with the
// error text attached.
class DriveSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(drive.Start(&error)) << error;
        master = std::make_unique<Master>(drive.DevicePath());
        // The Master constructor never sets `error`, so the failure text here has to come from
        // errno.
        ASSERT_TRUE(master->Connected()) << modbus_strerror(errno);
    }
    // Members are destroyed in reverse order, so the master closes its port before the simulator
    // is torn down.
    sim::DriveSimulator drive;
    std::unique_ptr<Master> master;
};

// Reads the word as signed 16-bit before scaling. For example, 0xFFFF with scale 0.25 gives -0.25,
// and 96 with 0.25 gives 24.0.
double Scaled(std::uint16_t raw, double scale)
{
    return static_cast<std::int16_t>(raw) * scale;
}

// ReadOne takes a 1-based register number, so register 10 goes out as Modbus address 9. A count of
// exactly one also shows that connecting sent no request.
TEST_F(DriveSimulatorTest, AnswersTheSignatureAtAddress9)
{
    EXPECT_EQ(master->ReadOne(10), 4660);
    EXPECT_EQ(drive.RequestCount(), 1u);
}

TEST_F(DriveSimulatorTest, MonitorGroupReadCarriesRestValuesAndACountingTag)
{
    // Address 999 is register 1000, so index k holds register 1000 + k: first[9] is 1009 and
    // first[46] is 1046.
    const auto first = master->Read(999, 47);  // registers 1000 to 1046
    ASSERT_EQ(first.size(), 47u) << modbus_strerror(master->error);
    EXPECT_EQ(first[0], 0x0123);                           // firmware
    EXPECT_EQ(first[1], 100);                              // Ready
    EXPECT_NEAR(Scaled(first[9], 0.00390625), 24.0, 0.5);  // 1009
    EXPECT_NEAR(Scaled(first[38], 0.025), 48.0, 0.5);      // 1038
    EXPECT_EQ(first[30], 0);                               // phase U current
    const auto second = master->Read(999, 47);
    ASSERT_EQ(second.size(), 47u);
    // The difference is cast back to 16 bits so the check still holds when the tag wraps from
    // 0xFFFF to 0.
    EXPECT_EQ(static_cast<std::uint16_t>(second[46] - first[46]), 1);  // 1046 counts every read
}

TEST_F(DriveSimulatorTest, ConfigurationAndUnknownRegistersRead)
{
    // Index k of each read is register address + 1 + k. So power[8] is 2508, io[i] is 2900 + i and
    // io[8 + i] is 2908 + i, and each of the first seven holds its own index.
    const auto power = master->Read(2499, 10);  // group 7 plus one
    ASSERT_EQ(power.size(), 10u);
    EXPECT_EQ(power[8], 16000);              // 2508: 16 kHz
    const auto io = master->Read(2899, 17);  // group 11 plus one
    ASSERT_EQ(io.size(), 17u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(io[i], i);
        EXPECT_EQ(io[8 + i], i);
    }
    // A 32-bit register reads low word first, so the value is the first word ORed with the second
    // shifted up 16.
    const auto feedback = master->Read(2200, 2);  // 2201, 32 bits
    ASSERT_EQ(feedback.size(), 2u);
    EXPECT_EQ(feedback[0] | feedback[1] << 16, 2500);
    // Addresses outside any described group still answer, with zeros rather than an exception.
    EXPECT_EQ(master->Read(5000, 100), std::vector<std::uint16_t>(100, 0));
}

TEST_F(DriveSimulatorTest, WritesAreStoredAndRecorded)
{
    ASSERT_TRUE(master->Write(2101, 250)) << modbus_strerror(master->error);
    ASSERT_TRUE(master->Write32(2617, 100000));
    EXPECT_EQ(drive.Register(2101), 250);
    EXPECT_EQ(drive.Register32(2617), 100000u);
    const auto writes = drive.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].function, 6);
    EXPECT_EQ(writes[0].reg, 2101);
    EXPECT_EQ(writes[0].words, std::vector<std::uint16_t>{250});
    EXPECT_EQ(writes[1].function, 16);
    EXPECT_EQ(writes[1].reg, 2617);
    // 100000 is 0x000186A0: the low word 0x86A0 goes to 2617 and the high word 0x0001 to 2618.
    EXPECT_EQ(writes[1].words, (std::vector<std::uint16_t>{0x86A0, 0x0001}));  // low word first
    drive.ClearWrites();
    EXPECT_TRUE(drive.Writes().empty());
}

TEST_F(DriveSimulatorTest, AlarmStopsTheServoAndRegister10001ResetsIt)
{
    // With the servo on the status word reads 101; at rest it reads 100.
    drive.SetServoOn(true);
    EXPECT_EQ(master->ReadOne(1001), 101);
    drive.RaiseAlarm(3);
    drive.RaiseWarning(2);
    // flags[0] is the status at 1001. flags[1..2] are the 32-bit alarm word at 1002 and
    // flags[3..4] the warning word at 1004, each low word first. Alarm 3 sets bit 3 and warning 2
    // sets bit 2.
    const auto flags = master->Read(1000, 5);  // 1001 to 1005
    ASSERT_EQ(flags.size(), 5u);
    EXPECT_EQ(flags[0], 800);
    EXPECT_EQ(flags[1] | flags[2] << 16, 1 << 3);
    EXPECT_EQ(flags[3] | flags[4] << 16, 1 << 2);
    // Raising the alarm turned the servo off inside the simulator without any write from the
    // master.
    EXPECT_FALSE(drive.ServoOn());
    // A single write of 1 clears both flag words and brings the status back to 100.
    ASSERT_TRUE(master->Write(10001, 1));
    EXPECT_EQ(master->Read(1000, 5), (std::vector<std::uint16_t>{100, 0, 0, 0, 0}));
}

TEST_F(DriveSimulatorTest, ServoOnMovesTheMotor)
{
    // The 32-bit position starts at index 11, which is register 1011 as the low word and 1012 as
    // the high word.
    const auto position = [](const std::vector<std::uint16_t>& w) {
        return static_cast<std::int32_t>(w[11] | w[12] << 16);
    };
    drive.SetServoOn(true);
    // The motor accelerates from rest with wall time: read until it is under
    // way, then until it has moved on (bounded, well inside the first half period).
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    std::vector<std::uint16_t> a;
    do {
        a = master->Read(999, 47);
    } while (a.size() == 47u && Scaled(a[15], 0.25) <= 20.0 && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(a.size(), 47u);
    std::vector<std::uint16_t> b;
    do {
        b = master->Read(999, 47);
    } while (b.size() == 47u && position(b) < position(a) + 20 && std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(b.size(), 47u);
    EXPECT_EQ(b[1], 101);
    // Hall states 0 and 7 count as invalid.
    const std::set<int> validHall{1, 2, 3, 4, 5, 6};
    for (const auto* w : {&a, &b}) {
        EXPECT_TRUE(validHall.count((*w)[29])) << (*w)[29];  // 1029
        EXPECT_GT(Scaled((*w)[15], 0.25), 10.0);             // 1015 encoder velocity, rpm
        EXPECT_GT(Scaled((*w)[16], 0.25), 10.0);             // 1016 reference velocity
        EXPECT_NE((*w)[34], 0);                              // 1034 iq
        // iq must be non-zero, and after scaling its magnitude must stay under 5.
        EXPECT_LT(std::abs(Scaled((*w)[34], 0.00390625)), 5.0);
    }
    EXPECT_GE(position(b), position(a) + 20);  // 1011 moving forward in the first half period
    // The very next read already shows Ready and zero velocity, with no run-down in between.
    drive.SetServoOn(false);
    const auto rest = master->Read(999, 47);
    ASSERT_EQ(rest.size(), 47u);
    EXPECT_EQ(rest[1], 100);
    EXPECT_EQ(rest[15], 0);
}

TEST_F(DriveSimulatorTest, ManualIoForcesTheDigitalWords)
{
    // 1006 is the input word and 1007 the output word. 4000 and 4001 are the manual mask and
    // levels for outputs, and 4002 and 4003 the same for inputs.
    EXPECT_EQ(master->ReadOne(1006), 0x00);
    EXPECT_EQ(master->ReadOne(1007), 0x20);  // output 5 is "Always On"
    ASSERT_TRUE(master->Write(4000, 0x03));  // outputs 0 and 1 manual
    ASSERT_TRUE(master->Write(4001, 0x01));  // output 0 on, output 1 off
    ASSERT_TRUE(master->Write(4002, 0x04));  // input 2 manual
    ASSERT_TRUE(master->Write(4003, 0x04));  // on
    // Bit 5 (Always On) plus forced output 0 gives 0x21.
    EXPECT_EQ(master->ReadOne(1007), 0x21);
    EXPECT_EQ(master->ReadOne(1006), 0x04);
    drive.SetServoOn(true);                         // unforced bits keep their natural state
    EXPECT_EQ(master->ReadOne(1006), 0x24);         // input 5 "Servo On"
    // The mask 0x33 keeps outputs 0, 1, 4 and 5: forced on, forced off, brake released and Always
    // On.
    EXPECT_EQ(master->ReadOne(1007) & 0x33, 0x31);  // output 4 "Brake" released
}

TEST_F(DriveSimulatorTest, HeldIoLevelsGiveWayToManualControl)
{
    // SetRegister holds a level that stands in for the word's natural state until
    // ReleaseRegisters.
    drive.SetRegister(1006, 0x05);  // inputs 0 and 2 at their pins
    drive.SetRegister(1007, 0x02);  // output 1 driven by its logic
    EXPECT_EQ(master->ReadOne(1006), 0x05);
    EXPECT_EQ(master->ReadOne(1007), 0x02);
    ASSERT_TRUE(master->Write(4002, 0x03));  // inputs 0 and 1 manual
    ASSERT_TRUE(master->Write(4003, 0x02));  // input 0 forced off, input 1 on
    ASSERT_TRUE(master->Write(4000, 0x04));  // output 2 manual
    ASSERT_TRUE(master->Write(4001, 0x04));  // and on
    // Inputs: (0x05 & ~0x03) | (0x02 & 0x03) = 0x04 | 0x02 = 0x06. Outputs: held 0x02 plus forced
    // bit 2 = 0x06.
    EXPECT_EQ(master->ReadOne(1006), 0x06);
    EXPECT_EQ(master->ReadOne(1007), 0x06);
    ASSERT_TRUE(master->Write(4002, 0x00));  // back to automatic: the pins show again
    EXPECT_EQ(master->ReadOne(1006), 0x05);

    // Released, the words follow the configuration again (output 5 "Always On").
    ASSERT_TRUE(master->Write(4000, 0x00));
    // The manual output mask is cleared first, so only the configuration decides the words after
    // the release.
    drive.ReleaseRegisters();
    EXPECT_EQ(master->ReadOne(1006), 0x00);
    EXPECT_EQ(master->ReadOne(1007), 0x20);
    drive.SetRegister(2908, 0x8006);  // output 0 "Always Off", inverted
    // An inverted Always Off reads as on, so bit 0 joins bit 5.
    EXPECT_EQ(master->ReadOne(1007), 0x21);
}

// Writing 0x5A0F to 10002 saves the registers to the file. The first simulator leaves its scope
// and stops before the second one loads the file.
TEST(DriveSimulator, EepromSaveSurvivesARestart)
{
    TempDir dir;
    sim::DriveSimulatorOptions options;
    options.eepromFile = dir / "eeprom.txt";
    {
        sim::DriveSimulator drive(options);
        ASSERT_TRUE(drive.Start());
        Master master(drive.DevicePath());
        ASSERT_TRUE(master.Write(2101, 321));
        ASSERT_TRUE(master.Write(10002, 0x5A0F));
        ASSERT_TRUE(master.Write(2102, 60));  // after the save: lost
        EXPECT_EQ(drive.Register(10002), 0x5A0F);
        // The save command is itself logged as an ordinary write, the second one.
        EXPECT_EQ(drive.Writes().at(1).reg, 10002);
    }
    sim::DriveSimulator again(options);
    ASSERT_TRUE(again.Start());
    Master master(again.DevicePath());
    EXPECT_EQ(master.ReadOne(2101), 321);
    // 2102 reads 48 rather than the 60 written after the save.
    EXPECT_EQ(master.ReadOne(2102), 48);
    again.Stop();
    ASSERT_TRUE(again.Start());  // Start and Stop repeat in one object
    EXPECT_EQ(again.Register(2101), 321);
}

// Three simulators run side by side, each on its own device. The silent one still counts the
// request it ignores. The 150 ms timeout keeps its expected timeout short.
TEST(DriveSimulator, SeveralPortsWithOtherSignaturesAndSilence)
{
    sim::DriveSimulatorOptions other, silent;
    other.signature = 0x4321;
    silent.silent = true;
    sim::DriveSimulator a, b(other), c(silent);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(c.Start());
    Master ma(a.DevicePath()), mb(b.DevicePath()), mc(c.DevicePath(), 150);
    EXPECT_EQ(ma.ReadOne(10), 4660);
    EXPECT_EQ(mb.ReadOne(10), 0x4321);
    EXPECT_EQ(mc.ReadOne(10), -1);
    EXPECT_EQ(mc.error, ETIMEDOUT);
    EXPECT_EQ(c.RequestCount(), 1u);
}

// With linkPath set, DevicePath is the link itself. Unplug removes the link and breaks handles
// that are already open, so new opens fail. Replug restores the link for new masters only, and
// Stop removes it again.
TEST(DriveSimulator, UnplugAndReplugOnTheSameLink)
{
    TempDir dir;
    sim::DriveSimulatorOptions options;
    options.linkPath = dir / "ttyDRIVE";
    sim::DriveSimulator drive(options);
    ASSERT_TRUE(drive.Start());
    EXPECT_EQ(drive.DevicePath(), options.linkPath);
    {
        Master before(options.linkPath);
        ASSERT_EQ(before.ReadOne(10), 4660);
        drive.Unplug();
        EXPECT_FALSE(simtest::IsLink(options.linkPath));
        EXPECT_FALSE(drive.Plugged());
        EXPECT_EQ(before.ReadOne(10), -1);
        EXPECT_TRUE(before.error == ECONNRESET || before.error == EIO) << modbus_strerror(before.error);
        EXPECT_FALSE(Master(options.linkPath).Connected());
        ASSERT_TRUE(drive.Replug());
        EXPECT_TRUE(simtest::IsLink(options.linkPath));
        EXPECT_EQ(before.ReadOne(10), -1);  // the old handle stays dead
    }
    Master after(options.linkPath);
    EXPECT_EQ(after.ReadOne(10), 4660);
    drive.Stop();
    EXPECT_FALSE(simtest::IsLink(options.linkPath));
}

// With wireTiming the reply is held for its transmission time on the line, so the elapsed time has
// a lower bound.
TEST(DriveSimulator, WireTimingPacesTheReply)
{
    sim::DriveSimulatorOptions options;
    options.wireTiming = true;
    sim::DriveSimulator drive(options);
    ASSERT_TRUE(drive.Start());
    Master master(drive.DevicePath());
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(master.Read(999, 47).size(), 47u);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 3.5 + 99 characters of 95.49 us: 9.79 ms at least.
    EXPECT_GE(elapsed, 9700us);
}

}  // namespace
