#include "platform/mfc/carray.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cmap.h"

#include <vector>

IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)

namespace collections_detail {

void FreeMadeObject(CArchive& ar, size_t nMark, CObject* pObject);

// The elements of a collection of objects (which does not own them) that a
// failed load made, at any depth; the collection is left empty.
void FreeMadeElements(CArchive& ar, size_t nMark, CObject* pObject)
{
    if (auto* pArray = dynamic_cast<CObArray*>(pObject)) {
        for (INT_PTR i = 0; i < pArray->GetSize(); ++i)
            FreeMadeObject(ar, nMark, pArray->GetAt(i));
        pArray->RemoveAll();
    } else if (auto* pList = dynamic_cast<CObList*>(pObject)) {
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            FreeMadeObject(ar, nMark, pList->GetNext(pos));
        pList->RemoveAll();
    } else if (auto* pMap = dynamic_cast<CMapStringToOb*>(pObject)) {
        for (POSITION pos = pMap->GetStartPosition(); pos != nullptr;) {
            CString key;
            CObject* pValue = nullptr;
            pMap->GetNextAssoc(pos, key, pValue);
            FreeMadeObject(ar, nMark, pValue);
        }
        pMap->RemoveAll();
    }
}

// An object the failed load made (not one a back-reference named from
// before the load), once however often it is held.
void FreeMadeObject(CArchive& ar, size_t nMark, CObject* pObject)
{
    if (!ar.WasMadeSince(nMark, pObject))
        return;
    ar.ForgetLoadedObject(pObject);
    FreeMadeElements(ar, nMark, pObject);
    delete pObject;
}

// Runs the load of a collection of objects; when it fails, what it made
// (objects replaced in a map included) is freed before the exception goes on.
template <class Load>
void LoadObjects(CArchive& ar, CObject& collection, Load load)
{
    const size_t nMark = ar.GetLoadMark();
    std::vector<CObject*> made;
    try {
        load([&](CObject* pObject) {
            if (ar.WasMadeSince(nMark, pObject))
                made.push_back(pObject);
        });
    } catch (...) {
        FreeMadeElements(ar, nMark, &collection);
        for (CObject* pObject : made)
            FreeMadeObject(ar, nMark, pObject);
        throw;
    }
}

} // namespace collections_detail

void CObArray::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<std::size_t>(GetSize()));
        for (INT_PTR i = 0; i < GetSize(); ++i)
            ar << GetAt(i);
        return;
    }
    // One by one, so that a damaged count cannot allocate ahead of the data.
    RemoveAll();
    collections_detail::LoadObjects(ar, *this, [&](auto keep) {
        for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount) {
            CObject* pObject = nullptr;
            ar >> pObject;
            keep(pObject);
            Add(pObject);
        }
    });
}

void CObList::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<std::size_t>(GetCount()));
        for (POSITION pos = GetHeadPosition(); pos != nullptr;)
            ar << GetNext(pos);
        return;
    }
    collections_detail::LoadObjects(ar, *this, [&](auto keep) {
        for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount) {
            CObject* pObject = nullptr;
            ar >> pObject;
            keep(pObject);
            AddTail(pObject);
        }
    });
}

void CMapStringToOb::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar.WriteCount(static_cast<std::size_t>(GetCount()));
        for (const CPair* pPair = PGetFirstAssoc(); pPair != nullptr; pPair = PGetNextAssoc(pPair))
            ar << pPair->key << pPair->value;
        return;
    }
    collections_detail::LoadObjects(ar, *this, [&](auto keep) {
        for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount) {
            CString key;
            CObject* pObject = nullptr;
            ar >> key >> pObject;
            keep(pObject);
            // A stored map names each key once; a second value would drop the
            // first where nobody could free it.
            CObject* pEarlier = nullptr;
            if (Lookup(key, pEarlier))
                AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            SetAt(key, pObject);
        }
    });
}
