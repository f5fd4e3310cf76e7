/*
 * Checks the functions that copy MFC collections and that fill, extend and reverse byte arrays.
 * Copies of pointer collections get a new block for each element, of a size the caller states,
 * since a void pointer does not carry one. The MFC collections do not free what their pointers
 * refer to, so the tests release the blocks themselves.
 */
#include "core/collection_copies.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<BYTE> BytesOf(const CByteArray& array)
{
    return std::vector<BYTE>(array.GetData(), array.GetData() + array.GetSize());
}

// The cast back to BYTE is needed because delete[] on a void pointer is not valid.
void FreeBlock(void* block)
{
    delete[] static_cast<BYTE*>(block);
}

} // namespace

TEST(CollectionCopies, PointerCollectionsGetTheirOwnBlocks)
{
    char a[4] = "abc", b[4] = "xyz";

    CPtrList list, listCopy;
    list.AddTail(a);
    list.AddTail(b);
    // With a block size of 0 the copy is refused and the target stays empty. The 4 used below
    // covers three letters and the terminator.
    EXPECT_EQ(CopyPtrList(listCopy, list, 0), 0);
    EXPECT_TRUE(listCopy.IsEmpty());
    EXPECT_EQ(CopyPtrList(listCopy, list, 4), 1);
    ASSERT_EQ(listCopy.GetCount(), 2);
    EXPECT_NE(listCopy.GetHead(), a);
    EXPECT_STREQ(static_cast<char*>(listCopy.GetHead()), "abc");
    EXPECT_STREQ(static_cast<char*>(listCopy.GetTail()), "xyz");
    while (!listCopy.IsEmpty())
        FreeBlock(listCopy.RemoveHead());

    CMapPtrToPtr map, mapCopy;
    map.SetAt(a, b);
    EXPECT_EQ(CopyPtrMap(mapCopy, CMapPtrToPtr(), 4), 1);
    mapCopy.SetAt(a, a); // replaced, not freed
    EXPECT_EQ(CopyPtrMap(mapCopy, map, 4), 1);
    void* value = nullptr;
    // The key is still the original pointer a, so looking it up works; the value is what got a
    // block of its own.
    ASSERT_TRUE(mapCopy.Lookup(a, value));
    EXPECT_NE(value, b);
    EXPECT_STREQ(static_cast<char*>(value), "xyz");
    FreeBlock(value);

    CPtrArray array, arrayCopy;
    array.Add(b);
    // The target starts longer than the source, to show that the copy shrinks it to one element.
    arrayCopy.SetSize(5);
    EXPECT_EQ(CopyPtrArray(arrayCopy, array, 4), 1);
    ASSERT_EQ(arrayCopy.GetSize(), 1);
    EXPECT_STREQ(static_cast<char*>(arrayCopy[0]), "xyz");
    FreeBlock(arrayCopy[0]);
}

TEST(CollectionCopies, ValueArrays)
{
    CDWordArray dwords, dwordsCopy;
    dwords.Add(7);
    dwords.Add(0xFFFFFFFF);
    EXPECT_EQ(CopyDWordArray(dwordsCopy, dwords), 1);
    EXPECT_EQ(dwordsCopy.GetSize(), 2);
    EXPECT_EQ(dwordsCopy[1], 0xFFFFFFFFu);

    CByteArray bytes, bytesCopy;
    EXPECT_EQ(AssignByteArray(bytes, "\x01\x02\x03\x04\x05", 5), 5);
    // A null source gives 0 and leaves the five bytes from the call before in place.
    EXPECT_EQ(AssignByteArray(bytes, nullptr, 2), 0);
    EXPECT_EQ(bytes.GetSize(), 5);
    EXPECT_EQ(CopyByteArray(bytesCopy, bytes), 5);
    EXPECT_EQ(BytesOf(bytesCopy), BytesOf(bytes));
}

TEST(CollectionCopies, AppendAndReverse)
{
    CByteArray bytes;
    AssignByteArray(bytes, "\x01\x02\x03\x04\x05", 5);
    EXPECT_EQ(AppendToByteArray(bytes, "\x06\x07\x08", 3), 8);
    // The result is the total size after appending, so a null source or a length of 0 gives the
    // unchanged 8.
    EXPECT_EQ(AppendToByteArray(bytes, nullptr, 3), 8);
    EXPECT_EQ(AppendToByteArray(bytes, "\x09", 0), 8);
    ReverseByteArray(bytes);
    EXPECT_EQ(BytesOf(bytes), (std::vector<BYTE>{8, 7, 6, 5, 4, 3, 2, 1}));

    BYTE three[] = {1, 2, 3}, one[] = {9};
    // An odd length leaves the middle byte where it is. A single byte and a null pointer are
    // accepted and change nothing.
    ReverseBytes(three, 3);
    ReverseBytes(one, 1);
    ReverseBytes(nullptr, 3);
    EXPECT_EQ(std::vector<BYTE>(three, three + 3), (std::vector<BYTE>{3, 2, 1}));
    EXPECT_EQ(one[0], 9);
    CByteArray empty;
    ReverseByteArray(empty);
    EXPECT_EQ(empty.GetSize(), 0);
}
