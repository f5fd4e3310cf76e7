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
    // The objects this load made; a damaged archive frees them before the
    // exception goes on (objects named by back-references belong elsewhere).
    std::vector<CObject*> made;
    try {
        for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount) {
            CObject* pObject = nullptr;
            const std::size_t nMark = ar.GetLoadMark();
            ar >> pObject;
            if (ar.IsLoadedSince(nMark, pObject))
                made.push_back(pObject);
            Add(pObject);
        }
    } catch (...) {
        RemoveAll();
        for (CObject* pObject : made) {
            ar.ForgetLoadedObject(pObject);
            delete pObject;
        }
        throw;
    }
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
    for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount)
    {
        CObject* pObject = nullptr;
        ar >> pObject;
        AddTail(pObject);
    }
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
    for (std::size_t nCount = ar.ReadCount(); nCount > 0; --nCount)
    {
        CString key;
        CObject* pObject = nullptr;
        ar >> key >> pObject;
        SetAt(key, pObject);
    }
}
