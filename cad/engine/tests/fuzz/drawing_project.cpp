// A project file from outside: the reader either refuses it with a status or
// gives a model that writes back to bytes it reads again into the same model.
#include "cad/engine/engine_status.h"
#include "cad/engine/project_file.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace de = Vyk::drawing_engine;
    de::ProjectModel model;
    if (de::ReadProjectBytes(std::span<const std::uint8_t>(data, size), model) != de::kOk)
        return 0;
    de::ProjectModel again;
    if (de::ReadProjectBytes(de::WriteProjectBytes(model), again) != de::kOk || !(again == model))
        __builtin_trap();
    return 0;
}
