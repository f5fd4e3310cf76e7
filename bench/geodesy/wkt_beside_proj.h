#pragma once
// The check the WKT benchmarks make of their answers before they time them:
// PROJ reads the text we wrote as a CRS equivalent to the one it made itself.
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vyk_wkt_beside_proj {

// --inject-fault: the semi-major axis of our text a metre longer, a
// different CRS that no tolerance of names or rounding excuses.
inline void Spoil(std::string& text)
{
    const std::size_t spheroid = text.find("SPHEROID[");
    const std::size_t comma = spheroid == std::string::npos ? spheroid : text.find(',', spheroid);
    if (comma == std::string::npos)
        return;
    const std::size_t end = text.find(',', comma + 1);
    char axis[32];
    std::snprintf(axis, sizeof axis, "%.12g", std::strtod(text.c_str() + comma + 1, nullptr) + 1.0);
    text.replace(comma + 1, end - comma - 1, axis);
}

// Empty when PROJ reads `ours` as a CRS equivalent to `theirs`; else what differs.
inline std::string Disagreement(PJ_CONTEXT* context, const std::string& ours, const PJ* theirs)
{
    if (ours.empty())
        return "we wrote no text";
    if (theirs == nullptr)
        return "PROJ made no CRS";
    PJ* read = proj_create(context, ours.c_str());
    if (read == nullptr)
        return "PROJ refused our text: " + ours;
    const bool same = proj_is_equivalent_to_with_ctx(context, read, theirs, PJ_COMP_EQUIVALENT) != 0;
    proj_destroy(read);
    if (same)
        return "";
    const char* const options[] = {"MULTILINE=NO", nullptr};
    const char* text = proj_as_wkt(context, theirs, PJ_WKT1_GDAL, options);
    return "PROJ reads our text as another CRS: " + ours + " against " + (text != nullptr ? text : "?");
}

namespace detail {

using numbers = std::vector<std::pair<std::string, double>>;

// The parameters of a conversion or transformation, keyed by their EPSG
// code (their name where they have none), in SI units.
inline void AddOperation(PJ_CONTEXT* context, const PJ* operation, numbers& out)
{
    const char* method = nullptr;
    const char* code = nullptr;
    proj_coordoperation_get_method_info(context, operation, &method, nullptr, &code);
    out.emplace_back(std::string("method ") + (code != nullptr ? code : method != nullptr ? method : "?"), 0.0);
    for (int i = 0; i < proj_coordoperation_get_param_count(context, operation); ++i) {
        const char* name = nullptr;
        const char* parameter = nullptr;
        double value = 0.0;
        double factor = 1.0;
        proj_coordoperation_get_param(context, operation, i, &name, nullptr, &parameter, &value, nullptr, &factor,
                                      nullptr, nullptr, nullptr, nullptr);
        out.emplace_back(std::string("parameter ") + (parameter != nullptr ? parameter : name != nullptr ? name : "?"),
                         value * (factor != 0.0 ? factor : 1.0));
    }
}

// What makes a geographic or projected CRS (bound or not), its names and
// its conversion aside: the ellipsoid, the prime meridian, the axes and the
// bound operation's parameters. Sorted by key.
inline numbers CrsNumbers(PJ_CONTEXT* context, const PJ* crs)
{
    numbers out;
    PJ* source = proj_get_type(crs) == PJ_TYPE_BOUND_CRS ? proj_get_source_crs(context, crs) : nullptr;
    if (source != nullptr) {
        if (PJ* bound = proj_crs_get_coordoperation(context, crs)) {
            AddOperation(context, bound, out);
            proj_destroy(bound);
        }
        crs = source;
    }
    if (PJ* ellipsoid = proj_get_ellipsoid(context, crs)) {
        double a = 0.0, b = 0.0, rf = 0.0;
        int computed = 0;
        proj_ellipsoid_get_parameters(context, ellipsoid, &a, &b, &computed, &rf);
        out.emplace_back("semi-major", a);
        out.emplace_back("semi-minor", b);
        proj_destroy(ellipsoid);
    }
    if (PJ* meridian = proj_get_prime_meridian(context, crs)) {
        double longitude = 0.0, factor = 1.0;
        proj_prime_meridian_get_parameters(context, meridian, &longitude, &factor, nullptr);
        out.emplace_back("prime meridian", longitude * factor);
        proj_destroy(meridian);
    }
    if (PJ* cs = proj_crs_get_coordinate_system(context, crs)) {
        for (int i = 0; i < proj_cs_get_axis_count(context, cs); ++i) {
            const char* direction = nullptr;
            double factor = 0.0;
            proj_cs_get_axis_info(context, cs, i, nullptr, nullptr, &direction, &factor, nullptr, nullptr, nullptr);
            out.emplace_back("axis " + std::to_string(i) + " " + (direction != nullptr ? direction : "?"), factor);
        }
        proj_destroy(cs);
    }
    proj_destroy(source);
    std::sort(out.begin(), out.end());
    return out;
}

// The CRS itself when not bound; else its source. Destroy what it returns.
inline PJ* Unbound(PJ_CONTEXT* context, const PJ* crs)
{
    return proj_get_type(crs) == PJ_TYPE_BOUND_CRS ? proj_get_source_crs(context, crs) : proj_clone(context, crs);
}

// A projected CRS's east and north of a 5 x 5 grid over the box (degrees),
// through the conversion from its base (longitude and latitude in, east
// and north out); empty for another kind of CRS. Methods and parameters
// that are named otherwise but convert alike give the same coordinates.
inline std::vector<PJ_COORD> Converted(PJ_CONTEXT* context, const PJ* crs, double west, double south, double east,
                                       double north)
{
    std::vector<PJ_COORD> out;
    PJ* projected = Unbound(context, crs);
    PJ* base = projected != nullptr && proj_get_type(projected) == PJ_TYPE_PROJECTED_CRS
                   ? proj_crs_get_geodetic_crs(context, projected)
                   : nullptr;
    PJ* operation = base != nullptr ? proj_create_crs_to_crs_from_pj(context, base, projected, nullptr, nullptr)
                                    : nullptr;
    PJ* normalised = operation != nullptr ? proj_normalize_for_visualization(context, operation) : nullptr;
    if (east < west)
        east += 360.0;
    for (int i = 0; normalised != nullptr && i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            const double lon = west + (east - west) * (0.1 + 0.2 * i);
            const double lat = south + (north - south) * (0.1 + 0.2 * j);
            out.push_back(proj_trans(normalised, PJ_FWD, proj_coord(lon > 180.0 ? lon - 360.0 : lon, lat, 0, 0)));
        }
    proj_destroy(normalised);
    proj_destroy(operation);
    proj_destroy(base);
    proj_destroy(projected);
    return out;
}

// The EPSG code of a CRS's conversion method: PROJ's, else the one our
// text gives its PROJECTION (PROJ does not know every method name we
// write); empty when neither says.
inline std::string MethodCode(PJ_CONTEXT* context, const PJ* projected, const std::string& text)
{
    std::string code;
    if (PJ* conversion = proj_crs_get_coordoperation(context, projected)) {
        const char* known = nullptr;
        proj_coordoperation_get_method_info(context, conversion, nullptr, nullptr, &known);
        code = known != nullptr ? known : "";
        proj_destroy(conversion);
    }
    const std::size_t at = text.find("PROJECTION[");
    const std::size_t end = at == std::string::npos ? at : text.find("PARAMETER[", at);
    const std::string authority = "AUTHORITY[\"EPSG\",\"";
    const std::size_t given = at == std::string::npos ? at : text.find(authority, at);
    if (code.empty() && given != std::string::npos && given < end) {
        const std::size_t from = given + authority.size();
        code = text.substr(from, text.find('"', from) - from);
    }
    return code;
}

// The values of a conversion's parameters in SI units, sorted: what is
// left of it with the parameters' names aside.
inline std::vector<double> ParameterValues(PJ_CONTEXT* context, const PJ* projected)
{
    numbers parameters;
    if (PJ* conversion = proj_crs_get_coordoperation(context, projected)) {
        AddOperation(context, conversion, parameters);
        proj_destroy(conversion);
    }
    std::vector<double> values;
    for (const auto& [key, value] : parameters)
        if (key.rfind("parameter ", 0) == 0)
            values.push_back(value);
    std::sort(values.begin(), values.end());
    return values;
}

// Two values equal but for rounding to 12 significant digits.
inline bool Alike(double a, double b)
{
    return std::fabs(a - b) <= 1e-11 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

} // namespace detail

// True when PROJ reads `ours` as `theirs` but for names (of the datum, the
// CRS, the ellipsoid, the method and its parameters) and values rounded to
// 12 significant digits: the same ellipsoid, prime meridian, axes and bound
// operation, and a projected CRS's conversion gives the same coordinates
// within 1 mm over the area of use. Where PJ_COMP_EQUIVALENT says they
// differ, this tells a text that names things otherwise from one of a
// different CRS.
inline bool SameButForNamesOrRounding(PJ_CONTEXT* context, const std::string& ours, const PJ* theirs)
{
    if (ours.empty() || theirs == nullptr)
        return false;
    PJ* read = proj_create(context, ours.c_str());
    if (read == nullptr)
        return false;
    const detail::numbers mine = detail::CrsNumbers(context, read);
    const detail::numbers other = detail::CrsNumbers(context, theirs);
    bool same = mine.size() == other.size() && !mine.empty();
    for (std::size_t i = 0; same && i < mine.size(); ++i)
        same = mine[i].first == other[i].first && detail::Alike(mine[i].second, other[i].second);
    double west = 0.0, south = 0.0, east = 0.0, north = 0.0;
    PJ* unbound = detail::Unbound(context, theirs);
    const bool area = unbound != nullptr &&
                      proj_get_area_of_use(context, unbound, &west, &south, &east, &north, nullptr) != 0 && west > -1000.0;
    proj_destroy(unbound);
    if (same && area) {
        const std::vector<PJ_COORD> a = detail::Converted(context, read, west, south, east, north);
        const std::vector<PJ_COORD> b = detail::Converted(context, theirs, west, south, east, north);
        const auto runs = [](const std::vector<PJ_COORD>& points) {
            return std::any_of(points.begin(), points.end(),
                               [](const PJ_COORD& p) { return std::isfinite(p.xy.x) && std::isfinite(p.xy.y); });
        };
        if (runs(a) || runs(b)) {
            same = a.size() == b.size();
            for (std::size_t i = 0; same && i < a.size(); ++i)
                same = std::hypot(a[i].xy.x - b[i].xy.x, a[i].xy.y - b[i].xy.y) <= 1e-3;
        } else {
            // A method PROJ cannot run (the west-orientated Lambert among
            // them): the same method code and the same parameter values.
            PJ* mine_projected = detail::Unbound(context, read);
            PJ* their_projected = detail::Unbound(context, theirs);
            const std::string code = detail::MethodCode(context, mine_projected, ours);
            const std::vector<double> x = detail::ParameterValues(context, mine_projected);
            const std::vector<double> y = detail::ParameterValues(context, their_projected);
            same = !code.empty() && code == detail::MethodCode(context, their_projected, "") && x.size() == y.size();
            for (std::size_t i = 0; same && i < x.size(); ++i)
                same = detail::Alike(x[i], y[i]);
            proj_destroy(mine_projected);
            proj_destroy(their_projected);
        }
    }
    proj_destroy(read);
    return same && area;
}

} // namespace vyk_wkt_beside_proj
