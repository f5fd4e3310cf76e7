/*
 * Turns a map of names and values into one command-line string and back. The work is done on text
 * names; the versions keyed by eCmdLineParamKey translate through kKeyTexts. Building refuses
 * quotes because the parser ends a quoted value at the next quote and knows no escape.
 */
#include "core/cmdline_params.h"

#include <array>
#include <stdexcept>

namespace {

// The position is the enum value: "project-settings" sits at 2, which is eCmdLineProjectSettings.
// A new key needs its text at the matching place.
const std::array<std::string, 4> kKeyTexts = {"mode", "database", "project-settings", "export-format"};

const char kNotAKey[] = "Supplied argument is not part of eCmdLineParamKey";

} // namespace

eCmdLineParamKey ToCmdLineParamKey(const std::string& text)
{
    for (std::size_t i = 0; i < kKeyTexts.size(); ++i) {
        if (kKeyTexts[i] == text)
            return static_cast<eCmdLineParamKey>(i);
    }
    throw std::invalid_argument(kNotAKey);
}

const std::string& CmdLineParamKeyText(eCmdLineParamKey key)
{
    const auto index = static_cast<int>(key);
    if (index < 0 || index >= static_cast<int>(kKeyTexts.size()))
        throw std::invalid_argument(kNotAKey);
    return kKeyTexts[static_cast<std::size_t>(index)];
}

void BuildCommandLine(const CmdLineNameMap& params, std::string& commandLine)
{
    commandLine.clear();
    for (const auto& [name, value] : params) {
        if (name.find('"') != std::string::npos || value.find('"') != std::string::npos) {
            commandLine.clear();
            throw std::invalid_argument(R"(One of the arguments names and/or values contains a quote ("))");
        }
        // The pair mode, "a b" becomes --mode="a b" and a blank; the last blank is trimmed below.
        commandLine += "--" + name + "=\"" + value + "\" ";
    }
    const auto last = commandLine.find_last_not_of(" \t\r\n\v\f");
    commandLine.erase(last == std::string::npos ? 0 : last + 1);
}

void BuildCommandLine(const CmdLineKeyMap& params, std::string& commandLine)
{
    // The name map sorts by text, so the output starts with "database" although eCmdLineMode has
    // the lower value.
    CmdLineNameMap named;
    for (const auto& [key, value] : params)
        named[CmdLineParamKeyText(key)] = value;
    BuildCommandLine(named, commandLine);
}

void ParseCommandLine(const std::string& commandLine, CmdLineNameMap& params)
{
    params.clear();
    std::size_t pos = 0;
    while (pos < commandLine.size()) {
        const auto dashes = commandLine.find("--", pos);
        if (dashes == std::string::npos)
            return;
        const auto nameStart = dashes + 2;
        const auto equals = commandLine.find('=', nameStart);
        if (equals == std::string::npos)
            return;

        std::size_t valueStart = equals + 1;
        std::size_t valueEnd = 0;
        if (valueStart < commandLine.size() && commandLine[valueStart] == '"') {
            ++valueStart;
            valueEnd = commandLine.find('"', valueStart);
        } else {
            // An unquoted value runs up to the next "--", blanks included.
            valueEnd = commandLine.find("--", valueStart);
        }
        if (valueEnd == std::string::npos)
            valueEnd = commandLine.size();

        // A name given twice keeps its last value.
        params[commandLine.substr(nameStart, equals - nameStart)] =
            commandLine.substr(valueStart, valueEnd - valueStart);
        // This may be the closing quote; the next search for "--" passes over it.
        pos = valueEnd;
    }
}

void ParseCommandLine(const std::string& commandLine, CmdLineKeyMap& params)
{
    CmdLineNameMap named;
    ParseCommandLine(commandLine, named);
    params.clear();
    for (const auto& [name, value] : named) {
        for (std::size_t i = 0; i < kKeyTexts.size(); ++i) {
            if (kKeyTexts[i] == name)
                params[static_cast<eCmdLineParamKey>(i)] = value;
        }
    }
}
