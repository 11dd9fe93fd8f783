// The advanced window against a simulated drive on a virtual X server: the
// link counters, and the OpenGL page's trace of the iq current.
#include "config/AdvancedLogic.h"
#include "config/Frmhadvanced.h"
#include "gl/OpenGLTarnPanel.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WindowOnDriveTest.h"

#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <cmath>

namespace {

using Advanced::ProgramTrace;
using Advanced::Trace;

// 5 A in register 1034 (1/256 A a step).
constexpr std::uint16_t FiveAmperes = 1280;

class AdvancedWindowTest : public WindowOnDriveTest<TfrmAdvanced> {
protected:
    void SetUp() override
    {
        WindowOnDriveTest::SetUp();
        // The program trace outlives any window, as the reopen test shows, so each test starts
        // from a fresh Trace instead of the samples of an earlier test.
        ProgramTrace() = Trace();
    }

    TfrmAdvanced& OpenAdvanced(bool poll)
    {
        // The table, panel and pages are looked up only after the window is open and online.
        TfrmAdvanced& advanced = OpenOnline(poll);
        stats = Find<QTableWidget>("lvModbusStats");
        panel = Find<TOpenGLTarnPanel>("glPanel");
        pages = Find<QTabWidget>("PageControl1");
        return advanced;
    }

    QStringList Values() const
    {
        QStringList values;
        for (int row = 0; row < stats->rowCount(); ++row)
            values << stats->item(row, 1)->text();
        return values;
    }

    // Waits for `ticks` more runs of the counters' timer.
    bool WaitTicks(int ticks)
    {
        // The spy is made on each call, so only timeouts after the call are counted.
        QSignalSpy spy(Find<QTimer>("tmrModbusStats"), &QTimer::timeout);
        return WaitUntil([&] { return spy.count() >= ticks; }, 5000);
    }

    bool WaitPanelReady()
    {
        // The OpenGL panel can take longer to initialise than the counters take to tick, hence the
        // longer wait.
        return WaitUntil([&] { return panel->Initialized(); }, 10000);
    }

    QTableWidget* stats = nullptr;
    TOpenGLTarnPanel* panel = nullptr;
    QTabWidget* pages = nullptr;
};

TEST_F(AdvancedWindowTest, SixCounterRowsOnTheFirstPageOpeningOnTheSecond)
{
    TfrmAdvanced& advanced = OpenAdvanced(true);
    EXPECT_EQ(advanced.windowTitle(), QStringLiteral("Advanced settings & Info"));
    EXPECT_EQ(Find<QTimer>("tmrModbusStats")->interval(), 200);
    EXPECT_EQ(Find<QTimer>("glTimer")->interval(), 25);
    ASSERT_EQ(pages->count(), 2);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("Modbus Stats"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral("OpenGL Test"));
    // The window opens on the OpenGL page, index 1, not on the counters.
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(pages->widget(0)->objectName(), QStringLiteral("tabModbus"));
    EXPECT_EQ(Find<QPushButton>("btnModStatsReset")->text(), QStringLiteral("Reset"));

    ASSERT_EQ(stats->rowCount(), 6);
    ASSERT_EQ(stats->columnCount(), 2);
    EXPECT_EQ(stats->horizontalHeaderItem(0)->text(), QStringLiteral("Parameter"));
    EXPECT_EQ(stats->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    const QStringList names = {"RX packets", "TX packets", "RX bytes", "TX bytes", "Timeouts", "Checksum errors"};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(stats->item(row, 0)->text(), names[row]);

    // The OpenGL screenshot waits until the panel is initialised.
    ASSERT_TRUE(WaitPanelReady());
    SaveScreenshot(advanced, QStringLiteral("advanced-opengl-test.png"));
    pages->setCurrentIndex(0);
    // With polling on, RX packets becomes nonzero once the counters page shows a tick.
    ASSERT_TRUE(WaitUntil([&] { return Values()[0].toUInt() > 0; }, 5000));
    SaveScreenshot(advanced, QStringLiteral("advanced-modbus-stats.png"));
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(stats->item(row, 0)->text(), names[row]);
}

TEST_F(AdvancedWindowTest, ResetShowsZerosAtTheNextTickWithTheLinkIdle)
{
    // Without polling, the only traffic is the two reads posted below.
    OpenAdvanced(false);
    // The thread copies the counters before each queued read: the second
    // copy holds the first read's traffic.
    ASSERT_TRUE(host.Comm().PostGroupRead(1, {}));
    ASSERT_TRUE(host.Comm().PostGroupRead(1, {}));
    // Rows 1 and 3 are TX packets and TX bytes.
    ASSERT_TRUE(WaitUntil([&] { return Values()[1].toUInt() > 0 && Values()[3].toUInt() > 0; }, 5000));
    Find<QPushButton>("btnModStatsReset")->click();
    // The zeros appear at the next timer tick; with the link idle, no traffic arrives after the
    // reset to raise them again.
    ASSERT_TRUE(WaitTicks(1));
    EXPECT_EQ(Values(), QStringList({"0", "0", "0", "0", "0", "0"}));
}

TEST_F(AdvancedWindowTest, CountersAdvanceWhilePollingAndFreezeWhenTheLinkIsLost)
{
    OpenAdvanced(true);
    // One tick first, so the first values come from the timer and not from the table's initial
    // state.
    ASSERT_TRUE(WaitTicks(1));
    const QStringList first = Values();
    ASSERT_TRUE(WaitUntil([&] { return Values()[0].toUInt() > first[0].toUInt(); }, 5000));
    const QStringList later = Values();
    for (int row : {0, 1, 2, 3})
        EXPECT_GT(later[row].toUInt(), first[row].toUInt()) << row;
    // Every request on this link is an 8-byte read.
    EXPECT_EQ(later[3].toUInt(), 8 * later[1].toUInt());

    // With the drive unplugged the host must reach Offline before the counters are checked.
    Drive().Unplug();
    ASSERT_TRUE(WaitUntil([&] { return host.State() == Offline; }, 10000));
    ASSERT_TRUE(WaitTicks(1));
    const QStringList frozen = Values();
    // Three more ticks with the link offline must leave every value as it was.
    ASSERT_TRUE(WaitTicks(3));
    EXPECT_EQ(Values(), frozen);
    EXPECT_FALSE(window->IsClosed());  // closing it is the main window's part
}

// A steady 5 A: the newest samples follow 0.5 * (1 - 0.8^n) from the first
// frame painted after the trace was zeroed.
TEST_F(AdvancedWindowTest, SteadyCurrentDrivesTheTraceTowardsOneTenth)
{
    // The register is set before opening, so the first read already returns 5 A (1280 / 256).
    Drive().SetRegister(RegVectorIqCurrent, FiveAmperes);
    OpenAdvanced(true);
    ASSERT_TRUE(WaitPanelReady());
    // Only once the register image holds 5.0 do later samples all see the same steady current.
    ASSERT_TRUE(WaitUntil([&] { return host.Comm().RegisterImage[RegVectorIqCurrent].RValue == 5.0; }, 5000));
    // The trace is zeroed here, so the samples after this point start from zero at 5 A.
    ProgramTrace() = Trace();
    // A nonzero value at Length - 30 means at least 30 samples have been added since the reset.
    ASSERT_TRUE(WaitUntil([&] { return ProgramTrace().history[Trace::Length - 30] != 0.0f; }, 10000));
    // Stopping the timer keeps further frames from shifting the trace while it is copied and
    // checked.
    Find<QTimer>("glTimer")->stop();

    const Trace trace = ProgramTrace();
    panel->grabFramebuffer().save(ScreenshotPath(QStringLiteral("advanced-iq-step.png")));
    int n = 0;
    // Counts nonzero samples back from the newest; the first zero marks the reset, so n samples
    // have been added since.
    while (n < Trace::Length && trace.history[static_cast<std::size_t>(Trace::Length - 1 - n)] != 0.0f)
        ++n;
    ASSERT_GE(n, 30);
    for (int k = 1; k <= n; ++k) {
        // k = 1 is the oldest new sample, at Length - n, and k = n is the newest, at Length - 1;
        // at k = 1 it is 0.5 * 0.2 = 0.1.
        const float sample = trace.history[static_cast<std::size_t>(Trace::Length - 1 - n + k)];
        EXPECT_NEAR(sample, 0.5 * (1 - std::pow(0.8, k)), 1e-6) << k;
    }
    // 0.5 * 0.8^28 is about 0.00097, so with n of at least 30 the value lies within 1e-3 of 0.5.
    EXPECT_NEAR(trace.value, 0.5, 1e-3);
}

TEST_F(AdvancedWindowTest, ReopenedWindowContinuesTheTrace)
{
    Trace& trace = ProgramTrace();
    // With indices in every slot, history[0] tells how many shifts have happened in total.
    for (int i = 0; i < Trace::Length; ++i)
        trace.history[static_cast<std::size_t>(i)] = static_cast<float>(i);
    OpenAdvanced(false);
    // history[0] of 3 or more means the open window has added at least three samples.
    ASSERT_TRUE(WaitUntil([&] { return trace.history[0] >= 3.0f; }, 10000));
    window->CloseWindow();
    ASSERT_TRUE(window->IsClosed());
    // Running the deferred deletes destroys the window, which the null check then proves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    const Trace closed = trace;
    // The shifts made while the first window was open.
    const int shifted = static_cast<int>(closed.history[0]);

    window = host.Open<TfrmAdvanced>();
    ASSERT_FALSE(window->IsClosed());
    // The new window must go on adding samples to the same trace.
    ASSERT_TRUE(WaitUntil([&] { return trace.history[0] > closed.history[0]; }, 10000));
    const int k = static_cast<int>(trace.history[0]);
    ASSERT_GT(k, shifted);
    // Every old sample has moved k places in all, with no reset on reopening; for k = 5,
    // history[0] is 5 and history[394] is 399.
    for (int i = 0; i < Trace::Length - k; ++i)
        EXPECT_EQ(trace.history[static_cast<std::size_t>(i)], static_cast<float>(i + k)) << i;
}

TEST_F(AdvancedWindowTest, HiddenPageAddsNoSamples)
{
    OpenAdvanced(false);
    ASSERT_TRUE(WaitPanelReady());
    pages->setCurrentIndex(0);
    // A marker in the newest slot; any sample added would push it one place left.
    ProgramTrace().history.back() = 7.0f;
    QSignalSpy ticks(Find<QTimer>("glTimer"), &QTimer::timeout);
    // Eight OpenGL timer ticks with the page hidden must leave the marker where it was.
    ASSERT_TRUE(WaitUntil([&] { return ticks.count() >= 8; }, 5000));
    EXPECT_EQ(ProgramTrace().history.back(), 7.0f);
}

TEST_F(AdvancedWindowTest, EmptyPanelGetsHeightOneAndKeepsDrawing)
{
    OpenAdvanced(false);
    ASSERT_TRUE(WaitPanelReady());
    Find<QTimer>("glTimer")->stop();
    // A height of zero is raised to one by the panel.
    panel->resize(panel->width(), 0);
    EXPECT_EQ(panel->height(), 1);
    const float before = ProgramTrace().history[0];
    // history[1] is set apart from history[0] so that a shift by a painted frame is visible at
    // index 0.
    ProgramTrace().history[1] = before + 1.0f;
    const QImage frame = panel->grabFramebuffer();
    EXPECT_EQ(frame.height(), 1);
    EXPECT_EQ(ProgramTrace().history[0], before + 1.0f);  // that frame was painted
}

// A grabbed frame: black at the top shading to blue at the bottom, the trace
// in white where its samples lie, the red overlay text from (10, 30).
TEST_F(AdvancedWindowTest, FrameShowsGradientTraceAndOverlay)
{
    TfrmAdvanced& advanced = OpenAdvanced(false);
    ASSERT_TRUE(WaitPanelReady());
    Find<QTimer>("glTimer")->stop();
    // A flat trace at 0.5 gives one expected row across the whole frame.
    ProgramTrace().history.fill(0.5f);
    ProgramTrace().value = 0.5;
    const QImage frame = panel->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    frame.save(ScreenshotPath(QStringLiteral("advanced-frame.png")));
    SaveScreenshot(advanced, QStringLiteral("advanced-opengl-trace.png"));
    const int w = frame.width();
    const int h = frame.height();
    // More than 100 rows keeps the trace row plus 20 and the overlay region inside the frame.
    ASSERT_GT(h, 100);

    // Colours are taken 2 pixels in from the top and bottom edges, clear of the trace in the
    // middle.
    const QColor top = frame.pixelColor(w * 3 / 4, 2);
    const QColor bottom = frame.pixelColor(w * 3 / 4, h - 3);
    EXPECT_LT(top.red() + top.green() + top.blue(), 60) << top.name().toStdString();
    EXPECT_GT(bottom.blue(), 200);
    EXPECT_LT(bottom.red() + bottom.green(), 30);

    // y = 0.5 at distance 6 under a 45 degree view: 0.5 / (6 tan 22.5) of the half height above the middle.
    const double up = 0.5 / (6.0 * std::tan(22.5 * M_PI / 180.0));
    // tan 22.5 is about 0.414, so up is about 0.201; for h = 400 the row is 200 * 0.799, rounded
    // to 160.
    const int traceRow = static_cast<int>(std::lround(h / 2.0 * (1.0 - up)));
    for (const int x : {w / 4, w / 2, w * 3 / 4}) {
        int white = 0;
        // Five rows around the expected one leave room for rounding and line width.
        for (int y = traceRow - 2; y <= traceRow + 2; ++y) {
            const QColor c = frame.pixelColor(x, y);
            white += c.red() > 150 && c.green() > 150 ? 1 : 0;
        }
        EXPECT_GE(white, 1) << x;
        // 20 rows below the trace must not be white, so the trace is drawn as a line, not filled.
        const QColor away = frame.pixelColor(x, traceRow + 20);
        EXPECT_LT(away.red(), 60) << x;
    }

    int red = 0;
    // The region y 6 to 32, x 10 to 219 covers the overlay text that starts at (10, 30).
    for (int y = 6; y <= 32; ++y) {
        for (int x = 10; x < 220; ++x) {
            const QColor c = frame.pixelColor(x, y);
            red += c.red() > 200 && c.green() < 80 ? 1 : 0;
        }
    }
    // More than 100 strongly red pixels show that the overlay text is drawn.
    EXPECT_GT(red, 100);
}

}  // namespace
