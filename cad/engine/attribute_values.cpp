// The attribute calls of the engine context.
#include "cad/engine/attribute_definitions.h"
#include "cad/engine/drawing_engine.h"
#include "cad/engine/project_file.h"
#include "platform/win/codepage.h"

#include <cstring>

namespace Vyk::drawing_engine {

// Reads and parses into local values first, so an unreadable, oversized or malformed file leaves
// the definitions in use as they were.
std::int32_t Context::LoadAttribDefFile(std::string_view path)
{
    std::vector<std::uint8_t> bytes;
    if (path.empty() || !detail::ReadRegularFile(win::ToSystemPath(path), bytes, kMaxDefinitionFile))
        return kFileCannotBeOpened;
    std::vector<AttributeSet> sets;
    const std::int32_t status = ParseAttributeDefinitions(std::string(bytes.begin(), bytes.end()), sets);
    if (status != kOk)
        return status;
    // Replaces the earlier definitions altogether. Stored values stay, because their keys hold
    // numbers of interned names and not set indexes; TypedValue therefore has to expect values
    // whose definition has since changed.
    m_model.attributeSets = std::move(sets);
    return kOk;
}

std::int32_t Context::GetNumAttribDefs(std::int32_t& count) const
{
    count = static_cast<std::int32_t>(m_model.attributeSets.size());
    return kOk;
}

std::int32_t Context::AttribIndexName(std::int32_t index, std::string& name) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_model.attributeSets.size())
        return kInvalidIndex;
    name = m_model.attributeSets[static_cast<std::size_t>(index)].name;
    return kOk;
}

// The set is given by its index, from 0, while the stored values are keyed by the number of its
// interned name, hence the step through FindName. A name that was not interned has no values.
std::int32_t Context::RecHasAttribute(std::int32_t set, std::int32_t record, std::int32_t& has) const
{
    if (set < 0 || static_cast<std::size_t>(set) >= m_model.attributeSets.size())
        return kUnknownAttribute;
    if (!LiveRecord(record))
        return kInvalidRecord;
    has = 0;
    const std::int32_t id = m_model.FindName(m_model.attributeSets[static_cast<std::size_t>(set)].name);
    if (id >= 0) {
        // The smallest attribute and element make this the lowest key the record can have in the
        // set, so the first entry found there either belongs to the record or shows that it has
        // none. This relies on keys being ordered by set, record, attribute and element.
        const auto it = m_model.attributeValues.lower_bound(AttributeKey{id, record, INT32_MIN, INT32_MIN});
        if (it != m_model.attributeValues.end() && it->first.set == id && it->first.record == record)
            has = 1;
    }
    return kOk;
}

// The pointer leads into the model's sets and does not outlast the next LoadAttribDefFile.
const AttributeDefinition* Context::FindAttribute(std::string_view set, std::string_view name) const
{
    for (const AttributeSet& s : m_model.attributeSets) {
        if (s.name != set)
            continue;
        for (const AttributeDefinition& a : s.attributes) {
            if (a.name == name)
                return &a;
        }
        // The first set of that name decides; a later one with the same name is not searched.
        return nullptr;
    }
    return nullptr;
}

// Looks the names up without interning them, so a read adds nothing to the model. An unknown name
// means there can be no value.
const AttributeValue* Context::FindValue(std::string_view set, std::string_view name, std::int32_t record,
                                         std::int32_t element) const
{
    const std::int32_t setId = m_model.FindName(std::string(set));
    const std::int32_t nameId = m_model.FindName(std::string(name));
    if (setId < 0 || nameId < 0)
        return nullptr;
    const auto it = m_model.attributeValues.find(AttributeKey{setId, record, nameId, element});
    return it == m_model.attributeValues.end() ? nullptr : &it->second;
}

// Shared end of the typed writes. Everything is checked before the names are interned, so a
// refused write leaves no new names behind. Elements count from 1, and an existing value under the
// same key is replaced.
std::int32_t Context::PutValue(std::string_view set, std::string_view name, std::int32_t record, std::int32_t element,
                               const AttributeValue& value)
{
    const AttributeDefinition* def = FindAttribute(set, name);
    if (!def)
        return kUnknownAttribute;
    if (def->type != value.type)
        return kAttributeTypeMismatch;
    if (!LiveRecord(record))
        return kInvalidRecord;
    if (element < 1)
        return kInvalidArgument;
    const AttributeKey key{m_model.InternName(std::string(set)), record, m_model.InternName(std::string(name)),
                           element};
    m_model.attributeValues[key] = value;
    Touch();
    return kOk;
}

namespace {
// The value of a typed read: kOk with the value, or the status.
template <class Find>
std::int32_t TypedValue(const AttributeDefinition* def, AttributeType type, bool live, Find find,
                        const AttributeValue*& value)
{
    // The order decides which status a caller sees when several things are wrong: definition,
    // type, record, then value. The search runs last, after the cheaper tests.
    if (!def)
        return kUnknownAttribute;
    if (def->type != type)
        return kAttributeTypeMismatch;
    if (!live)
        return kInvalidRecord;
    value = find();
    if (!value)
        return kNoAttributeValue;
    // The stored type is tested as well as the defined one, because definitions may have been
    // loaded again after the value was written.
    return value->type == type ? kOk : kAttributeTypeMismatch;
}
} // namespace

// The output is written on kOk alone, so a caller's default survives a missing value. GetIntAttrib
// and GetStringAttrib do the same.
std::int32_t Context::GetDblAttrib(std::string_view set, std::string_view name, std::int32_t record,
                                   std::int32_t element, double& value) const
{
    const AttributeValue* v = nullptr;
    const std::int32_t status = TypedValue(
        FindAttribute(set, name), AttributeType::Double, LiveRecord(record) != nullptr,
        [&] { return FindValue(set, name, record, element); }, v);
    if (status == kOk)
        value = v->number;
    return status;
}

std::int32_t Context::PutDblAttrib(std::string_view set, std::string_view name, std::int32_t record,
                                   std::int32_t element, double value)
{
    AttributeValue v;
    v.type = AttributeType::Double;
    v.number = value;
    return PutValue(set, name, record, element, v);
}

std::int32_t Context::GetIntAttrib(std::string_view set, std::string_view name, std::int32_t record,
                                   std::int32_t element, std::int32_t& value) const
{
    const AttributeValue* v = nullptr;
    const std::int32_t status = TypedValue(
        FindAttribute(set, name), AttributeType::Int32, LiveRecord(record) != nullptr,
        [&] { return FindValue(set, name, record, element); }, v);
    if (status == kOk)
        value = v->integer;
    return status;
}

std::int32_t Context::PutIntAttrib(std::string_view set, std::string_view name, std::int32_t record,
                                   std::int32_t element, std::int32_t value)
{
    AttributeValue v;
    v.type = AttributeType::Int32;
    v.integer = value;
    return PutValue(set, name, record, element, v);
}

// The size counts a terminating zero, as for a C buffer: size 6 returns at most 5 bytes, and size
// 1 an empty text.
std::int32_t Context::GetStringAttrib(std::string_view set, std::string_view name, std::int32_t record,
                                      std::int32_t element, std::int32_t size, std::string& text) const
{
    if (size < 1)
        return kInvalidArgument;
    const AttributeValue* v = nullptr;
    const std::int32_t status = TypedValue(
        FindAttribute(set, name), AttributeType::Text, LiveRecord(record) != nullptr,
        [&] { return FindValue(set, name, record, element); }, v);
    if (status == kOk)
        text = v->bytes.substr(0, static_cast<std::size_t>(size) - 1);
    return status;
}

std::int32_t Context::PutStringAttrib(std::string_view set, std::string_view name, std::int32_t record,
                                      std::int32_t element, std::int32_t size, std::string_view text)
{
    const AttributeDefinition* def = FindAttribute(set, name);
    if (size < 1)
        return kInvalidArgument;
    AttributeValue v;
    v.type = AttributeType::Text;
    // The smaller of the caller's and the defined size applies, less one for the terminator: sizes
    // 20 and 10 keep 9 bytes. Without a definition the caller's size stands in, and PutValue then
    // refuses the write.
    const std::size_t keep = static_cast<std::size_t>(std::min(size, def ? def->size : size)) - 1;
    // The text ends at its first zero byte, if it has one. If not, find gives the largest possible
    // value and the minimum leaves keep.
    v.bytes = text.substr(0, std::min(keep, text.find('\0')));
    return PutValue(set, name, record, element, v);
}

namespace {
// The buffer calls name a set but no attribute, so the first buffer attribute of the first set
// with that name is meant. Further buffer attributes in a set cannot be reached this way.
const AttributeDefinition* BufferOf(const std::vector<AttributeSet>& sets, std::string_view set)
{
    for (const AttributeSet& s : sets) {
        if (s.name != set)
            continue;
        for (const AttributeDefinition& a : s.attributes) {
            if (a.type == AttributeType::Buffer)
                return &a;
        }
        return nullptr;
    }
    return nullptr;
}
} // namespace

std::int32_t Context::GetAttribBuffer(std::string_view set, std::int32_t record, std::int32_t element,
                                      std::int32_t size, void* buffer) const
{
    const AttributeDefinition* def = BufferOf(m_model.attributeSets, set);
    if (!def)
        return kUnknownAttribute;
    // The size has to match the definition exactly, which catches a caller whose structure differs
    // from the defined one.
    if (size != def->size || !buffer)
        return kAttributeTypeMismatch;
    const AttributeValue* v = nullptr;
    const std::int32_t status = TypedValue(
        def, AttributeType::Buffer, LiveRecord(record) != nullptr,
        [&] { return FindValue(set, def->name, record, element); }, v);
    if (status != kOk)
        return status;
    // A stored value may be shorter than the definition now in use, so the rest of the caller's
    // buffer is zeroed instead of keeping old bytes; a longer one is cut.
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    std::memcpy(buffer, v->bytes.data(), std::min(v->bytes.size(), static_cast<std::size_t>(size)));
    return kOk;
}

std::int32_t Context::PutAttribBuffer(std::string_view set, std::int32_t record, std::int32_t element,
                                      std::int32_t size, const void* buffer)
{
    const AttributeDefinition* def = BufferOf(m_model.attributeSets, set);
    if (!def)
        return kUnknownAttribute;
    if (size != def->size || !buffer)
        return kAttributeTypeMismatch;
    AttributeValue v;
    v.type = AttributeType::Buffer;
    // Taken by length and not as a C string, so zero bytes inside the buffer are kept.
    v.bytes.assign(static_cast<const char*>(buffer), static_cast<std::size_t>(size));
    return PutValue(set, def->name, record, element, v);
}

} // namespace Vyk::drawing_engine
