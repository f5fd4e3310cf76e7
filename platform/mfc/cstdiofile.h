#pragma once
// CStdioFile: a buffered file for text lines. In text mode (the default;
// typeBinary turns it off) every "\n" written becomes "\r\n" and "\r\n" reads
// back as "\n". ReadString(CString&) drops the line end in both modes.
#include "platform/mfc/cfile.h"

#include <cstdio>

class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    // Opens the file or throws CFileException*.
    CStdioFile(const char* lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    // The text as it is (no line end added).
    virtual void WriteString(const char* lpsz);
    // Up to nMax - 1 bytes, stopping after a "\n", which is kept; nullptr at
    // the end of the file.
    virtual char* ReadString(char* lpsz, UINT nMax);
    // One line without its "\n" / "\r\n"; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

    FILE* m_pStream = nullptr;

private:
    void CheckOpen() const;
    [[noreturn]] void ThrowStreamError() const;
    int GetTextChar();  // next byte, "\r\n" folded in text mode; EOF at the end

    bool m_bText = true;
};
