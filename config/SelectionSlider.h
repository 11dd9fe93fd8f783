// A slider that highlights a stretch of its channel, the selection band, so
// the eye sees at once how far a gain stands from zero. The channel is drawn
// as a sunken line; the style draws the ticks and the handle on top.
#pragma once

#include <QSlider>

class TSelectionSlider : public QSlider {
    Q_OBJECT
public:
    explicit TSelectionSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    // The band runs from `start` to `end` (held inside the range when drawn);
    // start == end shows none.
    void SetSelection(int start, int end);
    int SelStart() const { return selStart; }
    int SelEnd() const { return selEnd; }

    // Pixel along the slider's axis where the handle's centre stands at `value`.
    int PixelOf(int value) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selStart = 0;
    int selEnd = 0;
};
