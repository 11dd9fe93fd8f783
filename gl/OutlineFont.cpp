/*
 * Builds one OpenGL display list for each character code in a range, drawing that character's
 * outline from a Qt font. BuildOutlineFont takes each glyph's path at a large pixel size and maps
 * it into em units with y pointing up. FlattenedContours then turns each subpath into a polygon,
 * halving cubic curves until their control points lie within the allowed deviation. Each list
 * holds either line loops or a GLU-tessellated front face, plus a back face and side quads when
 * extruded, and ends with a move by the advance. One tessellator serves all glyphs, and each face
 * passes it a context whose vertex storage must last until the polygon ends.
 */
#include "gl/OutlineFont.h"

#include <GL/glu.h>
#include <QFontMetricsF>
#include <QLineF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>

namespace {

// Large enough that the toolkit's own hinting does not bend the outlines.
constexpr int EmPixels = 256;
// Recursion stops at this depth whether or not the curve is flat, so one cubic gives at most 2^12
// = 4096 edges.
constexpr int MaxSubdivision = 12;

// Perpendicular distance from the point to the infinite line through the chord: the cross
// product's size divided by the chord length. For example, from (0,0) to (2,0) with the point
// (1,1) gives |2·(0−1) − 0·(0−1)| / 2 = 1.
double DistanceToChord(QPointF point, QPointF from, QPointF to)
{
    const QLineF chord(from, to);
    const double length = chord.length();
    if (length <= 0.0)
        return QLineF(point, from).length();
    const QPointF d = to - from;
    return std::abs(d.x() * (from.y() - point.y()) - d.y() * (from.x() - point.x())) / length;
}

void FlattenCubic(QPolygonF& out, QPointF p0, QPointF p1, QPointF p2, QPointF p3, double deviation, int depth)
{
    // A cubic lies in the convex hull of its control points, so when both inner points are within
    // the deviation, the whole curve is too. Only p3 is appended because p0 is already the last
    // point of the output.
    if (depth >= MaxSubdivision || std::max(DistanceToChord(p1, p0, p3), DistanceToChord(p2, p0, p3)) <= deviation) {
        out << p3;
        return;
    }
    // de Casteljau halves.
    const QPointF p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
    const QPointF p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2;
    const QPointF mid = (p012 + p123) / 2;
    // The first half appends up to `mid` and the second half continues from it, so points arrive
    // in path order without duplicates.
    FlattenCubic(out, p0, p01, p012, mid, deviation, depth + 1);
    FlattenCubic(out, mid, p123, p23, p3, deviation, depth + 1);
}

// Vertices the tessellator makes where edges cross live until the glyph ends.
struct TessContext {
    // A deque keeps element addresses stable on push_back, which the tessellator needs because it
    // keeps the pointers returned through `out`.
    std::deque<std::array<GLdouble, 3>> combined;
};

void GLAPIENTRY TessBegin(GLenum type)
{
    glBegin(type);
}
void GLAPIENTRY TessEnd()
{
    glEnd();
}
void GLAPIENTRY TessVertex(void* vertex)
{
    glVertex3dv(static_cast<const GLdouble*>(vertex));
}
// Only the position is stored: the weights and neighbour data are ignored, because a vertex here
// carries nothing else, and that is all TessVertex reads.
void GLAPIENTRY TessCombine(GLdouble coords[3], void* [4], GLfloat[4], void** out, void* data)
{
    auto* context = static_cast<TessContext*>(data);
    context->combined.push_back({coords[0], coords[1], coords[2]});
    *out = context->combined.back().data();
}

// The same normal goes to GL for lighting and to the tessellator as the plane's normal, so the
// tessellator does not have to derive the plane from the points.
void DrawFace(GLUtesselator* tess, const std::vector<QPolygonF>& contours, GLdouble z, GLdouble normal)
{
    TessContext context;
    // gluTessVertex keeps these pointers until gluTessEndPolygon, so the storage covers the whole
    // polygon and has stable addresses.
    std::deque<std::array<GLdouble, 3>> vertices;
    glNormal3d(0.0, 0.0, normal);
    gluTessNormal(tess, 0.0, 0.0, normal);
    // This pointer comes back as the `data` argument of TessCombine, because that callback is
    // registered as GLU_TESS_COMBINE_DATA.
    gluTessBeginPolygon(tess, &context);
    for (const QPolygonF& contour : contours) {
        gluTessBeginContour(tess);
        for (const QPointF& p : contour) {
            vertices.push_back({p.x(), p.y(), z});
            gluTessVertex(tess, vertices.back().data(), vertices.back().data());
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

// One quad per edge, including the closing edge through the modulo, from z 0 back to −depth. The
// normal (dy, −dx) is the edge turned a quarter clockwise; for example, an edge from (0,0) to
// (1,0) gets (0,−1,0).
void DrawSides(const std::vector<QPolygonF>& contours, GLdouble depth)
{
    for (const QPolygonF& contour : contours) {
        glBegin(GL_QUADS);
        for (int i = 0; i < contour.size(); ++i) {
            const QPointF a = contour[i];
            const QPointF b = contour[(i + 1) % contour.size()];
            const QPointF edge = b - a;
            glNormal3d(edge.y(), -edge.x(), 0.0);
            glVertex3d(a.x(), a.y(), 0.0);
            glVertex3d(b.x(), b.y(), 0.0);
            glVertex3d(b.x(), b.y(), -depth);
            glVertex3d(a.x(), a.y(), -depth);
        }
        glEnd();
    }
}

// Each contour is drawn at z 0; GL_LINE_LOOP closes the contour without repeating the first point.
void DrawLines(const std::vector<QPolygonF>& contours)
{
    for (const QPolygonF& contour : contours) {
        glBegin(GL_LINE_LOOP);
        for (const QPointF& p : contour)
            glVertex3d(p.x(), p.y(), 0.0);
        glEnd();
    }
}

}  // namespace

// A MoveTo closes the contour being built and starts a new one, and a LineTo appends a point. A
// CurveTo and its two data elements form one cubic that starts at the current last point.
std::vector<QPolygonF> FlattenedContours(const QPainterPath& path, double maxDeviation)
{
    // A zero or negative request is raised to 1e-6, so the flatness test still has a positive
    // threshold.
    const double deviation = std::max(maxDeviation, 1e-6);
    std::vector<QPolygonF> contours;
    QPolygonF current;
    const auto closeContour = [&] {
        // Qt paths often repeat the start point at the end. That point is dropped here, and a
        // contour left with fewer than three points, which encloses no area, is discarded.
        if (current.size() > 1 && current.first() == current.last())
            current.removeLast();
        if (current.size() >= 3)
            contours.push_back(current);
        current.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            closeContour();
            current << QPointF(e);
            break;
        case QPainterPath::LineToElement:
            current << QPointF(e);
            break;
        case QPainterPath::CurveToElement:
            // The CurveTo element is the first control point, and the next two elements are the
            // second control point and the end point, which is why `i` is advanced by two.
            FlattenCubic(current, current.last(), QPointF(e), QPointF(path.elementAt(i + 1)),
                         QPointF(path.elementAt(i + 2)), deviation, 0);
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    closeContour();
    return contours;
}

GLuint BuildOutlineFont(const TOutlineFontRequest& request, std::vector<TGlyphMetrics>& metrics)
{
    metrics.clear();
    // A count of zero or less makes no lists and leaves `metrics` empty.
    if (request.count <= 0)
        return 0;
    const GLuint base = glGenLists(request.count);
    if (base == 0)
        return 0;
    // When no tessellator can be made, the lists just reserved are released before returning 0.
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) {
        glDeleteLists(base, request.count);
        return 0;
    }
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<Callback>(&TessBegin));
    gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<Callback>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<Callback>(&TessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&TessCombine));
    // With the nonzero rule, overlapping contours that wind the same way fill as one area, and an
    // inner contour that winds the other way cuts a hole.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);

    QFont font = request.font;
    font.setPixelSize(EmPixels);
    const QFontMetricsF fontMetrics(font);
    // Em units with y up, as OpenGL draws.
    const QTransform toEm = QTransform::fromScale(1.0 / EmPixels, -1.0 / EmPixels);
    for (int i = 0; i < request.count; ++i) {
        const int code = request.first + i;
        QPainterPath path;
        double advance = 0.0;
        // Only codes 0 to 255 are turned into a character, read as Latin-1. Any other code gets an
        // empty path and zero advance, so its list neither draws nor moves.
        if (code >= 0 && code <= 255) {
            const QString text(QChar(static_cast<char16_t>(code)));
            path.addText(0.0, 0.0, font, text);
            // For example, an advance of 153.6 pixels at 256 pixels per em is 0.6 em.
            advance = fontMetrics.horizontalAdvance(text) / EmPixels;
        }
        const std::vector<QPolygonF> contours = FlattenedContours(toEm.map(path), request.maxDeviation);

        TGlyphMetrics glyph;
        const QRectF box = toEm.map(path).boundingRect();
        glyph.BlackBoxX = static_cast<float>(box.width());
        glyph.BlackBoxY = static_cast<float>(box.height());
        // After the y flip, the rectangle's bottom is the larger y, which is the ink's upper edge
        // in y-up terms.
        glyph.GlyphOrigin = QPointF(box.left(), box.bottom());  // upper left, y up
        glyph.CellIncX = static_cast<float>(advance);
        metrics.push_back(glyph);

        // The list for code first + i is base + i, so a caller can offset by `first` and index the
        // lists by code.
        glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
        if (request.format == f_WGL_FONT_LINES) {
            DrawLines(contours);
        } else if (!contours.empty()) {
            DrawFace(tess, contours, 0.0, 1.0);
            if (request.extrusion != 0.0) {
                // The back face sits at −extrusion and faces −z, and the sides join z 0 to that
                // depth.
                DrawFace(tess, contours, -request.extrusion, -1.0);
                DrawSides(contours, request.extrusion);
            }
        }
        // This translation is compiled into the list, so calling the lists one after another lays
        // the characters out along x.
        glTranslated(advance, 0.0, 0.0);
        glEndList();
    }
    gluDeleteTess(tess);
    return base;
}
