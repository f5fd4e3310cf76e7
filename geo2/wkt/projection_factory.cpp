/*
 * Turns a WKT projection name and its parameter list into a map projection object. create stores
 * the inputs in members, normalises the name and lets create_by_name pick a method by searching it
 * for words; the Mercator, Lambert, polar and oblique families have functions of their own. Those
 * functions fetch values through angle, length and scale_factor, which also mark each parameter as
 * read. Once a projection is built, create checks the marks and gives it up if a parameter that
 * matters was left over. The helpers therefore work only on the state that create has just set up,
 * and one factory cannot serve two threads at once.
 */
#include "geo2/wkt/projection_factory.h"

#include "core/string_utils.h"
#include "geo2/grids/geo_settings.h"
#include "geo2/items/datum_sphere.h"
#include "geo2/transforms/projections/albers_equal_area.h"
#include "geo2/transforms/projections/american_polyconic.h"
#include "geo2/transforms/projections/cassini_soldner.h"
#include "geo2/transforms/projections/equidistant_cylindrical.h"
#include "geo2/transforms/projections/hotine_oblique_mercator.h"
#include "geo2/transforms/projections/lambert_azimuthal_equal_area.h"
#include "geo2/transforms/projections/lambert_conic_conformal.h"
#include "geo2/transforms/projections/mercator.h"
#include "geo2/transforms/projections/new_zealand_map_grid.h"
#include "geo2/transforms/projections/stereographic.h"
#include "geo2/transforms/projections/tangent_plane.h"
#include "geo2/transforms/projections/transverse_mercator.h"
#include "geo2/wkt/wkt_vocabulary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vyk::geo2 {

namespace {

namespace pp = wkt::projection_parameter;

const std::string k_central_meridian{pp::central_meridian};
const std::string k_latitude_of_origin{pp::latitude_of_origin};
const std::string k_false_easting{pp::false_easting};
const std::string k_false_northing{pp::false_northing};
const std::string k_scale_factor{pp::scale_factor};
const std::string k_standard_parallel_1{pp::standard_parallel_1};
const std::string k_standard_parallel_2{pp::standard_parallel_2};
const std::string k_latitude_of_false_origin{pp::latitude_of_false_origin};
const std::string k_longitude_of_false_origin{pp::longitude_of_false_origin};
const std::string k_latitude_of_standard_parallel{pp::latitude_of_standard_parallel};
const std::string k_longitude_of_center{pp::longitude_of_center};
const std::string k_latitude_of_center{pp::latitude_of_center};
const std::string k_azimuth{pp::azimuth};
const std::string k_rectified_grid_angle{pp::rectified_grid_angle};
const std::string k_radius_of_auxiliary_sphere{pp::radius_of_auxiliary_sphere};
const std::string k_vertical_offset{pp::vertical_offset};
const std::string k_longitude_of_origin{pp::longitude_of_origin};
// Absent from k_keywords, so wherever it is left unread it refuses the text, even with the value
// 0. Only the spherical Mercator branch reads it.
const std::string k_auxiliary_sphere_type{"auxiliary_sphere_type"};

// The library's own parameter names.
const std::string* const k_keywords[] = {
    &k_central_meridian,         &k_latitude_of_origin,        &k_false_easting,
    &k_false_northing,           &k_scale_factor,              &k_standard_parallel_1,
    &k_standard_parallel_2,      &k_latitude_of_false_origin,  &k_longitude_of_false_origin,
    &k_latitude_of_standard_parallel, &k_longitude_of_center,  &k_latitude_of_center,
    &k_azimuth,                  &k_rectified_grid_angle,      &k_radius_of_auxiliary_sphere,
    &k_vertical_offset,          &k_longitude_of_origin,
};

// Other names of a parameter, tried in this order when the library's own
// name is absent: GDAL's and ESRI's WKT1 names (GDAL's Albers centre, ESRI's
// NZMG origin and its oblique Mercator's rectified grid angle), then the
// EPSG names PROJ writes for a method WKT1 has no words for.
struct parameter_alias
{
    const std::string* keyword;
    const char* alias;
};
const parameter_alias k_aliases[] = {
    {&k_central_meridian, "longitude_of_center"},
    {&k_central_meridian, "longitude_of_origin"},
    {&k_central_meridian, "longitude_of_natural_origin"},
    {&k_central_meridian, "longitude_of_false_origin"},
    {&k_latitude_of_origin, "latitude_of_center"},
    {&k_latitude_of_origin, "latitude_of_natural_origin"},
    {&k_latitude_of_origin, "latitude_of_false_origin"},
    {&k_rectified_grid_angle, "xy_plane_rotation"},
    {&k_rectified_grid_angle, "angle_from_rectified_to_skew_grid"},
    {&k_scale_factor, "scale_factor_at_natural_origin"},
    {&k_scale_factor, "scale_factor_on_initial_line"},
    {&k_false_easting, "easting_at_false_origin"},
    {&k_false_easting, "easting_at_projection_centre"},
    {&k_false_northing, "northing_at_false_origin"},
    {&k_false_northing, "northing_at_projection_centre"},
    {&k_standard_parallel_1, "latitude_of_1st_standard_parallel"},
    {&k_standard_parallel_2, "latitude_of_2nd_standard_parallel"},
    {&k_latitude_of_center, "latitude_of_projection_centre"},
    {&k_longitude_of_center, "longitude_of_projection_centre"},
    {&k_azimuth, "azimuth_of_initial_line"},
};

// Read by the caller, not by a projection: the ellipsoid of a PARAM_MT step.
const char* const k_ellipsoid_parameters[] = {"semi_major", "semi_minor"};

// A parameter whose value changes nothing when it is left unread.
bool is_neutral(const wkt_parameter& record, bool scale)
{
    // The value is compared as written, without units: 0 is the same in any angular or linear
    // unit. The NaN fallback equals nothing, so text that is not a number does not count as
    // neutral.
    const double value = read_whole_number(record.value, std::nan(""));
    return value == (scale ? 1.0 : 0.0);
}

constexpr double half_pi = std::numbers::pi / 2.0;
// A latitude of origin this close to a pole names the pole itself.
constexpr double pole_tolerance = 1e-9;

} // namespace

// Null has three causes the members tell apart: not_a_number_ points at a bad value,
// unread_parameter_ names a parameter the method did not use, and with neither set the name
// matched no supported method.
std::unique_ptr<map_projection> projection_factory::create(const datum_ellipsoid& ellipsoid, const std::string& name,
                                                           const wkt_parameter_list& parameters,
                                                           const unit_of_measure& angular_unit,
                                                           const unit_of_measure& linear_unit,
                                                           const unit_of_measure& scale_unit)
{
    // The ellipsoid and the parameter list are borrowed, not copied, so the helpers depend on the
    // caller's objects staying alive.
    ellipsoid_ = &ellipsoid;
    parameters_ = &parameters;
    angular_unit_ = angular_unit;
    linear_unit_ = linear_unit;
    scale_unit_ = scale_unit;
    name_ = ToLower(name);
    // With underscores turned to spaces, "Lambert_Conformal_Conic_2SP" becomes "lambert conformal
    // conic 2sp", and tests of several words such as "british national grid" match either
    // spelling.
    std::replace(name_.begin(), name_.end(), '_', ' ');
    // One flag per parameter, by position in the list; assign also wipes the marks of an earlier
    // call.
    read_.assign(parameters.size(), false);
    unread_parameter_.clear();
    not_a_number_ = nullptr;
    // Read as 0, such a value would give another projection without a word.
    for (const wkt_parameter& record : parameters)
        if (std::isnan(read_whole_number(record.value, std::nan("")))) {
            // Points into the caller's list, so it is valid only as long as that list is.
            not_a_number_ = &record;
            return nullptr;
        }
    auto projection = create_by_name();
    if (projection) {
        // The marks are complete only after the projection is built, because reading the
        // constructor arguments sets them. The finished object is thrown away if something is left
        // over.
        unread_parameter_ = first_unread_parameter();
        if (!unread_parameter_.empty())
            return nullptr;
    }
    return projection;
}

// A plain substring search: "conic" is also found in "polyconic". The order of the tests in the
// create functions relies on this, with the more specific words asked first.
bool projection_factory::has(const char* word) const
{
    return name_.find(word) != std::string::npos;
}

std::string projection_factory::variant_letter() const
{
    const std::size_t at = name_.find("variant");
    if (at == std::string::npos)
        return {};
    // Starts 7 characters on, past "variant" itself, whose own "a" would otherwise be taken as the
    // letter. "polar stereographic (variant b)" gives "b"; a name ending in "variant" gives an
    // empty string.
    for (std::size_t i = at + 7; i < name_.size(); ++i)
        if (name_[i] == 'a' || name_[i] == 'b' || name_[i] == 'c')
            return std::string(1, name_[i]);
    return {};
}

// The library's own name wins, then the first alias row that is in the list. If a text holds both
// central_meridian and longitude_of_center, a method asking for the central meridian sees only the
// first; the second stays unread and refuses the text unless it is 0.
const wkt_parameter* projection_factory::present(const std::string& keyword) const
{
    auto found = parameters_->find(keyword);
    for (const parameter_alias& a : k_aliases)
        if (found == parameters_->end() && *a.keyword == keyword)
            found = parameters_->find(a.alias);
    return found == parameters_->end() ? nullptr : &*found;
}

const wkt_parameter* projection_factory::read(const std::string& keyword) const
{
    const wkt_parameter* record = present(keyword);
    // The record is an element of the list's contiguous storage, so the pointer difference is its
    // index, which is also the index of its flag.
    if (record != nullptr)
        read_[static_cast<std::size_t>(record - parameters_->data())] = true;
    return record;
}

// Marks the parameter only if its angle is within 1e-12 radian of the expected one, a few
// micrometres on the ground. Otherwise it is left for first_unread_parameter to judge.
void projection_factory::read_if_equal(const std::string& keyword, double radians) const
{
    const wkt_parameter* record = present(keyword);
    if (record != nullptr && std::fabs(record->value_in(unit_of_measure::radian(), angular_unit_) - radians) < 1e-12)
        read(keyword);
}

// Asking does not mark the parameter, so a branch that tests for one must still read it. Aliases
// count as present too.
bool projection_factory::has_parameter(const std::string& keyword) const
{
    return present(keyword) != nullptr;
}

// Radians, with an absent parameter read as 0; callers that must tell absent from 0 ask
// has_parameter first.
double projection_factory::angle(const std::string& keyword) const
{
    const wkt_parameter* record = read(keyword);
    return record == nullptr ? 0.0 : record->value_in(unit_of_measure::radian(), angular_unit_);
}

// Metres, converted with the linear unit given to create; absent reads as 0.
double projection_factory::length(const std::string& keyword) const
{
    const wkt_parameter* record = read(keyword);
    return record == nullptr ? 0.0 : record->value_in(unit_of_measure::meter(), linear_unit_);
}

// Absent reads as 1, no scaling, which is also the value is_neutral accepts for a scale.
double projection_factory::scale_factor() const
{
    const wkt_parameter* record = read(k_scale_factor);
    return record == nullptr ? 1.0 : record->value_in(unit_of_measure::unity(), scale_unit_);
}

// The first parameter the projection made did not read: one whose name the
// library does not know for the method, or a known one whose value would
// change the result. Such a text is refused rather than read without it.
std::string projection_factory::first_unread_parameter() const
{
    for (std::size_t i = 0; i < parameters_->size(); ++i) {
        const wkt_parameter& record = (*parameters_)[i];
        // The ellipsoid axes pass whatever their value, since no projection here is expected to
        // read them.
        if (read_[i] || std::find(std::begin(k_ellipsoid_parameters), std::end(k_ellipsoid_parameters),
                                  record.name) != std::end(k_ellipsoid_parameters))
            continue;
        bool scale = record.name == k_scale_factor;
        bool known = std::any_of(std::begin(k_keywords), std::end(k_keywords),
                                 [&](const std::string* keyword) { return *keyword == record.name; });
        for (const parameter_alias& a : k_aliases)
            if (record.name == a.alias) {
                // An alias takes the neutral value of its keyword: an unread
                // scale_factor_at_natural_origin passes at 1, while an unread
                // easting_at_false_origin passes at 0.
                known = true;
                scale = *a.keyword == k_scale_factor;
            }
        // An unknown name is refused even at 0 or 1, as nothing says what its neutral value would
        // be. A known false_easting left unread passes at 0 and refuses the text at 500000.
        if (!known || !is_neutral(record, scale))
            return record.name;
    }
    return {};
}

// Longitude first, then latitude, both in radians; the projection constructors here take the pair
// in this order.
std::pair<double, double> projection_factory::origin() const
{
    return {angle(k_central_meridian), angle(k_latitude_of_origin)};
}

std::pair<double, double> projection_factory::false_origin() const
{
    return {length(k_false_easting), length(k_false_northing)};
}

double projection_factory::central_meridian() const
{
    return angle(k_central_meridian);
}

std::unique_ptr<map_projection> projection_factory::create_hotine(bool swiss, bool variant_b)
{
    // Read ahead of the branches, so the centre is marked as used for the Swiss form as well.
    const std::pair<double, double> centre{angle(k_longitude_of_center), angle(k_latitude_of_center)};
    const double k = scale_factor();
    if (swiss) {
        // The Swiss form's initial line and grid run east: a text may say so,
        // any other angle is left unread and refuses the text.
        read_if_equal(k_azimuth, half_pi);
        read_if_equal(k_rectified_grid_angle, half_pi);
        return std::make_unique<hotine_oblique_mercator>(*ellipsoid_, centre, length(k_false_easting),
                                                         length(k_false_northing), k, half_pi, half_pi);
    }
    const double azimuth = angle(k_azimuth);
    // Without a rectified grid angle the grid follows the initial line, as
    // ESRI's Swiss texts (azimuth 90, no angle) and PROJ read it.
    const double gamma = has_parameter(k_rectified_grid_angle) ? angle(k_rectified_grid_angle) : azimuth;
    // Both calls pass the same values. Only the shape of the false origin, two numbers here and a
    // pair below, selects the constructor, so the two must not be merged.
    if (variant_b)
        return std::make_unique<hotine_oblique_mercator>(*ellipsoid_, centre, length(k_false_easting),
                                                         length(k_false_northing), k, azimuth, gamma);
    return std::make_unique<hotine_oblique_mercator>(*ellipsoid_, centre, false_origin(), k, azimuth, gamma);
}

std::unique_ptr<map_projection> projection_factory::create_mercator(const std::string& v)
{
    // Asked before "oblique", because Hotine names usually hold both words and only this branch
    // tells the variants apart: C is the Swiss form, "center" or B the second form, and anything
    // else the first.
    if (has("hotine")) {
        if (v == "c")
            return create_hotine(true, true);
        return create_hotine(false, has("center") || v == "b");
    }
    if (has("oblique"))
        return create_hotine(false, true);
    if (has("pseudo") || has("web") || has("auxiliary") || has("spherical")) {
        // ESRI's sphere type 0: the sphere of the semi-major axis, the only one built.
        if (const wkt_parameter* type = present(k_auxiliary_sphere_type);
            type != nullptr && read_whole_number(type->value, -1.0) == 0.0)
            read(k_auxiliary_sphere_type);
        // The sphere type was marked above only if it is 0; any other type stays unread, and
        // create then drops this projection.
        return std::make_unique<pseudo_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    if (has("transverse")) {
        // Both words are needed; "south" alone still gives the ordinary transverse Mercator.
        if (has("south") && has("orientated"))
            return std::make_unique<transverse_mercator_south>(*ellipsoid_, origin(), false_origin(), scale_factor());
        return std::make_unique<transverse_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    // The three forms are lambdas so that parameters are read only by the form chosen. Reading
    // them up front would mark values the projection does not use and let them pass unnoticed.
    auto one_sp = [&]() -> std::unique_ptr<map_projection> {
        return std::make_unique<mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    };
    // Reads neither a latitude of origin nor a scale factor: a text giving 0 and 1 for them
    // passes, one giving 10 degrees or 0.9996 is refused.
    auto two_sp = [&]() -> std::unique_ptr<map_projection> {
        return std::make_unique<mercator>(*ellipsoid_, central_meridian(), angle(k_standard_parallel_1),
                                          false_origin());
    };
    auto variant_c = [&]() -> std::unique_ptr<map_projection> {
        const double longitude =
            has_parameter(k_longitude_of_false_origin) ? angle(k_longitude_of_false_origin) : central_meridian();
        const double latitude =
            has_parameter(k_latitude_of_false_origin) ? angle(k_latitude_of_false_origin) : angle(k_latitude_of_origin);
        // The pair type is spelled out because make_unique cannot deduce one from a bare braced
        // list.
        return std::make_unique<mercator>(*ellipsoid_, std::pair<double, double>{longitude, latitude},
                                          angle(k_standard_parallel_1), false_origin());
    };
    // Ellipsoidal even at the origin (EPSG 3395): only a name saying so
    // gives the spherical pseudo-Mercator.
    if (has("1sp") || v == "a")
        return one_sp();
    if (has("2sp") || v == "b")
        return has_parameter(k_latitude_of_false_origin) ? variant_c() : two_sp();
    if (v == "c")
        return variant_c();
    // From here the name gives no hint and the parameters decide. The false origin's latitude is
    // asked first, since variant C has a standard parallel too and would otherwise be taken for
    // the 2SP form, with that latitude left unread.
    if (has_parameter(k_latitude_of_false_origin))
        return variant_c();
    if (has_parameter(k_standard_parallel_1))
        return two_sp();
    return one_sp();
}

std::unique_ptr<map_projection> projection_factory::create_lambert(const std::string& v)
{
    // Must precede the "1sp" test below, which a name like "Lambert Conic Conformal (1SP variant
    // B)" would also match, giving the ordinary 1SP cone.
    if (has("near") || v == "b")
        return nullptr;
    auto one_sp = [&]() -> std::unique_ptr<map_projection> {
        if (has("west"))
            return std::make_unique<lambert_conic_conformal_1sp_west>(*ellipsoid_, origin(), false_origin(),
                                                                      scale_factor());
        return std::make_unique<lambert_conic_conformal_1sp>(*ellipsoid_, origin(), false_origin(), scale_factor());
    };
    auto two_sp = [&]() -> std::unique_ptr<map_projection> {
        // Both parallels are read before the regional forms are told apart, so they are marked in
        // each; a missing one counts as 0.
        const double sp1 = angle(k_standard_parallel_1);
        const double sp2 = angle(k_standard_parallel_2);
        if (has("belgium"))
            return std::make_unique<lambert_conic_conformal_2sp_belgium>(*ellipsoid_, origin(), false_origin(),
                                                                         scale_factor(), sp1, sp2);
        if (has("michigan"))
            return std::make_unique<lambert_conic_conformal_2sp_michigan>(*ellipsoid_, origin(), false_origin(),
                                                                          scale_factor(), sp1, sp2);
        return std::make_unique<lambert_conic_conformal_2sp>(*ellipsoid_, origin(), false_origin(), scale_factor(), sp1,
                                                             sp2);
    };
    // An explicit count in the name outranks the parameters, which are consulted only for the bare
    // conformal conic name further down.
    if (has("1sp") || has("one"))
        return one_sp();
    if (has("2sp") || has("two"))
        return two_sp();
    if (has("azimuthal")) {
        const auto centre = has_parameter(k_longitude_of_center)
                                ? std::pair<double, double>{angle(k_longitude_of_center), angle(k_latitude_of_center)}
                                : origin();
        return std::make_unique<lambert_azimuthal_equal_area>(*ellipsoid_, centre, false_origin(), scale_factor());
    }
    if (has("conformal") && has("conic")) {
        // A bare name takes its form from the parameters. Parallels 44 and 49 give the 2SP cone. A
        // single parallel of 46.5 with the origin at 46.5 gives the 1SP cone; a single 49 with the
        // origin at 46.5 stays unread and refuses the text.
        if (has_parameter(k_standard_parallel_1) && has_parameter(k_standard_parallel_2))
            return two_sp();
        // One standard parallel is the 1SP cone's only where it is the origin's.
        if (has_parameter(k_latitude_of_origin))
            read_if_equal(k_standard_parallel_1, angle(k_latitude_of_origin));
        return one_sp();
    }
    return nullptr;
}

std::unique_ptr<map_projection> projection_factory::create_polar(const std::string& v)
{
    // Only the latitude chosen is marked: the first standard parallel, then the latitude of
    // standard parallel, then the origin. A non-zero one passed over refuses the text.
    const double latitude = has_parameter(k_standard_parallel_1)             ? angle(k_standard_parallel_1)
                            : has_parameter(k_latitude_of_standard_parallel) ? angle(k_latitude_of_standard_parallel)
                                                                             : angle(k_latitude_of_origin);
    // Variant C differs from variant B below only in passing the false origin as two numbers
    // instead of a pair, which selects another constructor.
    if (v == "c")
        return std::make_unique<polar_stereographic>(*ellipsoid_, central_meridian(), latitude, length(k_false_easting),
                                                     length(k_false_northing));
    // A standard parallel means variant B even if the name says A. With no letter and no parallel,
    // a latitude of origin of 70 degrees lies 20 degrees from the pole and becomes variant B true
    // to scale at 70, while 90 or -90 stays variant A.
    bool variant_b = v == "b" || has_parameter(k_standard_parallel_1) || has_parameter(k_latitude_of_standard_parallel);
    // Other programs write variant B with its latitude of true scale as the
    // latitude of origin; variant A exists only at a pole.
    if (!variant_b && v.empty() && has_parameter(k_latitude_of_origin) &&
        std::fabs(std::fabs(angle(k_latitude_of_origin)) - half_pi) > pole_tolerance)
        variant_b = true;
    // The scale factor is not read, as the latitude already fixes the scale: a text that adds
    // 0.994 is refused, one that adds 1 passes.
    if (variant_b)
        return std::make_unique<polar_stereographic>(*ellipsoid_, central_meridian(), latitude, false_origin());
    return std::make_unique<polar_stereographic>(*ellipsoid_, origin(), false_origin(), scale_factor());
}

// The first matching test decides, so the order is part of the logic: family names come first, and
// looser words such as "carree", "tangent" or "popular" are reached only by names that none of the
// earlier tests claimed.
std::unique_ptr<map_projection> projection_factory::create_by_name()
{
    const std::string v = variant_letter();
    // Laborde's oblique Mercator is not Hotine's (metres apart over
    // Madagascar), and a zoned grid is one TM per zone, known only from the
    // point: neither is read as a near relative.
    if (has("laborde") || has("zoned"))
        return nullptr;
    if (has("mercator"))
        return create_mercator(v);
    if (has("british national grid"))
        return std::make_unique<transverse_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    if (has("lambert"))
        return create_lambert(v);
    // The centre names longitude_of_center and latitude_of_center reach origin() through the alias
    // rows.
    if (has("albers"))
        return std::make_unique<albers_equal_area>(*ellipsoid_, origin(), false_origin(), scale_factor(),
                                                   angle(k_standard_parallel_1), angle(k_standard_parallel_2));
    if (has("stereographic")) {
        // Besides "polar", this catches names like "Stereographic_North_Pole"; "pole" counts only
        // together with a direction.
        if (has("polar") || (has("pole") && (has("north") || has("south"))))
            return create_polar(v);
        return std::make_unique<stereographic>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    // ESRI's names of the oblique Mercator.
    if (has("rectified skew orthomorphic"))
        return create_hotine(false, has("center") || v == "b");
    if (has("new zealand"))
        return std::make_unique<new_zealand_map_grid>(*ellipsoid_, origin(), false_origin(), scale_factor());
    // Reached by names without "mercator", such as "Swiss_Oblique_Cylindrical"; create_mercator
    // has already taken the others.
    if (has("swiss") && has("oblique"))
        return create_hotine(true, true);
    // ESRI's Plate_Carree with parameters is PROJ's eqc on a sphere of
    // radius a; without any it is the pseudo plate carree our writer writes.
    const bool esri_plate_carree =
        has("plate carree") && !has("pseudo") &&
        std::any_of(parameters_->begin(), parameters_->end(), [](const wkt_parameter& record) {
            // The ellipsoid axes do not count as parameters here, so a plate carree carrying only
            // those still falls through to the plain form below.
            return std::find(std::begin(k_ellipsoid_parameters), std::end(k_ellipsoid_parameters), record.name) ==
                   std::end(k_ellipsoid_parameters);
        });
    if ((has("equidistant") && has("cylindrical")) || has("equirectangular") || esri_plate_carree) {
        if (has("spherical") || esri_plate_carree) {
            const bool with_parallel = has_parameter(k_standard_parallel_1);
            const double sp1 = angle(k_standard_parallel_1);
            // A radius in the text replaces the ellipsoid: 6371000 metres gives a ball of that
            // radius. Without it the ellipsoid itself is handed to the spherical projection.
            if (has_parameter(k_radius_of_auxiliary_sphere)) {
                const datum_sphere ball("spherical", length(k_radius_of_auxiliary_sphere));
                if (with_parallel)
                    return std::make_unique<equidistant_cylindrical_spherical>(ball, origin(), sp1, false_origin(),
                                                                               scale_factor());
                return std::make_unique<equidistant_cylindrical_spherical>(ball, origin(), false_origin(),
                                                                           scale_factor());
            }
            if (with_parallel)
                return std::make_unique<equidistant_cylindrical_spherical>(*ellipsoid_, origin(), sp1, false_origin(),
                                                                           scale_factor());
            return std::make_unique<equidistant_cylindrical_spherical>(*ellipsoid_, origin(), false_origin(),
                                                                       scale_factor());
        }
        // With a parallel, only the central meridian is taken from the origin; a latitude of
        // origin other than 0 stays unread and refuses the text.
        if (has_parameter(k_standard_parallel_1))
            return std::make_unique<equidistant_cylindrical>(*ellipsoid_, central_meridian(),
                                                             angle(k_standard_parallel_1), false_origin());
        // The scale is fixed at 1 and not read, so a text with any other scale factor is refused
        // instead of being silently unscaled.
        return std::make_unique<equidistant_cylindrical>(*ellipsoid_, origin(), false_origin(), 1.0);
    }
    if (has("cassini")) {
        // The hyperbolic form uses a different northing formula, so it is refused, not
        // approximated by the plain one.
        if (has("hyperbolic"))
            return nullptr;
        return std::make_unique<cassini_soldner>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    if (has("polyconic"))
        return std::make_unique<american_polyconic>(*ellipsoid_, origin(), false_origin(), scale_factor());
    // Reads no parameter at all, so create refuses the text if, say, a central meridian of 10 is
    // given.
    if (has("carree"))
        return std::make_unique<plate_carree>(*ellipsoid_);
    if (has("tangent"))
        return std::make_unique<tangent_plane>(*ellipsoid_, origin(), false_origin(), scale_factor(),
                                               length(k_vertical_offset), angle(k_rectified_grid_angle));
    // Gauss-Kruger and Gauss-Boaga are regional names of the transverse Mercator.
    if (has("gauss") && (has("kruger") || has("boaga")))
        return std::make_unique<transverse_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    // For web map names that lack the word "mercator"; those that have it were settled in
    // create_mercator.
    if (has("google") || has("openstreetmap") || has("popular") || has("visualization"))
        return std::make_unique<pseudo_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    return nullptr;
}

} // namespace Vyk::geo2
