/*
 * Sets up and draws the advanced window's GL scene with fixed-function calls: SetUpScene runs once
 * per context, ResizeScene on each size change and PaintScene on each frame. PaintScene sets its
 * own projection first, since its overlay leaves an orthographic one behind.
 */
#include "config/AdvancedScene.h"

#include "gl/OpenGLTarnPanel.h"

#include <GL/glu.h>
#include <algorithm>

namespace Advanced {

namespace {

enum class Aspect { OfPanel, Square };

// A viewport over the whole panel (in device pixels, which is what it counts)
// and a 45 degree perspective; leaves the model-view matrix current.
void SetPerspective(const TOpenGLTarnPanel& panel, Aspect aspect)
{
    // The viewport counts device pixels: a 200 by 100 panel at ratio 1.5 gives a 300 by 150
    // viewport.
    const qreal ratio = panel.devicePixelRatioF();
    const int width = static_cast<int>(panel.width() * ratio);
    // A height of at least 1 keeps the width/height aspect from dividing by zero.
    const int height = std::max(1, static_cast<int>(panel.height() * ratio));
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, aspect == Aspect::OfPanel ? static_cast<double>(width) / height : 1.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

void SetUpScene()
{
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.5f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void ResizeScene(TOpenGLTarnPanel& panel)
{
    if (panel.height() == 0)
        panel.resize(panel.width(), 1);
    SetPerspective(panel, Aspect::OfPanel);
    glLoadIdentity();
}

void PaintScene(TOpenGLTarnPanel& panel, Trace& trace, double iq)
{
    // Square aspect: the picture stretches with the panel.
    SetPerspective(panel, Aspect::Square);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    glTranslated(0.0, 0.0, -100.0);
    glBegin(GL_QUADS);
    glColor3ub(0, 0, 0);
    glVertex2d(-50.0, 50.0);
    glVertex2d(50.0, 50.0);
    glColor3ub(0, 0, 255);
    glVertex2d(50.0, -50.0);
    glVertex2d(-50.0, -50.0);
    glEnd();

    glLoadIdentity();
    glTranslated(0.0, 0.0, -6.0);
    glColor3ub(255, 255, 255);
    glLineWidth(TraceLineWidth);
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < Trace::Length; ++i)
        glVertex3d((i - 200) * 0.0125, trace.history[static_cast<std::size_t>(i)], 0.0);
    glEnd();

    // Added after drawing, so each frame shows the samples up to the previous frame's iq.
    trace.Add(iq);

    glPushMatrix();
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Top and bottom are swapped so y grows downward and the overlay position counts pixels from
    // the top left; the pop below restores only the model-view matrix.
    glOrtho(0.0, panel.width(), panel.height(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(255, 0, 0);
    glRasterPos2i(OverlayX, OverlayY);
    panel.Print2D(QString::fromLatin1(OverlayText));
    glPopMatrix();
}

}  // namespace Advanced
