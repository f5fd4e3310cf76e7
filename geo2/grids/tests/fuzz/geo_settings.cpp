// The geodetic settings over any bytes: the input is written as "settings.xml"
// into a temporary folder, then read (init, load) and the grid defaults,
// macros and resource lookups run over what it gave. Nothing may throw: a
// file the settings cannot use leaves them empty.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "geo2/grids/geo_settings.h"
#include "core/unicode.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

namespace geo_settings_fuzz {

const boost::filesystem::path& folder()
{
    static const boost::filesystem::path created = [] {
        auto path = boost::filesystem::path(fuzz_scratch::Folder()) / "geo";
        boost::filesystem::create_directories(path);
        return path;
    }();
    return created;
}

void run(const std::string& bytes)
{
    using namespace Vyk::geo2;
    const auto file = folder() / "settings.xml";
    std::ofstream(file.string(), std::ios::binary | std::ios::trunc) << bytes;

    settings::restore_state({});
    settings::init(Utf8ToWide(file.generic_string()));
    settings::load();
    load_grid_defaults();
    settings::set_macro(u"$PUBLIC_PATH$", u"/nonexistent/public/");
    settings::set_macro(u"$A$", u"x$A$");
    settings::locations();
    settings::folders();
    settings::find_file_in(u"model.zkfvom", folder_geoid);
    settings::find_folders(folder_shift);
    settings::default_folder_for(u"grid.las", folder_shift);
    settings::get_int("loader_quiet_fail", default_loader_quiet_fail);
}

} // namespace geo_settings_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Each input starts from the built-in grid defaults.
    Vyk::geo2::grid_mask_value = -999.0;
    Vyk::geo2::grid_max_value_m = 1000000.0;
    Vyk::geo2::grid_default_accuracy_m = 0.1;
    Vyk::geo2::boundary_tolerance_fraction = 0.01;
    Vyk::geo2::tin_link_distance_m = 1010.0;
    Vyk::geo2::tin_link_angle_deg = 160.0;
    Vyk::geo2::geoid_layer_name = "GEOIDPOINTS";
    Vyk::geo2::area_layer_name = "GEOIDAREA";
    geo_settings_fuzz::run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
