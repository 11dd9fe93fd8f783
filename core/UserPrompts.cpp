/*
 * Routes the prompts through one installable implementation held in an atomic pointer, so any
 * thread can read it. The blocking prompts run on the GUI thread through RunOnGuiThread and write
 * the answer into a local the lambda captures by reference. With nothing installed, a silent
 * implementation answers every dialog as cancelled.
 */
#include "core/UserPrompts.h"

#include "core/GuiThreadCall.h"

#include <atomic>

namespace {

// The empty names and false are what callers read as a cancel.
class SilentPrompts final : public IUserPrompts {
public:
    void ShowMessage(const QString&, const QString&, MessageIcon) override {}
    QString AskSaveFileName(const FileDialogRequest&) override { return {}; }
    QString AskOpenFileName(const FileDialogRequest&) override { return {}; }
    bool AskQuestion(const QuestionRequest&) override { return false; }
};

SilentPrompts silentPrompts;
std::atomic<IUserPrompts*> currentPrompts{&silentPrompts};

}  // namespace

void SetUserPrompts(IUserPrompts* prompts)
{
    currentPrompts.store(prompts != nullptr ? prompts : &silentPrompts);
}

void ShowUserMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    // Capturing by reference works because RunOnGuiThread returns only after the step has run.
    RunOnGuiThread([&] { currentPrompts.load()->ShowMessage(text, caption, icon); });
}

void ShowErrorMessage(const QString& text)
{
    ShowUserMessage(text, QStringLiteral("Error!"), MessageIcon::Error);
}

void DismissUserMessage(const QString& text)
{
    // Runs directly, with no hand-off: the header requires the GUI thread.
    currentPrompts.load()->DismissMessage(text);
}

QString AskSaveFileName(const FileDialogRequest& request)
{
    QString name;
    RunOnGuiThread([&] { name = currentPrompts.load()->AskSaveFileName(request); });
    return name;
}

QString AskOpenFileName(const FileDialogRequest& request)
{
    QString name;
    RunOnGuiThread([&] { name = currentPrompts.load()->AskOpenFileName(request); });
    return name;
}

bool AskQuestion(const QuestionRequest& request)
{
    bool accepted = false;
    RunOnGuiThread([&] { accepted = currentPrompts.load()->AskQuestion(request); });
    return accepted;
}

QuestionAnswer AskChoice(const QuestionRequest& request)
{
    QuestionAnswer answer = QuestionAnswer::Reject;
    RunOnGuiThread([&] { answer = currentPrompts.load()->AskChoice(request); });
    return answer;
}
