// A panel that owns an OpenGL rendering context for its area, builds bitmap
// and outline fonts as display lists, and lets its owner set up, resize and
// paint the scene through events. The context is a 2.1 compatibility one:
// the owners draw with the fixed pipeline (matrices, glBegin, display lists,
// raster positions).
//
// The panel draws each frame into an offscreen framebuffer of its own
// context and shows the finished frame as an image (the swap). A
// QOpenGLWidget would make Qt compose the whole top-level window through
// OpenGL on every repaint of any widget in it; under a software renderer
// that took most of the GUI thread from the main window's Monitor poll and
// its charts. The panel's own context lives as long as the panel, also when
// it moves to another window, so its fonts and the owner's GL state stay.
#pragma once

#include "gl/OutlineFont.h"
#include "gl/PanelFont.h"
#include "gl/PanelFormat.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

enum class TGLSwapBuffers { Auto, Manual };
enum TPrintScale { pglNone, pglPrintToFit, pglProportional };

class TOpenGLTarnPanel : public QWidget {
    Q_OBJECT
public:
    static inline const QString ContextCreateFailed = QStringLiteral("Open GL Context Create Failed");

    explicit TOpenGLTarnPanel(QWidget* parent = nullptr);
    ~TOpenGLTarnPanel() override;

    // Properties, read when the context is set up (set them before the panel
    // is first shown or in OnPreInit).
    TPixelType PixelType = f_PFD_TYPE_RGBA;
    TPFDFlags PFDFlags() const { return pfdFlags; }
    // Keeps GDI support and double buffering exclusive (NormalizedPFDFlags).
    void SetPFDFlags(TPFDFlags flags) { pfdFlags = NormalizedPFDFlags(pfdFlags, flags); }
    int cColorBits = 32;
    int cDepthBits = 32;
    int cAccBits = 0;  // no accumulation buffer is requested; kept for the description
    bool MultiSample = false;
    // Auto: after OnPaint the frame is finished (glFinish) and shown.
    // Manual: it is shown only when the owner calls SwapBuffers().
    TGLSwapBuffers GLSwapBuffers = TGLSwapBuffers::Auto;

    bool Font2D_Enabled = false;
    TFontDescription Font2D_Type;
    int Font2D_FirstGylph = 32;
    int Font2D_NumGylph = 96;

    bool Font3D_Enabled = false;
    TFontDescription Font3D_Type;
    int Font3D_FirstGylph = 32;
    int Font3D_NumGylph = 96;
    double Font3D_MaxDeviation = 1.0;
    double Font3D_Extrustion = 0.1;
    TFont3DFormat Font3D_Format = f_WGL_FONT_POLYGONS;

    // A child widget has no frame of its own: the window holding the panel
    // draws the sunken edge when Border is on. ToolWindow, AllowResize and
    // AllowMoving (frame styles of a floating panel), printing and the
    // palette have no meaning here and are kept for the description only.
    bool Border = false;
    bool ToolWindow = false;
    bool AllowResize = false;
    bool AllowMoving = false;
    TPrintScale PrintScale = pglProportional;
    int PixelsPerInch = 96;
    bool Fps_Enabled = false;

    // Events, all with the panel as sender. OnPreInit runs once before the
    // context exists; OnInit after the context and the fonts exist and are
    // current; OnResize after each size change (also to an empty size);
    // OnPaint for each frame; OnError after ErrorText() was stored.
    using Event = std::function<void(TOpenGLTarnPanel& sender)>;
    Event OnPreInit;
    Event OnInit;
    Event OnResize;
    Event OnPaint;
    Event OnError;

    // Draws `text` at the current raster position with the 2D font; nothing
    // when there is no 2D font, the text is empty or any character lies
    // outside the font's range. Call it while painting.
    void Print2D(const QString& text);

    // Shows the frame last drawn (for GLSwapBuffers Manual).
    void SwapBuffers();
    // Draws one frame (OnPaint) and returns it; a null image before set-up.
    QImage grabFramebuffer();
    // Makes the panel's context current with its framebuffer bound; false
    // before set-up.
    bool makeCurrent();
    QOpenGLContext* context() const { return glContext.get(); }

    QString ErrorText() const { return errorText; }
    int Fps() const { return fps; }
    bool DoubleBuffered() const { return doubleBuffered; }
    // True once set-up succeeded.
    bool Initialized() const { return initialized; }
    GLuint Font2DBase() const { return font2DBase; }
    GLuint Font3DBase() const { return font3DBase; }
    const std::vector<TGlyphMetrics>& Font3DMetrics() const { return font3DMetrics; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PreInit();
    bool SetUp();
    bool CreateFramebuffer();
    bool BuildFonts();
    void FreeFonts();
    void RenderFrame();
    void ReadFrame();
    void Fail(const QString& text);

    QSurfaceFormat surfaceFormat;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> glContext;
    std::unique_ptr<QOpenGLFramebufferObject> framebuffer;
    std::unique_ptr<QOpenGLFramebufferObject> resolved;  // single-sampled copy of a multisampled frame
    QImage drawn;                                        // the frame last finished
    QImage shown;                                        // the frame on the screen

    TPFDFlags pfdFlags = DefaultPFDFlags;
    bool preInitDone = false;
    bool initialized = false;
    bool setUpTried = false;
    bool painting = false;
    bool swapPending = false;  // the next paint shows the swapped frame without drawing
    bool doubleBuffered = false;
    GLuint font2DBase = 0;
    int font2DFirst = 0;
    int font2DCount = 0;
    GLuint font3DBase = 0;
    int font3DCount = 0;
    std::vector<TGlyphMetrics> font3DMetrics;
    QString errorText;
    int fps = 0;
};
