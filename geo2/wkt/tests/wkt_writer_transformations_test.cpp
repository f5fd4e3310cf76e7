// The writer's datum transformation nodes: TOWGS84, the PARAM_MT forms of each
// transformation kind, CONCAT_MT of a projected grid, TRANSFORM.
#include "geo2/grids/shift_model.h"
#include "geo2/items/area_of_use.h"
#include "geo2/items/unit_of_measure.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/transforms/norway_offshore.h"
#include "geo2/transforms/transformation.h"
#include "geo2/transforms/transformation_geographic.h"
#include "geo2/transforms/transformation_grid.h"
#include "geo2/transforms/transformation_matrix.h"
#include "geo2/transforms/transformation_matrix_epoch.h"
#include "geo2/transforms/transformation_polynomial.h"
#include "geo2/wkt/wkt_reader.h"
#include "geo2/wkt/wkt_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wkt_writer_transformations_test {

using namespace Vyk::geo2;

// Both halves of the first test read this one text, so a difference in output comes from the
// reader's setting. The TOWGS84 values are three shifts, three rotations and the scale.
const char* const osgb36_text =
    R"(GEOGCS["OSGB36",DATUM["Ordnance_Survey_of_Great_Britain_1936",SPHEROID["Airy 1830",6377563.396,299.3249646,AUTHORITY["EPSG","7001"]],TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489],AUTHORITY["EPSG","6277"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4277"]])";

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The two rotation conventions differ in the sign of the rotations, while shifts and scale stay
// the same. The test reads the text under each convention and checks that TOWGS84 is written as
// position vector both times, whereas PARAM_MT keeps the convention of the transformation.
TEST(WktWriterTransformations, Towgs84InBothConventions)
{
    {
        wkt_reader reader;
        coordinate_manager manager;
        ASSERT_TRUE(reader.read_text(osgb36_text, manager, true)) << reader.messages;
        // Two extra decimals: with three, 542.06 shows its binary value
        // (542.0599999999999), which reads back to the same number.
        wkt_writer writer(0);
        writer.set_precision(2);
        const std::string single = writer.write(manager, true);
        EXPECT_TRUE(contains(single, "TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]")) << single;
        // Parsing puts the text's top nodes under a root, so one child means that the coordinate
        // system was written alone, with no TRANSFORM beside it.
        EXPECT_EQ(wkt_object(single).child_count(), 1u) << single;
    }
    wkt_reader reader;
    // This must be set before read_text, since it decides how the rotations are taken in. With 0
    // the text's 0.15 is a coordinate frame rotation, which TOWGS84 then states as -0.15.
    reader.towgs84_position_vector = 0;
    coordinate_manager manager;
    ASSERT_TRUE(reader.read_text(osgb36_text, manager, true)) << reader.messages;
    wkt_writer writer(0);
    writer.set_precision(2);
    const std::string single = writer.write(manager, true);
    EXPECT_TRUE(contains(single, "TOWGS84[446.448,-125.157,542.06,-0.15,-0.247,-0.842,-20.489]")) << single;
    // Passing false instead of true adds the TRANSFORM node that the checks below look up.
    const std::string full = writer.write(manager, false);
    const wkt_object tree(full);
    const wkt_object* transform = tree.find("TRANSFORM");
    ASSERT_NE(transform, nullptr) << full;
    EXPECT_EQ(transform->first_value(), "OSGB36 to WGS 84");
    const std::string shift = transform->child("PARAM_MT")->to_string(false);
    // Searching backwards from position 0 can match at the very start and nowhere else, so a
    // result of 0 is a prefix test.
    EXPECT_EQ(shift.rfind(R"(PARAM_MT["coordinate_frame",PARAMETER["matrix","helmert_ra"],PARAMETER["dx",446.448,UNIT[)",
                          0),
              0u)
        << shift;
    // The rotation keeps its sign here, unlike in TOWGS84 above, because the node itself is named
    // coordinate_frame.
    EXPECT_TRUE(contains(shift, R"(PARAMETER["ex",0.15,)")) << shift;
    EXPECT_TRUE(contains(shift, R"(PARAMETER["dz",542.06,)")) << shift;
    EXPECT_TRUE(shift.ends_with(R"(AUTHORITY["EPSG","9607"]])")) << shift;
}

TEST(WktWriterTransformations, HelmertMethods)
{
    const wkt_writer writer(0);
    const transformation_matrix translations(-87.0, -98.0, -121.0, unit_of_measure::meter());
    // With three shifts and nothing else, the method is geocentric_translation, and no rotation or
    // scale parameters are written, not even as zeros.
    EXPECT_EQ(writer.write_helmert(&translations, false, false),
              R"(PARAM_MT["geocentric_translation",PARAMETER["dx",-87,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
              R"(PARAMETER["dy",-98,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],)"
              R"(PARAMETER["dz",-121,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],AUTHORITY["EPSG","9603"]])");

    transformation_matrix abridged(translations);
    // The shifts are still -87, -98 and -121; the method's code alone changes. The empty result
    // shows that write_helmert looks at the method and does not fall back to a plain translation.
    // A null pointer gives the same empty text.
    abridged.method().set_authority(authority("EPSG", 9605));
    EXPECT_EQ(writer.write_helmert(&abridged, false, false), "");
    EXPECT_EQ(writer.write_helmert(nullptr, false, false), "");

    // A scale of 1e-20 must come out as 0, not in exponent form. The zero rotations are written
    // too, so the node keeps its seven values.
    const transformation_matrix tiny(1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 1e-20, unit_of_measure::meter(),
                                     unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1, 1);
    wkt_object node;
    ASSERT_TRUE(writer.build_towgs84(tiny, node));
    EXPECT_EQ(node.to_string(false), "TOWGS84[1,2,3,0,0,0,0]");

    // Molodensky-Badekas by its pivot, position vector.
    const transformation_matrix pivot(1.0, 2.0, 3.0, 0.1, 0.2, 0.3, 3900000.0, 300000.0, 5000000.0, 1.5,
                                      unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                      unit_of_measure::part_per_million(), 1, 0);
    // The pivot coordinates come after the rotations in the constructor but first in the node, as
    // cx 3900000. No method is set by hand here, so the name and code 1063 follow from the values
    // and flags passed in.
    const std::string badekas = writer.write_helmert(&pivot, false, false);
    EXPECT_EQ(badekas.rfind(R"(PARAM_MT["molodensky_badekas_position_vector",PARAMETER["cx",3900000,)", 0), 0u)
        << badekas;
    EXPECT_TRUE(badekas.ends_with(R"(AUTHORITY["EPSG","1063"]])")) << badekas;
}

TEST(WktWriterTransformations, OtherKinds)
{
    wkt_writer writer(0);

    // Nine coefficients per polynomial make a 3 by 3 table, hence the dim of 3 checked below. None
    // of them is zero, so a writer that dropped zero terms would not be noticed here.
    std::vector<double> a(9);
    std::vector<double> b(9);
    for (int i = 0; i < 9; ++i) {
        a[i] = 0.5 + i;
        b[i] = -0.25 - i;
    }
    const transformation_polynomial polynomial(0, a, b, 0.0, 0.0, 0.0, 1.0, 1.0,
                                               area_of_use<double>(-10.0, 10.0, 40.0, 60.0), nullptr);
    const std::string poly = writer.write_datum_shift(&polynomial, false);
    const wkt_object poly_tree(poly);
    std::vector<std::string> names;
    // The text sits under the parser's root, so child_at(0) is the PARAM_MT itself. Filtering by
    // keyword keeps nodes such as AUTHORITY out of the name list.
    for (const wkt_object& child : poly_tree.child_at(0)->child_nodes())
        if (child.keyword == "PARAMETER")
            names.push_back(child.first_value());
    // Three leading parameters and two sets of nine coefficients make 21 names. The power of v
    // runs fastest, and the constant term is A0 or B0 rather than u0v0.
    const std::vector<std::string> expected = {"src_factor", "tgt_factor", "dim",   "A0",    "Au0v1", "Au0v2",
                                               "Au1v0",      "Au1v1",      "Au1v2", "Au2v0", "Au2v1", "Au2v2",
                                               "B0",         "Bu0v1",      "Bu0v2", "Bu1v0", "Bu1v1", "Bu1v2",
                                               "Bu2v0",      "Bu2v1",      "Bu2v2"};
    EXPECT_EQ(names, expected) << poly;
    EXPECT_TRUE(contains(poly, R"(PARAMETER["dim",3])")) << poly;

    // The zero third offset selects the 2D method name, yet dz is still written as 0.
    const transformation_geographic offsets(0.001, 0.002, 0.0);
    const std::string offset_text = writer.write_datum_shift(&offsets, false);
    EXPECT_EQ(offset_text.rfind(R"(PARAM_MT["geographic_offset_2d",)", 0), 0u) << offset_text;
    EXPECT_TRUE(contains(offset_text, R"(PARAMETER["dz",0,)")) << offset_text;

    const norway_offshore_transformation offshore(1);
    EXPECT_EQ(writer.write_datum_shift(&offshore, false),
              R"(PARAM_MT["norway_offshore_interpolation",PARAMETER["option",1],AUTHORITY["EPSG","9620"]])");

    // Time-dependent without epochs: t_0 0, the writer's epoch 0, and no
    // METADATA made up (it would carry the writer's clock).
    const transformation_matrix_epoch dependent(0, 0.0, 0.0, 1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, 0.001, 0.0, 0.0, 0.0,
                                                0.0, 0.0, 0.0, unit_of_measure::meter(),
                                                unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1,
                                                0);
    // A nonzero epoch is planted first, so the 0 read back below proves that the write replaced
    // it; a fresh writer could pass without that.
    writer.metadata().epoch = 2020.0;
    const std::string epoch_text = writer.write_datum_shift(&dependent, true);
    EXPECT_EQ(epoch_text.rfind(R"(PARAM_MT["time_dependent_position_vector",)", 0), 0u) << epoch_text;
    EXPECT_TRUE(contains(epoch_text, R"(PARAMETER["t_0",0,UNIT["year")")) << epoch_text;
    EXPECT_FALSE(contains(epoch_text, "t_trans")) << epoch_text;
    EXPECT_TRUE(epoch_text.ends_with(R"(AUTHORITY["EPSG","1053"]])")) << epoch_text;
    EXPECT_EQ(writer.metadata().epoch, 0.0);
    EXPECT_EQ(writer.metadata().name, "");

}


TEST(WktWriterTransformations, Grids)
{
    wkt_writer writer(0);
    auto ntv2_shift = std::make_unique<shift_ntv2>();
    // File names must be set before the move, because ntv2_shift is null once the transformation
    // owns the shift.
    ntv2_shift->grid_file = "ntf_r93.gsb";
    const transformation_grid ntv2(3, std::move(ntv2_shift), nullptr);
    EXPECT_EQ(writer.write_datum_shift(&ntv2, false),
              R"(PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","ntf_r93.gsb"],AUTHORITY["EPSG","9615"]])");

    auto nadcon_shift = std::make_unique<shift_nadcon>();
    // For NADCON the first file holds longitudes and the second latitudes, while the node lists
    // latitude first. Swapping either order would attach conus.los to the latitude parameter.
    nadcon_shift->grid_file = "conus.los";
    nadcon_shift->second_grid_file = "conus.las";
    const transformation_grid nadcon(1, std::move(nadcon_shift), nullptr);
    EXPECT_EQ(writer.write_datum_shift(&nadcon, false),
              R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],)"
              R"(PARAMETER["longitude_difference_file","conus.los"],AUTHORITY["EPSG","9613"]])");

    // OSTN15: the projection, the grid shift and the reverse projection.
    const std::string tm =
        R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",6378137],PARAMETER["semi_minor",6356752.314140356],)"
        R"(PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],PARAMETER["scale_factor",0.9996012717],)"
        R"(PARAMETER["false_easting",400000],PARAMETER["false_northing",-100000]])";
    // The last step is given here as a plain PARAM_MT, the same text as the first. The writer is
    // expected to turn it into INVERSE_MT, so this output is not a copy of the input.
    const std::string concat =
        "CONCAT_MT[" + tm +
        R"(,PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],PARAMETER["interpolation_method","bilinear"],)"
        R"(PARAMETER["file_format","eednnd"],PARAMETER["easting_difference_file","OSTN15E.BIN"],)"
        R"(PARAMETER["northing_difference_file","OSTN15N.BIN"]],)" +
        tm + "]";
    wkt_reader reader;
    std::unique_ptr<transformation> ostn15;
    // The reader fills ostn15 through its second argument, and the test stops here on failure,
    // before the pointer is used.
    ASSERT_TRUE(reader.read_grid_shift(wkt_object(concat), ostn15)) << reader.messages;
    const std::string text = writer.write_datum_shift(ostn15.get(), false);
    const wkt_object tree(text);
    const wkt_object& root = *tree.child_at(0);
    ASSERT_EQ(root.keyword, "CONCAT_MT") << text;
    // The count is asserted because the checks below index children 0 to 2 and dereference them
    // directly.
    ASSERT_EQ(root.child_count(), 3u) << text;
    EXPECT_EQ(root.child_at(0)->keyword, "PARAM_MT");
    EXPECT_EQ(root.child_at(2)->keyword, "INVERSE_MT");
    // The middle step comes back exactly as it was read, with its parameters in the same order and
    // no AUTHORITY added.
    EXPECT_EQ(root.child_at(1)->to_string(false),
              R"(PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],PARAMETER["interpolation_method","bilinear"],)"
              R"(PARAMETER["file_format","eednnd"],PARAMETER["easting_difference_file","OSTN15E.BIN"],)"
              R"(PARAMETER["northing_difference_file","OSTN15N.BIN"]])");
    // The forward projection must still carry its own ellipsoid axis; the lookup matches a child
    // by keyword and first value.
    EXPECT_NE(root.child_at(0)->child_with_value("PARAMETER", "semi_major"), nullptr) << text;
}

} // namespace wkt_writer_transformations_test
