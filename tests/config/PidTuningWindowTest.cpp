// The PID tuning window against a simulated drive through the real
// communication thread. Writes are counted in the drive's own log, so a
// handler chain that runs on, or twice, shows up as extra writes.
#include "config/Frmhpidtuning.h"
#include "windowkit/NotCommandable.h"
#include "config/SelectionSlider.h"
#include "sim/DriveSimulator.h"
#include "tests/support/DriveWrites.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"
#include "tests/support/WriteRuns.h"
#include "windowkit/EditColours.h"
#include "windowkit/WriteBurst.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

using Write = DriveWrite;

// Each test gets a window opened on the simulated drive; window, host, prompts and Drive() come
// from WindowOnDriveTest, and the helpers reach children by object name.
class PidTuningWindowTest : public WindowOnDriveTest<TfrmPIDTuning> {
protected:
    // Opens the window on the drive as it stands; the opening's own writes
    // are cleared unless asked to keep them.
    TfrmPIDTuning& Open(bool keepOpeningWrites = false)
    {
        TfrmPIDTuning& pid = OpenOnline(false);
        // Clearing here lets each test compare only the writes its own actions caused.
        if (!keepOpeningWrites)
            Drive().ClearWrites();
        return pid;
    }

    // The named child, which must be there.
    template <typename T>
    T* Find(const char* name)
    {
        // Children are looked up by object name anywhere below the window; a missing one is
        // recorded as a failure carrying its name.
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    TSelectionSlider* Slider(const char* name) { return Find<TSelectionSlider>(name); }
    QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
    QString LabelText(const char* name) { return Find<QLabel>(name)->text(); }

    // The edits apply their value on Return, not on a text change, so the text is set first and
    // Return pressed after. setText alone writes nothing, which the undo test relies on.
    static void Enter(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // The Base colour is how the tests tell an applied value (EditAppliedColour) from one typed
    // but not yet written (EditChangedColour).
    static QColor Background(const QLineEdit* edit) { return edit->palette().color(QPalette::Base); }
};

// The drive values are chosen so every gain is distinct and one lies beyond its slider's range.
// Opening must then write each gain once, in the order the change handlers run.
TEST_F(PidTuningWindowTest, OpeningWritesEveryGainOnceInHandlerOrderAsTheSlidersHoldIt)
{
    sim::DriveSimulator& drive = Drive();
    drive.SetRegister(2602, 1300);  // iq gains differ from the id gains
    drive.SetRegister(2603, 200);
    drive.SetRegister(2604, 1000);
    drive.SetRegister(2605, 100);
    drive.SetRegister(2606, 5000);  // beyond the slider: 4.000 at most
    drive.SetRegister(2607, 100);
    drive.SetRegister(2608, 2000);
    drive.SetRegister(2610, 900);
    drive.SetRegister(2611, 50);
    drive.SetRegister(2612, 10);
    drive.SetRegister(2614, 500);
    drive.SetRegister(2615, 600);
    drive.SetRegister(2616, 2048);
    // 2617 is a 32-bit register, so both its words are set.
    drive.SetRegister32(2617, 12345);
    drive.SetRegister(2702, 300);
    drive.SetRegister(2109, 30);
    drive.SetRegister(2110, 3);
    // -100 is stored as its 16-bit pattern 0xFF9C, which is what comes back in the write list.
    drive.SetRegister(2111, static_cast<std::uint16_t>(-100));
    // Keeps the opening's writes, since they are what this test checks.
    TfrmPIDTuning& pid = Open(true);

    // Nothing is written before the gain handlers run, and each runs once.
    const std::vector<Write> expected = {
        {2606, 4096}, {2607, 100}, {2608, 2000}, {2610, 900},    {2611, 50},    {2612, 10},
        {2614, 500},  {2615, 600}, {2616, 2048}, {2602, 1300},   {2604, 1300},  {2603, 200},
        {2605, 200},  {2109, 30},  {2110, 3},    {2111, 0xFF9C}, {2617, 12345},
    };
    // The order is: position, velocity, feed-forward and inertia gains; then the current pairs,
    // with each iq gain also written to the matching id register; then the ripple trio; and the
    // maximum error last. 2606 goes out as 4096, the slider's end, not the 5000 it held.
    EXPECT_EQ(WritesOf(drive), expected);
    // The id registers now hold the iq values, 1300 and 200, not their own 1000 and 100.
    EXPECT_EQ(drive.Register(2604), 1300);
    EXPECT_EQ(drive.Register(2605), 200);

    EXPECT_EQ(Slider("tbPosKp")->value(), -4096);
    EXPECT_EQ(Edit("edPosKp")->text(), QStringLiteral("4.000"));
    // 200/1024 = 0.1953, shown with three decimals; 2048/1024 gives "2.000".
    EXPECT_EQ(Edit("edCurrKi")->text(), QStringLiteral("0.195"));
    EXPECT_EQ(Edit("edInertia")->text(), QStringLiteral("2.000"));
    EXPECT_EQ(Background(Edit("edPosKp")), EditAppliedColour);
    // The stiffness slider shows 300 as -300, with its band from there to zero, yet no write to
    // 2702 appears in the list above.
    EXPECT_EQ(Slider("tbAtStiffness")->value(), -300);
    EXPECT_EQ(Slider("tbAtStiffness")->SelStart(), -300);
    // 30/1024 = 0.0293 and -100/1024 = -0.0977, each rounded to three decimals.
    EXPECT_EQ(LabelText("lbAmpl"), QStringLiteral("0.029"));
    EXPECT_EQ(LabelText("lbHrm"), QStringLiteral("3"));
    EXPECT_EQ(LabelText("lbPhase"), QStringLiteral("-0.098"));
    EXPECT_EQ(Slider("tbPhase")->SelStart(), -100);
    EXPECT_EQ(Slider("tbPhase")->SelEnd(), 0);
    // The harmonic slider gets no band, so its start and end coincide.
    EXPECT_EQ(Slider("tbHrm")->SelStart(), Slider("tbHrm")->SelEnd());  // no band
    EXPECT_EQ(Edit("edMaxError")->text(), QStringLiteral("12345"));
    EXPECT_EQ(Background(Edit("edMaxError")), EditAppliedColour);
    // The opening values keep what the drive held.
    EXPECT_EQ(pid.Opening().positionKp, 5000);
    // idKp keeps the drive's 1000 although the opening wrote 1300 to 2604, so undo has the
    // original to go back to.
    EXPECT_EQ(pid.Opening().idKp, 1000);
    EXPECT_EQ(pid.Opening().autotuneVelocity, 300);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(PidTuningWindowTest, RippleSlidersAtTheirStartKeepTheirFirstLabels)
{
    Drive().SetRegister(2110, 0);  // below the slider: held at 1, its start
    // Keeps the opening's writes so the loop below can see that none touched the ripple registers.
    Open(true);
    // With the ripple registers at their sliders' starts, no write to 2109, 2110 or 2111 is sent.
    for (const Write& write : WritesOf(Drive()))
        EXPECT_TRUE(write.first < 2109 || write.first > 2111) << write.first;
    // No change handler ran, so the labels keep their first text; the harmonic label still reads
    // "0" while its slider stands at 1.
    EXPECT_EQ(LabelText("lbAmpl"), QStringLiteral("0.000"));
    EXPECT_EQ(LabelText("lbHrm"), QStringLiteral("0"));
    EXPECT_EQ(LabelText("lbPhase"), QStringLiteral("0.000"));
    EXPECT_EQ(Slider("tbHrm")->value(), 1);
    // The first page is the current one after opening.
    EXPECT_EQ(window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentIndex(), 0);
}

// A move of a slider or an Enter in an edit, and what follows in the drive.
struct WalkCase {
    // Used as the gtest case name.
    const char* name;
    const char* control;  // a slider moved to `position`, or an edit given `text` and Enter
    int position;
    const char* text;
    // The writes expected in the drive's log, in order; a handler chain that runs on shows up as
    // extra entries.
    std::vector<Write> writes;
    // The slider whose final state is checked; its edit has the same name with "ed" in place of
    // the leading "tb".
    const char* slider;
    int finalPosition;
    const char* shown;
};

class GainWalkTest : public PidTuningWindowTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(GainWalkTest, ChainEndsWhereTheSliderCanHoldTheGain)
{
    const WalkCase& c = GetParam();
    Open();
    QString editName = QString::fromLatin1(c.slider);
    // For example "tbPosKp" becomes "edPosKp".
    editName.replace(0, 2, QStringLiteral("ed"));
    // A null text means the case moves a slider rather than typing into an edit.
    if (c.text == nullptr)
        Slider(c.control)->setValue(c.position);
    else
        Enter(Edit(c.control), QString::fromLatin1(c.text));

    EXPECT_EQ(WritesOf(Drive()), c.writes);
    EXPECT_EQ(Slider(c.slider)->value(), c.finalPosition);
    QLineEdit* edit = Edit(editName.toLatin1().constData());
    EXPECT_EQ(edit->text(), QString::fromLatin1(c.shown));
    EXPECT_EQ(Background(edit), EditAppliedColour);
    // The band starts at the slider's final position, as BandFromZero gives for a negative
    // position.
    EXPECT_EQ(Slider(c.slider)->SelStart(), c.finalPosition);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

// ThreeDecimalsRoundUp moves to -21, which shows "0.021" and applies as 22, moving the slider to
// -22. That position again shows "0.021" and writes 22, and the chain stops because the slider no
// longer moves. "10" is 10240 counts, held at -4096. "0,5" is 512, held at -256. "-1" applies as
// -1023, held at 0. "100" is 102400, beyond the 16-bit word, held at -25600. "abc" keeps the
// slider's current 40.
INSTANTIATE_TEST_SUITE_P(
    Walks, GainWalkTest,
    ::testing::Values(
        WalkCase{"DragToOne", "tbPosKp", -1024, nullptr, {{2606, 1024}}, "tbPosKp", -1024, "1.000"},
        // 0.021 is 21.5 counts: applied as 22, the slider follows and stays.
        WalkCase{"ThreeDecimalsRoundUp", "tbPosKp", -21, nullptr, {{2606, 22}, {2606, 22}}, "tbPosKp", -22, "0.021"},
        // A gain beyond the slider never reaches the drive: only the slider's end, once.
        WalkCase{"TypedBeyondRange", "edPosKp", 0, "10", {{2606, 4096}}, "tbPosKp", -4096, "4.000"},
        WalkCase{"TypedBeyondRangeIntoBothCurrentPairs",
                 "edCurrKp",
                 0,
                 "10",
                 {{2602, 4096}, {2604, 4096}},
                 "tbCurrKp",
                 -4096,
                 "4.000"},
        WalkCase{"CommaTakenAsPoint", "edPosKi", 0, "0,5", {{2607, 256}}, "tbPosKi", -256, "0.250"},
        // A gain that does not fit the register's word is never sent wrapped.
        WalkCase{"NegativeGainIsNotSent", "edVelKp", 0, "-1", {{2610, 0}}, "tbVelKp", 0, "0.000"},
        WalkCase{"GainBeyondTheWordIsNotSent", "edAff", 0, "100", {{2615, 25600}}, "tbAff", -25600, "25.000"},
        WalkCase{"NoNumberTakesTheSlider", "edVelKi", 0, "abc", {{2611, 40}}, "tbVelKi", -40, "0.039"}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

// The slider already stands at its end (the drive held more at opening), so
// typing a larger gain does not move it: the end is still what is written.
TEST_F(PidTuningWindowTest, GainTypedBeyondASliderAtItsEndWritesOnlyTheEnd)
{
    // With 5000 in the drive, the slider already sits at its end, -4096.
    Drive().SetRegister(2606, 5000);
    Open();
    ASSERT_EQ(Slider("tbPosKp")->value(), -4096);
    // Typing 10 asks for a position past the end, so the slider does not move and no slider
    // handler runs. The edit's own apply still writes the end value, 4096, once.
    Enter(Edit("edPosKp"), QStringLiteral("10"));
    EXPECT_EQ(WritesOf(Drive()), (std::vector<Write>{{2606, 4096}}));
    EXPECT_EQ(Drive().Register(2606), 4096);
    EXPECT_EQ(Edit("edPosKp")->text(), QStringLiteral("4.000"));
    EXPECT_EQ(Background(Edit("edPosKp")), EditAppliedColour);
    EXPECT_EQ(Slider("tbPosKp")->value(), -4096);
}

TEST_F(PidTuningWindowTest, EverySliderAtItsTopShowsAndWritesItsLargestGain)
{
    struct Top {
        const char* slider;
        const char* edit;
        const char* shown;
        std::vector<Write> writes;
    };
    // Each slider's minimum is its largest gain, because positions are negated gains. The shown
    // text is that count divided by 1024 (156/1024 = 0.1523 shows "0.152"), and the current
    // sliders write both the iq and the id register.
    const Top tops[] = {
        {"tbPosKp", "edPosKp", "4.000", {{2606, 4096}}},
        {"tbPosKi", "edPosKi", "0.250", {{2607, 256}}},
        {"tbPosKd", "edPosKd", "16.000", {{2608, 16384}}},
        {"tbVelKp", "edVelKp", "8.000", {{2610, 8192}}},
        {"tbVelKi", "edVelKi", "0.152", {{2611, 156}}},
        {"tbVelKd", "edVelKd", "16.000", {{2612, 16384}}},
        {"tbVff", "edVff", "2.500", {{2614, 2560}}},
        {"tbAff", "edAff", "25.000", {{2615, 25600}}},
        {"tbInertia", "edInertia", "30.000", {{2616, 30720}}},
        {"tbCurrKp", "edCurrKp", "4.000", {{2602, 4096}, {2604, 4096}}},
        {"tbCurrKi", "edCurrKi", "0.500", {{2603, 512}, {2605, 512}}},
    };
    Open();
    for (const Top& top : tops) {
        // Cleared for each slider so each row's writes are judged alone.
        Drive().ClearWrites();
        TSelectionSlider* slider = Slider(top.slider);
        slider->setValue(slider->minimum());
        EXPECT_EQ(Edit(top.edit)->text(), QString::fromLatin1(top.shown)) << top.slider;
        EXPECT_EQ(WritesOf(Drive()), top.writes) << top.slider;
    }
}

// Tuning while the Monitor is polled: the writes of a drag run back to back,
// with the GUI's events served between position changes as in a real drag
// (the poll's next read would start in each of those gaps), and the poll
// resumes once the slider rests.
TEST_F(PidTuningWindowTest, ADragWritesWithNoMonitorReadBetweenAndThePollResumesWhenItRests)
{
    TfrmPIDTuning& pid = Open();
    // Starts the host's monitor poll, whose reads share the link with the window's writes.
    ASSERT_TRUE(host.StartMonitorPoll());
    // Waits for three polls so the poll is known to be running before the drag begins.
    ASSERT_TRUE(WaitUntil([&] { return host.Polls() >= 3; }));
    TSelectionSlider* slider = Slider("tbPosKp");
    slider->setValue(-3000);  // room for ten steps up
    // Drops the requests made so far, so the run search sees only the drag and what follows it.
    Drive().ClearRequests();

    for (int i = 0; i < 10; ++i) {
        // One step per loop, with events served after it as in a real drag.
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();  // the poll's hand-off runs here
    }
    const int pollsAfterDrag = host.Polls();
    // Three more polls after the drag show that the poll resumed once the slider rested.
    ASSERT_TRUE(WaitUntil([&] { return host.Polls() >= pollsAfterDrag + 3; }));

    // Finds the run of Modbus function 6 (write single register) requests to 2606 in the drive's
    // request log.
    const WriteRun run =
        FindWriteRun(Drive().Requests(), [](const sim::RequestRecord& r) { return r.function == 6 && r.reg == 2606; });
    ASSERT_TRUE(run.found);
    // One write per step.
    EXPECT_EQ(run.writes, 10);
    // Reads that slipped into the run must stay within what ReadsASlicedRunMayLetIn allows for
    // that run.
    EXPECT_LE(run.readsWithin, ReadsASlicedRunMayLetIn(run));
    EXPECT_GE(run.readsAfter, 3);
    EXPECT_FALSE(pid.IsClosed());
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(PidTuningWindowTest, StiffnessSliderOnlyShows)
{
    Open();
    TSelectionSlider* stiffness = Slider("tbAtStiffness");
    stiffness->setValue(-500);
    // PageUp moves the stiffness slider from -500 to -700, 200 further from zero.
    QTest::keyClick(stiffness, Qt::Key_PageUp);
    EXPECT_EQ(stiffness->value(), -700);
    EXPECT_EQ(stiffness->SelStart(), -700);
    EXPECT_EQ(stiffness->SelEnd(), 0);
    // The stiffness slider only shows its value; nothing is written.
    EXPECT_TRUE(WritesOf(Drive()).empty());
}

TEST_F(PidTuningWindowTest, RippleSlidersWriteTheirPositionAndHarmonicStaysAtOneOrMore)
{
    Open();
    TSelectionSlider* harmonic = Slider("tbHrm");
    ASSERT_EQ(harmonic->value(), 1);
    // Neither 0 nor a Left key press takes the harmonic below 1, and since it never leaves 1,
    // nothing is written.
    harmonic->setValue(0);
    QTest::keyClick(harmonic, Qt::Key_Left);
    EXPECT_EQ(harmonic->value(), 1);
    EXPECT_TRUE(WritesOf(Drive()).empty());
    // 5 writes 5; -3 is then held at 1, which differs from 5 and so writes 1.
    harmonic->setValue(5);
    harmonic->setValue(-3);
    EXPECT_EQ(harmonic->value(), 1);
    EXPECT_EQ(LabelText("lbHrm"), QStringLiteral("1"));

    Slider("tbPhase")->setValue(-512);
    Slider("tbAmpl")->setValue(100);
    // The phase -512 goes out as its 16-bit pattern 0xFE00 and shows -512/1024 = "-0.500"; the
    // amplitude 100 shows 0.0977 as "0.098", with its band from 0 to 100.
    EXPECT_EQ(WritesOf(Drive()), (std::vector<Write>{{2110, 5}, {2110, 1}, {2111, 0xFE00}, {2109, 100}}));
    EXPECT_EQ(LabelText("lbPhase"), QStringLiteral("-0.500"));
    EXPECT_EQ(LabelText("lbAmpl"), QStringLiteral("0.098"));
    EXPECT_EQ(Slider("tbPhase")->SelStart(), -512);
    EXPECT_EQ(Slider("tbAmpl")->SelStart(), 0);
    EXPECT_EQ(Slider("tbAmpl")->SelEnd(), 100);

    // A refused ripple write says nothing and leaves the slider where it was put.
    Drive().ClearWrites();
    // The fault covers every synchronous attempt, so this write fails outright.
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    Slider("tbAmpl")->setValue(-50);
    EXPECT_EQ(Slider("tbAmpl")->value(), -50);
    // -50/1024 = -0.0488 shows "-0.049"; the label follows the slider even though nothing reached
    // the drive.
    EXPECT_EQ(LabelText("lbAmpl"), QStringLiteral("-0.049"));
    EXPECT_TRUE(WritesOf(Drive()).empty());
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(PidTuningWindowTest, MaxErrorEditTakesDigitsAndWritesTheSizeOfTheNumber)
{
    Open();
    QLineEdit* maxError = Edit("edMaxError");
    EXPECT_EQ(maxError->accessibleName(), QStringLiteral("Max Following Error"));
    // An empty edit applies the default 1000 and shows it.
    Enter(maxError, QString());
    EXPECT_EQ(maxError->text(), QStringLiteral("1000"));
    EXPECT_EQ(Background(maxError), EditAppliedColour);

    maxError->clear();
    // Typed keys other than digits are not taken, so "12a-3,4" leaves "1234".
    QTest::keyClicks(maxError, QStringLiteral("12a-3,4"));
    EXPECT_EQ(maxError->text(), QStringLiteral("1234"));
    QTest::keyClick(maxError, Qt::Key_Return);

    Enter(maxError, QStringLiteral("-5"));  // only the program can put a sign there
    EXPECT_EQ(maxError->text(), QStringLiteral("5"));
    // Three writes: the default, the typed number, and 5 with its sign dropped.
    EXPECT_EQ(WritesOf(Drive()), (std::vector<Write>{{2617, 1000}, {2617, 1234}, {2617, 5}}));
    // Read as 32 bits, since 2617 is a 32-bit register.
    EXPECT_EQ(Drive().Register32(2617), 5u);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST_F(PidTuningWindowTest, RefusedWritesAreReportedAndLeaveTheSliderWherePut)
{
    Open();
    // Every attempt of the next write fails with an exception reply.
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    Slider("tbPosKp")->setValue(-1024);
    // Unlike the ripple sliders, a refused gain write gives one message, and the slider stays
    // where it was put.
    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Write parameter failed! (ModBus Thread Info)")});
    EXPECT_EQ(Slider("tbPosKp")->value(), -1024);
    // The edit stays in the changed colour because its value did not reach the drive.
    EXPECT_EQ(Background(Edit("edPosKp")), EditChangedColour);
    EXPECT_TRUE(WritesOf(Drive()).empty());

    prompts.Clear();
    Drive().InjectFault(sim::FaultKind::ExceptionReply, TThModComm::SyncAttempts);
    // The maximum error edit reports a refusal the same way.
    Enter(Edit("edMaxError"), QStringLiteral("400"));
    EXPECT_EQ(prompts.Texts(), QStringList{QStringLiteral("Write parameter failed! (ModBus Thread Info)")});
    EXPECT_EQ(Background(Edit("edMaxError")), EditChangedColour);
}

TEST_F(PidTuningWindowTest, UndoAsksAndRewritesOnlyTheSlidersThatMoved)
{
    TfrmPIDTuning& pid = Open();
    Slider("tbPosKp")->setValue(-1024);
    Slider("tbVelKi")->setValue(-100);
    Slider("tbAmpl")->setValue(64);
    // Set without Return, so it is not written; undo must still restore it on screen.
    Edit("edMaxError")->setText(QStringLiteral("777"));
    Drive().ClearWrites();
    auto* undo = Find<QPushButton>("btnUndo");

    // A "no" answer leaves the drive and the controls as they are.
    prompts.QueueQuestionAnswer(false);
    undo->click();
    EXPECT_TRUE(WritesOf(Drive()).empty());
    EXPECT_EQ(Slider("tbPosKp")->value(), -1024);
    EXPECT_EQ(Edit("edMaxError")->text(), QStringLiteral("777"));

    prompts.QueueQuestionAnswer(true);
    undo->click();
    // Both clicks asked the question, so there are two.
    ASSERT_EQ(prompts.Questions().size(), 2);
    const QuestionRequest question = prompts.Questions().back();
    EXPECT_EQ(question.caption, QStringLiteral("Undo?"));
    EXPECT_EQ(question.text, QStringLiteral("Are You sure?\nChanges will be lost!"));
    EXPECT_EQ(question.icon, MessageIcon::Warning);
    EXPECT_EQ(question.acceptText, QStringLiteral("OK"));
    EXPECT_EQ(question.rejectText, QStringLiteral("Cancel"));
    // The simulated drive opens with 300 (Pos Kp), 40 (Vel Ki) and no ripple.
    EXPECT_EQ(WritesOf(Drive()), (std::vector<Write>{{2606, 300}, {2611, 40}, {2109, 0}}));
    // The slider returns to the negated opening value.
    EXPECT_EQ(Slider("tbPosKp")->value(), -pid.Opening().positionKp);
    EXPECT_EQ(LabelText("lbAmpl"), QStringLiteral("0.000"));
    // The maximum error waits for Enter.
    EXPECT_EQ(Edit("edMaxError")->text(), QStringLiteral("10000"));
    EXPECT_EQ(Background(Edit("edMaxError")), EditChangedColour);
}

TEST_F(PidTuningWindowTest, PagesInOrderWithNamedInputs)
{
    Drive().SetRegister(2109, 40);
    Drive().SetRegister(2111, static_cast<std::uint16_t>(-300));
    Drive().SetRegister(2110, 4);
    TfrmPIDTuning& pid = Open();
    EXPECT_EQ(pid.windowTitle(), QStringLiteral("PID Regulators Tuning"));
    auto* pages = Find<QTabWidget>("PageControl1");
    ASSERT_EQ(pages->count(), 4);
    const QStringList captions = {"Manual Tuning", "Additional Parameters", "Auto Tuning", "Current Reg."};
    const char* const files[] = {"pid-manual.png", "pid-additional.png", "pid-autotuning.png", "pid-current.png"};
    // Each page is made current in turn and saved as a screenshot under its own file name.
    for (int i = 0; i < pages->count(); ++i) {
        EXPECT_EQ(pages->tabText(i), captions[i]);
        pages->setCurrentIndex(i);
        SaveScreenshot(pid, QString::fromLatin1(files[i]));
    }

    EXPECT_EQ(Edit("edPosKp")->accessibleName(), QStringLiteral("Kp"));
    EXPECT_EQ(Slider("tbVff")->accessibleName(), QStringLiteral("Vff"));
    EXPECT_EQ(Slider("tbInertia")->accessibleName(), QStringLiteral("Inertia Ratio"));
    EXPECT_EQ(Edit("edAtVel")->accessibleName(), QStringLiteral("Speed (RPM)"));
    EXPECT_EQ(Slider("tbAmpl")->accessibleName(), QStringLiteral("Ampl"));
    EXPECT_EQ(Slider("tbAtStiffness")->accessibleName(), QStringLiteral("Stiffness"));

    // The Auto Tuning page shows its controls and does nothing with them;
    // Start is greyed and says why.
    Drive().ClearWrites();
    // Start is disabled, and its tooltip gives NotCommandableText.
    EXPECT_FALSE(Find<QPushButton>("btnAtStart")->isEnabled());
    EXPECT_EQ(Find<QPushButton>("btnAtStart")->toolTip(), NotCommandableText);
    Find<QPushButton>("btnAtStart")->click();
    Find<QPushButton>("btnAtStop")->click();
    EXPECT_FALSE(Find<QPushButton>("btnAtUseValues")->isEnabled());
    EXPECT_FALSE(Edit("edCalcSpdKd")->isEnabled());
    EXPECT_TRUE(Edit("edAtVel")->text().isEmpty());
    // Clicking Start and Stop, with the other auto-tuning controls greyed, sends nothing to the
    // drive.
    EXPECT_TRUE(WritesOf(Drive()).empty());
}

TEST_F(PidTuningWindowTest, ClosingDropsAValueNotYetApplied)
{
    ASSERT_TRUE(host.Connect());
    for (const char* name : {"edPosKp", "edMaxError"}) {
        // A fresh MDI area and window for each edit, so each case closes on its own.
        QMdiArea area;
        window = new TfrmPIDTuning(host);
        QMdiSubWindow* frame = area.addSubWindow(window);
        // Closing the frame deletes it, and the window inside it, on close.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        area.show();
        frame->show();
        // The area must be the active window for the edit to take focus.
        QApplication::setActiveWindow(&area);
        QLineEdit* edit = Edit(name);
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus()) << name;
        // One typed digit marks the edit as changed without applying it.
        QTest::keyClicks(edit, QStringLiteral("2"));
        EXPECT_EQ(Background(edit), EditChangedColour) << name;
        Drive().ClearWrites();
        frame->close();  // the focus leaves the edit as the window goes
        ASSERT_TRUE(window->IsClosed()) << name;
        // The focus loss during closing must not apply the typed value.
        EXPECT_TRUE(WritesOf(Drive()).empty()) << name;
    }
}

}  // namespace
