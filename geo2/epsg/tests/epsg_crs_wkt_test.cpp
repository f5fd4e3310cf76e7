// The WKT builders on the fixture dataset: texts pinned byte for byte, the
// failure tables row by row, projected CRS matching and the forwarding object
// of the model lists.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/epsg_manager_lookup.h"
#include "geo2/epsg/epsg_statement.h"
#include "geo2/epsg/tests/epsg_fixture.h"
#include "geo2/wkt/geoid_model.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace epsg_crs_wkt_test {

using namespace Vyk::geo2::epsg_db;

// Expected text of EPSG 4326, reused below both for the manager and for the forwarding lookup.
const std::string wgs84_geogcs =
    R"(GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4326"]])";

// Nested in british_national_grid below and therefore defined before it: strings at namespace
// scope in one source file are initialized from top to bottom.
const std::string osgb36_geogcs =
    R"(GEOGCS["OSGB36",DATUM["Ordnance Survey of Great Britain 1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AUTHORITY["EPSG","4277"]])";

// Joined from pieces so that the base CRS is spelled out once. The parameters stand in byte order
// of their names, not in order of their codes.
const std::string british_national_grid =
    R"(PROJCS["OSGB36 / British National Grid",)" + osgb36_geogcs +
    R"(,PROJECTION["Transverse Mercator",AUTHORITY["EPSG","9807"]],PARAMETER["central_meridian",-2],PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000],PARAMETER["latitude_of_origin",49],PARAMETER["scale_factor",0.9996012717],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","27700"]])";

// Serves twice: as the text of 5701 on its own and as the vertical part of the compound CRS 7405.
const std::string odn_height =
    R"(VERT_CS["ODN height",VERT_DATUM["Ordnance Datum Newlyn",2005,AUTHORITY["EPSG","5101"]],AXIS["Gravity-related height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5701"]])";

class EpsgCrsWkt : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
protected:
    // The last argument selects the spelling of names: 0 for display names as stored, 1 for
    // identifiers with underscores.
    std::string crs(code_t code, bool with_towgs84 = false, std::int32_t names = 0)
    {
        // The builders append to messages and do not reset it, so it is cleared here to leave just
        // the notes of the latest call.
        messages.clear();
        return manager->crs_wkt(code, with_towgs84, names, messages);
    }
    std::string messages;
};

TEST_F(EpsgCrsWkt, Wgs84WithoutAndWithTowgs84)
{
    EXPECT_EQ(crs(4326), wgs84_geogcs);
    EXPECT_EQ(messages, "");
    // No operation leads from 4326 to itself.
    EXPECT_EQ(crs(4326, true), wgs84_geogcs);
    // The text is the same as without TOWGS84; the message alone tells the caller that no shift
    // was found. The trailing space belongs to it, as messages are strung together.
    EXPECT_EQ(messages, "No TOWGS84 found. ");
}

// The WKT1 forms PROJ reads: a geographic 3D CRS as its GEOGCS beside an
// ellipsoidal VERT_CS, a geocentric CRS as GEOCCS with GDAL's axis words.
TEST_F(EpsgCrsWkt, GeographicThreeDimensionalAndGeocentric)
{
    // The single 3D CRS becomes a compound of two parts. Its code 4979 stays on the GEOGCS, while
    // the outer COMPD_CS and the VERT_CS carry no authority.
    EXPECT_EQ(
        crs(4979),
        R"(COMPD_CS["WGS 84",GEOGCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9102"]],AXIS["Geodetic latitude",NORTH],AXIS["Geodetic longitude",EAST],AUTHORITY["EPSG","4979"]],VERT_CS["Ellipsoidal height",VERT_DATUM["Ellipsoidal",2002],AXIS["Ellipsoidal height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]]]])");
    EXPECT_EQ(
        crs(4978),
        R"(GEOCCS["WGS 84",DATUM["World Geodetic System 1984 ensemble",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AXIS["Geocentric X",OTHER],AXIS["Geocentric Y",OTHER],AXIS["Geocentric Z",NORTH],AUTHORITY["EPSG","4978"]])");
    // Covers the call for 4978 alone, since crs() cleared whatever the call for 4979 may have
    // left.
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgCrsWkt, BritishNationalGrid)
{
    EXPECT_EQ(crs(27700), british_national_grid);
    EXPECT_EQ(messages, "");
    // Identifier style reaches into the nested nodes as well, here the projection and the datum.
    // The authority codes stay the same.
    const std::string identifiers = crs(27700, false, 1);
    EXPECT_NE(identifiers.find(R"(PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]])"), std::string::npos)
        << identifiers;
    EXPECT_NE(
        identifiers.find(
            R"(PROJCS["OSGB36_British_National_Grid",GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",)"),
        std::string::npos)
        << identifiers;
}

TEST_F(EpsgCrsWkt, CompoundCrs)
{
    // The compound text is the full text of both parts, each with its own authority, followed by
    // the authority of the whole.
    EXPECT_EQ(crs(7405), R"(COMPD_CS["OSGB36 / British National Grid + ODN height",)" + british_national_grid + "," +
                             odn_height + R"(,AUTHORITY["EPSG","7405"]])");
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgCrsWkt, ParisMeridianInGrads)
{
    const std::string text = crs(4807, true);
    // The prime meridian is written in degrees although the CRS counts in grads: 2.5969213 grad *
    // 0.9 = 2.33722917 degrees.
    EXPECT_NE(text.find(R"(PRIMEM["Paris",2.33722917,AUTHORITY["EPSG","8903"]])"), std::string::npos) << text;
    // The unit factor is radians per grad, pi / 200 = 0.0157079632679489.
    EXPECT_NE(text.find(R"(UNIT["grad",0.0157079632679489,AUTHORITY["EPSG","9105"]],AUTHORITY["EPSG","4807"]])"),
              std::string::npos)
        << text;
}

TEST_F(EpsgCrsWkt, Towgs84OfTheOnlyOperation)
{
    // 1133 (method 9603) is the fixture's only operation from ED50 to WGS 84.
    const std::string text = crs(4230, true);
    // TOWGS84 stands between the datum name and the spheroid. It always has seven numbers here; an
    // operation with three translations fills the rotations and the scale with zeros.
    EXPECT_NE(text.find(R"(DATUM["European Datum 1950",TOWGS84[-87,-98,-121,0,0,0,0],SPHEROID["International 1924",)"),
              std::string::npos)
        << text;
    EXPECT_EQ(messages, "");
}

TEST_F(EpsgCrsWkt, Towgs84ConvertsUnitsAndTheCoordinateFrameSign)
{
    // Rotations stored in radians (1 and -2 arc-seconds) under method 9607,
    // the scale as a unity ratio (1.5 ppm): written in arc-seconds and ppm in
    // the position-vector convention.
    messages.clear();
    // Going from Coordinate Frame to position vector negates the rotations: 1 becomes -1 and -2
    // becomes 2. The zero rotation turns into negative zero, hence "-0". The scale is 0.0000015 *
    // 1000000 = 1.5 ppm.
    EXPECT_EQ(manager->towgs84(990650, 0, messages), "TOWGS84[1,2,3,-1,2,-0,1.5]");
    EXPECT_EQ(manager->towgs84(990651, 0, messages), "TOWGS84[10,20,30,0,0,0,1.2e-06]");
    EXPECT_EQ(messages, "");
}

// For some methods the two styles give different projection names and not just different spelling,
// as with "Swiss Oblique Cylindrical" and "Oblique_Mercator".
TEST_F(EpsgCrsWkt, ProjectionNamesByStyle)
{
    struct projection_case
    {
        code_t crs;
        const char* display_name;
        const char* identifier_name;
    };
    const projection_case cases[] = {
        {990664, "Polar Stereographic Variant A", "Polar_Stereographic"},
        {990665, "Swiss Oblique Cylindrical", "Oblique_Mercator"},
        {990661, "Lambert Conformal Conic 2SP", "Lambert_Conformal_Conic_2SP"},
    };
    for (const auto& c : cases) {
        const std::string display = crs(c.crs);
        // The closing quote is part of the search text, so a longer name that starts the same way
        // does not pass.
        EXPECT_NE(display.find(std::string("PROJECTION[\"") + c.display_name + "\""), std::string::npos) << display;
        const std::string identifier = crs(c.crs, false, 1);
        EXPECT_NE(identifier.find(std::string("PROJECTION[\"") + c.identifier_name + "\""), std::string::npos)
            << identifier;
    }
}

TEST_F(EpsgCrsWkt, ParametersInByteOrderAndFilesEmpty)
{
    // Stored as 8821 (latitude_of_origin), 8822, 8823, 8824, 8826, 8827.
    const std::string text = crs(990661);
    EXPECT_NE(
        text.find(
            R"(PARAMETER["central_meridian",10],PARAMETER["false_easting",100000],PARAMETER["false_northing",200000],PARAMETER["latitude_of_origin",45],PARAMETER["standard_parallel_1",60],PARAMETER["standard_parallel_2",30],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","990661"]])"),
        std::string::npos)
        << text;
    std::string notes;
    // The UNIT entry is a unit code held as a double, not a measure. In byte order "UNIT" would
    // precede "a_file", yet it is written last. A parameter with "file" in its name loses its
    // number, here 2, and gets an empty quoted value.
    EXPECT_EQ(manager->parameters_wkt({{"b", 1.5}, {"a_file", 2.0}, {"UNIT", 9001.0}}, notes, true),
              R"(PARAMETER["a_file",""],PARAMETER["b",1.5],UNIT["meter",1,AUTHORITY["EPSG","9001"]],)");
    // An unknown unit code drops the UNIT node without a note, while the parameters are still
    // written. The text ends in a comma, ready for the node that the caller adds next.
    EXPECT_EQ(manager->parameters_wkt({{"b", 1.5}, {"UNIT", 424242.0}}, notes, true), R"(PARAMETER["b",1.5],)");
    EXPECT_EQ(notes, "");
}

// Each row of the CRS builders' failure table: the message appended and the
// shape of the result. Messages accumulate across calls.
TEST_F(EpsgCrsWkt, FailureTable)
{
    struct failure_case
    {
        const char* what;
        code_t code;
        bool with_towgs84;
        const char* message;
        const char* result; // the whole text, or a part of it when contains is set
        // Unset, the whole text must match, so an empty result demands empty text. Rows that set
        // it need a non-empty result, because a search for "" succeeds in any text.
        bool contains;
    };
    const failure_case cases[] = {
        {"unknown code", 424242, false, "", "", false},
        {"datum without a datum row", 990653, false, "",
         R"(GEOGCS["Fixture CRS whose datum has no row",AUTHORITY["EPSG","990653"]])", false},
        {"no TOWGS84 operation", 4277, true, "No TOWGS84 found. ",
         R"(DATUM["Ordnance Survey of Great Britain 1936",SPHEROID[)", true},
        {"base CRS without a row", 990668, false, "Geographic system not found.", "", false},
        {"conversion not in the conversion cache", 990669, false, "projection conversion has no matching method. ", "",
         false},
        {"method not in the method-name cache", 990667, false, "",
         R"(AUTHORITY["EPSG","4326"]],AUTHORITY["EPSG","990667"]])", true},
        {"no projection name for the method", 990666, false, "projection not supported. ", "", false},
        {"compound on a geographic 3D CRS", 990654, false, "No horizontal system added - may be an unsupported 3D CRS.",
         "", false},
        {"compound without its vertical part", 990655, false, "Vertical system not found.",
         R"(AUTHORITY["EPSG","4326"]],AUTHORITY["EPSG","990655"]])", true},
    };
    std::string accumulated;
    for (const auto& c : cases) {
        std::string call_messages;
        const std::string text = manager->crs_wkt(c.code, c.with_towgs84, 0, call_messages);
        // Compares the complete message, so an additional note fails the row just as a missing one
        // does.
        EXPECT_EQ(call_messages, c.message) << c.what;
        if (c.contains)
            EXPECT_NE(text.find(c.result), std::string::npos) << c.what << ": " << text;
        else
            EXPECT_EQ(text, c.result) << c.what;
        // Repeats the call on text that already holds the notes of earlier rows; the builder must
        // add its message behind them and keep the rest.
        const std::string before = accumulated;
        manager->crs_wkt(c.code, c.with_towgs84, 0, accumulated);
        EXPECT_EQ(accumulated, before + c.message) << c.what;
    }
    // Problems met while building a text go to the messages. last_error is for failures of the
    // database and stays empty.
    EXPECT_EQ(manager->last_error(), "");
}

TEST_F(EpsgCrsWkt, SubBuilderFailures)
{
    std::string notes;
    // A unit code not cached leaves an empty UNIT with its comma to the caller.
    EXPECT_EQ(manager->unit_wkt(424242, notes), "");
    // Called directly, unit_wkt reports the unknown code, whereas parameters_wkt passes over the
    // same code without a note.
    EXPECT_EQ(notes, "Could not find units code. ");
    notes.clear();
    EXPECT_EQ(manager->parameters_wkt({}, notes, true), "");
    EXPECT_EQ(notes, "No parameters. ");
    notes.clear();
    // A vertical datum without a row, or a vertical CRS without one.
    EXPECT_EQ(manager->vertical_datum_wkt(424242, 0, notes), "");
    EXPECT_EQ(manager->vertical_crs_wkt(424242, 0, notes), "");
    // Two calls failed but there is one message: the missing datum gives empty text silently, and
    // the note comes from the vertical CRS.
    EXPECT_EQ(notes, "Vertical system not found.");
    notes.clear();
    // A coordinate system without axes leaves the unit as the caller set it.
    code_t unit = 77;
    EXPECT_EQ(manager->axes_wkt(424242, unit, notes), "");
    // 77 is an arbitrary mark that shows the output argument was not written.
    EXPECT_EQ(unit, 77);
    // Each axis ends in a comma, the last one too, so that the caller can append the next node
    // directly.
    EXPECT_EQ(manager->axes_wkt(6423, unit, notes),
              R"(AXIS["Geodetic latitude",NORTH],AXIS["Geodetic longitude",EAST],AXIS["Ellipsoidal height",UP],)");
    // The height axis comes third in this system, and its unit does not replace the angular unit
    // of the first axis.
    EXPECT_EQ(unit, 9122); // the first axis's unit only
    EXPECT_EQ(manager->authority_wkt(4326), R"(AUTHORITY["EPSG","4326"])");
    EXPECT_EQ(manager->quoted("a\"b"), "\"a\"b\"");
    // Notes were cleared before the axis calls, so this also shows that a coordinate system
    // without axes is not reported.
    EXPECT_EQ(notes, "");
}

TEST_F(EpsgCrsWkt, VerticalDatumTypeFromTheScope)
{
    // 5714's datum has the scope "Hydrography, drilling.".
    EXPECT_EQ(
        crs(5714),
        R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2006,AUTHORITY["EPSG","5100"]],AXIS["Gravity-related height",UP],UNIT["meter",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","5714"]])");
    // The same builder writes datum type 2005 for this height, against 2006 above, where the scope
    // speaks of hydrography.
    EXPECT_EQ(crs(5701), odn_height);
    // A unit in US survey feet from the axis.
    const std::string feet = crs(6360);
    EXPECT_NE(feet.find(R"(UNIT["US survey foot",0.304800609601219,AUTHORITY["EPSG","9003"]])"), std::string::npos)
        << feet;
}

class EpsgTransformationWkt : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

struct text_failure_case
{
    const char* what;
    code_t code;
    // Passed on to the builder as its style in one table and read as a yes or no flag in the
    // other.
    std::int32_t style;
    const char* message;
    // An empty text means that the result itself must be empty, so a row whose result is not empty
    // has to name some part of it.
    const char* part; // a part of the result, or "" for an empty result
};

// Runs each case once with fresh messages and once appending to one text.
template <class Build>
void check_failures(const std::vector<text_failure_case>& cases, Build build)
{
    // Grows over all cases, so each second run meets a text with earlier messages in it.
    std::string accumulated;
    for (const auto& c : cases) {
        std::string call_messages;
        const std::string text = build(c, call_messages);
        EXPECT_EQ(call_messages, c.message) << c.what;
        // The empty part needs its own branch: searching for "" succeeds at position 0 of any text
        // and would hide an unexpected result.
        if (*c.part == '\0')
            EXPECT_EQ(text, "") << c.what;
        else
            EXPECT_NE(text.find(c.part), std::string::npos) << c.what << ": " << text;
        const std::string before = accumulated;
        build(c, accumulated);
        EXPECT_EQ(accumulated, before + c.message) << c.what;
    }
}

// A failure does not always mean empty text. An operation without parameters still gets its method
// node, and a source CRS that cannot be built leaves an empty place, seen as two commas in a row.
TEST_F(EpsgTransformationWkt, FailureTable)
{
    const std::vector<text_failure_case> cases = {
        {"no operation row", 424242, 0, "No transform found. ", ""},
        {"a conversion is no transformation", 16031, 0, "No transform found. ", ""},
        {"file without identifier, unknown suffix; numeric parameter without identifier", 990604, 0,
         "Parameter not found. ",
         R"(PARAM_MT["ntv2",PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","9615"]])"},
        {"geocentric-domain operation without parameters", 990605, 0, "No parameters. ",
         R"(PARAM_MT["geocentric_translation",PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","1031"]],AUTHORITY["EPSG","990605"]])"},
        {"messages of the CRS builders", 990606, 0, "Geographic system not found.",
         R"(TRANSFORM["Fixture from a CRS without its base",,GEOGCS["WGS 84",)"},
    };
    // The lambda captures nothing and can still use manager because that is a static member of the
    // fixture base.
    check_failures(cases, [](const text_failure_case& c, std::string& notes) {
        return manager->transformation_wkt(c.code, c.style, 0, notes, 0);
    });
    EXPECT_EQ(manager->last_error(), "");

    // No connection: the statement fails and is recorded.
    epsg_manager none("");
    std::string notes;
    EXPECT_EQ(none.transformation_wkt(1133, 0, 0, notes, 0), "");
    EXPECT_EQ(notes, "No transform found. ");
    EXPECT_NE(none.last_error(), "");
}

TEST_F(EpsgTransformationWkt, FixtureOperations)
{
    std::string notes;
    // 1133 in both directions; the reverse negates the translations.
    const std::string forward = manager->transformation_wkt(1133, 0, 0, notes, 0);
    EXPECT_NE(
        forward.find(
            R"(PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],PARAMETER["transformation_accuracy",10],AUTHORITY["EPSG","9603"]],AUTHORITY["EPSG","1133"]])"),
        std::string::npos)
        << forward;
    const std::string reverse = manager->transformation_wkt(-1133, 0, 0, notes, 0);
    // Searching backwards from position 0 tests that the text starts this way. The name keeps the
    // stored direction while WGS 84 now comes first. The delimiter w is needed because the name
    // ends in a bracket followed by a quote, which would close a plain raw string.
    EXPECT_EQ(reverse.rfind(R"w(TRANSFORM["ED50 to WGS 84 (1)",GEOGCS["WGS 84",)w", 0), 0U) << reverse;
    EXPECT_NE(reverse.find(R"(PARAMETER["dx",87],PARAMETER["dy",98],PARAMETER["dz",121],)"), std::string::npos);
    // Coordinate Frame rotations in radians are written in arc-seconds, the
    // unity scale in ppm; the transformation keeps the Coordinate Frame sign.
    const std::string frame = manager->transformation_wkt(990601, 0, 0, notes, 0);
    EXPECT_NE(
        frame.find(
            R"(PARAM_MT["coordinate_frame",PARAMETER["dx",1],PARAMETER["dy",2],PARAMETER["dz",3],PARAMETER["ex",1],PARAMETER["ey",-2],PARAMETER["ez",0],PARAMETER["ppm",1.5],)"),
        std::string::npos)
        << frame;
    // Style 1: a file name holding "file" is written with an empty quoted value.
    const std::string grid = manager->transformation_wkt(990603, 1, 0, notes, 0);
    // Style 1 writes METHOD without an authority, where style 0 writes PARAM_MT with one, and the
    // accuracy parameter does not appear between the file and the final authority.
    EXPECT_NE(grid.find(R"(METHOD["ntv2"],PARAMETER["fixture_file.gsb",""],AUTHORITY["EPSG","990603"]])"),
              std::string::npos)
        << grid;
    // Notes were never cleared in this test, so the check covers all four operations above.
    EXPECT_EQ(notes, "");
    EXPECT_EQ(epsg_manager::method_keyword(9606), "position_vector");
    EXPECT_EQ(epsg_manager::method_keyword(1066), "time_specific_coordinate_frame");
    // Empty for a method without a keyword; 9601 is the longitude rotation.
    EXPECT_EQ(epsg_manager::method_keyword(9601), "");
}

// operation_wkt treats a negative code differently from transformation_wkt: -1133 is not reversed
// but written in its stored order, with ED50 first, and a message says so. It also puts the CRSs
// behind the method node instead of before it.
TEST_F(EpsgTransformationWkt, OperationFailureTable)
{
    const std::vector<text_failure_case> cases = {
        {"no operation row", 424242, 0, "No transform found. ", ""},
        {"no geographic 2D CRS based on the source", 1133, 1, "No corresponding geographic 2d CRS was found. ",
         R"(PARAM_MT["Geocentric_translations_geog2D_domain",PARAMETER["dx",-87],)"},
        {"negative code of a method other than 9616", -1133, 0, "Not Reversible. Original order used. ",
         R"(AUTHORITY["EPSG","9603"]],GEOGCS["ED50",)"},
        {"grid file of a suffix outside the table, no parameters", 990603, 0, "File format unknown. No parameters. ",
         R"(PARAM_MT["NTv2",PARAMETER["geoid_model_file","fixture_file.gsb"],PARAMETER["transformation_accuracy",1],)"},
    };
    // The style field carries the 2D-source flag here.
    check_failures(cases, [](const text_failure_case& c, std::string& notes) {
        // Turns the style field into the flag that asks for the geographic 2D CRS based on the
        // source. If none exists, the translation is still written and the message reports it.
        return manager->operation_wkt(c.code, 0, c.style == 1, 0, notes);
    });
    std::string notes;
    // Operation 0 from a CRS to itself gives empty text and counts as no failure, so no note is
    // added.
    EXPECT_EQ(manager->geogtran_wkt(0, 4230, 4230, 0, notes), "");
    EXPECT_EQ(notes, "");
    EXPECT_EQ(manager->last_error(), "");

    // Without a database the calls return empty texts; notes is not checked here, the failure
    // shows in last_error.
    epsg_manager none("");
    EXPECT_EQ(none.operation_wkt(1133, 0, false, 0, notes), "");
    EXPECT_NE(none.last_error(), "");
    EXPECT_EQ(none.crs_name(4326), "");
}

class EpsgProjectedMatching : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

// The lists are compared with their order. Spaces, underscores and case make no difference, and a
// specific name such as "Lambert_Conformal_Conic_2SP_Belgium" has its own short list, while the
// bare "Lambert_Conformal_Conic" collects the methods of its variants. An empty list means that no
// method is known for the name.
TEST_F(EpsgProjectedMatching, MethodListsOfProjectionNames)
{
    using list = std::vector<code_t>;
    const std::pair<const char*, list> cases[] = {
        {"Transverse_Mercator", {9807, 9824, 1111}},
        {"Transverse Mercator", {9807, 9824, 1111}},
        {"transverse_mercator", {9807, 9824, 1111}},
        {"Transverse_Mercator_South_Orientated", {9808}},
        {"Mercator_1SP", {9804, 1024}},
        {"Mercator_2SP", {9805}},
        {"Mercator", {9805, 9804, 1108, 1044}},
        {"Popular_Visualisation_Pseudo_Mercator", {1024, 1026, 9841}},
        {"Hotine_Oblique_Mercator", {9812, 9813, 9814, 9815}},
        {"Lambert_Azimuthal_Equal_Area", {9820, 1027, 9821}},
        {"Lambert_Conformal_Conic_1SP", {9801, 9826, 9841}},
        {"Lambert_Conformal_Conic_2SP_Belgium", {9803}},
        {"Lambert_Conformal_Conic_2SP_Michigan", {1051}},
        {"Lambert_Conformal_Conic_2SP", {9802}},
        {"Lambert_Conformal_Conic", {9801, 9802, 9826, 9841, 9803, 1051}},
        {"Lambert_Cylindrical_Equal_Area", {}},
        {"Polar_Stereographic", {9810, 9829, 9830}},
        {"Oblique_Stereographic", {9809}},
        {"New_Zealand_Map_Grid", {9811}},
        {"Cassini_Soldner", {9806}},
        {"Polyconic", {9818}},
        {"Equidistant_Cylindrical", {1028, 9842}},
        {"Plate_Carree", {9825}},
        {"Albers_Conic_Equal_Area", {9822}},
        {"Gauss_Kruger", {9807, 9824, 1111}},
        {"Gauss_Boaga", {9807, 9824, 1111}},
        // Falls to the method-name cache, which knows no "gauss" method.
        {"Gauss", {}},
        {"Longitude rotation", {9601}},
    };
    for (const auto& [name, methods] : cases)
        EXPECT_EQ(manager->projection_method_codes(name), methods) << name;
}

TEST_F(EpsgProjectedMatching, CandidatesSkipDeprecatedAndHighCodes)
{
    // ED50 carries 23031 (live), 30001 (deprecated) and 990670 (code above the range) on 16031.
    EXPECT_EQ(manager->projected_crs_candidates(4230, {9807, 9824, 1111}),
              (std::vector<crs_candidate>{{23031, 16031}}));
    // No methods means no candidates, and the check of last_error below shows that the empty list
    // did not lead to a failed statement.
    EXPECT_TRUE(manager->projected_crs_candidates(4230, {}).empty());
    EXPECT_TRUE(manager->projected_crs_candidates(4230, {9804}).empty());
    EXPECT_EQ(manager->last_error(), "");
}

TEST_F(EpsgProjectedMatching, OperationParameters)
{
    const parameter_map sexagesimal = manager->operation_parameters(990610);
    ASSERT_EQ(sexagesimal.count("latitude_of_origin"), 1U);
    // Packed degrees, minutes and seconds are turned into decimal degrees: 52 deg 30 min is 52.5,
    // and 5 deg 30 min 30 s is 5.508333. The tolerance covers the rounding of that sum.
    EXPECT_NEAR(sexagesimal.at("latitude_of_origin"), 52.5, 1e-12);
    EXPECT_NEAR(sexagesimal.at("central_meridian"), 5.0 + 30.0 / 60.0 + 30.0 / 3600.0, 1e-12);
    EXPECT_EQ(sexagesimal.at("UNIT"), 9001.0);
    // Five projection parameters and the UNIT entry, which sits in the same map as a unit code.
    EXPECT_EQ(sexagesimal.size(), 6U);
    EXPECT_TRUE(manager->operation_parameters(424242).empty());
}

// conversion_parameters rewrites a parameter map in place, depending on the methods, so that
// equivalent definitions end up with equal maps.
TEST_F(EpsgProjectedMatching, NormalForm)
{
    parameter_map parallels = manager->operation_parameters(990611);
    manager->conversion_parameters({9802}, parallels);
    // The smaller parallel ends up first. ParametersNodeComparesAsTrees relies on this when it
    // swaps the two values.
    EXPECT_EQ(parallels.at("standard_parallel_1"), 30.0);
    EXPECT_EQ(parallels.at("standard_parallel_2"), 60.0);

    // The defaults filled in for a Mercator map: four zeros and the metre as unit.
    const parameter_map five = {{"UNIT", 9001.0},
                                {"central_meridian", 0.0},
                                {"false_easting", 0.0},
                                {"false_northing", 0.0},
                                {"latitude_of_origin", 0.0}};
    parameter_map zero = manager->operation_parameters(990612);
    // Makes sure the parallel is there before the call; otherwise its absence afterwards would
    // show nothing.
    EXPECT_EQ(zero.count("standard_parallel_1"), 1U);
    manager->conversion_parameters({9805}, zero);
    EXPECT_EQ(zero, five);
    parameter_map empty;
    // Starting from nothing, the same five entries are created, so a definition that omits its
    // zeros equals one that writes them out.
    manager->conversion_parameters({9804}, empty);
    EXPECT_EQ(empty, five);
    parameter_map scale_one = manager->operation_parameters(990613);
    // A copy taken before the call, because the map is changed in place and this one has to come
    // out unchanged.
    const parameter_map kept = scale_one;
    manager->conversion_parameters({9804}, scale_one);
    EXPECT_EQ(scale_one, kept);

    parameter_map lambert1 = {{"standard_parallel_1", 45.0}, {"central_meridian", 3.0}};
    // With a single standard parallel, method 9801 drops standard_parallel_1 and adds no defaults
    // for what is absent.
    manager->conversion_parameters({9801}, lambert1);
    EXPECT_EQ(lambert1, (parameter_map{{"central_meridian", 3.0}}));
    parameter_map azimuthal = {{"central_meridian", 10.0}, {"latitude_of_origin", 52.0}};
    // The azimuthal method renames its origin: latitude_of_origin becomes latitude_of_center and
    // central_meridian becomes longitude_of_center, both with their values kept.
    manager->conversion_parameters({9820}, azimuthal);
    EXPECT_EQ(azimuthal, (parameter_map{{"latitude_of_center", 52.0}, {"longitude_of_center", 10.0}}));
    parameter_map oblique = {{"azimuth", 30.0}};
    // This rule does not depend on a method, as the empty list shows: an azimuth without a
    // rectified grid angle supplies the value for it.
    manager->conversion_parameters({}, oblique);
    EXPECT_EQ(oblique, (parameter_map{{"azimuth", 30.0}, {"rectified_grid_angle", 30.0}}));
}

TEST_F(EpsgProjectedMatching, ParametersNodeComparesAsTrees)
{
    // Without a target node the call returns false and does not touch the null pointer.
    EXPECT_FALSE(manager->parameters_node({}, nullptr));
    Vyk::geo2::wkt_object first;
    Vyk::geo2::wkt_object second;
    parameter_map a = manager->operation_parameters(990611);
    parameter_map b = a;
    // Gives b the two parallels in the opposite order, so the trees can only be equal if the
    // normal form puts them into one order.
    std::swap(b.at("standard_parallel_1"), b.at("standard_parallel_2"));
    manager->conversion_parameters({9802}, a);
    manager->conversion_parameters({9802}, b);
    ASSERT_TRUE(manager->parameters_node(a, &first));
    ASSERT_TRUE(manager->parameters_node(b, &second));
    // The parameters are not attached to the given node directly but to one PROJCS child created
    // under it.
    ASSERT_EQ(first.child_count(), 1U);
    const Vyk::geo2::wkt_object* projcs = first.child("PROJCS");
    ASSERT_NE(projcs, nullptr);
    EXPECT_EQ(projcs->child_count(), 7U); // six parameters and the UNIT
    EXPECT_TRUE(Vyk::geo2::wkt::equal(first, second, true));
    Vyk::geo2::wkt_object empty;
    // An empty map is no failure: the PROJCS node is created all the same and has no children.
    ASSERT_TRUE(manager->parameters_node({}, &empty));
    EXPECT_EQ(empty.to_string(false), "PROJCS[]");
}

class EpsgManagerLookup : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

TEST_F(EpsgManagerLookup, AnswersAsTheManagerDoes)
{
    std::mutex owner_mutex;
    int locked_calls = 0;
    // The lookup hands each of its calls to this function, which must run it before returning,
    // since the caller needs the result. Here it holds the mutex meanwhile and counts the calls.
    const epsg_manager_lookup lookup(*manager, [&](const std::function<void()>& call) {
        const std::lock_guard<std::mutex> hold(owner_mutex);
        ++locked_calls;
        call();
    });
    Vyk::geo2::degree_area_of_use area;
    // The position is given as longitude, then latitude: -100, 40 lies in the contiguous United
    // States, 10, 40 does not.
    EXPECT_TRUE(lookup.contains("CONUS", area, -100.0, 40.0));
    EXPECT_FALSE(lookup.contains("CONUS", area, 10.0, 40.0));
    // The lookup gives projection names in identifier style, with underscores.
    EXPECT_EQ(lookup.projection_name(9807), "Transverse_Mercator");
    EXPECT_EQ(lookup.crs_wkt(4326), wgs84_geogcs);
    EXPECT_EQ(lookup.crs_wkt(424242), "");
    // Two area checks, one projection name and two CRS texts. The unknown code counts too, so
    // failed calls also run under the lock.
    EXPECT_EQ(locked_calls, 5);
    // Without a lock function the calls run directly.
    const epsg_manager_lookup direct(*manager);
    EXPECT_EQ(direct.crs_wkt(4326), wgs84_geogcs);
}

TEST_F(EpsgManagerLookup, GeoidModelListResolvesALocalModel)
{
    const epsg_manager_lookup lookup(*manager);
    // The list is given the address of lookup, so lookup is declared first and is destroyed after
    // the list.
    const Vyk::geo2::geoid_model_list models(&lookup);
    const auto model = models.resolve(Vyk::geo2::qid_type{900, 0, 0, 0}, "/data/geoids/local.gtx");
    // Stops the test before the pointer is used if the model could not be resolved.
    ASSERT_NE(model, nullptr);
    const std::string text = model->definition.text();
    // The definition must contain the same GEOGCS text that the manager builds for 4326, which
    // shows that the list obtained it through the lookup; the next check does the same for the MSL
    // height.
    EXPECT_NE(text.find(wgs84_geogcs), std::string::npos) << text;
    EXPECT_NE(text.find(R"(VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2006,AUTHORITY["EPSG","5100"]])"),
              std::string::npos)
        << text;
}

} // namespace epsg_crs_wkt_test
