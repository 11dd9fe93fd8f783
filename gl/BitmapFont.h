// Bitmap fonts as OpenGL display lists: one list per character, each drawing
// the character's glyph with glBitmap at the raster position and moving the
// raster position on by the character's advance.
#pragma once

#include <qopengl.h>
#include <QFont>

// Needs a current context. Returns the first of `count` lists for the
// character codes `first` on (Latin-1), or 0 when no lists could be made.
GLuint BuildBitmapFont(const QFont& font, int first, int count);
