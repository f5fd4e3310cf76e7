/*
 * Round trips and hand-made byte streams pin down how COutputDefList is stored. A stream is an
 * optional version byte, a 32-bit count and then the definitions, which carry version bytes of
 * their own when the stream has one. The tests build the bytes as a string, open them as a file
 * through TempFolderTest and call Read, whose second argument says whether the version bytes are
 * there. Read replaces the list's contents and returns the count, or throws an MFC exception by
 * pointer, which the catching test has to Delete.
 */
#include "platform/mfc/cexception.h"
#include "projdb/output_defs.h"
#include "projdb/tests/block_file_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace output_defs_test {

using projdb_test::AppendInt32;

COutputDef Def(int key, int v1, int v2, int v3)
{
    COutputDef def;
    def.Key = key;
    def.Value1 = v1;
    def.Value2 = v2;
    def.Value3 = v3;
    return def;
}

void AddDef(COutputDefList& list, COutputDef def)
{
    list.Add(def);
}

class OutputDefFile : public projdb_test::TempFolderTest
{
};

TEST_F(OutputDefFile, WrittenListReadsBackTheSame)
{
    COutputDefList list;
    AddDef(list, Def(1, 2, 3, 4));
    AddDef(list, Def(7, -1, 0, 9));
    AddDef(list, Def(-5, 6, 7, 8));
    CFile file;
    Create(file);
    EXPECT_EQ(list.Write(file), 3);
    // One stream version byte, a four-byte count, then 17 bytes a definition (its version byte and
    // four 32-bit numbers): 56 bytes.
    EXPECT_EQ(file.GetLength(), 1u + 4u + 3u * 17u);

    // Writing leaves the position at the end, so Read would find no bytes without this.
    file.SeekToBegin();
    COutputDefList read;
    AddDef(read, Def(99, 99, 99, 99)); // replaced
    EXPECT_EQ(read.Read(file, true), 3);
    EXPECT_TRUE(read == list);
    EXPECT_FALSE(read != list);
    ASSERT_NE(read.Find(7), nullptr);
    EXPECT_EQ(read.Find(7)->Value3, 9);
    EXPECT_EQ(read.Find(42), nullptr);

    COutputDefList copy;
    copy.CopyFrom(list);
    EXPECT_TRUE(copy == list);
    // Value2 was 0 here. Changing it shows that the copy has its own elements and that one
    // differing field makes the lists unequal.
    copy[1].Value2 = 5;
    EXPECT_TRUE(copy != list);
}

TEST_F(OutputDefFile, VersionlessStreamHasNoValue3)
{
    std::string bytes;
    AppendInt32(bytes, 2);
    // Without version bytes a definition is three numbers, 12 bytes, and Value3 comes out as 0.
    for (int v : {10, 11, 12, 20, 21, 22})
        AppendInt32(bytes, v);
    CFile file;
    OpenWith(file, bytes);
    COutputDefList list;
    EXPECT_EQ(list.Read(file, false), 2);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_TRUE(list[0] == Def(10, 11, 12, 0));
    EXPECT_TRUE(list[1] == Def(20, 21, 22, 0));
}

TEST_F(OutputDefFile, CountZeroEmptiesTheList)
{
    std::string bytes(1, '\x02');
    AppendInt32(bytes, 0);
    CFile file;
    OpenWith(file, bytes);
    COutputDefList list;
    AddDef(list, Def(1, 1, 1, 1));
    EXPECT_EQ(list.Read(file, true), 0);
    EXPECT_EQ(list.GetSize(), 0);
}

// An element version other than 0 and 1 reads nothing for its definition:
// the bytes that follow belong to the next one.
TEST_F(OutputDefFile, UnknownElementVersionReadsNothing)
{
    std::string bytes(1, '\x02');
    AppendInt32(bytes, 2);
    // Version 7 uses up just this byte. The 0 after it starts the second definition, which has
    // three numbers and no Value3.
    bytes.push_back('\x07');
    bytes.push_back('\x00');
    for (int v : {3, 4, 5})
        AppendInt32(bytes, v);
    CFile file;
    OpenWith(file, bytes);
    COutputDefList list;
    EXPECT_EQ(list.Read(file, true), 2);
    EXPECT_TRUE(list[0] == Def(0, 0, 0, 0));
    EXPECT_TRUE(list[1] == Def(3, 4, 5, 0));
}

// Counts the file cannot hold are refused before the array is sized.
TEST_F(OutputDefFile, ImpossibleCountsRaiseInvalidArgument)
{
    struct Case
    {
        const char* name;
        bool hasVersion;
        std::int64_t count;
        int fill; // bytes behind the count
    };
    // The first case has 1 + 4 + 15 = 20 bytes. A versionless definition needs 12 bytes, so 24
    // hold two and not three. With versions a definition can be as short as its version byte, so
    // the limit is one byte each and 4 bytes cannot hold 5.
    const Case cases[] = {
        {"million in a 20-byte file", true, 1000000, 15},
        {"negative", true, -1, 40},
        {"more than 12-byte definitions fit", false, 3, 24},
        {"more than version bytes fit", true, 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes;
        if (c.hasVersion)
            bytes.push_back('\x02');
        AppendInt32(bytes, c.count);
        bytes.append(static_cast<std::size_t>(c.fill), '\0');
        CFile file;
        // The counts differ, so each case gets a file name of its own.
        OpenWith(file, bytes, std::string("count_") + std::to_string(c.count) + ".bin");
        COutputDefList list;
        AddDef(list, Def(1, 2, 3, 4));
        try {
            list.Read(file, c.hasVersion);
            ADD_FAILURE() << "no exception";
        } catch (CInvalidArgException* error) {
            error->Delete();
        }
        // The definition added before the call is still there: a refused count leaves the old
        // contents alone.
        EXPECT_EQ(list.GetSize(), 1);
    }
}

TEST_F(OutputDefFile, ShortDefinitionRaisesEndOfFile)
{
    std::string bytes(1, '\x02');
    AppendInt32(bytes, 1);
    // Version 1 calls for four numbers, 16 bytes, and just one follows. A count of 1 is possible
    // for this file, so the failure comes later, while the definition is read.
    bytes.push_back('\x01');
    AppendInt32(bytes, 3);
    CFile file;
    OpenWith(file, bytes);
    COutputDefList list;
    try {
        list.Read(file, true);
        ADD_FAILURE() << "no exception";
    } catch (CFileException* error) {
        EXPECT_EQ(error->m_cause, CFileException::endOfFile);
        error->Delete();
    }
}

TEST(OutputDef, ClearCopyAndSelfAssignment)
{
    COutputDef def = Def(1, 2, 3, 4);
    COutputDef copy(def);
    EXPECT_TRUE(copy == def);
    COutputDef& self = def;
    def = self;
    EXPECT_TRUE(def == Def(1, 2, 3, 4));
    def.Clear();
    EXPECT_TRUE(def == COutputDef());
}

} // namespace output_defs_test
