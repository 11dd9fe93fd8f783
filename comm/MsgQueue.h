// Bounded ring of requests for the communication thread. Messages are copied
// in and out by value; Put and Get allocate nothing.
#pragma once

#include <QMutex>
#include <QSemaphore>
#include <cstdint>
#include <memory>

class TThModComm;

// A bound method (target object and member function) run with the thread
// object after a queued group read. Two plain pointers, so copying allocates nothing.
struct GroupReadCallback {
    void* Target = nullptr;
    void (*Invoke)(void* target, TThModComm& comm) = nullptr;

    explicit operator bool() const { return Invoke != nullptr; }
    void operator()(TThModComm& comm) const { Invoke(Target, comm); }

    template <auto Method, typename T>
    static GroupReadCallback Bind(T* target)
    {
        return {target, [](void* t, TThModComm& comm) { (static_cast<T*>(t)->*Method)(comm); }};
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

    std::uint16_t Count() const;
    std::uint16_t Capacity() const { return capacity; }

private:
    std::uint16_t capacity;
    std::uint16_t writeIndex = 0;
    std::uint16_t readIndex = 0;
    std::uint16_t count = 0;
    std::unique_ptr<QueueMessage[]> ring;
    mutable QMutex ringMutex;  // "MsgQueue access mutex"
    QSemaphore queued;         // "MsgQueue semaphore": number of queued messages
};
