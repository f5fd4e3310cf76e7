#pragma once
// Matrix transformations from the values a PARAM_MT held.
#include "geo2/items/named_items.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/transforms/transformation_matrix.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Vyk::geo2::wkt {

// Translations only (variant 1).
std::unique_ptr<transformation_matrix> make_geocentric_translation(const std::array<double, 3>& translation,
                                                                   const unit_of_measure& linear_unit);

// Seven parameters (variant 2); convention 1 position vector, 0 coordinate
// frame. An RD authority (wkt::is_rd_authority) gives variant 9281, as the
// Helmert part of the RD grid transformation has.
std::unique_ptr<transformation_matrix> make_helmert_matrix(const std::array<double, 3>& translation,
                                                           const std::array<double, 3>& rotation,
                                                           double scale_difference, const unit_of_measure& linear_unit,
                                                           const unit_of_measure& angular_unit,
                                                           const unit_of_measure& scale_unit, std::int32_t convention,
                                                           std::int32_t rotation_form, const authority& citation);

// Ten parameters (variant 3) with the pivot in the linear unit.
std::unique_ptr<transformation_matrix> make_molodensky_badekas_matrix(
    const std::array<double, 3>& translation, const std::array<double, 3>& rotation, double scale_difference,
    const std::array<double, 3>& pivot, const unit_of_measure& linear_unit, const unit_of_measure& angular_unit,
    const unit_of_measure& scale_unit, std::int32_t convention, std::int32_t rotation_form, const authority& citation);

} // namespace Vyk::geo2::wkt
