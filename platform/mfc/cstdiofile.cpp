/*
 * Puts a C stdio stream on top of the descriptor that CFile opens and translates line ends itself,
 * byte by byte. Open hands the descriptor over to m_pStream, which from then on tells whether the
 * file is open. Reads go through GetTextChar and text goes out through Write. CheckOpen turns a
 * call on a closed file into an exception, and ThrowStreamError does the same for errno after a
 * failed stream call. Output is buffered, so a write error may show only at Flush, Close or
 * another call that flushes.
 */
#include "platform/mfc/cstdiofile.h"

#include "platform/mfc/cexception.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

CStdioFile::CStdioFile(const char* lpszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

// A failing fclose goes unreported here, since a destructor must not throw. Call Close first to
// learn whether the last buffered bytes were written.
CStdioFile::~CStdioFile()
{
    if (m_pStream)
        std::fclose(m_pStream);
}

BOOL CStdioFile::Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Drops a stream left from an earlier Open, so the object can be reused without leaking it.
    Abort();
    if (!CFile::Open(lpszFileName, nOpenFlags, pError))
        return FALSE;
    const UINT access = nOpenFlags & 3;
    // fdopen does not truncate, even with "w"; whether an existing file is emptied is settled when
    // the descriptor is opened.
    const char* mode = access == modeWrite ? "w" : (access == modeReadWrite ? "r+" : "r");
    m_pStream = ::fdopen(m_hFile, mode);
    if (!m_pStream)
    {
        // Saved first, because the cleanup in CFile::Abort could overwrite errno.
        const int err = errno;
        CFile::Abort();
        if (pError)
        {
            pError->m_cause = CFileException::OsErrorToException(err);
            pError->m_lOsError = err;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    // The stream owns the descriptor from here on.
    m_hFile = hFileNull;
    m_bText = (nOpenFlags & typeBinary) == 0;
    return TRUE;
}

void CStdioFile::CheckOpen() const
{
    if (!m_pStream)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
}

void CStdioFile::ThrowStreamError() const
{
    const int err = errno ? errno : EIO;
    // The error flag is sticky: left set, it would make the next Read or ReadString throw even if
    // its bytes arrived.
    std::clearerr(m_pStream);
    CFileException::ThrowOsError(err, m_strFileName);
}

// Looks one byte ahead after "\r" and pushes it back unless it is "\n". In text mode "a\r\nb"
// gives a, "\n", b, while "a\rb" comes through unchanged.
int CStdioFile::GetTextChar()
{
    const int c = std::getc(m_pStream);
    if (c != '\r' || !m_bText)
        return c;
    const int next = std::getc(m_pStream);
    if (next == '\n')
        return '\n';
    if (next != EOF)
        std::ungetc(next, m_pStream);
    return c;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    auto* p = static_cast<char*>(lpBuf);
    UINT n = 0;
    errno = 0;
    while (n < nCount)
    {
        const int c = GetTextChar();
        if (c == EOF)
            break;
        p[n++] = static_cast<char>(c);
    }
    // EOF from GetTextChar means either the end of the file or a failure; only ferror tells them
    // apart.
    if (std::ferror(m_pStream))
        ThrowStreamError();
    return n;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    const auto* p = static_cast<const char*>(lpBuf);
    errno = 0;
    if (!m_bText)
    {
        if (std::fwrite(p, 1, nCount, m_pStream) != nCount)
            ThrowStreamError();
        return;
    }
    for (UINT i = 0; i < nCount; ++i)
    {
        // Text "a\nb" of 3 bytes is stored as 4, so file positions run ahead of the count passed
        // in.
        if (p[i] == '\n' && std::fputc('\r', m_pStream) == EOF)
            ThrowStreamError();
        if (std::fputc(static_cast<unsigned char>(p[i]), m_pStream) == EOF)
            ThrowStreamError();
    }
}

void CStdioFile::WriteString(const char* lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    Write(lpsz, static_cast<UINT>(std::char_traits<char>::length(lpsz)));
}

char* CStdioFile::ReadString(char* lpsz, UINT nMax)
{
    CheckOpen();
    if (!lpsz || nMax == 0)
        AfxThrowInvalidArgException();
    UINT n = 0;
    errno = 0;
    // Keeps one byte for the terminator: with nMax 4, "hello" gives "hel" and the next call goes
    // on at "lo".
    while (n + 1 < nMax)
    {
        const int c = GetTextChar();
        if (c == EOF)
            break;
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    lpsz[n] = '\0';
    if (std::ferror(m_pStream))
        ThrowStreamError();
    // With nMax 1 nothing can be read, so the empty string is returned; nullptr would look like
    // the end of the file.
    return n == 0 && nMax > 1 ? nullptr : lpsz;
}

BOOL CStdioFile::ReadString(CString& rString)
{
    CheckOpen();
    std::string line;
    bool any = false;
    errno = 0;
    for (;;)
    {
        const int c = GetTextChar();
        if (c == EOF)
            break;
        // Set before the "\n" test, so an empty line still returns TRUE, as does a last line
        // without a line end.
        any = true;
        if (c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (std::ferror(m_pStream))
        ThrowStreamError();
    // In binary mode GetTextChar leaves the "\r" of "\r\n" in place, so it is dropped here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = std::move(line);
    return any ? TRUE : FALSE;
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    // An nFrom other than current or end counts from the start. Offsets are stored bytes, so
    // "\r\n" counts as two.
    const int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
    if (::fseeko(m_pStream, static_cast<off_t>(lOff), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return GetPosition();
}

ULONGLONG CStdioFile::GetLength() const
{
    CheckOpen();
    // Bytes still in the stream buffer are not yet part of the size fstat reports.
    if (std::fflush(m_pStream) != 0)
        ThrowStreamError();
    struct stat st{};
    if (::fstat(::fileno(m_pStream), &st) != 0)
        ThrowStreamError();
    return static_cast<ULONGLONG>(st.st_size);
}

void CStdioFile::SetLength(ULONGLONG dwNewLen)
{
    CheckOpen();
    // Flushing first makes pending bytes reach the file before the cut; written afterwards, they
    // could lengthen it again.
    if (std::fflush(m_pStream) != 0 || ::ftruncate(::fileno(m_pStream), static_cast<off_t>(dwNewLen)) != 0)
        ThrowStreamError();
}

ULONGLONG CStdioFile::GetPosition() const
{
    CheckOpen();
    const off_t pos = ::ftello(m_pStream);
    if (pos < 0)
        ThrowStreamError();
    return static_cast<ULONGLONG>(pos);
}

void CStdioFile::Flush()
{
    if (m_pStream && std::fflush(m_pStream) != 0)
        ThrowStreamError();
}

void CStdioFile::Close()
{
    if (!m_pStream)
        return;
    FILE* stream = m_pStream;
    // Cleared before fclose, because the stream is gone even when fclose fails; otherwise the
    // destructor would close it a second time.
    m_pStream = nullptr;
    errno = 0;
    if (std::fclose(stream) != 0)
        CFileException::ThrowOsError(errno ? errno : EIO, m_strFileName);
}

void CStdioFile::Abort()
{
    if (m_pStream)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    CFile::Abort();
}
