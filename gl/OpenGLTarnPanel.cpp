#include "gl/OpenGLTarnPanel.h"

#include "gl/BitmapFont.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QOpenGLContext>
#include <QResizeEvent>

TOpenGLTarnPanel::TOpenGLTarnPanel(QWidget* parent) : QOpenGLWidget(parent)
{
    // The scene covers the whole area each frame: no background is erased
    // under it, so nothing flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

TOpenGLTarnPanel::~TOpenGLTarnPanel()
{
    FreeFonts();
}

bool TOpenGLTarnPanel::event(QEvent* e)
{
    // The surface format must be settled before the first show creates the context.
    if (!preInitDone && (e->type() == QEvent::Polish || e->type() == QEvent::Show || e->type() == QEvent::Resize))
        PreInit();
    const bool handled = QOpenGLWidget::event(e);
    // Qt only says so on its console when it cannot make the context.
    if (e->type() == QEvent::Show && !isValid() && !size().isEmpty() && window()->windowHandle() != nullptr &&
        !creationFailureReported) {
        creationFailureReported = true;
        Fail(ContextCreateFailed);
    }
    return handled;
}

void TOpenGLTarnPanel::PreInit()
{
    preInitDone = true;
    if (OnPreInit)
        OnPreInit(*this);
    TPanelFormatRequest request;
    request.PixelType = PixelType;
    request.PFDFlags = pfdFlags;
    request.cColorBits = cColorBits;
    request.cDepthBits = cDepthBits;
    request.cAccBits = cAccBits;
    request.MultiSample = MultiSample;
    setFormat(SurfaceFormat(request));
}

void TOpenGLTarnPanel::initializeGL()
{
    // A new context (first show, or the panel moved to another window):
    // whatever was built for the old one went with it.
    initialized = false;
    font2DBase = font3DBase = 0;
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &TOpenGLTarnPanel::FreeFonts, Qt::UniqueConnection);

    const QSurfaceFormat got = context()->format();
    const bool fixedPipeline = got.profile() != QSurfaceFormat::CoreProfile;
    if (PixelType != f_PFD_TYPE_RGBA || !fixedPipeline || !BuildFonts()) {
        FreeFonts();
        creationFailureReported = true;
        Fail(ContextCreateFailed);
        return;
    }
    doubleBuffered = pfdFlags.testFlag(f_PFD_DOUBLEBUFFER);
    initialized = true;
    if (OnInit)
        OnInit(*this);
    if (OnResize)
        OnResize(*this);
}

bool TOpenGLTarnPanel::BuildFonts()
{
    if (Font3D_Enabled) {
        TOutlineFontRequest request;
        request.font = ToQFont(Font3D_Type, true);
        request.first = Font3D_FirstGylph;
        request.count = Font3D_NumGylph;
        request.maxDeviation = Font3D_MaxDeviation;
        request.extrusion = Font3D_Extrustion;
        request.format = Font3D_Format;
        font3DBase = BuildOutlineFont(request, font3DMetrics);
        if (font3DBase == 0)
            return false;
        font3DCount = Font3D_NumGylph;
    }
    if (Font2D_Enabled) {
        font2DBase = BuildBitmapFont(ToQFont(Font2D_Type, false), Font2D_FirstGylph, Font2D_NumGylph);
        if (font2DBase == 0)
            return false;
        font2DFirst = Font2D_FirstGylph;
        font2DCount = Font2D_NumGylph;
    }
    return true;
}

void TOpenGLTarnPanel::FreeFonts()
{
    if (font2DBase == 0 && font3DBase == 0)
        return;
    // Lists belong to the context: delete them while it is current.
    if (context() != nullptr && context()->isValid()) {
        makeCurrent();
        if (font2DBase != 0)
            glDeleteLists(font2DBase, font2DCount);
        if (font3DBase != 0)
            glDeleteLists(font3DBase, font3DCount);
        doneCurrent();
    }
    font2DBase = font3DBase = 0;
    font3DMetrics.clear();
    initialized = false;
}

void TOpenGLTarnPanel::resizeEvent(QResizeEvent* e)
{
    QOpenGLWidget::resizeEvent(e);
    // Qt skips its resize step for an empty size; the owner still hears of it.
    if (initialized && OnResize) {
        makeCurrent();
        OnResize(*this);
    }
}

void TOpenGLTarnPanel::paintGL()
{
    if (!initialized || !OnPaint)
        return;
    QElapsedTimer clock;
    if (Fps_Enabled)
        clock.start();
    OnPaint(*this);
    if (GLSwapBuffers == TGLSwapBuffers::Auto && doubleBuffered)
        glFinish();
    if (Fps_Enabled) {
        const qint64 ns = clock.nsecsElapsed();
        fps = ns > 0 ? static_cast<int>(1e9 / static_cast<double>(ns)) : 0;
    }
}

void TOpenGLTarnPanel::Print2D(const QString& text)
{
    if (font2DBase == 0 || text.isEmpty())
        return;
    QByteArray codes;
    codes.reserve(text.size());
    for (const QChar c : text) {
        const int code = c.unicode();
        if (code < font2DFirst || code > font2DFirst + font2DCount - 1 || code > 255)
            return;
        codes.append(static_cast<char>(code));
    }
    glPushAttrib(GL_LIST_BIT);
    glListBase(font2DBase - static_cast<GLuint>(font2DFirst));
    glCallLists(static_cast<GLsizei>(codes.size()), GL_UNSIGNED_BYTE, codes.constData());
    glPopAttrib();
}

void TOpenGLTarnPanel::Fail(const QString& text)
{
    errorText = text;
    if (OnError)
        OnError(*this);
}
