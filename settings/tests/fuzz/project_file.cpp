// The project settings file reader (versions 8 to 11) over any bytes. The
// first byte asks for forceCurrent; the rest is the archive.
#include "platform/mfc/cmemfile.h"
#include "settings/project_file.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<BYTE> bytes(data + 1, data + size);
    bytes.push_back(0);
    CMemFile file(bytes.data(), static_cast<UINT>(size - 1));
    ConsoleGlobalSettings settings;
    int fileState = 0;
    try {
        CArchive ar(&file, CArchive::load);
        LoadConsoleGlobalSettings(ar, settings, fileState, (data[0] & 1) != 0);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
