/*
 * Builds transformation_matrix objects from arrays of parameters, handing values and units to the
 * constructor without converting them. The caller owns the returned matrix. The two builders with
 * rotations also attach the given citation, while the translation builder takes none.
 */
#include "geo2/wkt/wkt_matrix.h"

#include "geo2/wkt/wkt_support.h"

namespace Vyk::geo2::wkt {

std::unique_ptr<transformation_matrix> make_geocentric_translation(const std::array<double, 3>& t,
                                                                   const unit_of_measure& linear_unit)
{
    return std::make_unique<transformation_matrix>(t[0], t[1], t[2], linear_unit);
}

std::unique_ptr<transformation_matrix> make_helmert_matrix(const std::array<double, 3>& t,
                                                           const std::array<double, 3>& r, double scale_difference,
                                                           const unit_of_measure& linear_unit,
                                                           const unit_of_measure& angular_unit,
                                                           const unit_of_measure& scale_unit, std::int32_t convention,
                                                           std::int32_t rotation_form, const authority& citation)
{
    // Translations, rotations and scale difference are all doubles, so a changed order would still
    // compile and give a wrong matrix.
    auto matrix =
        std::make_unique<transformation_matrix>(t[0], t[1], t[2], r[0], r[1], r[2], scale_difference, linear_unit,
                                                angular_unit, scale_unit, convention, rotation_form);
    set_item_authority(*matrix, citation);
    // The variant is set after construction because it replaces the one the seven-parameter
    // constructor gave; the citation alone decides this, not the parameter values.
    if (is_rd_authority(citation))
        matrix->set_variant(rd_coordinate_frame_variant, false);
    return matrix;
}

std::unique_ptr<transformation_matrix>
make_molodensky_badekas_matrix(const std::array<double, 3>& t, const std::array<double, 3>& r, double scale_difference,
                               const std::array<double, 3>& pivot, const unit_of_measure& linear_unit,
                               const unit_of_measure& angular_unit, const unit_of_measure& scale_unit,
                               std::int32_t convention, std::int32_t rotation_form, const authority& citation)
{
    // The pivot stands between the rotations and the scale difference here, so the scale is the
    // tenth argument and not the seventh as in make_helmert_matrix.
    auto matrix = std::make_unique<transformation_matrix>(t[0], t[1], t[2], r[0], r[1], r[2], pivot[0], pivot[1],
                                                          pivot[2], scale_difference, linear_unit, angular_unit,
                                                          scale_unit, convention, rotation_form);
    set_item_authority(*matrix, citation);
    return matrix;
}

} // namespace Vyk::geo2::wkt
