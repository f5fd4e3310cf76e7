/*
 * Checks the byte layout that CArchive writes, how it reads those bytes back, and which cause it
 * reports when an operation fails. Store runs a callback against a storing archive and hands back
 * the bytes, which are compared with hand-written ones. A Loader then puts an archive over the
 * same bytes for the way back. Tests that care about file position, paths or mode build the CFile
 * or CMemFile and the archive themselves, with the file declared first so that it outlives the
 * archive. Failing calls go through ArchiveCause, which turns the thrown exception into a
 * comparable number.
 */
#include "platform/mfc/carchive.h"

#include "platform/mfc/cfile.h"
#include "platform/mfc/cmemfile.h"
#include "platform/mfc/tests/archive_bytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

using archive_test::Bytes;
using archive_test::Loader;
using archive_test::Store;

namespace
{
// Cause of the CArchiveException the call throws, -1 when none is thrown.
template <class F>
int ArchiveCause(F&& f, CString* pFileName = nullptr)
{
    // Other exception types pass through, so a memory exception fails the calling test instead of
    // being mistaken for an archive cause.
    try
    {
        f();
    }
    catch (CArchiveException* e)
    {
        // The cause and the name are copied out before Delete, because the exception object may
        // not be touched afterwards.
        const int cause = e->m_cause;
        if (pFileName)
            *pFileName = e->m_strFileName;
        e->Delete();
        return cause;
    }
    return -1;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// --- scalars ---------------------------------------------------------------

TEST(CArchive, ScalarsAreLittleEndianAtTheirWidth)
{
    // The types are spelled out because the operand type picks the width: 49 bytes in all, with no
    // padding or type tags between values.
    const Bytes bytes = Store([](CArchive& ar) {
        ar << BYTE(0x12) << WORD(0x1234) << DWORD(0x12345678) << LONG(-2) << short(-3) << char('A')
           << std::int64_t(0x0102030405060708) << std::uint64_t(0xFFFFFFFFFFFFFFFE) << 1.0f << 1.0 << true
           << false << std::int8_t(-1) << 7u;
    });
    // Low byte first: LONG(-2) becomes FE FF FF FF and short(-3) becomes FD FF. The floats are
    // their IEEE bit patterns, so 1.0f is 3F800000 stored as 00 00 80 3F.
    const Bytes expected = {0x12, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF,
                            'A',  0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0,    0,    0,    0,    0,
                            0,    0xF0, 0x3F, 0x01, 0x00, 0xFF, 7,    0,    0,    0};
    EXPECT_EQ(bytes, expected);

    Loader in(bytes);
    BYTE b{};
    WORD w{};
    DWORD dw{};
    LONG l{};
    short s{};
    char c{};
    std::int64_t i64{};
    std::uint64_t u64{};
    float f{};
    double d{};
    // fl starts as true so that the stored 0 has to clear it; the zero start used for the others
    // would hide a read that does nothing.
    bool t{}, fl{true};
    std::int8_t i8{};
    unsigned u{};
    in.ar >> b >> w >> dw >> l >> s >> c >> i64 >> u64 >> f >> d >> t >> fl >> i8 >> u;
    EXPECT_EQ(b, 0x12);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(dw, 0x12345678u);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(s, -3);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(i64, 0x0102030405060708);
    EXPECT_EQ(u64, 0xFFFFFFFFFFFFFFFEu);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(t);
    EXPECT_FALSE(fl);
    EXPECT_EQ(i8, -1);
    EXPECT_EQ(u, 7u);
}

// A bool object holding the raw value 2 is not valid in C++, so the byte has to be compared with
// zero rather than copied into the variable.
TEST(CArchive, AnyNonZeroByteReadsAsTrue)
{
    Loader in({2});
    bool b = false;
    in.ar >> b;
    EXPECT_TRUE(b);
}

TEST(CArchive, EnumsUseTheirUnderlyingType)
{
    enum class eSmall : std::uint8_t { a = 5 };
    enum eColour { red = 1, green = 0x0102 };
    // eSmall takes one byte because of its declared base type. eColour has no declared base and is
    // expected to take four, so 0x0102 becomes 02 01 00 00.
    const Bytes bytes = Store([](CArchive& ar) { ar << eSmall::a << green; });
    EXPECT_EQ(bytes, (Bytes{5, 0x02, 0x01, 0, 0}));
    Loader in(bytes);
    eSmall s{};
    eColour c{};
    in.ar >> s >> c;
    EXPECT_EQ(s, eSmall::a);
    EXPECT_EQ(c, green);
}

// --- strings ---------------------------------------------------------------

struct StringCase
{
    // Number of characters to store; prefix holds the length bytes expected in front of them.
    int length;
    Bytes prefix;
};

class CArchiveStringPrefix : public ::testing::TestWithParam<StringCase>
{
};

// The size is checked first with ASSERT, since the iterator range taken for the prefix would be
// invalid on a shorter result.
TEST_P(CArchiveStringPrefix, PrefixThenBytesAndBack)
{
    const StringCase& c = GetParam();
    std::string text(static_cast<size_t>(c.length), 'x');
    // back() is undefined on an empty string. The differing last character exposes a text that is
    // cut or shifted by one byte.
    if (!text.empty())
        text.back() = 'y';
    const Bytes bytes = Store([&](CArchive& ar) { ar << CString(text); });
    ASSERT_EQ(bytes.size(), c.prefix.size() + text.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix);

    Loader in(bytes);
    // The old content shows, above all in the zero length case, that loading replaces the string
    // rather than leaving or extending it.
    CString back("old");
    in.ar >> back;
    EXPECT_EQ(back.Str(), text);
}

// The lengths sit on both sides of each change of form. Up to 254 one byte is enough; from 255 an
// FF is followed by a WORD; from 65534 FF FF FF is followed by a DWORD. 65534 can't use the WORD
// form because FF FE FF is the marker of a wide string. For example 70000 is 0x11170, stored as 70
// 11 01 00 after the three FF bytes.
INSTANTIATE_TEST_SUITE_P(Lengths, CArchiveStringPrefix,
                         ::testing::Values(StringCase{0, {0x00}}, StringCase{3, {0x03}}, StringCase{254, {0xFE}},
                                           StringCase{255, {0xFF, 0xFF, 0x00}},
                                           StringCase{65533, {0xFF, 0xFD, 0xFF}},
                                           StringCase{65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
                                           StringCase{70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

TEST(CArchive, StringKeepsEmbeddedZeroBytes)
{
    // The length is passed explicitly so that the zero counts as content and the 'b' behind it is
    // kept.
    const CString text("a\0b", 3);
    const Bytes bytes = Store([&](CArchive& ar) { ar << text; });
    EXPECT_EQ(bytes, (Bytes{3, 'a', 0, 'b'}));
}

TEST(CArchive, CharPointerIsWrittenAsAString)
{
    // In C++ a char pointer converts to bool more readily than to a class type. The length prefix
    // and the text prove that the string form was chosen, not a single byte of 1.
    EXPECT_EQ(Store([](CArchive& ar) { ar << "ab"; }), (Bytes{2, 'a', 'b'}));
}

struct WideCase
{
    // Complete archive input: marker, length and two-byte characters. ansi is the single-byte text
    // expected from it.
    Bytes bytes;
    std::string ansi;
};

// Runs in the default code page, Windows-1252, whatever the environment says.
class CArchiveWideString : public ::testing::TestWithParam<WideCase>
{
protected:
    void SetUp() override
    {
        // The value is copied into a std::string because the pointer from getenv may not be used
        // after the variable is removed.
        if (const char* cp = std::getenv("VYK_ANSI_CODEPAGE"))
            saved = cp;
        unsetenv("VYK_ANSI_CODEPAGE");
    }
    void TearDown() override
    {
        // Without a saved value the variable was not set before, so it stays unset; setting it to
        // an empty text would be a different state.
        if (saved)
            setenv("VYK_ANSI_CODEPAGE", saved->c_str(), 1);
    }
    // Empty optional means the variable did not exist, which differs from existing with an empty
    // value.
    std::optional<std::string> saved;
};

TEST_P(CArchiveWideString, ConvertsToTheAnsiCodePage)
{
    Loader in(GetParam().bytes);
    CString s;
    in.ar >> s;
    EXPECT_EQ(s.Str(), GetParam().ansi);
    // Nothing of the string is left behind.
    BYTE rest = 0;
    // Raw Read returns 0 at the end of the data instead of throwing. A converter that counted
    // characters as bytes would leave half of the text here.
    EXPECT_EQ(in.ar.Read(&rest, 1), 0u);
}

// After FF FE FF comes a length in two-byte units, not bytes: 03 announces the six bytes of "abc".
// In the third case 0x20AC maps to 0x80 in the code page, while 0x4E2D and 0xD800 each become a
// question mark.
INSTANTIATE_TEST_SUITE_P(
    Markers, CArchiveWideString,
    ::testing::Values(WideCase{{0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b', 0, 'c', 0}, "abc"},
                      WideCase{{0xFF, 0xFE, 0xFF, 0x00}, ""},
                      // e acute, euro sign, a CJK character the page lacks, a lone surrogate
                      WideCase{{0xFF, 0xFE, 0xFF, 0x04, 0xE9, 0x00, 0xAC, 0x20, 0x2D, 0x4E, 0x00, 0xD8},
                               "\xE9\x80??"},
                      // a length in the two-byte form after the marker
                      WideCase{Concat({{0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01}, [] {
                                           // 256 units of 'z', low byte first, make 512 bytes. The
                                           // length before them, FF 00 01, reads as 0x0100, which
                                           // is 256.
                                           Bytes b;
                                           for (int i = 0; i < 256; ++i)
                                               b.insert(b.end(), {'z', 0});
                                           return b;
                                       }()}),
                               std::string(256, 'z')}));

TEST(CArchive, TruncatedStringThrowsEndOfFile)
{
    // The prefix promises five characters and two follow.
    Loader in({5, 'a', 'b'});
    CString s;
    EXPECT_EQ(ArchiveCause([&] { in.ar >> s; }), CArchiveException::endOfFile);
}

// The prefix decodes to 0x7FFFFFF0, close to 2 GB, with one byte behind it. The expected result is
// the end of file cause; a CMemoryException would not be caught by ArchiveCause and would fail the
// test.
TEST(CArchive, HugeDamagedLengthFailsWithoutAllocatingIt)
{
    Loader in({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a'});
    CString s;
    EXPECT_EQ(ArchiveCause([&] { in.ar >> s; }), CArchiveException::endOfFile);
}

// --- counts ----------------------------------------------------------------

struct CountCase
{
    size_t count;
    Bytes bytes;
};

class CArchiveCount : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(CArchiveCount, CompactForm)
{
    const Bytes bytes = Store([](CArchive& ar) { ar.WriteCount(GetParam().count); });
    EXPECT_EQ(bytes, GetParam().bytes);
    Loader in(bytes);
    EXPECT_EQ(in.ar.ReadCount(), GetParam().count);
}

// A count is a WORD up to 65534. 65535 looks like the FF FF escape itself, so from there on the
// escape is written and a DWORD follows. Unlike a string length, 65534 still fits the short form
// here.
INSTANTIATE_TEST_SUITE_P(Counts, CArchiveCount,
                         ::testing::Values(CountCase{0, {0, 0}}, CountCase{65534, {0xFE, 0xFF}},
                                           CountCase{65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
                                           CountCase{70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}}));

// --- errors and modes ------------------------------------------------------

TEST(CArchive, ModeAndEndOfDataErrors)
{
    struct Case
    {
        const char* name;
        // Chooses the archive's direction and also whether the memory file below may grow.
        UINT mode;
        Bytes data;
        std::function<void(CArchive&)> action;
        int cause;
    };
    // In the second case FF FF announces a four-byte count, but a single byte is left. The mode
    // errors are expected even where enough data is present, so the direction must be checked
    // ahead of the data.
    const Case cases[] = {
        {"typed read past the end", CArchive::load, {1, 2, 3}, [](CArchive& ar) { int i; ar >> i; },
         CArchiveException::endOfFile},
        {"count past the end", CArchive::load, {0xFF, 0xFF, 1}, [](CArchive& ar) { ar.ReadCount(); },
         CArchiveException::endOfFile},
        {"write on a loading archive", CArchive::load, {1, 2, 3, 4}, [](CArchive& ar) { ar << 1; },
         CArchiveException::readOnly},
        {"raw write on a loading archive", CArchive::load, {1}, [](CArchive& ar) { ar.Write("x", 1); },
         CArchiveException::readOnly},
        {"read on a storing archive", CArchive::store, {}, [](CArchive& ar) { int i; ar >> i; },
         CArchiveException::writeOnly},
        {"raw read on a storing archive", CArchive::store, {},
         [](CArchive& ar) { char c; ar.Read(&c, 1); }, CArchiveException::writeOnly},
        {"use after Close", CArchive::load, {1, 2, 3, 4},
         [](CArchive& ar) { ar.Close(); int i; ar >> i; }, CArchiveException::genericException},
    };
    for (const Case& c : cases)
    {
        // An empty vector may give a null data pointer, so a one-byte stand-by buffer is used. The
        // file is still told the real size, 0.
        Bytes data = c.data.empty() ? Bytes{0} : c.data;
        // A storing case gets a grow step of 16 so that it has room to write. A loading case gets
        // 0, which fixes the buffer and makes its whole content readable.
        CMemFile file(data.data(), static_cast<UINT>(c.data.size()), c.mode == CArchive::store ? 16 : 0);
        CArchive ar(&file, c.mode);
        EXPECT_EQ(ArchiveCause([&] { c.action(ar); }), c.cause) << c.name;
        if (c.mode == CArchive::load)
        {
            EXPECT_EQ(data, c.data.empty() ? Bytes{0} : c.data) << c.name << ": nothing may be written";
        }
    }
}

TEST(CArchive, RawReadReturnsShortCountWithoutThrowing)
{
    Loader in({1, 2, 3});
    // The nines mark untouched bytes: after a short read of three, buf[3] must still be 9.
    BYTE buf[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(in.ar.Read(buf, 8), 3u);
    EXPECT_EQ(buf[2], 3);
    EXPECT_EQ(buf[3], 9);
    EXPECT_EQ(in.ar.Read(buf, 8), 0u);
}

class CArchiveOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep the folders apart when several test processes run at once.
        dir = std::filesystem::temp_directory_path() /
              ("carchive_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(CArchiveOnDisk, ErrorsCarryTheFilePath)
{
    const CString path = (dir / "data.bin").c_str();
    {
        // Locals are destroyed in reverse order, so the archive flushes while the file is still
        // open, and the file is closed before it is opened again for reading.
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&file, CArchive::store);
        ar << WORD(7);
    }  // the archive's destructor flushes
    CFile file(path, CFile::modeRead);
    EXPECT_EQ(file.GetLength(), 2u);
    CArchive ar(&file, CArchive::load);
    DWORD dw = 0;
    CString name;
    // A DWORD needs four bytes and the file holds two.
    EXPECT_EQ(ArchiveCause([&] { ar >> dw; }, &name), CArchiveException::endOfFile);
    EXPECT_EQ(name, path);
}

TEST(CArchive, MemoryFileArchiveHasNoPath)
{
    Loader in({});
    // The starting text must be replaced by the empty path from the exception; a name left empty
    // from the start would prove nothing.
    CString name("x");
    int i = 0;
    EXPECT_EQ(ArchiveCause([&] { in.ar >> i; }, &name), CArchiveException::endOfFile);
    EXPECT_TRUE(name.IsEmpty());
}

TEST(CArchive, SmallBufferCrossesBoundaries)
{
    // Each round writes 4 + 1 + 8 = 13 bytes, which does not divide 128. In the tenth round the
    // 64-bit value covers offsets 122 to 129 and so straddles the first boundary. The final block
    // of 300 bytes is larger than the whole buffer.
    const Bytes bytes = Store(
        [](CArchive& ar) {
            for (int i = 0; i < 1000; ++i)
                ar << i << BYTE(i) << std::int64_t(-i);
            ar.Write(std::string(300, 'r').data(), 300);
        },
        128);
    ASSERT_EQ(bytes.size(), 1000u * 13 + 300);
    Loader in(bytes, 128);
    for (int i = 0; i < 1000; ++i)
    {
        int v = 0;
        BYTE b = 0;
        std::int64_t w = 0;
        in.ar >> v >> b >> w;
        ASSERT_EQ(v, i);
        ASSERT_EQ(b, BYTE(i));
        ASSERT_EQ(w, -i);
    }
    std::string raw(300, '\0');
    EXPECT_EQ(in.ar.Read(raw.data(), 300), 300u);
    EXPECT_EQ(raw, std::string(300, 'r'));
}

// The archive reads ahead, so on closing it must move the file back to the first byte it did not
// hand out. The file is shared by both rounds: the first reads bytes 0 to 3 and leaves position 4,
// the second goes on from there and leaves 8.
TEST(CArchive, LoadingFlushLeavesTheFileAfterTheLastByteRead)
{
    Bytes data = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    CMemFile file(data.data(), static_cast<UINT>(data.size()));
    for (const bool close : {true, false})
    {
        {
            CArchive ar(&file, CArchive::load);
            int i = 0;
            ar >> i;
            if (close)
                ar.Close();
        }
        EXPECT_EQ(file.GetPosition(), close ? 4u : 8u) << (close ? "Close" : "destructor");
    }
}

TEST(CArchive, AbortDropsUnwrittenBytes)
{
    CMemFile file(64);
    {
        CArchive ar(&file, CArchive::store);
        ar << 1 << 2;
        // The destructor still runs at the end of the block and must not write the eight dropped
        // bytes after all.
        ar.Abort();
    }
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST(CArchive, TextLines)
{
    // WriteString adds neither a length prefix nor a line end, so the output is exactly the text
    // given, mixed line ends included.
    const Bytes bytes = Store([](CArchive& ar) {
        ar.WriteString("first\r\n");
        ar.WriteString("second\nthird");
    });
    EXPECT_EQ(bytes, Text("first\r\nsecond\nthird"));

    Loader in(bytes);
    CString line;
    ASSERT_TRUE(in.ar.ReadString(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(in.ar.ReadString(line));
    EXPECT_EQ(line, "second");
    ASSERT_TRUE(in.ar.ReadString(line));
    EXPECT_EQ(line, "third");
    // The last line counts although it has no line end; false comes only when nothing is left to
    // read.
    EXPECT_FALSE(in.ar.ReadString(line));

    Loader in2(bytes);
    char buf[32];
    // The buffer form drops the CR but keeps the LF, unlike the CString form above. With size 4 it
    // stores three characters and the terminator, and the rest of the line stays unread.
    ASSERT_NE(in2.ar.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "first\n");
    ASSERT_NE(in2.ar.ReadString(buf, 4), nullptr);
    EXPECT_STREQ(buf, "sec");
}

// --- collections -----------------------------------------------------------

TEST(CArchive, SerializeElementsRawForPodsOneByOneForClasses)
{
    // The members fill four bytes without padding, so the raw memory image has no undefined bytes
    // and can be compared.
    struct sPair
    {
        WORD a;
        BYTE b;
        BYTE c;
    };
    sPair pairs[2] = {{0x0102, 3, 4}, {0x0506, 7, 8}};
    CString texts[2] = {"ab", ""};
    const Bytes bytes = Store([&](CArchive& ar) {
        SerializeElements(ar, pairs, 2);
        SerializeElements(ar, texts, 2);
    });
    // The pairs appear as they lie in memory, with each WORD low byte first. Each string has its
    // own length prefix, so the empty one is a single 0.
    EXPECT_EQ(bytes, (Bytes{0x02, 0x01, 3, 4, 0x06, 0x05, 7, 8, 2, 'a', 'b', 0}));

    sPair pairsBack[2] = {};
    CString textsBack[2];
    Loader in(bytes);
    SerializeElements(in.ar, pairsBack, 2);
    SerializeElements(in.ar, textsBack, 2);
    EXPECT_EQ(pairsBack[1].a, 0x0506);
    EXPECT_EQ(textsBack[0], "ab");
    EXPECT_TRUE(textsBack[1].IsEmpty());

    // One pair needs four bytes; a short raw read must be turned into an exception here instead of
    // leaving a half-filled element.
    Loader shortIn({1, 2, 3});
    EXPECT_EQ(ArchiveCause([&] { SerializeElements(shortIn.ar, pairsBack, 1); }), CArchiveException::endOfFile);
}
} // namespace
