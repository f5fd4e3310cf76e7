// Vyk::Json::Parse over any text: a value, or Parse_error and nothing else.
#include "core/json_wrapper.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const ::Json::Value value = Vyk::Json::Parse(text);
        Vyk::Json::Write(value);
        if (value.isObject())
            Vyk::Json::GetDouble(value, "x");
    } catch (const Vyk::Json::Parse_error&) {
    }
    return 0;
}
