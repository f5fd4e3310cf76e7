/*
 * Keeps a table of runtime classes by name and answers type questions by following base class
 * pointers. Each AFX_CLASSINIT object enters its class in the table; FromName looks it up there,
 * and CreateObject by name builds on that. The table's mutex guards both registration and lookup.
 */
#include "platform/mfc/cobject.h"

#include "platform/win/never_destroyed.h"
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>

namespace
{
struct ClassTable
{
    std::mutex mutex;
    // The keys view the class names without copying them, so each name must outlive the table.
    std::map<std::string_view, CRuntimeClass*> byName;
};

// Built on first use, so classes registered during static initialisation of
// other translation units always find it; never destroyed, as a thread still
// running at exit may read an archive.
ClassTable& Classes()
{
    static win::NeverDestroyed<ClassTable> table;
    return *table;
}
} // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), NON_SERIAL_SCHEMA, nullptr,
                                       nullptr};
// Must stay below classCObject: registration reads its name, and objects in one source file are
// initialised in order of definition.
static const AFX_CLASSINIT vykClassInit_CObject(RUNTIME_CLASS(CObject));

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    // emplace keeps the existing entry, so the first class registered under a name wins.
    table.byName.emplace(pNewClass->m_lpszClassName, pNewClass);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    // The walk starts at this class, so a class counts as derived from itself. Descriptors are
    // compared by address, not by name, and a null pBaseClass gives false.
    for (const CRuntimeClass* pClass = this; pClass != nullptr; pClass = pClass->m_pBaseClass) {
        if (pClass == pBaseClass)
            return true;
    }
    return false;
}

CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName)
{
    if (lpszClassName == nullptr)
        return nullptr;
    ClassTable& table = Classes();
    std::lock_guard lock(table.mutex);
    const auto it = table.byName.find(lpszClassName);
    return it == table.byName.end() ? nullptr : it->second;
}

CObject* CRuntimeClass::CreateObject(const char* lpszClassName)
{
    const CRuntimeClass* pClass = FromName(lpszClassName);
    // Gives nullptr both for an unknown name and for a class without a create function. FromName
    // has released the lock by now, so the create function may use the table itself.
    return pClass ? pClass->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

bool CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != NON_SERIAL_SCHEMA; }

CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    // A null object gives null, so callers need not test first.
    return (pObject != nullptr && pObject->IsKindOf(pClass)) ? pObject : nullptr;
}
