/*
 * Turns the JSON text of an attribute-definition file into a list of attribute sets, and such a
 * list back into text. While reading, the helpers report a bad entry by throwing, and the parser
 * turns that and the JSON errors into one status. The sets are gathered in a local list and handed
 * over once the whole text has passed. Writing checks nothing, so names and sizes that break the
 * format's limits come out as text the parser refuses.
 */
#include "cad/engine/attribute_definitions.h"

#include "cad/engine/engine_status.h"
#include "core/json_wrapper.h"

#include <json/value.h>

namespace Vyk::drawing_engine {
namespace {

// Lets the helpers return plain values. It carries no detail, since the caller learns no more than
// kBadDefinitionFile.
struct BadDefinition
{
};

const char* TypeName(AttributeType type)
{
    switch (type) {
    case AttributeType::Double: return "double";
    case AttributeType::Int32: return "int32";
    case AttributeType::Text: return "text";
    case AttributeType::Buffer: return "buffer";
    }
    return "double";
}

// The caller must have checked that this is an object. A missing member reads as JSON null here
// and so fails the string test. The length is counted in bytes, not characters.
std::string NameOf(const ::Json::Value& object)
{
    const ::Json::Value& name = object["name"];
    if (!name.isString())
        throw BadDefinition{};
    std::string text = name.asString();
    if (text.empty() || text.size() > kMaxAttributeName)
        throw BadDefinition{};
    return text;
}

AttributeDefinition ReadAttribute(const ::Json::Value& entry)
{
    if (!entry.isObject())
        throw BadDefinition{};
    AttributeDefinition a;
    a.name = NameOf(entry);
    const ::Json::Value& type = entry["type"];
    if (!type.isString())
        throw BadDefinition{};
    const std::string t = type.asString();
    // Used for text and buffer alone; for double and int32 the size follows from the type, and one
    // given in the file is ignored.
    const ::Json::Value& size = entry["size"];
    if (t == "double" || t == "int32") {
        a.type = t == "double" ? AttributeType::Double : AttributeType::Int32;
        a.size = t == "double" ? 8 : 4;
        return a;
    }
    if (t != "text" && t != "buffer")
        throw BadDefinition{};
    a.type = t == "text" ? AttributeType::Text : AttributeType::Buffer;
    // A whole number too large for asInt64 makes it throw, which ParseAttributeDefinitions catches
    // as a JSON exception. The range is tested in 64 bits before the value is narrowed.
    if (!size.isIntegral() || size.asInt64() < 1 || size.asInt64() > kMaxAttributeSize)
        throw BadDefinition{};
    a.size = static_cast<std::int32_t>(size.asInt64());
    return a;
}

} // namespace

std::int32_t ParseAttributeDefinitions(const std::string& text, std::vector<AttributeSet>& sets)
{
    try {
        const ::Json::Value root = Vyk::Json::Parse(text);
        if (!root.isObject() || root["format"] != "vyk-attribute-definitions" || !root["version"].isIntegral())
            return kBadDefinitionFile;
        // Tested before the sets are looked at, so a newer file with another layout is reported as
        // newer and not as damaged. Version 0 or below falls through to kBadDefinitionFile.
        if (root["version"].asInt64() > 1)
            return kNewerFormat;
        if (root["version"].asInt64() != 1 || !root["sets"].isArray())
            return kBadDefinitionFile;
        std::vector<AttributeSet> result;
        for (const ::Json::Value& entry : root["sets"]) {
            if (!entry.isObject() || !entry["attributes"].isArray())
                return kBadDefinitionFile;
            AttributeSet set;
            set.name = NameOf(entry);
            for (const ::Json::Value& attribute : entry["attributes"]) {
                AttributeDefinition a = ReadAttribute(attribute);
                // Compares the names exactly, so two that differ in case may stand in one set.
                for (const AttributeDefinition& earlier : set.attributes) {
                    if (earlier.name == a.name)
                        return kBadDefinitionFile;
                }
                set.attributes.push_back(std::move(a));
            }
            // Set names are not tested for duplicates: a second set of the same name is kept, but
            // lookups by name stop at the first.
            result.push_back(std::move(set));
        }
        sets = std::move(result);
        return kOk;
    } catch (const Vyk::Json::Parse_error&) {
        return kBadDefinitionFile;
    } catch (const ::Json::Exception&) {
        return kBadDefinitionFile;
    } catch (const BadDefinition&) {
        return kBadDefinitionFile;
    }
}

std::string WriteAttributeDefinitions(const std::vector<AttributeSet>& sets)
{
    ::Json::Value root(::Json::objectValue);
    root["format"] = "vyk-attribute-definitions";
    root["version"] = 1;
    root["sets"] = ::Json::Value(::Json::arrayValue);
    for (const AttributeSet& set : sets) {
        ::Json::Value s(::Json::objectValue);
        s["name"] = set.name;
        s["attributes"] = ::Json::Value(::Json::arrayValue);
        for (const AttributeDefinition& a : set.attributes) {
            ::Json::Value v(::Json::objectValue);
            v["name"] = a.name;
            v["type"] = TypeName(a.type);
            if (a.type == AttributeType::Text || a.type == AttributeType::Buffer)
                v["size"] = a.size;
            s["attributes"].append(v);
        }
        root["sets"].append(s);
    }
    return Vyk::Json::Write(root);
}

} // namespace Vyk::drawing_engine
