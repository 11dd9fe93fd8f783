// The request ring on its own.
#include "comm/MsgQueue.h"

#include <gtest/gtest.h>

namespace {

// Builds a group-read request whose Group field the tests also use as a sequence number, so the
// drained order can be checked against the order of the puts.
QueueMessage Read(std::int32_t group)
{
    QueueMessage message;
    message.Kind = MsgReadGroup;
    message.Group = group;
    return message;
}

// Takes messages until Count reaches zero or Get fails, and returns their groups in the order Get
// handed them out.
std::vector<std::int32_t> Drain(MsgQueue& queue)
{
    std::vector<std::int32_t> groups;
    QueueMessage message;
    while (queue.Count() > 0 && queue.Get(message))
        groups.push_back(message.Group);
    return groups;
}

TEST(MsgQueueTest, FullQueueRefusesTheNextMessageAndKeepsItsContents)
{
    MsgQueue queue(100);
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(queue.Put(Read(i)));
        expected.push_back(i);
    }

    // The hundred-and-first put is refused, and the count stays at 100. Draining 0..99 in order
    // shows that the refused put overwrote nothing.
    EXPECT_FALSE(queue.Put(Read(1000)));

    EXPECT_EQ(queue.Count(), 100);
    EXPECT_EQ(Drain(queue), expected);
}

TEST(MsgQueueTest, KeepsOrderAcrossTheEndOfTheRing)
{
    MsgQueue queue(100);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(queue.Put(Read(i)));
    // Putting and taking 70 messages moves both ends of the ring 70 slots in. The next hundred
    // puts therefore run past the end of the 100-slot ring after the thirtieth.
    Drain(queue);
    std::vector<std::int32_t> expected;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(queue.Put(Read(i)));
        expected.push_back(i);
    }

    EXPECT_EQ(Drain(queue), expected);
}

}  // namespace
