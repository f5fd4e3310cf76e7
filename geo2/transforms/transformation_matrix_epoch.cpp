/*
 * Keeps Helmert parameters as reference values plus yearly rates and turns them into the current
 * parameters that the base matrix transformation works with. Each constructor lets the base fill
 * translation, rotation and scale_difference; start then saves these as reference values and
 * evaluates. Later epoch changes go through set_observation_epoch, which settles mode and epochs
 * before parameters_changed recomputes. Reversal, reset and unit conversion treat the base's
 * values and the stored ones together, because the next evaluation rebuilds the former from the
 * latter.
 */
#include "geo2/transforms/transformation_matrix_epoch.h"

#include "core/vyk_time.h"

namespace Vyk::geo2 {

namespace transformation_matrix_epoch_detail {

point3 scaled_point(const point3& p, double factor)
{
    return {p.x * factor, p.y * factor, p.z * factor};
}
point3 moved_point(const point3& base, const point3& rate, double dt)
{
    return {base.x + rate.x * dt, base.y + rate.y * dt, base.z + rate.z * dt};
}

} // namespace transformation_matrix_epoch_detail

// start has to run in the body: it reads translation, rotation and scale_difference, which the
// base constructor has filled by then. With all rates 0, evaluation gives back the reference
// values at whatever epoch.
transformation_matrix_epoch::transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double tx,
                                                         double ty, double tz, double rx, double ry, double rz,
                                                         double scale_difference, const unit_of_measure& linear_unit,
                                                         const unit_of_measure& angular_unit,
                                                         const unit_of_measure& scale_unit, std::int32_t convention,
                                                         std::int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, scale_difference, linear_unit, angular_unit, scale_unit, convention,
                            form)
{
    start(mode, reference_epoch, 0.0, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0);
}

transformation_matrix_epoch::transformation_matrix_epoch(
    std::int32_t mode, double reference_epoch, double tx, double ty, double tz, double rx, double ry, double rz,
    double px, double py, double pz, double scale_difference, const unit_of_measure& linear_unit,
    const unit_of_measure& angular_unit, const unit_of_measure& scale_unit, std::int32_t convention, std::int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, px, py, pz, scale_difference, linear_unit, angular_unit, scale_unit,
                            convention, form)
{
    start(mode, reference_epoch, 0.0, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, 0.0);
}

// The rates are handed on as given, so they must be in the same linear, angular and scale units as
// the parameters they are added to, per year.
transformation_matrix_epoch::transformation_matrix_epoch(
    std::int32_t mode, double reference_epoch, double observation_epoch, double tx, double ty, double tz, double rx,
    double ry, double rz, double scale_difference, double tx_rate, double ty_rate, double tz_rate, double rx_rate,
    double ry_rate, double rz_rate, double scale_difference_rate, const unit_of_measure& linear_unit,
    const unit_of_measure& angular_unit, const unit_of_measure& scale_unit, std::int32_t convention, std::int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, scale_difference, linear_unit, angular_unit, scale_unit, convention,
                            form)
{
    start(mode, reference_epoch, observation_epoch, {tx_rate, ty_rate, tz_rate}, {rx_rate, ry_rate, rz_rate},
          scale_difference_rate);
}

transformation_matrix_epoch::transformation_matrix_epoch(
    std::int32_t mode, double reference_epoch, double observation_epoch, double tx, double ty, double tz, double rx,
    double ry, double rz, double px, double py, double pz, double scale_difference, double tx_rate, double ty_rate,
    double tz_rate, double rx_rate, double ry_rate, double rz_rate, double scale_difference_rate,
    const unit_of_measure& linear_unit, const unit_of_measure& angular_unit, const unit_of_measure& scale_unit,
    std::int32_t convention, std::int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, px, py, pz, scale_difference, linear_unit, angular_unit, scale_unit,
                            convention, form)
{
    start(mode, reference_epoch, observation_epoch, {tx_rate, ty_rate, tz_rate}, {rx_rate, ry_rate, rz_rate},
          scale_difference_rate);
}

// Evaluates last, because parameters_changed reads the epochs, reference values and rates
// together. As this runs from constructor bodies, that virtual call reaches this class's override,
// not one of a further derived class.
void transformation_matrix_epoch::start(std::int32_t mode, double reference, double observation,
                                        const point3& translation_rate, const point3& rotation_rate, double scale_rate)
{
    epoch_mode = mode;
    reference_epoch = reference;
    // All three epochs agree here, so the observation argument is ignored and the interval is 0.
    if (mode == epoch_time_specific) {
        observation_epoch = reference;
        target_epoch = reference;
    } else if (observation != 0.0) {
        observation_epoch = observation;
        target_epoch = observation;
    } else {
        // The current date is read once and kept in target_epoch; later evaluations do not advance
        // it. Without a mode or a reference epoch the target stays 0.
        observation_epoch = 0.0;
        target_epoch = (mode != 0 && reference != 0.0) ? CurrentDecimalYear() : 0.0;
    }
    // These copies must be taken before parameters_changed below overwrites the current parameters
    // with evaluated ones.
    reference_translation = translation;
    reference_rotation = rotation;
    reference_scale_difference = scale_difference;
    this->translation_rate = translation_rate;
    this->rotation_rate = rotation_rate;
    scale_difference_rate = scale_rate;
    parameters_changed();
}

std::unique_ptr<transformation> transformation_matrix_epoch::clone() const
{
    return std::make_unique<transformation_matrix_epoch>(*this);
}

// Unlike is_time_dependent, this looks at the epochs: mode 1 counts only with an observation
// epoch, mode 2 needs just the reference epoch. When is_time_specific_now is false too, code and
// name come from the static matrix transformation.
bool transformation_matrix_epoch::is_time_dependent_now() const
{
    return (epoch_mode == epoch_at_current_date && reference_epoch != 0.0) ||
           (epoch_mode == epoch_at_observation && reference_epoch != 0.0 && observation_epoch != 0.0);
}

bool transformation_matrix_epoch::is_time_specific_now() const
{
    return epoch_mode == epoch_time_specific && reference_epoch != 0.0;
}

std::int32_t transformation_matrix_epoch::epsg_method_code() const
{
    const bool pv = rotation_convention != coordinate_frame_convention;
    if (is_time_dependent_now() || is_time_specific_now()) {
        switch (variant_) {
        // Variant 3 yields 0 here, although transformation_method_name still gives it a name.
        case 0:
        case 1:
        case 3: return 0;
        case 2:
            if (is_time_specific_now())
                return pv ? 1065 : 1066;
            return pv ? 1053 : 1056;
        default: return -1;
        }
    }
    return transformation_matrix::epsg_method_code();
}

std::string transformation_matrix_epoch::transformation_method_name() const
{
    if (is_time_dependent_now() || is_time_specific_now()) {
        switch (variant_) {
        case 0: return "Identity";
        case 1: return "Geocentric Translations";
        case 2:
        case 3: return rotation_convention != coordinate_frame_convention ? "Position Vector" : "Coordinate Frame";
        default: return "unknown transformation";
        }
    }
    return transformation_matrix::transformation_method_name();
}

// Negating reference values and rates alike makes a later evaluation the negative of the former
// one: 1.0 + 0.1 * 10 = 2.0 becomes -1.0 - 0.1 * 10 = -2.0. With the rate left as it was, the sum
// would be 0.0.
void transformation_matrix_epoch::reverse_parameters()
{
    transformation_matrix::reverse_parameters();
    reference_translation = transformation_matrix_epoch_detail::scaled_point(reference_translation, -1.0);
    translation_rate = transformation_matrix_epoch_detail::scaled_point(translation_rate, -1.0);
    reference_rotation = transformation_matrix_epoch_detail::scaled_point(reference_rotation, -1.0);
    rotation_rate = transformation_matrix_epoch_detail::scaled_point(rotation_rate, -1.0);
    reference_scale_difference = -reference_scale_difference;
    scale_difference_rate = -scale_difference_rate;
}

// The stored values must go too: in modes 1 and 2 the next evaluation would otherwise bring the
// old parameters back.
void transformation_matrix_epoch::reset()
{
    transformation_matrix::reset();
    reference_translation = {0.0, 0.0, 0.0};
    translation_rate = {0.0, 0.0, 0.0};
    reference_rotation = {0.0, 0.0, 0.0};
    rotation_rate = {0.0, 0.0, 0.0};
    reference_scale_difference = 0.0;
    scale_difference_rate = 0.0;
}

// Starts from the reference values each time, so the result does not depend on how often it runs
// or which epoch was evaluated before. In modes 1 and 2 a value written directly to translation,
// rotation or scale_difference is lost here; to last, it must go into the reference fields.
void transformation_matrix_epoch::parameters_changed()
{
    using transformation_matrix_epoch_detail::moved_point;
    if (epoch_mode == epoch_not_time_dependent || reference_epoch == 0.0)
        return;
    // Reference epoch 2010.0 and target 2020.5 give dt = 10.5, so a reference value of 0.5 with a
    // rate of 0.002 becomes 0.521. An earlier target gives a negative dt.
    const double dt = target_epoch - reference_epoch;
    // Modes 1 and 2 always evaluate, so that returning to the reference epoch
    // brings back the reference values; a time-specific transformation (and
    // any other mode) keeps what it holds when there is no interval.
    const bool evaluated = epoch_mode == epoch_at_observation || epoch_mode == epoch_at_current_date;
    if (!evaluated && dt == 0.0)
        return;
    translation = moved_point(reference_translation, translation_rate, dt);
    rotation = moved_point(reference_rotation, rotation_rate, dt);
    scale_difference = reference_scale_difference + scale_difference_rate * dt;
}

void transformation_matrix_epoch::set_observation_epoch(double x)
{
    if (epoch_mode == epoch_not_time_dependent || reference_epoch == 0.0)
        return;
    // The reference epoch moves along, which keeps the interval at 0: the parameters stay as they
    // are and only the epoch they belong to changes.
    if (epoch_mode == epoch_time_specific) {
        reference_epoch = x;
        observation_epoch = x;
        target_epoch = x;
    } else if (x == 0.0) {
        epoch_mode = epoch_at_current_date;
        observation_epoch = 0.0;
        // The date is taken anew on each such call, so calling with 0 again brings a mode 2
        // transformation up to date.
        target_epoch = CurrentDecimalYear();
    } else {
        epoch_mode = epoch_at_observation;
        observation_epoch = x;
        target_epoch = x;
    }
    parameters_changed();
}

// Reference values and rates take the same ratio as the current values; otherwise the next
// evaluation would put numbers in the old unit into converted parameters. With ratio 1000 a rate
// of 0.002 becomes 2.
void transformation_matrix_epoch::convert_linear_values(double ratio)
{
    using transformation_matrix_epoch_detail::scaled_point;
    transformation_matrix::convert_linear_values(ratio);
    reference_translation = scaled_point(reference_translation, ratio);
    translation_rate = scaled_point(translation_rate, ratio);
}

void transformation_matrix_epoch::convert_angular_values(double ratio)
{
    using transformation_matrix_epoch_detail::scaled_point;
    transformation_matrix::convert_angular_values(ratio);
    reference_rotation = scaled_point(reference_rotation, ratio);
    rotation_rate = scaled_point(rotation_rate, ratio);
}

// Scaling both parts scales the evaluated sum: 2 + 0.5 * 4 = 4 with ratio 10 becomes 20 + 5 * 4 =
// 40.
void transformation_matrix_epoch::convert_scale_values(double ratio)
{
    transformation_matrix::convert_scale_values(ratio);
    reference_scale_difference *= ratio;
    scale_difference_rate *= ratio;
}

} // namespace Vyk::geo2
