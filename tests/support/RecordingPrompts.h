// Records every message the tool shows and answers its file dialogs, so tests
// run without blocking on modal boxes. Installed for the fixture's lifetime.
#pragma once

#include "core/UserPrompts.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <deque>

// One shown message; questions are stored in this form too, so Texts and CountOf include them.
struct RecordedMessage {
    QString text;
    QString caption;
    MessageIcon icon;
};

class RecordingPrompts final : public IUserPrompts {
public:
    // The tool's prompts go here for as long as this object lives; the destructor sets nullptr,
    // not whatever was registered before.
    RecordingPrompts() { SetUserPrompts(this); }
    ~RecordingPrompts() override { SetUserPrompts(nullptr); }

    void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) override
    {
        QMutexLocker lock(&mutex);
        messages.push_back({text, caption, icon});
    }
    QString AskSaveFileName(const FileDialogRequest& request) override { return Answer(request); }
    QString AskOpenFileName(const FileDialogRequest& request) override { return Answer(request); }
    // Recorded among the messages; answered from the queue, else accepted.
    bool AskQuestion(const QuestionRequest& request) override { return AskChoice(request) == QuestionAnswer::Accept; }
    // Each question is kept twice: as a message and as the full request. Answers come front-first
    // from the queue, and an empty queue gives Accept; with Reject, Reject queued, three questions
    // get Reject, Reject, Accept.
    QuestionAnswer AskChoice(const QuestionRequest& request) override
    {
        QMutexLocker lock(&mutex);
        messages.push_back({request.text, request.caption, request.icon});
        questions.push_back(request);
        if (questionAnswers.empty())
            return QuestionAnswer::Accept;
        const QuestionAnswer answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    // Its boxes are never left open; what the tool asked to close is recorded.
    void DismissMessage(const QString& text) override
    {
        QMutexLocker lock(&mutex);
        dismissed << text;
    }
    QStringList Dismissed() const
    {
        QMutexLocker lock(&mutex);
        return dismissed;
    }
    // true queues Accept, false queues Reject.
    void QueueQuestionAnswer(bool accept)
    {
        QueueQuestionAnswer(accept ? QuestionAnswer::Accept : QuestionAnswer::Reject);
    }
    void QueueQuestionAnswer(QuestionAnswer answer)
    {
        QMutexLocker lock(&mutex);
        questionAnswers.push_back(answer);
    }
    QList<QuestionRequest> Questions() const
    {
        QMutexLocker lock(&mutex);
        return questions;
    }

    // The next dialogs return these names in order; an empty name cancels.
    void QueueFileAnswer(const QString& name)
    {
        QMutexLocker lock(&mutex);
        fileAnswers.push_back(name);
    }

    QList<RecordedMessage> Messages() const
    {
        QMutexLocker lock(&mutex);
        return messages;
    }
    QStringList Texts() const
    {
        QMutexLocker lock(&mutex);
        QStringList texts;
        for (const RecordedMessage& m : messages)
            texts << m.text;
        return texts;
    }
    // Takes no lock itself; Texts locks, and locking here as well would block on the same
    // non-recursive mutex.
    int CountOf(const QString& text) const { return static_cast<int>(Texts().count(text)); }
    QList<FileDialogRequest> Dialogs() const
    {
        QMutexLocker lock(&mutex);
        return dialogs;
    }
    // Queued file and question answers survive, so answers queued before Clear still serve later
    // prompts.
    void Clear()
    {
        QMutexLocker lock(&mutex);
        messages.clear();
        dialogs.clear();
        questions.clear();
        dismissed.clear();
    }

private:
    // Each file dialog is recorded before it is answered; with nothing queued the answer is an
    // empty name, as a queued cancel would be.
    QString Answer(const FileDialogRequest& request)
    {
        QMutexLocker lock(&mutex);
        dialogs.push_back(request);
        if (fileAnswers.empty())
            return {};
        QString name = fileAnswers.front();
        fileAnswers.pop_front();
        return name;
    }

    // Guards every list below; the getters return copies taken under it, so callers never read a
    // list while another thread appends.
    mutable QMutex mutex;
    QList<RecordedMessage> messages;
    QList<FileDialogRequest> dialogs;
    std::deque<QString> fileAnswers;
    QList<QuestionRequest> questions;
    std::deque<QuestionAnswer> questionAnswers;
    QStringList dismissed;
};
