// A gain slider and its edit on their own, writing through a recording
// writer: the slider's semantics, the failure messages of a register pair,
// and the selection band as it is painted.
#include "config/GainChain.h"
#include "config/SelectionSlider.h"
#include "tests/support/RecordingPrompts.h"
#include "windowkit/EditColours.h"
#include "windowkit/EditCommit.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace PidTuning;

namespace {

using Write = std::pair<std::uint16_t, std::uint32_t>;

// A current gain slider (two registers) in a window of its own.
struct ChainHarness {
    explicit ChainHarness(const char* sliderName = "tbCurrKp")
    {
        window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        slider = new TSelectionSlider(Qt::Vertical);
        edit = new QLineEdit;
        layout->addWidget(slider);
        layout->addWidget(edit);
        chain = new TGainChain(
            *FindGainSlider(QString::fromLatin1(sliderName)), slider, edit,
            [this](std::uint16_t reg, std::uint32_t raw) {
                writes.emplace_back(reg, raw);
                return failing.count(reg) == 0;
            },
            window);
        WireNumericEdit(edit, [this] { chain->ApplyEdit(); });
        window->resize(80, 300);
        window->show();
    }
    ~ChainHarness() { delete window.data(); }

    QPointer<QWidget> window;
    TSelectionSlider* slider = nullptr;
    QLineEdit* edit = nullptr;
    TGainChain* chain = nullptr;
    std::vector<Write> writes;
    std::set<std::uint16_t> failing;
};

QColor Background(const QLineEdit* edit)
{
    return edit->palette().color(QPalette::Base);
}

TEST(GainChainTest, SliderMovesOnlyOnRealChangesAndHoldsItsRange)
{
    RecordingPrompts prompts;
    ChainHarness h;
    h.slider->setValue(0);  // where it already stands
    h.slider->setValue(500);
    EXPECT_EQ(h.slider->value(), 0);
    EXPECT_TRUE(h.writes.empty());

    h.slider->setValue(-9999);
    EXPECT_EQ(h.slider->value(), -4096);
    EXPECT_EQ(h.edit->text(), QStringLiteral("4.000"));
    EXPECT_EQ(h.writes, (std::vector<Write>{{2602, 4096}, {2604, 4096}}));
    EXPECT_EQ(h.slider->SelStart(), -4096);
    EXPECT_EQ(h.slider->SelEnd(), 0);
    EXPECT_EQ(Background(h.edit), EditAppliedColour);
    EXPECT_TRUE(prompts.Messages().isEmpty());
}

TEST(GainChainTest, KeysMoveTheHandleTheWayTheyPoint)
{
    RecordingPrompts prompts;
    ChainHarness h("tbPosKp");
    h.slider->setFocus();
    // The largest gain sits at the top.
    EXPECT_LT(h.slider->PixelOf(h.slider->minimum()), h.slider->PixelOf(0));
    QTest::keyClick(h.slider, Qt::Key_Up);
    EXPECT_EQ(h.slider->value(), -100);
    QTest::keyClick(h.slider, Qt::Key_PageUp);
    EXPECT_EQ(h.slider->value(), -1100);
    QTest::keyClick(h.slider, Qt::Key_Down);
    EXPECT_EQ(h.slider->value(), -1000);
    EXPECT_EQ(h.writes, (std::vector<Write>{{2606, 100}, {2606, 1100}, {2606, 1000}}));
}

struct FailureCase {
    const char* name;
    std::set<std::uint16_t> failing;
    QStringList messages;
    bool applied;  // green and the slider moved
};

class PairFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PairFailureTest, EachRegisterOfThePairReportsItsOwnFailure)
{
    const FailureCase& c = GetParam();
    RecordingPrompts prompts;
    ChainHarness h;
    h.failing = c.failing;
    h.edit->setText(QStringLiteral("1"));
    QTest::keyClick(h.edit, Qt::Key_Return);

    // Both registers are tried whatever the first one did.
    EXPECT_EQ(std::vector<Write>(h.writes.begin(), h.writes.begin() + 2),
              (std::vector<Write>{{2602, 1024}, {2604, 1024}}));
    EXPECT_EQ(prompts.Texts(), c.messages);
    EXPECT_EQ(Background(h.edit), c.applied ? EditAppliedColour : EditChangedColour);
    EXPECT_EQ(h.slider->value(), c.applied ? -1024 : 0);
}

// When one register of the pair took the gain, the slider moves to it and
// its handler applies the gain once more: a register that keeps refusing is
// reported again then.
const char* const FirstFailed = "Write parameter failed! (ModBus Thread Info)";
const char* const SecondFailed = "Write RegN2 parameter failed! (ModBus Thread Info)";
INSTANTIATE_TEST_SUITE_P(Failures, PairFailureTest,
                         ::testing::Values(FailureCase{"First", {2602}, {FirstFailed, FirstFailed}, true},
                                           FailureCase{"Second", {2604}, {SecondFailed, SecondFailed}, true},
                                           FailureCase{"Both", {2602, 2604}, {FirstFailed, SecondFailed}, false}),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

// Prompts whose message box outlives the window: the window goes while the
// box is open, as when the connection is lost meanwhile.
class WindowClosingPrompts final : public IUserPrompts {
public:
    explicit WindowClosingPrompts(ChainHarness& harness) : harness(harness) { SetUserPrompts(this); }
    ~WindowClosingPrompts() override { SetUserPrompts(nullptr); }
    void ShowMessage(const QString& text, const QString&, MessageIcon) override
    {
        shown << text;
        delete harness.window.data();
    }
    QString AskSaveFileName(const FileDialogRequest&) override { return {}; }
    QString AskOpenFileName(const FileDialogRequest&) override { return {}; }
    bool AskQuestion(const QuestionRequest&) override { return false; }

    ChainHarness& harness;
    QStringList shown;
};

TEST(GainChainTest, WindowGoneDuringAFailureMessageEndsTheChain)
{
    ChainHarness h;
    WindowClosingPrompts prompts(h);
    h.failing = {2602};
    h.edit->setText(QStringLiteral("1"));
    h.chain->ApplyEdit();  // the edit itself goes during its Enter
    EXPECT_TRUE(h.window.isNull());
    EXPECT_EQ(prompts.shown, QStringList{QStringLiteral("Write parameter failed! (ModBus Thread Info)")});
    // The second register belongs to a window that is gone.
    EXPECT_EQ(h.writes, (std::vector<Write>{{2602, 1024}}));
}

// Pixels of the slider's channel line in the highlight colour between two positions.
int HighlightedPixels(TSelectionSlider& slider, int from, int to)
{
    const QImage image = slider.grab().toImage();
    const QRgb highlight = slider.palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const int x = image.width() / 2;
    int count = 0;
    for (int y = std::min(from, to); y <= std::max(from, to); ++y) {
        for (int dx = -8; dx <= 8; ++dx)
            count += image.pixel(std::clamp(x + dx, 0, image.width() - 1), y) == highlight ? 1 : 0;
    }
    return count;
}

TEST(SelectionSliderTest, BandIsPaintedFromThePositionToZeroOnly)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* slider = new TSelectionSlider(Qt::Vertical);
    layout->addWidget(slider);
    SetUpGainSlider(slider, -4096, 100, 1000);
    window.resize(60, 400);
    window.show();
    slider->setValue(-1024);
    slider->SetSelection(-1024, 0);

    // Leave the handle out: it covers the channel where it stands.
    const int handle = slider->PixelOf(-1024);
    const int margin = 16;
    const int zero = slider->PixelOf(0);
    const int top = slider->PixelOf(-4096);
    ASSERT_LT(top, handle);
    ASSERT_LT(handle, zero);
    EXPECT_GT(HighlightedPixels(*slider, handle + margin, zero), (zero - handle - margin) / 2);
    EXPECT_EQ(HighlightedPixels(*slider, top, handle - margin), 0);

    slider->SetSelection(0, 0);
    EXPECT_EQ(HighlightedPixels(*slider, handle + margin, zero), 0);
}

}  // namespace
