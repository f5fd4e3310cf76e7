/*
 * Holds the coefficient sets, reference point, scales and optional Helmert part of a polynomial
 * datum correction, and builds the objects that evaluate it. Construction fixes the variant and
 * then fills the two sets, because the number of values a set needs depends on the variant. The
 * sets and degree then select an evaluator in make_transform, and create_operation wraps that
 * evaluator with an offset, the area and a height operation for use in the network. The factories
 * at the end feed constant tables through the same constructor, so a table too short for its
 * degree would give an identity rather than an error.
 */
#include "geo2/transforms/transformation_polynomial.h"

#include "geo2/items/dms_angle.h"
#include "geo2/transforms/polynomial.h"
#include "geo2/transforms/transform_factories.h"
#include "geo2/transforms/transformation_matrix_operation.h"
#include "geo2/transforms/transformation_poly_operation.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Vyk::geo2 {

namespace polynomial_transformation_detail {

// Null and identity both come back as null, so create_operation has to test only the pointer to
// know whether heights need a Helmert step.
std::unique_ptr<transformation_matrix> usable_helmert(std::unique_ptr<transformation_matrix> helmert)
{
    if (helmert && helmert->is_identity())
        helmert.reset();
    return helmert;
}

} // namespace polynomial_transformation_detail

transformation_polynomial::transformation_polynomial(std::int32_t variant, std::int32_t degree,
                                                     std::span<const double> first, std::span<const double> second,
                                                     double x0, double y0, double z0, double input_scale,
                                                     double output_divisor, const area_of_use<double>& area,
                                                     std::unique_ptr<transformation_matrix> helmert)
    : transformation(transformation_kind_code::polynomial, 530, 0.0, 0.0, 0.0, 1.0),
      degree_(degree), reference_{x0, y0, z0}, input_scale_(input_scale), output_divisor_(output_divisor), area_(area),
      helmert_(polynomial_transformation_detail::usable_helmert(std::move(helmert)))
{
    // The variant has to be in place before the next call, since set_coefficients reads variant()
    // to work out how many values the degree needs. degree_ is already set by the initializer
    // list.
    set_variant(variant, false);
    set_coefficients(first, second);
}

// No degree is passed here: degree_ starts at its default of 0 and set_coefficients derives it
// from the length of the first set.
transformation_polynomial::transformation_polynomial(std::int32_t variant, const std::vector<double>& first,
                                                     const std::vector<double>& second, double x0, double y0, double z0,
                                                     double input_scale, double output_divisor,
                                                     const area_of_use<double>& area,
                                                     std::unique_ptr<transformation_matrix> helmert)
    : transformation(transformation_kind_code::polynomial, 530, 0.0, 0.0, 0.0, 1.0), reference_{x0, y0, z0},
      input_scale_(input_scale), output_divisor_(output_divisor), area_(area),
      helmert_(polynomial_transformation_detail::usable_helmert(std::move(helmert)))
{
    set_variant(variant, false);
    set_coefficients(first, second);
}

transformation_polynomial::transformation_polynomial(const transformation_polynomial& other)
    : transformation(other), degree_(other.degree_), reference_(other.reference_), input_scale_(other.input_scale_),
      output_divisor_(other.output_divisor_), area_(other.area_)
{
    // The base copy has already set the variant that this call reads. It also works out a degree
    // from the stored length, which the assignment below replaces.
    set_coefficients(other.first_, other.second_);
    // The copied sets keep the source's degree even when their length says another.
    degree_ = other.degree_;
    // Without a usable Helmert part helmert_ stays null, so the copy meets the same rule as an
    // object made by the other constructors.
    if (other.helmert_ && !other.helmert_->is_identity())
        helmert_ = copy_transformation_matrix(*other.helmert_);
}

void transformation_polynomial::set_coefficients(const std::vector<double>& first, const std::vector<double>& second)
{
    // The degree comes from the full first set, before the cut below. With 16 and 15 values both
    // sets end up holding 15, yet the degree is still the one found for 16.
    degree_ = polynomial_degree_from_count(variant(), static_cast<std::int32_t>(first.size()));
    const std::size_t m = std::min(first.size(), second.size());
    first_.assign(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(m));
    second_.assign(second.begin(), second.begin() + static_cast<std::ptrdiff_t>(m));
}

// Works against the degree already stored and does not change it. A rejected call returns before
// either set is written, so earlier coefficients stay in force; on a newly built object that means
// empty sets and an identity.
void transformation_polynomial::set_coefficients(std::span<const double> first, std::span<const double> second)
{
    if (first.empty() || second.empty())
        return;
    const std::int32_t count = polynomial_coefficient_count(variant(), degree_);
    // A count of zero or less means there is nothing usable for this variant and degree. Values
    // beyond the count are accepted but dropped below, so both sets always leave here with equal
    // length.
    if (count <= 0 || first.size() < static_cast<std::size_t>(count) || second.size() < static_cast<std::size_t>(count))
        return;
    first_.assign(first.begin(), first.begin() + count);
    second_.assign(second.begin(), second.begin() + count);
}

// Three outcomes: null or any identity clears the part, a matrix transformation is copied, and any
// other kind that is not an identity leaves the present Helmert part as it was. The caller keeps
// ownership of the argument.
void transformation_polynomial::set_helmert(const transformation* helmert)
{
    // dynamic_cast gives null for a null argument, so it may run before the null test.
    const auto* matrix = dynamic_cast<const transformation_matrix*>(helmert);
    if (!helmert || helmert->is_identity()) {
        helmert_.reset();
        return;
    }
    if (matrix)
        helmert_ = copy_transformation_matrix(*matrix);
}

void transformation_polynomial::set_helmert(std::unique_ptr<transformation_matrix> helmert)
{
    helmert_ = polynomial_transformation_detail::usable_helmert(std::move(helmert));
}

std::unique_ptr<transformation> transformation_polynomial::clone() const
{
    return std::make_unique<transformation_polynomial>(*this);
}

bool transformation_polynomial::is_identity() const
{
    // Both setters store sets of equal length, so in practice the empty test decides. The values
    // are not looked at: sets filled with zeros still count as a real polynomial.
    return first_.empty() || first_.size() != second_.size();
}

std::unique_ptr<transform> transformation_polynomial::make_transform() const
{
    // Tested before the variant, so a family without an evaluator still yields an identity
    // transform while its sets are empty; only with coefficients does it reach the null return
    // below.
    if (is_identity())
        return new_identity_transform();
    switch (variant()) {
    case polynomial_family::ireland: return make_tensor_polynomial(degree_, first_, second_);
    case polynomial_family::general:
    case polynomial_family::reversible: return make_general_polynomial(degree_, first_, second_);
    default: return nullptr;
    }
}

std::unique_ptr<operation> transformation_polynomial::create_operation()
{
    std::unique_ptr<transform> t = make_transform();
    // Null means coefficients are present but no evaluator could be made, and the caller must be
    // ready for a null operation.
    if (!t)
        return nullptr;
    // The reference is negated so that the polynomial works on differences from it: for a
    // reference of (0, 55, 0) the offset is (0, -55, 0).
    std::unique_ptr<transform> shift = make_offset(-reference_.x, -reference_.y, -reference_.z);
    std::unique_ptr<transformation_matrix_operation> height;
    if (helmert_)
        height = std::make_unique<transformation_matrix_operation>(*helmert_);
    // The transforms are handed over, but the height operation is passed as a plain pointer and
    // copied by the constructor, so the local one may be destroyed on return.
    auto op =
        std::make_unique<transformation_poly_operation>(std::move(t), std::move(shift), input_scale_, output_divisor_,
                                                        area_, height.get(), source_datum.name(), target_datum.name());
    // The operation starts out in its default space; this call switches it to the kind this
    // transformation is defined in, together with the tolerance for that kind.
    op->set_space(static_cast<std::uint16_t>(coordinate_kind()));
    return op;
}

std::int32_t transformation_polynomial::epsg_method_code() const
{
    // Each inner switch returns on every path, so no case runs into the next. -1 stands for a
    // variant or degree without a code here.
    switch (variant()) {
    case polynomial_family::general:
        switch (degree_) {
        case 2: return 9645;
        case 3: return 9646;
        case 4: return 9647;
        case 6: return 9648;
        default: return -1;
        }
    case polynomial_family::reversible:
        switch (degree_) {
        case 2: return 9649;
        case 3: return 9650;
        case 4: return 9651;
        case 13: return 9654;
        default: return -1;
        }
    case polynomial_family::complex: return degree_ == 2 ? 9652 : degree_ == 3 ? 9653 : -1;
    case polynomial_family::madrid_ed50: return 9617;
    case polynomial_family::ireland: return 9648;
    default: return -1;
    }
}

// The accepted degrees match those in epsg_method_code and must be kept in step with it. A known
// family with another degree gives "unknown operation", an unknown variant "unknown
// transformation".
std::string transformation_polynomial::transformation_method_name() const
{
    const std::string degree_text = std::to_string(degree_);
    switch (variant()) {
    case polynomial_family::general:
        if (degree_ == 2 || degree_ == 3 || degree_ == 4 || degree_ == 6)
            return "General Polynomial of Degree " + degree_text;
        return "unknown operation";
    case polynomial_family::reversible:
        if (degree_ == 2 || degree_ == 3 || degree_ == 4 || degree_ == 13)
            return "Reversible Polynomial of Degree " + degree_text;
        return "unknown operation";
    case polynomial_family::complex:
        if (degree_ == 2 || degree_ == 3)
            return "Complex Polynomial of Degree " + degree_text;
        return "unknown operation";
    case polynomial_family::madrid_ed50: return "Madrid to ED50 Polynomial";
    case polynomial_family::ireland: return "OSi/OSNI Polynomial";
    default: return "unknown transformation";
    }
}

std::unique_ptr<transformation_polynomial> make_polynomial_transformation(std::int32_t variant, std::int32_t degree,
                                                                          std::span<const double> first,
                                                                          std::span<const double> second, double x0,
                                                                          double y0, double z0, double input_scale,
                                                                          double output_divisor)
{
    // The box is given without a name, and the operation counts an area only when it has one.
    return std::make_unique<transformation_polynomial>(variant, degree, first, second, x0, y0, z0, input_scale,
                                                       output_divisor, area_of_use<double>(-180.0, 180.0, -90.0, 90.0),
                                                       nullptr);
}

namespace polynomial_transformation_detail {

struct ireland_constants
{
    point3 reference;
    area_of_use<double> area;
};

const ireland_constants& ireland()
{
    // Built once, on the first call, even when several threads arrive together. This also keeps
    // the conversions out of static initialization, where the order between source files is not
    // fixed.
    static const ireland_constants values{{dms_to_degrees(-7.42), dms_to_degrees(53.3), 0.0},
                                          area_of_use<double>("Ireland", dms_to_degrees(-10.33), dms_to_degrees(-5.2),
                                                              dms_to_degrees(51.23), dms_to_degrees(55.25))};
    return values;
}

const point3& north_sea_reference()
{
    static const point3 reference{0.0, 55.0, 0.0};
    return reference;
}

// Sixteen values are the (3 + 1) * (3 + 1) terms of a degree 3 tensor polynomial, with powers 0 to
// 3 in each of two variables. Their order must fit what make_tensor_polynomial expects.
constexpr std::array<double, 16> kIrelandFirst{0.763, 0.123, 0.183, -0.374,  -4.487, -0.515, 0.414,   13.11,
                                               0.215, -0.57, 5.703, 113.743, -0.265, 2.852,  -61.678, -265.898};
constexpr std::array<double, 16> kIrelandSecond{-2.81, -4.68, 0.17,    2.163,    -0.341, -0.119,  3.913,   18.867,
                                                1.196, 4.877, -27.795, -284.294, -0.887, -46.666, -95.377, -853.95};

// Fifteen values are the 5 * 6 / 2 terms of a full degree 4 polynomial in two variables.
constexpr std::array<double, 15> kNorthSeaFirst{-5.56098e-06, -1.55391e-06, -4.0262e-07,  -5.09693e-07, -8.19775e-07,
                                                -2.47592e-07, 1.36682e-07,  1.86198e-07,  1.2335e-07,   5.68797e-08,
                                                -2.32217e-09, -7.69931e-09, -7.86953e-09, -6.12216e-09, -4.01382e-09};
constexpr std::array<double, 15> kNorthSeaSecond{1.48944e-05, 2.68191e-06,  2.4529e-06,   2.944e-07,    1.5226e-06,
                                                 9.10592e-07, -3.68241e-07, -8.51732e-07, -5.66713e-07, -1.85188e-07,
                                                 2.84312e-08, 6.84853e-08,  5.00828e-08,  4.15937e-08,  7.62236e-09};

} // namespace polynomial_transformation_detail

std::unique_ptr<transformation_polynomial> make_ireland_polynomial(std::unique_ptr<transformation_matrix> helmert)
{
    using namespace polynomial_transformation_detail;
    const ireland_constants& values = ireland();
    // The divisor 3600 turns arc seconds into degrees: a correction of 0.763 becomes about
    // 0.000212 degrees.
    return std::make_unique<transformation_polynomial>(polynomial_family::ireland, 3, kIrelandFirst, kIrelandSecond,
                                                       values.reference.x, values.reference.y, values.reference.z, 0.1,
                                                       3600.0, values.area, std::move(helmert));
}

std::unique_ptr<transformation_polynomial> make_north_sea_polynomial()
{
    using namespace polynomial_transformation_detail;
    const point3& reference = north_sea_reference();
    // Scale and divisor are both 1 because these coefficients already give degrees.
    return make_polynomial_transformation(polynomial_family::reversible, 4, kNorthSeaFirst, kNorthSeaSecond,
                                          reference.x, reference.y, reference.z, 1.0, 1.0);
}

} // namespace Vyk::geo2
