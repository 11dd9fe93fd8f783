/*
 * The first Polish or Show event runs OnPreInit, and the first show builds a surface, a context, a
 * framebuffer in device pixels and the fonts, then runs OnInit and OnResize. Each paint binds the
 * framebuffer, lets OnPaint draw, and reads the pixels into drawn; in Auto mode drawn is copied to
 * shown, which paintEvent paints with QPainter. A failed set-up destroys every GL object and
 * reports through Fail.
 */
#include "gl/OpenGLTarnPanel.h"

#include "gl/BitmapFont.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNSIGNED_INT_8_8_8_8_REV
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#endif

TOpenGLTarnPanel::TOpenGLTarnPanel(QWidget* parent) : QWidget(parent)
{
    // Each paint covers the whole area with a frame: no background is
    // erased under it, so nothing flickers.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

TOpenGLTarnPanel::~TOpenGLTarnPanel()
{
    FreeFonts();
    // Fonts are freed first, while the context still exists, and the framebuffers are released
    // with the context current, before the context and surface are destroyed.
    if (glContext != nullptr && glContext->makeCurrent(surface.get())) {
        // Framebuffers belong to the context too.
        framebuffer.reset();
        resolved.reset();
        glContext->doneCurrent();
    }
}

bool TOpenGLTarnPanel::event(QEvent* e)
{
    // The format is settled before the first show creates the context.
    if (!preInitDone && (e->type() == QEvent::Polish || e->type() == QEvent::Show))
        PreInit();
    return QWidget::event(e);
}

void TOpenGLTarnPanel::PreInit()
{
    preInitDone = true;
    if (OnPreInit)
        OnPreInit(*this);
}

void TOpenGLTarnPanel::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Set-up is tried only once: after a failure, later shows do not retry, and painting and
    // resizing stay inert.
    if (!setUpTried) {
        setUpTried = true;
        if (!SetUp()) {
            FreeFonts();
            framebuffer.reset();
            resolved.reset();
            glContext.reset();
            surface.reset();
            Fail(ContextCreateFailed);
        }
    }
}

bool TOpenGLTarnPanel::SetUp()
{
    TPanelFormatRequest request;
    request.PixelType = PixelType;
    request.PFDFlags = pfdFlags;
    request.cColorBits = cColorBits;
    request.cDepthBits = cDepthBits;
    request.cAccBits = cAccBits;
    request.MultiSample = MultiSample;
    if (!FormatSupported(request))
        return false;
    surfaceFormat = SurfaceFormat(request);

    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(surfaceFormat);
    surface->create();
    glContext = std::make_unique<QOpenGLContext>();
    glContext->setFormat(surfaceFormat);
    if (!surface->isValid() || !glContext->create() || !glContext->makeCurrent(surface.get()))
        return false;
    // Without the fixed pipeline nothing the owners draw would show.
    if (glContext->format().profile() == QSurfaceFormat::CoreProfile)
        return false;
    // A multisampled framebuffer can only be read back after a blit into a single-sampled one.
    if (MultiSample && !QOpenGLFramebufferObject::hasOpenGLFramebufferBlit())
        MultiSample = false;  // no way to resolve the samples: a plain frame
    if (!CreateFramebuffer() || !BuildFonts())
        return false;
    doubleBuffered = pfdFlags.testFlag(f_PFD_DOUBLEBUFFER);
    initialized = true;
    if (OnInit)
        OnInit(*this);
    if (OnResize)
        OnResize(*this);
    update();
    return true;
}

bool TOpenGLTarnPanel::CreateFramebuffer()
{
    // An empty panel still has a frame of one pixel.
    const QSize pixels = (size() * devicePixelRatioF()).expandedTo(QSize(1, 1));
    // When the device-pixel size is unchanged, the framebuffer is only rebound.
    if (framebuffer != nullptr && framebuffer->size() == pixels)
        return framebuffer->bind();
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(MultiSample ? surfaceFormat.samples() : 0);
    framebuffer = std::make_unique<QOpenGLFramebufferObject>(pixels, format);
    resolved.reset();
    if (MultiSample)
        resolved = std::make_unique<QOpenGLFramebufferObject>(pixels);
    // drawn matches the framebuffer: a 200 x 100 panel at ratio 1.5 gives 300 x 150, and the pixel
    // ratio makes QPainter spread it over 200 x 100 logical pixels.
    drawn = QImage(pixels, QImage::Format_RGB32);
    drawn.fill(Qt::black);
    drawn.setDevicePixelRatio(devicePixelRatioF());
    return framebuffer->isValid() && (resolved == nullptr || resolved->isValid()) && framebuffer->bind();
}

bool TOpenGLTarnPanel::makeCurrent()
{
    return glContext != nullptr && glContext->makeCurrent(surface.get()) && framebuffer != nullptr &&
           framebuffer->bind();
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
    // Lists belong to the context: they are deleted while it is current.
    if (glContext != nullptr && glContext->makeCurrent(surface.get())) {
        if (font2DBase != 0)
            glDeleteLists(font2DBase, font2DCount);
        if (font3DBase != 0)
            glDeleteLists(font3DBase, font3DCount);
    }
    // The bases are cleared even when the context could not be made current, so the lists are
    // never deleted twice.
    font2DBase = font3DBase = 0;
    font3DMetrics.clear();
}

void TOpenGLTarnPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Before set-up there is no framebuffer to resize; SetUp itself calls OnResize once.
    if (!initialized || !makeCurrent())
        return;
    if (!CreateFramebuffer()) {
        Fail(ContextCreateFailed);
        return;
    }
    if (OnResize)
        OnResize(*this);
}

void TOpenGLTarnPanel::RenderFrame()
{
    if (!initialized || !OnPaint || !makeCurrent())
        return;
    QElapsedTimer clock;
    if (Fps_Enabled)
        clock.start();
    // The painting flag tells a SwapBuffers call made from inside OnPaint not to schedule another
    // repaint.
    painting = true;
    OnPaint(*this);
    painting = false;
    // In Manual mode the frame is not read here; shown changes only through SwapBuffers.
    if (GLSwapBuffers == TGLSwapBuffers::Auto) {
        if (doubleBuffered)
            glFinish();
        ReadFrame();
        shown = drawn;
    }
    if (Fps_Enabled) {
        const qint64 ns = clock.nsecsElapsed();
        // fps is the rate that one frame of this duration would give: an OnPaint of 4 ms gives
        // 250.
        fps = ns > 0 ? static_cast<int>(1e9 / static_cast<double>(ns)) : 0;
    }
}

void TOpenGLTarnPanel::ReadFrame()
{
    QOpenGLFramebufferObject* source = framebuffer.get();
    if (resolved != nullptr) {
        QOpenGLFramebufferObject::blitFramebuffer(resolved.get(), framebuffer.get());
        source = resolved.get();
    }
    source->bind();
    // Rows come bottom up; a 32-bit pixel packed as 0xAARRGGBB is what the image holds.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, drawn.width(), drawn.height(), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, drawn.bits());
    // Mirroring puts the first row read at the bottom of the image.
    drawn.mirror(false, true);
    // Rebinding the drawing framebuffer readies the context for the next OnPaint after reading
    // from resolved.
    framebuffer->bind();
}

void TOpenGLTarnPanel::SwapBuffers()
{
    if (!initialized || !makeCurrent())
        return;
    ReadFrame();
    shown = drawn;
    // Outside OnPaint the new frame needs a paint of its own; swapPending makes that paint show it
    // without running OnPaint again.
    if (!painting) {
        swapPending = true;
        update();
    }
}

QImage TOpenGLTarnPanel::grabFramebuffer()
{
    if (!initialized)
        return QImage();
    RenderFrame();
    // Manual mode returns drawn, the frame read at the last SwapBuffers, which may be one OnPaint
    // called during this render.
    return GLSwapBuffers == TGLSwapBuffers::Auto ? shown : drawn;
}

void TOpenGLTarnPanel::paintEvent(QPaintEvent*)
{
    // A paint requested by SwapBuffers skips OnPaint, so the swapped frame is not overwritten.
    if (!swapPending)
        RenderFrame();
    swapPending = false;
    if (shown.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), shown);
}

void TOpenGLTarnPanel::Print2D(const QString& text)
{
    if (font2DBase == 0 || text.isEmpty())
        return;
    QByteArray codes;
    codes.reserve(text.size());
    for (const QChar c : text) {
        const int code = c.unicode();
        // A single character outside the font's range or Latin-1 drops the whole text; with first
        // 32 and count 96, only codes 32..127 pass.
        if (code < font2DFirst || code > font2DFirst + font2DCount - 1 || code > 255)
            return;
        codes.append(static_cast<char>(code));
    }
    glPushAttrib(GL_LIST_BIT);
    // The base is offset by font2DFirst, so byte code c calls list font2DBase + c - font2DFirst;
    // glPushAttrib restores the owner's list base afterwards.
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
