// The motor parameters window against a simulated drive through the real
// communication thread; what reaches the drive is read from its write log.
#include "config/Frmhmotorparams.h"
#include "sim/DriveSimulator.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"
#include "windowkit/EditColours.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The one message expected for each write the drive refuses or that never arrives.
const QString WriteFailed = QStringLiteral("Write parameter failed! (ModBus Thread Info)");

// The ten edits with the simulated drive's values, in the order they are applied.
const std::vector<DriveWrite> SimulatorEditWrites = {
    {2102, 48}, {2101, 250}, {2105, 3000}, {2104, 25000}, {2103, 120},
    {2106, 4},  {2107, 12},  {2201, 2500}, {2400, 1},     {2401, 1},
};

// Appends the second list to a copy of the first. Opening logs are built this way: the type and
// option writes come first, then the ten edit writes.
std::vector<DriveWrite> Join(std::vector<DriveWrite> first, const std::vector<DriveWrite>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

class MotorParamsWindowTest : public WindowOnDriveTest<TfrmMotorParams> {
protected:
    // Opens the window online and forgets the writes of the opening.
    TfrmMotorParams& Open(bool poll = false)
    {
        // Clearing the log here leaves only the writes caused by the test's own actions.
        // OpenOnline callers still see the opening's writes.
        TfrmMotorParams& motor = OpenOnline(poll);
        Drive().ClearWrites();
        return motor;
    }

    QLineEdit* Edit(const char* name) const { return Find<QLineEdit>(name); }
    QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
    QRadioButton* Radio(const char* name) const { return Find<QRadioButton>(name); }
    bool MotorTypeHidden() const { return Find<QGroupBox>("gbMotorType")->isHidden(); }

    // Return is what applies an edit. setText alone only changes what is shown and leaves the edit
    // in the changed colour.
    static void Enter(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The palette's Base colour tells applied edits from changed ones (EditAppliedColour or
    // EditChangedColour).
    static QColor Background(const QLineEdit* edit) { return edit->palette().color(QPalette::Base); }
};

// Raw words are hundredths in the real edits: 2101 = 250 shows "2.50", 2104 = 25000 shows "250.00"
// and 2107 = 12 shows "0.12". A known type is written back first, before the ten edits.
TEST_F(MotorParamsWindowTest, OpeningWithAcMotorTicksItAndWritesTypeAndEveryEditBack)
{
    // The simulated drive holds motor type 6, "PMSM AC Motor".
    OpenOnline(false);
    EXPECT_EQ(WritesOf(Drive()), Join({{2100, 6}}, SimulatorEditWrites));
    EXPECT_TRUE(Radio("rbAC")->isChecked());
    EXPECT_FALSE(MotorTypeHidden());
    EXPECT_EQ(window->Opening().motorType, 6);

    const std::pair<const char*, const char*> shown[] = {
        {"edMotorVolt", "48"},   {"edMotorCurr", "2.50"}, {"edMotorRPM", "3000"}, {"edWindingsR", "250.00"},
        {"edWindingsL", "1.20"}, {"edPolePairs", "4"},    {"edTorque", "0.12"},   {"edPulsesPerRev", "2500"},
        {"edGearNum", "1"},      {"edGearDenom", "1"},
    };
    for (const auto& [name, text] : shown) {
        EXPECT_EQ(Edit(name)->text(), QString::fromLatin1(text)) << name;
        EXPECT_EQ(Background(Edit(name)), EditAppliedColour) << name;
    }
    for (const char* name : {"cbFdbInvDir", "cbHallInv", "cbRefInvStep", "cbRefInvDir"})
        EXPECT_FALSE(Box(name)->isChecked()) << name;
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(MotorParamsWindowTest, DriveOptionsTickTheirBoxesAndAreWrittenAgainAsTicked)
{
    // The simulated drive normally holds type 6. Setting 0 here ticks rbDC from the register
    // itself, so no type write follows.
    Drive().SetRegister(2100, 0);  // "DC Motor", ticked already: no write
    Drive().SetRegister(2203, 0xFFFF);
    Drive().SetRegister(2402, 1);
    Drive().SetRegister(2403, 2);  // only 1 ticks the box
    OpenOnline(false);
    EXPECT_TRUE(Radio("rbDC")->isChecked());
    EXPECT_TRUE(Box("cbFdbInvDir")->isChecked());
    EXPECT_TRUE(Box("cbHallInv")->isChecked());
    EXPECT_TRUE(Box("cbRefInvDir")->isChecked());
    EXPECT_FALSE(Box("cbRefInvStep")->isChecked());
    // Each box that changed writes its register; 2203 keeps the two bits only.
    EXPECT_EQ(WritesOf(Drive()), Join({{2203, 1}, {2203, 3}, {2402, 1}}, SimulatorEditWrites));
}

// Parameterised over codes that have no motor type button, including one of all ones.
class UnknownMotorTypeTest : public MotorParamsWindowTest, public ::testing::WithParamInterface<std::uint16_t> {};

TEST_P(UnknownMotorTypeTest, HidesTheMotorTypeGroupAndWritesNoType)
{
    Drive().SetRegister(2100, GetParam());
    OpenOnline(false);
    EXPECT_TRUE(MotorTypeHidden());
    EXPECT_EQ(WritesOf(Drive()), SimulatorEditWrites);
    // The window leaves the unknown code in the drive untouched.
    EXPECT_EQ(Drive().Register(2100), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codes, UnknownMotorTypeTest, ::testing::Values(1, 4, 5, 7, 65535));

// Clicking BLDC1 and then BLDC2 again ends with 3 in the drive. Reopening must read that 3 back
// and tick rbBLDC2.
TEST_F(MotorParamsWindowTest, BldcModeTwoIsWrittenAsThreeAndShownAgainAfterReopening)
{
    Open();
    Radio("rbBLDC2")->click();
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2100, 3}}));
    Radio("rbBLDC1")->click();
    Radio("rbBLDC2")->click();
    EXPECT_EQ(Drive().Register(2100), 3);
    // The window is closed and deleted before the pointer is reset, so the next Open builds a new
    // window that reads the drive again.
    window->CloseWindow();
    delete window.data();

    window = host.Open<TfrmMotorParams>();
    ASSERT_FALSE(window->IsClosed());
    EXPECT_FALSE(MotorTypeHidden());
    EXPECT_TRUE(Radio("rbBLDC2")->isChecked());
    EXPECT_EQ(window->Opening().motorType, 3);
}

// "12,5" is read as 12.5, shown with a point and written as 1250 hundredths. "7.9" in an integer
// edit is written as 7.
TEST_F(MotorParamsWindowTest, CommaIsTakenAsPointAndScaledIntoRawWords)
{
    Open();
    QLineEdit* current = Edit("edMotorCurr");
    Enter(current, QStringLiteral("12,5"));
    EXPECT_EQ(current->text(), QStringLiteral("12.5"));
    EXPECT_EQ(Background(current), EditAppliedColour);
    // Integer edits take the whole part of what they are given.
    Enter(Edit("edPolePairs"), QStringLiteral("7.9"));
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2101, 1250}, {2106, 7}}));
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// A text without a number puts back only that edit, as the drive holds it;
// what was applied before stays applied and shown, and nothing is written.
TEST_F(MotorParamsWindowTest, TextWithoutNumberResetsOnlyThatEditToItsValueInTheDrive)
{
    Open();
    Box("cbHallInv")->click();
    QLineEdit* current = Edit("edMotorCurr");
    Enter(current, QStringLiteral("12.5"));
    // Changed without Return, so it stays in the changed colour and is never written.
    Edit("edMotorVolt")->setText(QStringLiteral("60"));  // shown, not applied
    ASSERT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2203, 2}, {2101, 1250}}));
    Drive().ClearWrites();

    QLineEdit* torque = Edit("edTorque");
    Enter(torque, QStringLiteral("abc"));
    // The failed parse puts back the value last applied to the drive, in the edit's format, and
    // writes nothing.
    EXPECT_EQ(torque->text(), QStringLiteral("0.12"));
    EXPECT_EQ(Background(torque), EditAppliedColour);
    EXPECT_EQ(current->text(), QStringLiteral("12.5"));
    EXPECT_EQ(Background(current), EditAppliedColour);
    EXPECT_TRUE(Box("cbHallInv")->isChecked());
    EXPECT_EQ(Edit("edMotorVolt")->text(), QStringLiteral("60"));
    EXPECT_EQ(Background(Edit("edMotorVolt")), EditChangedColour);
    EXPECT_TRUE(WritesOf(Drive()).empty());

    // The value last applied is the one that comes back.
    Enter(torque, QStringLiteral("0.5"));
    Enter(torque, QString());
    EXPECT_EQ(torque->text(), QStringLiteral("0.50"));
    Enter(current, QStringLiteral("A"));
    EXPECT_EQ(current->text(), QStringLiteral("12.50"));
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2107, 50}}));
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// Trace of 2203: feedback on gives 1, hall on gives 3, feedback off gives 2. Step on writes 2403 =
// 1, direction on writes 2402 = 1, step off writes 2403 = 0.
TEST_F(MotorParamsWindowTest, FeedbackBoxesWriteBothBitsTogetherAndReferenceBoxesTheirRegister)
{
    Open();
    Box("cbFdbInvDir")->click();
    Box("cbHallInv")->click();
    Box("cbFdbInvDir")->click();
    Box("cbRefInvStep")->click();
    Box("cbRefInvDir")->click();
    Box("cbRefInvStep")->click();
    EXPECT_EQ(WritesOf(Drive()),
              (std::vector<DriveWrite>{{2203, 1}, {2203, 3}, {2203, 2}, {2403, 1}, {2402, 1}, {2403, 0}}));
}

// The fault covers SyncAttempts replies, so each retry of the single write fails and the message
// comes once.
TEST_F(MotorParamsWindowTest, RefusedWriteIsReportedAndTheEditStaysOrange)
{
    Open();
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    QLineEdit* voltage = Edit("edMotorVolt");
    Enter(voltage, QStringLiteral("60"));
    EXPECT_EQ(prompts.Texts(), QStringList{WriteFailed});
    EXPECT_EQ(Background(voltage), EditChangedColour);

    prompts.Clear();
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    Radio("rbDC")->click();
    EXPECT_EQ(prompts.Texts(), QStringList{WriteFailed});
    // The radio stays ticked even though its write was refused.
    EXPECT_TRUE(Radio("rbDC")->isChecked());
    EXPECT_TRUE(WritesOf(Drive()).empty());
}

// 2201 is seeded as a 32-bit value because 131072 does not fit in 16 bits. 12345 hundredths shows
// as "123.45". These texts are longer than the edits accept from typing.
TEST_F(MotorParamsWindowTest, ValuesLongerThanWhatMayBeTypedAreShownAndWrittenWhole)
{
    Drive().SetRegister(2105, 10000);
    Drive().SetRegister32(2201, 131072);
    Drive().SetRegister(2101, 12345);  // 123.45 A
    OpenOnline(false);
    EXPECT_EQ(Edit("edMotorRPM")->text(), QStringLiteral("10000"));
    EXPECT_EQ(Edit("edPulsesPerRev")->text(), QStringLiteral("131072"));
    EXPECT_EQ(Edit("edMotorCurr")->text(), QStringLiteral("123.45"));
    const std::vector<DriveWrite> writes = WritesOf(Drive());
    EXPECT_NE(std::find(writes.begin(), writes.end(), DriveWrite{2105, 10000}), writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), DriveWrite{2201, 131072}), writes.end());
    EXPECT_NE(std::find(writes.begin(), writes.end(), DriveWrite{2101, 12345}), writes.end());
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// Lengths seen here: the gear numerator takes two digits and the voltage three characters. The
// current edit cuts "1,255" to "1,25", which is applied as 1.25 and written as 125. A paste that
// would overflow is dropped entirely, not cut.
TEST_F(MotorParamsWindowTest, TypingStopsAtTheEditsLengthAndDigitsOnlyEditsTakeDigits)
{
    Open();
    QLineEdit* numerator = Edit("edGearNum");
    numerator->clear();
    QTest::keyClicks(numerator, QStringLiteral("1a2-3"));
    EXPECT_EQ(numerator->text(), QStringLiteral("12"));
    QGuiApplication::clipboard()->setText(QStringLiteral("345"));
    numerator->paste();  // does not fit: refused whole
    EXPECT_EQ(numerator->text(), QStringLiteral("12"));
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    numerator->backspace();
    numerator->paste();
    EXPECT_EQ(numerator->text(), QStringLiteral("17"));
    QLineEdit* voltage = Edit("edMotorVolt");
    voltage->clear();
    QTest::keyClicks(voltage, QStringLiteral("4800"));
    EXPECT_EQ(voltage->text(), QStringLiteral("480"));
    QLineEdit* current = Edit("edMotorCurr");
    current->clear();
    QTest::keyClicks(current, QStringLiteral("1,255"));
    EXPECT_EQ(current->text(), QStringLiteral("1,25"));
    QTest::keyClick(current, Qt::Key_Return);
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2101, 125}}));

    // A value shown longer than the limit can be corrected within its length.
    Drive().SetRegister(2105, 10000);
    // Reopening makes the window read 10000 from the drive into an edit whose limit is shorter
    // than that text.
    window->CloseWindow();
    delete window.data();
    window = host.Open<TfrmMotorParams>();
    Drive().ClearWrites();
    QLineEdit* speed = Edit("edMotorRPM");
    ASSERT_EQ(speed->text(), QStringLiteral("10000"));
    speed->setFocus();
    speed->end(false);
    QTest::keyClick(speed, Qt::Key_Backspace);
    QTest::keyClicks(speed, QStringLiteral("57"));
    // Backspace leaves "1000". Only the "5" of "57" then fits, because the shown length of five is
    // kept as the limit.
    EXPECT_EQ(speed->text(), QStringLiteral("10005"));
    QTest::keyClick(speed, Qt::Key_Return);
    // Text put there by other code is applied whole as well.
    Enter(Edit("edGearNum"), QStringLiteral("250"));
    EXPECT_EQ(WritesOf(Drive()), (std::vector<DriveWrite>{{2105, 10005}, {2400, 250}}));
}

TEST_F(MotorParamsWindowTest, DriveStartingToRunClosesTheWindow)
{
    // Opening with polling on starts the run-state timer.
    OpenOnline(true);
    // The watch looks at the drive status every 50 ms from the start.
    auto* watch = Find<QTimer>("tmrCheckRunState");
    ASSERT_NE(watch, nullptr);
    EXPECT_TRUE(watch->isActive());
    EXPECT_EQ(watch->interval(), 50);
    Drive().SetServoOn(true);
    // The window may delete itself on close, so a null pointer counts as closed too.
    EXPECT_TRUE(WaitUntil([this] { return window.isNull() || window->IsClosed(); }));
    ASSERT_EQ(host.closed.size(), 1u);
}

// Answering No still writes all ten edits as they are shown, the unapplied 60 volts first, and
// marks them applied.
TEST_F(MotorParamsWindowTest, UndoWritesEveryEditAsShownWhateverTheAnswer)
{
    Open();
    Radio("rbDC")->click();
    Box("cbRefInvDir")->click();
    Edit("edMotorVolt")->setText(QStringLiteral("60"));
    Drive().ClearWrites();
    auto* undo = Find<QPushButton>("btnUndo");

    prompts.QueueQuestionAnswer(false);
    undo->click();
    ASSERT_EQ(prompts.Questions().size(), 1);
    const QuestionRequest question = prompts.Questions().front();
    EXPECT_EQ(question.caption, QStringLiteral("Undo?"));
    EXPECT_EQ(question.text, QStringLiteral("Are You sure?\nChanges will be lost!"));
    EXPECT_EQ(question.icon, MessageIcon::Warning);
    std::vector<DriveWrite> asShown = SimulatorEditWrites;
    asShown[0] = {2102, 60};
    EXPECT_EQ(WritesOf(Drive()), asShown);
    EXPECT_EQ(Background(Edit("edMotorVolt")), EditAppliedColour);

    // OK: the opening values come back; the motor type stays the one selected last.
    Drive().ClearWrites();
    prompts.QueueQuestionAnswer(true);
    undo->click();
    EXPECT_EQ(Edit("edMotorVolt")->text(), QStringLiteral("48"));
    EXPECT_FALSE(Box("cbRefInvDir")->isChecked());
    EXPECT_TRUE(Radio("rbDC")->isChecked());
    EXPECT_EQ(WritesOf(Drive()), Join({{2402, 0}}, SimulatorEditWrites));
}

// The cable comes out while Undo writes the edits one by one: an edit shows
// as applied only when the drive holds its text, and every write that did
// not arrive is told.
TEST_F(MotorParamsWindowTest, UndoWhoseWritesStopHalfwayShowsWhatReachedTheDrive)
{
    // Typing without Return leaves each edit changed, so Undo has to write these texts in edit
    // order.
    Open();
    const auto type = [this](const char* name, const char* text) {
        Edit(name)->clear();
        QTest::keyClicks(Edit(name), QString::fromLatin1(text));
        EXPECT_EQ(Background(Edit(name)), EditChangedColour) << name;
    };
    type("edMotorVolt", "60");   // written before the cut
    type("edMotorRPM", "4000");  // its write meets the cut
    type("edPolePairs", "5");    // after it
    // The drive unplugs at the write to 2105, so only 2102 and 2101 reach the log. The current
    // edit counts as applied because the drive already held its text.
    Drive().UnplugOnWriteTo(2105);
    prompts.QueueQuestionAnswer(false);
    Find<QPushButton>("btnUndo")->click();

    EXPECT_EQ(WritesOf(Drive()), std::vector<DriveWrite>({{2102, 60}, {2101, 250}}));
    EXPECT_EQ(Background(Edit("edMotorVolt")), EditAppliedColour);
    EXPECT_EQ(Background(Edit("edMotorCurr")), EditAppliedColour);
    EXPECT_EQ(Background(Edit("edMotorRPM")), EditChangedColour);
    EXPECT_EQ(Background(Edit("edPolePairs")), EditChangedColour);
    EXPECT_EQ(Edit("edMotorRPM")->text(), QStringLiteral("4000"));  // kept for another try
    const QStringList texts = prompts.Texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.count(WriteFailed), texts.size() - 1) << texts.join('|').toStdString();  // after the question
}

// Checks captions and accessible names against their expected texts, and saves a picture of the
// window.
TEST_F(MotorParamsWindowTest, GroupsLabelsAndNamesAsTheUserSeesThem)
{
    TfrmMotorParams& motor = Open();
    EXPECT_EQ(motor.windowTitle(), QStringLiteral("Motor Type & Parameters"));
    EXPECT_EQ(Radio("rbBLDC1")->text(), QStringLiteral("BLDC Motor (mode 1)"));
    EXPECT_EQ(Find<QGroupBox>("gbMotorType")->title(), QStringLiteral("Select Motor Type"));
    EXPECT_EQ(Edit("edWindingsR")->accessibleName(), QStringLiteral("R"));
    EXPECT_EQ(Edit("edGearDenom")->accessibleName(), QStringLiteral("Y (denominator)"));
    EXPECT_EQ(Edit("edTorque")->accessibleName(), QStringLiteral("Torque Constant"));
    EXPECT_EQ(Box("cbHallInv")->text(), QStringLiteral("Invert HALL signals"));
    SaveScreenshot(motor, QStringLiteral("motor-params.png"));
}

}  // namespace
