// CArchive loading: the first byte chooses what to read, the rest is the
// archive. Every reader must fail with a CArchiveException (or another
// CException), allocate no more than the bytes it has read and leave nothing
// behind when it fails.
#include "platform/mfc/carchive.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cmap.h"
#include "platform/mfc/cmemfile.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace carchive_fuzz {
// The object collections do not own what they hold: the caller frees what a
// successful load handed out, once each (back-references share objects).
void FreeObject(CObject* pObject, std::set<CObject*>& freed);

void FreeObjects(CObArray& array, std::set<CObject*>& freed)
{
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        FreeObject(array[i], freed);
    array.RemoveAll();
}

void FreeObject(CObject* pObject, std::set<CObject*>& freed)
{
    if (pObject == nullptr || !freed.insert(pObject).second)
        return;
    if (auto* pArray = dynamic_cast<CObArray*>(pObject))
        FreeObjects(*pArray, freed);
    else if (auto* pList = dynamic_cast<CObList*>(pObject))
    {
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
            FreeObject(pList->GetNext(pos), freed);
    }
    else if (auto* pMap = dynamic_cast<CMapStringToOb*>(pObject))
    {
        for (POSITION pos = pMap->GetStartPosition(); pos != nullptr;)
        {
            CString key;
            CObject* pValue = nullptr;
            pMap->GetNextAssoc(pos, key, pValue);
            FreeObject(pValue, freed);
        }
    }
    delete pObject;
}

void ReadObjects(CArchive& ar)
{
    std::set<CObject*> freed;
    std::vector<CObject*> objects;
    try
    {
        while (!ar.IsBufferEmpty() || ar.GetFile()->GetPosition() < ar.GetFile()->GetLength())
            objects.push_back(ar.ReadObject(nullptr));
    }
    catch (CException* e)
    {
        e->Delete();
    }
    for (CObject* pObject : objects)
        FreeObject(pObject, freed);
}

template <class T>
void LoadCollection(CArchive& ar)
{
    T collection;
    collection.Serialize(ar);
}

void Load(std::uint8_t selector, CArchive& ar)
{
    switch (selector % 12)
    {
    case 0:
        for (;;)
        {
            CString s;
            ar >> s;
        }
    case 1:
        for (std::size_t n = ar.ReadCount(); n > 0; --n)
        {
            int nCharSize = 0;
            AfxReadStringLength(ar, nCharSize);
        }
        break;
    case 2:
        ReadObjects(ar);
        break;
    case 3:
        LoadCollection<CStringArray>(ar);
        break;
    case 4:
        LoadCollection<CByteArray>(ar);
        LoadCollection<CWordArray>(ar);
        LoadCollection<CDWordArray>(ar);
        break;
    case 5:
        LoadCollection<CArray<double, double>>(ar);
        LoadCollection<CArray<CString, const CString&>>(ar);
        break;
    case 6:
    {
        CObArray array;
        std::set<CObject*> freed;
        try {
            array.Serialize(ar);
        } catch (CException* e) {
            e->Delete();
        }
        FreeObjects(array, freed);
        break;
    }
    case 7:
        LoadCollection<CStringList>(ar);
        LoadCollection<CList<int, int>>(ar);
        break;
    case 8:
        LoadCollection<CMapStringToString>(ar);
        LoadCollection<CMap<int, int, CString, const CString&>>(ar);
        break;
    case 9:
    {
        CString line;
        while (ar.ReadString(line))
        {
        }
        char buffer[16];
        while (ar.ReadString(buffer, sizeof buffer) != nullptr)
        {
        }
        break;
    }
    case 10:
    {
        // A class by tag, then an object of the schema it names.
        UINT nSchema = 0;
        DWORD obTag = 0;
        ar.ReadClass(nullptr, &nSchema, &obTag);
        ReadObjects(ar);
        break;
    }
    default:
    {
        BYTE b = 0;
        WORD w = 0;
        LONG l = 0;
        double d = 0;
        bool f = false;
        ar >> b >> w >> l >> d >> f;
        LoadCollection<CArray<WORD, WORD>>(ar);
        break;
    }
    }
}
} // namespace carchive_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<BYTE> bytes(data + 1, data + size);
    bytes.push_back(0);  // CMemFile wants a buffer even for an empty archive
    CMemFile file(bytes.data(), static_cast<UINT>(size - 1));
    try
    {
        CArchive ar(&file, CArchive::load, 128);
        carchive_fuzz::Load(data[0], ar);
        ar.Close();
    }
    catch (CException* e)
    {
        e->Delete();
    }
    return 0;
}
