#pragma once
// The exceptions of the older code. They are thrown as pointers to heap
// objects, as the older code expects:
//     throw new CArchiveException(CArchiveException::endOfFile, path);
//     catch (CException* e) { ... e->Delete(); }
// Always throw through the AfxThrow... helpers or `throw new`, and let the
// catcher call Delete(). Delete() frees only exceptions made with new (and
// not with bAutoDelete FALSE), so it is harmless on one built on the stack.
// Only these CException pointers are thrown by the platform/mfc classes; a
// failing allocation of the standard library still arrives as std::bad_alloc.
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE);
    ~CException() override = default;

    // Frees a heap exception; does nothing for any other.
    void Delete();

    static void* operator new(size_t nSize);
    static void operator delete(void* p) noexcept;

    // Copies the message (always terminated, cut to nMaxError - 1 bytes);
    // FALSE when there is no message or no room. The help context is 0.
    BOOL GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    CString GetErrorMessage() const { return ErrorText(); }

protected:
    virtual CString ErrorText() const;

private:
    BOOL m_bAutoDelete;
    bool m_bOnHeap;
};

class CSimpleException : public CException
{
    DECLARE_DYNAMIC(CSimpleException)
public:
    explicit CSimpleException(BOOL bAutoDelete = TRUE) : CException(bAutoDelete) {}
};

class CMemoryException : public CSimpleException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

protected:
    CString ErrorText() const override;
};

class CInvalidArgException : public CSimpleException
{
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    explicit CInvalidArgException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

protected:
    CString ErrorText() const override;
};

class CNotSupportedException : public CSimpleException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    explicit CNotSupportedException(BOOL bAutoDelete = TRUE) : CSimpleException(bAutoDelete) {}

protected:
    CString ErrorText() const override;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum
    {
        none = 0,
        genericException = 1,
        readOnly = 2,   // a write on a loading archive
        endOfFile = 3,
        writeOnly = 4,  // a read on a storing archive
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, const char* lpszArchiveName = nullptr);

    int m_cause;
    // The archive's file name, or the text a class gives (e.g. "File %s: (X class)").
    CString m_strFileName;

protected:
    CString ErrorText() const override;
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum
    {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, const char* lpszFileName = nullptr);

    // Cause for an errno value.
    static int OsErrorToException(LONG lOsError);
    [[noreturn]] static void ThrowOsError(LONG lOsError, const char* lpszFileName = nullptr);

    int m_cause;
    LONG m_lOsError;  // errno of the failing call, -1 when none
    CString m_strFileName;

protected:
    CString ErrorText() const override;
};

[[noreturn]] void AfxThrowArchiveException(int cause, const char* lpszArchiveName = nullptr);
[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, const char* lpszFileName = nullptr);
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
