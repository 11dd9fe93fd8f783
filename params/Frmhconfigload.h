// The window that uploads a parameter file into the drive and reports what failed.
#pragma once

#include "params/UploadView.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLocale>
#include <QPixmap>
#include <QString>
#include <array>
#include <atomic>
#include <memory>

class QCloseEvent;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QTreeWidget;
class TThModComm;
class TWorker;

class TfrmCfgLoad : public QDialog, public IUploadView {
    Q_OBJECT
public:
    // Images of lvImages; a report row keeps its image index under ImageRole in column 0.
    static constexpr int FailedImage = 0;
    static constexpr int DoneImage = 1;
    static constexpr int ImageRole = Qt::UserRole;

    explicit TfrmCfgLoad(QWidget* parent = nullptr);
    ~TfrmCfgLoad() override;  // waits for a worker still running

    // Starts the worker; false when there is no thread object. The caller then
    // shows the window modally (exec()).
    bool StartUpload(const QString& fileName, const std::shared_ptr<TThModComm>& comm);
    // The program is ending: an upload in progress writes nothing more, and
    // the window closes once its worker has ended.
    void EndNow();

    void UploadStarting() override;  // the window counted the "(prepare...)" step
    // Run on the GUI thread; the worker hands them over and waits.
    void ShowStep() override;
    void ShowVersionWarning() override;
    void FinishUpload() override;

    void btnCloseClick();

    std::weak_ptr<TThModComm> Comm;   // of the current upload; the worker holds it while it runs
    std::unique_ptr<TWorker> Worker;  // of the current or latest upload
    std::atomic<int> ErrorCount{0};   // failed steps shown so far

    // Given to each new worker: its pause before FinishUpload and the regional
    // settings it reads files with.
    int FinalWaitMs = 1000;
    QLocale FileLocale = QLocale::system();

    std::array<QPixmap, 2> lvImages;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    // Waits for the worker to end, serving its hand-offs meanwhile, and releases it.
    void ReleaseWorker();
    void PaintSteps();

    QGroupBox* gbLdParam = nullptr;
    QProgressBar* pbLdProgress = nullptr;
    QLabel* Image1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTreeWidget* lvReport = nullptr;
    QPushButton* btnClose = nullptr;
    QStatusBar* StatBar = nullptr;
    static constexpr qint64 StepPaintIntervalMs = 40;
    QTimer* paintSteps = nullptr;  // paints the steps held back while the worker runs
    QElapsedTimer lastPaint;
    bool uploading = false;  // the user cannot close the window meanwhile
    bool releasing = false;  // ReleaseWorker is waiting for the worker
};
