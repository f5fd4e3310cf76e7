// Two WKT texts from anywhere (the input split at its first NUL byte) through
// identification, the GEOGCS search in a list and the CRS replacement in a
// TRANSFORM, over the fixture dataset built once per process. None of them
// may crash, hang, throw or read past a node's values.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/wkt_from_epsg.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace epsg_identification_fuzz {

using namespace Vyk::geo2;

// The fixture dataset in a temporary folder, removed when the process ends.
class fixture_dataset
{
public:
    fixture_dataset()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vyk-epsg-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        const std::string file = (folder_ / "EPSGGeodeticDatasetV10.sqlite3").string();
        {
            epsg_db::epsg_manager builder(file);
            if (!builder.rebuild_database(VYK_EPSG_TABLE_SCRIPT, VYK_EPSG_FIXTURE_SCRIPT))
                throw std::runtime_error("the fixture dataset did not build: " + builder.last_error());
        }
        manager_ = std::make_unique<epsg_db::epsg_manager>(file);
    }
    ~fixture_dataset()
    {
        manager_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    fixture_dataset(const fixture_dataset&) = delete;
    fixture_dataset& operator=(const fixture_dataset&) = delete;

    epsg_db::epsg_manager& manager() { return *manager_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<epsg_db::epsg_manager> manager_;
};

epsg_db::epsg_manager& manager()
{
    static fixture_dataset dataset;
    return dataset.manager();
}

} // namespace epsg_identification_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Vyk::geo2;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    const std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);

    epsg_db::epsg_manager& epsg = epsg_identification_fuzz::manager();
    epsg_db::crs_codes codes;
    epsg.identify_text(first, codes);
    wkt::find_geogcs_in_list(epsg, first, second);
    wkt::find_geogcs_in_list(epsg, second, first);
    // OSGB36 for WGS 84, and a code without a CRS for it.
    wkt::replace_transform_crs(epsg, first, 4277, 4326);
    wkt::replace_transform_crs(epsg, first, 990697, 4326);
    return 0;
}
