#include "params/UploadWorker.h"

#include "comm/BatchSlices.h"
#include "comm/Thmodcomm.h"
#include "core/GuiThreadCall.h"
#include "core/UserPrompts.h"
#include "params/ParameterFileReader.h"
#include "params/UploadPlan.h"
#include "params/UploadView.h"

#include <QFileInfo>

TWorker::TWorker(IUploadView* form, const QString& fileName, std::shared_ptr<TThModComm> comm)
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
    IUploadView* const form = Form;
    if (form != nullptr)
        RunOnGuiThread([form, method] { (form->*method)(); });
}

std::uint32_t TWorker::ImageValue(std::uint16_t reg) const
{
    // The GUI thread decodes the Monitor polls into the image; read it there.
    std::uint32_t value = 0;
    RunOnGuiThread([&] { value = comm->RegisterImage[reg].UValue; });
    return value;
}

void TWorker::Step(bool ok, const QString& text, int reg)
{
    StepOk = ok;
    StepText = text;
    StepRegister = reg;
    ++Done;
    HandOff(&IUploadView::ShowStep);
}

// The drive's RAM-only marker compares each register with the value the tool
// first saw in it, so the groups no window has read yet are read before the
// first write. A group the drive does not answer counts its writes as changes.
void TWorker::ReadUnseenConfigGroups(TBatchSlices& batch)
{
    for (int group = RegisterMap::FirstConfigGroup; group <= RegisterMap::LastConfigGroup; ++group) {
        if (abortRequested.load() || comm->RamOnlyMarker().KnowsGroup(group))
            continue;
        batch.BeforeTransfer();
        comm->ReadGroupWithResult(group);
    }
}

void TWorker::run()
{
    if (Form != nullptr)
        Form->UploadStarting();
    TParameterFileReader reader(FileLocale);
    Upload(reader);
    if (FinalWaitMs > 0 && !abortRequested.load())
        QThread::msleep(static_cast<unsigned long>(FinalWaitMs));
    HandOff(&IUploadView::FinishUpload);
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
    if (ImageValue(RegFirmwareVersion) != reader.FirmwareVersion())
        HandOff(&IUploadView::ShowVersionWarning);

    // The writes run back to back; the Monitor poll waits, but gets a read
    // in after every slice, so the drive status checked below stays fresh.
    TBatchSlices batch(*comm);
    if (ReadsUnseenGroups)
        ReadUnseenConfigGroups(batch);

    PlanUpload(reader, *comm, [this, &batch](const UploadStep& s) {
        if (abortRequested.load())
            return false;
        switch (s.kind) {
        case UploadStep::NotFound:
            Step(false, QStringLiteral("[Not Found!] ") + s.name, s.reg);
            break;
        case UploadStep::UnknownType:
            ShowUserMessage(QStringLiteral("Error! Unknown register data type!"));
            break;
        case UploadStep::BadValue:
            Step(false, QStringLiteral("[Bad Value!] %1 = \"%2\"").arg(s.name, s.text), s.reg);
            break;
        case UploadStep::Write:
            // Register 1001 is kept fresh by the main window's polling of the Monitor group.
            if (ImageValue(RegDriveStatus) == DriveStatusRunning) {
                Step(false, QStringLiteral("[Error, ServoOn signal is active!]"), s.reg);
                break;
            }
            batch.BeforeTransfer();
            Step(comm->WriteRegister(static_cast<std::uint16_t>(s.reg),
                                     [&](RegisterEntry& target) {
                                         target.UValue = s.value.UValue;
                                         target.IValue = s.value.IValue;
                                         target.RValue = s.value.RValue;
                                     }),
                 s.name, s.reg);
            break;
        }
        return true;
    });
}
