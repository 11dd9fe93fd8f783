#include "config/AdvancedScene.h"

#include "gl/OpenGLTarnPanel.h"

#include <GL/glu.h>
#include <algorithm>

namespace Advanced {

namespace {

// The panel's size in device pixels, which is what the viewport counts.
void Viewport(const TOpenGLTarnPanel& panel, int& width, int& height)
{
    const qreal ratio = panel.devicePixelRatioF();
    width = static_cast<int>(panel.width() * ratio);
    height = std::max(1, static_cast<int>(panel.height() * ratio));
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
    int width = 0;
    int height = 0;
    Viewport(panel, width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, static_cast<double>(width) / height, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void PaintScene(TOpenGLTarnPanel& panel, Trace& trace, double iq)
{
    int width = 0;
    int height = 0;
    Viewport(panel, width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Aspect 1: the picture stretches with the panel.
    gluPerspective(45.0, 1.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);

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

    trace.Add(iq);

    glPushMatrix();
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, panel.width(), panel.height(), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3ub(255, 0, 0);
    glRasterPos2i(OverlayX, OverlayY);
    panel.Print2D(QString::fromLatin1(OverlayText));
    glPopMatrix();
}

}  // namespace Advanced
