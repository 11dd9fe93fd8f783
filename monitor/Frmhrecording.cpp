/*
 * Runs the window that starts and stops a shared live-values recording and shows its progress.
 * Start asks for a CSV path and passes it to the recording with metadata built from the current
 * link and the chosen interval. Stop ends it. A 250 ms timer calls tmrDisplayTimer, which reports
 * any pending write error and refreshes the buttons and labels from the recording. Start and Stop
 * also call it directly, so the window reacts without waiting for the next tick.
 */
#include "monitor/Frmhrecording.h"

#include "comm/SerialPorts.h"
#include "comm/Thmodcomm.h"
#include "core/UserPrompts.h"
#include "params/LiveRecording.h"
#include "windowkit/AccessibleNames.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

namespace {

// Each value label gets an object name so it can be found by name, and selectable text so its
// value can be copied.
QLabel* NewValueLabel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Shows the port number, followed by the device name in parentheses when SerialPortDevice returns
// one. For example, port 3 with device text "X" gives "3 (X)", and with empty device text just
// "3".
QString PortText(const TThModComm& comm)
{
    const int port = comm.PortNumber();
    const QString device = QString::fromStdString(SerialPortDevice(port));
    return device.isEmpty() ? QString::number(port) : QStringLiteral("%1 (%2)").arg(port).arg(device);
}

}  // namespace

// Only a non-empty message is shown. Taking it out of the recording stops later timer ticks from
// showing the same error again.
void ReportRecordingError(TLiveRecording& recording)
{
    const QString message = recording.TakeError();
    if (!message.isEmpty())
        ShowErrorMessage(message);
}

RecordingMetadata LiveValuesMetadata(const TThModComm* comm, int intervalMs)
{
    RecordingMetadata metadata;
    metadata.toolVersion = QCoreApplication::applicationVersion();
    // Without a connection, the port stays at its default value.
    if (comm != nullptr)
        metadata.port = PortText(*comm);
    metadata.startTime = QDateTime::currentDateTime();
    metadata.intervalMs = intervalMs;
    return metadata;
}

TfrmRecording::TfrmRecording(IToolWindowHost& host, std::shared_ptr<TLiveRecording> recording, QWidget* parent)
    : TToolWindow(host, QStringLiteral("frmRecording"), parent), recording(std::move(recording))
{
    setWindowTitle(QStringLiteral("Recording"));
    CreateControls();
    // A window that is already closed after building its controls skips the first refresh and
    // never starts its timer.
    if (IsClosed())
        return;
    // Fills the labels and button states at once, instead of 250 ms later at the first tick.
    tmrDisplayTimer();
    tmrDisplay->start();
    // The keyboard starts at "Start", the window's first step.
    btnStart->setFocus();
}

TfrmRecording::~TfrmRecording() = default;

void TfrmRecording::CreateControls()
{
    resize(420, 190);
    lbFile = NewValueLabel("lbFile");
    lbFile->setWordWrap(true);
    lbFile->setMinimumWidth(300);
    cbInterval = new QComboBox;
    cbInterval->setObjectName(QStringLiteral("cbInterval"));
    // Each item stores its interval in ms as item data, and btnStartClick reads it back through
    // currentData.
    for (int interval : RecordingIntervalsMs)
        cbInterval->addItem(RecordingIntervalText(interval), interval);
    btnStart = new QPushButton(QStringLiteral("Start"));
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStop = new QPushButton(QStringLiteral("Stop"));
    btnStop->setObjectName(QStringLiteral("btnStop"));
    lbElapsed = NewValueLabel("lbElapsed");
    lbRows = NewValueLabel("lbRows");
    lbFileSize = NewValueLabel("lbFileSize");

    auto* layout = new QGridLayout(this);
    int row = 0;
    // Puts the caption in column 0 and the value across columns 1 and 2, then advances the row.
    // After the five rows, the buttons land on row 5.
    const auto addRow = [&](const QString& caption, QWidget* value) {
        auto* label = new QLabel(caption);
        SetBuddy(label, value);
        layout->addWidget(label, row, 0);
        layout->addWidget(value, row, 1, 1, 2);
        ++row;
    };
    addRow(QStringLiteral("File"), lbFile);
    addRow(QStringLiteral("Interval"), cbInterval);
    addRow(QStringLiteral("Elapsed"), lbElapsed);
    addRow(QStringLiteral("Rows"), lbRows);
    addRow(QStringLiteral("File size"), lbFileSize);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    layout->addLayout(buttons, row, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    tmrDisplay = new QTimer(this);
    tmrDisplay->setObjectName(QStringLiteral("tmrDisplay"));
    tmrDisplay->setInterval(DisplayIntervalMs);
    connect(tmrDisplay, &QTimer::timeout, this, &TfrmRecording::tmrDisplayTimer);
    connect(btnStart, &QPushButton::clicked, this, &TfrmRecording::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TfrmRecording::btnStopClick);
}

void TfrmRecording::btnStartClick()
{
    // Ignored while a recording runs or when there is no connection to take metadata from.
    if (recording->IsRecording() || !Comm())
        return;
    // The dialog opens in the folder of the last recording file, or in the current directory if
    // there has been none.
    const QString folder =
        recording->Path().isEmpty() ? QDir::currentPath() : QFileInfo(recording->Path()).absolutePath();
    FileDialogRequest request;
    request.title = QStringLiteral("Record Live Values");
    // The current time is formatted as yyyyMMdd-HHmmss, so default names differ from one second to
    // the next.
    request.defaultName = QDir(folder).filePath(
        QStringLiteral("ridarovi-%1.csv").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    request.defaultSuffix = QStringLiteral("csv");
    request.filter = QStringLiteral("CSV files (*.csv)");
    request.acceptLabel = QStringLiteral("Record");
    request.confirmOverwrite = true;
    const QString path = AskSaveFileName(request);
    // An empty path means the dialog was cancelled, and nothing starts.
    if (path.isEmpty())
        return;

    // A failed Start is reported here at once, rather than on the next timer tick.
    if (!recording->Start(path, LiveValuesMetadata(Comm().get(), cbInterval->currentData().toInt())))
        ReportRecordingError(*recording);
    // Refreshing now switches the buttons and the file label straight after Start.
    tmrDisplayTimer();
}

void TfrmRecording::btnStopClick()
{
    recording->Stop();
    tmrDisplayTimer();
}

void TfrmRecording::tmrDisplayTimer()
{
    // Errors raised while the recording is fed elsewhere show up here within one tick, even though
    // this window did not cause them.
    ReportRecordingError(*recording);
    const bool running = recording->IsRecording();
    // Start and the interval list are usable only while idle, and Stop only while recording.
    btnStart->setEnabled(!running);
    btnStop->setEnabled(running);
    cbInterval->setEnabled(!running);
    lbFile->setText(recording->Path().isEmpty() ? QStringLiteral("-") : QDir::toNativeSeparators(recording->Path()));
    lbElapsed->setText(RecordingElapsedText(recording->ElapsedMs()));
    lbRows->setText(QString::number(recording->Rows()));
    // The C locale with one decimal in traditional format uses powers of 1024. For example, 1536
    // bytes shows as "1.5 KB".
    lbFileSize->setText(QLocale::c().formattedDataSize(recording->Bytes(), 1, QLocale::DataSizeTraditionalFormat));
}
