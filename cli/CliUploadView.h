// The upload's view on the command line: progress on standard error, and the
// registers not written kept for the report.
#pragma once

#include "params/UploadView.h"

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

class TCliReport;
class TWorker;

class TCliUploadView : public IUploadView {
public:
    struct FailedStep {
        int reg;
        QString text;
    };

    explicit TCliUploadView(const TCliReport& report) : report(report) {}
    void Watch(const TWorker* uploadWorker) { worker = uploadWorker; }
    // Calls `refresh` between two steps whenever `interval` has passed since
    // the last call (or since this one): the drive status the worker checks
    // before each write stays as fresh as the window's Monitor poll keeps it.
    void RefreshEvery(std::chrono::milliseconds interval, std::function<void()> refresh);

    void UploadStarting() override {}
    void ShowStep() override;
    void ShowVersionWarning() override;
    void FinishUpload() override {}

    int Written() const { return written; }
    int LastRegister() const { return lastRegister; }
    const std::vector<FailedStep>& Failed() const { return failed; }

private:
    const TCliReport& report;
    const TWorker* worker = nullptr;
    int written = 0;
    int lastRegister = 0;
    std::vector<FailedStep> failed;
    std::chrono::milliseconds refreshInterval{0};
    std::function<void()> refresh;
    QElapsedTimer sinceRefresh;
};
