#pragma once
// A queue of byte arrays; CByteArrayFifoSync holds its lock for the whole of
// each of its operations, so producers and consumers may share one queue.
#include "core/byte_array_ex.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/csync.h"

class CByteArrayFifo : public CList<CByteArrayEx, CByteArrayEx&>
{
public:
    CByteArrayFifo() : CList(10) {}
};

class CByteArrayFifoSync : public CByteArrayFifo, public CCriticalSection
{
public:
    // A copy of the array, trimmed to its size; returns the new node.
    POSITION AddTail(const CByteArray& data);
    POSITION AddHead(const CByteArray& data);
    // A copy of the first / last array, removed from the queue. An empty
    // queue raises CInvalidArgException*; test the count first.
    CByteArrayEx RemoveHead();
    CByteArrayEx RemoveTail();
    INT_PTR GetCount() const;
};
