#include "cad/zkf_file_types/zkf_file_types.h"

#include <map>

namespace zkf {

const std::string& extension_for_type(int type)
{
    // Built once; a function-local static is safe when threads race to the first use.
    static const std::map<int, std::string> extensions = {
        {line_planning, "zkfline"}, {background, "zkfback"},  {design_model, "zkfdes"},
        {annotation, "zkfanno"},    {vertical_model, "zkfvom"}, {shift_model, "zkfhom"},
        {area, "zkfarea"},          {contour_or_sounding, "zkfcont"},
    };
    static const std::string plainExtension = "zkf";
    const auto found = extensions.find(type);
    return found != extensions.end() ? found->second : plainExtension;
}

} // namespace zkf
