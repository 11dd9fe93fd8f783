/*
 * Draws the upload window's pictures with QPainter on transparent premultiplied ARGB images and
 * converts each to a QPixmap. Transparent makes the empty square canvas. Disc paints a shaded
 * round base on a 16-pixel canvas, on which FailedStepIcon draws a white cross and DoneStepIcon a
 * white tick. UploadPicture paints an 85-pixel scene of a parameter sheet, an arrow and a drive,
 * in that order of overlap: housing first, then sheet, then arrow.
 */
#include "params/UploadPictures.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace UploadPictures {

namespace {

QImage Transparent(int size)
{
    // A new QImage's pixels are uninitialised, so the fill is what makes everything outside the
    // drawn shapes transparent.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage Disc(const QColor& light, const QColor& dark)
{
    QImage image = Transparent(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient centre sits up and left of the disc's centre at (8, 8), so the light colour
    // reads as a highlight and the colour reaches dark 10 pixels away, near the far edge.
    QRadialGradient fill(QPointF(6, 5), 10);
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setBrush(fill);
    p.setPen(QPen(dark.darker(130), 1));
    // With the rectangle from 0.5 to 15.5 and a 1-pixel pen centred on it, the outline covers 0 to
    // 16 and stays inside the 16 x 16 image.
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    return image;
}

}  // namespace

QPixmap FailedStepIcon()
{
    QImage image = Disc(QColor(255, 120, 110), QColor(200, 20, 20));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    // The two diagonals run between 5 and 11 on each axis, so they cross at (8, 8), the image's
    // centre.
    p.drawLine(QPointF(5, 5), QPointF(11, 11));
    p.drawLine(QPointF(11, 5), QPointF(5, 11));
    return QPixmap::fromImage(image);
}

QPixmap DoneStepIcon()
{
    QImage image = Disc(QColor(130, 230, 120), QColor(20, 140, 30));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // RoundJoin rounds the tick's bend at (7, 11) to match the round ends.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tick;
    tick.moveTo(4.2, 8.3);
    tick.lineTo(7.0, 11.0);
    tick.lineTo(11.8, 5.2);
    p.drawPath(tick);
    return QPixmap::fromImage(image);
}

QPixmap UploadPicture()
{
    QImage image = Transparent(85);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The drive: a dark housing with a heat sink, a display and status lamps.
    const QRectF housing(40, 22, 40, 58);
    // The gradient runs across the housing's width, from its left edge at x 40 to its right edge
    // at x 80.
    QLinearGradient metal(housing.topLeft(), housing.topRight());
    metal.setColorAt(0, QColor(70, 78, 90));
    metal.setColorAt(1, QColor(40, 45, 55));
    p.setPen(QPen(QColor(25, 28, 34), 1));
    p.setBrush(metal);
    p.drawRoundedRect(housing, 3, 3);
    p.setPen(QPen(QColor(95, 105, 120), 1));
    // Fins at y 27, 30, 33, 36 and 39.
    for (int y = 27; y <= 39; y += 3)
        p.drawLine(QPointF(45, y), QPointF(75, y));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 60, 30));
    p.drawRect(QRectF(46, 44, 28, 10));
    p.setPen(QPen(QColor(120, 255, 140), 1));
    p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 6));
    // The text uses the same rectangle as the display, so it is centred in it.
    p.drawText(QRectF(46, 44, 28, 10), Qt::AlignCenter, QStringLiteral("RDY"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 220, 80));
    p.drawEllipse(QRectF(47, 60, 5, 5));
    p.setBrush(QColor(250, 190, 40));
    p.drawEllipse(QRectF(55, 60, 5, 5));
    p.setBrush(QColor(90, 100, 115));
    // Blocks at x 46, 53, 60 and 67, each 5 wide, so the last ends at 72, inside the housing's
    // right edge at 80.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(46 + i * 7, 70, 5, 6));

    // The parameter sheet with its lines of values and a folded corner.
    QPainterPath sheet;
    // The outline cuts the top right corner from (27, 5) to (35, 13); the triangle drawn next
    // fills that cut as the fold.
    sheet.moveTo(5, 5);
    sheet.lineTo(27, 5);
    sheet.lineTo(35, 13);
    sheet.lineTo(35, 45);
    sheet.lineTo(5, 45);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(110, 120, 135), 1));
    p.setBrush(QColor(252, 252, 248));
    p.drawPath(sheet);
    p.setBrush(QColor(215, 220, 228));
    p.drawPolygon(QPolygonF({QPointF(27, 5), QPointF(27, 13), QPointF(35, 13)}));
    p.setPen(QPen(QColor(40, 90, 170), 1.6));
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6, QFont::Bold));
    p.drawText(QRectF(7, 7, 20, 9), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("XML"));
    p.setPen(QPen(QColor(150, 160, 175), 1.2));
    // Lines at y 20 to 40 in steps of 4; those at 24, 32 and 40 reach x 31, the others stop at 25,
    // so lengths alternate like lines of text.
    for (int y = 20; y <= 40; y += 4)
        p.drawLine(QPointF(9, y), QPointF(y % 8 == 0 ? 31 : 25, y));

    // The arrow carrying the values into the drive.
    QPainterPath arrow;
    arrow.moveTo(14, 50);
    arrow.cubicTo(14, 66, 22, 70, 32, 70);
    QPainterPath head;
    // The head's tip at x 40 touches the housing's left edge, and its base at x 31 covers the
    // curve's end at x 32 with its round cap.
    head.moveTo(40, 70);
    head.lineTo(31, 64);
    head.lineTo(31, 76);
    head.closeSubpath();
    p.setPen(QPen(QColor(30, 120, 220), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 120, 220));
    p.drawPath(head);
    return QPixmap::fromImage(image);
}

}  // namespace UploadPictures
