/*
 * Put copies a message into the ring under the mutex and only then releases the semaphore, so the
 * semaphore never counts a message that is not yet in the ring. Get and TryGet take the semaphore
 * first, and TakeOne then copies out the oldest message, first in, first out.
 */
#include "comm/MsgQueue.h"

#include "core/UserPrompts.h"

#include <QCoreApplication>

MsgQueue::MsgQueue(std::uint16_t capacity) : capacity(capacity)
{
    if (capacity == 0) {
        ShowUserMessage(QStringLiteral("Queue len can't be null!"));
        QCoreApplication::quit();
    }
    ring.reset(new QueueMessage[capacity == 0 ? 1 : capacity]);
}

bool MsgQueue::Put(const QueueMessage& message)
{
    {
        QMutexLocker lock(&ringMutex);
        if (capacity == 0 || count == capacity)
            return false;
        ring[writeIndex] = message;
        // Indices wrap at capacity: with capacity 4, index 3 moves on to 0.
        writeIndex = static_cast<std::uint16_t>((writeIndex + 1) % capacity);
        ++count;
    }
    queued.release();
    return true;
}

bool MsgQueue::Get(QueueMessage& message)
{
    queued.acquire();
    return TakeOne(message);
}

bool MsgQueue::TryGet(QueueMessage& message, int waitMs)
{
    return queued.tryAcquire(1, waitMs) && TakeOne(message);
}

bool MsgQueue::TakeOne(QueueMessage& message)
{
    QMutexLocker lock(&ringMutex);
    if (count == 0)
        return false;
    message = ring[readIndex];
    readIndex = static_cast<std::uint16_t>((readIndex + 1) % capacity);
    --count;
    return true;
}

std::uint16_t MsgQueue::Count() const
{
    QMutexLocker lock(&ringMutex);
    return count;
}
