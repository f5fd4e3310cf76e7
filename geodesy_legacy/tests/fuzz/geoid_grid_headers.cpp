// The geoid grid headers over any bytes: the input is written as a model file
// and its header read under every file option with a header layout or none
// (10 to 28), then the grid size derived. Nothing may throw, read out of
// bounds or convert a count that does not fit.
#include "geodesy_legacy/geoid_info.h"
#include "geodesy_legacy/tests/fuzz/fuzz_data_folder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace geoid_grid_headers_fuzz {

const std::string& folder()
{
    static const std::string created = legacy_fuzz::make_data_subfolder("vyk-geoid-headers-fuzz", "Geoid");
    return created;
}

void run(const std::uint8_t* data, std::size_t size)
{
    legacy_fuzz::write_file(folder(), "model.bin", data, size);
    // Twice the name, so the "vertcon" factor rule runs as well.
    legacy_fuzz::write_file(folder(), "model-vertcon.gtx", data, size);
    for (int option = 10; option <= 28; ++option) {
        for (const char* name : {"model.bin", "model-vertcon.gtx"}) {
            CGeoidInfo info;
            info.FileOption = option;
            info.GeoidFile = (folder() + "/" + name).c_str();
            info.ReadGridHeader();
            info.UpdateGridSize();
        }
    }
}

} // namespace geoid_grid_headers_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    geoid_grid_headers_fuzz::run(data, size);
    return 0;
}
