// CXMLSettings over any file: Load, then the reads of the sections and values
// our writers use. Failures show only in the results.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "settings/xml_settings.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace xml_settings_fuzz {
// Evaluated once, by the static in the entry point, so all inputs share one file.
std::string FilePath()
{
    return fuzz_scratch::Folder() + "/settings.xml";
}

// Tries the same reads on every pair of 4 sections and 8 names, 32 in all, whatever type a value
// was stored as. The results are dropped.
void ReadAll(CXMLSettings& settings)
{
    CString xml;
    settings.GetXml(xml);
    for (const char* section : {"", "General", "Displays/General", "Lists"}) {
        CStringArray lines;
        settings.ReadSection(section, lines);
        for (const char* name : {"Text", "Number", "Real", "Flag", "When", "Money", "Bytes", "List"}) {
            CString text;
            settings.ReadText(section, name, text);
            XmlVariant value;
            settings.ReadValue(section, name, value, true);
            int size = 0;
            settings.GetBinarySize(section, name, size);
            BYTE buffer[64];
            int copied = 0;
            // The size given is that of the stack buffer, 64 bytes; a longer stored value must not
            // be copied past it.
            settings.ReadBinary(section, name, sizeof buffer, buffer, copied);
            CStringArray list;
            settings.ReadStringList(section, name, list);
            settings.ReadAttribute(section, name, "dt:dt", text);
        }
    }
}
} // namespace xml_settings_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = xml_settings_fuzz::FilePath();
    // The temporary stream is closed at the end of this statement, so Load opens a complete file.
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    CXMLSettings settings;
    if (settings.Load(path.c_str()))
        xml_settings_fuzz::ReadAll(settings);
    CXMLSettings fromText;
    // data has no terminating null, so the text is built from pointer and size.
    if (fromText.LoadXml(CString(std::string(reinterpret_cast<const char*>(data), size))))
        xml_settings_fuzz::ReadAll(fromText);
    return 0;
}
