#pragma once
// The check the WKT benchmarks make of their answers before they time them:
// PROJ reads the text we wrote as a CRS equivalent to the one it made itself.
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace vyk_wkt_beside_proj {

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

// What makes a geographic or projected CRS (bound or not), its names aside:
// the ellipsoid, the prime meridian, the conversion, the axes, and the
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
    if (PJ* conversion = proj_crs_get_coordoperation(context, crs)) {
        AddOperation(context, conversion, out);
        proj_destroy(conversion);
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

} // namespace detail

// True when PROJ reads `ours` as `theirs` but for names (of the datum, the
// CRS, the ellipsoid, the parameters) and values rounded to 12 significant
// digits: the same ellipsoid, prime meridian, conversion, axes and bound
// operation. Where PJ_COMP_EQUIVALENT says they differ, this tells a text
// that names things otherwise from one of a different CRS.
inline bool SameButForNamesOrRounding(PJ_CONTEXT* context, const std::string& ours, const PJ* theirs)
{
    if (ours.empty() || theirs == nullptr)
        return false;
    PJ* read = proj_create(context, ours.c_str());
    if (read == nullptr)
        return false;
    const detail::numbers mine = detail::CrsNumbers(context, read);
    proj_destroy(read);
    const detail::numbers other = detail::CrsNumbers(context, theirs);
    if (mine.size() != other.size() || mine.empty())
        return false;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const double a = mine[i].second;
        const double b = other[i].second;
        if (mine[i].first != other[i].first || std::fabs(a - b) > 1e-11 * std::max({1.0, std::fabs(a), std::fabs(b)}))
            return false;
    }
    return true;
}

} // namespace vyk_wkt_beside_proj
