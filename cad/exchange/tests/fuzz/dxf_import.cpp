// DXF bytes through the importer: nothing may crash, and a refused file leaves
// the project as it was.
#include "cad/exchange/cad_exchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace de = Vyk::drawing_engine;
    de::Context context;
    const de::ProjectModel before = context.Model();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (Vyk::cad_exchange::ImportDxfBytes(context, 0, bytes) != de::kOk && !(context.Model() == before))
        std::abort();
    return 0;
}
