/*
 * Wraps a POSIX file descriptor in the older file interface, without a buffer of its own. Open
 * stores the descriptor in m_hFile, where hFileNull means closed, and the other members test for
 * that before any system call. Names go through win::ToSystemPath on their way to the system,
 * while m_strFileName keeps the caller's spelling for messages and status. Failures are thrown as
 * CFileException built from errno, except that Open and GetStatus return FALSE.
 */
#include "platform/mfc/cfile.h"

#include "platform/mfc/cexception.h"
#include "platform/win/read_only.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNAMIC(CFile, CObject)

namespace
{
int ToOpenFlags(UINT nOpenFlags)
{
    // Keeps the descriptor from being inherited by programs started through exec.
    int flags = O_CLOEXEC;
    // The access mode is a number in the low two bits, not separate flags; anything but the two
    // write modes opens for reading.
    switch (nOpenFlags & 3)
    {
    case CFile::modeWrite: flags |= O_WRONLY; break;
    case CFile::modeReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    // Creating empties an existing file unless modeNoTruncate is also given; modeNoTruncate
    // without modeCreate changes nothing.
    if (nOpenFlags & CFile::modeCreate)
        flags |= (nOpenFlags & CFile::modeNoTruncate) ? O_CREAT : (O_CREAT | O_TRUNC);
    return flags;
}

// Leaves m_szFullName to the callers, since the stat data holds no name. Times are cut to whole
// seconds.
void FillStatus(const struct stat& st, CFileStatus& rStatus)
{
    rStatus.m_ctime = CTime(st.st_ctim.tv_sec);
    rStatus.m_mtime = CTime(st.st_mtim.tv_sec);
    rStatus.m_atime = CTime(st.st_atim.tv_sec);
    rStatus.m_size = static_cast<ULONGLONG>(st.st_size);
    rStatus.m_attribute = CFile::normal;
    if (S_ISDIR(st.st_mode))
        rStatus.m_attribute |= CFile::directory;
    if (win::IsReadOnlyMode(st.st_mode))
        rStatus.m_attribute |= CFile::readOnly;
}
} // namespace

CFile::CFile(const char* lpszFileName, UINT nOpenFlags)
{
    // This local only collects the details from Open; the exception thrown is a new heap object
    // with the same values.
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile()
{
    // The result is ignored because a destructor must not throw; call Close() first to learn of an
    // error.
    if (m_hFile != hFileNull)
        ::close(m_hFile);
}

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Reopening drops the earlier file without reporting an error from closing it.
    if (m_hFile != hFileNull)
        Abort();
    m_strFileName = lpszFileName;
    const std::string path = win::ToSystemPath(m_strFileName);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), ToOpenFlags(nOpenFlags), 0666);
    if (fd >= 0)
    {
        struct stat st{};
        // The system lets a directory be opened for reading, so it has to be turned away here.
        if (::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode))
        {
            m_hFile = fd;
            return TRUE;
        }
        ::close(fd);
        // Set after the close, which may itself change errno. EISDIR reaches the caller as
        // accessDenied.
        errno = EISDIR;
    }
    const int err = path.empty() ? ENOENT : errno;
    if (pError)
    {
        pError->m_cause = CFileException::OsErrorToException(err);
        pError->m_lOsError = err;
        pError->m_strFileName = lpszFileName;
    }
    return FALSE;
}

void CFile::ThrowErrno(int err) const
{
    CFileException::ThrowOsError(err, m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    auto* p = static_cast<char*>(lpBuf);
    UINT done = 0;
    // One system read may deliver less than asked, so this repeats until the request is met or the
    // data ends. Asking for 100 bytes with 30 left reads 30, then 0, and returns 30. A call
    // interrupted by a signal is simply repeated.
    while (done < nCount)
    {
        const ssize_t n = ::read(m_hFile, p + done, nCount - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowErrno(errno);
        if (n == 0)
            break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    const auto* p = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount)
    {
        const ssize_t n = ::write(m_hFile, p + done, nCount - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes would loop forever, so it counts as a full disk. Bytes
        // accepted before a failure stay in the file.
        if (n <= 0)
            ThrowErrno(n < 0 ? errno : ENOSPC);
        done += static_cast<UINT>(n);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, EBADF, m_strFileName);
    // Any nFrom other than current or end counts from the start of the file.
    const int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
    const off_t pos = ::lseek(m_hFile, static_cast<off_t>(lOff), whence);
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

ULONGLONG CFile::GetLength() const
{
    struct stat st{};
    // With no open file no system call has set errno, so EBADF is supplied instead.
    if (m_hFile == hFileNull || ::fstat(m_hFile, &st) != 0)
        ThrowErrno(m_hFile == hFileNull ? EBADF : errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // The file position does not move; a file made longer reads as zeros in the added part.
    if (m_hFile == hFileNull || ::ftruncate(m_hFile, static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(m_hFile == hFileNull ? EBADF : errno);
}

ULONGLONG CFile::GetPosition() const
{
    const off_t pos = m_hFile == hFileNull ? -1 : ::lseek(m_hFile, 0, SEEK_CUR);
    if (pos < 0)
        ThrowErrno(m_hFile == hFileNull ? EBADF : errno);
    return static_cast<ULONGLONG>(pos);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    // EINVAL and EROFS mean the descriptor does not support syncing, as with a pipe, and are not
    // treated as lost data.
    if (::fsync(m_hFile) != 0 && errno != EINVAL && errno != EROFS)
        ThrowErrno(errno);
}

void CFile::Close()
{
    if (m_hFile == hFileNull)
        return;
    const int fd = m_hFile;
    // Cleared before closing, so that if this throws, the destructor does not close a number the
    // system may have given to another file.
    m_hFile = hFileNull;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowErrno(errno);
}

void CFile::Abort()
{
    if (m_hFile == hFileNull)
        return;
    ::close(m_hFile);
    m_hFile = hFileNull;
}

CString CFile::GetFileName() const
{
    // Both separators count. In "C:\dir/a.txt" they are at 2 and 6, so the name starts at 7; with
    // neither, -1 + 1 keeps the whole string.
    const int slash = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    return m_strFileName.Mid(slash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    // Only the last extension goes: "a.tar.gz" becomes "a.tar".
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    struct stat st{};
    if (m_hFile == hFileNull || ::fstat(m_hFile, &st) != 0)
        return FALSE;
    FillStatus(st, rStatus);
    rStatus.m_szFullName = m_strFileName;
    return TRUE;
}

BOOL CFile::GetStatus(const char* lpszFileName, CFileStatus& rStatus)
{
    const std::string path = win::ToSystemPath(CString(lpszFileName));
    struct stat st{};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return FALSE;
    FillStatus(st, rStatus);
    rStatus.m_szFullName = lpszFileName;
    return TRUE;
}

void CFile::Remove(const char* lpszFileName)
{
    const std::string path = win::ToSystemPath(CString(lpszFileName));
    if (::unlink(path.c_str()) != 0)
        CFileException::ThrowOsError(errno, lpszFileName);
}

void CFile::Rename(const char* lpszOldName, const char* lpszNewName)
{
    const std::string from = win::ToSystemPath(CString(lpszOldName));
    const std::string to = win::ToSystemPath(CString(lpszNewName));
    // Windows refuses to rename onto an existing file; keep that.
    struct stat st{};
    // POSIX rename would silently replace the target. EEXIST is reported as accessDenied, under
    // the old name.
    if (::stat(to.c_str(), &st) == 0)
        CFileException::ThrowOsError(EEXIST, lpszOldName);
    if (::rename(from.c_str(), to.c_str()) != 0)
        CFileException::ThrowOsError(errno, lpszOldName);
}
