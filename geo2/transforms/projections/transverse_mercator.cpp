#include "geo2/transforms/projections/transverse_mercator.h"

#include "core/string_utils.h"
#include "geo2/operations/geo_error.h"
#include "geo2/operations/latitude_functions.h"

#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace transverse_mercator_detail {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;
// pi/2 - 2e-5: the edge of the folding test and of the series for M0.
constexpr double kNearHalfPi = 1.5707763267948966;
constexpr const char* kUndefined = "geo2::error: result not defined";
// The series to n^6 hold to 0.1 mm (forward and back) while the Gauss-Schreiber
// easting eta0 stays below 1.4 (62 degrees from the central meridian on the
// equator, more towards the poles); beyond, they part from the mapping by
// millimetres to kilometres, so points there are refused.
constexpr double kSeriesEtaLimit = 1.4;
constexpr double kSeriesSinhEtaLimit = 1.9043015014515339 * (1.0 + 1e-12); // sinh(1.4)
constexpr const char* kOutsideSeries = "geo2::error: point too far from the central meridian for transverse Mercator";
constexpr double kUtmScale = 0.9996;
constexpr double kUtmFalseEasting = 500000.0;
constexpr double kUtmSouthFalseNorthing = 10000000.0;

// Sum of h[k] sin(2(k+1) zeta) for zeta = xi + i eta by Clenshaw's
// recurrence in complex form; (c2, s2) are cos and sin of 2 xi, (ch, sh)
// cosh and sinh of 2 eta. Returns the real part in re, the imaginary in im.
inline void krueger_sum(const std::array<double, 6>& h, double c2, double s2, double ch, double sh, double& re,
                        double& im)
{
    const double ar = 2.0 * c2 * ch;
    const double ai = -2.0 * s2 * sh;
    double y1r = 0.0, y1i = 0.0, y2r = 0.0, y2i = 0.0;
    for (int k = 5; k >= 0; --k) {
        const double yr = h[static_cast<std::size_t>(k)] + ar * y1r - ai * y1i - y2r;
        const double yi = ar * y1i + ai * y1r - y2i;
        y2r = y1r;
        y2i = y1i;
        y1r = yr;
        y1i = yi;
    }
    const double sr = s2 * ch;
    const double si = c2 * sh;
    re = y1r * sr - y1i * si;
    im = y1r * si + y1i * sr;
}

// sinh(e atanh(e x)) for |x| <= 1. For the eccentricities of real
// ellipsoids (e <= 0.1) both functions are short power series, exact to
// rounding; otherwise the library functions.
inline double sinh_e_atanh(double e, double x)
{
    const double z = e * x;
    if (!(e <= 0.1))
        return std::sinh(e * std::atanh(z));
    const double z2 = z * z;
    const double atanh_z =
        z *
        (1.0 +
         z2 * (1.0 / 3 +
               z2 * (1.0 / 5 +
                     z2 * (1.0 / 7 +
                           z2 * (1.0 / 9 + z2 * (1.0 / 11 + z2 * (1.0 / 13 + z2 * (1.0 / 15 + z2 * (1.0 / 17)))))))));
    const double y = e * atanh_z;
    const double y2 = y * y;
    return y * (1.0 + y2 * (1.0 / 6 + y2 * (1.0 / 120 + y2 * (1.0 / 5040 + y2 * (1.0 / 362880)))));
}

// tan of the conformal latitude from tan phi:
// tau sqrt(1 + sigma^2) - sigma sqrt(1 + tau^2), sigma = sinh(e atanh(e sin phi)).
inline double conformal_tan(double e, double tau)
{
    const double sec = std::sqrt(1.0 + tau * tau);
    const double sigma = sinh_e_atanh(e, tau / sec);
    return tau * std::sqrt(1.0 + sigma * sigma) - sigma * sec;
}

// A longitude difference from the central meridian brought into
// [-pi, pi) and, beyond a quarter turn ("far"), mirrored onto the near half.
struct meridian_offset
{
    double b;
    bool far;
};

inline meridian_offset fold_meridian_offset(double dl)
{
    if (dl < -kPi || dl >= kPi)
        dl = (dl + kPi) - 2.0 * kPi * std::floor((dl + kPi) / (2.0 * kPi)) - kPi;
    const bool far = std::fabs(dl) > kHalfPi;
    return {far ? (dl >= 0.0 ? kPi - dl : -kPi - dl) : dl, far};
}

} // namespace transverse_mercator_detail

double utm_parameter_default(projection_parameter_id_t id, bool north)
{
    using transverse_mercator_detail::kUtmFalseEasting;
    switch (id) {
    case projection_parameter_id_t::latitude_of_origin: return 0.0;
    case projection_parameter_id_t::longitude_of_origin: return 3.0;
    case projection_parameter_id_t::false_easting: return kUtmFalseEasting;
    case projection_parameter_id_t::false_northing:
        return north ? 0.0 : transverse_mercator_detail::kUtmSouthFalseNorthing;
    case projection_parameter_id_t::scale_factor: return transverse_mercator_detail::kUtmScale;
    default: return 0.0;
    }
}

// ---------------------------------------------------------------- base

void transverse_mercator_base::refresh_constants()
{
    const double f = ellipsoid_.f();
    const double n = f / (2.0 - f);
    const double n2 = n * n;
    const double n3 = n2 * n;
    const double n4 = n3 * n;
    eccentricity_ = ellipsoid_.e();
    second_eccentricity_squared_ = ellipsoid_.e_prime2();
    const double n5 = n4 * n;
    const double n6 = n5 * n;
    // Krueger's series to n^6 (the fifth and sixth terms keep wide zones, 60
    // degrees from the central meridian, within a millimetre of the exact
    // mapping; near it they add micrometres).
    rectifying_radius_ = ellipsoid_.a() / (1.0 + n) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    forward_coefficients_ = {
        n / 2.0 - 2.0 / 3.0 * n2 + 5.0 / 16.0 * n3 + 41.0 / 180.0 * n4 - 127.0 / 288.0 * n5 + 7891.0 / 37800.0 * n6,
        13.0 / 48.0 * n2 - 3.0 / 5.0 * n3 + 557.0 / 1440.0 * n4 + 281.0 / 630.0 * n5 - 1983433.0 / 1935360.0 * n6,
        61.0 / 240.0 * n3 - 103.0 / 140.0 * n4 + 15061.0 / 26880.0 * n5 + 167603.0 / 181440.0 * n6,
        49561.0 / 161280.0 * n4 - 179.0 / 168.0 * n5 + 6601661.0 / 7257600.0 * n6,
        34729.0 / 80640.0 * n5 - 3418889.0 / 1995840.0 * n6,
        212378941.0 / 319334400.0 * n6};
    inverse_coefficients_ = {
        n / 2.0 - 2.0 / 3.0 * n2 + 37.0 / 96.0 * n3 - 1.0 / 360.0 * n4 - 81.0 / 512.0 * n5 + 96199.0 / 604800.0 * n6,
        1.0 / 48.0 * n2 + 1.0 / 15.0 * n3 - 437.0 / 1440.0 * n4 + 46.0 / 105.0 * n5 - 1118711.0 / 3870720.0 * n6,
        17.0 / 480.0 * n3 - 37.0 / 840.0 * n4 - 209.0 / 4480.0 * n5 + 5569.0 / 90720.0 * n6,
        4397.0 / 161280.0 * n4 - 11.0 / 504.0 * n5 - 830251.0 / 7257600.0 * n6,
        4583.0 / 161280.0 * n5 - 108847.0 / 3991680.0 * n6,
        20648693.0 / 638668800.0 * n6};

    latitude_coefficients_ = conformal_to_geodetic_series(n);

    const double phi0 = origin_latitude_;
    if (std::fabs(phi0) <= 2.0e-5 || std::fabs(phi0) >= transverse_mercator_detail::kNearHalfPi) {
        origin_arc_ = rectifying_radius_ * phi0;
        return;
    }
    const double e = eccentricity_;
    const double q0 = std::asinh(std::tan(phi0)) - e * std::atanh(e * std::sin(phi0));
    const double beta0 = std::atan(std::sinh(q0));
    double xi0 = beta0;
    for (std::size_t i = 0; i < forward_coefficients_.size(); ++i)
        xi0 += forward_coefficients_[i] * std::sin(2.0 * static_cast<double>(i + 1) * beta0);
    origin_arc_ = rectifying_radius_ * xi0;
}

point3 transverse_mercator_base::forward_point(const point3& in) const
{
    using namespace transverse_mercator_detail;
    const double lat = in.y;
    if (!std::isfinite(in.x) || !std::isfinite(lat))
        throw undefined_result(kUndefined, in);
    double dl = normalize_angle(in.x - origin_longitude_);
    const double adl = std::fabs(dl);
    if (std::fabs(adl - kHalfPi) <= 1.0e-8)
        throw undefined_result(kUndefined, in);
    const bool far = adl > kHalfPi;
    if (far)
        dl = dl >= 0.0 ? kPi - dl : -kPi - dl;

    // Conformal latitude as tan beta = sinh Q, from tan phi without Q itself:
    // tan beta = tan phi sqrt(1 + sigma^2) - sigma sqrt(1 + tan^2 phi) with
    // sigma = sinh(e atanh(e sin phi)); accurate at the equator and the poles.
    const double e = eccentricity_;
    const double tau1 = conformal_tan(e, std::tan(lat));
    const double sec1 = std::sqrt(1.0 + tau1 * tau1);
    const double sin_beta = tau1 / sec1;
    const double cos_beta = 1.0 / sec1;

    // Gauss-Schreiber: xi0 = atan2(sin beta, cos beta cos dl) and
    // eta0 = atanh(w), w = cos beta sin dl; 1 - w^2 = d^2 gives sin/cos of
    // 2 xi0 and cosh/sinh of 2 eta0 without further transcendental calls.
    const double sdl = std::sin(dl);
    const double cdl = std::cos(dl);
    const double w = cos_beta * sdl;
    const double cb_cdl = cos_beta * cdl;
    const double d2 = sin_beta * sin_beta + cb_cdl * cb_cdl;
    const double d = std::sqrt(d2);
    const double eta0 = std::atanh(w);
    if (!(std::fabs(eta0) <= kSeriesEtaLimit))
        throw undefined_result(kOutsideSeries, in);
    const double xi0 = std::atan2(sin_beta, cb_cdl);
    const double sx = sin_beta / d;
    const double cx = cb_cdl / d;
    const double s2 = 2.0 * sx * cx;
    const double c2 = (cx - sx) * (cx + sx);
    const double ch = (1.0 + w * w) / d2;
    const double sh = 2.0 * w / d2;

    double sum_re = 0.0;
    double sum_im = 0.0;
    krueger_sum(forward_coefficients_, c2, s2, ch, sh, sum_re, sum_im);
    double xi = xi0 + sum_re;
    const double eta = eta0 + sum_im;
    // Every far point mirrors, also one within 2e-5 of the pole's xi: left
    // unmirrored it would land up to 250 m away on the near side.
    if (far)
        xi = (northern_hemisphere_ || xi >= 0.0) ? kPi - xi : -kPi - xi;

    const double b = rectifying_radius_;
    return {b * eta * axis_factors_.x + false_easting_, (b * xi - origin_arc_) * axis_factors_.y + false_northing_,
            in.z * axis_factors_.z};
}

point3 transverse_mercator_base::reverse_point(const point3& in) const
{
    using namespace transverse_mercator_detail;
    if (!std::isfinite(in.x) || !std::isfinite(in.y))
        throw undefined_result(kUndefined, in);
    const double b = rectifying_radius_;
    const double eta1 = (in.x - false_easting_) * reciprocal_axis_factors_.x / b;
    const double xi1 = ((in.y - false_northing_) * reciprocal_axis_factors_.y + origin_arc_) / b;
    const bool far = std::fabs(xi1) > kHalfPi;

    // The functions of xi' and eta' once; those of 2 xi', 2 eta' and of the
    // corrected xi0, eta0 follow by the addition theorems.
    const double sx1 = std::sin(xi1);
    const double cx1 = std::cos(xi1);
    const double sinh1 = std::sinh(eta1);
    const double cosh1 = std::sqrt(1.0 + sinh1 * sinh1);
    const double s2 = 2.0 * sx1 * cx1;
    const double c2 = (cx1 - sx1) * (cx1 + sx1);
    const double sh = 2.0 * sinh1 * cosh1;
    const double ch = 1.0 + 2.0 * sinh1 * sinh1;
    double delta = 0.0;
    double epsilon = 0.0;
    krueger_sum(inverse_coefficients_, c2, s2, ch, sh, delta, epsilon);
    double sin_delta, cos_delta, sinh_epsilon, cosh_epsilon;
    if (std::fabs(delta) <= 0.02 && std::fabs(epsilon) <= 0.02) {
        // Short series, exact to rounding for corrections this small.
        const double d2 = delta * delta;
        const double g2 = epsilon * epsilon;
        sin_delta = delta * (1.0 - d2 * (1.0 / 6) *
                                       (1.0 - d2 * (1.0 / 20) * (1.0 - d2 * (1.0 / 42) * (1.0 - d2 * (1.0 / 72)))));
        cos_delta = 1.0 - d2 * (1.0 / 2) * (1.0 - d2 * (1.0 / 12) * (1.0 - d2 * (1.0 / 30) * (1.0 - d2 * (1.0 / 56))));
        sinh_epsilon =
            epsilon *
            (1.0 + g2 * (1.0 / 6) * (1.0 + g2 * (1.0 / 20) * (1.0 + g2 * (1.0 / 42) * (1.0 + g2 * (1.0 / 72)))));
        cosh_epsilon =
            1.0 + g2 * (1.0 / 2) * (1.0 + g2 * (1.0 / 12) * (1.0 + g2 * (1.0 / 30) * (1.0 + g2 * (1.0 / 56))));
    } else {
        sin_delta = std::sin(delta);
        cos_delta = std::cos(delta);
        sinh_epsilon = std::sinh(epsilon);
        cosh_epsilon = std::cosh(epsilon);
    }

    // xi0 = xi' - delta, eta0 = eta' - epsilon. tan beta = sin xi0 /
    // sqrt(sinh^2 eta0 + cos^2 xi0); the longitude difference is
    // asin(tanh eta0 / cos beta) = atan2(sinh eta0, |cos xi0|).
    const double sx = sx1 * cos_delta - cx1 * sin_delta;
    const double cx = cx1 * cos_delta + sx1 * sin_delta;
    const double sinh_eta0 = sinh1 * cosh_epsilon - cosh1 * sinh_epsilon;
    // The forward's limit, with room for the rounding of its own points.
    if (!(std::fabs(eta1) <= 2.0 * kSeriesEtaLimit && std::fabs(sinh_eta0) <= kSeriesSinhEtaLimit))
        throw undefined_result(kOutsideSeries, in);
    const double d = std::sqrt(sinh_eta0 * sinh_eta0 + cx * cx);

    // For real ellipsoids (e <= 0.1) the latitude is beta plus Krueger's
    // series in sin 2k beta, exact to rounding. With cosh^2 eta0 = d^2 +
    // sx^2, sin 2 beta = 2 sx d / cosh^2 eta0 and cos 2 beta = (d^2 - sx^2) /
    // cosh^2 eta0. Otherwise Q'' = Q' + e atanh(e tanh Q'') solved as
    // tan phi = sinh Q'' by Newton's method on conformal_tan(tan phi) =
    // tan beta, at most 100 steps.
    const double e = eccentricity_;
    double lat;
    if (e > 0.0 && e <= 0.1) {
        const double inverse_cosh2 = 1.0 / (1.0 + sinh_eta0 * sinh_eta0);
        const double s2b = 2.0 * sx * d * inverse_cosh2;
        const double c2b = (d - sx) * (d + sx) * inverse_cosh2;
        lat = std::atan2(sx, d) + conformal_to_geodetic_sum(latitude_coefficients_, s2b, c2b);
    } else {
        const double tan_beta = sx / d;
        const double e2m = 1.0 - e * e;
        double tau = tan_beta / e2m;
        if (e > 0.0) {
            const double tolerance = 1.5e-9 * std::max(1.0, std::fabs(tan_beta));
            for (int i = 0; i < 100; ++i) {
                const double tau_i = conformal_tan(e, tau);
                const double step = (tau_i - tan_beta) * (1.0 + e2m * tau * tau) /
                                    (e2m * std::sqrt(1.0 + tau_i * tau_i) * std::sqrt(1.0 + tau * tau));
                tau -= step;
                if (!(std::fabs(step) > tolerance))
                    break;
            }
        }
        lat = std::atan(tau);
    }
    double dl = std::atan2(sinh_eta0, std::fabs(cx));
    if (far)
        dl = dl >= 0.0 ? kPi - dl : -kPi - dl;
    return {normalize_angle_tolerant(origin_longitude_ + dl), lat, in.z * reciprocal_axis_factors_.z};
}

double transverse_mercator_base::grid_convergence(const point3& p)
{
    using namespace transverse_mercator_detail;
    const auto [b, far] = fold_meridian_offset(p.x - origin_longitude_);
    const double phi = p.y;
    const double tn = std::tan(phi);
    const double t2 = tn * tn;
    const double cs = std::cos(phi);
    const double c2 = cs * cs;
    const double q = 1.0 + second_eccentricity_squared_ * c2;
    const double h = b * b * c2;
    const double p4 = q * (t2 + q * (2.0 - 14.0 * t2 + q * (36.0 * t2 - 11.0 + q * (11.0 - 24.0 * t2))));
    const double p6 = 17.0 - 26.0 * t2 + 2.0 * t2 * t2;
    double g =
        std::fabs(std::sin(phi) * b * (1.0 + h * (q * (2.0 * q - 1.0) / 3.0 + h * (p4 / 15.0 + h * p6 / 315.0))));
    if (g > kPi)
        g = 2.0 * kPi - g;
    if (far)
        g = kPi - g;
    if (b < 0.0)
        g = -g;
    if (phi < 0.0)
        g = -g;
    return g;
}

scale_factors transverse_mercator_base::point_scale(const point3& p)
{
    using namespace transverse_mercator_detail;
    const double b = fold_meridian_offset(p.x - origin_longitude_).b;
    const double tn = std::tan(p.y);
    const double t2 = tn * tn;
    const double cs = std::cos(p.y);
    const double c2 = cs * cs;
    const double q = 1.0 + second_eccentricity_squared_ * c2;
    const double h = b * b * c2;
    const double k =
        scale_factor_ *
        (1.0 + h * (q / 2.0 + h * (q * (-4.0 * t2 + q * (1.0 + 24.0 * t2 + q * (4.0 - 24.0 * t2)))) / 24.0 +
                    h * (61.0 - 148.0 * t2 + 16.0 * t2 * t2) / 720.0));
    return {k, k};
}

bool transverse_mercator_base::is_utm_north() const
{
    using namespace transverse_mercator_detail;
    return std::fabs(kUtmScale - scale_factor_) <= unit_epsilon && std::fabs(false_northing_) <= 0.0002 &&
           std::fabs(kUtmFalseEasting - false_easting_) <= 0.0002 &&
           std::fabs(origin_latitude_ * kRadToDeg) <= 8.993206178094346e-10 &&
           utm_zone_from_longitude(origin_longitude_ * kRadToDeg, true) != 0;
}

bool transverse_mercator_base::is_utm_south() const
{
    using namespace transverse_mercator_detail;
    return std::fabs(kUtmScale - scale_factor_) <= unit_epsilon &&
           std::fabs(kUtmSouthFalseNorthing - false_northing_) <= 0.0002 &&
           std::fabs(kUtmFalseEasting - false_easting_) <= 0.0002 &&
           std::fabs(origin_latitude_ * kRadToDeg) <= 8.993206178094346e-10 &&
           utm_zone_from_longitude(origin_longitude_ * kRadToDeg, true) != 0;
}

// ---------------------------------------------------------------- transverse_mercator

transverse_mercator::transverse_mercator()
{
    transverse_mercator::parameters_changed();
}

transverse_mercator::transverse_mercator(const datum_ellipsoid& ellipsoid, projection_pair origin,
                                         projection_pair false_origin, double scale_factor)
    : transverse_mercator_base(ellipsoid, origin, false_origin, scale_factor)
{
    clear_parameter_flags();
    mark_parameter_set(id_t::latitude_of_origin);
    mark_parameter_set(id_t::longitude_of_origin);
    mark_parameter_set(id_t::false_easting);
    mark_parameter_set(id_t::false_northing);
    mark_parameter_set(id_t::scale_factor);
    northern_hemisphere_ = true;
    transverse_mercator::parameters_changed();
}

transverse_mercator::transverse_mercator(const transverse_mercator& other) : transverse_mercator_base(other)
{
    refresh_constants();
}

std::unique_ptr<transform> transverse_mercator::clone() const
{
    return std::make_unique<transverse_mercator>(*this);
}

std::unique_ptr<transform> transverse_mercator::inverse() const
{
    return std::make_unique<reverse_transverse_mercator>(*this);
}

std::string transverse_mercator::method_text(bool long_form) const
{
    if (long_form && variant_ == 5)
        return "Transverse Mercator Zoned Grid System";
    return "Transverse Mercator";
}

void transverse_mercator::parameters_changed()
{
    refresh_constants();
    recognise_zone();
}

bool transverse_mercator::parameter_affects_state(id_t id) const
{
    return id == id_t::item_ellipsoid || id == id_t::latitude_of_origin;
}

void transverse_mercator::recognise_zone()
{
    using transverse_mercator_detail::kRadToDeg;
    const bool north = is_utm_north();
    const bool south = !north && is_utm_south();
    if (north || south) {
        const std::int32_t zone = utm_zone_from_longitude(origin_longitude_ * kRadToDeg, true);
        variant_ = 4;
        northern_hemisphere_ = north;
        set_name(FormatString(north ? "UTM zone %dN" : "UTM zone %dS", zone));
        authorized_status_item::authority() = geo2::authority("EPSG", (north ? 16000 : 16100) + zone);
    } else {
        northern_hemisphere_ = origin_latitude_ >= 0.0;
    }
    method().set_name(method_text(false));
    method().authority() = geo2::authority("EPSG", variant_ == 5 ? 9824 : 9807);
}

std::unique_ptr<transform> reverse_transverse_mercator::clone() const
{
    return std::make_unique<reverse_transverse_mercator>(*this);
}

std::unique_ptr<transform> reverse_transverse_mercator::inverse() const
{
    return std::make_unique<transverse_mercator>(static_cast<const transverse_mercator&>(*this));
}

// ---------------------------------------------------------------- south-orientated

transverse_mercator_south::transverse_mercator_south()
{
    apply_south_naming();
}

transverse_mercator_south::transverse_mercator_south(const datum_ellipsoid& ellipsoid, projection_pair origin,
                                                     projection_pair false_origin, double scale_factor,
                                                     std::int32_t orientation)
    : transverse_mercator(ellipsoid, origin, false_origin, scale_factor)
{
    set_orientation(orientation == 1 ? 1 : 2, false);
    // The block holds westing and southing negated; read back through
    // false_origin they are the values given.
    if (orientation_ == 2)
        set_held_false_origin(-false_easting_, -false_northing_);
    apply_south_naming();
}

transverse_mercator_south::transverse_mercator_south(const transverse_mercator_south& other)
    : transverse_mercator(other)
{
}

transverse_mercator_south::transverse_mercator_south(const map_projection& block)
{
    projection_item::operator=(block);
    if (orientation_ == 0) {
        set_orientation(2, false);
        set_held_false_origin(-false_easting_, -false_northing_);
    }
    apply_south_naming();
}

point3 transverse_mercator_south::apply(const point3& in)
{
    point3 out = forward_point(in);
    if (orientation_ == 2) {
        out.x = -out.x;
        out.y = -out.y;
    }
    return out;
}

std::unique_ptr<transform> transverse_mercator_south::clone() const
{
    return std::make_unique<transverse_mercator_south>(*this);
}

std::unique_ptr<transform> transverse_mercator_south::inverse() const
{
    return std::make_unique<reverse_transverse_mercator_south>(*this);
}

void transverse_mercator_south::parameters_changed()
{
    transverse_mercator::parameters_changed();
    apply_south_naming();
}

void transverse_mercator_south::notify_parameter_changed(id_t id)
{
    if (id == id_t::orientation)
        set_held_false_origin(-false_easting_, -false_northing_);
    else
        transverse_mercator::parameters_changed();
    apply_south_naming();
}

bool transverse_mercator_south::parameter_affects_state(id_t id) const
{
    return id == id_t::item_ellipsoid || id == id_t::latitude_of_origin || id == id_t::orientation;
}

std::string transverse_mercator_south::method_text() const
{
    return orientation_ == 1 ? "Transverse Mercator" : "Transverse Mercator South Orientated";
}

void transverse_mercator_south::apply_south_naming()
{
    northern_hemisphere_ = origin_latitude_ > 0.0;
    method().set_name(method_text());
    method().authority() = geo2::authority("EPSG", orientation_ == 1 ? 9807 : 9808);
}

point3 reverse_transverse_mercator_south::apply(const point3& in)
{
    if (orientation_ == 2)
        return reverse_point({-in.x, -in.y, in.z});
    return reverse_point(in);
}

std::unique_ptr<transform> reverse_transverse_mercator_south::clone() const
{
    return std::make_unique<reverse_transverse_mercator_south>(*this);
}

std::unique_ptr<transform> reverse_transverse_mercator_south::inverse() const
{
    return std::make_unique<transverse_mercator_south>(static_cast<const transverse_mercator_south&>(*this));
}

} // namespace Vyk::geo2
