#pragma once
// CMemFile: a file in a memory buffer that grows in steps of nGrowBytes.
// A buffer given by the caller (constructor or Attach) with nGrowBytes 0 is
// fixed: writing past its size throws CMemoryException*. The allocation
// virtuals (Alloc, Realloc, Free, Memcpy, GrowFile) may be overridden to keep
// the bytes in another container; the buffer is released through Free only
// when the file owns it (m_bAutoDelete). A class that overrides Free closes
// the file in its own destructor: the base destructor can only free().
// Bytes between the old end and a write or SetLength beyond it read as zero.
#include "platform/mfc/cfile.h"

#include <cstddef>

class CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // The caller's buffer; its whole size is the file's content when
    // nGrowBytes is 0, and the file starts empty otherwise.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives the buffer to the caller (who must free an owned one with free())
    // and leaves the file empty.
    BYTE* Detach();

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    // The file has no path: GetFilePath() is empty.
    using CFile::GetStatus;
    BOOL GetStatus(CFileStatus& rStatus) const;

protected:
    virtual BYTE* Alloc(size_t nBytes);
    // An owned buffer is reallocated; a caller's buffer is copied into a new
    // owned one, so the caller's memory is never resized or freed.
    virtual BYTE* Realloc(BYTE* lpMem, size_t nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, size_t nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes the buffer at least dwNewLen bytes, in grow steps; throws
    // CMemoryException* when the buffer is fixed or the allocation fails.
    virtual void GrowFile(size_t dwNewLen);

    size_t m_nGrowBytes;
    size_t m_nPosition = 0;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};
