/*
 * Implements the user prompts with Qt message boxes and file dialogs, each modal over the active
 * window and captioned with the product name when no caption is given. Every box and dialog goes
 * through Run, which keeps it in the open list while exec runs. That list lets DismissMessage
 * accept a box by its text and lets Silence reject all of them, innermost first. Once silenced,
 * Run returns Rejected without showing anything, so questions answer Reject and file dialogs give
 * an empty name.
 */
#include "app/QtUserPrompts.h"

#include "app/Product.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// MessageIcon::None maps to NoIcon, and so does any value outside the listed cases.
QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A file dialog set up for the request.
void PrepareFileDialog(QFileDialog& dialog, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    dialog.setAcceptMode(mode);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The request asks for a confirmation while Qt's option turns it off, hence the negation.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    // Empty request fields leave the dialog's own defaults in place.
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.defaultName.isEmpty())
        dialog.selectFile(request.defaultName);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!request.fileNameLabel.isEmpty())
        dialog.setLabelText(QFileDialog::FileName, request.fileNameLabel);
}

}  // namespace

void TQtUserPrompts::ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    const QString title = caption.isEmpty() ? QString::fromLatin1(Product::Name) : caption;
    QMessageBox box(BoxIcon(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    Run(box);
}

bool TQtUserPrompts::AskQuestion(const QuestionRequest& request)
{
    return AskChoice(request) == QuestionAnswer::Accept;
}

QuestionAnswer TQtUserPrompts::AskChoice(const QuestionRequest& request)
{
    const QString title = request.caption.isEmpty() ? QString::fromLatin1(Product::Name) : request.caption;
    // Application-modal: no other window of the tool takes input meanwhile.
    QMessageBox box(BoxIcon(request.icon), title, request.text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton* accept = box.addButton(request.acceptText, QMessageBox::AcceptRole);
    QPushButton* alternative = nullptr;
    if (!request.alternativeText.isEmpty())
        alternative = box.addButton(request.alternativeText, QMessageBox::ActionRole);
    QPushButton* reject = box.addButton(request.rejectText, QMessageBox::RejectRole);
    // When rejectIsDefault is set, Enter picks the reject button.
    box.setDefaultButton(request.rejectIsDefault ? reject : accept);
    Run(box);
    // A box rejected by Silence answers Reject whatever clickedButton reports.
    if (silenced)
        return QuestionAnswer::Reject;
    if (box.clickedButton() == accept)
        return QuestionAnswer::Accept;
    // The alternative button exists only when its text was given, so the null check keeps a null
    // clickedButton from matching it.
    if (alternative != nullptr && box.clickedButton() == alternative)
        return QuestionAnswer::Alternative;
    return QuestionAnswer::Reject;
}

QString TQtUserPrompts::AskSaveFileName(const FileDialogRequest& request)
{
    return AskFileName(request, QFileDialog::AcceptSave);
}

QString TQtUserPrompts::AskOpenFileName(const FileDialogRequest& request)
{
    return AskFileName(request, QFileDialog::AcceptOpen);
}

QString TQtUserPrompts::AskFileName(const FileDialogRequest& request, int acceptMode)
{
    QFileDialog dialog(QApplication::activeWindow(), request.title);
    PrepareFileDialog(dialog, request, static_cast<QFileDialog::AcceptMode>(acceptMode));
    // A cancel or an empty selection gives an empty string, which callers take as a cancel.
    if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

int TQtUserPrompts::Run(QDialog& dialog)
{
    if (silenced)
        return QDialog::Rejected;
    // Pushed before exec, so a dialog opened from inside this one lands after it, keeping the
    // innermost last.
    open.emplace_back(&dialog);
    const int result = dialog.exec();
    // Removes this dialog and also any entry whose dialog was deleted during exec.
    std::erase_if(open, [&](const QPointer<QDialog>& d) { return d.isNull() || d == &dialog; });
    // Silence may have run while exec was waiting, so the flag is checked again after it returns.
    return silenced ? static_cast<int>(QDialog::Rejected) : result;
}

void TQtUserPrompts::DismissMessage(const QString& text)
{
    // Each exec returns once the caller has returned to the box's loop.
    for (const QPointer<QDialog>& dialog : open) {
        // Only message boxes can match; file dialogs in the list are skipped.
        auto* box = qobject_cast<QMessageBox*>(dialog.data());
        if (box != nullptr && box->text() == text)
            box->accept();
    }
}

void TQtUserPrompts::Silence()
{
    // Set before rejecting, so each Run that returns afterwards already reports Rejected.
    silenced = true;
    // Each exec returns once the handler that called this has returned.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (!it->isNull())
            (*it)->reject();
    }
}
