// Bounded ring of requests for the communication thread. Messages are copied
// in and out by value; Put and Get allocate nothing.
#pragma once

#include <QMutex>
#include <QSemaphore>
#include <cstdint>
#include <memory>

class TThModComm;

// A bound method (target object and member function) run with the thread
// object after a queued group read. Copying allocates nothing.
//
// A window that posts reads for itself guards the callback with a token it
// holds while open: once the window has let the token go (on close), a
// completion still queued or in flight is not run. The token is checked on
// the GUI thread, where windows close, so it cannot expire during the call.
struct GroupReadCallback {
    void* Target = nullptr;
    void (*Invoke)(void* target, TThModComm& comm) = nullptr;
    std::weak_ptr<const void> Alive;  // the target's token, when Guarded
    bool Guarded = false;

    explicit operator bool() const { return Invoke != nullptr; }
    // False for an empty callback and for one whose target has closed.
    bool Runnable() const { return Invoke != nullptr && (!Guarded || !Alive.expired()); }
    void operator()(TThModComm& comm) const { Invoke(Target, comm); }

    template <auto Method, typename T>
    static GroupReadCallback Bind(T* target)
    {
        return {target, [](void* t, TThModComm& comm) { (static_cast<T*>(t)->*Method)(comm); }, {}, false};
    }

    // The same, run only while `alive` still exists.
    template <auto Method, typename T>
    static GroupReadCallback Bind(T* target, const std::shared_ptr<const void>& alive)
    {
        GroupReadCallback callback = Bind<Method>(target);
        callback.Alive = alive;
        callback.Guarded = true;
        return callback;
    }
};

enum MessageKind : std::int32_t {
    MsgStop = 0,
    MsgReadGroup = 1,
};

struct QueueMessage {
    std::int32_t Kind = MsgStop;
    std::int32_t Group = 0;
    GroupReadCallback Callback;
};

class MsgQueue {
public:
    explicit MsgQueue(std::uint16_t capacity);

    // False when the queue is full: the message is dropped.
    bool Put(const QueueMessage& message);
    // Waits while the queue is empty.
    bool Get(QueueMessage& message);
    // Waits at most `waitMs`; false when nothing came.
    bool TryGet(QueueMessage& message, int waitMs);

    std::uint16_t Count() const;
    std::uint16_t Capacity() const { return capacity; }

private:
    bool TakeOne(QueueMessage& message);  // the semaphore already taken

    std::uint16_t capacity;
    std::uint16_t writeIndex = 0;
    std::uint16_t readIndex = 0;
    std::uint16_t count = 0;
    std::unique_ptr<QueueMessage[]> ring;
    mutable QMutex ringMutex;  // "MsgQueue access mutex"
    QSemaphore queued;         // "MsgQueue semaphore": number of queued messages
};
