// The OpenGL panel on a virtual X server: its events, the bitmap font behind
// Print2D, the outline font, and a context that cannot be made.
#include "gl/OpenGLTarnPanel.h"
#include "tests/support/Screenshots.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <QEvent>
#include <QImage>
#include <QOpenGLContext>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the paint events a widget receives.
class PaintEvents : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = std::make_unique<QWidget>();
        frame->resize(320, 200);
        panel = new TOpenGLTarnPanel;
        panel->setObjectName(QStringLiteral("glPanel"));
        auto* layout = new QVBoxLayout(frame.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(panel);
        panel->OnPreInit = [this](TOpenGLTarnPanel& sender) { Record("PreInit", sender); };
        panel->OnInit = [this](TOpenGLTarnPanel& sender) { Record("Init", sender); };
        panel->OnResize = [this](TOpenGLTarnPanel& sender) { Record("Resize", sender); };
        panel->OnError = [this](TOpenGLTarnPanel& sender) { Record("Error", sender); };
        panel->OnPaint = [this](TOpenGLTarnPanel& sender) {
            Record("Paint", sender);
            if (paint)
                paint(sender);
        };
    }

    void Record(const char* event, TOpenGLTarnPanel& sender)
    {
        events.push_back(event);
        EXPECT_EQ(&sender, panel) << event;
    }

    bool ShowAndWait()
    {
        frame->show();
        return WaitUntil([&] { return panel->Initialized(); }, 10000);
    }

    int Count(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    // Clears to black and sets up pixel coordinates, origin top left.
    static void PixelScene(TOpenGLTarnPanel& sender)
    {
        glViewport(0, 0, sender.width(), sender.height());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, sender.width(), sender.height(), 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    // Pixels that are not black.
    static int LitPixels(const QImage& image)
    {
        int lit = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                lit += (image.pixel(x, y) & 0xffffff) != 0 ? 1 : 0;
        }
        return lit;
    }

    static int WhitePixels(const QImage& image)
    {
        int white = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                white += (image.pixel(x, y) & 0xffffff) == 0xffffff ? 1 : 0;
        }
        return white;
    }

    // Frames with `text` printed in white at (10, 30).
    QImage PrintedFrame(const QString& text)
    {
        paint = [text](TOpenGLTarnPanel& sender) {
            PixelScene(sender);
            glColor3ub(255, 255, 255);
            glRasterPos2i(10, 30);
            sender.Print2D(text);
        };
        return panel->grabFramebuffer();
    }

    std::unique_ptr<QWidget> frame;
    TOpenGLTarnPanel* panel = nullptr;
    std::vector<std::string> events;
    std::function<void(TOpenGLTarnPanel&)> paint;
};

TEST_F(PanelTest, EventsComeInOrderWithACompatibilityContext)
{
    ASSERT_TRUE(ShowAndWait());
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "PreInit");
    EXPECT_EQ(events[1], "Init");
    EXPECT_EQ(events[2], "Resize");
    EXPECT_EQ(Count("Error"), 0);
    EXPECT_EQ(panel->ErrorText(), QString());
    EXPECT_NE(panel->context()->format().profile(), QSurfaceFormat::CoreProfile);
    EXPECT_TRUE(panel->DoubleBuffered());
    EXPECT_TRUE(WaitUntil([&] { return Count("Paint") > 0; }, 5000));

    const int resizes = Count("Resize");
    frame->resize(400, 260);
    EXPECT_TRUE(WaitUntil([&] { return Count("Resize") > resizes; }, 5000));
    EXPECT_EQ(panel->size(), QSize(400, 260));
}

TEST_F(PanelTest, Print2DDrawsOnlyTextWithinTheFontRange)
{
    panel->Font2D_Enabled = true;
    panel->Font2D_Type = {QStringLiteral("Arial"), 24, AnsiCharSet};
    ASSERT_TRUE(ShowAndWait());
    ASSERT_NE(panel->Font2DBase(), 0u);

    const QImage text = PrintedFrame(QStringLiteral("Test 012345"));
    text.save(ScreenshotPath(QStringLiteral("gl-panel-print2d.png")));
    // The glyphs sit on the baseline at y = 30, to the right of x = 10.
    const QImage line = text.copy(10, 6, 200, 30);
    EXPECT_GT(LitPixels(line), 100);
    EXPECT_EQ(LitPixels(text), LitPixels(line));

    // One character outside 32..127 and nothing is drawn at all.
    for (const QString& refused :
         {QStringLiteral("Test\u00e9"), QStringLiteral("\u001fTest"), QString(), QStringLiteral("Test\u4e00")})
        EXPECT_EQ(LitPixels(PrintedFrame(refused)), 0) << refused.toStdString();
    EXPECT_GT(LitPixels(PrintedFrame(QStringLiteral("~"))), 0);  // 126, the last printable one
}

TEST_F(PanelTest, Print2DWithoutAFontDrawsNothing)
{
    ASSERT_TRUE(ShowAndWait());
    EXPECT_EQ(panel->Font2DBase(), 0u);
    EXPECT_EQ(LitPixels(PrintedFrame(QStringLiteral("Test"))), 0);
}

// The outline font's "O" filled: its ring is drawn, its hole is not.
TEST_F(PanelTest, OutlineGlyphIsFilledAroundItsHole)
{
    panel->Font3D_Enabled = true;
    panel->Font3D_Type = {QStringLiteral("Times New Roman"), 1, AnsiCharSet};
    panel->Font3D_MaxDeviation = 0.01;
    panel->Font3D_Extrustion = 0.001;
    ASSERT_TRUE(ShowAndWait());
    ASSERT_NE(panel->Font3DBase(), 0u);
    ASSERT_EQ(panel->Font3DMetrics().size(), 96u);
    const TGlyphMetrics o = panel->Font3DMetrics()['O' - 32];
    EXPECT_GT(o.BlackBoxX, 0.4f);
    EXPECT_GT(o.BlackBoxY, 0.4f);
    EXPECT_GE(o.CellIncX, o.BlackBoxX);
    EXPECT_EQ(panel->Font3DMetrics()[0].BlackBoxX, 0.0f);  // the space has no ink
    EXPECT_GT(panel->Font3DMetrics()[0].CellIncX, 0.0f);

    // One em is 150 pixels; the glyph's origin at (20, 170) with y up.
    const GLuint list = panel->Font3DBase() + ('O' - 32);
    paint = [&](TOpenGLTarnPanel& sender) {
        PixelScene(sender);
        glLoadIdentity();
        glTranslated(20, 170, 0);
        glScaled(150, -150, 1);
        glColor3ub(255, 255, 255);
        glCallList(list);
    };
    const QImage frameImage = panel->grabFramebuffer();
    frameImage.save(ScreenshotPath(QStringLiteral("gl-panel-outline-o.png")));
    const double left = 20 + o.GlyphOrigin.x() * 150;
    const double top = 170 - o.GlyphOrigin.y() * 150;
    const double width = o.BlackBoxX * 150;
    const double height = o.BlackBoxY * 150;
    const QPoint centre(static_cast<int>(left + width / 2), static_cast<int>(top + height / 2));
    EXPECT_EQ(frameImage.pixel(centre) & 0xffffff, 0u);
    // The ring at the left, halfway down.
    const QImage leftStroke = frameImage.copy(static_cast<int>(left), centre.y() - 2, static_cast<int>(width / 4), 4);
    EXPECT_GT(LitPixels(leftStroke), 8);
    // Nothing outside the black box (a pixel of anti-aliasing aside).
    const QRect box(static_cast<int>(left) - 2, static_cast<int>(top) - 2, static_cast<int>(width) + 5,
                    static_cast<int>(height) + 5);
    EXPECT_EQ(LitPixels(frameImage), LitPixels(frameImage.copy(box)));
}

TEST_F(PanelTest, ColourIndexPixelsFailTheSetUp)
{
    panel->PixelType = f_PFD_TYPE_COLORINDEX;
    frame->show();
    ASSERT_TRUE(WaitUntil([&] { return Count("Error") > 0; }, 10000));
    EXPECT_EQ(panel->ErrorText(), QStringLiteral("Open GL Context Create Failed"));
    EXPECT_EQ(Count("Init"), 0);
    EXPECT_FALSE(panel->Initialized());
    // The paint event reaching the panel proves it had its chance to draw.
    PaintEvents paints;
    panel->installEventFilter(&paints);
    panel->update();
    ASSERT_TRUE(WaitUntil([&] { return paints.count > 0; }, 5000));
    EXPECT_EQ(Count("Paint"), 0);
}

// The context belongs to the panel: moved to another window, it keeps its
// fonts and its owner's set-up, and text keeps showing.
TEST_F(PanelTest, MovedToAnotherWindowKeepsItsContextAndFonts)
{
    panel->Font2D_Enabled = true;
    ASSERT_TRUE(ShowAndWait());
    const GLuint base = panel->Font2DBase();
    QWidget other;
    other.resize(300, 150);
    auto* layout = new QVBoxLayout(&other);
    layout->addWidget(panel);
    other.show();
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible() && panel->width() > 0; }, 10000));
    EXPECT_EQ(Count("Init"), 1);
    EXPECT_EQ(panel->Font2DBase(), base);
    EXPECT_GT(LitPixels(PrintedFrame(QStringLiteral("Test"))), 0);
    delete panel;  // frees its lists while its context is still there
}

// Manual swapping: a frame drawn is shown only once the owner swaps.
TEST_F(PanelTest, ManualSwapShowsTheFrameWhenTheOwnerSwaps)
{
    panel->GLSwapBuffers = TGLSwapBuffers::Manual;
    ASSERT_TRUE(ShowAndWait());
    bool swap = false;
    paint = [&](TOpenGLTarnPanel& sender) {
        PixelScene(sender);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        if (swap)
            sender.SwapBuffers();
    };
    // Before the first swap the panel paints nothing (it never erases its
    // background), so what a grab holds then is undefined: only the white
    // frame must not be there yet.
    panel->repaint();
    EXPECT_EQ(WhitePixels(panel->grab().toImage()), 0);
    swap = true;
    panel->repaint();
    const QImage shown = panel->grab().toImage();
    EXPECT_EQ(WhitePixels(shown), shown.width() * shown.height());
}

}  // namespace
