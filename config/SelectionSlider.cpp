/*
 * Draws TSelectionSlider's own channel and highlighted band, then lets the style draw the ticks
 * and handle on top. SetSelection stores the band in ascending order and repaints only on a
 * change. paintEvent turns the range ends and band ends into pixels through PixelOf, which asks
 * the style where the handle's centre would stand at a value.
 */
#include "config/SelectionSlider.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace {

// The channel's width in pixels, before a 2-pixel frame is added on each side.
constexpr int ChannelThickness = 8;

}  // namespace

TSelectionSlider::TSelectionSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

void TSelectionSlider::SetSelection(int start, int end)
{
    // SetSelection(50, -20) stores -20..50, so SelStart never exceeds SelEnd.
    if (start > end)
        std::swap(start, end);
    if (start == selStart && end == selEnd)
        return;
    selStart = start;
    selEnd = end;
    update();
}

int TSelectionSlider::PixelOf(int value) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // A band end outside the range is drawn at the nearer range end.
    option.sliderPosition = std::clamp(value, minimum(), maximum());
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    return orientation() == Qt::Horizontal ? handle.center().x() : handle.center().y();
}

void TSelectionSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    const bool horizontal = orientation() == Qt::Horizontal;
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);

    // The channel runs between the handle's centres at both ends of the range.
    const auto along = [&](int from, int to) {
        const int low = std::min(from, to);
        const int high = std::max(from, to);
        if (horizontal)
            return QRect(low, groove.center().y() - ChannelThickness / 2, high - low + 1, ChannelThickness);
        return QRect(groove.center().x() - ChannelThickness / 2, low, ChannelThickness, high - low + 1);
    };
    // The channel spans the handle centres at minimum and maximum, grown by 2 pixels on every side
    // for the sunken frame.
    const QRect channel = along(PixelOf(minimum()), PixelOf(maximum())).adjusted(-2, -2, 2, 2);
    qDrawShadePanel(&painter, channel, palette(), true, 1, &palette().brush(QPalette::Base));
    if (selStart != selEnd) {
        const QRect band = along(PixelOf(selStart), PixelOf(selEnd));
        // The band is clipped to the inside of the frame and takes the disabled highlight colour
        // when the slider is disabled.
        painter.fillRect(band.intersected(channel.adjusted(1, 1, -1, -1)),
                         palette().brush(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight));
    }

    // Ticks and handle from the style, over the channel.
    option.subControls = QStyle::SC_SliderHandle;
    // The groove is left out of the subcontrols, so the style does not paint over the custom
    // channel.
    if (tickPosition() != QSlider::NoTicks)
        option.subControls |= QStyle::SC_SliderTickmarks;
    style()->drawComplexControl(QStyle::CC_Slider, &option, &painter, this);
}
