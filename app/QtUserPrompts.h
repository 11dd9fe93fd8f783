// Message boxes and file dialogs as widgets: what the program installs as its
// user prompts (tests install a recorder instead).
#pragma once

#include "core/UserPrompts.h"

class TQtUserPrompts final : public IUserPrompts {
public:
    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    QString AskSaveFileName(const FileDialogRequest& request) override;
    QString AskOpenFileName(const FileDialogRequest& request) override;
    bool AskQuestion(const QuestionRequest& request) override;
};
