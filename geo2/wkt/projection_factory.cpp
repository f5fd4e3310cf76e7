#include "geo2/wkt/projection_factory.h"

#include "core/string_utils.h"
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
const std::string k_xy_plane_rotation{"xy_plane_rotation"};

// Names GDAL's and ESRI's WKT1 give a parameter, tried in this order when the
// library's own name is absent (GDAL's Albers centre, ESRI's NZMG origin and
// its oblique Mercator's rectified grid angle).
struct parameter_alias
{
    const std::string* keyword;
    const std::string* alias;
};
const parameter_alias k_aliases[] = {
    {&k_central_meridian, &k_longitude_of_center},
    {&k_central_meridian, &k_longitude_of_origin},
    {&k_latitude_of_origin, &k_latitude_of_center},
    {&k_rectified_grid_angle, &k_xy_plane_rotation},
};

constexpr double half_pi = std::numbers::pi / 2.0;
// A latitude of origin this close to a pole names the pole itself.
constexpr double pole_tolerance = 1e-9;

} // namespace

std::unique_ptr<map_projection> projection_factory::create(const datum_ellipsoid& ellipsoid, const std::string& name,
                                                           const wkt_parameter_list& parameters,
                                                           const unit_of_measure& angular_unit,
                                                           const unit_of_measure& linear_unit,
                                                           const unit_of_measure& scale_unit)
{
    ellipsoid_ = &ellipsoid;
    parameters_ = &parameters;
    angular_unit_ = angular_unit;
    linear_unit_ = linear_unit;
    scale_unit_ = scale_unit;
    name_ = ToLower(name);
    std::replace(name_.begin(), name_.end(), '_', ' ');
    return create_by_name();
}

bool projection_factory::has(const char* word) const
{
    return name_.find(word) != std::string::npos;
}

std::string projection_factory::variant_letter() const
{
    const std::size_t at = name_.find("variant");
    if (at == std::string::npos)
        return {};
    for (std::size_t i = at + 7; i < name_.size(); ++i)
        if (name_[i] == 'a' || name_[i] == 'b' || name_[i] == 'c')
            return std::string(1, name_[i]);
    return {};
}

const std::string& projection_factory::present_name(const std::string& keyword) const
{
    if (parameters_->find(keyword) != parameters_->end())
        return keyword;
    for (const parameter_alias& a : k_aliases)
        if (*a.keyword == keyword && parameters_->find(*a.alias) != parameters_->end())
            return *a.alias;
    return keyword;
}

bool projection_factory::has_parameter(const std::string& keyword) const
{
    return parameters_->find(present_name(keyword)) != parameters_->end();
}

double projection_factory::angle(const std::string& keyword) const
{
    return parameters_->angle(present_name(keyword), angular_unit_);
}

double projection_factory::length(const std::string& keyword) const
{
    return parameters_->length(present_name(keyword), linear_unit_);
}

double projection_factory::scale_factor() const
{
    const auto it = parameters_->find(k_scale_factor);
    return it == parameters_->end() ? 1.0 : it->value_in(unit_of_measure::unity(), scale_unit_);
}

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
    const std::pair<double, double> centre{angle(k_longitude_of_center), angle(k_latitude_of_center)};
    const double k = scale_factor();
    if (swiss)
        return std::make_unique<hotine_oblique_mercator>(*ellipsoid_, centre, length(k_false_easting),
                                                         length(k_false_northing), k, half_pi, half_pi);
    const double azimuth = angle(k_azimuth);
    // Without a rectified grid angle the grid follows the initial line, as
    // ESRI's Swiss texts (azimuth 90, no angle) and PROJ read it.
    const double gamma = has_parameter(k_rectified_grid_angle) ? angle(k_rectified_grid_angle) : azimuth;
    if (variant_b)
        return std::make_unique<hotine_oblique_mercator>(*ellipsoid_, centre, length(k_false_easting),
                                                         length(k_false_northing), k, azimuth, gamma);
    return std::make_unique<hotine_oblique_mercator>(*ellipsoid_, centre, false_origin(), k, azimuth, gamma);
}

std::unique_ptr<map_projection> projection_factory::create_mercator(const std::string& v)
{
    if (has("hotine")) {
        if (v == "c")
            return create_hotine(true, true);
        return create_hotine(false, has("center") || v == "b");
    }
    if (has("oblique"))
        return create_hotine(false, true);
    if (has("pseudo") || has("web") || has("auxiliary") || has("spherical"))
        return std::make_unique<pseudo_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    if (has("transverse")) {
        if (has("south") && has("orientated"))
            return std::make_unique<transverse_mercator_south>(*ellipsoid_, origin(), false_origin(), scale_factor());
        return std::make_unique<transverse_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    auto one_sp = [&]() -> std::unique_ptr<map_projection> {
        return std::make_unique<mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    };
    auto two_sp = [&]() -> std::unique_ptr<map_projection> {
        return std::make_unique<mercator>(*ellipsoid_, central_meridian(), angle(k_standard_parallel_1),
                                          false_origin());
    };
    auto variant_c = [&]() -> std::unique_ptr<map_projection> {
        const double longitude =
            has_parameter(k_longitude_of_false_origin) ? angle(k_longitude_of_false_origin) : central_meridian();
        const double latitude =
            has_parameter(k_latitude_of_false_origin) ? angle(k_latitude_of_false_origin) : angle(k_latitude_of_origin);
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
    if (has_parameter(k_latitude_of_false_origin))
        return variant_c();
    if (has_parameter(k_standard_parallel_1))
        return two_sp();
    return one_sp();
}

std::unique_ptr<map_projection> projection_factory::create_lambert(const std::string& v)
{
    if (has("near") || v == "b")
        return nullptr;
    auto one_sp = [&]() -> std::unique_ptr<map_projection> {
        if (has("west"))
            return std::make_unique<lambert_conic_conformal_1sp_west>(*ellipsoid_, origin(), false_origin(),
                                                                      scale_factor());
        return std::make_unique<lambert_conic_conformal_1sp>(*ellipsoid_, origin(), false_origin(), scale_factor());
    };
    auto two_sp = [&]() -> std::unique_ptr<map_projection> {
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
    if (has("conformal") && has("conic"))
        return has_parameter(k_standard_parallel_1) && has_parameter(k_standard_parallel_2) ? two_sp() : one_sp();
    return nullptr;
}

std::unique_ptr<map_projection> projection_factory::create_polar(const std::string& v)
{
    const double latitude = has_parameter(k_standard_parallel_1)             ? angle(k_standard_parallel_1)
                            : has_parameter(k_latitude_of_standard_parallel) ? angle(k_latitude_of_standard_parallel)
                                                                             : angle(k_latitude_of_origin);
    if (v == "c")
        return std::make_unique<polar_stereographic>(*ellipsoid_, central_meridian(), latitude, length(k_false_easting),
                                                     length(k_false_northing));
    bool variant_b = v == "b" || has_parameter(k_standard_parallel_1) || has_parameter(k_latitude_of_standard_parallel);
    // Other programs write variant B with its latitude of true scale as the
    // latitude of origin; variant A exists only at a pole.
    if (!variant_b && v.empty() && has_parameter(k_latitude_of_origin) &&
        std::fabs(std::fabs(angle(k_latitude_of_origin)) - half_pi) > pole_tolerance)
        variant_b = true;
    if (variant_b)
        return std::make_unique<polar_stereographic>(*ellipsoid_, central_meridian(), latitude, false_origin());
    return std::make_unique<polar_stereographic>(*ellipsoid_, origin(), false_origin(), scale_factor());
}

std::unique_ptr<map_projection> projection_factory::create_by_name()
{
    const std::string v = variant_letter();
    if (has("mercator"))
        return create_mercator(v);
    if (has("british national grid"))
        return std::make_unique<transverse_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    if (has("lambert"))
        return create_lambert(v);
    if (has("albers"))
        return std::make_unique<albers_equal_area>(*ellipsoid_, origin(), false_origin(), scale_factor(),
                                                   angle(k_standard_parallel_1), angle(k_standard_parallel_2));
    if (has("stereographic")) {
        if (has("polar") || (has("pole") && (has("north") || has("south"))))
            return create_polar(v);
        return std::make_unique<stereographic>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    // ESRI's names of the oblique Mercator.
    if (has("rectified skew orthomorphic"))
        return create_hotine(false, has("center") || v == "b");
    if (has("new zealand"))
        return std::make_unique<new_zealand_map_grid>(*ellipsoid_, origin(), false_origin(), scale_factor());
    if (has("swiss") && has("oblique"))
        return create_hotine(true, true);
    if ((has("equidistant") && has("cylindrical")) || has("equirectangular")) {
        if (has("spherical")) {
            const bool with_parallel = has_parameter(k_standard_parallel_1);
            const double sp1 = angle(k_standard_parallel_1);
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
        if (has_parameter(k_standard_parallel_1))
            return std::make_unique<equidistant_cylindrical>(*ellipsoid_, central_meridian(),
                                                             angle(k_standard_parallel_1), false_origin());
        return std::make_unique<equidistant_cylindrical>(*ellipsoid_, origin(), false_origin(), 1.0);
    }
    if (has("cassini")) {
        if (has("hyperbolic"))
            return nullptr;
        return std::make_unique<cassini_soldner>(*ellipsoid_, origin(), false_origin(), scale_factor());
    }
    if (has("polyconic"))
        return std::make_unique<american_polyconic>(*ellipsoid_, origin(), false_origin(), scale_factor());
    if (has("carree"))
        return std::make_unique<plate_carree>(*ellipsoid_);
    if (has("tangent"))
        return std::make_unique<tangent_plane>(*ellipsoid_, origin(), false_origin(), scale_factor(),
                                               length(k_vertical_offset), angle(k_rectified_grid_angle));
    if (has("gauss") && (has("kruger") || has("boaga")))
        return std::make_unique<transverse_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    if (has("google") || has("openstreetmap") || has("popular") || has("visualization"))
        return std::make_unique<pseudo_mercator>(*ellipsoid_, origin(), false_origin(), scale_factor());
    return nullptr;
}

} // namespace Vyk::geo2
