// WKT text from anywhere through the reader, without building (building
// opens the files a text names; the grid loaders have their own targets),
// and through the METADATA reader. The reader turns every failure into a
// message: nothing but std::bad_alloc may leave.
#include "geo2/wkt/wkt_reader.h"
#include "geo2/manager/coordinate_manager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Vyk::geo2::wkt_reader reader;
    Vyk::geo2::coordinate_manager manager;
    reader.read_text(text, manager, false);
    Vyk::geo2::wkt_metadata metadata;
    Vyk::geo2::wkt::read_metadata_text(text, metadata);
    return 0;
}
