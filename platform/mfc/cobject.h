#pragma once
// CObject and run-time class information: class names, IsKindOf, dynamic
// creation by name and the schema numbers archives store with each class.
// Every IMPLEMENT_ macro enters its class in a process-wide table at start-up,
// so CRuntimeClass::FromName finds it - once the object file holding the
// IMPLEMENT_ line is linked into the program (a class that nothing refers to
// directly is not pulled out of its static library).
// Archive class tags (new-class tag, schema, name) are read and written by
// CArchive; CArchive::ReadObject(const CRuntimeClass*) backs the operator>>
// that IMPLEMENT_SERIAL defines.
#include "platform/win/win_types.h"

class CArchive;
class CObject;

// Set in a schema number to let Serialize read older versions
// (CArchive::GetObjectSchema gives the stored one).
inline constexpr UINT VERSIONABLE_SCHEMA = 0x80000000u;
// Schema of classes that are not serialisable (dynamic / dyncreate only).
inline constexpr UINT NON_SERIAL_SCHEMA = 0xFFFFu;

struct CRuntimeClass
{
    const char* m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                      // NON_SERIAL_SCHEMA when not serialisable
    CObject* (*m_pfnCreateObject)();     // nullptr when not dynamically creatable
    CRuntimeClass* m_pBaseClass;

    // nullptr when the class cannot be created dynamically.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // Registered classes (IMPLEMENT_DYNAMIC and later): nullptr when unknown.
    static CRuntimeClass* FromName(const char* lpszClassName);
    static CObject* CreateObject(const char* lpszClassName);
};

// Enters a class in the table; used by the IMPLEMENT_ macros.
struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject
{
public:
    virtual ~CObject() = default;

    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}

    bool IsKindOf(const CRuntimeClass* pClass) const;
    bool IsSerializable() const;

    static CRuntimeClass classCObject;
    static constexpr CRuntimeClass* GetThisClass() { return &classCObject; }

protected:
    CObject() = default;

public:
    // Objects are not copyable unless a class says how.
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// Works with qualified names too: RUNTIME_CLASS(Vyk::Event::CSymbol).
#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// nullptr when the object is not of the class (or is nullptr).
CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

#define DECLARE_DYNAMIC(class_name)                                                \
public:                                               \
    static CRuntimeClass class##class_name;                                         \
    static constexpr CRuntimeClass* GetThisClass() { return &class##class_name; } \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name)  \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                 \
    CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                   (wSchema), (pfnNew),                         \
                                                   RUNTIME_CLASS(base_class_name)};             \
    static const AFX_CLASSINIT vykClassInit_##class_name(RUNTIME_CLASS(class_name));                  \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, NON_SERIAL_SCHEMA, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                      \
    CObject* class_name::CreateObject() { return new class_name; }            \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, NON_SERIAL_SCHEMA, \
                               class_name::CreateObject)

// The translation unit using IMPLEMENT_SERIAL includes platform/mfc/carchive.h.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                 \
    CObject* class_name::CreateObject() { return new class_name; }                             \
    AFX_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, (wSchema), class_name::CreateObject) \
    CArchive& operator>>(CArchive& ar, class_name*& pOb)                                       \
    {                                                                                          \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));             \
        return ar;                                                                             \
    }
