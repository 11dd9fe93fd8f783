/*
 * Builds the PID tuning window's four pages and keeps their sliders and edits in step with the
 * drive's registers. Each gain slider and its edit go to a TGainChain that writes through
 * WriteGain. The ripple sliders and the maximum error edit are handled here, and the stiffness
 * slider only shows a band. The constructor needs its order: CreateControls, then ConnectSignals,
 * then FormCreate, which reads the drive, places every slider with its signals blocked, then runs
 * each handler once so the drive gets the values as the sliders hold them. Undo reuses
 * FillControls with signals live, so only sliders that actually move write again.
 */
#include "config/Frmhpidtuning.h"

#include "comm/Thmodcomm.h"
#include "comm/WriteValue.h"
#include "config/DigitsOnlyEdit.h"
#include "config/GainChain.h"
#include "config/SelectionSlider.h"
#include "windowkit/AccessibleNames.h"
#include "windowkit/ChangeSteps.h"
#include "windowkit/EditCommit.h"
#include "windowkit/NamedWidget.h"
#include "windowkit/NotCommandable.h"
#include "windowkit/PagesAndTimers.h"
#include "windowkit/WriteBurst.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <vector>

using namespace PidTuning;

namespace {

// The width a gain column's edit gets; the maximum error and auto-tuning edits pass their own
// widths.
constexpr int EditWidth = 58;
constexpr int TickDivisions = 8;

QLineEdit* NewEdit(const char* name, int width = EditWidth)
{
    auto* edit = NewNamed<QLineEdit>(name);
    edit->setFixedWidth(width);
    return edit;
}

void ShowTicks(TSelectionSlider* slider)
{
    slider->setTickPosition(QSlider::TicksBelow);
    // The interval is an eighth of the range and at least 1: a -1000..0 slider gets a tick every
    // 125, a -5..0 slider one at every position. It reads the range, so it must run after the
    // range is set.
    slider->setTickInterval(std::max(1, (slider->maximum() - slider->minimum()) / TickDivisions));
}

// The position that shows a register's value: negated for a gain slider,
// held inside the slider's range.
int PositionOf(std::int64_t value, const TSelectionSlider* slider)
{
    // The clamp works on 64-bit values before narrowing, so a register value beyond int's range
    // lands on the slider's end instead of wrapping: -5000 on a -1000..0 slider gives -1000, 300
    // gives 0.
    return static_cast<int>(std::clamp<std::int64_t>(value, slider->minimum(), slider->maximum()));
}

}  // namespace

TfrmPIDTuning::TfrmPIDTuning(IToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmPIDTuning"), parent), sliderWrites(new TWriteBurst(this))
{
    // Controls are built before any signal is connected here, so the page builders' own setValue
    // calls run no handler and write nothing.
    CreateControls();
    ConnectSignals();
    if (IsClosed())
        return;
    FormCreate();
}

TfrmPIDTuning::~TfrmPIDTuning() = default;

// ---- Layout ---------------------------------------------------------------------

void TfrmPIDTuning::CreateControls()
{
    setWindowTitle(QStringLiteral("PID Regulators Tuning"));
    resize(ClientSize);

    btnUndo = NewNamed<QPushButton>("btnUndo", QStringLiteral("Undo"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUndo);
    // All four pages, and with them every gain column and its chain, exist once this returns,
    // which ConnectSignals relies on when it walks `chains`.
    PageControl1 = LayOutPages(this,
                               {
                                   {CreateManualTuningPage(), QStringLiteral("Manual Tuning")},
                                   {CreateAdditionalPage(), QStringLiteral("Additional Parameters")},
                                   {CreateAutoTuningPage(), QStringLiteral("Auto Tuning")},
                                   {CreateCurrentPage(), QStringLiteral("Current Reg.")},
                               },
                               0, buttons);
}

QWidget* TfrmPIDTuning::GainColumn(const char* sliderName)
{
    // The slider's name picks its GainSlider entry, which gives the edit's name, the caption and,
    // through its place in GainSliders, the chain's slot.
    const GainSlider* gain = FindGainSlider(QString::fromLatin1(sliderName));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(2, 2, 2, 2);
    TSelectionSlider* slider = NewNamed<TSelectionSlider>(gain->slider, Qt::Vertical);
    QLineEdit* edit = NewEdit(gain->edit);
    // An empty label leaves the column without a caption and the edit without an accessible name.
    if (*gain->label != '\0') {
        auto* caption = new QLabel(QString::fromLatin1(gain->label));
        SetBuddy(caption, slider);
        edit->setAccessibleName(caption->text());
        layout->addWidget(caption, 0, Qt::AlignHCenter);
    }
    layout->addWidget(slider, 1, Qt::AlignHCenter);
    layout->addWidget(edit, 0, Qt::AlignHCenter);

    // The entry's offset in GainSliders is its slot: GainSliders[3] fills chains[3], so `chains`
    // follows the table's order, not the pages' order.
    const auto index = static_cast<std::size_t>(gain - GainSliders.data());
    // The chain's constructor gives the slider its gain range and connects valueChanged to
    // SliderChanged; its writes go through WriteGain, so each one also touches the write burst.
    chains[index] = new TGainChain(
        *gain, slider, edit, [this](std::uint16_t reg, std::uint32_t raw) { return WriteGain(reg, raw); }, this);
    // Only after the chain exists does the slider have its gain range, which the tick interval is
    // computed from.
    ShowTicks(slider);
    return column;
}

QWidget* TfrmPIDTuning::CreateManualTuningPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsManualTuning"));
    const auto groupOf = [this](const char* name, const QString& title, std::initializer_list<const char*> sliders) {
        QGroupBox* group = NewNamed<QGroupBox>(name, title);
        auto* layout = new QHBoxLayout(group);
        for (const char* slider : sliders)
            layout->addWidget(GainColumn(slider));
        return group;
    };
    auto* layout = new QHBoxLayout(page);
    // The stretch factors 3, 3 and 2 match the number of sliders in each group.
    layout->addWidget(groupOf("gbPosReg", QStringLiteral("Position Regulator"), {"tbPosKp", "tbPosKi", "tbPosKd"}), 3);
    layout->addWidget(groupOf("gbVelReg", QStringLiteral("Speed Regulator"), {"tbVelKp", "tbVelKi", "tbVelKd"}), 3);
    layout->addWidget(groupOf("gbFeedForward", QStringLiteral("Feed Forward"), {"tbVff", "tbAff"}), 2);
    return page;
}

QWidget* TfrmPIDTuning::CreateAdditionalPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsAdditional"));

    QGroupBox* inertia = NewNamed<QGroupBox>("gbInertia", QStringLiteral("Inertia Ratio"));
    auto* inertiaLayout = new QVBoxLayout(inertia);
    inertiaLayout->addWidget(GainColumn("tbInertia"));

    QGroupBox* maxError = NewNamed<QGroupBox>("gbMaxError", QStringLiteral("Max Following Error"));
    edMaxError = NewEdit("edMaxError", 100);
    // DefaultMaxError shows until FillControls puts the drive's value in.
    edMaxError->setText(QString::number(DefaultMaxError));
    edMaxError->setAlignment(Qt::AlignRight);
    AcceptDigitsOnly(edMaxError);
    auto* maxErrorLayout = new QHBoxLayout(maxError);
    maxErrorLayout->addWidget(edMaxError);
    maxErrorLayout->addWidget(new QLabel(QStringLiteral("[Enc. Pulses]")));
    maxErrorLayout->addStretch();

    QGroupBox* ripple = NewNamed<QGroupBox>("gbTorqueRipple", QStringLiteral("Motor torque ripple compensation"));
    auto* rippleLayout = new QGridLayout(ripple);
    for (std::size_t i = 0; i < RippleSliders.size(); ++i) {
        const RippleSlider& r = RippleSliders[i];
        TSelectionSlider* slider = NewNamed<TSelectionSlider>(r.slider, Qt::Horizontal);
        slider->setRange(r.min, r.max);
        slider->setPageStep(r.pageStep);
        // Range, page step and start come from the RippleSliders table; setting the start here,
        // before ConnectSignals, writes nothing.
        slider->setValue(r.start);
        ShowTicks(slider);
        auto* caption = new QLabel(QString::fromLatin1(r.caption));
        SetBuddy(caption, slider);
        auto* value = new QLabel(RippleText(r, 0));
        value->setObjectName(QString::fromLatin1(r.valueLabel));
        value->setMinimumWidth(48);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int row = static_cast<int>(i);
        rippleLayout->addWidget(caption, row, 0);
        rippleLayout->addWidget(slider, row, 1);
        rippleLayout->addWidget(value, row, 2);
        // Slot i pairs with RippleSliders[i]; tbTCompChange and FillControls index both arrays the
        // same way.
        rippleSliders[i] = slider;
        rippleLabels[i] = value;
    }
    rippleLayout->setColumnStretch(1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(maxError);
    right->addWidget(ripple);
    right->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(inertia);
    layout->addLayout(right, 1);
    return page;
}

QWidget* TfrmPIDTuning::CreateAutoTuningPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsAutoTuning"));

    auto* start = NewNamed<QPushButton>("btnAtStart", QStringLiteral("Start"));
    ShowAsNotCommandable(start);
    auto* stop = NewNamed<QPushButton>("btnAtStop", QStringLiteral("Stop"));
    auto* startStop = new QHBoxLayout;
    startStop->addWidget(start);
    startStop->addWidget(stop);
    auto* limits = new QFormLayout;
    const auto addEdit = [&limits](const char* name, const QString& label) {
        QLineEdit* edit = NewEdit(name, 70);
        auto* caption = new QLabel(label);
        SetBuddy(caption, edit);
        limits->addRow(caption, edit);
    };
    addEdit("edAtPosDist", QStringLiteral("Max CW Revs"));
    addEdit("edAtNegDist", QStringLiteral("Max CCW Revs"));
    addEdit("edAtVel", QStringLiteral("Speed (RPM)"));
    auto* left = new QVBoxLayout;
    left->addLayout(startStop);
    left->addLayout(limits);
    left->addStretch();

    QGroupBox* stiffness = NewNamed<QGroupBox>("gbStiffness", QStringLiteral("Stiffness"));
    tbAtStiffness = NewNamed<TSelectionSlider>(Stiffness.slider, Qt::Vertical);
    // The stiffness slider gets the gain-style setup but no chain, so moving it runs only
    // tbAtStiffnessChange.
    SetUpGainSlider(tbAtStiffness, Stiffness.min, Stiffness.lineStep, Stiffness.pageStep);
    ShowTicks(tbAtStiffness);
    auto* stiffnessLayout = new QVBoxLayout(stiffness);
    stiffnessLayout->addWidget(new QLabel(QStringLiteral("Rigid")), 0, Qt::AlignHCenter);
    stiffnessLayout->addWidget(tbAtStiffness, 1, Qt::AlignHCenter);
    stiffnessLayout->addWidget(new QLabel(QStringLiteral("Soft")), 0, Qt::AlignHCenter);

    QGroupBox* calculated = NewNamed<QGroupBox>("gbCalculated", QStringLiteral("Calculated values"));
    auto* results = new QFormLayout(calculated);
    const std::pair<const char*, const char*> resultEdits[] = {
        {"edCalcPosKp", "POS Kp"}, {"edCalcVff", "Vff"},      {"edCalcAff", "Aff"},
        {"edCalcSpdKp", "SPD Kp"}, {"edCalcSpdKi", "SPD Ki"}, {"edCalcSpdKd", "SPD Kd"},
    };
    for (const auto& [name, label] : resultEdits) {
        QLineEdit* edit = NewEdit(name, 70);
        // The calculated values are read-only and disabled, like the Use button below; nothing in
        // this file enables them.
        edit->setReadOnly(true);
        edit->setEnabled(false);
        auto* caption = new QLabel(QString::fromLatin1(label));
        SetBuddy(caption, edit);
        results->addRow(caption, edit);
    }
    auto* use = NewNamed<QPushButton>("btnAtUseValues", QStringLiteral("Use This Values"));
    use->setEnabled(false);
    results->addRow(use);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left);
    layout->addWidget(stiffness);
    layout->addWidget(calculated);
    return page;
}

QWidget* TfrmPIDTuning::CreateCurrentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("tsCurrentReg"));
    QGroupBox* current = NewNamed<QGroupBox>("gbCurrReg", QStringLiteral("Current Regulator Tuning"));
    auto* currentLayout = new QHBoxLayout(current);
    currentLayout->addWidget(GainColumn("tbCurrKp"));
    currentLayout->addWidget(GainColumn("tbCurrKi"));
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(current);
    layout->addStretch();
    return page;
}

void TfrmPIDTuning::ConnectSignals()
{
    connect(btnUndo, &QPushButton::clicked, this, &TfrmPIDTuning::btnUndoClick);
    connect(tbAtStiffness, &QSlider::valueChanged, this, &TfrmPIDTuning::tbAtStiffnessChange);
    for (std::size_t i = 0; i < rippleSliders.size(); ++i)
        connect(rippleSliders[i], &QSlider::valueChanged, this, [this, i] { tbTCompChange(static_cast<int>(i)); });
    // Every slot of `chains` is dereferenced, so each must have been filled by a GainColumn call
    // by now.
    for (TGainChain* chain : chains)
        WireNumericEdit(chain->Edit(), [chain] { chain->ApplyEdit(); });
    WireNumericEdit(edMaxError, [this] { edMaxErrorKeyPress(); });
}

// ---- Opening --------------------------------------------------------------------

void TfrmPIDTuning::FormCreate()
{
    // No transfer batch here: the opening runs on the GUI thread without
    // serving events, so the Monitor poll, whose every read is handed to the
    // GUI thread, cannot start a read between its transfers anyway.
    TThModComm& comm = *Comm();
    // A failed group read closes the window before any value is taken, so openingValues is never
    // filled from a partial read.
    for (const int group : OpeningGroups) {
        if (!comm.ReadGroup(group)) {
            CloseWindow();
            return;
        }
    }
    // GetValue's result is not checked; each register starts from 0 in `value`.
    openingValues = ReadOpeningValues([&comm](std::uint16_t reg) {
        std::int32_t value = 0;
        comm.GetValue(reg, value);
        return value;
    });

    // The sliders take their places quietly: each gain handler runs once
    // below, in its order, whether or not its slider moved.
    {
        // One blocker per slider in the window; all of them release together at the end of this
        // block, after FillControls.
        std::vector<QSignalBlocker> quiet;
        for (TSelectionSlider* slider : findChildren<TSelectionSlider*>())
            quiet.emplace_back(slider);
        // With the sliders' signals blocked, the placements made in FillControls send nothing to
        // the drive.
        FillControls();
    }
    // A gain chain's SliderChanged writes the gain as its slider holds it, so a drive value the
    // slider had to clamp is replaced in the drive by the slider's end.
    for (const char* slider : OpeningHandlerOrder) {
        RunGainHandler(slider);
        // A refused write can end with the window closed; no later handler may run then.
        if (IsClosed())
            return;
    }
    for (std::size_t i = 0; i < rippleSliders.size(); ++i) {
        // A ripple slider still at its table start sends nothing; any other writes its position
        // once.
        if (rippleSliders[i]->value() != RippleSliders[i].start)
            tbTCompChange(static_cast<int>(i));
    }
    // Writes the maximum error that FillControls put in the edit, after it has been scanned.
    edMaxErrorKeyPress();
}

void TfrmPIDTuning::RunGainHandler(const char* sliderName)
{
    // Stiffness has no entry in GainSliders and no chain, so it is matched by name first.
    if (QLatin1String(sliderName) == QLatin1String(Stiffness.slider)) {
        tbAtStiffnessChange();
        return;
    }
    const GainSlider* gain = FindGainSlider(QString::fromLatin1(sliderName));
    // Same slot arithmetic as in GainColumn: the entry's offset in GainSliders picks its chain.
    chains[static_cast<std::size_t>(gain - GainSliders.data())]->SliderChanged();
}

void TfrmPIDTuning::FillControls()
{
    // A slider that moves writes its value; a refused write shows a box, and
    // the window may be gone when the box closes.
    const QPointer<TfrmPIDTuning> alive(this);
    // `place` returns false once the window has gone or closed, which stops every remaining
    // placement.
    const auto place = [this, &alive](TSelectionSlider* slider, std::uint16_t reg, bool negated) {
        if (alive.isNull() || IsClosed())
            return false;
        const std::int64_t value = *openingValues.Field(reg);
        // Gain positions are the negated raw value: a gain of raw 250 sits at -250 on its min..0
        // slider. Ripple values go in unchanged.
        slider->setValue(PositionOf(negated ? -value : value, slider));
        return !alive.isNull();
    };
    // The current gains come last, after the ripple compensation.
    for (TGainChain* chain : chains) {
        // This first pass takes only the single-register gains; chains with a second register wait
        // for the last loop.
        if (chain->Gain().reg2 == 0 && !place(chain->Slider(), chain->Gain().reg, true))
            return;
    }
    if (!place(tbAtStiffness, Stiffness.reg, true))
        return;
    // Setting the text writes nothing; on opening, FormCreate writes it afterwards through
    // edMaxErrorKeyPress.
    edMaxError->setText(QString::number(openingValues.maxError));
    for (std::size_t i = 0; i < rippleSliders.size(); ++i) {
        if (!place(rippleSliders[i], RippleSliders[i].reg, false))
            return;
    }
    // Gains with a second register are placed last, after the ripple sliders, so on Undo their
    // writes come after the ripple writes.
    for (TGainChain* chain : chains) {
        if (chain->Gain().reg2 != 0 && !place(chain->Slider(), chain->Gain().reg, true))
            return;
    }
}

// ---- Handlers -------------------------------------------------------------------

bool TfrmPIDTuning::WriteGain(std::uint16_t reg, std::uint32_t raw)
{
    // Every chain's gain writes pass through here, so each one touches the burst before WriteValue
    // runs; the result goes back to the chain, which shows the message for a refused write.
    sliderWrites->Touch(Comm());
    return WriteValue(*Comm(), reg, raw);
}

void TfrmPIDTuning::tbAtStiffnessChange()
{
    // Shown only: the autotune stiffness is not written from here.
    const Band band = BandFromZero(tbAtStiffness->value());
    tbAtStiffness->SetSelection(band.start, band.end);
}

void TfrmPIDTuning::tbTCompChange(int index)
{
    const auto i = static_cast<std::size_t>(index);
    const RippleSlider& ripple = RippleSliders[i];
    TSelectionSlider* slider = rippleSliders[i];
    const int position = slider->value();
    // Only ripple entries flagged `band` draw a selection; the others show just their value label.
    if (ripple.band) {
        const Band band = BandFromZero(position);
        slider->SetSelection(band.start, band.end);
    }
    rippleLabels[i]->setText(RippleText(ripple, position));
    // The slider stays where the user put it whether or not the drive took it.
    sliderWrites->Touch(Comm());
    // WriteValue's result is dropped: a refused ripple write gets no message and the slider is not
    // moved back.
    WriteValue(*Comm(), ripple.reg, position);
}

void TfrmPIDTuning::edMaxErrorKeyPress()
{
    const MaxErrorInput input = ScanMaxError(edMaxError->text());
    // The text is replaced only when the scan changed it, so a text already in its shown form is
    // left alone.
    if (edMaxError->text() != input.shownText)
        edMaxError->setText(input.shownText);
    const QPointer<TfrmPIDTuning> alive(this);
    // WriteOrTell may show a box and run the event loop; MarkApplied runs only when the write
    // succeeded and the window still exists.
    if (WriteOrTell(*this, *Comm(), RegMaxPositionError, input.value) && !alive.isNull())
        MarkApplied(edMaxError);
}

void TfrmPIDTuning::btnUndoClick()
{
    // Signals are live here, so each slider that FillControls moves writes its opening value
    // again; a slider already at that position writes nothing.
    if (AskUndo(*this) == UndoAnswer::Undo)
        FillControls();
}
