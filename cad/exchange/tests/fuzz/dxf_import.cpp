// DXF bytes through the importer, and what it read out again through the
// exporter: nothing may crash (dxflib's writer aborts on a number it cannot
// format), and a refused file leaves the project as it was.
#include "cad/exchange/cad_exchange.h"
#include "core/tests/fuzz/fuzz_scratch.h"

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
    if (Vyk::cad_exchange::ImportDxfBytes(context, 0, bytes) != de::kOk) {
        if (!(context.Model() == before))
            std::abort();
        return 0;
    }
    std::int32_t value = 0;
    if (context.SelectByView(0, de::kEveryKindMask, 0, 3, 0) != de::kOk)
        std::abort();
    Vyk::cad_exchange::DwgOut(context, 1, 0, 0, fuzz_scratch::Folder() + "/out.dxf", value);
    return 0;
}
