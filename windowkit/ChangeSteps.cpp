/*
 * Both steps keep a QPointer to the window across a call that may outlast it, and test it before
 * showing anything or returning an answer. A window that closed or was destroyed meanwhile is
 * treated as gone.
 */
#include "windowkit/ChangeSteps.h"

#include "comm/WriteValue.h"
#include "core/UserPrompts.h"
#include "windowkit/ToolWindow.h"
#include "windowkit/WriteFailed.h"

#include <QPointer>

namespace {

bool Open(const QPointer<TToolWindow>& window)
{
    return !window.isNull() && !window->IsClosed();
}

}  // namespace

bool WriteOrTell(TToolWindow& window, TThModComm& comm, std::uint16_t reg, double value)
{
    // Taken before the write, so a window that goes during it is not given a message box.
    const QPointer<TToolWindow> alive(&window);
    if (WriteValue(comm, reg, value))
        return true;
    if (Open(alive))
        ShowUserMessage(QString::fromLatin1(WriteFailedText));
    return false;
}

UndoAnswer AskUndo(TToolWindow& window)
{
    QuestionRequest question;
    question.caption = QStringLiteral("Undo?");
    question.text = QStringLiteral("Are You sure?\nChanges will be lost!");
    question.icon = MessageIcon::Warning;
    const QPointer<TToolWindow> alive(&window);
    const bool undo = AskQuestion(question);
    // The answer is dropped when the window went while the question was open.
    if (!Open(alive))
        return UndoAnswer::WindowGone;
    return undo ? UndoAnswer::Undo : UndoAnswer::Keep;
}
