// A display set file of any bytes loaded as a set, then saved back without
// the current layout (which reads it again); the same bytes as a
// running-display key and as the file names the set folder holds.
#include "core/fs_paths.h"
#include "core/tests/fuzz/fuzz_scratch.h"
#include "display_manager/display_kinds.h"
#include "display_manager/display_set.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = fuzz_scratch::Folder();
    static const CString sets = SystemPathToAnsi(folder).c_str();
    std::filesystem::create_directories(folder + "/Survey");
    std::ofstream(folder + "/Survey/Settings.Displays.Survey.xml", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    dm::CSet set;
    if (set.Load(sets + "\\Survey")) {
        set.AddOrUpdateDisplay(dm::CDisplay(12, "Added", true, true));
        set.Save(sets, false);
    }

    const CString text(std::string(reinterpret_cast<const char*>(data), size).c_str());
    dm::CDspIdString id;
    id.Parse(text);
    CString title;
    CString layout;
    int kind = 0;
    ParseDisplaySettingsFileName(text, title, kind);
    ParseLayoutFileName(text, title, kind, layout);
    ParseSetSettingsFileName(text, title);
    GetDisplayKindFromProgram(text);
    return 0;
}
