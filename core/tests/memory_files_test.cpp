/*
 * Exercises files whose storage is a byte container owned by the caller, including a full trip
 * through a CArchive. A container is attached, written or read through the file, and detached
 * again; it has its final length only after Detach. While attached it may be longer than the data,
 * because it grows in steps.
 */
#include "core/memory_files.h"

#include "platform/mfc/carchive.h"

#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

TEST(ByteVectorFile, WritesInPlaceAndDetachKeepsTheFileLength)
{
    Bytes vector(10, 0xEE);
    ByteVectorFile file(4096);
    file.Attach(&vector, TRUE);
    file.Write("\x01\x02\x03", 3);
    // Three bytes overwrite the front of ten without any growth, so the length stays 10 and the
    // tail keeps its 0xEE.
    EXPECT_EQ(file.Detach(), &vector);
    EXPECT_EQ(vector, (Bytes{1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

TEST(ByteVectorFile, GrowsThroughTheContainerAndTrimsOnDetach)
{
    Bytes vector{9, 9};
    ByteVectorFile file(&vector, 16);
    file.Write("abc", 3); // the file starts empty: the old bytes are not taken over
    // The first write grows the vector by the whole step of 16, though only 3 bytes are used;
    // Detach cuts it back to 3.
    EXPECT_EQ(vector.size(), 16u);
    file.Detach();
    EXPECT_EQ(vector, (Bytes{'a', 'b', 'c'}));
}

TEST(ByteVectorFile, FixedContainerRaisesOutOfMemory)
{
    Bytes vector(4, 0);
    ByteVectorFile file(4096);
    file.Attach(&vector, FALSE);
    file.Write("abcd", 4);
    bool raised = false;
    try {
        file.Write("e", 1);
    } catch (CMemoryException* e) {
        // MFC exceptions are thrown as pointers, so the handler has to release them with Delete.
        e->Delete();
        raised = true;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(vector.size(), 4u);
    file.Detach();
}

TEST(ByteVectorFile, DestroyingAnAttachedFileEmptiesTheContainer)
{
    Bytes vector(5, 1);
    {
        ByteVectorFile file(4096);
        file.Attach(&vector, TRUE);
    }
    // Without a Detach the file's destructor does not leave the bytes with the caller.
    EXPECT_TRUE(vector.empty());
}

TEST(CByteArrayFile, ArchiveRoundTrip)
{
    CByteArray array;
    {
        CByteArrayFile file(4096);
        file.Attach(&array, TRUE);
        CArchive archive(&file, CArchive::store);
        archive << std::int32_t{7} << CString("name");
        for (int i = 0; i < 5000; ++i)
            archive << static_cast<BYTE>(i);
        // Close must come before Detach: it flushes what the archive still buffers, and that needs
        // the attached array.
        archive.Close();
        file.Detach();
    }
    // 4 bytes for the number, 5 for the string (a length byte and four characters), then 5000
    // single bytes, which takes the array past one grow step of 4096.
    ASSERT_EQ(array.GetSize(), 4 + 5 + 5000);
    EXPECT_STREQ(CByteArrayFile(4096).GetRuntimeClass()->m_lpszClassName, "CByteArrayFile");

    CByteArrayFile file(4096);
    file.Attach(&array, TRUE);
    CArchive archive(&file, CArchive::load);
    std::int32_t number = 0;
    CString name;
    archive >> number >> name;
    BYTE last = 0;
    for (int i = 0; i < 5000; ++i)
        archive >> last;
    archive.Close();
    file.Detach();
    EXPECT_EQ(number, 7);
    EXPECT_EQ(name, "name");
    // 4999 is 19 * 256 + 135, so the last byte read is 135.
    EXPECT_EQ(last, static_cast<BYTE>(4999));
    EXPECT_EQ(array.GetSize(), 4 + 5 + 5000);
}
