#include "config/GainChain.h"

#include "config/SelectionSlider.h"
#include "core/UserPrompts.h"
#include "windowkit/EditCommit.h"

#include <QLineEdit>
#include <QPointer>
#include <optional>

using namespace PidTuning;

void SetUpGainSlider(TSelectionSlider* slider, int min, int lineStep, int pageStep)
{
    slider->setRange(min, 0);
    slider->setSingleStep(lineStep);
    slider->setPageStep(pageStep);
    // Qt puts a vertical slider's minimum at the bottom; a gain grows upwards.
    slider->setInvertedAppearance(true);
    slider->setInvertedControls(true);
}

TGainChain::TGainChain(const GainSlider& gain, TSelectionSlider* slider, QLineEdit* edit, Writer write, QObject* parent)
    : QObject(parent), gain(gain), slider(slider), edit(edit), write(std::move(write))
{
    SetUpGainSlider(slider, gain.min, gain.lineStep, gain.pageStep);
    connect(slider, &QSlider::valueChanged, this, &TGainChain::SliderChanged);
}

void TGainChain::SliderChanged()
{
    const Band band = BandFromZero(slider->value());
    slider->SetSelection(band.start, band.end);
    edit->setText(GainText(slider->value()));
    ApplyEdit();
}

void TGainChain::ApplyEdit()
{
    std::optional<double> value = ScanDecimal(edit);
    if (!value) {
        value = -static_cast<double>(slider->value()) / RawPerUnit;
        edit->setText(GainText(slider->value()));
    }
    const std::int64_t raw = GainRaw(*value);
    const int position = SliderPosition(raw, slider->minimum(), slider->maximum());
    if (position != -raw) {
        // A gain the slider cannot show never reaches the drive, which may
        // be running: the slider's end is applied instead, once, through the
        // slider's own handler, which shows it in the edit.
        if (slider->value() == position)
            SliderChanged();
        else
            slider->setValue(position);
        return;
    }

    // Writes and message boxes may run the event loop, and the window may
    // close meanwhile: nothing of it is touched once it has gone.
    const QPointer<TGainChain> alive(this);
    const auto word = static_cast<std::uint32_t>(raw);
    bool written = false;
    for (const std::uint16_t reg : {gain.reg, gain.reg2}) {
        if (reg == 0)
            continue;
        const bool ok = write(reg, word);
        if (alive.isNull())
            return;
        if (ok) {
            written = true;
            MarkApplied(edit);
        } else {
            ShowUserMessage(QString::fromLatin1(reg == gain.reg ? WriteFailedText : SecondWriteFailedText));
            if (alive.isNull())
                return;
        }
    }
    // Both registers of a pair hold the same gain before the slider moves.
    if (written)
        slider->setValue(position);
}
