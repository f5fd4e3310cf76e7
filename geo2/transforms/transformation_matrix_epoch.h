#pragma once
// Helmert transformations whose seven parameters change with time: the
// values at a reference epoch and their yearly rates, evaluated at a target
// epoch (an observation epoch, the current date, or for time-specific
// transformations the reference epoch itself). Everything else is the
// matrix transformation's, with the current parameters.
#include "geo2/transforms/transformation_matrix.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Vyk::geo2 {

// Epoch modes.
inline constexpr std::int32_t epoch_not_time_dependent = 0;
inline constexpr std::int32_t epoch_at_observation = 1;
inline constexpr std::int32_t epoch_at_current_date = 2;
inline constexpr std::int32_t epoch_time_specific = 3;

// Epochs in decimal years, 0 when none.
class epoch_item
{
public:
    epoch_item() = default;
    epoch_item(const epoch_item&) = default;
    epoch_item& operator=(const epoch_item&) = default;
    virtual ~epoch_item() = default;

    std::int32_t epoch_mode = epoch_not_time_dependent;
    double reference_epoch = 0.0;
    double observation_epoch = 0.0;
    double target_epoch = 0.0;
};

// Nothing here fails except by running out of memory (std::bad_alloc).
class transformation_matrix_epoch : public transformation_matrix, public epoch_item
{
public:
    // Seven parameters (variant 2), no rates, no observation epoch.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double tx, double ty, double tz, double rx,
                                double ry, double rz, double scale_difference, const unit_of_measure& linear_unit,
                                const unit_of_measure& angular_unit, const unit_of_measure& scale_unit,
                                std::int32_t convention, std::int32_t form);
    // Molodensky-Badekas (variant 3), no rates, no observation epoch.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double tx, double ty, double tz, double rx,
                                double ry, double rz, double px, double py, double pz, double scale_difference,
                                const unit_of_measure& linear_unit, const unit_of_measure& angular_unit,
                                const unit_of_measure& scale_unit, std::int32_t convention, std::int32_t form);
    // Seven parameters with their rates per year.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double observation_epoch, double tx,
                                double ty, double tz, double rx, double ry, double rz, double scale_difference,
                                double tx_rate, double ty_rate, double tz_rate, double rx_rate, double ry_rate,
                                double rz_rate, double scale_difference_rate, const unit_of_measure& linear_unit,
                                const unit_of_measure& angular_unit, const unit_of_measure& scale_unit,
                                std::int32_t convention, std::int32_t form);
    // Molodensky-Badekas with rates.
    transformation_matrix_epoch(std::int32_t mode, double reference_epoch, double observation_epoch, double tx,
                                double ty, double tz, double rx, double ry, double rz, double px, double py, double pz,
                                double scale_difference, double tx_rate, double ty_rate, double tz_rate, double rx_rate,
                                double ry_rate, double rz_rate, double scale_difference_rate,
                                const unit_of_measure& linear_unit, const unit_of_measure& angular_unit,
                                const unit_of_measure& scale_unit, std::int32_t convention, std::int32_t form);
    transformation_matrix_epoch(const transformation_matrix_epoch& other) = default;
    transformation_matrix_epoch& operator=(const transformation_matrix_epoch& other) = default;
    ~transformation_matrix_epoch() override = default;

    std::unique_ptr<transformation> clone() const override;
    // 1053/1056 time-dependent, 1065/1066 time-specific, else the matrix's.
    std::int32_t epsg_method_code() const override;
    std::string transformation_method_name() const override;
    bool is_time_dependent() const override { return true; }
    // The matrix reversal of the current parameters; reference values and rates negated.
    void reverse_parameters() override;
    // The matrix's reset, reference values and rates 0; epochs stay.
    void reset() override;
    // Modes 1 and 2 (with a reference epoch): the current parameters become
    // the reference values plus the rates times (target - reference epoch).
    // Mode 3, mode 0 and no reference epoch: nothing. Units stay as they are.
    void parameters_changed() override;

    // Nothing in mode 0 or without a reference epoch. Mode 3: all three
    // epochs become x. Else x = 0 means the current date (mode 2), any other
    // x that observation epoch (mode 1). Then parameters_changed.
    void set_observation_epoch(double x);

    point3 reference_translation{0.0, 0.0, 0.0};
    point3 translation_rate{0.0, 0.0, 0.0};
    point3 reference_rotation{0.0, 0.0, 0.0};
    point3 rotation_rate{0.0, 0.0, 0.0};
    double reference_scale_difference = 0.0;
    double scale_difference_rate = 0.0;

protected:
    void convert_linear_values(double ratio) override;
    void convert_angular_values(double ratio) override;
    void convert_scale_values(double ratio) override;

private:
    // Epoch fields, the reference values from the current ones, the rates, then parameters_changed.
    void start(std::int32_t mode, double reference, double observation, const point3& translation_rate,
               const point3& rotation_rate, double scale_rate);
    bool is_time_dependent_now() const;
    bool is_time_specific_now() const;
};

} // namespace Vyk::geo2
