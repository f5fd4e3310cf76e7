/*
 * Copies MFC collections, duplicating the blocks behind pointer elements, and fills, extends and
 * reverses byte arrays. CopyBlock makes each duplicate, so the three pointer collections share one
 * form of allocation.
 */
#include "core/collection_copies.h"

#include <algorithm>
#include <cstring>

namespace {

// `source` must point to at least blockSize readable bytes.
void* CopyBlock(const void* source, int blockSize)
{
    auto* block = new BYTE[static_cast<size_t>(blockSize)];
    std::memcpy(block, source, static_cast<size_t>(blockSize));
    return block;
}

} // namespace

int CopyPtrList(CPtrList& destination, const CPtrList& source, int blockSize)
{
    if (blockSize <= 0)
        return 0;
    // The two lists must differ: with two or more nodes in one list, the appended copies would
    // keep the walk going.
    for (POSITION pos = source.GetHeadPosition(); pos != nullptr;)
        destination.AddTail(CopyBlock(source.GetNext(pos), blockSize));
    return 1;
}

int CopyPtrMap(CMapPtrToPtr& destination, const CMapPtrToPtr& source, int blockSize)
{
    if (blockSize <= 0)
        return 0;
    for (POSITION pos = source.GetStartPosition(); pos != nullptr;) {
        void* key = nullptr;
        void* value = nullptr;
        source.GetNextAssoc(pos, key, value);
        // Only the value is duplicated; the key pointer is shared. A key already present gets the
        // new block in place of its old pointer.
        destination.SetAt(key, CopyBlock(value, blockSize));
    }
    return 1;
}

int CopyPtrArray(CPtrArray& destination, const CPtrArray& source, int blockSize)
{
    if (blockSize <= 0)
        return 0;
    // Sized first, because SetAt needs an existing index.
    destination.SetSize(source.GetSize());
    for (INT_PTR i = 0; i < source.GetSize(); ++i)
        destination.SetAt(i, CopyBlock(source.GetAt(i), blockSize));
    return 1;
}

int CopyDWordArray(CDWordArray& destination, const CDWordArray& source)
{
    destination.Copy(source);
    return 1;
}

int CopyByteArray(CByteArray& destination, const CByteArray& source)
{
    destination.Copy(source);
    return static_cast<int>(destination.GetSize());
}

int AssignByteArray(CByteArray& destination, const void* data, int length)
{
    if (data == nullptr)
        return 0;
    // A negative length counts as 0 and empties the array.
    const int size = std::max(length, 0);
    destination.SetSize(size);
    if (size > 0)
        std::memcpy(destination.GetData(), data, static_cast<size_t>(size));
    return size;
}

int AppendToByteArray(CByteArray& array, const void* data, int length)
{
    const int oldSize = static_cast<int>(array.GetSize());
    if (data == nullptr || length <= 0)
        return oldSize;
    array.SetSize(oldSize + length);
    // GetData is asked after SetSize, which may move the storage. Size 3 plus length 2 fills
    // indexes 3 and 4 and returns 5.
    std::memcpy(array.GetData() + oldSize, data, static_cast<size_t>(length));
    return oldSize + length;
}

void ReverseByteArray(CByteArray& array)
{
    ReverseBytes(array.GetData(), static_cast<int>(array.GetSize()));
}

void ReverseBytes(void* buffer, int length)
{
    if (buffer == nullptr || length <= 0)
        return;
    auto* bytes = static_cast<BYTE*>(buffer);
    std::reverse(bytes, bytes + length);
}
