/*
 * Gives each word a named constant, grouped in namespaces so that one identifier can hold
 * different texts: datum is "DATUM" among the keywords and "FD_" among the prefixes. The constants
 * are inline views over literals, which need no allocation and can be used during start-up; code
 * that needs a std::string copies the view, as the unit reader does. Several words are contained
 * in longer ones, which matters to code that searches instead of comparing whole texts. The
 * writer's METADATA and PARAMETER builders spell their words as literals, so a change here has to
 * be made there as well.
 */
#pragma once
// The words of the library's WKT dialect: node keywords, method and parameter
// names and fixed words. Every reader, writer and list compares against these
// texts, exactly and case-sensitively unless the caller says otherwise.
#include <string_view>

namespace Vyk::geo2::wkt {

namespace keyword {
inline constexpr std::string_view authority = "AUTHORITY";
inline constexpr std::string_view axis = "AXIS";
inline constexpr std::string_view compd_cs = "COMPD_CS";
inline constexpr std::string_view concat_mt = "CONCAT_MT";
inline constexpr std::string_view datum = "DATUM";
// A fitted system wraps a base system with a transform into it. The writer uses it just for the
// current datum, when the manager's engineering datum has a local grid.
inline constexpr std::string_view fitted_cs = "FITTED_CS";
inline constexpr std::string_view geoccs = "GEOCCS";
inline constexpr std::string_view geogcs = "GEOGCS";
inline constexpr std::string_view inverse_mt = "INVERSE_MT";
inline constexpr std::string_view local_cs = "LOCAL_CS";
inline constexpr std::string_view parameter = "PARAMETER";
inline constexpr std::string_view param_mt = "PARAM_MT";
inline constexpr std::string_view primem = "PRIMEM";
inline constexpr std::string_view projcs = "PROJCS";
inline constexpr std::string_view projection = "PROJECTION";
// WKT 1 gives the semi-major axis and the inverse flattening, so the semi-minor axis has to be
// derived: 6378137 and 298.257223563 give 6378137 * (1 - 1 / 298.257223563), about 6356752.314.
inline constexpr std::string_view spheroid = "SPHEROID";
// Room for a plain shift of up to seven numbers and no more: asked for a single CRS, the writer
// still falls back to the full tree when the matrix has a pivot, fixed heights or a derived class.
inline constexpr std::string_view towgs84 = "TOWGS84";
// The value after the name is the size in metres or radians: a degree is pi / 180, about
// 0.0174532925.
inline constexpr std::string_view unit = "UNIT";
inline constexpr std::string_view vert_cs = "VERT_CS";
inline constexpr std::string_view vert_datum = "VERT_DATUM";
inline constexpr std::string_view area = "AREA";
// Bounds are written west, east, south, north, which is not the south, west, north, east of WKT 2;
// a reader of this dialect must not mix up the two orders.
inline constexpr std::string_view bbox = "BBOX";
inline constexpr std::string_view metadata = "METADATA";
inline constexpr std::string_view projection_name = "PROJECTION_NAME";
inline constexpr std::string_view transform = "TRANSFORM";
} // namespace keyword

namespace axis_word {
// Directions are bare words in an AXIS node, whereas its name is quoted, as add_axis writes them.
inline constexpr std::string_view up = "UP";
inline constexpr std::string_view down = "DOWN";
inline constexpr std::string_view gravity_related_height = "Gravity-related height";
inline constexpr std::string_view ellipsoidal_height = "Ellipsoidal height";
inline constexpr std::string_view depth = "Depth";
// Datum types of VERT_DATUM, which WKT 1 gives as a number; kept as digits here because this list
// holds text.
inline constexpr std::string_view vert_datum_ellipsoidal = "2002";
inline constexpr std::string_view vert_datum_geoid = "2005";
inline constexpr std::string_view vert_datum_depth = "2006";
} // namespace axis_word

namespace authority_name {
// The codes in the unit reader's built-in table are numbers of this registry.
inline constexpr std::string_view epsg = "EPSG";
// The library's own authority for its model definitions.
inline constexpr std::string_view vyk = "VYK";
} // namespace authority_name

namespace method {
inline constexpr std::string_view geocentric_translation = "geocentric_translation";
// The same seven-parameter shift as coordinate_frame with the rotation signs reversed: a rotation
// of +1 in one convention is -1 in the other, so mixing up the names turns the shift the wrong
// way.
inline constexpr std::string_view position_vector = "position_vector";
inline constexpr std::string_view coordinate_frame = "coordinate_frame";
inline constexpr std::string_view molodensky_badekas_position_vector = "molodensky_badekas_position_vector";
inline constexpr std::string_view molodensky_badekas_coordinate_frame = "molodensky_badekas_coordinate_frame";
// The two time_dependent names make is_time_dependent true; the time_specific ones below do not.
// Both pairs end in position_vector or coordinate_frame, so a search for the short name also finds
// these.
inline constexpr std::string_view time_dependent_position_vector = "time_dependent_position_vector";
inline constexpr std::string_view time_dependent_coordinate_frame = "time_dependent_coordinate_frame";
inline constexpr std::string_view abridged_molodensky = "abridged_molodensky";
inline constexpr std::string_view standard_molodensky = "standard_molodensky";
inline constexpr std::string_view geographic_offset_2d = "geographic_offset_2d";
inline constexpr std::string_view geographic_offset_3d = "geographic_offset_3d";
inline constexpr std::string_view norway_offshore_interpolation = "norway_offshore_interpolation";
inline constexpr std::string_view nadcon = "nadcon";
inline constexpr std::string_view ntv2 = "ntv2";
inline constexpr std::string_view time_specific_position_vector = "time_specific_position_vector";
inline constexpr std::string_view time_specific_coordinate_frame = "time_specific_coordinate_frame";
inline constexpr std::string_view null = "null";
inline constexpr std::string_view iterative_molodensky = "iterative_molodensky";
inline constexpr std::string_view polynomial_transformation = "polynomial_transformation";
inline constexpr std::string_view grid_shift = "grid_shift";
inline constexpr std::string_view engineering = "engineering";
// Short forms the reader also recognises.
inline constexpr std::string_view helmert = "helmert";
// Contained in the abridged, standard, iterative and Badekas names, so a search must try the
// longer forms before falling back to this one.
inline constexpr std::string_view molodensky = "molodensky";
inline constexpr std::string_view badekas = "badekas";
inline constexpr std::string_view molodensky_badekas = "molodensky_badekas";
inline constexpr std::string_view abridged = "abridged";
inline constexpr std::string_view iterative = "iterative";
} // namespace method

namespace model {
// The text test is_height_model looks for this name and the next; is_grid_shift looks for the
// horizontal one. The last two in this group set off neither.
inline constexpr std::string_view geoid_height_model = "Geoid_Height_Model";
inline constexpr std::string_view height_correction_model = "Height_Correction_Model";
inline constexpr std::string_view horizontal_offset_model = "Horizontal_Offset_Model";
inline constexpr std::string_view fixed_height_offset = "Fixed_Height_Offset";
// Differs from projection_parameter::vertical_offset in case alone, so a comparison that ignores
// case cannot tell them apart.
inline constexpr std::string_view vertical_offset = "Vertical_Offset";
} // namespace model

// Helmert values, rates, epochs and polynomial terms.
namespace helmert {
inline constexpr std::string_view dx = "dx";
inline constexpr std::string_view dy = "dy";
inline constexpr std::string_view dz = "dz";
inline constexpr std::string_view ex = "ex";
inline constexpr std::string_view ey = "ey";
inline constexpr std::string_view ez = "ez";
inline constexpr std::string_view cx = "cx";
inline constexpr std::string_view cy = "cy";
inline constexpr std::string_view cz = "cz";
// Parts per million: a scale of 1 ppm multiplies by 1.000001 and moves a point 6,378 km from the
// origin by about 6.4 m.
inline constexpr std::string_view ppm = "ppm";
inline constexpr std::string_view matrix = "matrix";
inline constexpr std::string_view affine_zyx = "affine_zyx";
inline constexpr std::string_view helmert_ra = "helmert_ra";
inline constexpr std::string_view variant_rc = "variant_rc";
inline constexpr std::string_view src_height = "src_height";
inline constexpr std::string_view tgt_height = "tgt_height";
// A rate is called like its value with rate_ in front, for the d and e entries and ppm; the c
// entries have none. The short name is thus the tail of the rate's name, and ends_with on "dx"
// also accepts "rate_dx".
inline constexpr std::string_view rate_dx = "rate_dx";
inline constexpr std::string_view rate_dy = "rate_dy";
inline constexpr std::string_view rate_dz = "rate_dz";
inline constexpr std::string_view rate_ex = "rate_ex";
inline constexpr std::string_view rate_ey = "rate_ey";
inline constexpr std::string_view rate_ez = "rate_ez";
inline constexpr std::string_view rate_ppm = "rate_ppm";
inline constexpr std::string_view t_0 = "t_0";
inline constexpr std::string_view t_trans = "t_trans";
} // namespace helmert

namespace poly {
inline constexpr std::string_view x_offset = "x_offset";
inline constexpr std::string_view y_offset = "y_offset";
inline constexpr std::string_view z_offset = "z_offset";
inline constexpr std::string_view factor = "factor";
inline constexpr std::string_view src_factor = "src_factor";
inline constexpr std::string_view tgt_factor = "tgt_factor";
inline constexpr std::string_view dim = "dim";
// From here on these are pieces of a name and not whole names; single letters occur in nearly any
// text, so they are of use only at a known position.
inline constexpr std::string_view prefix_a = "A";
inline constexpr std::string_view prefix_b = "B";
inline constexpr std::string_view index_u = "u";
inline constexpr std::string_view index_v = "v";
} // namespace poly

namespace grid {
inline constexpr std::string_view latitude_difference_file = "latitude_difference_file";
inline constexpr std::string_view longitude_difference_file = "longitude_difference_file";
// Ends in longitude_difference_file, so a test on the ending must look for the combined name
// first; the easting and northing names nest in the same way.
inline constexpr std::string_view latitude_and_longitude_difference_file = "latitude_and_longitude_difference_file";
inline constexpr std::string_view easting_difference_file = "easting_difference_file";
inline constexpr std::string_view northing_difference_file = "northing_difference_file";
inline constexpr std::string_view easting_and_northing_difference_file = "easting_and_northing_difference_file";
inline constexpr std::string_view difference_file = "difference_file";
inline constexpr std::string_view geoid_model_file = "geoid_model_file";
inline constexpr std::string_view geoid_model_name = "geoid_model_name";
inline constexpr std::string_view shift_model_file = "shift_model_file";
inline constexpr std::string_view shift_model_name = "shift_model_name";
inline constexpr std::string_view model_datum_name = "model_datum_name";
inline constexpr std::string_view file_format = "file_format";
inline constexpr std::string_view file_type = "file_type";
inline constexpr std::string_view file_unit = "file_unit";
inline constexpr std::string_view interpolation_method = "interpolation_method";
// The name under which the writer puts accuracies, in the unit that follows; the bare accuracy
// below is its ending.
inline constexpr std::string_view transformation_accuracy = "transformation_accuracy";
inline constexpr std::string_view accuracy = "accuracy";
inline constexpr std::string_view data_mask = "data_mask";
inline constexpr std::string_view reference_year = "reference_year";
inline constexpr std::string_view ellipsoid = "ellipsoid";
inline constexpr std::string_view vyk_id = "vyk_id";
inline constexpr std::string_view coordinates = "coordinates";
inline constexpr std::string_view geographic = "geographic";
inline constexpr std::string_view topocentric = "topocentric";
inline constexpr std::string_view x_factor = "x_factor";
inline constexpr std::string_view y_factor = "y_factor";
inline constexpr std::string_view z_factor = "z_factor";
inline constexpr std::string_view option = "option";
inline constexpr std::string_view semi_major = "semi_major";
inline constexpr std::string_view semi_minor = "semi_minor";
inline constexpr std::string_view bilinear = "bilinear";
inline constexpr std::string_view spline = "spline";
inline constexpr std::string_view binary = "binary";
} // namespace grid

namespace projection_parameter {
inline constexpr std::string_view central_meridian = "central_meridian";
inline constexpr std::string_view false_easting = "false_easting";
inline constexpr std::string_view false_northing = "false_northing";
inline constexpr std::string_view latitude_of_origin = "latitude_of_origin";
inline constexpr std::string_view latitude_of_center = "latitude_of_center";
inline constexpr std::string_view longitude_of_center = "longitude_of_center";
inline constexpr std::string_view latitude_of_false_origin = "latitude_of_false_origin";
inline constexpr std::string_view longitude_of_false_origin = "longitude_of_false_origin";
// Contained in pseudo_standard_parallel_1, so a substring search for it also hits the pseudo
// parallel.
inline constexpr std::string_view standard_parallel_1 = "standard_parallel_1";
inline constexpr std::string_view standard_parallel_2 = "standard_parallel_2";
inline constexpr std::string_view scale_factor = "scale_factor";
inline constexpr std::string_view azimuth = "azimuth";
inline constexpr std::string_view rectified_grid_angle = "rectified_grid_angle";
inline constexpr std::string_view radius_of_auxiliary_sphere = "radius_of_auxiliary_sphere";
inline constexpr std::string_view zone_width = "zone_width";
inline constexpr std::string_view vertical_offset = "vertical_offset";
inline constexpr std::string_view latitude_of_standard_parallel = "latitude_of_standard_parallel";
inline constexpr std::string_view longitude_of_origin = "longitude_of_origin";
inline constexpr std::string_view pseudo_standard_parallel_1 = "pseudo_standard_parallel_1";
inline constexpr std::string_view initial_longitude = "initial_longitude";
inline constexpr std::string_view variant = "variant";
} // namespace projection_parameter

// Words that name a projection method inside a longer method name.
namespace projection_word {
// Lower case throughout, whereas method names in WKT often carry capitals, so look for these
// without regard to case. One word seldom settles the method: lambert occurs in conformal conic
// and in azimuthal names, and mercator in transverse, oblique and pseudo ones.
inline constexpr std::string_view albers = "albers";
inline constexpr std::string_view auxiliary = "auxiliary";
inline constexpr std::string_view azimuthal = "azimuthal";
inline constexpr std::string_view belgium = "belgium";
inline constexpr std::string_view boaga = "boaga";
// Holds spaces, as new zealand does: a name joined by underscores, like British_National_Grid,
// does not contain it until the underscores are turned into spaces.
inline constexpr std::string_view british_national_grid = "british national grid";
inline constexpr std::string_view carree = "carree";
inline constexpr std::string_view cassini = "cassini";
inline constexpr std::string_view center = "center";
inline constexpr std::string_view conformal = "conformal";
// Also part of polyconic, so test for that word first.
inline constexpr std::string_view conic = "conic";
inline constexpr std::string_view cylindrical = "cylindrical";
inline constexpr std::string_view equidistant = "equidistant";
inline constexpr std::string_view gauss = "gauss";
inline constexpr std::string_view hotine = "hotine";
inline constexpr std::string_view hyperbolic = "hyperbolic";
inline constexpr std::string_view kruger = "kruger";
inline constexpr std::string_view lambert = "lambert";
inline constexpr std::string_view mercator = "mercator";
inline constexpr std::string_view michigan = "michigan";
inline constexpr std::string_view new_zealand = "new zealand";
inline constexpr std::string_view north = "north";
inline constexpr std::string_view oblique = "oblique";
inline constexpr std::string_view orientated = "orientated";
inline constexpr std::string_view polar = "polar";
inline constexpr std::string_view pole = "pole";
inline constexpr std::string_view polyconic = "polyconic";
inline constexpr std::string_view pseudo = "pseudo";
inline constexpr std::string_view south = "south";
inline constexpr std::string_view one_sp = "1sp";
inline constexpr std::string_view two_sp = "2sp";
inline constexpr std::string_view spherical = "spherical";
inline constexpr std::string_view stereographic = "stereographic";
inline constexpr std::string_view swiss = "swiss";
inline constexpr std::string_view tangent = "tangent";
inline constexpr std::string_view transverse = "transverse";
inline constexpr std::string_view web = "web";
inline constexpr std::string_view west = "west";
} // namespace projection_word

namespace engineering_parameter {
// The start of x_local_to, and the same holds for the other local and global x and y names; the z
// names have no such partner.
inline constexpr std::string_view x_local = "x_local";
inline constexpr std::string_view y_local = "y_local";
inline constexpr std::string_view z_local = "z_local";
inline constexpr std::string_view x_global = "x_global";
inline constexpr std::string_view y_global = "y_global";
inline constexpr std::string_view z_global = "z_global";
inline constexpr std::string_view x_local_to = "x_local_to";
inline constexpr std::string_view y_local_to = "y_local_to";
inline constexpr std::string_view x_global_to = "x_global_to";
inline constexpr std::string_view y_global_to = "y_global_to";
inline constexpr std::string_view azimuth_local = "azimuth_local";
inline constexpr std::string_view azimuth_global = "azimuth_global";
inline constexpr std::string_view x_scale = "x_scale";
inline constexpr std::string_view y_scale = "y_scale";
inline constexpr std::string_view local_rotation = "local_rotation";
} // namespace engineering_parameter

namespace metadata_parameter {
inline constexpr std::string_view version = "version";
inline constexpr std::string_view source = "source";
inline constexpr std::string_view code = "code";
inline constexpr std::string_view type = "type";
inline constexpr std::string_view timestamp = "timestamp";
inline constexpr std::string_view comment = "comment";
// The text is a bare t, not the constant's name. The writer gives it in years and leaves it out
// when the epoch is 0.
inline constexpr std::string_view epoch = "t";
// This and the next two are values of type and must match metadata_type_text in the writer letter
// for letter, capitals and spaces included.
inline constexpr std::string_view type_project = "Project";
inline constexpr std::string_view type_positioning_system = "Positioning System";
inline constexpr std::string_view type_fixed_node = "Fixed Node";
} // namespace metadata_parameter

namespace crs_kind {
inline constexpr std::string_view geographic_2d = "geographic 2D";
inline constexpr std::string_view geographic_3d = "geographic 3D";
inline constexpr std::string_view geocentric = "geocentric";
inline constexpr std::string_view projected = "projected";
inline constexpr std::string_view vertical = "vertical";
inline constexpr std::string_view compound = "compound";
} // namespace crs_kind

// Prefixes of the EPSG layer's naming styles.
namespace epsg_prefix {
// Each prefix is three characters long and the middle one tells the kinds apart, so a test must
// look at the second letter at least.
inline constexpr std::string_view geographic = "FG_";
inline constexpr std::string_view geocentric = "FC_";
inline constexpr std::string_view datum = "FD_";
inline constexpr std::string_view projected = "FP_";
inline constexpr std::string_view vertical = "FV_";
} // namespace epsg_prefix

namespace punctuation {
// WKT 1 also permits round brackets; this list names the square pair alone.
inline constexpr std::string_view open_bracket = "[";
inline constexpr std::string_view close_bracket = "]";
inline constexpr std::string_view comma = ",";
inline constexpr std::string_view quote = "\"";
inline constexpr std::string_view empty = "";
} // namespace punctuation

} // namespace Vyk::geo2::wkt
