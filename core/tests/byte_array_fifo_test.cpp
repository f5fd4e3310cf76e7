/*
 * Checks a locked queue of byte arrays, first on one thread and then between a producer and a
 * consumer. Integers stored as raw bytes serve as items, so order and loss can be read off the
 * numbers. Removing from an empty queue throws, and the lock must be free again afterwards.
 */
#include "core/byte_array_fifo.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

CByteArrayEx Numbered(int number)
{
    return CByteArrayEx(&number, sizeof number);
}

// Gives -1 for an item of the wrong size, a value the tests never put in.
int NumberOf(const CByteArrayEx& bytes)
{
    int number = -1;
    if (bytes.GetSize() == sizeof number)
        std::memcpy(&number, bytes.GetData(), sizeof number);
    return number;
}

int CauseOfEmptyRemove(CByteArrayFifoSync& fifo, bool head)
{
    try {
        head ? fifo.RemoveHead() : fifo.RemoveTail();
    } catch (CInvalidArgException* e) {
        // MFC exceptions are thrown as pointers, and the catcher has to release them with Delete.
        e->Delete();
        return 1;
    }
    return 0;
}

} // namespace

TEST(CByteArrayFifoSync, QueueOrderAndEmptyQueue)
{
    CByteArrayFifoSync fifo;
    CByteArray trimmed;
    // The grow-by of 64 may reserve more room than the two bytes in use; the queued item must
    // still have size 2.
    trimmed.SetSize(2, 64);
    fifo.AddTail(Numbered(2));
    fifo.AddHead(Numbered(1));
    fifo.AddTail(trimmed);
    EXPECT_EQ(fifo.GetCount(), 3);
    EXPECT_EQ(NumberOf(fifo.RemoveHead()), 1);
    EXPECT_EQ(fifo.RemoveTail().GetSize(), 2);
    EXPECT_EQ(NumberOf(fifo.RemoveHead()), 2);

    EXPECT_EQ(CauseOfEmptyRemove(fifo, true), 1);
    EXPECT_EQ(CauseOfEmptyRemove(fifo, false), 1);
    // The lock was released on the way out: another thread can still use it.
    std::thread other([&] { fifo.AddTail(Numbered(5)); });
    other.join();
    EXPECT_EQ(NumberOf(fifo.RemoveHead()), 5);
}

TEST(CByteArrayFifoSync, ProducerAndConsumerOnTwoThreads)
{
    constexpr int kCount = 20000;
    CByteArrayFifoSync fifo;
    std::thread producer([&] {
        for (int i = 0; i < kCount; ++i)
            fifo.AddTail(Numbered(i));
    });
    std::vector<int> received;
    received.reserve(kCount);
    while (static_cast<int>(received.size()) < kCount) {
        // No other thread removes items, so a count above zero cannot drop back before the
        // RemoveHead below.
        if (fifo.GetCount() == 0) {
            std::this_thread::yield();
            continue;
        }
        received.push_back(NumberOf(fifo.RemoveHead()));
    }
    producer.join();
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(received[static_cast<size_t>(i)], i);
    EXPECT_EQ(fifo.GetCount(), 0);
}
