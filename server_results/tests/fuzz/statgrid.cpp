// Surface grid files over arbitrary bytes: the input is saved as a
// ".statgrid" file and opened for reading as load_statgrid does; a file that
// opens as a container also gets its metadata rewritten and is read again.
// Opening may fail only by returning false or with the properties' parse
// error.
#include "core/tests/fuzz/fuzz_scratch.h"
#include "core/json_wrapper.h"
#include "server_results/grid5/grid.h"

#include <boost/filesystem.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace statgrid_fuzz {

const boost::filesystem::path& Folder()
{
    static const boost::filesystem::path folder = [] {
        auto f = boost::filesystem::path(fuzz_scratch::Folder()) / "statgrid";
        boost::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

std::u16string Wide(const boost::filesystem::path& p)
{
    const std::string s = p.string();
    return std::u16string(s.begin(), s.end());
}

void Save(const boost::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Exercise(Vyk::Grid5::grid& g)
{
    (void)g.GetExtent();
    for (const auto& layer : g.Layers().layers)
        (void)g.GetLayerType(layer.id);
    for (const auto& [id, container] : g.PartitionContainers())
        for (const auto& partition : container.Partitions())
            (void)partition->area;
}

} // namespace statgrid_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace sf = statgrid_fuzz;
    const boost::filesystem::path path = sf::Folder() / "in.statgrid";
    sf::Save(path, data, size);
    bool container = false;
    {
        Vyk::Grid5::grid g;
        try {
            if (g.Open(sf::Wide(path), true)) {
                container = g.File()->IsContainer();
                sf::Exercise(g);
            }
        } catch (const Vyk::Json::Parse_error&) {
            // A damaged properties text: reported to the caller by design.
        }
    }
    std::string newPath;
    std::int32_t newLayer = 0;
    Vyk::Grid5::load_statgrid((sf::Folder() / "in.grd").string(), 0, newPath, newLayer);
    if (newPath.empty())
        std::abort();

    if (container) {
        Vyk::Grid5::grid g;
        if (g.Open(sf::Wide(path), false)) {
            g.Properties()["fuzz"] = std::string(5000, 'f');
            g.WriteMetadata(true);
            g.Close();
            try {
                Vyk::Grid5::grid again;
                if (again.Open(sf::Wide(path), true))
                    sf::Exercise(again);
            } catch (const Vyk::Json::Parse_error&) {
                std::abort(); // we wrote that text ourselves
            }
        }
    }
    return 0;
}
