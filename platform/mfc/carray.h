#pragma once
// CArray and the typed arrays of the older code. Indexes are INT_PTR; an
// index outside the array throws CInvalidArgException, as every element
// access of the class library does. Serialize writes the element count as an
// archive count, then the elements through SerializeElements.
#include "platform/mfc/collection_traits.h"
#include "platform/win/win_types.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
    static_assert(!std::is_same_v<TYPE, bool>, "use BOOL elements");

public:
    CArray() = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // Growing beyond the allocated room reserves nGrowBy more elements at
    // once; -1 keeps the previous step, 0 picks one from the size.
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        Reserve(nNewSize);
        m_data.resize(static_cast<std::size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll()
    {
        m_data.clear();
        m_data.shrink_to_fit();
    }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }

    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        TYPE value(newElement);   // newElement may live in this array
        if (nIndex >= GetSize())
            SetSize(nIndex + 1);
        m_data[static_cast<std::size_t>(nIndex)] = std::move(value);
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        TYPE value(newElement);
        Reserve(GetSize() + 1);
        m_data.push_back(std::move(value));
        return GetSize() - 1;
    }
    INT_PTR Append(const CArray& src)
    {
        const INT_PTR nOldSize = GetSize();
        if (&src == this)
            AfxThrowInvalidArgException();
        Reserve(nOldSize + src.GetSize());
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        return nOldSize;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    // Inserting past the end first grows the array to nIndex.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
        {
            if (nIndex < 0 || nCount < 0)
                AfxThrowInvalidArgException();
            return;
        }
        TYPE value(newElement);
        if (nIndex > GetSize())
            SetSize(nIndex);
        Reserve(GetSize() + nCount);
        m_data.insert(m_data.begin() + nIndex, static_cast<std::size_t>(nCount), value);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (pNewArray == nullptr || nStartIndex < 0 || pNewArray == this)
            AfxThrowInvalidArgException();
        if (nStartIndex > GetSize())
            SetSize(nStartIndex);
        Reserve(GetSize() + pNewArray->GetSize());
        m_data.insert(m_data.begin() + nStartIndex, pNewArray->m_data.begin(), pNewArray->m_data.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

    // Loading replaces the contents. The array grows as elements arrive, so a
    // damaged count fails at the end of the data instead of allocating it.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar.WriteCount(m_data.size());
            SerializeCollectionElements<TYPE>(ar, GetData(), GetSize());
            return;
        }
        const std::size_t nCount = ar.ReadCount();
        m_data.clear();
        if constexpr (std::is_trivially_copyable_v<TYPE>)
        {
            // Raw bytes in steps that double from a page up to 1 MiB: a short
            // archive keeps only the whole elements it held, and a damaged
            // count allocates at most about twice the bytes actually read.
            constexpr std::size_t kMaxStep = std::max<std::size_t>(1, (1u << 20) / sizeof(TYPE));
            std::size_t nStep = std::max<std::size_t>(1, 4096 / sizeof(TYPE));
            while (m_data.size() < nCount)
            {
                const std::size_t nOld = m_data.size();
                const std::size_t nTake = std::min(nCount - nOld, nStep);
                m_data.resize(nOld + nTake);
                const auto nBytes = static_cast<UINT>(nTake * sizeof(TYPE));
                const UINT nRead = ar.Read(m_data.data() + nOld, nBytes);
                if (nRead != nBytes)
                {
                    m_data.resize(nOld + nRead / sizeof(TYPE));
                    AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
                }
                nStep = std::min(2 * nStep, kMaxStep);
            }
        }
        else
        {
            // One element at a time: the array holds only elements read whole.
            for (std::size_t i = 0; i < nCount; ++i)
            {
                TYPE element{};
                SerializeCollectionElements<TYPE>(ar, &element, 1);
                m_data.push_back(std::move(element));
            }
        }
    }

private:
    std::size_t Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<std::size_t>(nIndex);
    }

    void Reserve(INT_PTR nNeeded)
    {
        const auto needed = static_cast<std::size_t>(nNeeded);
        if (needed <= m_data.capacity())
            return;
        INT_PTR nGrowBy = m_nGrowBy;
        if (nGrowBy <= 0)
            nGrowBy = std::clamp<INT_PTR>(GetSize() / 8, 4, 1024);
        m_data.reserve(std::max(needed, m_data.capacity() + static_cast<std::size_t>(nGrowBy)));
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy = 0;
};

class CByteArray : public CArray<BYTE, BYTE>
{
    DECLARE_SERIAL(CByteArray)
};

class CWordArray : public CArray<WORD, WORD>
{
    DECLARE_SERIAL(CWordArray)
};

class CDWordArray : public CArray<DWORD, DWORD>
{
    DECLARE_SERIAL(CDWordArray)
};

class CUIntArray : public CArray<UINT, UINT>
{
    DECLARE_DYNAMIC(CUIntArray)
};

class CPtrArray : public CArray<void*, void*>
{
    DECLARE_DYNAMIC(CPtrArray)
};

// Serialises its elements as objects with class tags.
class CObArray : public CArray<CObject*, CObject*>
{
    DECLARE_SERIAL(CObArray)
public:
    void Serialize(CArchive& ar) override;
};

class CStringArray : public CArray<CString, const CString&>
{
    DECLARE_SERIAL(CStringArray)
};
