/*
 * Implements exceptions that travel as pointers to heap objects and are freed by whoever catches
 * them. The class's operator new leaves the new address in a per-thread variable, the constructor
 * compares it with its own address, and Delete later acts on the result. GetErrorMessage copies
 * out the text that each class supplies through the virtual ErrorText, and the two classes with a
 * cause look it up in a table. The AfxThrow helpers at the end create the objects and throw them.
 */
#include "platform/mfc/cexception.h"

#include <cerrno>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace
{
// Address handed out by the last CException::operator new of this thread,
// so a constructor can tell a heap object from one on the stack.
thread_local void* t_pLastNewException = nullptr;
} // namespace

// A new-expression calls operator new before the constructor, so a heap object finds its own
// address waiting here. This relies on CException sitting at the very start of the allocated
// block; a derived class that put another polymorphic base first would no longer be recognised.
CException::CException(BOOL bAutoDelete)
    : m_bAutoDelete(bAutoDelete), m_bOnHeap(static_cast<void*>(this) == t_pLastNewException)
{
    // One match uses the address up, so an object built later at the same place by other means is
    // not taken for a heap object.
    if (m_bOnHeap)
        t_pLastNewException = nullptr;
}

// Kept out of line: g++ 12 misreads the inlined pair as mismatched.
[[gnu::noinline]] void* CException::operator new(size_t nSize)
{
    void* p = ::operator new(nSize);
    // Being per thread, the note cannot be overwritten by another thread's throw between this
    // allocation and the constructor.
    t_pLastNewException = p;
    return p;
}

[[gnu::noinline]] void CException::operator delete(void* p) noexcept
{
    ::operator delete(p);
}

void CException::Delete()
{
    // The object is gone after this, so a catcher must read the cause or message before calling
    // Delete.
    if (m_bAutoDelete && m_bOnHeap)
        delete this;
}

BOOL CException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    if (!lpszError || nMaxError == 0)
        return FALSE;
    const CString text = ErrorText();
    // Zero room was rejected above, so the subtraction cannot wrap. With nMaxError 10, "Out of
    // memory." is cut to the 9 bytes "Out of me" and the terminator goes to index 9.
    const size_t n = std::min<size_t>(text.GetLength(), nMaxError - 1);
    std::memcpy(lpszError, text.GetString(), n);
    lpszError[n] = '\0';
    return text.IsEmpty() ? FALSE : TRUE;
}

CString CException::ErrorText() const
{
    return "No error message is available.";
}

CString CMemoryException::ErrorText() const
{
    return "Out of memory.";
}

CString CInvalidArgException::ErrorText() const
{
    return "Invalid argument.";
}

CString CNotSupportedException::ErrorText() const
{
    return "The operation is not supported.";
}

namespace
{
// The result may point into the given string, so it is valid only while that string lives
// unchanged.
const char* NameOrUnknown(const CString& name)
{
    return name.IsEmpty() ? "an unnamed file" : name.GetString();
}
} // namespace

CArchiveException::CArchiveException(int cause, const char* lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{
}

CString CArchiveException::ErrorText() const
{
    // Indexed by m_cause: the order must match the enum, from none (0) to badSchema (7), and each
    // text needs exactly one %s for the name.
    static const char* const texts[] = {
        "No error occurred while accessing %s.",
        "An unexpected error occurred while accessing %s.",
        "An attempt was made to write to %s while it was being read.",
        "An attempt was made to read past the end of %s.",
        "An attempt was made to read from %s while it was being written.",
        "%s has an invalid format.",
        "%s holds an unexpected object.",
        "%s holds an object with an unsupported version.",
    };
    const int n = static_cast<int>(std::size(texts));
    CString text;
    // A cause outside the table, such as -1 or 8, gets the text of genericException.
    text.Format(texts[(m_cause >= 0 && m_cause < n) ? m_cause : genericException], NameOrUnknown(m_strFileName));
    return text;
}

CFileException::CFileException(int cause, LONG lOsError, const char* lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName)
{
}

// Several errno values share one cause, so the original number is kept beside it in m_lOsError.
int CFileException::OsErrorToException(LONG lOsError)
{
    switch (lOsError)
    {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case EBADF: return accessDenied;  // e.g. a write on a file opened for reading
    case EBUSY: return sharingViolation;
    case ENOTEMPTY: return removeCurrentDir;
    case ESPIPE:
    case EINVAL:
    case EOVERFLOW: return badSeek;
    case EIO: return hardIO;
    case ENOLCK: return lockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG lOsError, const char* lpszFileName)
{
    AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

CString CFileException::ErrorText() const
{
    // Same rule as the archive table: 15 texts in enum order, none (0) to endOfFile (14).
    static const char* const texts[] = {
        "No error occurred while accessing %s.",
        "An unexpected error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an invalid path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An invalid file handle was associated with %s.",
        "%s could not be removed because it is the current directory.",
        "%s could not be created because the directory is full.",
        "Seek failed on %s.",
        "A hardware I/O error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "Disk full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    const int n = static_cast<int>(std::size(texts));
    CString text;
    text.Format(texts[(m_cause >= 0 && m_cause < n) ? m_cause : genericException], NameOrUnknown(m_strFileName));
    // The default of -1 and the value 0 add nothing; a real errno appends the system's own wording
    // in brackets.
    if (m_lOsError > 0)
        text.AppendFormat(" (%s)", std::strerror(static_cast<int>(m_lOsError)));
    return text;
}

void AfxThrowArchiveException(int cause, const char* lpszArchiveName)
{
    // The derived classes inherit CException's operator new, which is what lets Delete recognise
    // and free the object.
    throw new CArchiveException(cause, lpszArchiveName);
}

void AfxThrowFileException(int cause, LONG lOsError, const char* lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException;
}

void AfxThrowInvalidArgException()
{
    throw new CInvalidArgException;
}

void AfxThrowNotSupportedException()
{
    throw new CNotSupportedException;
}
