#include "params/UploadWorker.h"

#include "comm/BatchSlices.h"
#include "comm/Thmodcomm.h"
#include "core/GuiThreadCall.h"
#include "core/UserPrompts.h"
#include "params/Frmhconfigload.h"
#include "params/ParameterFileReader.h"
#include "params/ParameterFormat.h"

#include <QFileInfo>

TWorker::TWorker(TfrmCfgLoad* form, const QString& fileName, std::shared_ptr<TThModComm> comm)
    : Form(form), FileName(fileName), comm(std::move(comm))
{
    if (Form == nullptr)
        CreateError = QStringLiteral("Bad Form pointer on TWorker creation!");
    else if (!QFileInfo::exists(FileName))
        CreateError = QStringLiteral("Can't find XML file!");
}

// Destroyed on the GUI thread once run() has returned, so the last reference to
// the communication thread object is never dropped on this thread.
TWorker::~TWorker() = default;

template <typename Method>
void TWorker::HandOff(Method method)
{
    if (Form != nullptr)
        RunOnGuiThread([this, method] {
            (Form->*method)();
            CopyImageValues();  // as fresh as the step just shown
        });
}

void TWorker::CopyImageValues()
{
    firmwareVersion = comm->RegisterImage[RegFirmwareVersion].UValue;
    driveStatus = comm->RegisterImage[RegDriveStatus].UValue;
}

void TWorker::Step(bool ok, const QString& text, int reg)
{
    StepOk = ok;
    StepText = text;
    StepRegister = reg;
    ++Done;
    HandOff(&TfrmCfgLoad::ShowStep);
}

void TWorker::run()
{
    if (Form != nullptr)
        Form->ErrorCount = 0;  // the window counted the "(prepare...)" step
    TParameterFileReader reader(FileLocale);
    Upload(reader);
    if (FinalWaitMs > 0 && !abortRequested.load())
        QThread::msleep(static_cast<unsigned long>(FinalWaitMs));
    HandOff(&TfrmCfgLoad::FinishUpload);
}

// Anything that stops the upload early leaves a failed step naming the cause,
// so the window stays open and does not pass for a clean upload. The registers
// written before stay written.
void TWorker::Upload(TParameterFileReader& reader)
{
    if (!reader.Load(FileName) || !reader.ReadHeader()) {
        Step(false, QStringLiteral("[File Error!] ") + reader.ErrorText(), 0);
        return;
    }
    RunOnGuiThread([this] { CopyImageValues(); });
    if (firmwareVersion != reader.FirmwareVersion())
        HandOff(&TfrmCfgLoad::ShowVersionWarning);

    // The writes run back to back; the Monitor poll waits, but gets a read
    // in after every slice, so the drive status checked below stays fresh.
    TBatchSlices batch(*comm);

    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        const RegisterGroup& g = RegisterMap::Groups[group];
        for (int reg = g.Start; reg < g.Start + g.Count; ++reg) {
            if (abortRequested.load())
                return;
            RegisterEntry& entry = comm->WriteBuffer[reg];
            if (entry.Access != AccessReadWrite)
                continue;
            const QString name = QString::fromLatin1(entry.Name);
            const std::optional<QString> text = reader.RegisterText(group, entry.Name);
            if (!text) {
                Step(false, QStringLiteral("[Not Found!] ") + name, reg);
                continue;
            }
            if (entry.Type != TypeUnsigned && entry.Type != TypeSigned && entry.Type != TypeReal) {
                ShowUserMessage(QStringLiteral("Error! Unknown register data type!"));
                continue;
            }
            if (!ParameterFile::StoreValueText(*text, entry, reader.Locale())) {
                Step(false, QStringLiteral("[Bad Value!] %1 = \"%2\"").arg(name, *text), reg);
                return;
            }
            // Register 1001 as the main window's Monitor poll brought it in by the last step.
            if (driveStatus == DriveStatusRunning) {
                Step(false, QStringLiteral("[Error, ServoOn signal is active!]"), reg);
            } else {
                batch.BeforeTransfer();
                Step(comm->WriteRegister(static_cast<std::uint16_t>(reg)), name, reg);
            }
        }
    }
}
