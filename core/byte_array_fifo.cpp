/*
 * Runs each queue operation inside the object's own critical section, so the copy and the node
 * change form one step for other threads.
 */
#include "core/byte_array_fifo.h"

POSITION CByteArrayFifoSync::AddTail(const CByteArray& data)
{
    CSingleLock lock(this, TRUE);
    // The base class takes a non-const CByteArrayEx&, which a const CByteArray cannot bind to.
    CByteArrayEx copy(data);
    return CByteArrayFifo::AddTail(copy);
}

POSITION CByteArrayFifoSync::AddHead(const CByteArray& data)
{
    CSingleLock lock(this, TRUE);
    CByteArrayEx copy(data);
    return CByteArrayFifo::AddHead(copy);
}

CByteArrayEx CByteArrayFifoSync::RemoveHead()
{
    CSingleLock lock(this, TRUE);
    return CByteArrayFifo::RemoveHead();
}

CByteArrayEx CByteArrayFifoSync::RemoveTail()
{
    CSingleLock lock(this, TRUE);
    return CByteArrayFifo::RemoveTail();
}

INT_PTR CByteArrayFifoSync::GetCount() const
{
    // Locking does not change the queue.
    CSingleLock lock(const_cast<CByteArrayFifoSync*>(this), TRUE);
    return CByteArrayFifo::GetCount();
}
