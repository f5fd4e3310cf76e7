/*
 * Wraps JsonCpp so that callers of Parse meet one error type, Parse_error, which carries the
 * rejected text along with the reader's messages. Write is the way back to text, while GetDouble
 * and MakeValue read and build single values.
 */
#include "core/json_wrapper.h"

#include <json/reader.h>
#include <json/writer.h>

namespace Vyk::Json {

Parse_error::Parse_error(std::string text, const std::string& messages)
    : std::runtime_error("could not parse JSON: " + messages), m_text(std::move(text))
{
}

::Json::Value Parse(const std::string& text)
{
    ::Json::Value value;
    ::Json::Reader reader;
    try {
        // Parse_error is not a ::Json::Exception, so this throw passes the handler below
        // untouched.
        if (!reader.parse(text, value, true))
            throw Parse_error(text, reader.getFormattedErrorMessages());
    } catch (const ::Json::Exception& error) {
        // The reader throws rather than reports some faults, such as nesting
        // beyond its depth limit.
        throw Parse_error(text, error.what());
    }
    return value;
}

std::string Write(const ::Json::Value& value)
{
    ::Json::FastWriter writer;
    writer.omitEndingLineFeed();
    return writer.write(value);
}

std::optional<double> GetDouble(const ::Json::Value& object, const std::string& key)
{
    const ::Json::Value* member = object.find(key.data(), key.data() + key.size());
    // The isBool test keeps true from being read as 1.0; a number in quotes gives nothing either.
    if (member == nullptr || !member->isNumeric() || member->isBool())
        return std::nullopt;
    return member->asDouble();
}

::Json::Value MakeValue(::Json::Value first, ::Json::Value second)
{
    ::Json::Value result;
    result.append(std::move(first));
    result.append(std::move(second));
    return result;
}

} // namespace Vyk::Json
