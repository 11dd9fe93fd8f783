/*
 * Drives the fast scope window from Start to Stop. Start checks the chosen registers and the
 * trigger settings, then plans the sample runs and builds fresh traces and a decoder. It hands a
 * TFastSampleStream to the online communication object, which fills the stream while the run
 * lasts. Every 50 ms the drain timer takes the samples gathered so far, decodes them into the
 * traces and redraws the plot. It also logs the GUI's cost per sample. Stop, closing the window, a
 * held trigger capture and a link the stream reports as ended all go through StopSampling, which
 * lets go of the stream and the communication object.
 */
#include "monitor/Frmhfastscope.h"

#include "comm/Thmodcomm.h"
#include "core/DecimalText.h"
#include "monitor/ChartExport.h"
#include "monitor/ScopePlot.h"
#include "params/LiveValuesMetadata.h"
#include "windowkit/AccessibleNames.h"
#include "windowkit/NamedWidget.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace {

// StopSampling shows this in two cases: when StartSampling refuses the stream, and when a drain
// finds the stream ended with SamplingEnd::LinkEnded.
const QString LinkLostText = QStringLiteral("Link lost: FastScope stopped.");
constexpr std::uint32_t DefaultRegister = RegEncoderVelocity;

// Falls back to the register's decimal number when the register map has no descriptor for it.
QString RegisterName(std::uint32_t reg)
{
    const RegisterDescriptor* descriptor = RegisterMap::Find(reg);
    return descriptor != nullptr ? QString::fromLatin1(descriptor->Name) : QString::number(reg);
}

// Armed reads differently before and after the first capture, because a Normal sweep re-arms after
// each one. A value outside the four states gives empty text.
QString StateText(const TScopeTraces& traces)
{
    switch (traces.State()) {
    case ScopeState::Rolling:
        return QStringLiteral("Rolling");
    case ScopeState::Filling:
        return QStringLiteral("Filling the pre-trigger window");
    case ScopeState::Armed:
        return traces.Captures() == 0 ? QStringLiteral("Waiting for trigger")
                                      : QStringLiteral("Captured %1, waiting for trigger").arg(traces.Captures());
    case ScopeState::Held:
        return QStringLiteral("Captured");
    }
    return {};
}

}  // namespace

// Only builds the controls; nothing is sampled until Start is pressed.
TfrmFastScope::TfrmFastScope(IToolWindowHost& host, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmFastScope"), parent)
{
    setWindowTitle(QStringLiteral("FastScope"));
    CreateControls();
}

// If a run is still going when the window is destroyed, this stops the communication object's
// sampling before the members holding the stream go away.
TfrmFastScope::~TfrmFastScope()
{
    if (samplingComm)
        samplingComm->StopSampling();
}

// The settings column sits on the left. The plot takes the extra space on the right, with the
// sample count and the state under it.
void TfrmFastScope::CreateControls()
{
    resize(900, 560);
    chFastScope = new TScopePlot;
    lbSamples = NewNamed<QLabel>("lbSamples", QStringLiteral("0"));
    lbState = NewNamed<QLabel>("lbState", QStringLiteral("Stopped"));

    auto* layout = new QHBoxLayout(this);
    auto* right = new QVBoxLayout;
    right->addWidget(chFastScope, 1);
    auto* status = new QHBoxLayout;
    auto* samplesLabel = new QLabel(QStringLiteral("Samples"));
    SetBuddy(samplesLabel, lbSamples);
    status->addWidget(samplesLabel);
    status->addWidget(lbSamples);
    status->addSpacing(20);
    status->addWidget(lbState, 1);
    right->addLayout(status);
    layout->addWidget(CreateSettings());
    layout->addLayout(right, 1);

    // The timer is created stopped. Only a successful Start runs it, and StopSampling halts it
    // again.
    tmrDrain = new QTimer(this);
    tmrDrain->setObjectName(QStringLiteral("tmrDrain"));
    tmrDrain->setInterval(DrainIntervalMs);
    connect(tmrDrain, &QTimer::timeout, this, &TfrmFastScope::tmrDrainTimer);
    connect(btnStart, &QPushButton::clicked, this, &TfrmFastScope::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmFastScope::btnStopClick);
    connect(btnSavePicture, &QPushButton::clicked, this, &TfrmFastScope::btnSavePictureClick);
    connect(btnSaveData, &QPushButton::clicked, this, &TfrmFastScope::btnSaveDataClick);
    btnStop->setEnabled(false);
}

QWidget* TfrmFastScope::CreateSettings()
{
    auto* settings = new QWidget;
    auto* column = new QVBoxLayout(settings);
    column->setContentsMargins(0, 0, 0, 0);
    // Each call adds a titled group box under the previous ones in the settings column and returns
    // that box's grid.
    const auto grid = [&](const QString& title) {
        auto* box = new QGroupBox(title);
        column->addWidget(box);
        return new QGridLayout(box);
    };
    // Appends a caption and its input as the next row of the grid, with the caption tied to the
    // input through SetBuddy.
    const auto addRow = [](QGridLayout* g, const QString& caption, QWidget* input) {
        const int row = g->rowCount();
        auto* label = new QLabel(caption);
        SetBuddy(label, input);
        g->addWidget(label, row, 0);
        g->addWidget(input, row, 1);
    };

    QGridLayout* chosen = grid(QStringLiteral("Registers"));
    const std::vector<std::uint32_t> offered = MonitorValueRegisters();
    // One box per sampled register slot. Item data 0 stands for "(none)", and ChosenRegisters
    // skips it.
    for (std::size_t i = 0; i < cbRegister.size(); ++i) {
        QComboBox* box = NewNamed<QComboBox>(QStringLiteral("cbRegister%1").arg(i + 1).toLatin1().constData());
        box->addItem(QStringLiteral("(none)"), 0U);
        for (std::uint32_t reg : offered)
            box->addItem(RegisterName(reg), reg);
        cbRegister[i] = box;
        addRow(chosen, QStringLiteral("Register %1").arg(i + 1), box);
    }
    // If the default register is not among MonitorValueRegisters, findData gives -1. The box then
    // has no current item, its data converts to 0, and the slot counts as none.
    cbRegister[0]->setCurrentIndex(cbRegister[0]->findData(DefaultRegister));

    QGridLayout* sweep = grid(QStringLiteral("Sweep"));
    cbMode = NewNamed<QComboBox>("cbMode");
    cbMode->addItems({QStringLiteral("Roll"), QStringLiteral("Trigger")});
    addRow(sweep, QStringLiteral("Mode"), cbMode);
    sbWindow = NewNamed<QSpinBox>("sbWindow");
    sbWindow->setRange(20, 10000);
    sbWindow->setValue(DefaultWindowMs);
    sbWindow->setSuffix(QStringLiteral(" ms"));
    addRow(sweep, QStringLiteral("Time window"), sbWindow);

    QGridLayout* trigger = grid(QStringLiteral("Trigger"));
    cbTriggerSource = NewNamed<QComboBox>("cbTriggerSource");
    // The trigger source lists slots, not registers. Start turns index i into cbRegister[i]'s
    // register and then into that register's trace index.
    for (std::size_t i = 0; i < cbRegister.size(); ++i)
        cbTriggerSource->addItem(QStringLiteral("Register %1").arg(i + 1));
    addRow(trigger, QStringLiteral("Source"), cbTriggerSource);
    edTriggerLevel = NewNamed<QLineEdit>("edTriggerLevel", QStringLiteral("0"));
    addRow(trigger, QStringLiteral("Level"), edTriggerLevel);
    cbTriggerEdge = NewNamed<QComboBox>("cbTriggerEdge");
    // btnStartClick casts the index to TriggerEdge, so the item order has to follow that enum.
    cbTriggerEdge->addItems({QStringLiteral("Rising"), QStringLiteral("Falling"), QStringLiteral("Either")});
    addRow(trigger, QStringLiteral("Edge"), cbTriggerEdge);
    sbPreTrigger = NewNamed<QSpinBox>("sbPreTrigger");
    sbPreTrigger->setRange(0, 90);
    sbPreTrigger->setValue(20);
    sbPreTrigger->setSuffix(QStringLiteral(" %"));
    addRow(trigger, QStringLiteral("Pre-trigger"), sbPreTrigger);
    cbSweep = NewNamed<QComboBox>("cbSweep");
    // The index is cast to TriggerSweep in btnStartClick, so the items must stay in that enum's
    // order.
    cbSweep->addItems({QStringLiteral("Single"), QStringLiteral("Normal")});
    addRow(trigger, QStringLiteral("Capture"), cbSweep);

    btnStart = NewNamed<QPushButton>("btnStart", QStringLiteral("Start"));
    btnStop = NewNamed<QPushButton>("btnStop", QStringLiteral("Stop"));
    btnSavePicture = NewNamed<QPushButton>("btnSavePicture", QStringLiteral("Save Picture..."));
    btnSaveData = NewNamed<QPushButton>("btnSaveData", QStringLiteral("Save Data..."));
    auto* runButtons = new QHBoxLayout;
    runButtons->addWidget(btnStart);
    runButtons->addWidget(btnStop);
    column->addLayout(runButtons);
    auto* saveButtons = new QHBoxLayout;
    saveButtons->addWidget(btnSavePicture);
    saveButtons->addWidget(btnSaveData);
    column->addLayout(saveButtons);
    column->addStretch(1);
    return settings;
}

// Keeps slot order and drops "(none)" and repeats. For example, slots holding A, none, A, B give
// [A, B]. A trace's index is therefore its position in this list, not its slot number.
std::vector<std::uint32_t> TfrmFastScope::ChosenRegisters() const
{
    std::vector<std::uint32_t> chosen;
    for (QComboBox* box : cbRegister) {
        const std::uint32_t reg = box->currentData().toUInt();
        if (reg != 0 && std::find(chosen.begin(), chosen.end(), reg) == chosen.end())
            chosen.push_back(reg);
    }
    return chosen;
}

void TfrmFastScope::btnStartClick()
{
    // A second Start while a stream exists is ignored. Every refusal below only sets lbState and
    // leaves the last run's traces in place.
    if (stream)
        return;
    const std::shared_ptr<TThModComm> comm = OnlineComm();
    if (!comm) {
        lbState->setText(QStringLiteral("Not online."));
        return;
    }
    const std::vector<std::uint32_t> chosen = ChosenRegisters();
    if (chosen.empty()) {
        lbState->setText(QStringLiteral("Choose a register."));
        return;
    }
    TriggerSettings trigger;
    if (cbMode->currentIndex() == 1) {
        // Turns the chosen slot into its register, then into that register's position in the
        // deduplicated list. For example, with slots A, none, A, source slot 3 gives channel 0.
        const std::uint32_t source = cbRegister[static_cast<std::size_t>(cbTriggerSource->currentIndex())]->currentData().toUInt();
        const auto at = std::find(chosen.begin(), chosen.end(), source);
        const std::optional<double> level = ParseDecimal(edTriggerLevel->text());
        if (source == 0 || at == chosen.end() || !level) {
            lbState->setText(source == 0 ? QStringLiteral("The trigger's register is not chosen.")
                                         : QStringLiteral("The trigger level is not a number."));
            return;
        }
        trigger.channel = static_cast<std::size_t>(at - chosen.begin());
        trigger.level = *level;
        trigger.edge = static_cast<TriggerEdge>(cbTriggerEdge->currentIndex());
        trigger.preTriggerPercent = sbPreTrigger->value();
        trigger.sweep = static_cast<TriggerSweep>(cbSweep->currentIndex());
    }

    // The previous run's state is replaced only once every check has passed.
    registers = chosen;
    traceNames.clear();
    for (std::uint32_t reg : registers)
        traceNames << RecordingColumnName(reg);
    // The decoder and the stream are built from the same planned runs.
    const std::vector<SampleRun> runs = PlanSampleRuns(registers, *comm);
    traces = std::make_unique<TScopeTraces>(registers.size(), sbWindow->value());
    if (cbMode->currentIndex() == 1)
        traces->Trigger(trigger);
    else
        traces->Roll();
    decoder = std::make_unique<TSampleDecoder>(registers, runs);
    samples = 0;
    guiMicrosPerSample.clear();
    batch.clear();
    stream = std::make_shared<TFastSampleStream>(runs);
    // started is the steady-clock origin Feed uses to time the samples; startedAt is the
    // wall-clock time saved with the data.
    started = FastSample::Clock::now();
    startedAt = QDateTime::currentDateTime();
    // Set before StartSampling, so that StopSampling on a refused start still calls StopSampling
    // on this communication object.
    samplingComm = comm;
    if (!comm->StartSampling(stream)) {
        StopSampling(LinkLostText);
        return;
    }
    btnStart->setEnabled(false);
    btnStop->setEnabled(true);
    tmrDrain->start();
    ShowState();
}

void TfrmFastScope::btnStopClick()
{
    StopSampling(QStringLiteral("Stopped"));
}

void TfrmFastScope::StopSampling(const QString& why)
{
    // The traces and the decoder are kept, so the plot and Save Data still show the run after it
    // stops.
    if (samplingComm)
        samplingComm->StopSampling();
    samplingComm.reset();
    stream.reset();
    tmrDrain->stop();
    btnStart->setEnabled(true);
    btnStop->setEnabled(false);
    lbState->setText(why);
}

// Each tick empties the reused batch and takes everything the stream has gathered since the last
// drain.
void TfrmFastScope::tmrDrainTimer()
{
    if (!stream)
        return;
    QElapsedTimer spent;
    spent.start();
    batch.clear();
    stream->TakeInto(batch);
    if (!batch.empty()) {
        // The count adds what Feed returns, not the batch size.
        samples += decoder->Feed(batch, started, *traces);
        chFastScope->Show(traces->Shown(), traceNames, traces->WindowMs(), traces->TriggerAtMs());
        // Drawn here, once a batch, so the batch's cost is all in one place.
        chFastScope->repaint();
        lbSamples->setText(QString::number(samples));
        ShowState();
        // This bounds the log. At 100000 entries, the oldest 50000 are dropped before the new cost
        // is added.
        if (guiMicrosPerSample.size() >= MaxCostsKept)
            guiMicrosPerSample.erase(guiMicrosPerSample.begin(), guiMicrosPerSample.begin() + MaxCostsKept / 2);
        // Microseconds per sample for this batch. For example, 2,000,000 ns spent on 400 samples
        // gives 2000 / 400 = 5 µs. The time covers decoding, drawing and the label updates.
        guiMicrosPerSample.push_back(static_cast<double>(spent.nsecsElapsed()) / 1000.0 /
                                     static_cast<double>(batch.size()));
    }
    // Checked after the batch is fed, so a capture completed in this batch is drawn before
    // sampling stops. The state text then becomes the reason shown.
    if (traces->State() == ScopeState::Held)
        StopSampling(StateText(*traces));
    else if (stream->Ended() == SamplingEnd::LinkEnded)
        StopSampling(LinkLostText);
}

void TfrmFastScope::ShowState()
{
    // Does nothing before the first run.
    if (traces)
        lbState->setText(StateText(*traces));
}

void TfrmFastScope::btnSavePictureClick()
{
    SaveChartPicture(*chFastScope);
}

void TfrmFastScope::btnSaveDataClick()
{
    // Nothing to save until a run has built traces. Only the window currently shown is written.
    if (!traces)
        return;
    // Uses the communication object of the run in progress, otherwise the window's current one.
    RecordingMetadata metadata = LiveValuesMetadata(samplingComm ? samplingComm.get() : Comm().get(), 0);
    metadata.startTime = startedAt;
    metadata.intervalText = QStringLiteral("Every sample");  // the scope's own reads, not the Monitor poll
    SaveChartData(ScopeTracesCsv(metadata, registers, traces->Shown()));
}

void TfrmFastScope::closeEvent(QCloseEvent* event)
{
    // Closing during a run stops it first, so the stream is released and the drain timer halted.
    if (stream)
        StopSampling(QStringLiteral("Stopped"));
    TToolWindow::closeEvent(event);
}
