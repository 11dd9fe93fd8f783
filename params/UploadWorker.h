// The thread that writes a parameter file into the drive, one register at a
// time, and hands each step to its view (the upload window) on the GUI thread.
#pragma once

#include <QLocale>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class IUploadView;
class TBatchSlices;
class TParameterFileReader;
class TThModComm;

class TWorker : public QThread {
public:
    TWorker(IUploadView* form, const QString& fileName, std::shared_ptr<TThModComm> comm);
    ~TWorker() override;

    // Read by the view's ShowStep while the worker waits for it.
    IUploadView* const Form;
    const QString FileName;
    int Total = 0;
    int Done = 0;
    QString StepText;
    int StepRegister = 0;
    bool StepOk = false;
    QString CreateError;  // a failed creation check; the body goes on regardless

    // The program is ending: no further register is written and the final
    // pause is skipped. Callable from any thread.
    void RequestAbort() { abortRequested.store(true); }

    int FinalWaitMs = 1000;  // pause before FinishUpload, so the last step can be seen
    // Reads the configuration groups no one has read yet before the first
    // write, for the RAM-only marker; a caller that shows no marker skips it.
    bool ReadsUnseenGroups = true;
    QLocale FileLocale = QLocale::system();

protected:
    void run() override;

private:
    void Upload(TParameterFileReader& reader);
    void ReadUnseenConfigGroups(TBatchSlices& batch);
    // One register handled (or the upload stopped): sets the step and shows it.
    void Step(bool ok, const QString& text, int reg);
    template <typename Method>
    void HandOff(Method method);
    // An unsigned value of the register image, read on the GUI thread.
    std::uint32_t ImageValue(std::uint16_t reg) const;

    const std::shared_ptr<TThModComm> comm;
    std::atomic<bool> abortRequested{false};
};
