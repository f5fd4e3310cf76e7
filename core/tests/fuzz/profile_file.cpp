// Any bytes parse; every value read back stays within its limit.
#include "core/profile_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Vyk::ProfileFile file = Vyk::ProfileFile::Parse(text);
    // Crosses every section with every key, twelve lookups for each input. An oversized value must
    // abort, because the fuzzer notices a crash but not a wrong result.
    for (const char* section : {"Colormaps", "Palettes", "a"}) {
        for (const char* key : {"CurrentColormap", "CurrentPalette", "0", "b"}) {
            if (file.Get(section, key, "").size() > Vyk::kMaxProfileValue)
                std::abort();
        }
    }
    return 0;
}
