/*
 * Carries typed values, strings and graphs of objects to or from a CFile through a single buffer
 * that works in one direction, set by the mode. While storing, the first m_cur bytes of the buffer
 * wait to be written; while loading, the bytes from m_cur to m_max are read but not yet consumed.
 * Strings and objects are built on Read, Write and the scalar operators. Classes and objects share
 * one running number, which the tags refer back to, so loading must number them in exactly the
 * order storing did. Flush or Close has to come before other code uses the file's position.
 */
#include "platform/mfc/carchive.h"

#include "platform/mfc/cfile.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <string>

namespace
{
// An object tag is a plain number and a class tag has the top bit set. Numbers below 0x7FFF fit
// the WORD form; from there on wBigObjectTag announces a DWORD that holds the number.
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr DWORD dwBigClassTag = 0x80000000u;
constexpr WORD wBigObjectTag = 0x7FFF;
// Counts the terminator, so a stored name may have 63 characters at most.
constexpr UINT nMaxClassNameLength = 64;
constexpr size_t nStringChunk = 0x10000;

// UTF-16 (little-endian bytes) to the ANSI code page; what the page lacks
// becomes '?', as does a lone surrogate.
std::string Utf16LeToAnsi(const std::string& bytes)
{
    std::string utf8;
    const size_t n = bytes.size() / 2;
    auto unit = [&](size_t i) {
        return static_cast<char16_t>(static_cast<BYTE>(bytes[2 * i]) | (static_cast<BYTE>(bytes[2 * i + 1]) << 8));
    };
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t u = unit(i);
        // A surrogate pair makes one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. The second unit is looked at only when it exists, and is then skipped.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
        {
            win::AppendUtf8(utf8, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u < 0xE000)
            utf8 += '?';
        else
            win::AppendUtf8(utf8, u);
    }
    return win::Utf8ToAnsi(utf8);
}
} // namespace

// The buffer has at least 128 bytes, so a scalar fits once the buffer has been flushed.
CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* /*lpBuf*/)
    : m_pFile(pFile), m_nMode(nMode), m_buf(static_cast<size_t>(std::max(nBufSize, 128)))
{
    if (!m_pFile)
        AfxThrowInvalidArgException();
    m_strFileName = m_pFile->GetFilePath();
    // Entry 0 stands for the null object, so the first class or object loaded gets index 1.
    if (IsLoading())
        m_loadArray.push_back({nullptr, nullptr});
}

// A failing flush is swallowed, since nothing may be thrown from here. Code that must know whether
// the last bytes were written calls Close itself.
CArchive::~CArchive()
{
    if (!m_pFile || (m_nMode & bNoFlushOnDelete))
        return;
    try
    {
        Flush();
    }
    catch (CException* e)
    {
        e->Delete();
    }
    catch (...)
    {
    }
}

// Hands the schema out once: a second call gets UINT(-1) until another class or object is read.
UINT CArchive::GetObjectSchema()
{
    const UINT nResult = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return nResult;
}

void CArchive::Throw(int cause) const
{
    AfxThrowArchiveException(cause, m_strFileName);
}

// Close and Abort clear m_pFile, so storing after either throws instead of reaching the file.
void CArchive::CheckStoring() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (IsLoading())
        Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile)
        Throw(CArchiveException::genericException);
    if (IsStoring())
        Throw(CArchiveException::writeOnly);
}

void CArchive::FlushBuffer()
{
    if (m_cur == 0)
        return;
    const UINT n = static_cast<UINT>(m_cur);
    // Reset before the write: if the write throws, a later Flush or the destructor does not send
    // the same bytes again.
    m_cur = 0;
    m_pFile->Write(m_buf.data(), n);
}

// Keeps the unread bytes, then reads from the file until nNeeded bytes are
// buffered or the file ends; returns the bytes available.
size_t CArchive::FillBuffer(size_t nNeeded)
{
    const size_t avail = m_max - m_cur;
    if (m_cur > 0 && avail > 0)
        std::memmove(m_buf.data(), m_buf.data() + m_cur, avail);
    m_cur = 0;
    m_max = avail;
    while (m_max < nNeeded)
    {
        const UINT n = m_pFile->Read(m_buf.data() + m_max, static_cast<UINT>(m_buf.size() - m_max));
        if (n == 0)
            break;
        m_max += n;
    }
    return m_max;
}

// n must not exceed the buffer size, because after the flush the bytes are copied without another
// check.
void CArchive::WriteScalar(const void* p, size_t n)
{
    CheckStoring();
    if (m_cur + n > m_buf.size())
        FlushBuffer();
    std::memcpy(m_buf.data() + m_cur, p, n);
    m_cur += n;
}

void CArchive::ReadScalar(void* p, size_t n)
{
    CheckLoading();
    // At the end of the file this throws before p is touched; the few bytes that were left stay
    // buffered.
    if (m_max - m_cur < n && FillBuffer(n) < n)
        Throw(CArchiveException::endOfFile);
    std::memcpy(p, m_buf.data() + m_cur, n);
    m_cur += n;
}

CArchive& CArchive::operator<<(bool b)
{
    const BYTE by = b ? 1 : 0;
    WriteScalar(&by, 1);
    return *this;
}

CArchive& CArchive::operator>>(bool& b)
{
    BYTE by = 0;
    ReadScalar(&by, 1);
    b = by != 0;
    return *this;
}

// Returns fewer than nMax bytes only when the file ends; it does not throw for that, so callers
// compare the count.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    auto* p = static_cast<BYTE*>(lpBuf);
    UINT done = 0;
    while (done < nMax)
    {
        // The file is read directly only when the buffer is empty, which keeps the bytes in order.
        // With a 4096-byte buffer holding 100 unread bytes, a read of 10000 takes those 100 first
        // and then asks the file for 9900.
        if (m_cur == m_max)
        {
            const UINT left = nMax - done;
            // Large reads bypass the buffer.
            if (left >= m_buf.size())
            {
                const UINT n = m_pFile->Read(p + done, left);
                if (n == 0)
                    break;
                done += n;
                continue;
            }
            if (FillBuffer(1) == 0)
                break;
        }
        const size_t n = std::min<size_t>(m_max - m_cur, nMax - done);
        std::memcpy(p + done, m_buf.data() + m_cur, n);
        m_cur += n;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    if (nMax == 0)
        return;
    if (m_cur + nMax <= m_buf.size())
    {
        std::memcpy(m_buf.data() + m_cur, lpBuf, nMax);
        m_cur += nMax;
        return;
    }
    // Earlier bytes must reach the file before a large block goes there directly. With 4000 of
    // 4096 bytes used, a write of 200 sends the 4000 and buffers the 200.
    FlushBuffer();
    if (nMax >= m_buf.size())
    {
        m_pFile->Write(lpBuf, nMax);
        return;
    }
    std::memcpy(m_buf.data(), lpBuf, nMax);
    m_cur = nMax;
}

void CArchive::Flush()
{
    if (!m_pFile)
        return;
    if (IsStoring())
    {
        FlushBuffer();
        return;
    }
    // The file is ahead of the reader by the unread bytes. After 4096 were buffered and 100
    // consumed, it is moved back by 3996, so that its position is where the reader stands.
    const size_t unread = m_max - m_cur;
    m_cur = m_max = 0;
    if (unread > 0)
        m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
}

// The CFile is neither closed nor deleted here. If Flush throws, the archive stays attached to it.
void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

// Drops what is buffered without writing it or moving the file back; the destructor then has
// nothing to do.
void CArchive::Abort()
{
    m_pFile = nullptr;
    m_cur = m_max = 0;
}

// Writes neither a length nor a terminator, so the text can be found again only by its line ends
// or a length the reader knows.
void CArchive::WriteString(const char* lpsz)
{
    if (!lpsz)
        AfxThrowInvalidArgException();
    Write(lpsz, static_cast<UINT>(std::char_traits<char>::length(lpsz)));
}

// Keeps the line feed and turns CR LF into LF: "ab\r\n" gives "ab\n". At most nMax - 1 characters
// are taken, and the rest of a longer line is left for the next call. Null means the end of the
// data; with nMax 1 nothing is read and the result is an empty string.
char* CArchive::ReadString(char* lpsz, UINT nMax)
{
    if (!lpsz || nMax == 0)
        AfxThrowInvalidArgException();
    CheckLoading();
    UINT n = 0;
    bool any = false;
    while (n + 1 < nMax)
    {
        char ch = 0;
        if (Read(&ch, 1) != 1)
            break;
        any = true;
        if (ch == '\n')
        {
            if (n > 0 && lpsz[n - 1] == '\r')
                --n;
            lpsz[n++] = '\n';
            break;
        }
        lpsz[n++] = ch;
    }
    lpsz[n] = '\0';
    return any || nMax == 1 ? lpsz : nullptr;
}

// Unlike the overload above, the line end is removed. An empty line still returns TRUE, because
// its line feed was read; FALSE means there was nothing left.
BOOL CArchive::ReadString(CString& rString)
{
    CheckLoading();
    std::string line;
    bool any = false;
    char ch = 0;
    while (Read(&ch, 1) == 1)
    {
        any = true;
        if (ch == '\n')
            break;
        line += ch;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    rString = std::move(line);
    return any ? TRUE : FALSE;
}

void CArchive::WriteCount(size_t dwCount)
{
    // 0xFFFF marks the long form, so that count itself needs it: 65534 takes one WORD, 65535 the
    // mark and a DWORD.
    if (dwCount < 0xFFFF)
    {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(dwCount);
}

size_t CArchive::ReadCount()
{
    WORD wCount = 0;
    *this >> wCount;
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount = 0;
    *this >> dwCount;
    return dwCount;
}

void AfxWriteStringLength(CArchive& ar, size_t nLength, bool bUnicode)
{
    if (bUnicode)
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    // Each form leaves out the values that mark a longer one: 254 is a single byte, 255 becomes
    // 0xFF and a WORD. 0xFFFE goes to the DWORD form because as a WORD it marks two-byte
    // characters.
    if (nLength < 0xFF)
        ar << static_cast<BYTE>(nLength);
    else if (nLength < 0xFFFE)
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLength);
    else
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(nLength);
}

size_t AfxReadStringLength(CArchive& ar, int& nCharSize)
{
    nCharSize = 1;
    BYTE bLen = 0;
    ar >> bLen;
    if (bLen < 0xFF)
        return bLen;
    WORD wLen = 0;
    ar >> wLen;
    // The mark is followed by a complete length of its own, starting again with a byte. That
    // length counts characters, not bytes.
    if (wLen == 0xFFFE)
    {
        nCharSize = 2;
        ar >> bLen;
        if (bLen < 0xFF)
            return bLen;
        ar >> wLen;
    }
    if (wLen < 0xFFFF)
        return wLen;
    DWORD dwLen = 0;
    ar >> dwLen;
    if (dwLen < 0xFFFFFFFFu)
        return dwLen;
    // Accepted when reading, though AfxWriteStringLength goes no further than the DWORD form.
    ULONGLONG qwLen = 0;
    ar >> qwLen;
    return static_cast<size_t>(qwLen);
}

CArchive& CArchive::operator<<(const CString& s)
{
    AfxWriteStringLength(*this, static_cast<size_t>(s.GetLength()), false);
    Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return *this;
}

CArchive& CArchive::operator>>(CString& s)
{
    int nCharSize = 1;
    const size_t nLength = AfxReadStringLength(*this, nCharSize);
    // A damaged length must not allocate more than the data holds, so the
    // bytes are taken in chunks.
    size_t left = nLength * static_cast<size_t>(nCharSize);
    // Dividing back finds a product that wrapped around: with a 64-bit size_t, 2^63 characters of
    // two bytes give 0, which is not 2^63 when halved.
    if (left / static_cast<size_t>(nCharSize) != nLength)
        Throw(CArchiveException::endOfFile);
    std::string bytes;
    while (left > 0)
    {
        const size_t chunk = std::min(left, nStringChunk);
        const size_t old = bytes.size();
        bytes.resize(old + chunk);
        if (Read(bytes.data() + old, static_cast<UINT>(chunk)) != chunk)
            Throw(CArchiveException::endOfFile);
        left -= chunk;
    }
    // Assigned last, so s keeps its old value when the data ends early.
    s = nCharSize == 2 ? Utf16LeToAnsi(bytes) : std::move(bytes);
    return *this;
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (!pClassRef)
        AfxThrowInvalidArgException();
    // Only classes registered with IMPLEMENT_SERIAL can be read back.
    if (pClassRef->m_wSchema == NON_SERIAL_SCHEMA)
        AfxThrowNotSupportedException();
    // A class already written is only referred to: number 5 is stored as 0x8005, number 0x7FFF as
    // the WORD 0x7FFF and the DWORD 0x80007FFF.
    const auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end())
    {
        if (it->second < wBigObjectTag)
            *this << static_cast<WORD>(wClassTag | it->second);
        else
            *this << wBigObjectTag << static_cast<DWORD>(dwBigClassTag | it->second);
        return;
    }
    const size_t nLen = std::char_traits<char>::length(pClassRef->m_lpszClassName);
    *this << wNewClassTag << static_cast<WORD>(pClassRef->m_wSchema) << static_cast<WORD>(nLen);
    Write(pClassRef->m_lpszClassName, static_cast<UINT>(nLen));
    m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (!pOb)
    {
        *this << wNullTag;
        return;
    }
    // Objects are recognized by address. One reached twice is stored once, and it must stay alive
    // until storing ends, or another object at the same address would be taken for it.
    const auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end())
    {
        if (it->second < wBigObjectTag)
            *this << static_cast<WORD>(it->second);
        else
            *this << wBigObjectTag << static_cast<DWORD>(it->second);
        return;
    }
    // The class takes its number before the object does; ReadObject relies on this order.
    WriteClass(pOb->GetRuntimeClass());
    // Entered before Serialize, so the object may refer to itself.
    m_storeMap[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::LoadNewClass(UINT& nSchema)
{
    WORD wSchema = 0;
    WORD nLen = 0;
    *this >> wSchema >> nLen;
    if (nLen >= nMaxClassNameLength)
        Throw(CArchiveException::badClass);
    char szClassName[nMaxClassNameLength] = {};
    if (Read(szClassName, nLen) != nLen)
        Throw(CArchiveException::endOfFile);
    CRuntimeClass* pClassRef = CRuntimeClass::FromName(szClassName);
    if (!pClassRef || pClassRef->m_wSchema == NON_SERIAL_SCHEMA || !pClassRef->m_pfnCreateObject)
        Throw(CArchiveException::badClass);
    // A schema that differs from the registered one is accepted only for a versionable class. The
    // caller gets the schema from the data, so Serialize can tell which layout to read.
    if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != wSchema && !(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
        Throw(CArchiveException::badSchema);
    nSchema = wSchema;
    return pClassRef;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    WORD wTag = 0;
    *this >> wTag;
    // Both tag sizes are brought to the DWORD form: 0x8005 becomes 0x80000005, and 0x0005 stays 5.
    DWORD obTag = 0;
    if (wTag == wBigObjectTag)
        *this >> obTag;
    else
        obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

    CRuntimeClass* pClassRef = nullptr;
    UINT nSchema = 0;
    // Tested before the class bit, which 0xFFFF has set as well.
    if (wTag == wNewClassTag)
    {
        pClassRef = LoadNewClass(nSchema);
        m_loadArray.push_back({nullptr, pClassRef});
        m_loadedSchemas[pClassRef] = nSchema;
        ++m_nMapCount;
    }
    else if (obTag & dwBigClassTag)
    {
        const DWORD nClassIndex = obTag & ~dwBigClassTag;
        // The number must belong to a class; entry 0 and the entries of objects have no pClass.
        if (nClassIndex == 0 || nClassIndex >= m_loadArray.size() || !m_loadArray[nClassIndex].pClass)
            Throw(CArchiveException::badIndex);
        pClassRef = const_cast<CRuntimeClass*>(m_loadArray[nClassIndex].pClass);
        nSchema = m_loadedSchemas[pClassRef];
    }
    else
    {
        // SerializeClass passes no pObTag, so an object's tag where a class is expected is an
        // error.
        if (!pObTag)
            Throw(CArchiveException::badIndex);
        *pObTag = obTag;
        return nullptr;
    }

    if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested))
        Throw(CArchiveException::badClass);
    if (pSchema)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef)
{
    if (IsStoring())
        WriteClass(pClassRef);
    else
        ReadClass(pClassRef);
}

// nMark is a position in m_loadArray. Entries of classes do not count, nor do objects whose entry
// was cleared.
bool CArchive::WasMadeSince(size_t nMark, const CObject* pOb) const
{
    for (size_t i = nMark; i < m_loadArray.size(); ++i)
        if (!m_loadArray[i].pClass && pOb != nullptr && m_loadArray[i].pObject == pOb)
            return true;
    return false;
}

// The entry is emptied, not removed, so that later numbers stay valid. A tag that names it
// afterwards throws badIndex.
void CArchive::ForgetLoadedObject(const CObject* pOb)
{
    for (LoadedEntry& entry : m_loadArray)
        if (!entry.pClass && entry.pObject == pOb)
            entry.pObject = nullptr;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    const CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (!pClassRef)
    {
        // A back-reference (or null): it must name an object read earlier.
        if (obTag >= m_loadArray.size() || (obTag != 0 && !m_loadArray[obTag].pObject))
            Throw(CArchiveException::badIndex);
        // This may be an object whose Serialize is still running, when the data refers back to an
        // enclosing one.
        CObject* pOb = m_loadArray[obTag].pObject;
        if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested))
            Throw(CArchiveException::badClass);
        return pOb;
    }

    // Each nested object recurses through Serialize, so the limit bounds the stack that deeply
    // nested data can use. Nothing has been created yet that would need deleting.
    if (m_nObjectDepth >= kMaxObjectDepth)
        Throw(CArchiveException::genericException);
    CObject* pOb = pClassRef->CreateObject();
    if (!pOb)
        AfxThrowMemoryException();
    // Entered before Serialize, as in WriteObject, so nested objects get the same numbers. The
    // index is kept, not a reference, because they add entries and may move the array.
    const size_t index = m_loadArray.size();
    m_loadArray.push_back({pOb, nullptr});
    ++m_nMapCount;
    // Nested objects set their own schema; the enclosing object's is put back on both ways out.
    const UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    ++m_nObjectDepth;
    try
    {
        pOb->Serialize(*this);
    }
    catch (...)
    {
        // The half-read object is not handed out; later tags cannot reach it.
        m_loadArray[index].pObject = nullptr;
        m_nObjectSchema = nSchemaSave;
        --m_nObjectDepth;
        delete pOb;
        throw;
    }
    --m_nObjectDepth;
    m_nObjectSchema = nSchemaSave;
    return pOb;
}
