// The pixel format a TOpenGLTarnPanel asks for: its published properties
// with their defaults, the rule that ties GDI support and double buffering
// together, and how much of it Qt's surface format can express.
#pragma once

#include <QFlags>
#include <QSurfaceFormat>

enum TPixelType { f_PFD_TYPE_RGBA, f_PFD_TYPE_COLORINDEX };

// Members in the order of the Win32 PFD_ flags they stand for.
enum TPFDFlag : unsigned {
    f_PFD_DRAW_TO_WINDOW = 1u << 0,
    f_PFD_DRAW_TO_BITMAP = 1u << 1,
    f_PFD_SUPPORT_GDI = 1u << 2,
    f_PFD_SUPPORT_OPENGL = 1u << 3,
    f_PFD_GENERIC_ACCELERATED = 1u << 4,
    f_PFD_GENERIC_FORMAT = 1u << 5,
    f_PFD_NEED_PALETTE = 1u << 6,
    f_PFD_NEED_SYSTEM_PALETTE = 1u << 7,
    f_PFD_DOUBLEBUFFER = 1u << 8,
    f_PFD_STEREO = 1u << 9,
    f_PFD_SUPPORT_COMPOSITION = 1u << 10,
    f_PFD_SWAP_LAYER_BUFFERS = 1u << 11,
};
Q_DECLARE_FLAGS(TPFDFlags, TPFDFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPFDFlags)

inline constexpr TPFDFlags DefaultPFDFlags =
    TPFDFlags(f_PFD_DRAW_TO_WINDOW | f_PFD_SUPPORT_OPENGL | f_PFD_DOUBLEBUFFER | f_PFD_SUPPORT_COMPOSITION);

// GDI drawing and double buffering exclude each other: a new set that adds
// one drops the other, and one that drops one gets the other. Exactly one of
// the two is in the result.
TPFDFlags NormalizedPFDFlags(TPFDFlags previous, TPFDFlags wanted);

struct TPanelFormatRequest {
    TPixelType PixelType = f_PFD_TYPE_RGBA;
    TPFDFlags PFDFlags = DefaultPFDFlags;
    int cColorBits = 32;
    int cDepthBits = 32;
    int cAccBits = 0;
    bool MultiSample = false;
};

// False for what no surface here can give (colour-index pixels): the panel's
// set-up fails then.
bool FormatSupported(const TPanelFormatRequest& request);

// The surface format for the request: a 2.1 compatibility context (the
// panel's users draw with the fixed pipeline), colour bits split over red,
// green and blue with one alpha bit, the depth bits (at most 24, what X
// servers offer), 4 samples when MultiSample, single buffered when GDI
// support is asked for. Accumulation buffers, stereo, palettes and bitmap
// targets have no meaning for a Qt surface and are not requested.
QSurfaceFormat SurfaceFormat(const TPanelFormatRequest& request);
