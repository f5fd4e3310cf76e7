#pragma once
// 4x4 homogeneous matrices and the affine transform that applies one: the
// three- and seven-parameter Helmert and Molodensky-Badekas datum changes
// between geocentric coordinates, rigid rotations into local frames, the
// parameters of their reverse, and the chains that wrap a geocentric step
// between two geographic-geocentric conversions.
//
// A point is the column vector (x, y, z, 1); rotations are frame rotations
// (the axes turn) in the coordinate-frame sign convention; position-vector
// angles are passed negated. Angles in radians, lengths in metres, scale
// differences as plain numbers (1 + ds is the scale).
#include "geo2/items/datum_meridian.h"
#include "geo2/items/ellipsoid.h"
#include "geo2/operations/combine.h"
#include "geo2/operations/geo_error.h"
#include "geo2/operations/transform.h"

#include <cstdint>
#include <memory>

namespace Vyk::geo2 {

// 16 doubles in column order: A(r, c) is element 4c + r. Every builder
// leaves the last row (0, 0, 0, 1).
struct alignas(16) matrix4
{
    double m[16];

    double& operator()(int row, int column) { return m[4 * column + row]; }
    double operator()(int row, int column) const { return m[4 * column + row]; }

    static matrix4 identity();
    static matrix4 zero();
};
static_assert(alignof(matrix4) == 16, "matrices are kept on 16-byte boundaries");
static_assert(sizeof(matrix4) == 16 * sizeof(double), "a matrix is its 16 doubles");

// The product A B (B applied first). Never fails.
matrix4 operator*(const matrix4& a, const matrix4& b);

// Builders; none fails except matrix4_affine_inverse.
matrix4 matrix4_translation(double tx, double ty, double tz);
matrix4 matrix4_translation(const point3& t);
matrix4 matrix4_scale(double s);
matrix4 matrix4_axis_scale(double sx, double sy, double sz);
matrix4 matrix4_axis_scale(const point3& s);
matrix4 matrix4_rotation_x(double t);
matrix4 matrix4_rotation_y(double t);
matrix4 matrix4_rotation_z(double t);
// Rz(rz) Ry(ry) Rx(rx), exact.
matrix4 matrix4_rotation_xyz(double rx, double ry, double rz);
matrix4 matrix4_rotation_xyz(const point3& r);
// Rx(rx) Ry(ry) Rz(rz).
matrix4 matrix4_rotation_zyx(double rx, double ry, double rz);
// Rz(rz) Rx(rx) Ry(ry).
matrix4 matrix4_rotation_yxz(double rx, double ry, double rz);
// Rz(rz) Rx(-rx) Ry(-ry).
matrix4 matrix4_rotation_z_tilt(double rz, double rx, double ry);
// Rz(a3) Rx(a2) Rz(a1).
matrix4 matrix4_rotation_zxz(double a1, double a2, double a3);
// Geocentric axes to local east, north, up at (lon, lat).
matrix4 matrix4_enu_rotation(double lon, double lat);
// Rows (1, rz, -ry), (-rz, 1, rx), (ry, -rx, 1).
matrix4 matrix4_small_rotation(double rx, double ry, double rz);
matrix4 matrix4_small_rotation(const point3& r);
// The same with s in place of the three diagonal 1s.
matrix4 matrix4_small_rotation_scale(double rx, double ry, double rz, double s);
// Inverse of the 3x3 block and of the translation; last row (0, 0, 0, 1).
// Throws geo_error "geo2::inverse matrix has zero determinant" when the
// block's determinant is exactly 0.
matrix4 matrix4_affine_inverse(const matrix4& a);

// Applies one matrix (the last row is not evaluated). Aligned on 16 bytes,
// on the heap too (clone and inverse use the aligned new). Nothing else held.
class affine : public transform
{
public:
    explicit affine(const point3& translation) : matrix(matrix4_translation(translation)) {}
    explicit affine(const matrix4& values) : matrix(values) {}

    point3 apply(const point3& in) override
    {
        const double* a = matrix.m;
        return {a[0] * in.x + a[4] * in.y + a[8] * in.z + a[12], a[1] * in.x + a[5] * in.y + a[9] * in.z + a[13],
                a[2] * in.x + a[6] * in.y + a[10] * in.z + a[14]};
    }
    std::unique_ptr<transform> clone() const override;
    // Throws geo_error as matrix4_affine_inverse does; std::bad_alloc.
    std::unique_ptr<transform> inverse() const override;
    const std::type_info& type() const override { return typeid(affine); }
    std::int32_t epsg_code() const override { return 9624; }
    std::string method_name() const override { return "Affine Parametric"; }
    std::uint32_t tag() const override { return make_tag("affp"); }

    matrix4 matrix;
};

// Rotation forms of a Helmert-type transformation: 0 exact rotation (also
// every value other than 1 and 2), 1 small-angle rotation times the scale,
// 2 linearised (1 + ds on the diagonal, products of scale and angle dropped).
// None of the affine builders fails.
affine make_rotation_scale_affine(double rx, double ry, double rz, double ds, std::int32_t form);
// p' = T + (1 + ds) R p.
affine make_helmert_affine(const point3& t, double rx, double ry, double rz, double ds, std::int32_t form);
// p' = P + T + M (p - P), M as make_helmert_affine's for the form.
affine make_molodensky_badekas_affine(const point3& pivot, const point3& t, double rx, double ry, double rz, double ds,
                                      std::int32_t form);
// translation(T) small_rotation(R) scale(1 + ds).
affine make_helmert_affine_vector(const point3& t, const point3& r, double ds);
// A B: b applied first, then a.
affine compose_affine(const matrix4& a, const matrix4& b);

// Replaces pivot, translation, angles and scale difference by those of the
// reverse transformation. Convention 0 coordinate frame, 1 position vector.
// Then positions and translations below 1e-6 m and angles and ds below 1e-9
// become 0. Never fails.
void reverse_helmert_parameters(point3& pivot, point3& t, point3& r, double& ds, std::int32_t convention,
                                std::int32_t form);
// Parameters in units: multiplied by the factors to metres, radians and a
// plain number, reversed with a zero pivot (or the given one), divided back.
void reverse_helmert_parameters_scaled(point3& t, point3& r, double& ds, double linear_factor, double angle_factor,
                                       double scale_factor, std::int32_t convention, std::int32_t form);
void reverse_helmert_parameters_scaled(point3& pivot, point3& t, point3& r, double& ds, double linear_factor,
                                       double angle_factor, double scale_factor, std::int32_t convention,
                                       std::int32_t form);
// ds becomes -ds / (ds factor + 1), for a scale difference kept in a unit of
// size factor (1e-6 for parts per million).
void reverse_scale_difference(double& ds, double factor);
// The zeroing step of the reverse on its own.
void clean_helmert_parameters(point3& pivot, point3& t, point3& r, double& ds);

// geographic_to_geocentric (source), a clone of the step,
// geocentric_to_geographic (target). Throws only std::bad_alloc.
combine make_geocentric_chain(const ellipsoid& source, const transform& step, const ellipsoid& target);
// As above between a rotation by + the source meridian's longitude and one
// by - the target meridian's longitude.
combine make_geocentric_chain_with_meridians(const prime_meridian& source_meridian, const ellipsoid& source,
                                             const transform& step, const ellipsoid& target,
                                             const prime_meridian& target_meridian);

} // namespace Vyk::geo2
