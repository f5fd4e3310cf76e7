#pragma once
// Deep copies of pointer collections whose elements are fixed-size blocks of
// bytes, plain copies of value arrays, and byte-array helpers. Copied blocks
// are allocated as new BYTE[blockSize]; the destination's owner deletes them
// with delete[].
#include "platform/mfc/carray.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cmap.h"

// Lists and maps are added to, arrays resized; nothing in the destination is
// freed first. A block size of 0 gives 0, otherwise 1.
int CopyPtrList(CPtrList& destination, const CPtrList& source, int blockSize);
int CopyPtrMap(CMapPtrToPtr& destination, const CMapPtrToPtr& source, int blockSize);
int CopyPtrArray(CPtrArray& destination, const CPtrArray& source, int blockSize);
int CopyDWordArray(CDWordArray& destination, const CDWordArray& source);
// Returns the size.
int CopyByteArray(CByteArray& destination, const CByteArray& source);
// Returns the length, 0 for a null pointer (array unchanged).
int AssignByteArray(CByteArray& destination, const void* data, int length);
// Returns the new size; nothing changes for a null pointer or length 0.
int AppendToByteArray(CByteArray& array, const void* data, int length);
void ReverseByteArray(CByteArray& array);
void ReverseBytes(void* buffer, int length);
