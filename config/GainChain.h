// A gain slider and its edit, kept in step with each other and the drive.
// Moving the slider shows the gain in the edit and applies it; applying the
// edit writes the gain and moves the slider to it. The two re-enter each
// other, and the chain ends because a slider reports only a real change of
// its position: a gain the slider can hold comes back to the same position.
#pragma once

#include "config/PidTuningLogic.h"

#include <QObject>
#include <cstdint>
#include <functional>

class QLineEdit;
class TSelectionSlider;

// Configures a vertical gain-style slider: positions `min`..0 with the
// minimum, the largest value, at the top; the arrow and page keys and the
// wheel move the handle the way they point.
void SetUpGainSlider(TSelectionSlider* slider, int min, int lineStep, int pageStep);

class TGainChain : public QObject {
    Q_OBJECT
public:
    // Writes raw counts into a gain register; true when the drive took them.
    using Writer = std::function<bool(std::uint16_t reg, std::uint32_t raw)>;

    // Sets the slider up from `gain` and wires its change to SliderChanged.
    // The owner wires the edit's Enter (and leaving it) to ApplyEdit.
    TGainChain(const PidTuning::GainSlider& gain, TSelectionSlider* slider, QLineEdit* edit, Writer write,
               QObject* parent);

    // The slider's change handler: band, edit text, then the edit is applied.
    void SliderChanged();
    // Applies the edit's text: writes the gain (into both registers of a pair)
    // and moves the slider to it. A text without a number takes the slider's
    // value. A gain beyond the slider's range is not sent: the slider's end
    // is applied instead, as a move of the slider to it.
    void ApplyEdit();

    const PidTuning::GainSlider& Gain() const { return gain; }
    TSelectionSlider* Slider() const { return slider; }
    QLineEdit* Edit() const { return edit; }

private:
    const PidTuning::GainSlider& gain;
    TSelectionSlider* slider;
    QLineEdit* edit;
    Writer write;
};
