#pragma once
// CArchive: the older code's binary serialisation in MFC's own byte format,
// so that archives written by the Windows programs read back unchanged.
// - Numbers are little-endian, exactly as wide as their C++ type (note that
//   `long` is 8 bytes here; the older code uses LONG, 4 bytes).
// - bool is one byte 0/1; reading takes any non-zero byte as true.
// - CString: a compact length (byte < 0xFF; else 0xFF + uint16 < 0xFFFE; else
//   0xFF 0xFFFF + uint32) and the bytes, no terminator. On reading, the marker
//   FF FE FF introduces a UTF-16 string, converted to the ANSI code page.
// - CObject pointers carry class tags (new class 0xFFFF + schema + name,
//   class back-reference 0x8000 | index, object back-reference, 0 for null,
//   0x7FFF + uint32 for large indexes).
// Errors are thrown as CArchiveException* (see cexception.h) carrying the
// archive's file path in m_strFileName.
#include "platform/mfc/cexception.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

static_assert(std::endian::native == std::endian::little, "the archive format is little-endian");

class CFile;
class CDocument;

template <class T>
concept ArchiveScalar = (std::integral<T> || std::floating_point<T>)&&!std::same_as<T, bool> &&
                        !std::same_as<T, wchar_t> && !std::same_as<T, long double>;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
    };

    // The archive does not own the file. nBufSize below 128 is raised to 128.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    // Flushes an archive that was not closed (errors are swallowed here: call
    // Close() to see them).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsBufferEmpty() const { return m_cur == m_max; }
    CFile* GetFile() const { return m_pFile; }

    // Schema of the object being loaded, valid once per object (then -1).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes. Read returns the bytes read; a short read does not throw.
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Storing: writes the buffer to the file. Loading: moves the file back to
    // the first byte not yet consumed, so the file can be used afterwards.
    void Flush();
    void Close();  // Flush, then detach from the file
    void Abort();  // detach without writing

    // Text lines: WriteString writes the text as it is (no terminator, no line
    // end added). ReadString(CString&) strips the line end and returns FALSE
    // at the end of the data; the buffer form keeps the "\n" (a "\r" before it
    // is dropped) and returns nullptr at the end.
    void WriteString(const char* lpsz);
    char* ReadString(char* lpsz, UINT nMax);
    BOOL ReadString(CString& rString);

    // Element counts: uint16, or 0xFFFF + uint32.
    void WriteCount(size_t dwCount);
    size_t ReadCount();

    // Objects with class tags. Writing an object of a class without a schema
    // (not IMPLEMENT_SERIAL) throws CNotSupportedException*. ReadObject checks
    // the class against pClassRefRequested (nullptr accepts any) and throws
    // badClass otherwise; an object whose Serialize throws is deleted.
    // Objects nested more than kMaxObjectDepth deep (an object read while
    // reading another) throw genericException instead of exhausting the stack.
    static constexpr UINT kMaxObjectDepth = 256;
    void WriteObject(const CObject* pOb);
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Returns nullptr for an object tag, whose index goes to *pObTag (a tag
    // that is not a class without pObTag throws badIndex). The schema goes to
    // *pSchema, or to the object schema when pSchema is nullptr.
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);
    // Loading: a mark taken before reading, and whether a read after it made
    // the object (at any depth; not one named from before the mark, nor one
    // forgotten).
    size_t GetLoadMark() const { return m_loadArray.size(); }
    bool WasMadeSince(size_t nMark, const CObject* pOb) const;
    // Loading: the caller deleted an object read here; later tags naming it throw badIndex.
    void ForgetLoadedObject(const CObject* pOb);

    // Scalars
    template <ArchiveScalar T>
    CArchive& operator<<(T value)
    {
        WriteScalar(&value, sizeof value);
        return *this;
    }
    template <ArchiveScalar T>
    CArchive& operator>>(T& value)
    {
        ReadScalar(&value, sizeof value);
        return *this;
    }
    template <class E>
        requires std::is_enum_v<E>
    CArchive& operator<<(E value)
    {
        return *this << static_cast<std::underlying_type_t<E>>(value);
    }
    template <class E>
        requires std::is_enum_v<E>
    CArchive& operator>>(E& value)
    {
        std::underlying_type_t<E> raw{};
        *this >> raw;
        value = static_cast<E>(raw);
        return *this;
    }
    CArchive& operator<<(bool b);
    CArchive& operator>>(bool& b);
    // wchar_t is 4 bytes here, not the 2 of the format; use char16_t.
    CArchive& operator<<(wchar_t) = delete;
    CArchive& operator>>(wchar_t&) = delete;
    CArchive& operator<<(long double) = delete;
    CArchive& operator>>(long double&) = delete;

    // Text
    CArchive& operator<<(const CString& s);
    CArchive& operator>>(CString& s);
    CArchive& operator<<(const char* psz) { return *this << CString(psz); }

    // Objects
    CArchive& operator<<(const CObject* pOb)
    {
        WriteObject(pOb);
        return *this;
    }
    CArchive& operator>>(CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }
    CArchive& operator>>(const CObject*& pOb)
    {
        pOb = ReadObject(nullptr);
        return *this;
    }
    // Other pointers would silently be written as a bool.
    template <class T>
        requires(!std::is_base_of_v<CObject, T> && !std::same_as<std::remove_cv_t<T>, char>)
    CArchive& operator<<(T*) = delete;

    CDocument* m_pDocument = nullptr;
    // Path of the file (empty for a memory file), used in exceptions.
    CString m_strFileName;

private:
    void WriteScalar(const void* p, size_t n);
    void ReadScalar(void* p, size_t n);
    void CheckStoring() const;
    void CheckLoading() const;
    [[noreturn]] void Throw(int cause) const;
    void FlushBuffer();
    size_t FillBuffer(size_t nNeeded);
    CRuntimeClass* LoadNewClass(UINT& nSchema);

    CFile* m_pFile;
    UINT m_nMode;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    std::vector<BYTE> m_buf;
    size_t m_cur = 0;  // next byte to write (storing) or read (loading)
    size_t m_max = 0;  // loading: end of the valid bytes in the buffer

    // Storing: index of every class and object written (shared index space, 0 = null).
    std::unordered_map<const void*, DWORD> m_storeMap;
    // Loading: what each index refers to.
    struct LoadedEntry
    {
        CObject* pObject;
        const CRuntimeClass* pClass;  // set for class entries only
    };
    std::vector<LoadedEntry> m_loadArray;
    std::unordered_map<const CRuntimeClass*, UINT> m_loadedSchemas;
    UINT m_nObjectDepth = 0;  // loading: objects being read, one inside the other
    DWORD m_nMapCount = 1;
};

// The compact length of MFC's string layout, usable on its own.
void AfxWriteStringLength(CArchive& ar, size_t nLength, bool bUnicode);
// nCharSize becomes 1, or 2 after the UTF-16 marker.
size_t AfxReadStringLength(CArchive& ar, int& nCharSize);

// Archiving of collection elements: trivially copyable types as raw bytes,
// other types (CString, classes) one by one through << and >>.
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, std::ptrdiff_t nCount)
{
    if (nCount <= 0)
        return;
    if constexpr (std::is_trivially_copyable_v<TYPE>)
    {
        auto* p = reinterpret_cast<BYTE*>(pElements);
        size_t left = static_cast<size_t>(nCount) * sizeof(TYPE);
        while (left > 0)
        {
            const UINT chunk = static_cast<UINT>(std::min<size_t>(left, 0x40000000u));
            if (ar.IsStoring())
                ar.Write(p, chunk);
            else if (ar.Read(p, chunk) != chunk)
                AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
            p += chunk;
            left -= chunk;
        }
    }
    else
    {
        for (std::ptrdiff_t i = 0; i < nCount; ++i)
        {
            if (ar.IsStoring())
                ar << pElements[i];
            else
                ar >> pElements[i];
        }
    }
}
