/*
 * Draws the fast scope. Show only stores the traces, names, window length and trigger time for the
 * next paint. paintEvent then lays out a plot area inside fixed margins and derives the value
 * range from every non-NaN point. It maps time linearly from 0 to the window length across the
 * area, and draws the grid, axis numbers, optional trigger line, clipped traces and a legend, in
 * that order.
 */
#include "monitor/ScopePlot.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <limits>

// Colours are picked by trace index, and the legend swatches use the same index.
const QColor TScopePlot::TraceColours[MaxSampledRegisters] = {QColor(0, 160, 0), QColor(0, 0, 255),
                                                             QColor(255, 128, 64), QColor(160, 0, 160)};

namespace {

constexpr int Margin = 8;
constexpr int AxisTextWidth = 60;
constexpr int AxisTextHeight = 18;
constexpr int TimeTicks = 10;
constexpr int ValueTicks = 4;

struct ValueRange {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

ValueRange RangeOf(const std::vector<ScopeTrace>& traces)
{
    ValueRange range;
    for (const ScopeTrace& trace : traces) {
        for (const ScopePoint& p : trace) {
            if (!std::isnan(p.value)) {
                range.low = std::min(range.low, p.value);
                range.high = std::max(range.high, p.value);
            }
        }
    }
    // When no point is a number, low is still above high, and the range becomes -1 to 1.
    if (range.low > range.high)
        return {-1.0, 1.0};
    // Example: values from 10 to 30 pad by 1, giving 9 to 31. A flat 200 pads by 20, giving 180 to
    // 220. A flat 0 pads by the minimum of 1, giving -1 to 1. The range therefore always has high
    // above low.
    const double pad = range.high > range.low ? (range.high - range.low) * 0.05 : std::max(1.0, std::abs(range.high) * 0.1);
    return {range.low - pad, range.high + pad};
}

}  // namespace

TScopePlot::TScopePlot(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chFastScope"));
    setMinimumSize(400, 240);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TScopePlot::Show(std::vector<ScopeTrace> shown, QStringList traceNames, double window, double triggerAt)
{
    traces = std::move(shown);
    names = std::move(traceNames);
    // A non-positive window becomes 1 ms, so x() never divides by zero.
    windowMs = window > 0 ? window : 1.0;
    triggerAtMs = triggerAt;
}

void TScopePlot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The legend above, the time axis's numbers and unit in two rows below,
    // room on the right for the last number's second half.
    const QRectF area(Margin + AxisTextWidth, Margin + AxisTextHeight, width() - 2 * Margin - AxisTextWidth - 20,
                      height() - 2 * Margin - 3 * AxisTextHeight);
    // A widget too small for the margins draws nothing.
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const ValueRange range = RangeOf(traces);
    // Time 0 maps to the left edge and windowMs to the right edge. Points outside that span are
    // cut off by the clip rectangle.
    const auto x = [&](double ms) { return area.left() + ms / windowMs * area.width(); };
    const auto y = [&](double v) { return area.bottom() - (v - range.low) / (range.high - range.low) * area.height(); };

    // Grid and axes: time in ms along the bottom, values on the left.
    painter.setPen(QColor(220, 220, 220));
    for (int i = 0; i <= TimeTicks; ++i)
        painter.drawLine(QPointF(x(windowMs * i / TimeTicks), area.top()), QPointF(x(windowMs * i / TimeTicks), area.bottom()));
    for (int i = 0; i <= ValueTicks; ++i) {
        const double v = range.low + (range.high - range.low) * i / ValueTicks;
        painter.drawLine(QPointF(area.left(), y(v)), QPointF(area.right(), y(v)));
    }
    painter.setPen(Qt::black);
    painter.drawRect(area);
    // Numbers go on every second tick, which gives six labels for ten divisions.
    for (int i = 0; i <= TimeTicks; i += 2) {
        const double ms = windowMs * i / TimeTicks;
        painter.drawText(QRectF(x(ms) - 40, area.bottom() + 2, 80, AxisTextHeight), Qt::AlignHCenter | Qt::AlignTop,
                         QString::number(ms, 'g', 5));
    }
    painter.drawText(QRectF(area.right() - 80, area.bottom() + AxisTextHeight, 100, AxisTextHeight),
                     Qt::AlignRight | Qt::AlignTop, QStringLiteral("t [ms]"));
    for (int i = 0; i <= ValueTicks; ++i) {
        const double v = range.low + (range.high - range.low) * i / ValueTicks;
        painter.drawText(QRectF(Margin, y(v) - AxisTextHeight / 2.0, AxisTextWidth - 4, AxisTextHeight),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 5));
    }

    // A negative trigger time draws no mark.
    if (triggerAtMs >= 0) {
        painter.setPen(QPen(Qt::red, 1, Qt::DashLine));
        painter.drawLine(QPointF(x(triggerAtMs), area.top()), QPointF(x(triggerAtMs), area.bottom()));
    }

    // Traces, broken at every gap; without antialiasing, which would cost
    // more than all the rest of a batch.
    painter.setClipRect(area);
    // Traces beyond the colour table are not drawn.
    for (std::size_t c = 0; c < traces.size() && c < MaxSampledRegisters; ++c) {
        QPainterPath path;
        bool drawing = false;
        for (const ScopePoint& p : traces[c]) {
            // A NaN ends the current subpath, so the next number starts a new one with moveTo
            // rather than bridging the gap.
            if (std::isnan(p.value)) {
                drawing = false;
                continue;
            }
            const QPointF point(x(p.timeMs), y(p.value));
            if (drawing)
                path.lineTo(point);
            else
                path.moveTo(point);
            drawing = true;
        }
        painter.setPen(QPen(TraceColours[c], 2));
        painter.drawPath(path);
    }
    painter.setClipping(false);

    // Legend along the top.
    qreal left = area.left();
    for (int c = 0; c < names.size() && c < static_cast<int>(MaxSampledRegisters); ++c) {
        painter.fillRect(QRectF(left, Margin + 5, 14, 4), TraceColours[c]);
        painter.setPen(Qt::black);
        const QString text = names[c];
        const qreal advance = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(QPointF(left + 18, Margin + 11), text);
        // Moves the next entry past the 14-pixel swatch with its gap, the text, and a 16-pixel
        // space.
        left += 18 + advance + 16;
    }
}
