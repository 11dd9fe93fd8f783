/*
 * Receives the upload worker's step callbacks, writes each step's progress to standard error,
 * counts the written registers and keeps the failed ones. Between steps it can also run a refresh
 * action on a timer.
 */
#include "cli/CliUploadView.h"

#include "cli/CliReport.h"
#include "core/UserPrompts.h"
#include "params/UploadWorker.h"

void TCliUploadView::RefreshEvery(std::chrono::milliseconds interval, std::function<void()> action)
{
    refreshInterval = interval;
    refresh = std::move(action);
    sinceRefresh.start();
}

void TCliUploadView::ShowStep()
{
    // The worker waits for this step: nothing is written meanwhile.
    if (refresh && sinceRefresh.elapsed() >= refreshInterval.count()) {
        refresh();
        sinceRefresh.restart();
    }
    // Read from the watched worker, so Watch must have been called before the first step.
    lastRegister = worker->StepRegister;
    if (worker->StepOk)
        ++written;
    else
        failed.push_back({worker->StepRegister, worker->StepText});
    report.Progress(
        QStringLiteral("%1/%2 %3 %4")
            .arg(worker->Done)
            .arg(worker->Total)
            .arg(worker->StepText, worker->StepOk ? QStringLiteral("written") : QStringLiteral("NOT WRITTEN")));
}

void TCliUploadView::ShowVersionWarning()
{
    ShowUserMessage(QStringLiteral("Warrning, different version of config file"));
}
