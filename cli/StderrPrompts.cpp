/*
 * Sends every message to standard error with an "error: " or caption prefix. Every question is
 * answered no, and the answer that was assumed is printed.
 */
#include "cli/StderrPrompts.h"

#include <cstdio>

void TStderrPrompts::ShowMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    const QString lead = icon == MessageIcon::Error ? QStringLiteral("error: ")
                         : caption.isEmpty()        ? QString()
                                                    : caption + QStringLiteral(": ");
    std::fprintf(stderr, "%s%s\n", lead.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    std::fflush(stderr);
}

bool TStderrPrompts::AskQuestion(const QuestionRequest& request)
{
    ShowMessage(request.text + QStringLiteral(" (not asked: answered \"%1\")").arg(request.rejectText), request.caption,
                request.icon);
    // false is the reject answer named in rejectText.
    return false;
}
