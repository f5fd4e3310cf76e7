/*
 * Checks the reader and writer of the binary project settings against images put together byte by
 * byte. MakeImage lays out a file of a given version, Load runs the reader over it in memory and
 * turns an archive exception into its cause, and Store returns what the writer produces. Apart
 * from the check of a fresh scale record, the tests start from ResetBlock. They then compare
 * fields, bytes and the file state, which both directions update. A version 11 image with an empty
 * obsolete text must come back unchanged from Load followed by Store.
 */
#include "settings/project_file.h"

#include "platform/mfc/carchive.h"
#include "platform/mfc/cmemfile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file image built by hand from the layout, independent of the code under test.
struct Bytes {
    std::vector<BYTE> data;

    void U8(BYTE value) { data.push_back(value); }
    // Raw copies the value as it lies in memory, so numbers take the byte order of the host.
    void I32(std::int32_t value) { Raw(&value, 4); }
    void F64(double value) { Raw(&value, 8); }
    void Text(const std::string& text)  // short texts only
    {
        // One length byte, then the characters without a null. MFC keeps 255 in that byte as the
        // mark of a longer form, so the text must stay below 255 characters.
        U8(static_cast<BYTE>(text.size()));
        Raw(text.data(), text.size());
    }
    void Fixed(const std::string& text, std::size_t size)
    {
        // The rest of the field stays zero. The text must not be longer than size, or the copy
        // below runs past the field.
        std::vector<BYTE> field(size, 0);
        std::memcpy(field.data(), text.data(), text.size());
        Raw(field.data(), size);
    }
    void Raw(const void* p, std::size_t n)
    {
        const auto* b = static_cast<const BYTE*>(p);
        data.insert(data.end(), b, b + n);
    }
};

// The integers of an image in file order, except that m comes much later and only from version 9
// on. The reader accepts all the defaults, some at the edge of their range (a at -1, k at -12), so
// a test can change one value and know what caused a refusal.
struct sValues {
    std::int32_t n = 1, f = 0, g = 1, i = 3, a = -1, palette = 2, d = 0, q = 1, h = 2, b = 12, e = 99, j = 2,
                 k = -12, l = 0, m = 77;
};

// A version 11 (or older) image with distinctive values; fixed texts in file order 1, 3, 2.
Bytes MakeImage(BYTE version, const sValues& v = {})
{
    Bytes out;
    out.U8(version);
    out.Text("D:\\Shared");
    out.Text("E:\\Other");
    out.Text("");  // obsolete
    out.Text("survey.db");
    out.I32(0x710A85B);
    out.Text("alice");
    // 14 values of 4 bytes, 56 bytes in all; the order here is the file's order.
    for (std::int32_t value : {v.n, v.f, v.g, v.i, v.a, v.palette, v.d, v.q, v.h, v.b, v.e, v.j, v.k, v.l})
        out.I32(value);
    out.Fixed("one", 260);
    out.Fixed("three", 260);
    out.Fixed("two", 260);
    // 35 records are 5 groups of 7, so m_scales[g][i] is record g * 7 + i: [4][6] is record 34 and
    // [1][2] is record 9. A record takes 4 + 4 + 8 + 8 + 260 + 4 = 288 bytes.
    for (int record = 0; record < 35; ++record)
    {
        out.I32(record);
        out.I32(0);
        // Negated as an integer, so record 0 gives plus zero; a minus zero would have other bytes.
        out.F64(-record);
        out.F64(record * 10.5);
        out.Fixed("scale " + std::to_string(record), 260);
        out.I32(0);
    }
    out.Fixed("Hydrographic", 260);
    out.Fixed("Harbour approaches", 2048);
    // Later versions only append: M at 9, the 16 bytes at 10, the job number at 11.
    if (version >= 9)
        out.I32(v.m);
    if (version >= 10)
        for (BYTE byte = 1; byte <= 16; ++byte)
            out.U8(byte);
    if (version >= 11)
        out.Text("J-2031");
    return out;
}

std::vector<BYTE> Store(const ConsoleGlobalSettings& settings, int& fileState)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        StoreConsoleGlobalSettings(ar, settings, fileState);
        // The archive buffers its output, so it is closed before GetLength and Read look at the
        // memory file.
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

// Loads an image; the archive exception's cause, or 0 when it loaded.
int Load(std::vector<BYTE> bytes, ConsoleGlobalSettings& settings, int& fileState, bool forceCurrent = false)
{
    // CMemFile works on the buffer it is given, so bytes is a copy of the caller's image that
    // lives until the return.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try
    {
        LoadConsoleGlobalSettings(ar, settings, fileState, forceCurrent);
    }
    catch (CArchiveException* e)
    {
        // The cause is read first because Delete frees the exception. Abort then closes the
        // archive without throwing again.
        const int cause = e->m_cause;
        e->Delete();
        ar.Abort();
        return cause;
    }
    return 0;
}

ConsoleGlobalSettings ResetBlock(int mode = 0)
{
    ConsoleGlobalSettings settings;
    ResetConsoleGlobalSettings(settings, mode);
    return settings;
}

TEST(ProjectFile, ResetGivesTheDefaults)
{
    const auto s = ResetBlock();
    EXPECT_EQ(s.m_nFlagN, 1);
    EXPECT_EQ(s.m_nFlagG, 1);
    EXPECT_EQ(s.m_nS52Palette, 1);
    EXPECT_EQ(s.m_nFlagD, 1);
    EXPECT_EQ(s.m_nChoiceB, 2);
    EXPECT_EQ(s.m_nNumberE, 24);
    EXPECT_EQ(s.m_nFlagL, 1);
    EXPECT_EQ(s.m_nUnstored, -1);
    EXPECT_EQ(s.m_dwFolderMask, 0xF9FFFFFFu);
    EXPECT_EQ(ResetBlock(1).m_dwFolderMask, 0x710A85Bu);

    struct sScaleCase {
        int group, index;
        double min, max;
    };
    const sScaleCase cases[] = {
        {0, 0, -25, 0},   {0, 1, -2, 2},         {1, 0, 0, 655},        {3, 1, 0, 1},
        {4, 0, -128, 0},  {4, 5, -128, 127},     {4, 6, 0, 5},          {2, 3, 1136073600, 1136160000},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(s.m_scales[c.group][c.index].m_dMin, c.min) << c.group << "/" << c.index;
        EXPECT_EQ(s.m_scales[c.group][c.index].m_dMax, c.max) << c.group << "/" << c.index;
    }
}

TEST(ProjectFile, FreshScaleRecordBeforeAnyReset)
{
    // No reset has run here, so the values come from the type itself. The range -25 to 0 is also
    // what a reset gives group 0, index 0.
    const sScaleRecord record;
    EXPECT_EQ(record.m_dMin, -25.0);
    EXPECT_EQ(record.m_dMax, 0.0);
    EXPECT_EQ(record.m_nValue, 0);
    EXPECT_EQ(record.m_szText[0], '\0');
}

TEST(ProjectFile, Version11ReadsAndWritesBackByteExact)
{
    const auto image = MakeImage(11).data;
    ConsoleGlobalSettings s = ResetBlock();
    int state = 0;
    ASSERT_EQ(Load(image, s, state), 0);
    EXPECT_EQ(state, eFileStateCurrent);
    EXPECT_STREQ(s.m_strSecondaryRootFolder, "D:\\Shared");
    EXPECT_STREQ(s.m_strSecondFolder, "E:\\Other");
    EXPECT_STREQ(s.m_strDatabaseFileName, "survey.db");
    EXPECT_EQ(s.m_dwFolderMask, 0x710A85Bu);
    EXPECT_STREQ(s.m_strUserName, "alice");
    EXPECT_EQ(s.m_nChoiceA, -1);
    EXPECT_EQ(s.m_nS52Palette, 2);
    EXPECT_EQ(s.m_nNumberE, 99);
    EXPECT_EQ(s.m_nOffsetK, -12);
    EXPECT_STREQ(s.m_szFixedText1, "one");
    EXPECT_STREQ(s.m_szFixedText2, "two");
    EXPECT_STREQ(s.m_szFixedText3, "three");
    EXPECT_EQ(s.m_scales[4][6].m_nValue, 34);
    EXPECT_EQ(s.m_scales[4][6].m_dMax, 34 * 10.5);
    EXPECT_STREQ(s.m_scales[1][2].m_szText, "scale 9");
    EXPECT_STREQ(s.m_szSurveyType, "Hydrographic");
    EXPECT_STREQ(s.m_szDescription, "Harbour approaches");
    EXPECT_EQ(s.m_nNumberM, 77);
    EXPECT_EQ(s.m_value16[15], 16);
    EXPECT_STREQ(s.m_strJobNumber, "J-2031");

    EXPECT_EQ(Store(s, state), image);
    EXPECT_EQ(state, eFileStateCurrent);
}

TEST(ProjectFile, DefaultsWriteTheLayoutWithAnEmptyObsoleteText)
{
    ConsoleGlobalSettings s = ResetBlock();
    s.m_strSecondaryRootFolder = "R";
    std::strcpy(s.m_szFixedText1, "t1");
    std::strcpy(s.m_szFixedText2, "t2");
    std::strcpy(s.m_szFixedText3, "t3");
    int state = eFileStateOlderVersion;
    const auto bytes = Store(s, state);
    EXPECT_EQ(state, eFileStateConverted);

    // With all texts empty the size is 6 length bytes, version 1, mask 4, integers 56, fixed texts
    // 780, records 10080, survey type 260, description 2048, M 4 and the 16 bytes: 13255.
    ASSERT_EQ(bytes.size(), 13255u + 1);  // one byte for the short root text
    EXPECT_EQ(bytes[0], 11);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[3], 0);  // second folder
    EXPECT_EQ(bytes[4], 0);  // obsolete
    // 1 version + 2 root + 3 empty texts + 4 mask + 1 empty user text + 56 integers = 67.
    const std::size_t text1 = 67;
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[text1]), "t1");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[text1 + 260]), "t3");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[text1 + 520]), "t2");
    // Record 2 of group 1 (index 1): int 0, zero padding, -2, 2.
    const std::size_t record = text1 + 780 + 288;
    double min = 0, max = 0;
    std::memcpy(&min, &bytes[record + 8], 8);
    std::memcpy(&max, &bytes[record + 16], 8);
    EXPECT_EQ(min, -2.0);
    EXPECT_EQ(max, 2.0);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + record, bytes.begin() + record + 8), std::vector<BYTE>(8, 0));
    EXPECT_EQ(bytes.back(), 0);  // empty job number
}

TEST(ProjectFile, ObsoleteTextIsReadAndDropped)
{
    auto image = MakeImage(11);
    // Put "xy" in the obsolete text (after the two folder texts).
    const std::size_t obsolete = 1 + 10 + 9;
    // This length byte, at offset 20, was 0. With 2 here and two characters after it, all that
    // follows moves by 2, so a reader that took the text as empty would lose its place.
    image.data[obsolete] = 2;
    image.data.insert(image.data.begin() + obsolete + 1, {'x', 'y'});
    ConsoleGlobalSettings s = ResetBlock();
    int state = 0;
    ASSERT_EQ(Load(image.data, s, state), 0);
    EXPECT_STREQ(s.m_strDatabaseFileName, "survey.db");
    EXPECT_EQ(Store(s, state), MakeImage(11).data);
}

TEST(ProjectFile, OlderVersionsLeaveOutTheLaterValues)
{
    struct sCase {
        BYTE version;
        std::int32_t numberM;
        BYTE lastValueByte;
        const char* jobNumber;
    };
    const sCase cases[] = {{8, 0, 0, ""}, {9, 77, 0, ""}, {10, 77, 16, ""}};
    for (const auto& c : cases)
    {
        ConsoleGlobalSettings s = ResetBlock();
        // Values the image does not hold, so a field missing from an older file must be cleared by
        // the load, not left alone: for version 8, M goes from 5 to 0.
        s.m_nNumberM = 5;
        std::memset(s.m_value16, 0xEE, 16);
        s.m_strJobNumber = "stale";
        int state = 0;
        ASSERT_EQ(Load(MakeImage(c.version).data, s, state), 0) << int(c.version);
        EXPECT_EQ(state, eFileStateOlderVersion);
        EXPECT_EQ(s.m_nNumberM, c.numberM);
        EXPECT_EQ(s.m_value16[0], c.lastValueByte ? 1 : 0);
        EXPECT_EQ(s.m_value16[15], c.lastValueByte);
        EXPECT_STREQ(s.m_strJobNumber, c.jobNumber);
        EXPECT_STREQ(s.m_szDescription, "Harbour approaches");
    }
}

TEST(ProjectFile, UnsupportedVersionsAreRefused)
{
    struct sCase {
        BYTE version;
        int state;
    };
    for (const auto& c : {sCase{7, eFileStateOlderVersion}, sCase{12, eFileStateNewerVersion}, sCase{0, 2}})
    {
        ConsoleGlobalSettings s = ResetBlock();
        // Starts at current, so a state the reader failed to set would show.
        int state = eFileStateCurrent;
        EXPECT_EQ(Load(MakeImage(c.version).data, s, state), CArchiveException::badSchema) << int(c.version);
        EXPECT_EQ(state, c.state);
    }
}

TEST(ProjectFile, ForcedCurrentVersionReadsAnyVersionByte)
{
    ConsoleGlobalSettings s = ResetBlock();
    int state = 0;
    auto image = MakeImage(11).data;
    // The rest of the image keeps the version 11 layout, which is how forceCurrent makes the
    // reader take it. Store then writes 11 in this byte, while the state stays converted.
    image[0] = 12;
    ASSERT_EQ(Load(image, s, state, true), 0);
    EXPECT_EQ(state, eFileStateConverted);
    EXPECT_STREQ(s.m_strJobNumber, "J-2031");
    EXPECT_EQ(Store(s, state), MakeImage(11).data);
    EXPECT_EQ(state, eFileStateConverted);
}

TEST(ProjectFile, ValuesOutOfRangeAreRefused)
{
    struct sCase {
        const char* name;
        sValues values;
        int cause;
    };
    auto with = [](auto set) {
        sValues v;
        set(v);
        return v;
    };
    // Limits are tried from both sides where the range matters most: K is taken at -12 and 14 and
    // refused at -13 and 15. Number E takes even -1000.
    const sCase cases[] = {
        {"palette 4", with([](sValues& v) { v.palette = 4; }), CArchiveException::badIndex},
        {"palette 3", with([](sValues& v) { v.palette = 3; }), 0},
        {"offset K -12", with([](sValues& v) { v.k = -12; }), 0},
        {"offset K 14", with([](sValues& v) { v.k = 14; }), 0},
        {"offset K 15", with([](sValues& v) { v.k = 15; }), CArchiveException::badIndex},
        {"offset K -13", with([](sValues& v) { v.k = -13; }), CArchiveException::badIndex},
        {"choice A -1", with([](sValues& v) { v.a = -1; }), 0},
        {"choice A -2", with([](sValues& v) { v.a = -2; }), CArchiveException::badIndex},
        {"choice A 15", with([](sValues& v) { v.a = 15; }), CArchiveException::badIndex},
        {"flag N 2", with([](sValues& v) { v.n = 2; }), CArchiveException::badIndex},
        {"flag L -1", with([](sValues& v) { v.l = -1; }), CArchiveException::badIndex},
        {"choice B 13", with([](sValues& v) { v.b = 13; }), CArchiveException::badIndex},
        {"choice J 3", with([](sValues& v) { v.j = 3; }), CArchiveException::badIndex},
        {"choice I 4", with([](sValues& v) { v.i = 4; }), CArchiveException::badIndex},
        {"number E any", with([](sValues& v) { v.e = -1000; }), 0},
    };
    for (const auto& c : cases)
    {
        ConsoleGlobalSettings s = ResetBlock();
        int state = 0;
        EXPECT_EQ(Load(MakeImage(11, c.values).data, s, state), c.cause) << c.name;
    }
}

TEST(ProjectFile, FileEndingEarly)
{
    const auto image = MakeImage(11).data;
    struct sCase {
        std::size_t length;
        int cause;
    };
    // In the user text, in the integers, in the description (then M is missing), in the job number.
    for (const auto& c : {sCase{25, CArchiveException::endOfFile}, sCase{40, CArchiveException::endOfFile},
                          sCase{12000, CArchiveException::endOfFile},
                          sCase{image.size() - 2, CArchiveException::endOfFile}, sCase{0, CArchiveException::endOfFile}})
    {
        ConsoleGlobalSettings s = ResetBlock();
        int state = 0;
        // Only the first c.length bytes are passed. The description starts at offset 11217, so
        // 12000 cuts it short.
        EXPECT_EQ(Load(std::vector<BYTE>(image.begin(), image.begin() + c.length), s, state), c.cause)
            << c.length;
    }
}

} // namespace
