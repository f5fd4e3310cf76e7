/*
 * Converts geographic radians to grid coordinates and back with polynomials instead of closed
 * formulas. Going forward, the latitude difference from the origin passes through a real series
 * and joins the longitude difference as one complex number, which a complex series turns into
 * northing and easting per unit of the semi-major axis. The reverse undoes offsets and units,
 * inverts the complex series and ends with a second real series for latitude. Both directions read
 * the same parameter block, and inverse() copies it into the opposite class.
 */
#include "geo2/transforms/projections/new_zealand_map_grid.h"

#include <complex>
#include <numbers>

namespace Vyk::geo2 {

namespace nzmg_detail {

using complex = std::complex<double>;

// Latitude differences enter in units of 1e5 arc-seconds: degrees times 0.036.
constexpr double degrees_to_units = 0.036;
constexpr double radians_to_units = 180.0 / std::numbers::pi * degrees_to_units;

// The published coefficients, index 0 for n = 1.
constexpr double a_terms[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                                -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
constexpr double b_terms[6][2] = {{0.7557853228, 0.0},       {0.249204646, 0.003371507}, {-0.001541739, 0.041058560},
                                  {-0.10162907, 0.01727609}, {-0.26623489, -0.36249218}, {-0.6870983, -1.1651967}};
constexpr double c_terms[6][2] = {{1.3231270439, 0.0},       {-0.577245789, -0.007809598}, {0.508307513, -0.112208952},
                                  {-0.15094762, 0.18200602}, {1.01418179, 1.64497696},     {1.9660549, 2.5127645}};
constexpr double d_terms[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                               0.007317,     0.01220,      0.00394,     -0.0013};

// Sum of c[n] x^(n + 1) for n = 0 .. count - 1, by Horner's scheme.
template <int count>
double real_series(const double (&c)[count], double x)
{
    // For count 2 this starts at c[1], becomes c[1] x + c[0], and the last product gives c[0] x +
    // c[1] x^2. With no constant term, a zero difference stays zero.
    double sum = c[count - 1];
    for (int n = count - 2; n >= 0; --n)
        sum = sum * x + c[n];
    return sum * x;
}

template <int count>
complex complex_series(const double (&c)[count][2], complex z)
{
    complex sum(c[count - 1][0], c[count - 1][1]);
    for (int n = count - 2; n >= 0; --n)
        sum = sum * z + complex(c[n][0], c[n][1]);
    return sum * z;
}

// One Newton step towards the z whose forward series gives zeta.
complex newton_step(complex zeta, complex z)
{
    // Sum of (n - 1) Bn z^n over n = 2..6 and of n Bn z^(n - 1) over n = 1..6.
    complex numerator(0.0, 0.0);
    complex divisor(0.0, 0.0);
    // This is Newton's z - f/f' with f = sum of Bn z^n - zeta, put over one divisor. The loop
    // leaves numerator one power of z short, which the return supplies. At z = 0 the step gives
    // zeta / B1, in line with the first inverse coefficient.
    for (int n = 6; n >= 1; --n) {
        const complex b(b_terms[n - 1][0], b_terms[n - 1][1]);
        numerator = numerator * z + static_cast<double>(n - 1) * b;
        divisor = divisor * z + static_cast<double>(n) * b;
    }
    return (zeta + numerator * z) / divisor;
}

} // namespace nzmg_detail

new_zealand_map_grid::new_zealand_map_grid() = default;

new_zealand_map_grid::new_zealand_map_grid(const datum_ellipsoid& shape, projection_pair origin,
                                           projection_pair false_origin, double scale)
    : map_projection(shape, origin, false_origin, scale)
{
    mark_origin_parameters_set(scale != 1.0);
}

bool new_zealand_map_grid::parameter_affects_state(projection_parameter_id_t id) const
{
    static_cast<void>(id);
    return false;
}

double new_zealand_map_grid::nzmg_parameter_default(projection_parameter_id_t id)
{
    switch (id) {
    case projection_parameter_id_t::latitude_of_origin: return -41.0;
    case projection_parameter_id_t::longitude_of_origin: return 173.0;
    case projection_parameter_id_t::false_easting: return 2510000.0;
    case projection_parameter_id_t::false_northing: return 6023150.0;
    case projection_parameter_id_t::scale_factor: return 1.0;
    default: return 0.0;
    }
}

point3 new_zealand_map_grid::nzmg_forward(const point3& in) const
{
    namespace nd = nzmg_detail;
    // A point one degree north of the origin enters as 0.036 units and gives a dpsi of about
    // 0.02286.
    const double dpsi = nd::real_series(nd::a_terms, (in.y - origin().second) * nd::radians_to_units);
    const nd::complex zeta = nd::complex_series(nd::b_terms, nd::complex(dpsi, in.x - origin().first));
    const double a = ellipsoid().a();
    double x = a * zeta.imag();
    double y = a * zeta.real();
    scale_units(x, y, false);
    apply_false_origin(x, y, false);
    return {x, y, in.z * axis_factors_.z};
}

point3 new_zealand_map_grid::nzmg_reverse(const point3& in) const
{
    namespace nd = nzmg_detail;
    double x = in.x;
    double y = in.y;
    // Forward scales first and offsets last, so the offset comes off first here; a change of order
    // must be made in both methods.
    apply_false_origin(x, y, true);
    scale_units(x, y, true);
    const double a = ellipsoid().a();
    const nd::complex zeta(y / a, x / a);
    nd::complex z = nd::complex_series(nd::c_terms, zeta);
    // The series gives only a starting value. Both steps aim at the same zeta through the forward
    // coefficients, which ties the result to nzmg_forward and not just to c_terms. The count is
    // fixed, with no test for convergence.
    z = nd::newton_step(zeta, z);
    z = nd::newton_step(zeta, z);
    const double dphi = nd::real_series(nd::d_terms, z.real());
    return {origin().first + z.imag(), origin().second + dphi / nd::radians_to_units,
            in.z * reciprocal_axis_factors_.z};
}

point3 new_zealand_map_grid::apply(const point3& in)
{
    return nzmg_forward(in);
}

std::unique_ptr<transform> new_zealand_map_grid::clone() const
{
    return std::make_unique<new_zealand_map_grid>(*this);
}

std::unique_ptr<transform> new_zealand_map_grid::inverse() const
{
    return std::make_unique<reverse_new_zealand_map_grid>(*this);
}

point3 reverse_new_zealand_map_grid::apply(const point3& in)
{
    return nzmg_reverse(in);
}

std::unique_ptr<transform> reverse_new_zealand_map_grid::clone() const
{
    return std::make_unique<reverse_new_zealand_map_grid>(*this);
}

std::unique_ptr<transform> reverse_new_zealand_map_grid::inverse() const
{
    // Takes just the base part, which is complete because the reverse class adds no fields.
    return std::make_unique<new_zealand_map_grid>(static_cast<const new_zealand_map_grid&>(*this));
}

} // namespace Vyk::geo2
