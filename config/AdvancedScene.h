// What the advanced window's OpenGL page draws: a black-to-blue background,
// the iq trace as a white line, and a red text overlay in pixel coordinates.
#pragma once

#include "config/AdvancedLogic.h"

class TOpenGLTarnPanel;

namespace Advanced {

inline constexpr float TraceLineWidth = 1.5f;
inline const char* const OverlayText = "Test 012345";
inline constexpr int OverlayX = 10;  // raster position of the overlay, pixels from the top left
inline constexpr int OverlayY = 30;

// GL state of a new context: smooth shading, depth test, smoothing, blending.
void SetUpScene();
// Viewport and a 45 degree perspective for the panel's size; an empty
// panel is first given a height of 1.
void ResizeScene(TOpenGLTarnPanel& panel);
// One frame: draws the trace as it stands, then adds the filtered `iq`
// (amperes) to it, then the overlay.
void PaintScene(TOpenGLTarnPanel& panel, Trace& trace, double iq);

}  // namespace Advanced
