// The one way the tool asks the user something: modal message boxes and file
// dialogs. The program installs a widget-based implementation; tests install
// one that records the texts and answers the dialogs.
#pragma once

#include <QString>

enum class MessageIcon { None, Information, Warning, Error };

struct FileDialogRequest {
    QString title;
    QString defaultName;    // proposed file name (save dialog)
    QString defaultSuffix;  // appended when the user types none
    QString filter;         // "Description (*.ext)"
    QString acceptLabel;    // text of the OK button
    QString fileNameLabel;  // label of the file name field
    bool confirmOverwrite = false;
    bool mustExist = false;
};

struct QuestionRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Warning;
    QString acceptText = QStringLiteral("OK");  // the two buttons' captions
    QString rejectText = QStringLiteral("Cancel");
    QString alternativeText;      // a third button between them, when not empty
    bool rejectIsDefault = false;  // Enter rejects instead of accepting
};

enum class QuestionAnswer { Accept, Alternative, Reject };

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    virtual void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) = 0;
    // Empty when the user cancels.
    virtual QString AskSaveFileName(const FileDialogRequest& request) = 0;
    virtual QString AskOpenFileName(const FileDialogRequest& request) = 0;
    // True when the user chooses the accepting button.
    virtual bool AskQuestion(const QuestionRequest& request) = 0;
    // Closes every message box showing `text` that is still open, as if its
    // OK button had been pressed. Prompts that never keep a box open have
    // nothing to do.
    virtual void DismissMessage(const QString& text) { (void)text; }

    // The button the user chose, for a question that may have a third one.
    virtual QuestionAnswer AskChoice(const QuestionRequest& request)
    {
        return AskQuestion(request) ? QuestionAnswer::Accept : QuestionAnswer::Reject;
    }
};

// Installs the implementation used from now on (not owned); nullptr restores
// the silent default, which shows nothing and cancels every dialog and question.
void SetUserPrompts(IUserPrompts* prompts);

// Shows a modal message and returns once it has been dismissed. Callable from
// any thread: a worker thread hands the box to the GUI thread and waits.
void ShowUserMessage(const QString& text, const QString& caption = QString(), MessageIcon icon = MessageIcon::None);
void ShowErrorMessage(const QString& text);  // caption "Error!", error icon
// Closes a message box showing `text` that is still open (the news it gave is
// out of date); nothing when none is. GUI thread.
void DismissUserMessage(const QString& text);

QString AskSaveFileName(const FileDialogRequest& request);
QString AskOpenFileName(const FileDialogRequest& request);
// A modal question with an accepting and a rejecting button; true when the
// user accepts. Callable from any thread, as ShowUserMessage.
bool AskQuestion(const QuestionRequest& request);
// The same with the request's third button; callable from any thread.
QuestionAnswer AskChoice(const QuestionRequest& request);
