/*
 * Reads small WKT texts and checks which datum shift, grid or height model the reader builds from
 * them, or which message it leaves when it refuses. The horizontal cases mostly wrap a PARAM_MT in
 * a TRANSFORM from ED50 to WGS 84 and inspect the definition that results; one carries a point
 * through to compare with PROJ. The grid cases look at stored file names and variants rather than
 * shifted points, and the vertical ones at the height datum filled in. Reader messages accumulate
 * as text without separators, so most cases use a fresh reader.
 */
#include "geo2/grids/shift_model.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_model.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/norway_offshore.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_grid.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/wkt/wkt_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Vyk::geo2 {
namespace {

constexpr std::uint16_t kTrGeographicDegrees = 0x8212;

// Neither GEOGCS carries an AUTHORITY, so the tests identify these systems by the names ED50 and
// WGS 84.
const char* const kTrEd50 =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
const char* const kTrWgs84 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// The order of the two systems sets the direction: ED50 is the source and WGS 84 the target.
// Whatever is passed as tail lands inside TRANSFORM after the method, so it must bring its own
// leading comma.
std::string tr_transform(const std::string& param_mt, const std::string& tail = {})
{
    return std::string(R"(TRANSFORM["T",)") + kTrEd50 + "," + kTrWgs84 + "," + param_mt + tail + "]";
}

// The definition a TRANSFORM text gives, read on its own.
struct tr_read
{
    // The manager starts empty, so both datums have to come from the text. The read runs in the
    // constructor body, after all members, including those declared below it, have been
    // initialised.
    explicit tr_read(const std::string& text)
    {
        result = reader.read_transformation(wkt_object(text), definition, &manager);
    }
    wkt_reader reader;
    transformation_definition definition;
    coordinate_manager manager;
    bool result = false;
    // The pointer refers to an object held by the definition, so it must not outlive this tr_read;
    // it is checked for null before use where a read may have built nothing.
    const transformation* held() const { return definition.held_transformation(); }
};

// PROJ 9.1 cct: +proj=pipeline +step +proj=unitconvert +xy_in=deg
// +xy_out=rad +step +proj=cart +ellps=intl +step +proj=helmert +x=-87
// +y=-98 +z=-121 +step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert
// +xy_in=rad +xy_out=deg, of (2, 50, 0).
TEST(WktReaderTransformation, Ed50ToWgs84AgreesWithProj)
{
    // The x delimiter is needed because the name ends in (1) followed by a quote, which would end
    // a plain raw string.
    const std::string text =
        std::string(R"x(TRANSFORM["ED50 to WGS 84 (1)",)x") + kTrEd50 + "," + kTrWgs84 +
        R"(,PARAM_MT["geocentric_translation",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121],AUTHORITY["EPSG","9603"]],AUTHORITY["EPSG","1133"]])";
    transform_manager list;
    wkt_reader reader;
    ASSERT_TRUE(reader.read_text_into(text, list, true)) << reader.messages;
    const coordinate_manager& manager = *list.at(0);
    // One TRANSFORM yields one manager holding both of its datums, with the source, ED50, as the
    // current one.
    ASSERT_EQ(manager.geodetic_datums.size(), 2u);
    ASSERT_NE(manager.current_geodetic_datum(), nullptr);
    EXPECT_EQ(manager.current_geodetic_datum()->name(), "ED50");
    ASSERT_EQ(manager.transformation_definitions.size(), 1u);
    const transformation_definition& definition = manager.transformation_definitions.front();
    // The text has two AUTHORITY nodes at different depths. The outer one, 1133, identifies this
    // particular transformation, and the one inside PARAM_MT, 9603, identifies the method; mixing
    // them up would fail one of these checks.
    EXPECT_EQ(definition.authority().name(), "EPSG");
    EXPECT_EQ(definition.authority().code(), 1133);
    ASSERT_NE(definition.held_transformation(), nullptr);
    EXPECT_EQ(definition.held_transformation()->method_authority().code(), 9603);

    coordinate_transform t;
    t.attach(list);
    ASSERT_TRUE(t.set_endpoints("ED50", kTrGeographicDegrees, "WGS 84", kTrGeographicDegrees));
    // The input height is 0, yet about 46.68 m comes out, because the geocentric shift and the
    // change of ellipsoid move the point vertically as well. The 1e-8 degree tolerance is about 1
    // mm on the ground.
    const point3 out = t.transform(point3{2.0, 50.0, 0.0});
    EXPECT_NEAR(out.x, 1.9986763288, 1e-8);
    EXPECT_NEAR(out.y, 49.9991136827, 1e-8);
    EXPECT_NEAR(out.z, 46.6805, 1e-3);
}

// Shows how name and AUTHORITY together select the method. An unknown name such as x is resolved
// by its EPSG code, in either letter case, but the same code under XYZ is refused. A recognised
// name wins over a conflicting code: abridged_molodensky with 9604 still builds 9605. A null
// method is accepted only without parameters.
TEST(WktReaderTransformation, MethodRecognition)
{
    // A row may succeed and still expect a message: geocentric_translation with only a and b
    // builds a transformation but reports that parameters are lacking. So ok and message are
    // checked independently.
    struct
    {
        const char* param_mt;
        bool ok;
        std::int32_t epsg_method; // of the built transformation; 0 to skip
        const char* message;      // expected somewhere in the messages
    } const cases[] = {
        {R"(PARAM_MT["null"])", true, 0, ""},
        {R"(PARAM_MT["Null"])", true, 0, ""},
        {R"(PARAM_MT["null",PARAMETER["dx",1]])", false, 0, "Transformation is not supported."},
        {R"(PARAM_MT["Helmert",PARAMETER["dx",1],PARAMETER["ex",1]])", true, 1032, ""},
        {R"(PARAM_MT["x",PARAMETER["dx",1],PARAMETER["ex",1],AUTHORITY["EPSG","9606"]])", true, 1033, ""},
        {R"(PARAM_MT["x",PARAMETER["dx",1],PARAMETER["ex",1],AUTHORITY["epsg","9606"]])", true, 1033, ""},
        {R"(PARAM_MT["x",PARAMETER["dx",1],PARAMETER["ex",1],AUTHORITY["XYZ","9606"]])", false, 0,
         "Transformation is not supported."},
        {R"(PARAM_MT["Molodensky_Badekas_PV",PARAMETER["dx",1],PARAMETER["cx",1]])", true, 1061, ""},
        {R"(PARAM_MT["Molodensky_Badekas",PARAMETER["dx",1],PARAMETER["cx",1]])", true, 1034, ""},
        {R"(PARAM_MT["x",PARAMETER["dx",1],AUTHORITY["EPSG","1061"]])", true, 1061, ""},
        {R"(PARAM_MT["x",PARAMETER["dx",1],AUTHORITY["EPSG","9604"]])", true, 9604, ""},
        {R"(PARAM_MT["abridged_molodensky",PARAMETER["dx",1],AUTHORITY["EPSG","9604"]])", true, 9605, ""},
        {R"(PARAM_MT["standard_molodensky",PARAMETER["dx",1]])", true, 9604, ""},
        {R"(PARAM_MT["geographic_offset_2d",PARAMETER["ex",0.001],PARAMETER["ey",0.002]])", true, 9619, ""},
        {R"(PARAM_MT["geocentric_translation",PARAMETER["a",1],PARAMETER["b",2]])", true, 0,
         "Not enough parameters for parameterized transformation."},
        {R"(PARAM_MT["unknown",PARAMETER["dx",1]])", false, 0, "Transformation is not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.param_mt);
        tr_read r(tr_transform(c.param_mt));
        EXPECT_EQ(r.result, c.ok) << r.reader.messages;
        // Searching for an empty string succeeds at position 0 of any text, so rows with an empty
        // message do not demand that the reader stayed silent.
        EXPECT_NE(r.reader.messages.find(c.message), std::string::npos) << r.reader.messages;
        if (c.ok) {
            // A fatal check, since the next step dereferences the pointer.
            ASSERT_NE(r.held(), nullptr);
            if (c.epsg_method != 0) {
                EXPECT_EQ(r.held()->epsg_method_code(), c.epsg_method);
            }
        }
    }
}

// A null method still yields a transformation object, of kind 0 and with no accuracy set, rather
// than an empty pointer. A translation whose only parameter is unknown is also accepted; its
// shifts stay zero, which makes it an identity.
TEST(WktReaderTransformation, NullAndZeroTranslation)
{
    tr_read null_read(tr_transform(R"(PARAM_MT["Null"])"));
    ASSERT_TRUE(null_read.result);
    ASSERT_NE(null_read.held(), nullptr);
    EXPECT_EQ(null_read.held()->transformation_kind(), 0);
    EXPECT_FALSE(null_read.held()->is_set(transformation_parameter_id_t::accuracy));

    tr_read zero(tr_transform(R"(PARAM_MT["geocentric_translation",PARAMETER["foo",1]])"));
    ASSERT_TRUE(zero.result);
    ASSERT_NE(zero.held(), nullptr);
    EXPECT_TRUE(zero.held()->is_identity());
}

TEST(WktReaderTransformation, AccuracyInMetres)
{
    // The accuracy carries its own unit, and the stored value is in metres: 5 times 0.01 gives
    // 0.05. Ignoring the UNIT node would give 5.
    tr_read r(tr_transform(
        R"(PARAM_MT["geocentric_translation",PARAMETER["dx",1],PARAMETER["transformation_accuracy",5,UNIT["centimetre",0.01]]])"));
    ASSERT_TRUE(r.result) << r.reader.messages;
    EXPECT_NEAR(r.held()->accuracy(), 0.05, 1e-12);
}

// The observation epoch comes from a METADATA node beside the TRANSFORM, not from within it. That
// is why the first half goes through read_text with a manager, while the second can use tr_read.
TEST(WktReaderTransformation, TimeDependentEpochModes)
{
    const std::string param_mt =
        R"(PARAM_MT["time_dependent_position_vector",PARAMETER["dx",1],PARAMETER["dx_rate",0.1],PARAMETER["t_0",2010]])";
    {
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(
            reader.read_text(tr_transform(param_mt) + R"(,METADATA["m",PARAMETER["t","2020.5"]])", manager, false))
            << reader.messages;
        // The pointer cast gives null for any other transformation class, so the assertion below
        // checks the type built as well as its presence. The object belongs to the manager, which
        // must stay alive while epoch is used.
        const auto* epoch = dynamic_cast<const transformation_matrix_epoch*>(
            manager.transformation_definitions.front().held_transformation());
        ASSERT_NE(epoch, nullptr);
        // With a rate, a reference epoch t_0 and an observation epoch in the metadata, the mode is
        // 2 and 2020.5 is stored. The text further down has only dx, and its mode is 0.
        EXPECT_EQ(epoch->epoch_mode, 2);
        EXPECT_EQ(epoch->observation_epoch, 2020.5);
    }
    tr_read none(tr_transform(R"(PARAM_MT["time_dependent_position_vector",PARAMETER["dx",1]])"));
    ASSERT_TRUE(none.result) << none.reader.messages;
    const auto* epoch = dynamic_cast<const transformation_matrix_epoch*>(none.held());
    ASSERT_NE(epoch, nullptr);
    EXPECT_EQ(epoch->epoch_mode, 0);
}

// Covers two rules: a definition needs both a source and a target datum, and a datum the manager
// already knows is not added a second time.
TEST(WktReaderTransformation, DatumsOfTheDefinition)
{
    wkt_reader reader;
    transformation_definition definition;
    coordinate_manager manager;
    // The comparison is with the whole message text, so the single GEOGCS itself must have been
    // read without complaint.
    EXPECT_FALSE(reader.read_transformation(
        wkt_object(std::string(R"(TRANSFORM["T",)") + kTrEd50 + R"(,PARAM_MT["null"]])"), definition, &manager));
    EXPECT_EQ(reader.messages, "Transformation definition does not have both from and to datum (geog_cs).");

    coordinate_manager known;
    wkt_reader first;
    ASSERT_TRUE(first.read_text(kTrEd50, known, false));
    ASSERT_EQ(known.geodetic_datums.size(), 1u);
    wkt_reader second;
    transformation_definition added;
    // ED50 is already at index 0 and is reused, so only WGS 84 is appended: the count goes from 1
    // to 2, not 3.
    ASSERT_TRUE(second.read_transformation(wkt_object(tr_transform(R"(PARAM_MT["null"])")), added, &known));
    ASSERT_EQ(known.geodetic_datums.size(), 2u);
    EXPECT_EQ(known.geodetic_datums[1].name(), "WGS 84");
}

// The first SPHEROID has a name and one number, too little to read. Only WGS 84 is left, and one
// datum cannot fill both ends, so the definition is refused as in the case with a single GEOGCS.
TEST(WktReaderTransformation, UnreadableFirstGeogcsMakesTheSecondTheSource)
{
    wkt_reader reader;
    transformation_definition definition;
    // A null manager is accepted here: the reader then has no known datums to look in.
    EXPECT_FALSE(reader.read_transformation(
        wkt_object(std::string(R"(TRANSFORM["T",GEOGCS["Bad",DATUM["D",SPHEROID["S",1]]],)") + kTrWgs84 +
                   R"(,PARAM_MT["null"]])"),
        definition, nullptr));
    const std::string tail = "Transformation definition does not have both from and to datum (geog_cs).";
    // Must be fatal: if the messages were shorter than the tail, the unsigned subtraction below
    // would wrap and substr would throw. Only the end is compared, which leaves room for whatever
    // was reported earlier about the first GEOGCS.
    ASSERT_GE(reader.messages.size(), tail.size());
    EXPECT_EQ(reader.messages.substr(reader.messages.size() - tail.size()), tail);
}

// The option parameter selects the variant: a value of 1 gives variant 1, and leaving it out gives
// 2. The unknown parameter in the second text does not stop the read.
TEST(WktReaderTransformation, NorwayOffshoreVariants)
{
    tr_read option(tr_transform(R"(PARAM_MT["norway_offshore_interpolation",PARAMETER["option",1]])"));
    ASSERT_TRUE(option.result) << option.reader.messages;
    EXPECT_EQ(option.held()->variant(), 1);
    tr_read plain(tr_transform(R"(PARAM_MT["norway_offshore_interpolation",PARAMETER["x",1]])"));
    ASSERT_TRUE(plain.result) << plain.reader.messages;
    EXPECT_EQ(plain.held()->variant(), 2);
}

// ------------------------------------------------------------------- grids

const char* const kTrNtf =
    R"x(GEOGCS["NTF",DATUM["Nouvelle_Triangulation_Francaise",SPHEROID["Clarke 1880 (IGN)",6378249.2,293.4660212936269]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])x";
const char* const kTrRgf93 =
    R"(GEOGCS["RGF93",DATUM["Reseau_Geodesique_Francais_1993",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// The extra authority is placed after PARAM_MT closes, so it belongs to the TRANSFORM and not to
// the method, whose own 9615 stays the same in every case. It must start with a comma or be empty.
std::string tr_ntv2(const std::string& authority)
{
    return std::string(R"(TRANSFORM["NTF to RGF93",)") + kTrNtf + "," + kTrRgf93 +
           R"(,PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","ntf_r93.gsb"],AUTHORITY["EPSG","9615"]])" +
           authority + "]";
}

// The method is identical in all three rows, so the variant depends on the outer authority alone:
// none gives 3, while EPSG 9282 and VYK 59 both lead to 9282.
TEST(WktReaderGrids, Ntv2Variants)
{
    struct
    {
        const char* authority;
        std::int32_t variant;
    } const cases[] = {{"", 3}, {R"(,AUTHORITY["EPSG","9282"])", 9282}, {R"(,AUTHORITY["VYK","59"])", 9282}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.authority);
        tr_read r(tr_ntv2(c.authority));
        ASSERT_TRUE(r.result) << r.reader.messages;
        const auto* grid = dynamic_cast<const transformation_grid*>(r.held());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->variant(), c.variant);
        ASSERT_NE(grid->held_shift(), nullptr);
        // The file name is kept exactly as the text spells it, with no folder added.
        EXPECT_EQ(grid->held_shift()->grid_file, "ntf_r93.gsb");
    }
}

// NADCON needs a latitude file and a longitude file, so the first text, with latitude only, is
// refused.
TEST(WktReaderGrids, NadconFiles)
{
    tr_read one(tr_transform(R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"]])"));
    EXPECT_FALSE(one.result);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // messages begin with the sentence, whatever may follow it.
    EXPECT_EQ(one.reader.messages.rfind("Empty or no files specified in NADCON shift.", 0), 0u) << one.reader.messages;

    tr_read hpgn(tr_transform(R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","flhpgn.las"],)"
                              R"(PARAMETER["longitude_difference_file","flhpgn.los"]])"));
    ASSERT_TRUE(hpgn.result) << hpgn.reader.messages;
    const auto* grid = dynamic_cast<const transformation_grid*>(hpgn.held());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->variant(), 2);
    // The longitude file goes into the first slot and the latitude file into the second, the
    // reverse of their order in the text. Swapping them would apply each difference to the wrong
    // axis.
    EXPECT_EQ(grid->held_shift()->grid_file, "flhpgn.los");
    EXPECT_EQ(grid->held_shift()->second_grid_file, "flhpgn.las");
}

// Builds the chain projection, grid shift, projection, using the same Transverse Mercator at both
// ends. With two_projections false the last step is left out, which gives the incomplete chain.
std::string tr_ostn(bool two_projections)
{
    const std::string tm =
        R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",6378137],PARAMETER["semi_minor",6356752.314140356],)"
        R"(PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],)"
        R"(PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000]])";
    const std::string shift =
        R"(PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],)"
        R"(PARAMETER["easting_difference_file","OSTN15E.BIN"],PARAMETER["northing_difference_file","OSTN15N.BIN"]])";
    return "CONCAT_MT[" + tm + "," + shift + (two_projections ? "," + tm : std::string()) + "]";
}

TEST(WktReaderGrids, ConcatenatedGridShift)
{
    wkt_reader reader;
    std::unique_ptr<transformation> result;
    // The reader receives the CONCAT_MT directly, without a TRANSFORM around it, and hands the new
    // object over through the unique_ptr.
    ASSERT_TRUE(reader.read_grid_shift(wkt_object(tr_ostn(true)), result)) << reader.messages;
    const auto* grid = dynamic_cast<const transformation_grid*>(result.get());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->variant(), 7953);

    wkt_reader one;
    // The same unique_ptr is passed again, so grid must not be used from here on: the call may
    // have released the object it points to.
    EXPECT_FALSE(one.read_grid_shift(wkt_object(tr_ostn(false)), result));
    EXPECT_EQ(one.messages, "Construction of grid transformation failed.");
}

// The two pairs tie local (0, 0) to global (1000, 2000) and local (0, 100) to global (1100, 2000).
// Both spans are 100 long, so the scale is 1 and the axes are turned by a quarter: local y runs
// along global x. Global (1100, 2000) must therefore come back as (0, 100).
TEST(WktReaderGrids, EngineeringGridForms)
{
    const std::string two_points =
        R"(PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["x_global",1000],)"
        R"(PARAMETER["y_global",2000],PARAMETER["x_local_to",0],PARAMETER["y_local_to",100],)"
        R"(PARAMETER["x_global_to",1100],PARAMETER["y_global_to",2000]])";
    wkt_reader reader;
    engineering_grid grid;
    ASSERT_TRUE(reader.read_engineering_grid(wkt_object(two_points), grid)) << reader.messages;
    const point3 local = grid.apply(point3{1100.0, 2000.0, 0.0});
    EXPECT_NEAR(local.x, 0.0, 1e-9);
    EXPECT_NEAR(local.y, 100.0, 1e-9);

    // With both x_local_to and local_rotation it stays the two-point form.
    std::string both = two_points;
    // Inserting one character before the end puts the parameter just inside the closing bracket of
    // PARAM_MT.
    both.insert(both.size() - 1, R"(,PARAMETER["local_rotation",30])");
    engineering_grid rotated;
    ASSERT_TRUE(reader.read_engineering_grid(wkt_object(both), rotated));
    const point3 same = rotated.apply(point3{1100.0, 2000.0, 0.0});
    // The same result as without local_rotation shows that the 30 had no effect.
    EXPECT_NEAR(same.x, 0.0, 1e-9);
    EXPECT_NEAR(same.y, 100.0, 1e-9);

    wkt_reader single;
    engineering_grid unused;
    // One coordinate fits neither the two-point form nor the rotation form, so the read is
    // refused.
    EXPECT_FALSE(single.read_engineering_grid(wkt_object(R"(PARAM_MT["engineering",PARAMETER["x_local",0]])"), unused));
    EXPECT_EQ(single.messages, "Not enough parameters in engineering grid.");
}

// Spaces around a name and its letter case do not matter for horizontal_offset_model, but that
// tolerance does not extend to Grid_Shift, which is refused with exactly the same parameters. The
// second half checks that a grid that cannot be built makes the whole projected system fail.
TEST(WktReaderGrids, CorrectionGridNamesAndRefusal)
{
    struct
    {
        const char* name;
        bool passes;
    } const cases[] = {{"grid_shift_2", true},
                       {"horizontal_offset_model", true},
                       {" Horizontal_Offset_Model ", true},
                       {"Grid_Shift", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        wkt_reader reader;
        shift_grid grid;
        const std::string text =
            std::string(R"(PARAM_MT[")") + c.name +
            R"(",PARAMETER["coordinates","geographic"],PARAMETER["latitude_and_longitude_difference_file","a.gsb"],)"
            R"(PARAMETER["interpolation_method","bilinear"]])";
        // The root of a parsed text is a list, so the PARAM_MT is its first child. The temporary
        // tree lives until the end of this full expression, long enough for the call but no
        // longer.
        EXPECT_EQ(reader.read_correction_grid(wkt_object(text).child_nodes().front(), grid), c.passes);
        if (c.passes) {
            EXPECT_EQ(grid.kind_flags, 530);
            EXPECT_EQ(grid.value_mask, 15);
            // A single file holding both differences fills both slots, so later code finds a name
            // in each. The NADCON case above has two separate files there instead.
            EXPECT_EQ(grid.grid_file, "a.gsb");
            EXPECT_EQ(grid.second_grid_file, "a.gsb");
        }
    }

    // The embedded grid_shift gives its coordinates but no interpolation method, and only an
    // easting file, so it cannot be built.
    const std::string projcs =
        R"(PROJCS["WGS 84 / UTM zone 31N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],)"
        R"(PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],UNIT["metre",1],)"
        R"(PARAM_MT["grid_shift",PARAMETER["coordinates","projected"],PARAMETER["easting_difference_file","e.grd"]]])";
    // Left out, the grid would change every point the text gives.
    wkt_reader reader;
    coordinate_manager manager;
    EXPECT_FALSE(reader.read_text(projcs, manager, false));
    // Each level adds its own sentence as the failure passes outwards: first the node, then the
    // correction grid, then the projected system. They are joined with no separator, so the exact
    // order and wording matter.
    EXPECT_EQ(reader.messages, "WKT node PARAM_MT[\"grid_shift\"] lacks its coordinates, interpolation or files."
                               "Correction grid shift was present, but could not be created."
                               "Creation of Projected CRS failed.");
}

// ---------------------------------------------------------------- vertical

TEST(WktReaderVertical, VerticalCrsAndTransformEdges)
{
    wkt_reader reader;
    vertical_datum datum;
    EXPECT_FALSE(reader.read_vertical_cs(wkt_object(R"(VERT_CS["H",VERT_DATUM[]])"), datum));
    EXPECT_EQ(reader.messages, "No parameters detected in VERT_DATUM parameter list.");

    // A fixed offset needs no model file. The geoid model names a file but no vyk_id and is
    // refused for its id, and an empty CONCAT_MT has nothing to build from.
    struct
    {
        const char* models;
        bool ok;
        const char* message;
    } const cases[] = {
        {R"(PARAM_MT["fixed_height_offset",PARAMETER["vertical_offset",1.5]])", true, ""},
        {R"(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","x.gtx"]])", false,
         "Could not construct vertical model - invalid model id."},
        {"CONCAT_MT[]", false, "No models in concat_mt list of vertical transformation."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.models);
        coordinate_manager manager;
        wkt_reader geographic;
        // These TRANSFORM texts have no GEOGCS, so the manager must already hold one before the
        // vertical read.
        ASSERT_TRUE(geographic.read_text(kTrWgs84, manager, false));
        wkt_reader vertical;
        vertical_datum height;
        const std::string text =
            std::string(R"(TRANSFORM["V",)") + c.models + R"(,VERT_CS["H",VERT_DATUM["D",2005],UNIT["metre",1]]])";
        EXPECT_EQ(vertical.read_vertical_transformation(wkt_object(text), height, manager), c.ok) << vertical.messages;
        EXPECT_NE(vertical.messages.find(c.message), std::string::npos) << vertical.messages;
        if (c.ok) {
            // The offset of 1.5 is stored in the height datum itself, and the name of the
            // TRANSFORM, not of VERT_CS, is kept among its related identities.
            EXPECT_NEAR(height.fixed_offset(-1), 1.5, 1e-12);
            EXPECT_EQ(height.related_identities[2].name(), "V");
        }
    }
}

// The same text is read twice. With an empty manager there is no horizontal system to attach the
// heights to, so it is refused; once ED50 has been read into the manager, the reader falls back on
// that datum and one model results.
TEST(WktReaderVertical, WithoutHorizontalCrsUsesDatumZero)
{
    coordinate_manager manager;
    const std::string text =
        R"(TRANSFORM["V",PARAM_MT["fixed_height_offset",PARAMETER["vertical_offset",2]],VERT_CS["H",VERT_DATUM["D",2005]]])";
    wkt_reader empty_reader;
    vertical_datum unused;
    EXPECT_FALSE(empty_reader.read_vertical_transformation(wkt_object(text), unused, manager));
    EXPECT_EQ(empty_reader.messages,
              "No geographic CRS found - Vertical to vertical transformations are not currently supported. ");

    wkt_reader geographic;
    ASSERT_TRUE(geographic.read_text(kTrEd50, manager, false));
    wkt_reader reader;
    vertical_datum datum;
    ASSERT_TRUE(reader.read_vertical_transformation(text, datum, manager)) << reader.messages;
    ASSERT_EQ(datum.model_items().size(), 1u);
}

// The GEOGCS in the text is matched by name against the manager, which must therefore be filled
// first.
TEST(WktReaderVertical, KnownGeogcsIsNotReadAgain)
{
    coordinate_manager manager;
    wkt_reader geographic;
    ASSERT_TRUE(geographic.read_text(kTrWgs84, manager, false));
    // The body would fail to read; the known name is enough.
    const std::string text =
        R"(TRANSFORM["V",GEOGCS["WGS 84",DATUM[]],PARAM_MT["fixed_height_offset",PARAMETER["vertical_offset",2]],)"
        R"(VERT_CS["H",VERT_DATUM["D",2005]]])";
    wkt_reader reader;
    vertical_datum datum;
    ASSERT_TRUE(reader.read_vertical_transformation(wkt_object(text), datum, manager)) << reader.messages;
    // Still one datum: the match reused the existing entry and added no second WGS 84.
    EXPECT_EQ(manager.geodetic_datums.size(), 1u);
}

// The text gives neither a vyk_id nor a geoid_model_name, so the id 900 and the datum name checked
// here are supplied by the reader.
TEST(WktReaderVertical, LocalTinModel)
{
    wkt_reader reader;
    grid_model_parameters parameters;
    std::int32_t kind = 0;
    std::string datum_name;
    reader.read_geoid_model(
        wkt_object(
            R"(PARAM_MT["site.zkf",PARAMETER["geoid_model_file","site.zkf"],PARAMETER["interpolation_method","tin"]])"),
        parameters, kind, datum_name);
    EXPECT_EQ(kind, 11);
    EXPECT_EQ(datum_name, "Local Geoid Height Model");
    EXPECT_EQ(parameters.vyk_id(), 900);
}

// The mask abc cannot be converted to a number. The failure has to reach the caller as a false
// result with a message, and nothing may be thrown out of read_text_into.
TEST(WktReaderVertical, BadDataMaskIsAMessageNotAnException)
{
    const std::string text =
        std::string(R"(TRANSFORM["V",)") + kTrWgs84 +
        R"(,PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_file","x.gtx"],PARAMETER["data_mask","abc"],)"
        R"(PARAMETER["vyk_id","15"]],VERT_CS["H",VERT_DATUM["D",2005]]])";
    transform_manager list;
    wkt_reader reader;
    // Starts as true so that the later check for false proves the call returned and assigned it.
    bool result = true;
    EXPECT_NO_THROW(result = reader.read_text_into(text, list, true));
    EXPECT_FALSE(result);
    EXPECT_NE(reader.messages.find("Parameter value is not a number."), std::string::npos) << reader.messages;
    // A failed read leaves the list as it was, with no half-filled manager in it.
    EXPECT_EQ(list.count(), 0);
}

} // namespace
} // namespace Vyk::geo2
