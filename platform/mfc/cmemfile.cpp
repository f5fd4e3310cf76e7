/*
 * Keeps a file's content in one memory block and tracks the position, the file size and the buffer
 * size separately. Write and SetLength call GrowFile when they need more room, and that calls
 * Alloc or Realloc. The file size never exceeds the buffer size, but the position may lie past
 * both after a Seek.
 */
#include "platform/mfc/cmemfile.h"

#include "platform/mfc/cexception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
    // m_lpBuffer is still null here, so Attach has nothing to release.
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    // A derived class that keeps the buffer elsewhere closes in its own
    // destructor, while its Free is still reachable.
    if (m_lpBuffer && m_bAutoDelete)
        std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = lpBuffer ? nBufferSize : 0;
    // With a grow step the buffer is only room to write into: 100 bytes and step 64 give size 0,
    // while step 0 gives size 100.
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    return lpBuffer;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    // A read across the end is cut short: at position 8 of 10, asking for 5 bytes returns 2.
    const size_t n = std::min<size_t>(nCount, m_nFileSize - m_nPosition);
    Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    const size_t end = m_nPosition + nCount;
    if (end > m_nBufferSize)
        GrowFile(end);
    // With size 4 and position 10, writing 3 bytes clears bytes 4 to 9 and leaves the size at 13.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
    m_nPosition = end;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = 0;
    if (nFrom == current)
        base = static_cast<LONGLONG>(m_nPosition);
    else if (nFrom == end)
        base = static_cast<LONGLONG>(m_nFileSize);
    const LONGLONG pos = base + lOff;
    if (pos < 0)
        AfxThrowFileException(CFileException::badSeek, EINVAL, GetFilePath());
    // A position past the end is allowed and changes neither size nor buffer; only a later write
    // extends the file.
    m_nPosition = static_cast<size_t>(pos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    const size_t len = static_cast<size_t>(dwNewLen);
    if (len > m_nBufferSize)
        GrowFile(len);
    // The buffer does not shrink with the file, so old bytes may remain: going from 8 to 3 and
    // then to 6 must clear bytes 3 to 5.
    if (len > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, len - m_nFileSize);
    if (len < m_nPosition)
        m_nPosition = len;
    m_nFileSize = len;
}

void CMemFile::Close()
{
    // With no grow step and no buffer, a later write of one or more bytes throws until Attach
    // supplies new ones.
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const
{
    rStatus = CFileStatus();
    rStatus.m_size = m_nFileSize;
    return TRUE;
}

BYTE* CMemFile::Alloc(size_t nBytes)
{
    return static_cast<BYTE*>(std::malloc(nBytes));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, size_t nBytes)
{
    if (m_bAutoDelete)
        return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
    auto* p = static_cast<BYTE*>(std::malloc(nBytes));
    if (!p)
        return nullptr;
    // Needs the old m_nBufferSize, so GrowFile updates that member only after this call returns.
    std::memcpy(p, lpMem, std::min(m_nBufferSize, nBytes));
    m_bAutoDelete = TRUE;
    return p;
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, size_t nBytes)
{
    if (nBytes > 0)
        std::memcpy(lpMemTarget, lpMemSource, nBytes);
    return lpMemTarget;
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

void CMemFile::GrowFile(size_t dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    // Must precede the loop below, which would not end with a step of 0.
    if (m_nGrowBytes == 0)
        AfxThrowMemoryException();
    // Steps count from the present size: from 0 with step 1024, a need of 1500 bytes gives 2048.
    size_t newSize = m_nBufferSize;
    while (newSize < dwNewLen)
        newSize += m_nGrowBytes;
    BYTE* lpNew = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    // Members are still unchanged here, so after a failure the old buffer and its content remain
    // in use.
    if (!lpNew)
        AfxThrowMemoryException();
    m_lpBuffer = lpNew;
    m_nBufferSize = newSize;
}
