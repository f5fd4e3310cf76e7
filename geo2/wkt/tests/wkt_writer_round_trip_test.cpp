// The writer's text of every manager the reader reads back into the same CRS:
// the same text again, equal trees, and the same coordinates.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace wkt_writer_round_trip_test {

using namespace Vyk::geo2;

// Given to set_endpoints for both ends in expect_same_points. Points go in and come out in degrees
// under it, which is why the results there are multiplied by radians_per_degree before they meet
// the tolerance.
constexpr std::uint16_t geographic_degrees = 0x8212;
// Pi/180 to the full precision of a double. The WKT texts mostly write the same factor with 15
// digits, 0.0174532925199433, so this constant serves only the arithmetic of the tests and is not
// the factor the reader takes from a text.
constexpr double radians_per_degree = 0.017453292519943295;

// A fixture that cannot be opened gives an empty string, not an error, so a wrong folder shows
// only later, in the test that reads the text.
std::string gdal_text(const std::string& code)
{
    // Without VYK_TEST_DATA the fixtures are looked for in the current directory, so the tests
    // then depend on where they are started.
    const char* folder = std::getenv("VYK_TEST_DATA");
    std::ifstream in(std::string(folder == nullptr ? "." : folder) + "/gdal_" + code + "_single_line.wkt",
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    // The file is opened in binary mode, so a Windows line end arrives as two characters and both
    // are stripped. The texts are also glued into larger ones, for example before ",METADATA[...]"
    // or inside FITTED_CS, where a line break would end up in the middle of the WKT.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

// PRIMEM and UNIT carry no AUTHORITY here or in wgs84, unlike in osgb36, so the corpus holds both
// forms. Several cases search these texts for exact pieces, such as the datum's AUTHORITY, and
// have to follow any change of them.
const char* const ed50 =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297,AUTHORITY["EPSG","7022"]],AUTHORITY["EPSG","6230"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4230"]])";
const char* const wgs84 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],AUTHORITY["EPSG","4326"]])";
// The rotations in this TOWGS84 are not zero, and their sign depends on the Helmert convention.
// That is what makes the text fit for the two corpus entries that read it as position vector and
// as coordinate frame.
const char* const osgb36 =
    R"(GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]])";

// Gives three root nodes: the source CRS, the target CRS and a TRANSFORM that repeats both around
// the method. param_mt is pasted in as it is, so it may be a PARAM_MT, a CONCAT_MT or a
// deliberately misspelt node, and it must bring its own closing bracket.
std::string ed50_transform(const std::string& param_mt)
{
    return std::string(ed50) + "," + wgs84 + R"(,TRANSFORM["ED50 to WGS 84",)" + ed50 + "," + wgs84 + "," + param_mt +
           R"(,AUTHORITY["EPSG","1133"]])";
}

struct corpus_text
{
    // Not only shown in failures: SingleModeKeepsWhatTowgs84CannotCarry and
    // FreshWritersGiveTheSameText look entries up by this exact string, so a label renamed here
    // has to be renamed there too.
    std::string label;
    std::string text;
    // Whether points can be compared (no grid files needed).
    bool points;
    // Set only on the reader of the original text. The readers of the written texts keep their own
    // default, so for the entry with 0 the written text itself has to say which convention the
    // rotations follow, or the points of the second manager would move.
    std::int32_t towgs84_position_vector = 1;
    // Whether the first text is written again as it is; otherwise its values
    // are, and the text is the same from the second writing on (numbers the
    // writer first met without a unit take the unit's digits after that).
    bool first_text_again = true;
};

// Built anew at each call, with the fixtures read from disk. An entry added here also runs through
// ReaderCorpus, CutRootKeywordRefusedByName and MisspeltNodeRefusedByNameOrChangesNothing, so it
// must be readable as a whole, and each of its keywords must be one the reader either needs or can
// lose without changing the text.
std::vector<corpus_text> corpus()
{
    std::vector<corpus_text> texts;
    // 5773 is a vertical CRS alone: without a geodetic datum there is no
    // manager to write.
    for (const char* code : {"2227", "2314", "27200", "27700", "28992", "29873", "3032", "3035", "31370", "32631",
                             "3857", "4230", "4326", "5041", "5880", "7405"})
        texts.push_back({std::string("gdal ") + code, gdal_text(code), true});
    // This entry and the next share one text and differ only in the reader's convention, so the
    // same seven numbers have to yield two different shifts, and each has to survive its own round
    // trip.
    texts.push_back({"towgs84 position vector", osgb36, true, 1});
    texts.push_back({"towgs84 coordinate frame", osgb36, true, 0});
    texts.push_back({"null", ed50_transform(R"(PARAM_MT["null"])"), true});
    texts.push_back({"geocentric translation",
                     ed50_transform(R"(PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]])"),
                     true});
    // A plain seven-parameter shift with no pivot, epoch or heights.
    // SingleModeKeepsWhatTowgs84CannotCarry uses it as the case that fits into TOWGS84, so giving
    // it any of these would change what that test expects.
    texts.push_back({"position vector",
                     ed50_transform(R"(PARAM_MT["position_vector",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],)"
                                    R"(PARAMETER["ex",0.1],PARAMETER["ey",-0.2],PARAMETER["ez",0.3],PARAMETER["ppm",1.5],)"
                                    R"(PARAMETER["transformation_accuracy",2]])"),
                     true});
    // The two heights have no place among the seven values of a TOWGS84, so in single mode this
    // entry must come out as a TRANSFORM.
    texts.push_back({"coordinate frame with heights",
                     ed50_transform(R"(PARAM_MT["coordinate_frame",PARAMETER["matrix","variant_rc"],PARAMETER["dx",-87],)"
                                    R"(PARAMETER["dy",-98],PARAMETER["dz",-121],PARAMETER["ex",0.1],PARAMETER["ey",-0.2],)"
                                    R"(PARAMETER["ez",0.3],PARAMETER["ppm",1.5],PARAMETER["src_height",0],PARAMETER["tgt_height",43]])"),
                     true});
    // cx, cy and cz are the pivot the rotation turns about. TOWGS84 has no place for it, and
    // leaving it out would change the shift, because the rotation would then turn about the
    // Earth's centre.
    texts.push_back({"molodensky badekas",
                     ed50_transform(R"(PARAM_MT["molodensky_badekas_coordinate_frame",PARAMETER["cx",3900000],PARAMETER["cy",300000],)"
                                    R"(PARAMETER["cz",5000000],PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],)"
                                    R"(PARAMETER["ex",0.1],PARAMETER["ey",-0.2],PARAMETER["ez",0.3],PARAMETER["ppm",1.5]])"),
                     true});
    // The rates act over the years between t_0 and t_trans: 2020.5 - 2010 = 10.5, so dx becomes
    // -87 + 10.5 * 0.01 = -86.895. Having t_trans makes the result independent of the day the test
    // runs; EpochOfUseStaysTheClocks covers the same method without it.
    texts.push_back({"time dependent",
                     ed50_transform(R"(PARAM_MT["time_dependent_coordinate_frame",PARAMETER["dx",-87],PARAMETER["dy",-98],)"
                                    R"(PARAMETER["dz",-121],PARAMETER["ex",0.1],PARAMETER["ey",-0.2],PARAMETER["ez",0.3],)"
                                    R"(PARAMETER["ppm",1.5],PARAMETER["rate_dx",0.01],PARAMETER["rate_ez",0.002],)"
                                    R"(PARAMETER["t_0",2010],PARAMETER["t_trans",2020.5]])"),
                     true});
    texts.push_back({"geographic offset",
                     ed50_transform(R"(PARAM_MT["geographic_offset_3d",PARAMETER["ex",0.001],PARAMETER["ey",-0.002],PARAMETER["dz",3]])"),
                     true});
    texts.push_back({"abridged molodensky",
                     ed50_transform(R"(PARAM_MT["abridged_molodensky",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]])"),
                     true});
    // Some coefficients are zero on purpose (Au1v1, Bu1v0), so the text mixes terms that matter
    // with terms that add nothing. Points are not compared for this entry, only the written texts.
    texts.push_back({"polynomial",
                     ed50_transform(R"(PARAM_MT["polynomial_transformation",PARAMETER["src_factor",1],PARAMETER["tgt_factor",1],)"
                                    R"(PARAMETER["dim",2],PARAMETER["A0",0.001],PARAMETER["Au0v1",0.0001],PARAMETER["Au1v0",0.0002],)"
                                    R"(PARAMETER["Au1v1",0],PARAMETER["B0",-0.001],PARAMETER["Bu0v1",0.0003],PARAMETER["Bu1v0",0],)"
                                    R"(PARAMETER["Bu1v1",0.0001]])"),
                     false});
    texts.push_back({"offshore",
                     ed50_transform(R"(PARAM_MT["norway_offshore_interpolation",PARAMETER["option",1]])"), false});
    // The grid file is only named. With points false, read_text also gets false as its third
    // argument, and the entry tests the texts alone.
    texts.push_back({"ntv2",
                     ed50_transform(R"(PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","ntf_r93.gsb"],AUTHORITY["EPSG","9615"]])"),
                     false});
    texts.push_back({"nadcon",
                     ed50_transform(R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],PARAMETER["longitude_difference_file","conus.los"]])"),
                     false});
    // The easting and northing differences of the grid shift apply to projected coordinates, so
    // the CONCAT_MT below puts this same projection before and after the shift.
    const std::string tm =
        R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",6378137],PARAMETER["semi_minor",6356752.314140356],)"
        R"(PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],)"
        R"(PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000]])";
    texts.push_back({"ostn15",
                     ed50_transform("CONCAT_MT[" + tm +
                                    R"(,PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],PARAMETER["interpolation_method","bilinear"],)"
                                    R"(PARAMETER["file_format","eednnd"],PARAMETER["easting_difference_file","OSTN15E.BIN"],)"
                                    R"(PARAMETER["northing_difference_file","OSTN15N.BIN"]],)" +
                                    tm + "]"),
                     false});
    // The grid is fixed by two points known in both systems. Local (0,0) is global (1000,2000) and
    // local (0,100) is global (1100,2000): both distances are 100, so the scale is 1, and the
    // local y axis runs along global east, a quarter turn. A swapped axis or a wrong sign would
    // therefore show in the points.
    texts.push_back(
        {"fitted two points",
         R"(FITTED_CS["Site",PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["z_local",0],)"
         R"(PARAMETER["x_global",1000],PARAMETER["y_global",2000],PARAMETER["z_global",0],PARAMETER["x_local_to",0],)"
         R"(PARAMETER["y_local_to",100],PARAMETER["x_global_to",1100],PARAMETER["y_global_to",2000]],)" +
             gdal_text("32631") + R"(,DATUM["Site datum",AUTHORITY["VYK","4"]],AUTHORITY["VYK","3"]])",
         true});
    // Only one common point, so the direction has to come from the two azimuths, local 0 against
    // global 12.5 degrees, and the scale has to be given as x_scale and y_scale. The azimuths
    // carry their own UNIT inside the PARAMETER, since the CRS around them counts in metres.
    texts.push_back(
        {"fitted one point",
         R"(FITTED_CS["Pier",PARAM_MT["engineering",PARAMETER["x_local",10],PARAMETER["y_local",20],PARAMETER["z_local",0],)"
         R"(PARAMETER["x_global",534000],PARAMETER["y_global",5705000],PARAMETER["z_global",0],)"
         R"(PARAMETER["azimuth_local",0,UNIT["degree",0.0174532925199433]],PARAMETER["azimuth_global",12.5,UNIT["degree",0.0174532925199433]],)"
         R"(PARAMETER["x_scale",1.0002],PARAMETER["y_scale",1.0002]],)" +
             gdal_text("32631") + "]",
         true});
    // The TRANSFORM leads from the geographic CRS alone to the vertical CRS alone, and both are
    // repeated in it under the names they have in the compound. Its file_unit parameter holds a
    // UNIT node where others hold a value, and vyk_id is a number in quotes, two forms that the
    // round trip has to keep stable.
    texts.push_back(
        {"compound with geoid and offset",
         R"(COMPD_CS["WGS 84 + LAT",)" + std::string(wgs84) +
             R"(,VERT_CS["LAT",VERT_DATUM["Lowest Astronomical Tide",2005],UNIT["metre",1]]],)"
             R"(TRANSFORM["WGS 84 to LAT",CONCAT_MT[PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","EGM96"],)"
             R"(PARAMETER["geoid_model_file","egm96.gtx"],PARAMETER["model_datum_name","WGS 84"],PARAMETER["file_format","GTX"],)"
             R"(PARAMETER["file_type","binary"],PARAMETER["file_unit",UNIT["degree",0.0174532925199433]],)"
             R"(PARAMETER["interpolation_method","bilinear"],)"
             R"(PARAMETER["vyk_id","15"]],PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1.5]]],)" +
             wgs84 + R"(,VERT_CS["LAT",VERT_DATUM["Lowest Astronomical Tide",2005],UNIT["metre",1]]])",
         false});
    // Values that once changed between the first and the second reading.
    texts.push_back(
        {"vertical offset in feet without authority",
         R"(COMPD_CS["WGS 84 + LAT",)" + std::string(wgs84) +
             R"(,VERT_CS["LAT",VERT_DATUM["Lowest Astronomical Tide",2005],UNIT["metre",1]]],)"
             R"(TRANSFORM["WGS 84 to LAT",PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1.5],UNIT["foot",0.3048]],)" +
             wgs84 + R"(,VERT_CS["LAT",VERT_DATUM["Lowest Astronomical Tide",2005],UNIT["metre",1]]])",
         false});
    // No CRS stands at the root here: both occur only inside the TRANSFORM, so the reader has to
    // take the datums from there.
    texts.push_back({"transform alone",
                     R"(TRANSFORM["ED50 to WGS 84",)" + std::string(ed50) + "," + wgs84 +
                         R"(,PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]]])",
                     true});
    // Angles here are in two units: the latitude of origin 52 is in grads, that is 52 * 0.9 = 46.8
    // degrees, while the prime meridian 2.33722917 is Paris in degrees (2.5969213 grads). The raw
    // strings need the delimiter w because names such as "NTF (Paris)" contain a parenthesis
    // followed by a quote, which would end a plain raw string.
    texts.push_back({"towgs84 of a grad CRS",
                     R"w(PROJCS["NTF (Paris) / Lambert zone II",GEOGCS["NTF (Paris)",DATUM["Nouvelle_Triangulation_Francaise_Paris",)w"
                     R"w(SPHEROID["Clarke 1880 (IGN)",6378249.2,293.466021293627,AUTHORITY["EPSG","7011"]],TOWGS84[-168,-60,320,0,0,0,0],)w"
                     R"w(AUTHORITY["EPSG","6807"]],PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]],)w"
                     R"w(UNIT["grad",0.0157079632679489,AUTHORITY["EPSG","9105"]],AUTHORITY["EPSG","4807"]],)w"
                     R"w(PROJECTION["Lambert_Conformal_Conic_1SP"],PARAMETER["latitude_of_origin",52],PARAMETER["central_meridian",0],)w"
                     R"w(PARAMETER["scale_factor",0.99987742],PARAMETER["false_easting",600000],PARAMETER["false_northing",2200000],)w"
                     R"w(UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","27572"]])w",
                     true});
    texts.push_back({"helmert with its matrix form",
                     ed50_transform(R"(PARAM_MT["position_vector",PARAMETER["matrix","helmert_ra"],PARAMETER["dx",-87],)"
                                    R"(PARAMETER["dy",-98],PARAMETER["dz",-121],PARAMETER["ex",0.1],PARAMETER["ey",-0.2],)"
                                    R"(PARAMETER["ez",0.3],PARAMETER["ppm",1.5]])"),
                     true});
    // Left open on purpose: each entry that uses it adds the projection, its parameters and the
    // unit, and closes the PROJCS itself.
    const std::string ed50_utm = std::string(R"(PROJCS["ED50 / far",)") + ed50 + ",";
    // The false northing of 5.63e14 is far beyond any real grid and forces the writer into
    // scientific notation. The 1 in the last line is just the default of towgs84_position_vector,
    // spelled out to reach first_text_again behind it.
    texts.push_back({"far false northing",
                     ed50_utm + R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)"
                                R"(PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],)"
                                R"(PARAMETER["false_northing",563000000400000],UNIT["metre",1]])",
                     false, 1, false});
    // Zero is a given value here and not a missing one. With an azimuth of 90 a rectified grid
    // angle of 0 means something else than one left out, and a scale factor of 0 must not turn
    // into another number between the two writings.
    texts.push_back({"zero rectified grid angle and scale factor",
                     ed50_utm + R"(PROJECTION["Hotine_Oblique_Mercator_Azimuth_Center"],PARAMETER["latitude_of_center",46],)"
                                R"(PARAMETER["longitude_of_center",7],PARAMETER["azimuth",90],PARAMETER["rectified_grid_angle",0],)"
                                R"(PARAMETER["scale_factor",0],PARAMETER["false_easting",600000],PARAMETER["false_northing",200000],UNIT["metre",1]])",
                     false, 1, false});
    // METADATA is a root node beside the CRS, and the reader hands it out in its own metadata
    // member, apart from the manager. A test that wants it written again has to copy it from the
    // reader to the writer, as ReaderCorpus does; a writer that gets only the manager knows
    // nothing of it.
    texts.push_back({"metadata with area",
                     gdal_text("27700") +
                         R"(,METADATA["Survey",PARAMETER["version",2],PARAMETER["timestamp","20240305T140709"],)"
                         R"(AREA["North Sea",BBOX[-5,10.5,50,62]],PARAMETER["comment","checked"],PARAMETER["type","Fixed Node"]])",
                     true});
    return texts;
}

// Both texts from their first difference on, for the failure message.
std::string where_they_differ(const std::string& a, const std::string& b)
{
    // Stops at the end of the shorter text when one begins with the other, so a text that was
    // merely cut off is shown at the place where it ends.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    // Shows 80 characters of context before the difference: for one at 200 the excerpt starts at
    // 120 and runs to 360. Since at never exceeds either length, from does not either, and substr
    // cannot throw.
    const std::size_t from = at < 80 ? 0 : at - 80;
    return "\nfirst:  ..." + a.substr(from, 240) + "\nsecond: ..." + b.substr(from, 240);
}

// The PARAMETER values of a tree in order, read as numbers where they are.
std::vector<std::pair<std::string, double>> parameter_values(const wkt_object& tree)
{
    std::vector<std::pair<std::string, double>> values;
    // An explicit stack in place of recursion. The order of the result matters, because the caller
    // compares two of these lists position by position.
    std::vector<const wkt_object*> pending{&tree};
    while (!pending.empty()) {
        const wkt_object* node = pending.back();
        pending.pop_back();
        // A PARAMETER with fewer than two values is passed over, such as file_unit, whose content
        // is a UNIT child. Its children are still visited below.
        if (node->keyword == "PARAMETER" && node->value_count() >= 2)
            values.emplace_back(node->value(0), node->value_as_double(1));
        // Pushed from last to first, so that the first child is popped next and the values come in
        // the order of the text. The form i-- > 0 also ends properly for an unsigned index when
        // there are no children.
        for (unsigned i = node->child_count(); i-- > 0;)
            pending.push_back(node->child_at(i));
    }
    return values;
}

// The same point through both managers: the map projection, or the first
// datum transformation; within `metres` (and the angle of that on the Earth).
void expect_same_points(coordinate_manager& first, coordinate_manager& second, double metres = 1e-9)
{
    // Turns metres into an angle by the Earth's radius: 1e-4 m gives 1e-4 / 6.4e6 = 1.6e-11 rad.
    // For the default 1e-9 m the quotient would be 1.6e-16, finer than a double resolves near 1,
    // so the limit is held at 1e-12 rad there, about 6 micrometres on the ground.
    const double radians = metres < 1e-8 ? 1e-12 : metres / 6.4e6;
    if (first.projection_transform() != nullptr) {
        // An ASSERT in a helper leaves only the helper. The calling test goes on with its next
        // step, already marked as failed.
        ASSERT_NE(second.projection_transform(), nullptr);
        const transform* p1 = first.projection_transform();
        const transform* p2 = second.projection_transform();
        const auto* d = first.current_geodetic_datum();
        (void)d;
        // Written in degrees for the reader's sake and turned into radians below, as the
        // projection expects. They lie around the North Sea, so a CRS made for another part of the
        // world may have no finite result for them.
        for (const point3 geographic : {point3{3.5, 51.5, 0.0}, point3{0.5, 50.5, 0.0}, point3{-2.0, 53.0, 0.0}}) {
            const point3 at{geographic.x * radians_per_degree, geographic.y * radians_per_degree, 0.0};
            const point3 a = const_cast<transform*>(p1)->apply(at);
            const point3 b = const_cast<transform*>(p2)->apply(at);
            // A point outside the projection's domain in the first manager says nothing about the
            // round trip and is skipped. Only the first result is tested: if the second alone is
            // not finite, the comparisons below must fail.
            if (!std::isfinite(a.x) || !std::isfinite(a.y))
                continue;
            EXPECT_NEAR(a.x, b.x, metres);
            EXPECT_NEAR(a.y, b.y, metres);
        }
    }
    // A manager without a datum transformation is done after the projection. The reverse case, a
    // transformation the second manager has lost, is a failure and is caught by the next
    // assertion.
    if (first.transformation_definitions.empty())
        return;
    ASSERT_FALSE(second.transformation_definitions.empty());
    const auto& definition = first.transformation_definitions.front();
    // The steps depend on each other: the manager goes into a list, the list is attached to a
    // coordinate_transform, and only then can the endpoints be looked up by name. The lists are
    // declared before the transforms, so they are destroyed after them.
    transform_manager list1;
    list1.add(first);
    transform_manager list2;
    list2.add(second);
    coordinate_transform t1;
    t1.attach(list1);
    coordinate_transform t2;
    t2.attach(list2);
    // The names come from the first manager's definition and are used for both. The second
    // set_endpoints therefore also checks that source and target kept their names through the
    // written text.
    ASSERT_TRUE(t1.set_endpoints(definition.source_name(), geographic_degrees, definition.target_name(),
                                 geographic_degrees));
    ASSERT_TRUE(t2.set_endpoints(definition.source_name(), geographic_degrees, definition.target_name(),
                                 geographic_degrees));
    // The height is 10 and not 0, so that z takes part in the shift and a lost vertical component
    // would show.
    const point3 a = t1.transform(point3{2.0, 50.0, 10.0});
    const point3 b = t2.transform(point3{2.0, 50.0, 10.0});
    // The tolerance is an angle in radians and the results are in degrees, so both sides are
    // converted first. The height below is compared in metres directly.
    EXPECT_NEAR(a.x * radians_per_degree, b.x * radians_per_degree, radians);
    EXPECT_NEAR(a.y * radians_per_degree, b.y * radians_per_degree, radians);
    EXPECT_NEAR(a.z, b.z, metres);
}

// Follows each entry through a chain: the original text is read into first and written as text,
// this is read into second and written as text2, and a third reading follows. The original text
// itself is never compared with a written one, because the writer has its own spelling; what the
// first reading made of it is checked through points, for the entries that allow it.
TEST(WktWriterRoundTrip, ReaderCorpus)
{
    for (const corpus_text& entry : corpus()) {
        for (const std::int32_t option : {0, 1}) {
            SCOPED_TRACE(entry.label + " option " + std::to_string(option));
            wkt_reader reader;
            reader.towgs84_position_vector = entry.towgs84_position_vector;
            coordinate_manager first;
            // entry.points decides two things at once: whether coordinates are compared later, and
            // the third argument of read_text. An entry that names grid files gets false for both.
            ASSERT_TRUE(reader.read_text(entry.text, first, entry.points)) << reader.messages;
            wkt_writer writer(option);
            // The metadata travels beside the manager. Without this copy, here and before each
            // later writing, an entry with METADATA would be tested without it.
            writer.metadata() = reader.metadata;
            const std::string text = writer.write(first, false);
            ASSERT_FALSE(text.empty());

            wkt_reader again;
            coordinate_manager second;
            ASSERT_TRUE(again.read_text(text, second, entry.points)) << again.messages << "\n" << text;
            wkt_writer rewriter(option);
            rewriter.metadata() = again.metadata;
            const std::string text2 = rewriter.write(second, false);
            // Entries whose numbers gain digits on the second writing are judged by their
            // parameter values instead, which must agree exactly, and by a third writing that has
            // to equal the second. The exception thus lasts for one writing only.
            if (entry.first_text_again) {
                EXPECT_EQ(text2, text) << where_they_differ(text, text2);
                EXPECT_TRUE(wkt::equal(wkt_object(text), wkt_object(text2), true)) << text;
            } else {
                EXPECT_EQ(parameter_values(wkt_object(text)), parameter_values(wkt_object(text2)));
                wkt_reader third_reader;
                coordinate_manager third;
                ASSERT_TRUE(third_reader.read_text(text2, third, false)) << third_reader.messages;
                wkt_writer third_writer(option);
                third_writer.metadata() = third_reader.metadata;
                const std::string text3 = third_writer.write(third, false);
                EXPECT_EQ(text3, text2) << where_they_differ(text2, text3);
            }
            if (!entry.points)
                continue;
            // The written digits keep a tenth of a millimetre of what another
            // program wrote; the writer's own text then reads back exactly.
            expect_same_points(first, second, 1e-4);
            // Two tolerances are at work: the step from the foreign text to the first written one
            // may lose 1e-4 m, but from then on nothing may be lost, so second and third are held
            // to the default of 1e-9 m.
            wkt_reader third_reader;
            coordinate_manager third;
            ASSERT_TRUE(third_reader.read_text(text2, third, true)) << third_reader.messages;
            expect_same_points(second, third);
        }
    }
}


// Single mode writes one node only for a shift TOWGS84 carries whole; a
// time-dependent Helmert or one with a pivot goes into a TRANSFORM, which
// reads back to the same shift.
TEST(WktWriterRoundTrip, SingleModeKeepsWhatTowgs84CannotCarry)
{
    // Kept in a variable for the whole test because find returns references into it; searching a
    // temporary corpus would leave them dangling.
    const std::vector<corpus_text> texts = corpus();
    // The return type is spelled out because a lambda without it would return a copy of the entry.
    // An unknown label throws, which GoogleTest reports as a failure of this test.
    auto find = [&](const std::string& label) -> const corpus_text& {
        for (const auto& entry : texts)
            if (entry.label == label)
                return entry;
        throw std::runtime_error(label);
    };
    struct
    {
        const char* label;
        bool one_node;
    } const cases[] = {{"time dependent", false}, {"molodensky badekas", false},
                       {"coordinate frame with heights", false}, {"position vector", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        wkt_reader reader;
        coordinate_manager first;
        ASSERT_TRUE(reader.read_text(find(c.label).text, first, true)) << reader.messages;
        wkt_writer writer(0);
        // The second argument of write asks for single mode; the other tests mostly pass false.
        // The reader's metadata is not handed on, so a METADATA node cannot disturb the count of
        // root nodes below.
        const std::string text = writer.write(first, true);
        const wkt_object tree(text);
        if (c.one_node) {
            // One root node, and the shift within it: the count alone would also hold for a text
            // that dropped the shift, so the search for TOWGS84 belongs to it.
            ASSERT_EQ(tree.child_count(), 1u) << text;
            EXPECT_NE(tree.find("TOWGS84"), nullptr) << text;
            continue;
        }
        // Both counts are needed. A TOWGS84 left beside the TRANSFORM would be a second,
        // incomplete statement of the same shift.
        EXPECT_EQ(tree.count_keyword("TOWGS84"), 0u) << text;
        EXPECT_EQ(tree.count_keyword("TRANSFORM"), 1u) << text;
        wkt_reader again;
        coordinate_manager second;
        ASSERT_TRUE(again.read_text(text, second, true)) << again.messages << "\n" << text;
        expect_same_points(first, second, 1e-9);
    }
}

// A time-dependent Helmert without an epoch of its own is evaluated at the
// date of use: the text written keeps it so, instead of fixing the clock of
// the writing as the epoch (METADATA "t") that the second reading takes.
TEST(WktWriterRoundTrip, EpochOfUseStaysTheClocks)
{
    // The "time dependent" entry of the corpus without t_trans: the rates still refer to 2010, but
    // nothing says for which date they are to be applied.
    const std::string text0 =
        ed50_transform(R"(PARAM_MT["time_dependent_coordinate_frame",PARAMETER["dx",-87],PARAMETER["dy",-98],)"
                       R"(PARAMETER["dz",-121],PARAMETER["ex",0.1],PARAMETER["ey",-0.2],PARAMETER["ez",0.3],)"
                       R"(PARAMETER["ppm",1.5],PARAMETER["rate_dx",0.01],PARAMETER["rate_ez",0.002],PARAMETER["t_0",2010]])");
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single);
        wkt_reader reader;
        coordinate_manager first;
        ASSERT_TRUE(reader.read_text(text0, first, true)) << reader.messages;
        wkt_writer writer(0);
        // The metadata goes to the writer as in a real round trip, since this is the way an epoch
        // could slip into the text unnoticed.
        writer.metadata() = reader.metadata;
        const std::string text = writer.write(first, single);
        wkt_reader again;
        coordinate_manager second;
        ASSERT_TRUE(again.read_text(text, second, true)) << again.messages;
        ASSERT_FALSE(second.transformation_definitions.empty()) << text;
        // The epoch mode is a member of the epoch matrix alone, so the held transformation has to
        // be cast to it. A null result would mean that the second reading made a Helmert without
        // rates of it. The pointer is used only while second is alive.
        const auto* matrix = dynamic_cast<const transformation_matrix_epoch*>(
            second.transformation_definitions.front().held_transformation());
        ASSERT_NE(matrix, nullptr) << text;
        EXPECT_EQ(matrix->epoch_mode, epoch_at_current_date) << text;
        // An epoch of 0 stands for none read. It is checked beside the mode because a date fixed
        // in METADATA would be held by the reader and not by the matrix.
        EXPECT_EQ(again.metadata.epoch, 0.0) << text;
    }
}

// Read and written again by a fresh reader and writer, as a program that
// opens a file and saves it does: the same text, with nothing of the
// writer's own (its clock) added and every number's digits kept.
TEST(WktWriterRoundTrip, FreshWritersGiveTheSameText)
{
    const std::vector<corpus_text> texts = corpus();
    for (const char* label : {"time dependent", "far false northing"}) {
        SCOPED_TRACE(label);
        const auto entry = std::find_if(texts.begin(), texts.end(), [&](const corpus_text& t) { return t.label == label; });
        ASSERT_NE(entry, texts.end());
        // Each call makes its own reader, manager and writer, so nothing can pass from one round
        // to the next except the text. The metadata is left behind on purpose: any METADATA found
        // in the result would have been added by the writer itself.
        auto write_read = [](const std::string& text) {
            wkt_reader reader;
            coordinate_manager manager;
            if (!reader.read_text(text, manager, false))
                return "not read: " + reader.messages;
            wkt_writer writer(0);
            return writer.write(manager, false);
        };
        const std::string first = write_read(entry->text);
        EXPECT_EQ(first.find("METADATA"), std::string::npos) << first;
        const std::string second = write_read(first);
        EXPECT_EQ(second, first) << where_they_differ(first, second);
    }
    // Beyond 1e8 a number is written in scientific notation: with the
    // digits of its unit, down to the last bit of the double.
    const std::string far = std::string(R"(PROJCS["ED50 / far",)") + ed50 +
                            R"(,PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],)"
                            R"(PARAMETER["false_northing",563000000400012.5],UNIT["metre",1]])";
    wkt_reader reader;
    coordinate_manager manager;
    ASSERT_TRUE(reader.read_text(far, manager, false)) << reader.messages;
    const std::string written = wkt_writer(0).write(manager, false);
    const wkt_object tree(written);
    const wkt_object* false_northing = tree.find_named("PARAMETER", "false_northing");
    ASSERT_NE(false_northing, nullptr) << written;
    EXPECT_EQ(false_northing->value_as_double(1), 563000000400012.5) << written;
}


// ------------------------------------------ texts the reader cannot read whole

// The text a fresh reader and writer make of a text (option 0, not
// single); empty when it is refused, with the reader's messages.
std::string written(const std::string& text, std::string& messages)
{
    // Reader and manager are local, so one case cannot colour the next. Callers tell a refusal
    // from a success by the empty result alone.
    wkt_reader reader;
    coordinate_manager manager;
    if (!reader.read_text(text, manager, false)) {
        messages = reader.messages;
        return {};
    }
    // Callers reuse one string for many texts. Without clearing it, the message of an earlier
    // refusal would stand beside a text that was read.
    messages.clear();
    wkt_writer writer(0);
    writer.metadata() = reader.metadata;
    return writer.write(manager, false);
}

const char* const nad83_2011 =
    R"w(GEOGCS["NAD83(2011)",DATUM["NAD83_National_Spatial_Reference_System_2011",SPHEROID["GRS 1980",6378137,298.257222101,)w"
    R"w(AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","1116"]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433],)w"
    R"w(AUTHORITY["EPSG","6318"]])w";
const char* const navd88 =
    R"w(VERT_CS["NAVD88 height",VERT_DATUM["North American Vertical Datum 1988",2005,AUTHORITY["EPSG","5103"]],)w"
    R"w(UNIT["metre",1],AUTHORITY["EPSG","5703"]])w";

// The caller has to supply the central meridian in parameters, and may append further nodes after
// it, such as a PARAM_MT. CutKeywordsNumbersAndValuesRefusedByName replaces exact pieces of this
// text (0.9996, 500000, the UNIT node), so their spelling here is part of that test.
std::string utm31(const std::string& parameters)
{
    return std::string(R"w(PROJCS["WGS 84 / UTM zone 31N",)w") + wgs84 +
           R"w(,PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],)w" + parameters +
           R"w(,PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]])w";
}

// Texts fuzzing found read without a word of what they lost: a value that
// is not a number read as 0, a node read by nobody. Each is refused naming
// what the reader cannot take, or, read, gives the same text from its first
// writing on.
TEST(WktWriterRoundTrip, FuzzFindingsRefusedByNameOrStable)
{
    const std::string meridian = R"w(PARAMETER["central_meridian",3])w";
    // Ends with two brackets: the first closes the PARAMETER, the second the method node that the
    // cases open before it.
    const std::string vertical_model =
        R"w(PARAMETER["geoid_model_file","g2018u0.gtx"],PARAMETER["vyk_id","15"]])w";
    struct
    {
        const char* label;
        std::string text;
        // What the refusal names; null when the text reads.
        const char* refusal;
    } const cases[] = {
        {"bare word for a number", utm31(R"w(PARAMETER["central_meridian",abc])w"),
         R"w(The value "abc" of PARAMETER["central_meridian"] is not a number.)w"},
        {"quoted word for a number", utm31(R"w(PARAMETER["central_meridian","abc"])w"),
         R"w(The value "abc" of PARAMETER["central_meridian"] is not a number.)w"},
        {"number and letters", utm31(R"w(PARAMETER["central_meridian","3abc"])w"),
         R"w(The value "3abc" of PARAMETER["central_meridian"] is not a number.)w"},
        {"flattening", std::string(R"w(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,abc]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])w"),
         R"w(The value "abc" of SPHEROID["S"] is not a number.)w"},
        {"prime meridian", std::string(R"w(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Paris",east],UNIT["degree",0.0174532925199433]])w"),
         R"w(The value "east" of PRIMEM["Paris"] is not a number.)w"},
        {"towgs84", std::string(R"w(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563],TOWGS84[1,2,z,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])w"),
         R"w(The value "z" of TOWGS84 is not a number.)w"},
        {"unit factor", std::string(R"w(GEOGCS["G",DATUM["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",deg]])w"),
         R"w(The value "deg" of UNIT["degree"] is not a number.)w"},
        {"helmert value", ed50_transform(R"w(PARAM_MT["geocentric_translation",PARAMETER["dx",minus87],PARAMETER["dy",-98],PARAMETER["dz",-121]])w"),
         R"w(The value "minus87" of PARAMETER["dx"] is not a number.)w"},
        // Written once as PARAM_MT["grid_shift"] without its parameters,
        // then dropped.
        {"correction grid without interpolation",
         utm31(meridian + R"w(,PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],)w"
                          R"w(PARAMETER["easting_difference_file","E.BIN"],PARAMETER["northing_difference_file","N.BIN"]])w"),
         R"w(WKT node PARAM_MT["grid_shift"] lacks its coordinates, interpolation or files.)w"},
        {"other PARAM_MT in a PROJCS", utm31(meridian + R"w(,PARAM_MT["Foo",PARAMETER["x",1]])w"),
         R"w(WKT node PARAM_MT["Foo"] is no correction grid.)w"},
        // Lost its vertical system's name, and the next writing named it
        // after the horizontal one.
        {"misspelt vertical model",
         R"w(TRANSFORM["NAD83(2011) to NAVD88 height",PARAM_MP["Geoid_Height_Model",)w" + vertical_model + "," +
             nad83_2011 + "," + navd88 + "]",
         R"w(WKT keyword "PARAM_MP" inside TRANSFORM["NAD83(2011) to NAVD88 height"] is not supported.)w"},
        {"misspelt vertical model of a compound",
         R"w(COMPD_CS["NAD83(2011) + NAVD88 height",)w" + std::string(nad83_2011) + "," + navd88 +
             R"w(],TRANSFORM["NAD83(2011) to NAVD88 height",PARAM_MP["Geoid_Height_Model",)w" + vertical_model + "," +
             nad83_2011 + "," + navd88 + "]",
         R"w(WKT keyword "PARAM_MP" inside TRANSFORM["NAD83(2011) to NAVD88 height"] is not supported.)w"},
        {"misspelt datum transformation",
         ed50_transform(R"w(PARAM_MP["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]])w"),
         R"w(WKT keyword "PARAM_MP" inside TRANSFORM["ED50 to WGS 84"] is not supported.)w"},
        {"misspelt datum", std::string(R"w(GEOGCS["G",DATUN["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])w"),
         R"w(WKT keyword "DATUN" inside GEOGCS["G"] is not supported.)w"},
        {"misspelt unit of a parameter",
         utm31(R"w(PARAMETER["central_meridian",3,UNIX["degree",0.0174532925199433]])w"),
         R"w(WKT keyword "UNIX" inside PARAMETER["central_meridian"] is not supported.)w"},
        {"a PARAM_MT that is no engineering grid",
         R"w(FITTED_CS["Site",PARAM_MT["engineerin",PARAMETER["x_local",0],PARAMETER["x_global",100]],)w" + utm31(meridian) + "]",
         R"w(WKT node PARAM_MT["engineerin"] is no engineering grid.)w"},
        // Read whole: the same text from the first writing on.
        {"correction grid", utm31(meridian + R"w(,PARAM_MT["grid_shift",PARAMETER["coordinates","geographic"],)w"
                                             R"w(PARAMETER["latitude_and_longitude_difference_file","a.gsb"],)w"
                                             R"w(PARAMETER["interpolation_method","bilinear"],PARAMETER["file_format","ntv2"]])w"),
         nullptr},
        {"axes and GDAL's extension", utm31(meridian).insert(utm31(meridian).size() - 1,
                                                              R"w(,AXIS["Easting",EAST],AXIS["Northing",NORTH],)w"
                                                              R"w(EXTENSION["PROJ4","+proj=utm +zone=31 +datum=WGS84"])w"),
         nullptr},
        {"signed exponent", utm31(R"w(PARAMETER["central_meridian",3.0E+00])w"), nullptr},
    };
    // A refusal needs both signs, an empty result and a message containing the expected sentence.
    // A case without a refusal must yield text, and the second assertion then feeds that text back
    // to see that nothing more is lost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string messages;
        const std::string first = written(c.text, messages);
        if (c.refusal != nullptr) {
            EXPECT_EQ(first, "");
            // Searched as a part of the messages, so the reader may say more around it. The
            // expected sentence names the node as well as the value, which keeps a refusal for
            // some other reason from passing.
            EXPECT_NE(messages.find(c.refusal), std::string::npos) << messages;
            continue;
        }
        ASSERT_FALSE(first.empty()) << messages;
        const std::string second = written(first, messages);
        EXPECT_EQ(second, first) << messages << where_they_differ(first, second);
    }
}

// A keyword cut short, a number cut or made by hand, a value beyond what its
// node holds, a unit factor that is not above 0, a CRS given twice, a
// compound CRS with two horizontal or two vertical CRSs: each was read as
// something else without a word. Each is refused naming the node,
// the keyword or the unit.
TEST(WktWriterRoundTrip, CutKeywordsNumbersAndValuesRefusedByName)
{
    const std::string meridian = R"w(PARAMETER["central_meridian",3])w";
    // A complete geographic CRS without its keyword. The cases put a cut keyword in front, so that
    // the keyword is the only thing wrong with the text.
    const std::string body =
        R"w(["x",DATUM["D",SPHEROID["S",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])w";
    // The three arguments are pasted in unchecked, which lets a case reach beyond its place.
    // datum_tail brings its own comma, and unit may close the UNIT early: "cut code" passes the
    // factor followed by ],AUTHORITY["EPSG",43x26 and the two brackets at the end then close the
    // AUTHORITY and the GEOGCS.
    const auto geogcs = [](const std::string& spheroid, const std::string& datum_tail, const std::string& unit) {
        return R"w(GEOGCS["G",DATUM["D",SPHEROID["S",)w" + spheroid + "]" + datum_tail +
               R"w(],PRIMEM["Greenwich",0],UNIT["degree",)w" + unit + "]]";
    };
    const std::string flattening = "6378137,298.257223563";
    const std::string degree = "0.0174532925199433";
    // The root as fuzzing found it: "abc" read as a sphere, FOO dropped.
    const std::string cut_root = R"w(GEOGC["x",DATUM["D",SPHEROID["S",6378137,abc]],PRIMEM["Greenwich",0],)w"
                                 R"w(UNIT["degree",0.0174532925199433],FOO[1]])w";
    // The case "P" cuts off the first six characters, the word PROJCS, and puts a single letter
    // before the remaining bracket.
    const std::string projcs = utm31(meridian);
    const std::string lat = R"w(VERT_CS["LAT",VERT_DATUM["Lowest Astronomical Tide",2005],UNIT["metre",1]])w";
    // The text with its first `from` made `to`.
    const auto with = [](std::string text, const std::string& from, const std::string& to) {
        // Replaces the first occurrence only. If the piece is not in the text, find gives npos and
        // replace throws, so a base text that changed its spelling breaks the test instead of
        // leaving a case without its defect.
        return text.replace(text.find(from), from.size(), to);
    };
    struct
    {
        const char* label;
        std::string text;
        const char* refusal;
    } const cases[] = {
        {"GEOGC", cut_root, R"w(WKT keyword "GEOGC" is not supported)w"},
        {"G", "G" + body, R"w(WKT keyword "G" is not supported)w"},
        {"GEO", "GEO" + body, R"w(WKT keyword "GEO" is not supported)w"},
        {"P", "P" + projcs.substr(6), R"w(WKT keyword "P" is not supported)w"},
        {"T", std::string(ed50) + "," + wgs84 + R"w(,T["ED50 to WGS 84",)w" + ed50 + "," + wgs84 +
                  R"w(,PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121]]])w",
         R"w(WKT keyword "T" is not supported)w"},
        {"3x", utm31(R"w(PARAMETER["central_meridian",3x])w"),
         R"w(The value "3x" of PARAMETER["central_meridian"] is not a number.)w"},
        {"3 x", utm31(R"w(PARAMETER["central_meridian",3 x])w"),
         R"w(The value "3 x" of PARAMETER["central_meridian"] is not a number.)w"},
        {"#3", utm31(R"w(PARAMETER["central_meridian",#3])w"),
         R"w(The value "#3" of PARAMETER["central_meridian"] is not a number.)w"},
        {"1.2.3", utm31(R"w(PARAMETER["central_meridian",1.2.3])w"),
         R"w(The value "1.2.3" of PARAMETER["central_meridian"] is not a number.)w"},
        {"hexadecimal scale", with(projcs, "0.9996", "0x1p-1"),
         R"w(The value "0x1p-1" of PARAMETER["scale_factor"] is not a number.)w"},
        {"297x", geogcs("6378137,297x", "", degree), R"w(The value "297x" of SPHEROID["S"] is not a number.)w"},
        {"cut towgs84", geogcs(flattening, ",TOWGS84[1.2.3,0,0,0,0,0,0]", degree),
         R"w(The value "1.2.3" of TOWGS84 is not a number.)w"},
        {"empty towgs84 place", geogcs(flattening, ",TOWGS84[1,,3,0,0,0,0]", degree),
         R"w(The value "" of TOWGS84 is not a number.)w"},
        {"cut meridian", with(geogcs(flattening, "", degree), "\",0]", "\",#3]"),
         R"w(The value "#3" of PRIMEM["Greenwich"] is not a number.)w"},
        {"cut word", with(projcs, R"w(UNIT["metre",1])w", R"w(UNIT["metre",1],AXIS["Easting",EAST x])w"),
         R"w(The value "EAST x" of AXIS["Easting"] is neither a number nor a word.)w"},
        {"cut code", geogcs(flattening, "", degree + R"w(],AUTHORITY["EPSG",43x26)w"),
         R"w(The value "43x26" of AUTHORITY["EPSG"] is neither a number nor a word.)w"},
        {"extra parameter value", with(projcs, "500000", "500000,5"),
         R"w(WKT node PARAMETER["false_easting"] holds 3 values; a PARAMETER holds at most 2.)w"},
        {"extra flattening", geogcs(flattening + ",7", "", degree),
         R"w(WKT node SPHEROID["S"] holds 4 values; a SPHEROID holds at most 3.)w"},
        {"extra towgs84 value", geogcs(flattening, ",TOWGS84[1,2,3,0,0,0,0,9]", degree),
         R"w(WKT node TOWGS84 holds 8 values; a TOWGS84 holds at most 7.)w"},
        {"extra unit value", geogcs(flattening, "", degree + ",1"),
         R"w(WKT node UNIT["degree"] holds 3 values; a UNIT holds at most 2.)w"},
        {"extra projection value",
         with(projcs, "\"Transverse_Mercator\"", "\"Transverse_Mercator\",1"),
         R"w(WKT node PROJECTION["Transverse_Mercator"] holds 2 values; a PROJECTION holds at most 1.)w"},
        {"negative degree", geogcs(flattening, "", "-0.0174532925199433"),
         R"w(The factor -0.0174532925199433 of UNIT["degree"] is not a number above 0.)w"},
        {"zero degree", geogcs(flattening, "", "0"), R"w(The factor 0 of UNIT["degree"] is not a number above 0.)w"},
        {"infinite degree", geogcs(flattening, "", "1e999"), R"w(The value "1e999" of UNIT["degree"] is not a number.)w"},
        {"negative metre", with(projcs, "UNIT[\"metre\",1]", "UNIT[\"metre\",-1]"),
         R"w(The factor -1 of UNIT["metre"] is not a number above 0.)w"},
        {"two roots", R"w(GEOGCS[""]GEOGCS[])w", R"w(WKT node GEOGCS is a second root CRS of the geographic CRS "")w"},
        {"the same CRS twice", std::string(wgs84) + wgs84,
         R"w(WKT node GEOGCS["WGS 84"] is a second root CRS of the geographic CRS "WGS 84")w"},
        {"a projected CRS on a written one", std::string(wgs84) + "," + projcs,
         R"w(WKT node PROJCS["WGS 84 / UTM zone 31N"] is a second root CRS of the geographic CRS "WGS 84")w"},
        {"two geographic CRSs in a compound",
         R"w(COMPD_CS["WGS 84 + LAT",)w" + std::string(wgs84) + "," +
             with(ed50, R"w(,AUTHORITY["EPSG","6230"])w",
                  R"w(,TOWGS84[-87,-98,-121,0,0,0,0],AUTHORITY["EPSG","6230"])w") +
             "," + lat + "]",
         R"w(WKT node GEOGCS["ED50"] is a second horizontal CRS of COMPD_CS["WGS 84 + LAT"] after GEOGCS["WGS 84"])w"},
        {"a projected CRS after a geographic one in a compound",
         R"w(COMPD_CS["WGS 84 + LAT",)w" + std::string(wgs84) + "," + projcs + "," + lat + "]",
         R"w(WKT node PROJCS["WGS 84 / UTM zone 31N"] is a second horizontal CRS of COMPD_CS["WGS 84 + LAT"] )w"
         R"w(after GEOGCS["WGS 84"])w"},
        {"two vertical CRSs in a compound",
         R"w(COMPD_CS["WGS 84 + LAT",)w" + std::string(wgs84) + "," + lat + "," + navd88 + "]",
         R"w(WKT node VERT_CS["NAVD88 height"] is a second vertical CRS of COMPD_CS["WGS 84 + LAT"] )w"
         R"w(after VERT_CS["LAT"])w"},
        {"two vertical CRSs around the projected CRS of a compound",
         R"w(COMPD_CS["UTM 31N + LAT",)w" + std::string(navd88) + "," + projcs + "," + lat + "]",
         R"w(WKT node VERT_CS["LAT"] is a second vertical CRS of COMPD_CS["UTM 31N + LAT"] )w"
         R"w(after VERT_CS["NAVD88 height"])w"},
        {"two vertical CRSs in the compound of a fitted CRS",
         R"w(FITTED_CS["Site",PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],)w"
         R"w(PARAMETER["z_local",0],PARAMETER["x_global",1000],PARAMETER["y_global",2000],PARAMETER["z_global",0],)w"
         R"w(PARAMETER["x_local_to",0],PARAMETER["y_local_to",100],PARAMETER["x_global_to",1100],)w"
         R"w(PARAMETER["y_global_to",2000]],COMPD_CS["UTM 31N + LAT",)w" +
             projcs + "," + lat + "," + navd88 + "]]",
         R"w(WKT node VERT_CS["NAVD88 height"] is a second vertical CRS of COMPD_CS["UTM 31N + LAT"] )w"
         R"w(after VERT_CS["LAT"])w"},
    };
    for (const auto& c : cases) {
        // The whole text is part of the trace because most cases are assembled from pieces, and
        // the label alone would not show what the reader was given.
        SCOPED_TRACE(std::string(c.label) + ": " + c.text);
        std::string messages;
        // There is no readable case in this table, so each text has to come back empty, unlike in
        // FuzzFindingsRefusedByNameOrStable, where a null refusal marks the ones that read.
        EXPECT_EQ(written(c.text, messages), "");
        EXPECT_NE(messages.find(c.refusal), std::string::npos) << messages;
    }
}

// Every number of the grammar reads as itself: a leading or trailing point,
// a sign, an exponent of either letter.
TEST(WktWriterRoundTrip, NumbersOfTheGrammarReadAsThemselves)
{
    struct
    {
        const char* label;
        std::string text;
        // Keyword and name say where the number is found in the written text, which need not be
        // where it stood in the given one: the TOWGS84 case is looked up as PARAMETER["dx"], since
        // the shift is written as a TRANSFORM when single mode is off. Index 1 is the value after
        // the name.
        const char* keyword;
        const char* name;
        unsigned index;
        double value;
    } const cases[] = {
        {"leading point", utm31(R"w(PARAMETER["central_meridian",.5])w"), "PARAMETER", "central_meridian", 1, 0.5},
        {"signed leading point", utm31(R"w(PARAMETER["central_meridian",-.5])w"), "PARAMETER", "central_meridian", 1,
         -0.5},
        {"trailing point", utm31(R"w(PARAMETER["central_meridian",5.])w"), "PARAMETER", "central_meridian", 1, 5.0},
        {"small exponent", utm31(R"w(PARAMETER["central_meridian",1e-3])w"), "PARAMETER", "central_meridian", 1, 1e-3},
        {"capital exponent", utm31(R"w(PARAMETER["central_meridian",1E+2])w"), "PARAMETER", "central_meridian", 1,
         100.0},
        {"plus sign", utm31(R"w(PARAMETER["central_meridian",+3])w"), "PARAMETER", "central_meridian", 1, 3.0},
        {"towgs84 leading point",
         std::string(osgb36).replace(std::string(osgb36).find("446.448"), 7, ".5"), "PARAMETER", "dx", 1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": " + c.text);
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(c.text, manager, false)) << reader.messages;
        // Checks the number after writing, so it has passed through both the reader's parsing and
        // the writer's formatting.
        const wkt_object tree(wkt_writer(0).write(manager, false));
        const wkt_object* node = tree.find_named(c.keyword, c.name);
        ASSERT_NE(node, nullptr) << tree.to_string(false);
        EXPECT_DOUBLE_EQ(node->value_as_double(c.index), c.value) << tree.to_string(false);
    }
}

// The C library's locale has no say: under a German one (decimal comma) a
// scale factor in unity reads as written, not as 0 and then 1.
TEST(WktWriterRoundTrip, NumbersReadTheSameInAGermanLocale)
{
    // Two kinds of number are tested in one text: the meridian .5 without a unit, and the scale
    // factor, which gets a UNIT["unity",1] of its own below.
    std::string projcs = utm31(R"w(PARAMETER["central_meridian",.5])w");
    const std::string bare_scale = R"w(PARAMETER["scale_factor",0.9996])w";
    projcs.replace(projcs.find(bare_scale), bare_scale.size(),
                   R"w(PARAMETER["scale_factor",0.9996,UNIT["unity",1]])w");
    const std::string& text = projcs;
    // Copied into a string at once, because the buffer setlocale returns may be overwritten by the
    // next call, and the old name is needed after that call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // tools/install-deps generates the locale.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: run tools/install-deps";
    wkt_reader reader;
    coordinate_manager manager;
    // Reading and writing both happen under the German locale, and their results are only kept.
    // Assertions wait until the locale is restored, because an ASSERT returns from the test at
    // once and would leave the decimal comma in force for the tests that follow.
    const bool read = reader.read_text(text, manager, false);
    const std::string written = read ? wkt_writer(0).write(manager, false) : std::string();
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(read) << reader.messages;
    const wkt_object tree(written);
    const wkt_object* scale = tree.find_named("PARAMETER", "scale_factor");
    const wkt_object* meridian = tree.find_named("PARAMETER", "central_meridian");
    ASSERT_TRUE(scale != nullptr && meridian != nullptr) << written;
    EXPECT_EQ(scale->value_as_double(1), 0.9996) << written;
    EXPECT_EQ(meridian->value_as_double(1), 0.5) << written;
}

// Every root node of the corpus cut to its first letters in turn: the text is
// refused naming the cut keyword, never read as the keyword it begins.
TEST(WktWriterRoundTrip, CutRootKeywordRefusedByName)
{
    for (const corpus_text& entry : corpus()) {
        SCOPED_TRACE(entry.label);
        const wkt_object tree(entry.text);
        // The parsed tree is a nameless root with the nodes of the text as children, so for an
        // entry made by ed50_transform this visits the two GEOGCS and the TRANSFORM.
        for (unsigned i = 0; i < tree.child_count(); ++i) {
            const std::string keyword = tree.child_at(i)->keyword;
            // The two extremes: GEOGCS is tried as G and as GEOGC. The longer cut is the harder
            // one, being nearest to a keyword the reader knows.
            for (const std::size_t length : {std::size_t{1}, keyword.size() - 1}) {
                // A new copy for each cut, so that only one keyword is wrong at a time and the
                // message can be tied to it.
                wkt_object cut = tree;
                cut.child_at(i)->keyword = keyword.substr(0, length);
                SCOPED_TRACE(cut.child_at(i)->keyword);
                std::string messages;
                EXPECT_EQ(written(cut.to_string(false), messages), "");
                EXPECT_NE(messages.find("WKT keyword \"" + keyword.substr(0, length) + "\" is not supported"),
                          std::string::npos)
                    << messages;
            }
        }
    }
}

// Every node of the corpus misspelt in turn (its keyword's last letter
// changed): the text is refused naming the misspelt keyword, or the node
// changed nothing and the text written is that of the whole text.
TEST(WktWriterRoundTrip, MisspeltNodeRefusedByNameOrChangesNothing)
{
    // The two counts serve only the line printed at the end, which shows how the nodes divide
    // between the outcomes; no assertion depends on them.
    int refused = 0;
    int unchanged = 0;
    for (const corpus_text& entry : corpus()) {
        SCOPED_TRACE(entry.label);
        std::string messages;
        // The reference for all misspellings of this entry. It has to be there, since an empty one
        // would mean the entry is refused even when spelt correctly.
        const std::string whole = written(entry.text, messages);
        ASSERT_FALSE(whole.empty()) << messages;
        const wkt_object tree(entry.text);
        std::vector<std::vector<unsigned>> paths;
        // Every node's path of child indexes from the root.
        std::vector<std::vector<unsigned>> pending{{}};
        // Walks the tree with a stack that starts with the empty path, the root itself. Paths of
        // indexes are collected and not pointers, because each misspelling is made in a fresh copy
        // of the tree, where a pointer into the original would be of no use.
        while (!pending.empty()) {
            // Copied before pop_back, which destroys the element on the stack.
            const std::vector<unsigned> path = pending.back();
            pending.pop_back();
            const wkt_object* node = &tree;
            for (const unsigned i : path)
                node = node->child_at(i);
            // The root has no keyword of its own to misspell, so its empty path is left out.
            if (!path.empty())
                paths.push_back(path);
            for (unsigned i = 0; i < node->child_count(); ++i) {
                std::vector<unsigned> deeper = path;
                deeper.push_back(i);
                pending.push_back(deeper);
            }
        }
        for (const std::vector<unsigned>& path : paths) {
            wkt_object misspelt = tree;
            wkt_object* node = &misspelt;
            for (const unsigned i : path)
                node = node->child_at(i);
            // Always a real change: GEOGCS becomes GEOGCQ, and a keyword already ending in Q would
            // get an X. The length stays the same, so this differs from the cut keywords tested
            // above.
            node->keyword.back() = node->keyword.back() == 'Q' ? 'X' : 'Q';
            const std::string text = misspelt.to_string(false);
            SCOPED_TRACE(node->keyword);
            const std::string again = written(text, messages);
            if (again.empty()) {
                // The keyword is searched with its quotes, so that a longer keyword containing the
                // same letters does not count as naming it.
                EXPECT_NE(messages.find("\"" + node->keyword + "\""), std::string::npos) << messages << "\n" << text;
                ++refused;
            } else {
                // Read without complaint is allowed only if the node had no say in the result. The
                // whole text must then be the same, not just the part around the node.
                EXPECT_EQ(again, whole) << where_they_differ(whole, again);
                ++unchanged;
            }
        }
    }
    std::printf("misspelt nodes: %d refused by name, %d changing nothing\n", refused, unchanged);
}

// A GEOGCS unit named otherwise than the built-in unit of its factor
// ("Degree" at pi/180, "metre" at 1) was written under two names in one
// text: the built-in one for the CRS, the text's own in its TRANSFORM and
// in the projection's parameters; read back, the CRS's name won, and the
// next text differed. Read as the programs read, every writing mode gives
// the same text from the first writing on.
TEST(WktWriterRoundTrip, GeographicUnitSpellingsStable)
{
    const std::string sphere = R"w(SPHEROID["WGS_1984",6378137,298.257223563])w";
    const std::string international = R"w(SPHEROID["Intl",6378388,297])w";
    // towgs84 takes the seven values without their node, and unit takes the quoted name together
    // with the factor, since it is the pairing of the two that the test varies.
    auto geogcs = [](const std::string& ellipsoid, const std::string& towgs84, const std::string& unit) {
        return R"w(GEOGCS["GCS",DATUM["D",)w" + ellipsoid + ",TOWGS84[" + towgs84 + R"w(]],PRIMEM["Greenwich",0],UNIT[)w" +
               unit + "]]";
    };
    // The names do not fit the factors in every case: a geographic unit called metre with factor 1
    // measures angles like the radian. The factor of pi/180 appears with full precision and with
    // 15 digits, so a unit recognised by its factor is met in both forms.
    const char* const units[] = {
        R"w("Degree",0.017453292519943295)w", R"w("degree",0.017453292519943295)w", R"w("metre",1)w",
        R"w("Meter",1)w",                     R"w("Radian",1)w",                    R"w("Grad",0.015707963267948967)w",
        R"w("Degree",0.0174532925199433)w",
    };
    for (const char* unit : units) {
        // With a shift that is not zero the unit also reaches the TRANSFORM written for it. This
        // text is used alone, inside a PROJCS and inside a COMPD_CS, while the first of the four
        // texts has a TOWGS84 of zeros.
        const std::string shifted = geogcs(international, "-87,-98,-121,0,0,0,0", unit);
        const std::string texts[] = {
            geogcs(sphere, "0,0,0,0,0,0,0", unit),
            shifted,
            R"w(PROJCS["P",)w" + shifted +
                R"w(,PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],UNIT["Meter",1]])w",
            R"w(COMPD_CS["C",)w" + shifted +
                R"w(,VERT_CS["NAVD88 height",VERT_DATUM["North American Vertical Datum 1988",2005],UNIT["metre",1]]])w",
        };
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            wkt_reader reader;
            coordinate_manager read;
            ASSERT_TRUE(reader.read_text(text, read, true)) << reader.messages;
            for (const std::int32_t option : {0, 1}) {
                for (const bool single : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "option " << option << ", single " << single);
                    // Each of the four writing modes starts from its own copy of what was read
                    // once, so a mode cannot see anything the one before it may have left in the
                    // manager.
                    coordinate_manager manager(read);
                    const std::string first = wkt_writer(option).write(manager, single);
                    ASSERT_FALSE(first.empty());
                    wkt_reader again;
                    coordinate_manager second;
                    ASSERT_TRUE(again.read_text(first, second, true)) << again.messages;
                    // Written in the same option and mode as the first text. Texts of different
                    // modes may differ from one another; only the repetition within one mode has
                    // to agree.
                    const std::string written_again = wkt_writer(option).write(second, single);
                    EXPECT_EQ(written_again, first) << where_they_differ(first, written_again);
                }
            }
        }
    }
}

} // namespace wkt_writer_round_trip_test
