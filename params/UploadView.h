// Whoever shows an upload's progress: the upload window, or the command
// line's report. The worker hands each call to the GUI thread and waits
// until it has run there; the view reads the step from the worker meanwhile.
#pragma once

class IUploadView {
public:
    virtual ~IUploadView() = default;
    // On the worker's thread, before its first hand-off.
    virtual void UploadStarting() = 0;
    // On the GUI thread.
    virtual void ShowStep() = 0;
    virtual void ShowVersionWarning() = 0;
    virtual void FinishUpload() = 0;
};
