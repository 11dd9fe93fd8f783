// The panel's pixel format request and the flattening of glyph outlines,
// apart from any context.
#include "gl/OutlineFont.h"
#include "gl/PanelFormat.h"

#include <gtest/gtest.h>
#include <QLineF>
#include <cmath>

namespace {

// One row of the flag rule: the flags in force, the flags asked for, and the normalized result.
// The name labels both the assertion and the generated test.
struct FlagCase {
    const char* name;
    TPFDFlags previous;
    TPFDFlags wanted;
    TPFDFlags expected;
};

// The flags that every case shares, so the cases differ only in the GDI, double-buffer and stereo
// bits.
const TPFDFlags Base = TPFDFlags(f_PFD_DRAW_TO_WINDOW | f_PFD_SUPPORT_OPENGL);

class PFDFlagsRule : public ::testing::TestWithParam<FlagCase> {};

TEST_P(PFDFlagsRule, GdiAndDoubleBufferingExcludeEachOther)
{
    const FlagCase& c = GetParam();
    EXPECT_EQ(NormalizedPFDFlags(c.previous, c.wanted), c.expected) << c.name;
}

// The cases trace the rule both ways. When the wanted set adds GDI or double buffering, the other
// one is dropped, so Base|DOUBLE asking for Base|DOUBLE|GDI gives Base|GDI. When the wanted set
// drops whichever of the two was in force, the other is put in. Any other bit, such as stereo,
// passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Sets, PFDFlagsRule,
    ::testing::Values(FlagCase{"GdiPutInTakesDoubleOut", Base | f_PFD_DOUBLEBUFFER,
                               Base | f_PFD_DOUBLEBUFFER | f_PFD_SUPPORT_GDI, Base | f_PFD_SUPPORT_GDI},
                      FlagCase{"DoublePutInTakesGdiOut", Base | f_PFD_SUPPORT_GDI,
                               Base | f_PFD_SUPPORT_GDI | f_PFD_DOUBLEBUFFER, Base | f_PFD_DOUBLEBUFFER},
                      FlagCase{"GdiTakenOutPutsDoubleIn", Base | f_PFD_SUPPORT_GDI, Base, Base | f_PFD_DOUBLEBUFFER},
                      FlagCase{"DoubleTakenOutPutsGdiIn", Base | f_PFD_DOUBLEBUFFER, Base, Base | f_PFD_SUPPORT_GDI},
                      FlagCase{"OtherFlagsPassUnchanged", DefaultPFDFlags, DefaultPFDFlags | f_PFD_STEREO,
                               DefaultPFDFlags | f_PFD_STEREO}),
    [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// A default request asks for a 2.1 compatibility context with double buffering, 8-bit red, a
// 24-bit depth buffer and no multisampling.
TEST(PanelFormat, DefaultsAskForADoubleBufferedCompatibilityContext)
{
    const TPanelFormatRequest request;
    EXPECT_EQ(request.PFDFlags, DefaultPFDFlags);
    EXPECT_TRUE(FormatSupported(request));
    const QSurfaceFormat format = SurfaceFormat(request);
    EXPECT_EQ(format.profile(), QSurfaceFormat::CompatibilityProfile);
    EXPECT_EQ(format.version(), qMakePair(2, 1));
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::DoubleBuffer);
    EXPECT_EQ(format.redBufferSize(), 8);
    EXPECT_EQ(format.depthBufferSize(), 24);
    EXPECT_EQ(format.samples(), 0);
}

TEST(PanelFormat, GdiMeansSingleBufferedAndColourIndexIsRefused)
{
    TPanelFormatRequest request;
    // GDI is added through the normalizing rule, which takes double buffering out, so the surface
    // is single buffered. Multisampling asks for 4 samples, and 16 colour bits give a red size of
    // 5. A colour-index pixel type is then refused outright.
    request.PFDFlags = NormalizedPFDFlags(request.PFDFlags, request.PFDFlags | f_PFD_SUPPORT_GDI);
    request.MultiSample = true;
    request.cColorBits = 16;
    const QSurfaceFormat format = SurfaceFormat(request);
    EXPECT_EQ(format.swapBehavior(), QSurfaceFormat::SingleBuffer);
    EXPECT_EQ(format.samples(), 4);
    EXPECT_EQ(format.redBufferSize(), 5);
    request.PixelType = f_PFD_TYPE_COLORINDEX;
    EXPECT_FALSE(FormatSupported(request));
}

// Parametrised by the maximum deviation passed to FlattenedContours.
class Flattening : public ::testing::TestWithParam<double> {};

// A unit circle's contour keeps every vertex on the circle and every edge's
// middle within the deviation; finer deviations give more edges.
TEST_P(Flattening, EdgesStayWithinTheDeviation)
{
    const double deviation = GetParam();
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 1.0, 1.0);
    const std::vector<QPolygonF> contours = FlattenedContours(circle, deviation);
    ASSERT_EQ(contours.size(), 1u);
    const QPolygonF& ring = contours[0];
    ASSERT_GE(ring.size(), 4);
    for (int i = 0; i < ring.size(); ++i) {
        const QPointF a = ring[i];
        // The modulo pairs the last vertex with the first, so the closing edge is checked as well.
        const QPointF b = ring[(i + 1) % ring.size()];
        EXPECT_NEAR(QLineF(QPointF(), a).length(), 1.0, 1e-3);
        // A chord spanning an angle θ sags 1 − cos(θ/2) at its middle. At a deviation of 0.01 each
        // edge may span at most 2·acos(0.99) ≈ 0.283 rad, which needs at least 23 edges around the
        // circle.
        EXPECT_LE(1.0 - QLineF(QPointF(), (a + b) / 2).length(), deviation + 1e-3) << i;
    }
    // A tenfold finer deviation must give strictly more vertices.
    const std::vector<QPolygonF> finer = FlattenedContours(circle, deviation / 10);
    EXPECT_GT(finer[0].size(), ring.size());
}

INSTANTIATE_TEST_SUITE_P(Deviations, Flattening, ::testing::Values(0.1, 0.01, 0.001));

// The inner circle stays a separate contour and is not merged into the outer one, so two circles
// and a square give three contours. An empty path gives no contours at all.
TEST(Flattening, HolesStayContoursOfTheirOwn)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(0, 0), 2.0, 2.0);
    ring.addEllipse(QPointF(0, 0), 1.0, 1.0);
    ring.addRect(5, 5, 1, 1);
    EXPECT_EQ(FlattenedContours(ring, 0.01).size(), 3u);
    EXPECT_TRUE(FlattenedContours(QPainterPath(), 0.01).empty());
}

}  // namespace
