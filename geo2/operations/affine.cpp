/*
 * Builds 4x4 matrices for shifts, scales, rotations and datum changes, and wraps them as affine
 * transforms. Storage is column-major, with the translation in m[12] to m[14], and in a product
 * the right-hand factor acts on the point first. The datum makers combine a rotation and scale
 * block, chosen by "form", with translations and an optional pivot. The reverse functions work on
 * the parameters instead of the matrix, so that a definition can be turned round and still be
 * written as parameters. The last two functions place such a step between geographic coordinates
 * on two ellipsoids.
 */
#include "geo2/operations/affine.h"

#include "geo2/operations/geo_error.h"
#include "geo2/operations/geocentric.h"
#include "geo2/operations/geodetic_datum_operation.h"

#include <cmath>

namespace Vyk::geo2 {

matrix4 matrix4::zero()
{
    matrix4 r;
    for (double& v : r.m)
        v = 0.0;
    return r;
}

matrix4 matrix4::identity()
{
    matrix4 r = zero();
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0;
    return r;
}

// The result is built in a separate matrix, so either operand may also be the target of the
// assignment.
matrix4 operator*(const matrix4& a, const matrix4& b)
{
    // Column by column: column c of the product is A times column c of B.
    matrix4 r;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row)
            r.m[4 * c + row] = 0.0;
        for (int k = 0; k < 4; ++k) {
            const double f = b.m[4 * c + k];
            for (int row = 0; row < 4; ++row)
                r.m[4 * c + row] += a.m[4 * k + row] * f;
        }
    }
    return r;
}

namespace affine_detail {

// The 3x3 block given by rows.
matrix4 block_rows(double a00, double a01, double a02, double a10, double a11, double a12, double a20, double a21,
                   double a22)
{
    matrix4 r = matrix4::identity();
    r(0, 0) = a00;
    r(0, 1) = a01;
    r(0, 2) = a02;
    r(1, 0) = a10;
    r(1, 1) = a11;
    r(1, 2) = a12;
    r(2, 0) = a20;
    r(2, 1) = a21;
    r(2, 2) = a22;
    return r;
}

// Form 2 puts the scale on the diagonal only, form 1 scales the small angles too, and any other
// value uses full sines and cosines. With ds = 0.5 and rz = 0.1, element (0, 1) is 0.1 in form 2
// and 0.15 in form 1.
matrix4 helmert_block(double rx, double ry, double rz, double ds, std::int32_t form)
{
    if (form == 2)
        return matrix4_small_rotation_scale(rx, ry, rz, 1.0 + ds);
    if (form == 1)
        return matrix4_scale(1.0 + ds) * matrix4_small_rotation(rx, ry, rz);
    return matrix4_scale(1.0 + ds) * matrix4_rotation_xyz(rx, ry, rz);
}

// The sign does not matter and a value equal to the limit stays. It also turns the -0.0 that
// negating a zero leaves into 0.0.
void zero_below(double& v, double limit)
{
    if (std::fabs(v) < limit)
        v = 0.0;
}

void zero_below(point3& p, double limit)
{
    zero_below(p.x, limit);
    zero_below(p.y, limit);
    zero_below(p.z, limit);
}

void negate(point3& p)
{
    p = {-p.x, -p.y, -p.z};
}

} // namespace affine_detail

matrix4 matrix4_translation(double tx, double ty, double tz)
{
    matrix4 r = matrix4::identity();
    r.m[12] = tx;
    r.m[13] = ty;
    r.m[14] = tz;
    return r;
}

matrix4 matrix4_translation(const point3& t)
{
    return matrix4_translation(t.x, t.y, t.z);
}

matrix4 matrix4_scale(double s)
{
    return matrix4_axis_scale(s, s, s);
}

matrix4 matrix4_axis_scale(double sx, double sy, double sz)
{
    matrix4 r = matrix4::identity();
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    return r;
}

matrix4 matrix4_axis_scale(const point3& s)
{
    return matrix4_axis_scale(s.x, s.y, s.z);
}

// The three axis rotations turn the frame, not the point: a quarter turn about x takes (0, 1, 0)
// to (0, 0, -1). For the opposite sense, pass the negated angle.
matrix4 matrix4_rotation_x(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    return affine_detail::block_rows(1, 0, 0, 0, c, s, 0, -s, c);
}

matrix4 matrix4_rotation_y(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    return affine_detail::block_rows(c, 0, -s, 0, 1, 0, s, 0, c);
}

matrix4 matrix4_rotation_z(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    return affine_detail::block_rows(c, s, 0, -s, c, 0, 0, 0, 1);
}

// The name gives the order in which the rotations act: x first, then y, then z. The factors are
// therefore written the other way round, and the order matters because rotations do not commute.
matrix4 matrix4_rotation_xyz(double rx, double ry, double rz)
{
    return matrix4_rotation_z(rz) * matrix4_rotation_y(ry) * matrix4_rotation_x(rx);
}

matrix4 matrix4_rotation_xyz(const point3& r)
{
    return matrix4_rotation_xyz(r.x, r.y, r.z);
}

matrix4 matrix4_rotation_zyx(double rx, double ry, double rz)
{
    return matrix4_rotation_x(rx) * matrix4_rotation_y(ry) * matrix4_rotation_z(rz);
}

matrix4 matrix4_rotation_yxz(double rx, double ry, double rz)
{
    return matrix4_rotation_z(rz) * matrix4_rotation_x(rx) * matrix4_rotation_y(ry);
}

// Acts about y first, then x, then z, with both tilts negated but not the z angle.
matrix4 matrix4_rotation_z_tilt(double rz, double rx, double ry)
{
    return matrix4_rotation_z(rz) * matrix4_rotation_x(-rx) * matrix4_rotation_y(-ry);
}

matrix4 matrix4_rotation_zxz(double a1, double a2, double a3)
{
    return matrix4_rotation_z(a3) * matrix4_rotation_x(a2) * matrix4_rotation_z(a1);
}

// The rows are the east, north and up directions in geocentric axes, with angles in radians. At
// longitude and latitude 0 the geocentric x axis becomes up, y becomes east and z north.
matrix4 matrix4_enu_rotation(double lon, double lat)
{
    const double sl = std::sin(lon), cl = std::cos(lon), sp = std::sin(lat), cp = std::cos(lat);
    return affine_detail::block_rows(-sl, cl, 0, -sp * cl, -sp * sl, cp, cp * cl, cp * sl, sp);
}

matrix4 matrix4_small_rotation(double rx, double ry, double rz)
{
    return matrix4_small_rotation_scale(rx, ry, rz, 1.0);
}

matrix4 matrix4_small_rotation(const point3& r)
{
    return matrix4_small_rotation(r.x, r.y, r.z);
}

// Sines are replaced by the angles in radians and cosines by 1, so the block is only nearly a
// rotation, and its inverse is not exactly the one with negated angles. s goes on the diagonal
// alone.
matrix4 matrix4_small_rotation_scale(double rx, double ry, double rz, double s)
{
    return affine_detail::block_rows(s, rz, -ry, -rz, s, rx, ry, -rx, s);
}

// Expects the last row to be 0, 0, 0, 1; it is not read, and the result gets that row from the
// identity.
matrix4 matrix4_affine_inverse(const matrix4& a)
{
    // Cofactors of the 3x3 block; the first row's give the determinant.
    const double c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    const double c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    const double c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    const double d = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    // A zero scale on one axis, for example, makes D zero, and no inverse exists.
    if (d == 0.0)
        throw geo_error("geo2::inverse matrix has zero determinant");
    const double c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    const double c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    const double c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    const double c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    const double c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    const double c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    // The inverse is the transposed cofactor matrix over D.
    matrix4 r =
        affine_detail::block_rows(c00 / d, c10 / d, c20 / d, c01 / d, c11 / d, c21 / d, c02 / d, c12 / d, c22 / d);
    // From y = Mx + t follows x = M⁻¹y - M⁻¹t, so the shift must pass through the inverted block.
    // With scale 2 and a shift of 10, the inverse has scale 0.5 and shift -5.
    const double tx = a(0, 3), ty = a(1, 3), tz = a(2, 3);
    for (int row = 0; row < 3; ++row)
        r(row, 3) = -(r(row, 0) * tx + r(row, 1) * ty + r(row, 2) * tz);
    return r;
}

std::unique_ptr<transform> affine::clone() const
{
    return std::make_unique<affine>(matrix);
}

// Throws geo_error when the matrix is singular.
std::unique_ptr<transform> affine::inverse() const
{
    return std::make_unique<affine>(matrix4_affine_inverse(matrix));
}

affine make_rotation_scale_affine(double rx, double ry, double rz, double ds, std::int32_t form)
{
    return affine(affine_detail::helmert_block(rx, ry, rz, ds, form));
}

// Rotation and scale act first, so the translation itself is neither turned nor scaled.
affine make_helmert_affine(const point3& t, double rx, double ry, double rz, double ds, std::int32_t form)
{
    return affine(matrix4_translation(t) * affine_detail::helmert_block(rx, ry, rz, ds, form));
}

// A point x goes to pivot + t + H(x - pivot), so the pivot itself lands on pivot + t whatever the
// rotation and scale are.
affine make_molodensky_badekas_affine(const point3& pivot, const point3& t, double rx, double ry, double rz, double ds,
                                      std::int32_t form)
{
    return affine(matrix4_translation(pivot) * matrix4_translation(t) *
                  affine_detail::helmert_block(rx, ry, rz, ds, form) *
                  matrix4_translation(-pivot.x, -pivot.y, -pivot.z));
}

// Uses small angles only. A uniform scale commutes with the rotation, so this equals form 1 of
// make_helmert_affine.
affine make_helmert_affine_vector(const point3& t, const point3& r, double ds)
{
    return affine(matrix4_translation(t) * matrix4_small_rotation(r) * matrix4_scale(1.0 + ds));
}

// b acts on the point first, then a.
affine compose_affine(const matrix4& a, const matrix4& b)
{
    return affine(a * b);
}

// Changes all parameters in place. Translations are expected in metres, angles in radians and ds
// as a fraction, because the cleaning at the end uses fixed limits.
void reverse_helmert_parameters(point3& pivot, point3& t, point3& r, double& ds, std::int32_t convention,
                                std::int32_t form)
{
    // Conventions 0 and 1 both end with negated angles and differ in when that happens. The matrix
    // below always turns the frame, so convention 0 must negate before it is built and convention
    // 1 only after.
    if (convention == 0)
        affine_detail::negate(r);
    bool shift_pivot = true;
    if (form == 2) {
        ds = -ds;
    } else if (pivot.x == 0.0 && pivot.y == 0.0 && pivot.z == 0.0) {
        // The exact reciprocal of the scale: ds = 0.25 becomes -0.2, and 1.25 * 0.8 = 1. The
        // matrix on the next line needs this new value.
        ds = -ds / (ds + 1.0);
        affine m = make_rotation_scale_affine(r.x, r.y, r.z, ds, form);
        const point3 mt = m.apply(t);
        t = {-mt.x, -mt.y, -mt.z};
        shift_pivot = false;
    } else {
        ds = -ds;
    }
    if (shift_pivot) {
        // The forward step takes the pivot to pivot + t, so the way back turns about that point.
        // With pivot 100 and t 5, the reverse has pivot 105 and t -5, which takes 105 to 100. The
        // pivot must be moved before t changes sign.
        pivot = {pivot.x + t.x, pivot.y + t.y, pivot.z + t.z};
        affine_detail::negate(t);
    }
    if (convention == 1)
        affine_detail::negate(r);
    clean_helmert_parameters(pivot, t, r, ds);
}

void reverse_helmert_parameters_scaled(point3& pivot, point3& t, point3& r, double& ds, double linear_factor,
                                       double angle_factor, double scale_factor, std::int32_t convention,
                                       std::int32_t form)
{
    const auto scaled = [](const point3& p, double f) { return point3{p.x * f, p.y * f, p.z * f}; };
    // Converts to metres, radians and a plain fraction first, since the formulas and the cleaning
    // limits hold only there, then back to the caller's units. No factor may be zero.
    pivot = scaled(pivot, linear_factor);
    t = scaled(t, linear_factor);
    r = scaled(r, angle_factor);
    ds *= scale_factor;
    reverse_helmert_parameters(pivot, t, r, ds, convention, form);
    pivot = scaled(pivot, 1.0 / linear_factor);
    t = scaled(t, 1.0 / linear_factor);
    r = scaled(r, 1.0 / angle_factor);
    ds /= scale_factor;
}

void reverse_helmert_parameters_scaled(point3& t, point3& r, double& ds, double linear_factor, double angle_factor,
                                       double scale_factor, std::int32_t convention, std::int32_t form)
{
    point3 pivot{0.0, 0.0, 0.0};
    reverse_helmert_parameters_scaled(pivot, t, r, ds, linear_factor, angle_factor, scale_factor, convention, form);
}

// Here ds stays in its own unit and factor turns it into a fraction. With 250000 ppm and factor
// 1e-6 the result is -250000 / 1.25 = -200000 ppm.
void reverse_scale_difference(double& ds, double factor)
{
    ds = -ds / (ds * factor + 1.0);
}

// Removes rounding residue, so that a parameter meant to be zero reads as exactly zero: below a
// micrometre for lengths, below 1e-9 for angles and scale.
void clean_helmert_parameters(point3& pivot, point3& t, point3& r, double& ds)
{
    affine_detail::zero_below(pivot, 1.0e-6);
    affine_detail::zero_below(t, 1.0e-6);
    affine_detail::zero_below(r, 1.0e-9);
    affine_detail::zero_below(ds, 1.0e-9);
}

// Unlike the matrix products above, the steps are listed in the order they run: to geocentric on
// the source ellipsoid, the datum step, then back to geographic on the target.
combine make_geocentric_chain(const ellipsoid& source, const transform& step, const ellipsoid& target)
{
    return combine(geographic_to_geocentric(source), step, geocentric_to_geographic(target));
}

// The source meridian's longitude goes in with its own sign and the target's is negated, so the
// geocentric step works on longitudes from a common origin.
combine make_geocentric_chain_with_meridians(const prime_meridian& source_meridian, const ellipsoid& source,
                                             const transform& step, const ellipsoid& target,
                                             const prime_meridian& target_meridian)
{
    return combine(longitude_rotation(source_meridian.longitude()), geographic_to_geocentric(source), step,
                   geocentric_to_geographic(target), longitude_rotation(-target_meridian.longitude()));
}

} // namespace Vyk::geo2
