#pragma once
// Fixed texts and sets of the WKT layer and its neighbours: the local height
// model templates, the catalogue's definition sets, the EPSG method-code sets,
// default names and the catalogue's name prefixes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Vyk::geo2::wkt {

// Local height model templates, written compact.
inline constexpr std::string_view geoid_height_template =
    "PARAM_MT[\"Geoid_Height_Model\",PARAMETER[\"geoid_model_name\",\"Geoid Height\"],"
    "PARAMETER[\"geoid_model_file\",\"\"],PARAMETER[\"file_format\",\"ZKF\"],PARAMETER[\"file_type\",\"binary\"],"
    "PARAMETER[\"file_unit\",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
    "PARAMETER[\"interpolation_method\",\"tin\"],"
    "PARAMETER[\"transformation_accuracy\",0.05,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
    "PARAMETER[\"vyk_id\",\"900\"],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]";
inline constexpr std::string_view height_correction_template =
    "PARAM_MT[\"Height_Correction_Model\",PARAMETER[\"geoid_model_name\",\"Height Level\"],"
    "PARAMETER[\"geoid_model_file\",\"\"],PARAMETER[\"file_format\",\"ZKF\"],PARAMETER[\"file_type\",\"binary\"],"
    "PARAMETER[\"file_unit\",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
    "PARAMETER[\"interpolation_method\",\"tin\"],"
    "PARAMETER[\"transformation_accuracy\",0.05,UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]],"
    "PARAMETER[\"vyk_id\",\"1900\"],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]";
inline constexpr std::string_view local_height_level_template =
    "VERT_CS[\"Local Height Level\",VERT_DATUM[\"Local Height Level Model\",2005],"
    "AXIS[\"Gravity-related height\",UP],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]";

// Catalogue definition sets, in their fixed order.
inline constexpr std::array<std::string_view, 8> wkt1_keywords = {"COMPD_CS", "FITTED_CS", "GEOCCS",  "GEOGCS",
                                                                  "LOCAL_CS", "PROJCS",    "VERT_CS", "VDATUM"};
inline constexpr std::array<std::string_view, 5> wkt2_keywords = {"GEODCRS", "GEODETICCRS", "PROJCRS", "PROJECTEDCRS",
                                                                  "COMPOUNDCRS"};
// Matched whole.
inline constexpr std::array<std::string_view, 19> projection_names = {"Mercator",
                                                                      "Albers Equal Area",
                                                                      "American Polyconic",
                                                                      "Lambert Azimuthal Equal Area",
                                                                      "Hotine Oblique Mercator (Variant A)",
                                                                      "Hotine Oblique Mercator (Variant B)",
                                                                      "Hotine Oblique Mercator (RSO)",
                                                                      "Hotine Oblique Mercator",
                                                                      "Oblique Mercator",
                                                                      "Lambert Conic Conformal (2SP Belgium)",
                                                                      "Lambert Conic Conformal (1SP West Orientated)",
                                                                      "Lambert Conic Conformal (2SP Michigan)",
                                                                      "Cassini-Soldner",
                                                                      "Equirectangular (Spherical Earth)",
                                                                      "New Zealand Map Grid",
                                                                      "Stereographic",
                                                                      "Tangent Plane",
                                                                      "Irish Grid",
                                                                      "Local Construction Grid"};
// Matched as a part of the name.
inline constexpr std::array<std::string_view, 13> projection_name_parts = {
    "Transverse Mercator (North Oriented)",
    "Transverse Mercator (South Oriented)",
    "Transverse Mercator (North Orientated)",
    "Transverse Mercator (South Orientated)",
    "Transverse Mercator (North Hemisphere)",
    "Transverse Mercator (South Hemisphere)",
    "Transverse Mercator (North oriented)",
    "Transverse Mercator (South oriented)",
    "Lambert Conic Conformal (One Standard Parallel)",
    "Lambert Conic Conformal (Two Standard Parallels)",
    "Dutch Datum (RD) / Stereographic",
    "OS GB 1936 / Transverse Mercator (North Oriented)",
    "OS GB 1936 / Transverse Mercator (North Orientated)"};

// A CRS name the catalogue recognises: equal to a whole name or holding a part.
bool is_catalogue_projection_name(std::string_view name);
// A catalogue line holding a "[" whose text before the first "[", trimmed, is a
// WKT version 1 CRS keyword.
bool is_catalogue_definition_line(std::string_view line);

// EPSG coordinate operation method codes, sorted for std::binary_search.
inline constexpr std::array<std::int64_t, 3> grid_file_methods = {9613, 9614, 9615};
inline constexpr std::array<std::int64_t, 10> geographic_2d_methods = {1054, 1057, 1063, 1133, 9603,
                                                                       9606, 9607, 9619, 9620, 9636};
inline constexpr std::array<std::int64_t, 10> geocentric_methods = {1031, 1032, 1033, 1034, 1053,
                                                                    1056, 1061, 1065, 1132, 9604};
inline constexpr std::array<std::int64_t, 12> helmert_methods = {1031, 1032, 1033, 1035, 1037, 1038,
                                                                 1132, 1133, 1140, 9603, 9606, 9607};
inline constexpr std::array<std::int64_t, 34> supported_projection_methods = {
    1024, 1026, 1027, 1028, 1029, 1044, 1051, 1108, 1111, 9801, 9802, 9803, 9804, 9805, 9806, 9807, 9808,
    9809, 9810, 9811, 9812, 9814, 9815, 9818, 9820, 9821, 9822, 9823, 9825, 9826, 9829, 9830, 9841, 9842};
// Laborde oblique Mercator (9813) and the TM zoned grid system (9824) among
// them: no projection the library has gives their coordinates.
inline constexpr std::array<std::int64_t, 24> excluded_projection_methods = {
    1041, 1042, 1043, 1052, 1078, 1102, 1119, 1125, 1130, 9813, 9816, 9817,
    9819, 9824, 9827, 9828, 9831, 9832, 9833, 9834, 9835, 9838, 9839, 9840};

namespace constants_detail {
template <std::size_t N, std::size_t M>
constexpr std::array<std::int64_t, N + M> sorted_union(const std::array<std::int64_t, N>& a,
                                                       const std::array<std::int64_t, M>& b)
{
    std::array<std::int64_t, N + M> out{};
    std::size_t i = 0, j = 0, k = 0;
    while (i < N || j < M) {
        if (j == M || (i < N && a[i] < b[j]))
            out[k++] = a[i++];
        else
            out[k++] = b[j++];
    }
    return out;
}
} // namespace constants_detail

// The parametric set (geographic 2D with geocentric) and the same with the
// grid-file methods; the member sets are disjoint, so the unions are fixed.
inline constexpr auto parametric_methods = constants_detail::sorted_union(geographic_2d_methods, geocentric_methods);
inline constexpr auto parametric_and_grid_methods =
    constants_detail::sorted_union(parametric_methods, grid_file_methods);

template <std::size_t N>
constexpr bool contains_code(const std::array<std::int64_t, N>& set, std::int64_t code)
{
    return std::binary_search(set.begin(), set.end(), code);
}

// The set an operation search of kind 0, 1 or 2 accepts methods from; false for
// any other kind.
bool search_accepts_method(int search_kind, std::int64_t method_code);

// Default names and fixed texts.
inline constexpr std::string_view wgs84_datum_name = "WGS_84";
inline constexpr std::string_view zero_towgs84 = "TOWGS84[0,0,0,0,0,0,0]";
inline constexpr std::string_view unnamed_vert_cs = "Unnamed Vert CS";
inline constexpr std::string_view temporary_authority = "TEMP";
inline constexpr std::string_view local_construction_grid = "Local Construction Grid";
inline constexpr std::string_view harn_suffix = " (HARN)";
inline constexpr std::string_view year_1986_suffix = " (1986)";
inline constexpr std::string_view transformation_exclusion_file = "transformation_exclusion_list.dat";

// Name prefixes by kind of definition.
namespace catalogue_prefix {
inline constexpr std::string_view geographic = "FG_";
inline constexpr std::string_view projected = "FP_";
inline constexpr std::string_view geocentric = "FC_";
inline constexpr std::string_view datum = "FD_";
inline constexpr std::string_view vertical = "FV_";
inline constexpr std::string_view local = "FL_";
inline constexpr std::string_view geographic_c = "FGC_";
inline constexpr std::string_view projected_c = "FPC_";
inline constexpr std::string_view geocentric_c = "FCC_";
inline constexpr std::string_view datum_c = "FDC_";
inline constexpr std::string_view vertical_c = "FVC_";
inline constexpr std::string_view local_c = "FLC_";
inline constexpr std::string_view gcs = "GCS_";
inline constexpr std::string_view d = "D_";
} // namespace catalogue_prefix

} // namespace Vyk::geo2::wkt
