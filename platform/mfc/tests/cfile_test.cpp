/*
 * Runs CFile and CStdioFile against real files in a folder made for each test. Paths are passed in
 * with backslashes, and the results are checked through standard streams and std::filesystem,
 * independently of the classes under test. The CFile tests cover opening, seeking, renaming and
 * the errors reported; the CStdioFile tests cover line ends. Files are closed before their content
 * is compared, since buffered output may not have reached the disk earlier.
 */
#include "platform/mfc/cfile.h"

#include "platform/mfc/cexception.h"
#include "platform/mfc/cstdiofile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class CFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs out of each other's folder, which TearDown
        // deletes with everything in it.
        dir = fs::temp_directory_path() / ("cfile_test_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The path as the older code writes it: '\' separators.
    CString WinPath(const std::string& name) const
    {
        // On a POSIX system a backslash in name is an ordinary character to std::filesystem, so
        // names such as sub\x pass through unchanged and the file class has to translate them.
        std::string p = (dir / name).string();
        for (char& c : p)
            if (c == '/')
                c = '\\';
        return CString(p);
    }
    std::string Content(const std::string& name) const
    {
        // Binary mode keeps CR and LF as they are on disk, which the line end tests depend on.
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Put(const std::string& name, const std::string& content) const
    {
        // The temporary stream is destroyed at the end of the statement, so the content is written
        // out before the caller goes on.
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    fs::path dir;
};

// Returns the caught exception, or null when none was thrown. The caller owns it and must call
// Delete; exceptions of other types pass through.
template <class F>
CFileException* Caught(F&& f)
{
    try
    {
        f();
    }
    catch (CFileException* e)
    {
        return e;
    }
    return nullptr;
}

TEST_F(CFileTest, OpenFailuresReportCauseErrnoAndName)
{
    Put("present.txt", "x");
    fs::create_directories(dir / "sub");
    struct Case
    {
        const char* name;
        std::string file;
        UINT flags;
        int cause;
        int err;
    };
    // A missing folder gives the same cause as a missing file, because both end in ENOENT. Only a
    // path that runs through a regular file gives badPath.
    const Case cases[] = {
        {"missing file", "missing.txt", CFile::modeRead, CFileException::fileNotFound, ENOENT},
        {"missing folder", "nofolder\\x.txt", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound,
         ENOENT},
        {"path through a file", "present.txt\\x", CFile::modeRead, CFileException::badPath, ENOTDIR},
        {"a directory", "sub", CFile::modeRead, CFileException::accessDenied, EISDIR},
    };
    for (const Case& c : cases)
    {
        CFile file;
        CFileException error;
        const CString path = WinPath(c.file);
        // Open reports failure by its return value and fills the object passed in. The name it
        // stores is the path as the caller wrote it, backslashes included.
        EXPECT_FALSE(file.Open(path, c.flags, &error)) << c.name;
        EXPECT_EQ(error.m_cause, c.cause) << c.name;
        EXPECT_EQ(error.m_lOsError, c.err) << c.name;
        EXPECT_EQ(error.m_strFileName, path) << c.name;
        EXPECT_FALSE(error.GetErrorMessage().IsEmpty());
        EXPECT_FALSE(file.Open(path, c.flags)) << c.name << " without an exception object";
    }

    // A constructor has no return value, so here the same failure arrives as a thrown pointer.
    CFileException* e = Caught([&] { CFile file(WinPath("missing.txt"), CFile::modeRead); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    e->Delete();
}

TEST_F(CFileTest, CreateTruncatesUnlessNoTruncate)
{
    struct Case
    {
        UINT flags;
        std::string after;
    };
    const Case cases[] = {
        {CFile::modeCreate | CFile::modeWrite, "ab"},
        {CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, "abcdef"},
        {CFile::modeWrite | CFile::shareDenyWrite, "abcdef"},
    };
    // The old content is restored for each case. With modeCreate alone just two bytes are written,
    // so a file that was not truncated would show up as "ab3456".
    for (const Case& c : cases)
    {
        Put("f.bin", "123456");
        CFile file(WinPath("f.bin"), c.flags);
        file.Write("ab", 2);
        if (c.flags & CFile::modeNoTruncate)
        {
            file.SeekToBegin();
            file.Write("abcdef", 6);
        }
        else if (!(c.flags & CFile::modeCreate))
            file.Write("cdef", 4);
        file.Close();
        EXPECT_EQ(Content("f.bin"), c.after) << c.flags;
    }
}

TEST_F(CFileTest, ReadWriteSeekAndLength)
{
    CFile file(WinPath("data.bin"), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary);
    EXPECT_EQ(file.GetFileName(), "data.bin");
    EXPECT_EQ(file.GetFileTitle(), "data");
    EXPECT_EQ(file.GetFilePath(), WinPath("data.bin"));
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(file.GetPosition(), 11u);
    // Five back from the end of 11 bytes is 6, the start of "world".
    EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
    // The zero fill supplies the terminator for the string comparison, since Read adds none.
    char buf[16] = {};
    EXPECT_EQ(file.Read(buf, sizeof buf), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(file.Read(buf, sizeof buf), 0u) << "reading at the end gives 0";
    // The position was at 11, beyond the new end, so SeekToEnd is needed to place it at 5.
    file.SetLength(5);
    EXPECT_EQ(file.SeekToEnd(), 5u);
    file.Flush();

    // A target before the start of the file must be refused with an exception rather than clamped
    // to 0.
    CFileException* e = Caught([&] { file.Seek(-10, CFile::begin); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, CFileException::badSeek);
    e->Delete();

    file.Close();
    EXPECT_EQ(Content("data.bin"), "hello");
}

TEST_F(CFileTest, WriteOnAFileOpenedForReadingThrows)
{
    Put("ro.bin", "abc");
    CFile file(WinPath("ro.bin"), CFile::modeRead);
    CFileException* e = Caught([&] { file.Write("x", 1); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, CFileException::accessDenied);
    EXPECT_EQ(e->m_strFileName, WinPath("ro.bin"));
    e->Delete();
}

TEST_F(CFileTest, StatusRemoveAndRename)
{
    Put("a.txt", "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(WinPath("a.txt"), status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    // For a missing file GetStatus returns false; Rename and Remove below throw instead.
    EXPECT_FALSE(CFile::GetStatus(WinPath("none.txt"), status));

    Put("b.txt", "b");
    // The POSIX rename call silently replaces an existing target, so this refusal has to come from
    // the class. The source must survive as well, since it is renamed again further down.
    CFileException* e = Caught([&] { CFile::Rename(WinPath("a.txt"), WinPath("b.txt")); });
    ASSERT_NE(e, nullptr) << "an existing target is not replaced";
    EXPECT_EQ(e->m_cause, CFileException::accessDenied);
    e->Delete();
    EXPECT_EQ(Content("b.txt"), "b");

    CFile::Rename(WinPath("a.txt"), WinPath("c.txt"));
    EXPECT_EQ(Content("c.txt"), "12345");
    CFile::Remove(WinPath("c.txt"));
    EXPECT_FALSE(fs::exists(dir / "c.txt"));
    // The first Remove deleted the file, so the second one must fail.
    e = Caught([&] { CFile::Remove(WinPath("c.txt")); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
    e->Delete();
}

TEST_F(CFileTest, StdioTextModeWritesCrLf)
{
    struct Case
    {
        UINT type;
        std::string bytes;
    };
    // Without a type flag the file is in text mode. There both WriteString and Write turn LF into
    // CR LF; binary mode leaves it alone.
    const Case cases[] = {
        {0, "one\r\ntwo\r\n\r\n"},
        {CFile::typeText, "one\r\ntwo\r\n\r\n"},
        {CFile::typeBinary, "one\ntwo\n\n"},
    };
    for (const Case& c : cases)
    {
        CStdioFile file(WinPath("t.txt"), CFile::modeCreate | CFile::modeWrite | c.type);
        file.WriteString("one\ntwo\n");
        file.Write("\n", 1);
        file.Close();
        EXPECT_EQ(Content("t.txt"), c.bytes) << c.type;
    }
}

TEST_F(CFileTest, StdioReadStringStripsLineEnds)
{
    struct Case
    {
        std::string content;
        UINT type;
        std::vector<std::string> lines;
    };
    // A CR is dropped only in front of an LF, in binary mode too, so "cr\ronly" stays whole. A
    // final LF does not produce an extra empty line, and an empty file gives no line at all.
    const Case cases[] = {
        {"a\r\nb\nc", CFile::typeText, {"a", "b", "c"}},
        {"a\r\nb\nc", CFile::typeBinary, {"a", "b", "c"}},
        {"\r\n\r\nlast\r\n", CFile::typeText, {"", "", "last"}},
        {"cr\ronly\n", CFile::typeText, {"cr\ronly"}},
        {"", CFile::typeText, {}},
    };
    for (const Case& c : cases)
    {
        Put("r.txt", c.content);
        CStdioFile file(WinPath("r.txt"), CFile::modeRead | c.type);
        std::vector<std::string> lines;
        CString line;
        while (file.ReadString(line))
            lines.push_back(line.Str());
        EXPECT_EQ(lines, c.lines) << c.content;
    }
}

TEST_F(CFileTest, StdioBufferReadKeepsTheLineFeed)
{
    Put("r.txt", "ab\r\ncdefgh\n");
    CStdioFile file(WinPath("r.txt"), CFile::modeRead);
    // Four characters and the terminator fit. "ab\r\n" comes back as "ab\n", while "cdefgh" is
    // split and its rest, "gh\n", comes with the next call.
    char buf[5];
    ASSERT_NE(file.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ab\n");
    ASSERT_NE(file.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "cdef");
    ASSERT_NE(file.ReadString(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "gh\n");
    EXPECT_EQ(file.ReadString(buf, sizeof buf), nullptr);
}

TEST_F(CFileTest, StdioAppendAfterSeekToEnd)
{
    Put("log.txt", "first\r\n");
    CStdioFile file(WinPath("log.txt"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    // modeNoTruncate keeps the old content but opens at the start, so without this seek the new
    // line would overwrite "first".
    file.SeekToEnd();
    file.WriteString("second\n");
    // 7 bytes for "first\r\n" plus 8 for "second\r\n". The length is asked for before Close, so it
    // must include text still held in the stream buffer.
    EXPECT_EQ(file.GetLength(), 15u);
    file.Close();
    EXPECT_EQ(Content("log.txt"), "first\r\nsecond\r\n");
}
} // namespace
