// A shift and a geoid model definition from anywhere: parsing may reject the
// text (or throw hex_error for a bad identifier) but nothing else may leave.
// The geoid model is copied and the copy outlives its source, so a copy
// that kept pointers into the source's tree reads freed memory.
#include "geo2/grids/grid_checks.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/shift_model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace wkt_models_fuzz {

using namespace Vyk::geo2;

void use(const geoid_model_info& model)
{
    model.transform_wkt();
    model.to_grid_model_parameters();
    model.source_ellipsoid();
}

void run(const std::string& text)
{
    shift_model_info shift;
    try {
        shift.parse(text);
    } catch (const hex_error&) {
    }
    shift.transform_wkt();
    shift.to_grid_model_parameters();

    auto source = std::make_unique<geoid_model_info>();
    try {
        source->set_definition(text);
    } catch (const hex_error&) {
    }
    use(*source);
    geoid_model_info copy(*source);
    geoid_model_info assigned;
    assigned = *source;
    source.reset();
    use(copy);
    use(assigned);
}

} // namespace wkt_models_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    wkt_models_fuzz::run(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
