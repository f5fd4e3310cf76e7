#pragma once
// Key/value program command lines: --name="value" items separated by blanks.
#include <map>
#include <string>

// Fixed underlying type: callers may pass values outside the set, which are refused.
enum eCmdLineParamKey : int {
    eCmdLineMode = 0,
    eCmdLineDatabase = 1,
    eCmdLineProjectSettings = 2,
    eCmdLineExportFormat = 3,
};

using CmdLineNameMap = std::map<std::string, std::string>;
using CmdLineKeyMap = std::map<eCmdLineParamKey, std::string>;

// The key whose text equals `text` byte for byte; throws std::invalid_argument.
eCmdLineParamKey ToCmdLineParamKey(const std::string& text);
// The fixed text of a key; throws std::invalid_argument for a value outside the set.
const std::string& CmdLineParamKeyText(eCmdLineParamKey key);

// Throws std::invalid_argument (output left empty) when a name or value holds a quote.
void BuildCommandLine(const CmdLineNameMap& params, std::string& commandLine);
void BuildCommandLine(const CmdLineKeyMap& params, std::string& commandLine);

// Malformed text ends parsing with the pairs found so far.
void ParseCommandLine(const std::string& commandLine, CmdLineNameMap& params);
// Names that are no key texts are skipped.
void ParseCommandLine(const std::string& commandLine, CmdLineKeyMap& params);
