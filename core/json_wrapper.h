#pragma once
// Thin layer over JsonCpp with a parse error of our own.
#include <json/value.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace Vyk::Json {

class Parse_error : public std::runtime_error {
public:
    Parse_error(std::string text, const std::string& messages);

    const std::string& text() const noexcept { return m_text; }

private:
    std::string m_text;
};

// Parses with comments collected; throws Parse_error on invalid JSON,
// including arrays and objects nested more than 1000 deep.
::Json::Value Parse(const std::string& text);

// Compact text, no white space between tokens and no line feed at the end.
std::string Write(const ::Json::Value& value);

// Present only when the member exists and holds a number.
std::optional<double> GetDouble(const ::Json::Value& object, const std::string& key);

// Always the two-element array [first, second].
::Json::Value MakeValue(::Json::Value first, ::Json::Value second);

} // namespace Vyk::Json
