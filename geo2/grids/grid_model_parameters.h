#pragma once
// The concrete, free-standing parameter set of one grid or TIN model, passed
// by value between the model lists, the older geodesy layer and the model-shift
// factory: a grid_model_item whose change hook does nothing, built from and
// listed as (id, text) pairs. Nothing here fails except by running out of
// memory (std::bad_alloc).
#include "geo2/grids/grid_model_item.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::geo2 {

using grid_model_parameter_list = std::vector<std::pair<std::int32_t, std::string>>;

class grid_model_parameters : public grid_model_item
{
public:
    grid_model_parameters() = default;
    // The defaults, then assign_list.
    explicit grid_model_parameters(const grid_model_parameter_list& parameters);
    // The item's fields and set flags (parameter 19 marked, as every copy).
    explicit grid_model_parameters(const grid_model_item& item) : grid_model_item(item) {}
    grid_model_parameters(const grid_model_parameters&) = default;
    grid_model_parameters& operator=(const grid_model_parameters&) = default;

    // The set that stands for no model: identifier -1, authority "Vyk" -1.
    static grid_model_parameters no_model();

    // set_parameter_text of each pair in order, without notification; nothing
    // is reset first, ids outside 0..27 change nothing, a later pair of an id wins.
    void assign_list(const grid_model_parameter_list& parameters);
    // (id, parameter_text) of every id that is_set, in increasing id order.
    grid_model_parameter_list to_list() const;

    // locate_tin_model_file in the geoid and the shift folders.
    bool locate_geoid_tin_file(const std::string& path);
    bool locate_shift_tin_file(const std::string& path);
    // For a TIN model file (is_tin_model_file), looks its bare file name up in
    // the resource folders of the kind (settings::find_file_in); when found,
    // stores the bare file name and that folder without notification, calls
    // parameters_changed once and returns true. Returns false, changing
    // nothing, for any other file name or a file found nowhere. Throws
    // utf_encoding_error for a path that is not UTF-8.
    bool locate_tin_model_file(const std::string& path, std::int32_t folder_kind);

    void parameters_changed() override {}
};

} // namespace Vyk::geo2
