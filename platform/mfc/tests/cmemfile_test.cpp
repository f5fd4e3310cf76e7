/*
 * Checks CMemFile as a file over a memory block: how the block grows, who owns it, and what lies
 * in gaps and extensions. A block from the caller is fixed in size unless a grow step is given,
 * and Detach passes the current block to the caller. The last test replaces the allocation
 * virtuals so that the bytes live in a vector, and fills it through a CArchive.
 */
#include "platform/mfc/cmemfile.h"

#include "platform/mfc/carchive.h"
#include "platform/mfc/cexception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// E is named by the caller and F is deduced. Exceptions of other types are not caught, so a wrong
// kind fails the test.
template <class E, class F>
int Cause(F&& f)
{
    try
    {
        f();
    }
    catch (E* e)
    {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

template <class F>
bool ThrowsMemory(F&& f)
{
    try
    {
        f();
    }
    catch (CMemoryException* e)
    {
        e->Delete();
        return true;
    }
    return false;
}

// Exposes the buffer size to check the grow steps.
class CInspectMemFile : public CMemFile
{
public:
    using CMemFile::CMemFile;
    // Capacity, which may be larger than the content length returned by GetLength.
    size_t BufferSize() const { return m_nBufferSize; }
};

TEST(CMemFile, GrowsInStepsOfGrowBytes)
{
    struct Case
    {
        UINT grow;
        std::vector<UINT> writes;
        size_t bufferSize;
    };
    // Capacity is rounded up to a multiple of the grow step: 17 bytes with step 16 need 32, and
    // three writes of 10 make 30, which also fits 32. An exact fit of 16 must not add another
    // step.
    const Case cases[] = {
        {16, {1}, 16}, {16, {16}, 16}, {16, {17}, 32}, {16, {10, 10, 10}, 32}, {1000, {1, 1}, 1000},
    };
    for (const Case& c : cases)
    {
        CInspectMemFile file(c.grow);
        size_t total = 0;
        for (UINT n : c.writes)
        {
            file.Write(std::string(n, 'w').data(), n);
            total += n;
        }
        EXPECT_EQ(file.BufferSize(), c.bufferSize) << c.grow << " / " << total;
        EXPECT_EQ(file.GetLength(), total);
        EXPECT_EQ(file.GetPosition(), total);
    }
}

TEST(CMemFile, CallerBufferWithoutGrowIsFixed)
{
    BYTE buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    CMemFile file(buffer, sizeof buffer);
    EXPECT_EQ(file.GetLength(), 8u) << "the whole buffer is the content";
    BYTE in[8] = {};
    EXPECT_EQ(file.Read(in, 8), 8u);
    EXPECT_EQ(in[7], 8);

    file.SeekToBegin();
    file.Write("ab", 2);
    EXPECT_EQ(buffer[0], 'a');
    // Two bytes from position 7 would need nine. The write must fail as a whole, without storing
    // the 'x' that would still fit.
    file.Seek(7, CFile::begin);
    EXPECT_TRUE(ThrowsMemory([&] { file.Write("xy", 2); }));
    EXPECT_EQ(buffer[7], 8) << "a failed write changes nothing";
    EXPECT_EQ(file.GetLength(), 8u);
}

TEST(CMemFile, AttachWithGrowStartsEmptyAndLeavesTheCallerBufferAlone)
{
    BYTE buffer[4] = {9, 9, 9, 9};
    CMemFile file;
    // With a grow step the block counts as free capacity, so the length starts at 0 instead of 4.
    file.Attach(buffer, sizeof buffer, 16);
    EXPECT_EQ(file.GetLength(), 0u);
    file.Write("abcdef", 6);  // outgrows the caller's buffer
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(buffer[0], 9) << "the grown content lives in the file's own buffer";

    BYTE* data = file.Detach();
    ASSERT_NE(data, nullptr);
    EXPECT_NE(data, buffer);
    EXPECT_EQ(std::memcmp(data, "abcdef", 6), 0);
    EXPECT_EQ(file.GetLength(), 0u);
    // After Detach the block belongs to the test, and it comes from the C heap, so it is released
    // with free rather than delete.
    std::free(data);
}

TEST(CMemFile, DetachHandsTheBufferOver)
{
    BYTE buffer[3] = {'x', 'y', 'z'};
    CMemFile file(buffer, sizeof buffer);
    // The same pointer comes back because nothing was reallocated. The file is left without a
    // block, so it reads as empty.
    EXPECT_EQ(file.Detach(), buffer);
    EXPECT_EQ(file.GetLength(), 0u);
    BYTE b = 0;
    EXPECT_EQ(file.Read(&b, 1), 0u);
}

TEST(CMemFile, SeekSetLengthAndGaps)
{
    CMemFile file(8);
    file.Write("abc", 3);
    // Seeking past the end is allowed and does not lengthen the file by itself; the write does,
    // and bytes 3 to 5 of the gap must read as zero.
    EXPECT_EQ(file.Seek(6, CFile::begin), 6u);
    file.Write("z", 1);
    EXPECT_EQ(file.GetLength(), 7u);
    Bytes all(7);
    file.SeekToBegin();
    EXPECT_EQ(file.Read(all.data(), 100), 7u);
    EXPECT_EQ(all, (Bytes{'a', 'b', 'c', 0, 0, 0, 'z'}));

    EXPECT_EQ(file.Seek(-2, CFile::end), 5u);
    EXPECT_EQ(file.Seek(1, CFile::current), 6u);
    file.SetLength(2);
    EXPECT_EQ(file.GetPosition(), 2u) << "shrinking moves the position back";
    // Growing again must clear the new range: the old 'c' from index 2 must not reappear.
    file.SetLength(5);
    file.SeekToBegin();
    Bytes grown(5);
    EXPECT_EQ(file.Read(grown.data(), 5), 5u);
    EXPECT_EQ(grown, (Bytes{'a', 'b', 0, 0, 0}));

    EXPECT_EQ(Cause<CFileException>([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
}

// Keeps the bytes in a caller's vector, as memory files over containers do.
class CVectorFile : public CMemFile
{
public:
    explicit CVectorFile(std::vector<BYTE>& v) : CMemFile(32), m_v(v) {}
    ~CVectorFile() override
    {
        // A base class destructor no longer reaches the overrides of this class, so the block has
        // to be closed here while Free still clears the vector. A null buffer means there is
        // nothing to give back.
        if (m_lpBuffer)
            Close();
    }

protected:
    BYTE* Alloc(size_t n) override
    {
        m_v.resize(n);
        return m_v.data();
    }
    // The old pointer is not needed because the vector keeps its content across resize. Its
    // storage may move, so the new address must be returned; null reports that no memory could be
    // had.
    BYTE* Realloc(BYTE*, size_t n) override
    {
        if (!m_growable)
            return nullptr;
        m_v.resize(n);
        return m_v.data();
    }
    void Free(BYTE*) override { m_v.clear(); }

public:
    bool m_growable = true;

private:
    // A reference, so the vector must outlive the file.
    std::vector<BYTE>& m_v;
};

TEST(CMemFile, AllocationVirtualsCanKeepTheBytesElsewhere)
{
    std::vector<BYTE> v;
    {
        CVectorFile file(v);
        CArchive ar(&file, CArchive::store);
        ar << DWORD(0x04030201);
        // Close passes the buffered bytes on to the file. The DWORD takes four of them, and the
        // grow step of 32 sets the size of the vector.
        ar.Close();
        EXPECT_EQ(v.size(), 32u);
        EXPECT_EQ(v[0], 1);
        EXPECT_EQ(v[3], 4);
        EXPECT_EQ(file.GetLength(), 4u);

        file.m_growable = false;
        file.SeekToEnd();
        // 4 + 40 = 44 bytes exceed the 32 available, so Realloc is called and refuses. The vector
        // must keep its size afterwards.
        EXPECT_TRUE(ThrowsMemory([&] { file.Write(std::string(40, 'q').data(), 40); }));
        EXPECT_EQ(v.size(), 32u);
    }
    EXPECT_TRUE(v.empty()) << "closing gives the buffer back through Free";
}
} // namespace
