/*
 * Builds a free-standing parameter set from (id, text) pairs, lists it back, and points it at a
 * TIN model file found in the resource folders. Every setter call here passes false, so the change
 * hook stays quiet until locate_tin_model_file calls it once itself.
 */
#include "geo2/grids/grid_model_parameters.h"

#include "core/unicode.h"
#include "geo2/grids/geo_settings.h"

namespace Vyk::geo2 {

grid_model_parameters::grid_model_parameters(const grid_model_parameter_list& parameters)
{
    assign_list(parameters);
}

grid_model_parameters grid_model_parameters::no_model()
{
    grid_model_parameters parameters;
    parameters.set_vyk_id(-1, false);
    return parameters;
}

void grid_model_parameters::assign_list(const grid_model_parameter_list& parameters)
{
    for (const auto& [id, text] : parameters)
        set_parameter_text(static_cast<grid_model_parameter_id_t>(id), text, false);
}

grid_model_parameter_list grid_model_parameters::to_list() const
{
    grid_model_parameter_list list;
    for (std::int32_t id = 0; id < parameter_count(); ++id) {
        const auto parameter = static_cast<grid_model_parameter_id_t>(id);
        // Ids that are not set are left out, so assigning the list to another set leaves those
        // parameters there as they are.
        if (is_parameter_set(parameter))
            list.emplace_back(id, parameter_text(parameter));
    }
    return list;
}

bool grid_model_parameters::locate_geoid_tin_file(const std::string& path)
{
    return locate_tin_model_file(path, folder_geoid);
}

bool grid_model_parameters::locate_shift_tin_file(const std::string& path)
{
    return locate_tin_model_file(path, folder_shift);
}

bool grid_model_parameters::locate_tin_model_file(const std::string& path, std::int32_t folder_kind)
{
    if (!is_tin_model_file(path))
        return false;
    // Either kind of slash ends the folder part: "a\b/c" gives "c", and a path without a slash is
    // used whole.
    const auto separator = path.find_last_of("/\\");
    const std::string bare_name = separator == std::string::npos ? path : path.substr(separator + 1);
    const std::u16string found = settings::find_file_in(Utf8ToWide(bare_name), folder_kind);
    if (found.empty())
        return false;
    // Stored only after the lookup succeeded, and both fields before the hook runs, so
    // parameters_changed never sees a new name with the old folder.
    set_file_name(bare_name, false);
    set_folder(WideToUtf8(found), false);
    parameters_changed();
    return true;
}

} // namespace Vyk::geo2
