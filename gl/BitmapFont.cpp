/*
 * Paints each Latin-1 character with QPainter into a transparent image and thresholds its alpha
 * into a one-bit bitmap. A glBitmap call for each character is compiled into consecutive display
 * lists, so list base + i draws character first + i.
 */
#include "gl/BitmapFont.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <vector>

namespace {

// The glyph's cell as glBitmap wants it: one bit a pixel, most significant
// bit first, rows from the bottom up, rows padded to whole bytes.
std::vector<std::uint8_t> GlyphBits(const QImage& cell)
{
    // Rows are padded to whole bytes: a cell 10 pixels wide takes 2 bytes a row.
    const int rowBytes = (cell.width() + 7) / 8;
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(cell.height()), 0);
    for (int y = 0; y < cell.height(); ++y) {
        // Image row 0 is the top, but glBitmap's first row is the bottom, so the rows are flipped.
        const int row = cell.height() - 1 - y;
        for (int x = 0; x < cell.width(); ++x) {
            if (qAlpha(cell.pixel(x, y)) >= 128)
                bits[static_cast<std::size_t>(row * rowBytes + x / 8)] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
    }
    return bits;
}

}  // namespace

GLuint BuildBitmapFont(const QFont& font, int first, int count)
{
    if (count <= 0)
        return 0;
    const GLuint base = glGenLists(count);
    if (base == 0)
        return 0;
    const QFontMetrics metrics(font);
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Alignment 1 matches the byte-padded rows that GlyphBits makes; the caller's setting is
    // restored at the end.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < count; ++i) {
        const int code = first + i;
        const QChar character(static_cast<char16_t>(code));
        // Codes outside Latin-1 get an advance of 0 and so an empty list, which keeps the list
        // numbering contiguous.
        const int advance = code >= 0 && code <= 255 ? metrics.horizontalAdvance(character) : 0;
        glNewList(base + static_cast<GLuint>(i), GL_COMPILE);
        if (advance > 0 && metrics.height() > 0) {
            QImage cell(advance, metrics.height(), QImage::Format_ARGB32);
            cell.fill(Qt::transparent);
            {
                QPainter painter(&cell);
                painter.setFont(font);
                painter.setPen(Qt::black);
                painter.drawText(0, metrics.ascent(), QString(character));
            }
            const std::vector<std::uint8_t> bits = GlyphBits(cell);
            // A y origin equal to the descent lowers the cell so its baseline sits near the raster
            // position; the x move of one advance steps to the next character.
            glBitmap(cell.width(), cell.height(), 0.0f, static_cast<GLfloat>(metrics.descent()),
                     static_cast<GLfloat>(advance), 0.0f, bits.data());
        }
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    return base;
}
