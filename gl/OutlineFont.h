// Outline fonts as OpenGL display lists: each character's outline, flattened
// to straight edges, drawn either as filled faces extruded into depth or as
// line loops, in units of the font's em; each list moves on by the advance.
#pragma once

#include <qopengl.h>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <vector>

enum TFont3DFormat { f_WGL_FONT_LINES, f_WGL_FONT_POLYGONS };

// A glyph's measures in em units, y up: the black box (the ink's extent),
// its upper left corner relative to the origin, and the advance.
struct TGlyphMetrics {
    float BlackBoxX = 0.0f;
    float BlackBoxY = 0.0f;
    QPointF GlyphOrigin;
    float CellIncX = 0.0f;
    float CellIncY = 0.0f;
};

// The path's closed contours with every curve replaced by straight edges
// that stay within `maxDeviation` of it (at least one edge per curve).
std::vector<QPolygonF> FlattenedContours(const QPainterPath& path, double maxDeviation);

struct TOutlineFontRequest {
    QFont font;
    int first = 32;
    int count = 96;
    double maxDeviation = 1.0;
    double extrusion = 0.1;
    TFont3DFormat format = f_WGL_FONT_POLYGONS;
};

// Needs a current context. Returns the first list, or 0 when no lists could
// be made; `metrics` gets one entry a character.
GLuint BuildOutlineFont(const TOutlineFontRequest& request, std::vector<TGlyphMetrics>& metrics);
