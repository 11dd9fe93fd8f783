// Message boxes and file dialogs as widgets: what the program installs as its
// user prompts (tests install a recorder instead).
#pragma once

#include "core/UserPrompts.h"

#include <QDialog>
#include <QPointer>
#include <vector>

class TQtUserPrompts final : public IUserPrompts {
public:
    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    QString AskSaveFileName(const FileDialogRequest& request) override;
    QString AskOpenFileName(const FileDialogRequest& request) override;
    bool AskQuestion(const QuestionRequest& request) override;
    void DismissMessage(const QString& text) override;
    QuestionAnswer AskChoice(const QuestionRequest& request) override;

    // For a program that must end now: every box and dialog open is closed
    // as if cancelled, and from now on nothing is shown and every dialog and
    // question is cancelled at once.
    void Silence();

private:
    QString AskFileName(const FileDialogRequest& request, int acceptMode);
    // Runs a modal dialog unless silenced; rejected when silenced meanwhile.
    int Run(QDialog& dialog);

    bool silenced = false;
    std::vector<QPointer<QDialog>> open;  // innermost last
};
