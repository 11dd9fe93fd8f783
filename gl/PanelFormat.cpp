#include "gl/PanelFormat.h"

#include <algorithm>

TPFDFlags NormalizedPFDFlags(TPFDFlags previous, TPFDFlags wanted)
{
    const auto had = [&](TPFDFlag flag) { return previous.testFlag(flag); };
    const auto has = [&](TPFDFlag flag) { return wanted.testFlag(flag); };
    bool gdi = has(f_PFD_SUPPORT_GDI) && !has(f_PFD_DOUBLEBUFFER);
    if (has(f_PFD_SUPPORT_GDI) && !had(f_PFD_SUPPORT_GDI))
        gdi = true;  // GDI put in takes double buffering out
    else if (has(f_PFD_DOUBLEBUFFER) && !had(f_PFD_DOUBLEBUFFER))
        gdi = false;  // double buffering put in takes GDI out
    else if (!has(f_PFD_SUPPORT_GDI) && had(f_PFD_SUPPORT_GDI))
        gdi = false;  // GDI taken out puts double buffering in
    else if (!has(f_PFD_DOUBLEBUFFER) && had(f_PFD_DOUBLEBUFFER))
        gdi = true;  // double buffering taken out puts GDI in
    TPFDFlags result = wanted & ~TPFDFlags(f_PFD_SUPPORT_GDI | f_PFD_DOUBLEBUFFER);
    result |= gdi ? f_PFD_SUPPORT_GDI : f_PFD_DOUBLEBUFFER;
    return result;
}

bool FormatSupported(const TPanelFormatRequest& request)
{
    return request.PixelType == f_PFD_TYPE_RGBA;
}

QSurfaceFormat SurfaceFormat(const TPanelFormatRequest& request)
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    // 32 colour bits are 8 for each of red, green and blue (the rest is
    // alpha or padding); fewer are shared out the same way.
    const int channel = std::clamp(request.cColorBits / 3, 1, 8);
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(1);
    format.setDepthBufferSize(std::clamp(request.cDepthBits, 0, 24));
    format.setStencilBufferSize(0);
    format.setSamples(request.MultiSample ? 4 : 0);
    format.setSwapBehavior(request.PFDFlags.testFlag(f_PFD_DOUBLEBUFFER) ? QSurfaceFormat::DoubleBuffer
                                                                         : QSurfaceFormat::SingleBuffer);
    return format;
}
