/*
 * Finds values by key through an array of singly linked chains, where an entry's chain is its hash
 * value modulo the table size. Find serves the lookups, and operator[] is the one place that adds
 * entries, also for SetAt and loading. Iteration starts with NextFrom and goes on with Following,
 * which uses the hash value kept in each entry. The bucket array may be unallocated, so code that
 * indexes it checks for that first. Maps to pointers do not delete what the pointers refer to.
 */
#pragma once
// CMap and the typed maps of the older code: a chained hash table (17
// buckets unless InitHashTable says otherwise) walked with POSITION values.
// Iteration runs bucket by bucket, newest entry first within a bucket; the
// order carries no meaning for callers.
#include "platform/mfc/collection_traits.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
public:
    // The key is const because changing it in place would leave the entry in the wrong bucket. The
    // value may be changed freely through a pair pointer.
    struct CPair
    {
        const KEY key;
        VALUE value;
    };

private:
    struct CAssoc : CPair
    {
        CAssoc* pNext;
        // The full hash value, not the bucket number; Following derives the bucket from it without
        // hashing the key again.
        UINT nHashValue;
    };

public:
    explicit CMap(INT_PTR nBlockSize = 10) : m_nBlockSize(nBlockSize) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }
    UINT GetHashTableSize() const { return m_nHashTableSize; }
    INT_PTR GetBlockSize() const { return m_nBlockSize; }

    // On a miss rValue keeps what it held before the call.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* pAssoc = Find(key);
        if (pAssoc == nullptr)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }
    // Points at the live entry, so a change to its value changes the map. The pointer is valid
    // until that entry is removed.
    CPair* PLookup(ARG_KEY key) { return Find(key); }
    const CPair* PLookup(ARG_KEY key) const { return Find(key); }

    // The value for key, added with a default value when absent.
    VALUE& operator[](ARG_KEY key)
    {
        if (CAssoc* pAssoc = Find(key))
            return pAssoc->value;
        // The bucket array must exist before it is indexed below; this is where it is allocated if
        // InitHashTable or an earlier entry has not done so.
        if (m_buckets.empty())
            m_buckets.assign(m_nHashTableSize, nullptr);
        const UINT nHash = HashKey<ARG_KEY>(key);
        CAssoc*& head = m_buckets[nHash % m_nHashTableSize];
        // The old head is read as the new entry's pNext before head is overwritten, which puts the
        // new entry first in its chain. VALUE() gives pointer values a null start.
        head = new CAssoc{{KEY(key), VALUE()}, head, nHash};
        ++m_nCount;
        return head->value;
    }
    // Replaces the value when the key is already there, so the count grows only for a new key.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        // ppAssoc addresses the link that leads to the current entry, either the bucket itself or
        // the previous entry's pNext. Removal can then redirect that link in the same way at the
        // front and in the middle of a chain.
        for (CAssoc** ppAssoc = &m_buckets[HashKey<ARG_KEY>(key) % m_nHashTableSize]; *ppAssoc != nullptr;
             ppAssoc = &(*ppAssoc)->pNext)
        {
            if (CompareElements(&(*ppAssoc)->key, &key))
            {
                CAssoc* pAssoc = *ppAssoc;
                *ppAssoc = pAssoc->pNext;
                delete pAssoc;
                --m_nCount;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (CAssoc* pHead : m_buckets)
        {
            // exchange steps pHead to the next entry and returns the old one, so pNext is read
            // before its entry is deleted.
            while (pHead != nullptr)
                delete std::exchange(pHead, pHead->pNext);
        }
        // The bucket pointers now refer to deleted entries and must go too. m_nHashTableSize
        // stays, so the next entry allocates an array of the same size.
        m_buckets.clear();
        m_nCount = 0;
    }

    // Sets the bucket count for the entries to come; ignored once the map
    // holds entries.
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        // Existing entries were placed by the old modulus and would not be found under a new one.
        // A size of 0 would make the modulo a division by zero.
        if (m_nCount != 0 || hashSize == 0)
            return;
        m_buckets.clear();
        m_nHashTableSize = hashSize;
        // With bAllocNow FALSE the array stays empty and operator[] allocates it at this size when
        // the first entry is added.
        if (bAllocNow)
            m_buckets.assign(m_nHashTableSize, nullptr);
    }

    POSITION GetStartPosition() const { return ToPos(NextFrom(0)); }
    // Gives the entry at rNextPosition and moves to the following one.
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        const CAssoc* pAssoc = FromPos(rNextPosition);
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        // The next position is worked out before returning, so the caller may remove the entry
        // just received and continue. It becomes null after the last entry.
        rNextPosition = ToPos(Following(pAssoc));
    }
    CPair* PGetFirstAssoc() { return NextFrom(0); }
    const CPair* PGetFirstAssoc() const { return NextFrom(0); }
    // pAssocRet must be a pair that this map handed out and still holds, and not null: the cast
    // relies on it being the base part of a CAssoc.
    CPair* PGetNextAssoc(const CPair* pAssocRet) { return Following(static_cast<const CAssoc*>(pAssocRet)); }
    const CPair* PGetNextAssoc(const CPair* pAssocRet) const
    {
        return Following(static_cast<const CAssoc*>(pAssocRet));
    }

    // An archive count, then key and value of each entry.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar.WriteCount(static_cast<std::size_t>(m_nCount));
            for (CAssoc* pAssoc = NextFrom(0); pAssoc != nullptr; pAssoc = Following(pAssoc))
            {
                // The stored key is const, while the element serialiser works on a modifiable one,
                // so a copy is passed.
                KEY key(pAssoc->key);
                SerializeCollectionElements<KEY>(ar, &key, 1);
                SerializeCollectionElements<VALUE>(ar, &pAssoc->value, 1);
            }
            return;
        }
        // Loading adds to what the map already holds; a key that is already present gets the
        // loaded value.
        for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount)
        {
            KEY key{};
            VALUE value{};
            SerializeCollectionElements<KEY>(ar, &key, 1);
            SerializeCollectionElements<VALUE>(ar, &value, 1);
            (*this)[key] = value;
        }
    }

private:
    static POSITION ToPos(const CAssoc* pAssoc) { return reinterpret_cast<POSITION>(const_cast<CAssoc*>(pAssoc)); }
    static const CAssoc* FromPos(POSITION pos)
    {
        if (pos == nullptr)
            AfxThrowInvalidArgException();
        return reinterpret_cast<const CAssoc*>(pos);
    }

    // Walks one chain only, comparing keys themselves, since different keys can share a bucket.
    // Returns nullptr when no key matches.
    CAssoc* Find(ARG_KEY key) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (CAssoc* pAssoc = m_buckets[HashKey<ARG_KEY>(key) % m_nHashTableSize]; pAssoc != nullptr;
             pAssoc = pAssoc->pNext)
        {
            if (CompareElements(&pAssoc->key, &key))
                return pAssoc;
        }
        return nullptr;
    }
    // First entry in the buckets from nBucket on.
    CAssoc* NextFrom(std::size_t nBucket) const
    {
        for (; nBucket < m_buckets.size(); ++nBucket)
        {
            if (m_buckets[nBucket] != nullptr)
                return m_buckets[nBucket];
        }
        return nullptr;
    }
    CAssoc* Following(const CAssoc* pAssoc) const
    {
        if (pAssoc->pNext != nullptr)
            return pAssoc->pNext;
        // At the end of a chain the search resumes in the next bucket. With 17 buckets and a hash
        // value of 40, the entry is in bucket 6, so the scan starts at 7.
        return NextFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
    }

    std::vector<CAssoc*> m_buckets;   // empty until the first entry
    UINT m_nHashTableSize = 17;
    INT_PTR m_nCount = 0;
    INT_PTR m_nBlockSize;
};

class CMapStringToPtr : public CMap<CString, const CString&, void*, void*>
{
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// Uses the Serialize of CMap, which writes each key string followed by its value string.
class CMapStringToString : public CMap<CString, const CString&, CString, const CString&>
{
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

// Serialises its values as objects with class tags.
class CMapStringToOb : public CMap<CString, const CString&, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
    void Serialize(CArchive& ar) override;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap(nBlockSize) {}
};
