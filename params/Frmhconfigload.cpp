#include "params/Frmhconfigload.h"

#include "comm/Thmodcomm.h"
#include "core/GuiThreadCall.h"
#include "params/ParameterFormat.h"
#include "params/UploadPictures.h"
#include "params/UploadWorker.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmCfgLoad::TfrmCfgLoad(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmCfgLoad"));
    setWindowTitle(QStringLiteral("Uploading Configuration to Servo Drive..."));
    lvImages = {UploadPictures::FailedStepIcon(), UploadPictures::DoneStepIcon()};
    BuildControls();
    connect(btnClose, &QPushButton::clicked, this, &TfrmCfgLoad::btnCloseClick);
    resize(487, 383);
}

TfrmCfgLoad::~TfrmCfgLoad()
{
    // Destroyed with the main window: the program is ending, so an upload
    // still running writes nothing more.
    EndNow();
}

void TfrmCfgLoad::BuildControls()
{
    gbLdParam = new QGroupBox(this);
    gbLdParam->setObjectName(QStringLiteral("gbLdParam"));
    // A long parameter name in the caption must not widen the window at every step.
    gbLdParam->setMinimumWidth(200);
    pbLdProgress = new QProgressBar(gbLdParam);
    pbLdProgress->setObjectName(QStringLiteral("pbLdProgress"));
    pbLdProgress->hide();
    Image1 = new QLabel(gbLdParam);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(85, 85);
    Image1->setPixmap(UploadPictures::UploadPicture());
    auto* top = new QHBoxLayout(gbLdParam);
    top->addWidget(pbLdProgress, 1, Qt::AlignVCenter);
    top->addSpacing(12);
    top->addWidget(Image1, 0, Qt::AlignRight | Qt::AlignVCenter);

    GroupBox2 = new QGroupBox(QStringLiteral("Parameters Upload Report"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    lvReport = new QTreeWidget(GroupBox2);
    lvReport->setObjectName(QStringLiteral("lvReport"));
    lvReport->setAccessibleName(QStringLiteral("Parameters Upload Report"));
    lvReport->setHeaderLabels({QStringLiteral("Status"), QStringLiteral("#"), QStringLiteral("Parameter Name")});
    lvReport->setRootIsDecorated(false);
    lvReport->setItemsExpandable(false);
    lvReport->setUniformRowHeights(true);
    lvReport->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvReport->setAllColumnsShowFocus(true);
    lvReport->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvReport->setIconSize(QSize(16, 16));
    lvReport->setColumnWidth(0, 50);
    lvReport->setColumnWidth(1, 60);
    lvReport->setColumnWidth(2, 250);
    // Painting at every step would make the worker wait for the screen rather
    // than for the drive: while it runs, the window paints what the steps
    // changed (the newest rows scrolled into view) at most 25 times a second.
    paintSteps = new QTimer(this);
    paintSteps->setSingleShot(true);
    connect(paintSteps, &QTimer::timeout, this, &TfrmCfgLoad::PaintSteps);
    auto* middle = new QVBoxLayout(GroupBox2);
    middle->addWidget(lvReport);

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    StatBar = new QStatusBar(this);
    StatBar->setObjectName(QStringLiteral("StatBar"));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 4);
    body->addWidget(gbLdParam);
    body->addWidget(GroupBox2, 1);
    body->addLayout(buttons);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(body, 1);
    outer->addWidget(StatBar);
}

bool TfrmCfgLoad::StartUpload(const QString& fileName, const std::shared_ptr<TThModComm>& comm)
{
    btnClose->setEnabled(false);
    Comm = comm;
    if (!comm)
        return false;
    ReleaseWorker();  // of an upload whose window closed by itself
    Worker = std::make_unique<TWorker>(this, fileName, comm);
    Worker->FinalWaitMs = FinalWaitMs;
    Worker->FileLocale = FileLocale;
    Worker->Total = ParameterFile::UploadStepCount(*comm);
    Worker->Done = 0;
    Worker->StepText = QStringLiteral("(prepare...)");
    ShowStep();
    pbLdProgress->show();
    lvReport->clear();
    StatBar->clearMessage();
    uploading = true;
    Worker->start();
    return true;
}

void TfrmCfgLoad::UploadStarting()
{
    ErrorCount = 0;
}

void TfrmCfgLoad::ShowStep()
{
    if (!Worker)
        return;
    if (!Worker->StepOk)
        ++ErrorCount;
    const int image = Worker->StepOk ? DoneImage : FailedImage;
    auto* row = new QTreeWidgetItem(QStringList{QString(), QString::number(Worker->StepRegister), Worker->StepText});
    row->setIcon(0, lvImages[image]);
    row->setData(0, ImageRole, image);
    lvReport->addTopLevelItem(row);
    pbLdProgress->setMaximum(Worker->Total);
    pbLdProgress->setValue(Worker->Done);
    gbLdParam->setTitle(QStringLiteral("Setting Parameter \"%1\" ...").arg(Worker->StepText));
}

bool TfrmCfgLoad::event(QEvent* event)
{
    // Qt asks the window to paint everything made dirty since its last paint
    // with one update request; while the worker runs such a request is held
    // back until 40 ms have passed since the last paint.
    if (event->type() == QEvent::UpdateRequest && uploading && lastPaint.isValid() &&
        lastPaint.elapsed() < StepPaintIntervalMs) {
        if (!paintSteps->isActive())
            paintSteps->start(static_cast<int>(StepPaintIntervalMs - lastPaint.elapsed()));
        return true;
    }
    if (event->type() == QEvent::UpdateRequest)
        lastPaint.start();
    return QDialog::event(event);
}

void TfrmCfgLoad::PaintSteps()
{
    lvReport->scrollToBottom();
    QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

void TfrmCfgLoad::ShowVersionWarning()
{
    StatBar->showMessage(QStringLiteral("Warrning, different version of config file"));
}

void TfrmCfgLoad::FinishUpload()
{
    uploading = false;
    btnClose->setEnabled(true);
    gbLdParam->setTitle(QStringLiteral("Upload Finished."));
    pbLdProgress->hide();
    if (ErrorCount != 0)
        StatBar->showMessage(QStringLiteral("Warrning, some errors occured!"));
    GroupBox2->setTitle(QStringLiteral("Error Report:"));
    for (int i = lvReport->topLevelItemCount() - 1; i >= 0; --i) {
        if (lvReport->topLevelItem(i)->data(0, ImageRole).toInt() == DoneImage)
            delete lvReport->takeTopLevelItem(i);
    }
    lvReport->scrollToTop();
    if (lvReport->topLevelItemCount() == 0)
        close();
}

void TfrmCfgLoad::btnCloseClick()
{
    ReleaseWorker();
    close();
}

void TfrmCfgLoad::ReleaseWorker()
{
    if (!Worker || releasing)
        return;
    // The worker may still wait for a hand-off to this thread.
    releasing = true;
    WaitServingHandOffs(*Worker);
    releasing = false;
    Worker.reset();
}

void TfrmCfgLoad::EndNow()
{
    if (Worker)
        Worker->RequestAbort();
    // Called from inside a wait for the worker, that wait ends it.
    ReleaseWorker();
    uploading = false;
    if (isVisible())
        done(QDialog::Rejected);
}

void TfrmCfgLoad::closeEvent(QCloseEvent* event)
{
    if (uploading) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmCfgLoad::reject()
{
    if (!uploading)
        QDialog::reject();
}
