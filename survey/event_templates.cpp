/*
 * Stores and loads event templates, their classes, symbols and fire definitions through CArchive.
 * Each Serialize handles both directions: storing writes a schema number first, loading checks it
 * before taking any field, and nested objects do the same in turn. Fields carry no tags, so the
 * order of writing and reading is the whole format and must match in both branches. Collections
 * write a count and then their elements. Symbols can also be filled from files, and templates of
 * the older layout get properties made from their type flags.
 */
#include "survey/event_templates.h"

#include "core/file_functions.h"
#include "platform/mfc/cexception.h"
#include "survey/byte_array_file_io.h"

#include <algorithm>

namespace Vyk::Event {

namespace {

// Shared by every class here except Template, which has its own kCurrentSchema. Raising it changes
// the format of all the others at once.
constexpr std::int32_t kSchema = 1;

[[noreturn]] void ThrowBadSchema(const char* className)
{
    AfxThrowArchiveException(CArchiveException::badSchema, CString("Bad Schema  ") + className);
}

// The older classes name the archive's file in their failure.
[[noreturn]] void ThrowBadFileSchema(const CArchive& ar, const char* className)
{
    CString text;
    text.Format("File %s: (%s class)", ar.m_strFileName.GetString(), className);
    AfxThrowArchiveException(CArchiveException::badSchema, text);
}

// Takes the number from the archive without judging it, so callers can differ: CheckSchema accepts
// one value, Template branches between two, and the fire definition classes throw a text with the
// file name.
std::int32_t ReadSchema(CArchive& ar)
{
    std::int32_t schema = 0;
    ar >> schema;
    return schema;
}

void CheckSchema(CArchive& ar, const char* className)
{
    if (ReadSchema(ar) != kSchema)
        ThrowBadSchema(className);
}

// Counts are signed 32-bit numbers in the archive, whatever the width of size_t; ReadCount must
// take the same width.
void WriteCount(CArchive& ar, std::size_t count)
{
    ar << static_cast<std::int32_t>(count);
}

std::int32_t ReadCount(CArchive& ar)
{
    std::int32_t count = 0;
    ar >> count;
    return count;
}

// Elements are loaded one by one and appended once complete, so a damaged
// count ends at the end of the data instead of allocating what it claims.
template <class Container>
void LoadElements(CArchive& ar, Container& elements, std::int64_t count)
{
    // A zero or negative count loads nothing. Each turn starts from a fresh element, so no values
    // carry over from the one before.
    for (std::int64_t i = 0; i < count; ++i) {
        typename Container::value_type element;
        element.Serialize(ar);
        elements.push_back(element);
    }
}

// The container is not const because the elements' Serialize also loads and therefore cannot be
// const.
template <class Container>
void StoreElements(CArchive& ar, Container& elements)
{
    WriteCount(ar, elements.size());
    for (auto& element : elements)
        element.Serialize(ar);
}

// Ties one bit of the old type flags to the id and name of the property that replaces it.
struct sFlagProperty
{
    std::int32_t flag;
    std::int32_t id;
    const char* name;
};

// The row order is the order in which converted properties are appended.
constexpr sFlagProperty kFlagProperties[] = {
    {kTypeFlagComment, 100, "Comment"}, {kTypeFlagLength, 101, "Length"},
    {kTypeFlagWidth, 102, "Width"},     {kTypeFlagHeight, 103, "Height"},
    {kTypeFlagLocation, 104, "Location"},
};

// Must name the same flags as the table above. A bit only here would be cleared without leaving a
// property; a bit only in the table would survive next to its property.
constexpr std::int32_t kConvertedTypeFlags =
    kTypeFlagComment | kTypeFlagLength | kTypeFlagWidth | kTypeFlagHeight | kTypeFlagLocation;

} // namespace

// CSymbol

CSymbol::CSymbol(const CSymbol& other)
    : CObject()
    , m_symbolType(other.m_symbolType)
    , m_name(other.m_name)
    , m_data(other.m_data)
{
}

// Members are copied by hand here and in the copy constructor, so a new member has to be added to
// both, and to both branches of Serialize if it is to be archived.
CSymbol& CSymbol::operator=(const CSymbol& other)
{
    m_symbolType = other.m_symbolType;
    m_name = other.m_name;
    m_data = other.m_data;
    return *this;
}

void CSymbol::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_symbolType << m_name;
        m_data.Serialize(ar);
        return;
    }
    CheckSchema(ar, "Vyk::Event::CSymbol");
    ar >> m_symbolType >> m_name;
    m_data.Serialize(ar);
}

bool CSymbol::SetData(const void* data, int length)
{
    m_data.SetData(data, length);
    return true;
}

bool CSymbol::CopyData(const CByteArray& data)
{
    m_data.Copy(data);
    return true;
}

bool CSymbol::AssignData(const CByteArray& data)
{
    m_data.ByteArrayCopyCompact(data);
    return true;
}

// What a failure leaves behind depends on its cause. A missing file still sets the name from the
// path and keeps the old data; a wrong extension changes nothing; a failed read clears name and
// data but keeps the type.
bool CSymbol::LoadFromFile(const CString& path, const CString& requiredExtension)
{
    if (!FindFileInFolder(path)) {
        m_name = GetFileTitleFromPath(path, FALSE);
        return false;
    }
    CString extension = GetExtension(path, FALSE);
    extension.MakeUpper();
    CString required = requiredExtension;
    required.MakeUpper();
    // Both sides are in upper case, so "ico" matches "ICO". An empty requirement accepts any
    // extension.
    if (!required.IsEmpty() && required != extension)
        return false;
    if (!ReadFileIntoByteArray(m_data, path)) {
        m_name.Empty();
        m_data.SetSize(0);
        return false;
    }
    m_name = GetFileTitleFromPath(path, FALSE);
    // The type follows from the extension, not from the content: a path ending in .ico gives 1,
    // .pro gives 2 and the rest 0.
    m_symbolType = extension == "ICO" ? 1 : extension == "PRO" ? 2 : 0;
    return true;
}

bool CSymbol::SaveToFile(const CString& path) const
{
    return WriteByteArrayToFile(path, m_data);
}

// Class

Class::Class(const Class& other)
    : CObject()
    , m_number(other.m_number)
    , m_number2(other.m_number2)
    , m_text1(other.m_text1)
    , m_text2(other.m_text2)
    , m_symbol(other.m_symbol)
{
}

Class& Class::operator=(const Class& other)
{
    m_number = other.m_number;
    m_number2 = other.m_number2;
    m_text1 = other.m_text1;
    m_text2 = other.m_text2;
    m_symbol = other.m_symbol;
    return *this;
}

void Class::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_number << m_number2 << m_text1 << m_text2;
        // The symbol writes its own schema number, so a stored class holds two of them.
        m_symbol.Serialize(ar);
        return;
    }
    // Reading on past an unknown schema would take its bytes for later fields.
    CheckSchema(ar, "Vyk::Event::Class");
    ar >> m_number >> m_number2 >> m_text1 >> m_text2;
    m_symbol.Serialize(ar);
}

// TemplateClassCollection

TemplateClassCollection::TemplateClassCollection(const TemplateClassCollection& other)
    : CObject()
    , m_value(other.m_value)
    , m_classes(other.m_classes)
{
}

TemplateClassCollection& TemplateClassCollection::operator=(const TemplateClassCollection& other)
{
    m_value = other.m_value;
    m_classes = other.m_classes;
    return *this;
}

void TemplateClassCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_value;
        StoreElements(ar, m_classes);
        return;
    }
    CheckSchema(ar, "Vyk::Event::TemplateClassCollection");
    ar >> m_value;
    // The count is read before the old classes are dropped, so a failure up to here keeps them,
    // although m_value may already be the new one. Once elements load, a failure leaves those
    // completed so far.
    const std::int32_t count = ReadCount(ar);
    m_classes.clear();
    LoadElements(ar, m_classes, count);
}

// CFireDef

CFireDef::CFireDef(const CFireDef& other)
    : CObject()
    , m_flag(other.m_flag)
    , m_number1(other.m_number1)
    , m_number2(other.m_number2)
    , m_number3(other.m_number3)
    , m_number4(other.m_number4)
    , m_text(other.m_text)
{
}

CFireDef& CFireDef::operator=(const CFireDef& other)
{
    m_flag = other.m_flag;
    m_number1 = other.m_number1;
    m_number2 = other.m_number2;
    m_number3 = other.m_number3;
    m_number4 = other.m_number4;
    m_text = other.m_text;
    return *this;
}

void CFireDef::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // m_number4 stands between m_number1 and m_number2 in the archive, unlike in the copy
        // functions; the load below repeats this order.
        ar << kSchema << m_flag << m_number1 << m_number4 << m_number2 << m_number3 << m_text;
        return;
    }
    if (ReadSchema(ar) != kSchema)
        ThrowBadFileSchema(ar, "CFireDef");
    ar >> m_flag >> m_number1 >> m_number4 >> m_number2 >> m_number3 >> m_text;
}

// Puts each member back to its default except m_number1, which has to be saved first because the
// assignment overwrites the whole object.
void CFireDef::Reset()
{
    const std::int32_t number1 = m_number1;
    *this = CFireDef();
    m_number1 = number1;
}

// CFireDefCollection

CFireDefCollection::CFireDefCollection(const CFireDefCollection& other)
    : CObject()
    , m_value(other.m_value)
    , m_fireDefs(other.m_fireDefs)
{
}

CFireDefCollection& CFireDefCollection::operator=(const CFireDefCollection& other)
{
    m_value = other.m_value;
    m_fireDefs = other.m_fireDefs;
    return *this;
}

void CFireDefCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_value;
        StoreElements(ar, m_fireDefs);
        return;
    }
    // Unlike in the template and class collections, the old elements go before the schema check,
    // so a rejected archive leaves this collection empty.
    m_fireDefs.clear();
    if (ReadSchema(ar) != kSchema)
        ThrowBadFileSchema(ar, "CFireDefCollection");
    ar >> m_value;
    LoadElements(ar, m_fireDefs, ReadCount(ar));
}

// CEventTemplateId

CEventTemplateId::CEventTemplateId()
    : m_text1("undef")
    , m_text2("undef")
    , m_text3("undef")
{
}

CEventTemplateId::CEventTemplateId(const CEventTemplateId& other)
    : CObject()
    , m_number1(other.m_number1)
    , m_number2(other.m_number2)
    , m_text1(other.m_text1)
    , m_text2(other.m_text2)
    , m_text3(other.m_text3)
{
}

CEventTemplateId& CEventTemplateId::operator=(const CEventTemplateId& other)
{
    m_number1 = other.m_number1;
    m_number2 = other.m_number2;
    m_text1 = other.m_text1;
    m_text2 = other.m_text2;
    m_text3 = other.m_text3;
    return *this;
}

void CEventTemplateId::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_number1 << m_number2 << m_text1 << m_text2 << m_text3;
        return;
    }
    CheckSchema(ar, "Vyk::Event::CEventTemplateId");
    // Replaces the "undef" texts that a new object starts with.
    ar >> m_number1 >> m_number2 >> m_text1 >> m_text2 >> m_text3;
}

// CType, CLinks

CType& CType::operator=(const CType& other)
{
    m_flags = other.m_flags;
    return *this;
}

void CType::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_flags;
        return;
    }
    CheckSchema(ar, "Vyk::Event::CType");
    ar >> m_flags;
}

CLinks& CLinks::operator=(const CLinks& other)
{
    m_links = other.m_links;
    return *this;
}

void CLinks::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema;
        // The links are plain numbers without a Serialize of their own, so StoreElements and
        // LoadElements cannot take them and the loops are written out. The layout is the same:
        // count, then elements.
        WriteCount(ar, m_links.size());
        for (const std::int32_t link : m_links)
            ar << link;
        return;
    }
    CheckSchema(ar, "Vyk::Event::CLinks");
    const std::int32_t count = ReadCount(ar);
    m_links.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t link = 0;
        ar >> link;
        m_links.push_back(link);
    }
}

// CDrawOptions

CDrawOptions::CDrawOptions(const CDrawOptions& other)
    : CObject()
    , m_option1(other.m_option1)
    , m_option2(other.m_option2)
    , m_option3(other.m_option3)
    , m_option4(other.m_option4)
    , m_real(other.m_real)
    , m_option5(other.m_option5)
    , m_symbol(other.m_symbol)
{
}

CDrawOptions& CDrawOptions::operator=(const CDrawOptions& other)
{
    m_option1 = other.m_option1;
    m_option2 = other.m_option2;
    m_option3 = other.m_option3;
    m_option4 = other.m_option4;
    m_real = other.m_real;
    m_option5 = other.m_option5;
    m_symbol = other.m_symbol;
    return *this;
}

void CDrawOptions::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // m_option1 is written after m_option5, not first; reading in member order would shift the
        // values among the options.
        ar << kSchema << m_option2 << m_option3 << m_option4 << m_real << m_option5 << m_option1;
        m_symbol.Serialize(ar);
        return;
    }
    CheckSchema(ar, "Vyk::Event::CDrawOptions");
    ar >> m_option2 >> m_option3 >> m_option4 >> m_real >> m_option5 >> m_option1;
    m_symbol.Serialize(ar);
}

// TemplateProperty, TemplatePropertyCollection

void TemplateProperty::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_id << m_name << m_flag1 << m_flag2 << m_value1 << m_value2;
        // This count is unsigned, unlike the one from WriteCount, and is read back as unsigned
        // below.
        ar << static_cast<std::uint32_t>(m_texts.size());
        for (const CString& text : m_texts)
            ar << text;
        return;
    }
    CheckSchema(ar, "Vyk::Event::TemplateProperty");
    ar >> m_id >> m_name >> m_flag1 >> m_flag2 >> m_value1 >> m_value2;
    std::uint32_t count = 0;
    ar >> count;
    // The old texts go only after the new count has been read; from here on the list grows by one
    // complete text at a time.
    m_texts.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        CString text;
        ar >> text;
        m_texts.push_back(text);
    }
}

TemplatePropertyCollection::TemplatePropertyCollection(const TemplatePropertyCollection& other)
{
    *this = other;
}

TemplatePropertyCollection& TemplatePropertyCollection::operator=(
    const TemplatePropertyCollection& other)
{
    if (this == &other)
        return *this;
    // The collection owns its properties through unique pointers, so each one is cloned and the
    // two collections share none. The clones are gathered in a local vector first; if an
    // allocation throws, the present properties remain.
    std::vector<std::unique_ptr<TemplateProperty>> copies;
    copies.reserve(other.m_properties.size());
    for (const auto& property : other.m_properties)
        copies.push_back(std::make_unique<TemplateProperty>(*property));
    m_properties = std::move(copies);
    return *this;
}

void TemplatePropertyCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << static_cast<std::uint32_t>(m_properties.size());
        // The pointers are used without a test, so m_properties must never hold a null one.
        for (const auto& property : m_properties)
            property->Serialize(ar);
        return;
    }
    CheckSchema(ar, "Vyk::Event::TemplatePropertyCollection");
    std::uint32_t count = 0;
    ar >> count;
    // Loading replaces the properties, as the other collections do.
    Clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        auto property = std::make_unique<TemplateProperty>();
        // Loaded before it is appended, so a read that throws leaves no half-filled property in
        // the list.
        property->Serialize(ar);
        m_properties.push_back(std::move(property));
    }
}

// Appends a property for each flag that is set and whose id is not yet present. Flags for length
// and height add 101 "Length" and 103 "Height", in that order; a second call with the same flags
// adds nothing. Bits outside the table are ignored.
void TemplatePropertyCollection::AddPropertiesFromTypeFlags(std::int32_t flags)
{
    for (const sFlagProperty& row : kFlagProperties) {
        if ((flags & row.flag) == 0 || Find(row.id) != nullptr)
            continue;
        auto property = std::make_unique<TemplateProperty>(row.id, row.name);
        property->m_flag1 = true;
        m_properties.push_back(std::move(property));
    }
}

// Returns the first property with this id, or null. The collection keeps ownership, so the pointer
// is good only until the property is removed or the list is replaced.
const TemplateProperty* TemplatePropertyCollection::Find(std::int32_t id) const
{
    const auto found = std::find_if(m_properties.begin(), m_properties.end(),
                                    [id](const auto& property) { return property->m_id == id; });
    return found == m_properties.end() ? nullptr : found->get();
}

// Template

Template::Template(const Template& other)
    : CObject()
    , m_id(other.m_id)
    , m_number1(other.m_number1)
    , m_number2(other.m_number2)
    , m_flag(other.m_flag)
    , m_properties(other.m_properties)
    , m_type(other.m_type)
    , m_links(other.m_links)
    , m_drawOptions(other.m_drawOptions)
    , m_symbol(other.m_symbol)
{
}

Template& Template::operator=(const Template& other)
{
    m_id = other.m_id;
    m_number1 = other.m_number1;
    m_number2 = other.m_number2;
    m_flag = other.m_flag;
    // This makes new copies of the properties, so pointers obtained earlier from Find on this
    // template become invalid.
    m_properties = other.m_properties;
    m_type = other.m_type;
    m_links = other.m_links;
    m_drawOptions = other.m_drawOptions;
    m_symbol = other.m_symbol;
    return *this;
}

void Template::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kCurrentSchema;
        m_id.Serialize(ar);
        m_properties.Serialize(ar);
        m_type.Serialize(ar);
        m_links.Serialize(ar);
        ar << m_number1 << m_number2 << m_flag;
        m_symbol.Serialize(ar);
        m_drawOptions.Serialize(ar);
        return;
    }
    // Read without CheckSchema because two layouts are accepted: 1 for the older one and
    // kCurrentSchema, which must therefore never be 1.
    const std::int32_t schema = ReadSchema(ar);
    if (schema == 1) {
        LoadSchema1(ar);
        return;
    }
    if (schema != kCurrentSchema)
        ThrowBadSchema("Vyk::Event::Template ");
    m_id.Serialize(ar);
    m_properties.Serialize(ar);
    m_type.Serialize(ar);
    m_links.Serialize(ar);
    ar >> m_number1 >> m_number2 >> m_flag;
    m_symbol.Serialize(ar);
    m_drawOptions.Serialize(ar);
}

// The first templates kept some properties as type flags.
void Template::LoadSchema1(CArchive& ar)
{
    // The older layout has no such field; without this, an object that is loaded again would keep
    // its former value.
    m_flag = false;
    m_id.Serialize(ar);
    // The type has to be in place before the properties are built, since they come from its flags.
    m_type.Serialize(ar);
    m_links.Serialize(ar);
    ar >> m_number1 >> m_number2;
    m_symbol.Serialize(ar);
    m_drawOptions.Serialize(ar);
    // Must precede the conversion, which skips ids that are already there and would keep old
    // properties in place of new ones.
    m_properties.Clear();
    m_properties.AddPropertiesFromTypeFlags(m_type.m_flags);
    // The converted bits are cleared so that each fact is held once, as a property. Flags for
    // comment and width end as properties 100 and 102 with both bits off, while other bits stay.
    // Storing the template afterwards writes the current layout.
    m_type.m_flags &= ~kConvertedTypeFlags;
}

// TemplateCollection

TemplateCollection::TemplateCollection(const TemplateCollection& other)
    : CObject()
    , m_templates(other.m_templates)
    , m_value(other.m_value)
{
}

TemplateCollection& TemplateCollection::operator=(const TemplateCollection& other)
{
    m_templates = other.m_templates;
    m_value = other.m_value;
    return *this;
}

void TemplateCollection::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << kSchema << m_value;
        StoreElements(ar, m_templates);
        return;
    }
    CheckSchema(ar, "Vyk::Event::TemplateCollection");
    ar >> m_value;
    // As in the class collection, the old templates are dropped only once the count has been read.
    // The elements may mix both template layouts, since each one carries its own schema number.
    const std::int32_t count = ReadCount(ar);
    m_templates.clear();
    LoadElements(ar, m_templates, count);
}

} // namespace Vyk::Event
