// The dialog seam of the command line: every message goes to standard error,
// every dialog and question is answered "cancel" at once.
#pragma once

#include "core/UserPrompts.h"

class TStderrPrompts : public IUserPrompts {
public:
    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    QString AskSaveFileName(const FileDialogRequest&) override { return {}; }
    QString AskOpenFileName(const FileDialogRequest&) override { return {}; }
    bool AskQuestion(const QuestionRequest& request) override;
};
