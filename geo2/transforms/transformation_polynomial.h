#pragma once
// The datum transformation that corrects positions by a pair of polynomials
// in geographic degrees (kind 530): the general, reversible and complex
// EPSG families, Madrid to ED50 and the Irish OSi/OSNI set, with a
// reference point, an input scale, an output divisor, an area of use and an
// optional Helmert part for the heights. Families without an evaluation here
// (complex, Madrid to ED50) and degrees without a class make no transform
// and no operation. Nothing here fails except by running out of memory
// (std::bad_alloc).
#include "geo2/items/area_of_use.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_matrix.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Vyk::geo2 {

class transformation_polynomial : public transformation
{
public:
    // Array form: when both sets are given (not empty) and each holds at
    // least polynomial_coefficient_count (variant, degree) values, that many
    // are copied from each; otherwise the sets stay empty. The Helmert part
    // is kept unless empty or an identity.
    transformation_polynomial(std::int32_t variant, std::int32_t degree, std::span<const double> first,
                              std::span<const double> second, double x0, double y0, double z0, double input_scale,
                              double output_divisor, const area_of_use<double>& area,
                              std::unique_ptr<transformation_matrix> helmert);
    // Vector form (set_coefficients); the degree follows from the first set.
    transformation_polynomial(std::int32_t variant, const std::vector<double>& first, const std::vector<double>& second,
                              double x0, double y0, double z0, double input_scale, double output_divisor,
                              const area_of_use<double>& area, std::unique_ptr<transformation_matrix> helmert);
    // Deep copy; the Helmert part cloned.
    transformation_polynomial(const transformation_polynomial& other);
    ~transformation_polynomial() override = default;

    // A transformation_poly_operation in the coordinate kind of the
    // transformation; empty when make_transform gives nothing.
    std::unique_ptr<operation> create_operation() override;
    std::int32_t operation_kind() const override { return 5; }
    std::unique_ptr<transformation> clone() const override;
    // identity when is_identity holds; a polynomial<N> (1041) or polynomial_N
    // (0, 1) of degree 2 to 6 when each set holds the values that needs;
    // otherwise empty.
    std::unique_ptr<transform> make_transform() const override;
    // The first set empty or the two of different lengths.
    bool is_identity() const override;
    std::int32_t epsg_method_code() const override;
    std::string transformation_method_name() const override;
    void parameters_changed() override {}

    // degree from the first vector's length; both sets cut to the shorter.
    void set_coefficients(const std::vector<double>& first, const std::vector<double>& second);
    // Nothing when either is empty; else as the array constructor.
    void set_coefficients(std::span<const double> first, std::span<const double> second);
    // An empty or identity transformation clears the Helmert part; else a
    // clone of it when it is a transformation_matrix.
    void set_helmert(const transformation* helmert);
    // The same, taking the pointer over.
    void set_helmert(std::unique_ptr<transformation_matrix> helmert);

    std::int32_t degree() const { return degree_; }
    const std::vector<double>& first_set() const { return first_; }
    const std::vector<double>& second_set() const { return second_; }
    point3 reference_point() const { return reference_; }
    double input_scale() const { return input_scale_; }
    double output_divisor() const { return output_divisor_; }
    const area_of_use<double>& polynomial_area() const { return area_; }
    const transformation_matrix* helmert() const { return helmert_.get(); }

private:
    std::int32_t degree_ = 0;
    std::vector<double> first_;
    std::vector<double> second_;
    point3 reference_{0.0, 0.0, 0.0};
    double input_scale_ = 0.0;
    double output_divisor_ = 0.0;
    area_of_use<double> area_;
    std::unique_ptr<transformation_matrix> helmert_;
};

// The array form with the whole-world area and no Helmert part.
std::unique_ptr<transformation_polynomial> make_polynomial_transformation(std::int32_t variant, std::int32_t degree,
                                                                          std::span<const double> first,
                                                                          std::span<const double> second, double x0,
                                                                          double y0, double z0, double input_scale,
                                                                          double output_divisor);
// The OSi/OSNI polynomial of Ireland (1041, degree 3, arc-second corrections).
std::unique_ptr<transformation_polynomial> make_ireland_polynomial(std::unique_ptr<transformation_matrix> helmert);
// The North Sea set (reversible, degree 4, corrections in degrees).
std::unique_ptr<transformation_polynomial> make_north_sea_polynomial();

} // namespace Vyk::geo2
