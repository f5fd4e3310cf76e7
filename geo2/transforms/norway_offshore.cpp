/*
 * Carries geocentric points through one of several regional paths, chosen by the latitude the
 * point has on International 1924. The 1991 classes use the polynomial in the south, a Helmert set
 * in the north and a blend between, then apply a final Helmert set to the result. The 2001 classes
 * switch at 62 degrees without a blend, and their north and south sets lead straight to the
 * result, bypassing the final set. Reverse classes hold inverted matrices and undo the final set
 * first to find the latitude. The transformation item only picks which pair an operation is built
 * from.
 */
#include "geo2/transforms/norway_offshore.h"

#include "geo2/items/ellipsoid.h"

#include <array>

namespace Vyk::geo2 {

namespace norway_offshore_detail {
constexpr double kLatitude62 = 1.0821041362364843;
constexpr double kLatitude65 = 1.1344640137963142;
// The width of the blend zone, 65 - 62 = 3 degrees in radians; it must change along with either
// limit, or the weight no longer runs from 0 to 1.
constexpr double kBand = 0.05235987755982988;
constexpr double kDegreesPerRadian = 57.29577951308232;

// International 1924.
ellipsoid international_1924()
{
    return ellipsoid(6378388.0, 297.0);
}

struct helmert_values
{
    // The rows of kSets fill these fields by position, so reordering them would silently swap
    // parameters.
    double tx, ty, tz, rx, ry, rz, ds;
};

// Row 1 is the northern step of the 1991 pair, rows 2 and 3 the northern and southern steps of the
// 2001 pair, and row 4 the final step of both.
constexpr std::array<helmert_values, 4> kSets{{
    {-1.51, -0.84, -3.5, 1.893e-06, 6.87e-07, 2.764e-06, 6.09e-07},
    {-116.641, -56.931, -110.559, -4.3294e-06, -4.4651e-06, 4.4457e-06, -3.52e-06},
    {-90.365, -101.13, -123.384, -1.6144e-06, -3.733e-07, -4.3342e-06, 1.994e-06},
    {-82.981, -99.719, -110.709, 5.076e-07, -1.503e-07, -3.898e-07, -3.143e-07},
}};

// Wraps the array because a function, here the initialising lambda, cannot return a bare one.
struct helmert_table
{
    affine sets[4];
};

const helmert_table& helmert_sets()
{
    // Initialised on the first call, which the language makes thread-safe; later calls hand out
    // references to the same matrices.
    static const helmert_table table = [] {
        auto make = [](const helmert_values& v) {
            return make_helmert_affine({v.tx, v.ty, v.tz}, v.rx, v.ry, v.rz, v.ds, 0);
        };
        return helmert_table{{make(kSets[0]), make(kSets[1]), make(kSets[2]), make(kSets[3])}};
    }();
    return table;
}

} // namespace norway_offshore_detail

affine affine_inverse(const affine& value)
{
    return affine(matrix4_affine_inverse(value.matrix));
}

const affine& norway_helmert_set(int index)
{
    // Index 1 maps to sets[0] and 4 to sets[3]. The range is not checked, so callers must stay
    // within 1 to 4.
    return norway_offshore_detail::helmert_sets().sets[index - 1];
}

point3 norway_offshore_shift(double longitude_degrees, double latitude_degrees)
{
    const double l = longitude_degrees;
    // Measured from 55 degrees, so at 62 degrees p is 7 and the fourth powers stay small.
    const double p = latitude_degrees - 55.0;
    const double p2 = p * p;
    const double l2 = l * l;
    const double pl = p * l;
    // A full fourth-degree polynomial of 15 terms. At longitude 0, latitude 55 only the constants
    // remain: latitude changes by -5.56098e-06 and longitude by 1.48944e-05 degrees.
    const double dp = -5.56098e-06 - 1.55391e-06 * p - 4.0262e-07 * l - 5.09693e-07 * p2 - 8.19775e-07 * pl -
                      2.47592e-07 * l2 + 1.36682e-07 * p2 * p + 1.86198e-07 * p2 * l + 1.2335e-07 * p * l2 +
                      5.68797e-08 * l2 * l - 2.32217e-09 * p2 * p2 - 7.69931e-09 * p2 * pl - 7.86953e-09 * p2 * l2 -
                      6.12216e-09 * pl * l2 - 4.01382e-09 * l2 * l2;
    const double dl = 1.48944e-05 + 2.68191e-06 * p + 2.4529e-06 * l + 2.944e-07 * p2 + 1.5226e-06 * pl +
                      9.10592e-07 * l2 - 3.68241e-07 * p2 * p - 8.51732e-07 * p2 * l - 5.66713e-07 * p * l2 -
                      1.85188e-07 * l2 * l + 2.84312e-08 * p2 * p2 + 6.84853e-08 * p2 * pl + 5.00828e-08 * p2 * l2 +
                      4.15937e-08 * pl * l2 + 7.62236e-09 * l2 * l2;
    // Longitude goes first, to match the x, y order of geographic points, although dp is computed
    // first.
    return {dl, dp, 0.0};
}

norway_offshore_base::norway_offshore_base(std::int32_t variant)
    : variant_(variant), to_geocentric_(norway_offshore_detail::international_1924()),
      to_geographic_(norway_offshore_detail::international_1924())
{
}

// Both directions evaluate the polynomial at the point they are given. Subtracting therefore uses
// the shift at the already shifted position, without iteration, and a round trip leaves a tiny
// remainder. The height passes unchanged, since the polynomial's third component is 0.
point3 norway_offshore_base::apply_shift(const point3& geographic, bool add)
{
    using norway_offshore_detail::kDegreesPerRadian;
    const double lon = geographic.x * kDegreesPerRadian;
    const double lat = geographic.y * kDegreesPerRadian;
    const point3 d = norway_offshore_shift(lon, lat);
    const double sign = add ? 1.0 : -1.0;
    return {(lon + sign * d.x) / kDegreesPerRadian, (lat + sign * d.y) / kDegreesPerRadian, geographic.z + sign * d.z};
}

// Keeps the point's longitude and height but moves its latitude to each edge of the zone, then
// interpolates between the two results. At 63 degrees the weight is 1/3, so the latitude comes out
// near 62 + 3 / 3 = 63, plus a third of the way between the edge corrections. The weights 0 and 1
// at the edges join the neighbouring paths without a jump. The reverse class passes its inverted
// matrix and add = false.
point3 norway_offshore_base::blend(const point3& g, affine& helmert_north, bool add)
{
    using namespace norway_offshore_detail;
    const point3 sa = apply_shift({g.x, kLatitude62, g.z}, add);
    const point3 sb = to_geographic(helmert_north.apply(to_geocentric({g.x, kLatitude65, g.z})));
    const double w = (g.y - kLatitude62) / kBand;
    return {sa.x + (sb.x - sa.x) * w, sa.y + (sb.y - sa.y) * w, sa.z + (sb.z - sa.z) * w};
}

norway_offshore_1991::norway_offshore_1991(std::int32_t variant)
    : norway_offshore_base(variant), helmert_north(norway_helmert_set(1)), helmert_final(norway_helmert_set(4))
{
}

// Inverts the other object's current matrices, whereas inverse() starts again from the built-in
// sets.
norway_offshore_1991::norway_offshore_1991(const reverse_norway_offshore_1991& other)
    : norway_offshore_base(other.variant()), helmert_north(affine_inverse(other.helmert_north)),
      helmert_final(affine_inverse(other.helmert_final))
{
}

point3 norway_offshore_1991::apply(const point3& in)
{
    using namespace norway_offshore_detail;
    const point3 g = to_geographic(in);
    point3 r;
    // Variant 1 uses the polynomial at every latitude; only variant 0 reaches the northern and
    // blended paths.
    if (variant_ == 1 || g.y <= kLatitude62)
        r = to_geocentric(apply_shift(g, true));
    else if (g.y >= kLatitude65)
        r = helmert_north.apply(in);
    else
        r = to_geocentric(blend(g, helmert_north, true));
    return helmert_final.apply(r);
}

std::unique_ptr<transform> norway_offshore_1991::clone() const
{
    // Rebuilt from the variant, so the clone has the built-in sets even if this object's public
    // matrices were altered.
    return std::make_unique<norway_offshore_1991>(variant_);
}

std::unique_ptr<transform> norway_offshore_1991::inverse() const
{
    return std::make_unique<reverse_norway_offshore_1991>(variant_);
}

reverse_norway_offshore_1991::reverse_norway_offshore_1991(std::int32_t variant)
    : norway_offshore_base(variant), helmert_north(affine_inverse(norway_helmert_set(1))),
      helmert_final(affine_inverse(norway_helmert_set(4)))
{
}

reverse_norway_offshore_1991::reverse_norway_offshore_1991(const norway_offshore_1991& other)
    : norway_offshore_base(other.variant()), helmert_north(affine_inverse(other.helmert_north)),
      helmert_final(affine_inverse(other.helmert_final))
{
}

point3 reverse_norway_offshore_1991::apply(const point3& in)
{
    using namespace norway_offshore_detail;
    // The final set was applied last on the way forward, whichever path was taken, so it comes off
    // before the latitude is tested.
    const point3 y = helmert_final.apply(in);
    const point3 g = to_geographic(y);
    point3 r;
    if (variant_ == 1 || g.y <= kLatitude62)
        r = apply_shift(g, false);
    else if (g.y >= kLatitude65)
        r = to_geographic(helmert_north.apply(y));
    else
        r = blend(g, helmert_north, false);
    return to_geocentric(r);
}

std::unique_ptr<transform> reverse_norway_offshore_1991::clone() const
{
    return std::make_unique<reverse_norway_offshore_1991>(variant_);
}

std::unique_ptr<transform> reverse_norway_offshore_1991::inverse() const
{
    return std::make_unique<norway_offshore_1991>(variant_);
}

norway_offshore_2001::norway_offshore_2001(std::int32_t variant)
    : norway_offshore_base(variant), helmert_final(norway_helmert_set(4)), helmert_north(norway_helmert_set(2)),
      helmert_south(norway_helmert_set(3))
{
}

norway_offshore_2001::norway_offshore_2001(const reverse_norway_offshore_2001& other)
    : norway_offshore_base(other.variant()), helmert_final(affine_inverse(other.helmert_final)),
      helmert_north(affine_inverse(other.helmert_north)), helmert_south(affine_inverse(other.helmert_south))
{
}

point3 norway_offshore_2001::apply(const point3& in)
{
    const point3 g = to_geographic(in);
    // Exactly 62 degrees counts as south. At 63 degrees variants 2 and 3 both use set 2; at 61
    // variant 3 uses set 3, while variant 2 takes the polynomial followed by set 4.
    if (g.y > norway_offshore_detail::kLatitude62)
        return helmert_north.apply(in);
    if (variant_ == 3)
        return helmert_south.apply(in);
    return helmert_final.apply(to_geocentric(apply_shift(g, true)));
}

std::unique_ptr<transform> norway_offshore_2001::clone() const
{
    return std::make_unique<norway_offshore_2001>(variant_);
}

std::unique_ptr<transform> norway_offshore_2001::inverse() const
{
    return std::make_unique<reverse_norway_offshore_2001>(variant_);
}

reverse_norway_offshore_2001::reverse_norway_offshore_2001(std::int32_t variant)
    : norway_offshore_base(variant), helmert_final(affine_inverse(norway_helmert_set(4))),
      helmert_north(affine_inverse(norway_helmert_set(2))), helmert_south(affine_inverse(norway_helmert_set(3)))
{
}

reverse_norway_offshore_2001::reverse_norway_offshore_2001(const norway_offshore_2001& other)
    : norway_offshore_base(other.variant()), helmert_final(affine_inverse(other.helmert_final)),
      helmert_north(affine_inverse(other.helmert_north)), helmert_south(affine_inverse(other.helmert_south))
{
}

point3 reverse_norway_offshore_2001::apply(const point3& in)
{
    // Serves the latitude test and the polynomial path. The two Helmert paths below start from in,
    // because going forward they never passed through the final set.
    const point3 y = helmert_final.apply(in);
    const point3 g = to_geographic(y);
    if (g.y > norway_offshore_detail::kLatitude62)
        return helmert_north.apply(in);
    if (variant_ == 3)
        return helmert_south.apply(in);
    return to_geocentric(apply_shift(g, false));
}

std::unique_ptr<transform> reverse_norway_offshore_2001::clone() const
{
    return std::make_unique<reverse_norway_offshore_2001>(variant_);
}

std::unique_ptr<transform> reverse_norway_offshore_2001::inverse() const
{
    return std::make_unique<norway_offshore_2001>(variant_);
}

norway_offshore_transformation::norway_offshore_transformation(std::int32_t variant)
    : transformation(transformation_kind_code::norway_offshore, 0, 0.0, 0.0, 0.0, 1.0)
{
    set_variant(variant, false);
}

std::unique_ptr<operation> norway_offshore_transformation::create_operation()
{
    // No range check: a value below 0 acts like variant 0 and one above 3 like variant 2, while
    // the method name reads "unknown transformation".
    if (variant() > 1)
        return std::make_unique<norway_offshore_operation_2001>(variant());
    return std::make_unique<norway_offshore_operation>(variant());
}

std::unique_ptr<transformation> norway_offshore_transformation::clone() const
{
    return std::make_unique<norway_offshore_transformation>(*this);
}

std::string norway_offshore_transformation::transformation_method_name() const
{
    switch (variant()) {
    case 0: return "Norway Offshore Interpolation";
    case 1: return "Norway North Sea Polynomial";
    case 2: return "Norway Offshore Recommendation";
    case 3: return "Norway Offshore Approximation";
    default: return "unknown transformation";
    }
}

} // namespace Vyk::geo2
