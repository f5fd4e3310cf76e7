#pragma once
// Makes the shift model that applies a vertical model's grid model item: a
// TIN shift for TIN files, a grid shift for bilinear or spline grids.
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift_model.h"
#include "geo2/grids/tin_shift.h"

#include <memory>
#include <string>

namespace Vyk::geo2 {

// "tin", "bilinear", "spline", another interpolation name of the item, or
// empty. Never fails but std::bad_alloc.
std::string model_interpolation_name(const grid_model_item& item);
// The model file's full path; a ".pro" name becomes ".zkfvom" and the geoid
// folders are searched for it, as they are when the item has no folder.
// Changes the item's file name and folder without notification. Throws
// std::system_error when the name cannot be converted.
std::string resolve_model_file(grid_model_item& item);
// The shift for the item's interpolation, null when none fits. A non-zero
// mask of the item only switches masking on: the null value is then the
// grid_mask_value setting. Throws as resolve_model_file.
std::unique_ptr<shift> create_model_shift(grid_model_item& item);

} // namespace Vyk::geo2
