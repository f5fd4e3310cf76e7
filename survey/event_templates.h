#pragma once
// What one entry of the event settings holds: fire definitions, event
// classes with their symbols, and event templates with their properties,
// links and draw options. The acquisition program makes them; here they are
// only held, copied and archived in its MFC byte layout: an int32 schema
// first, then the fields, with no class tags.
#include "core/byte_array_ex.h"
#include "platform/mfc/carchive.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace Vyk::Event {

// Type flags that older templates used instead of properties.
inline constexpr std::int32_t kTypeFlagComment = 0x01;
inline constexpr std::int32_t kTypeFlagLength = 0x08;
inline constexpr std::int32_t kTypeFlagWidth = 0x10;
inline constexpr std::int32_t kTypeFlagHeight = 0x20;
inline constexpr std::int32_t kTypeFlagLocation = 0x40;

// Icon or drawing bytes with their name and kind (1 icon, 2 drawing, 0 other).
class CSymbol : public CObject
{
public:
    explicit CSymbol(std::int32_t symbolType = 0) : m_symbolType(symbolType) {}
    CSymbol(const CSymbol& other);
    CSymbol& operator=(const CSymbol& other);

    void Serialize(CArchive& ar) override;

    virtual CByteArrayEx GetData() const { return m_data; }
    virtual bool SetData(const void* data, int length);
    virtual bool CopyData(const CByteArray& data);
    virtual bool AssignData(const CByteArray& data);
    // Reads the whole file. A required extension (any case) that the path
    // does not have refuses the file and changes nothing.
    virtual bool LoadFromFile(const CString& path, const CString& requiredExtension);
    virtual bool SaveToFile(const CString& path) const;

    std::int32_t m_symbolType;
    CString m_name;
    CByteArrayEx m_data;
};

// An event class.
class Class : public CObject
{
public:
    Class() = default;
    Class(const Class& other);
    Class& operator=(const Class& other);

    void Serialize(CArchive& ar) override;

    std::int32_t m_number = -1;
    std::int32_t m_number2 = 0;
    CString m_text1;
    CString m_text2;
    CSymbol m_symbol;
};

class TemplateClassCollection : public CObject
{
public:
    TemplateClassCollection() = default;
    TemplateClassCollection(const TemplateClassCollection& other);
    TemplateClassCollection& operator=(const TemplateClassCollection& other);

    void Serialize(CArchive& ar) override;

    std::int32_t m_value = 0;
    std::list<Class> m_classes;
};

// A fire definition.
class CFireDef : public CObject
{
public:
    CFireDef() = default;
    CFireDef(const CFireDef& other);
    CFireDef& operator=(const CFireDef& other);

    void Serialize(CArchive& ar) override;
    // All defaults but the first number.
    virtual void Reset();

    bool m_flag = true;
    std::int32_t m_number1 = 1005;
    std::int32_t m_number2 = 0;
    std::int32_t m_number3 = 0;
    std::int32_t m_number4 = 0;
    CString m_text;
};

class CFireDefCollection : public CObject
{
public:
    CFireDefCollection() = default;
    CFireDefCollection(const CFireDefCollection& other);
    CFireDefCollection& operator=(const CFireDefCollection& other);

    void Serialize(CArchive& ar) override;

    std::int32_t m_value = 0;
    std::vector<CFireDef> m_fireDefs;
};

// The identity of a template.
class CEventTemplateId : public CObject
{
public:
    CEventTemplateId();
    CEventTemplateId(const CEventTemplateId& other);
    CEventTemplateId& operator=(const CEventTemplateId& other);

    void Serialize(CArchive& ar) override;

    std::int32_t m_number1 = 0;
    std::int32_t m_number2 = 0;
    CString m_text1;
    CString m_text2;
    CString m_text3;
};

class CType : public CObject
{
public:
    CType() = default;
    CType(const CType& other) : CObject(), m_flags(other.m_flags) {}
    CType& operator=(const CType& other);

    void Serialize(CArchive& ar) override;

    std::int32_t m_flags = 0;
};

class CLinks : public CObject
{
public:
    CLinks() = default;
    CLinks(const CLinks& other) : CObject(), m_links(other.m_links) {}
    CLinks& operator=(const CLinks& other);

    void Serialize(CArchive& ar) override;

    std::vector<std::int32_t> m_links;
};

class CDrawOptions : public CObject
{
public:
    CDrawOptions() = default;
    CDrawOptions(const CDrawOptions& other);
    CDrawOptions& operator=(const CDrawOptions& other);

    void Serialize(CArchive& ar) override;

    std::int32_t m_option1 = 1;
    std::int32_t m_option2 = 1;
    std::int32_t m_option3 = 5;
    std::int32_t m_option4 = 1;
    double m_real = 5.0;
    std::int32_t m_option5 = 1;
    CSymbol m_symbol;
};

// One property of a template; ids 100 to 104 stand for the older type flags.
class TemplateProperty
{
public:
    TemplateProperty() = default;
    TemplateProperty(std::int32_t id, const CString& name) : m_id(id), m_name(name) {}
    TemplateProperty(const TemplateProperty&) = default;
    TemplateProperty& operator=(const TemplateProperty&) = default;
    virtual ~TemplateProperty() = default;

    void Serialize(CArchive& ar);

    std::int32_t m_id = 0;
    CString m_name;
    bool m_flag1 = true;
    bool m_flag2 = false;
    double m_value1 = 0.0;
    double m_value2 = 0.0;
    std::vector<CString> m_texts;
};

class TemplatePropertyCollection
{
public:
    TemplatePropertyCollection() = default;
    TemplatePropertyCollection(const TemplatePropertyCollection& other);
    TemplatePropertyCollection& operator=(const TemplatePropertyCollection& other);
    virtual ~TemplatePropertyCollection() = default;

    void Serialize(CArchive& ar);
    void Clear() { m_properties.clear(); }
    // Adds the property of every set flag whose id is not there yet.
    void AddPropertiesFromTypeFlags(std::int32_t flags);
    const TemplateProperty* Find(std::int32_t id) const;

    std::vector<std::unique_ptr<TemplateProperty>> m_properties;
};

// One event template.
class Template : public CObject
{
public:
    static constexpr std::int32_t kCurrentSchema = 2;

    Template() = default;
    Template(const Template& other);
    Template& operator=(const Template& other);

    void Serialize(CArchive& ar) override;

    CEventTemplateId m_id;
    std::int32_t m_number1 = 0;
    std::int32_t m_number2 = 0;
    bool m_flag = false;
    TemplatePropertyCollection m_properties;
    CType m_type;
    CLinks m_links;
    CDrawOptions m_drawOptions;
    CSymbol m_symbol{1};

private:
    void LoadSchema1(CArchive& ar);
};

class TemplateCollection : public CObject
{
public:
    TemplateCollection() = default;
    TemplateCollection(const TemplateCollection& other);
    TemplateCollection& operator=(const TemplateCollection& other);

    void Serialize(CArchive& ar) override;

    std::list<Template> m_templates;
    std::int32_t m_value = 0;
};

} // namespace Vyk::Event
