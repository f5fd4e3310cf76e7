/*
 * Checks a vertical datum as the holder of a list of height models, geoid models and fixed offsets
 * side by side. The tests add, replace, find and remove models, then look at the list, at the
 * summed offsets and at the names made from them. Others build the datum's operation and run
 * heights through it, which shows that it follows later changes to the list and that copies share
 * no models with their source.
 */
#include "geo2/grids/vertical_datum.h"

#include "geo2/grids/geoid_model.h"
#include "geo2/grids/vertical_datum_operation.h"
#include "geo2/grids/tests/geo_settings_fixture.h"
#include "geo2/grids/tests/grid_shift_test_support.h"
#include "geo2/operations/tests/operation_test_doubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vyk::geo2 {
namespace {

struct vertical_datum_test_item : grid_model_item {
    void parameters_changed() override {}
};

class VerticalDatumTest : public test::geo_settings_fixture
{
protected:
    // No test here writes g.gtx; the tests using it look at the list and the names. The one that
    // computes heights through a grid swaps in a file it has written itself.
    vertical_datum_test_item geoid_item(const std::string& name = {}) const
    {
        vertical_datum_test_item item;
        item.set_name(name);
        item.set_folder(narrow_path(), false);
        item.set_file_name("g.gtx", false);
        item.set_file_format_by_name("gtx", false);
        item.set_interpolation_by_name("BiLinear", false);
        return item;
    }
};

TEST_F(VerticalDatumTest, FixedOffsetsAddUp)
{
    vertical_datum datum;
    EXPECT_NE(datum.add_fixed_offset(1.5, "WGS 84", 1), nullptr);
    // The same offset for the same identity is accepted twice and counts twice: index -1 sums to
    // 3.0, while index 1 reads the second entry alone. An index past the end gives 0.
    EXPECT_NE(datum.add_fixed_offset(1.5, "WGS 84", 1), nullptr);
    EXPECT_EQ(datum.model_items().size(), 2u);
    EXPECT_DOUBLE_EQ(datum.fixed_offset(-1), 3.0);
    EXPECT_DOUBLE_EQ(datum.fixed_offset(1), 1.5);
    EXPECT_EQ(datum.fixed_offset(2), 0.0);
    // NaN is refused with a null result, so it cannot spoil the sum.
    EXPECT_EQ(datum.add_fixed_offset(std::numeric_limits<double>::quiet_NaN(), "WGS 84", 1), nullptr);

    vertical_datum one;
    one.add_fixed_offset(0.3048, "WGS 84", 1);
    EXPECT_DOUBLE_EQ(one.fixed_offset_in_unit(-1, unit_of_measure::foot()), 1.0);
}

TEST_F(VerticalDatumTest, OneGeoidModelPerKindAndGeodeticDatum)
{
    vertical_datum datum;
    EXPECT_NE(datum.add_geoid_model(geoid_item(), "WGS 84", 1, model_kind_geoid), nullptr);
    // A second geoid model of the same kind and geodetic datum is refused and the list stays at
    // one; the next one passes because its datum differs.
    EXPECT_EQ(datum.add_geoid_model(geoid_item(), "WGS 84", 1, model_kind_geoid), nullptr);
    EXPECT_EQ(datum.model_items().size(), 1u);
    EXPECT_NE(datum.add_geoid_model(geoid_item(), "ETRS89", 2, model_kind_geoid), nullptr);
    EXPECT_EQ(datum.model_items().size(), 2u);
    EXPECT_TRUE(datum.has_geoid_model());
}

TEST_F(VerticalDatumTest, SetFixedOffsetKeepsGeoidAndOneOffset)
{
    vertical_datum datum;
    datum.add_geoid_model(geoid_item(), "WGS 84", 1, model_kind_geoid);
    datum.add_fixed_offset(1.0, "WGS 84", 1);
    datum.add_fixed_offset(2.0, "WGS 84", 1);
    // Both earlier offsets go, not just the last one, and the new one is appended: three models
    // become two, with the geoid still in front and a sum of 0.5.
    ASSERT_NE(datum.set_fixed_offset(0.5, "WGS 84", 1), nullptr);
    ASSERT_EQ(datum.model_items().size(), 2u);
    EXPECT_EQ(datum.model_items()[0]->model_kind(), model_kind_geoid);
    EXPECT_EQ(datum.model_items()[1]->model_kind(), model_kind_fixed_height_offset);
    EXPECT_DOUBLE_EQ(datum.fixed_offset(-1), 0.5);
}

// Offsets given in a unit are compared in metres: 1 ft finds the 0.3048 m offset.
TEST_F(VerticalDatumTest, FindAndReplaceFixedOffsetInUnit)
{
    vertical_datum datum;
    datum.add_fixed_offset(0.3048, "WGS 84", 1);
    datum.add_fixed_offset(2.0, "WGS 84", 1);
    // Unit and identity must both fit: 1 ft is 0.3048 m and matches the first entry, the same
    // value under ETRS89 does not, and 1.1 ft is 0.33528 m, too far away.
    EXPECT_EQ(datum.find_fixed_offset(1.0, unit_of_measure::foot(), "WGS 84", 1), datum.model_items()[0].get());
    EXPECT_EQ(datum.find_fixed_offset(1.0, unit_of_measure::foot(), "ETRS89", 2), nullptr);
    EXPECT_EQ(datum.find_fixed_offset(1.1, unit_of_measure::foot(), "WGS 84", 1), nullptr);

    // The new value comes before the old one in the arguments. The entry of 1 ft is removed and 2
    // ft, 0.6096 m, is added at the end, so the offset of 2.0 m moves up to index 0.
    vertical_model* stored = datum.replace_fixed_offset(2.0, 1.0, unit_of_measure::foot(), "WGS 84", 1);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(datum.model_items().size(), 2u);
    EXPECT_DOUBLE_EQ(datum.fixed_offset(0), 2.0);
    EXPECT_DOUBLE_EQ(datum.fixed_offset(1), 0.6096);
    EXPECT_DOUBLE_EQ(datum.fixed_offset_in_unit(1, unit_of_measure::foot()), 2.0);

    // An old offset that is not stored removes nothing; the new one is still added.
    ASSERT_NE(datum.replace_fixed_offset(3.0, 9.0, unit_of_measure::foot(), "WGS 84", 1), nullptr);
    EXPECT_EQ(datum.model_items().size(), 3u);
}

TEST_F(VerticalDatumTest, CopyHoldsItsOwnClones)
{
    vertical_datum datum("H");
    datum.add_geoid_model(geoid_item(), "WGS 84", 1, model_kind_geoid);
    datum.add_fixed_offset(1.0, "WGS 84", 1);
    vertical_datum copy(datum);
    ASSERT_EQ(copy.model_items().size(), 2u);
    // Different addresses show that the models were cloned. The changes made to the copy below
    // must therefore leave the original with two models and a sum of 1.0.
    EXPECT_NE(copy.model_items()[0].get(), datum.model_items()[0].get());
    EXPECT_EQ(copy.model_items()[0]->model_kind(), model_kind_geoid);
    EXPECT_EQ(copy.model_items()[1]->model_kind(), model_kind_fixed_height_offset);
    copy.set_fixed_offset(3.0, "WGS 84", 1);
    copy.remove_models_of_kind(model_kind_geoid);
    EXPECT_EQ(datum.model_items().size(), 2u);
    EXPECT_DOUBLE_EQ(datum.fixed_offset(-1), 1.0);
    vertical_datum assigned;
    assigned = datum;
    EXPECT_EQ(assigned.model_items().size(), 2u);
    EXPECT_EQ(assigned.name(), "H");
}

TEST_F(VerticalDatumTest, AssignedOperationRefersToItsOwnModels)
{
    vertical_datum assigned;
    {
        // The source lives in an inner block so that its models are destroyed before the assigned
        // operation is used. An operation still pointing at the source's models would then hold
        // dangling pointers.
        vertical_datum source;
        source.add_fixed_offset(1.0, "WGS 84", 1);
        source.build_operation();
        assigned = source;
    }
    auto* op = dynamic_cast<vertical_datum_operation*>(assigned.held_operation());
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->model_operations().size(), 1u);
    // The operation must list the very object held by the assigned datum's own model.
    EXPECT_EQ(op->model_operations()[0], assigned.model_items()[0]->held_operation());
    op->set_crs_id(1);
    const position_item in("", 1, vertical_datum_operation::source_kind, {0.0, 0.0, 10.0});
    // The offset is subtracted on the way forward: 10 - 1 = 9.
    EXPECT_NEAR(op->forward(in).z, 9.0, 1e-12);
}

TEST_F(VerticalDatumTest, BuiltOperationFollowsTheModels)
{
    vertical_datum datum;
    datum.add_fixed_offset(1.0, "WGS 84", 1);
    // The pointer is fetched once and used through all the changes below, so the datum has to
    // update this operation in place and not build a new one.
    auto* op = dynamic_cast<vertical_datum_operation*>(datum.build_operation());
    ASSERT_NE(op, nullptr);
    op->set_crs_id(1);
    const position_item in("", 1, vertical_datum_operation::source_kind, {0.0, 0.0, 100.0});
    EXPECT_NEAR(op->forward(in).z, 99.0, 1e-12);
    vertical_model* added = datum.add_fixed_offset(0.5, "WGS 84", 1);
    // A new height for each call keeps a stored earlier result from passing as a fresh one: 101 -
    // 1 - 0.5 = 99.5 here, and 102 - 1 = 101 once the added model is gone.
    const position_item again("", 1, vertical_datum_operation::source_kind, {0.0, 0.0, 101.0});
    EXPECT_NEAR(op->forward(again).z, 99.5, 1e-12);
    // Removing the model has to withdraw its operation from the list too; the size of 1 at the end
    // confirms it.
    datum.remove_model(added);
    const position_item third("", 1, vertical_datum_operation::source_kind, {0.0, 0.0, 102.0});
    EXPECT_NEAR(op->forward(third).z, 101.0, 1e-12);
    EXPECT_EQ(op->model_operations().size(), 1u);
}

TEST_F(VerticalDatumTest, GeoidGridAndOffsetThroughTheDatumOperation)
{
    test::grid_lattice g;
    g.columns = 8;
    g.rows = 6;
    g.x_min = 1000.0;
    g.y_min = 2000.0;
    g.x_step = 10.0;
    g.y_step = 10.0;
    write_file("n.gtx", test::gtx_of(g, [](int, int) { return 30.0f; }));
    vertical_datum_test_item item = geoid_item();
    // The file must exist before the datum builds its operation, so it is written above and its
    // name replaces the default one here.
    item.set_file_name("n.gtx", false);
    item.set_file_unit_by_name("metres", false);
    vertical_datum datum;
    ASSERT_NE(datum.add_geoid_model(item, "WGS 84", 1, model_kind_geoid), nullptr);
    datum.add_fixed_offset(0.5, "WGS 84", 1);
    auto* op = dynamic_cast<vertical_datum_operation*>(datum.build_operation());
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->model_operations().size(), 2u);
    op->set_crs_id(1);
    test_doubles::owner_double owner;
    // Here the owner comes after the models, the reverse order of adopting first, and inverse
    // still has to work through it.
    owner.adopt(*op);
    const position_item in("", 1, vertical_datum_operation::source_kind, {1030.0, 2020.0, 100.0});
    // The constant grid gives 30 and the offset 0.5, so 100 becomes 69.5, and the inverse below
    // starts from that value.
    EXPECT_NEAR(op->forward(in).z, 69.5, 1e-9);
    const position_item back("", 1, vertical_datum_operation::target_kind, {1030.0, 2020.0, 69.5});
    EXPECT_NEAR(op->inverse(back).z, 100.0, 1e-9);
}

TEST_F(VerticalDatumTest, CompleteNamesFromAGeoidModel)
{
    vertical_datum datum;
    datum.set_crs_name("WGS 84");
    // The model name is cut at the " - ": the part before it names the datum, the part after it
    // the datum identity.
    datum.add_geoid_model(geoid_item("A - B"), "WGS 84", 1, model_kind_geoid);
    // Copied before complete_names runs, while the names are still empty, so that the second half
    // can fill them in with an offset present.
    vertical_datum with_offset(datum);
    datum.complete_names();
    EXPECT_EQ(datum.name(), "A");
    EXPECT_EQ(datum.datum_identity.name(), "B");
    EXPECT_EQ(datum.related_identities[2].name(), "WGS 84 to A height (A)");

    with_offset.add_fixed_offset(0.5, "WGS 84", 1);
    with_offset.complete_names();
    // A fixed offset beside the geoid model adds " + offset" inside the brackets; the rest of the
    // name is unchanged.
    EXPECT_EQ(with_offset.related_identities[2].name(), "WGS 84 to A height (A + offset)");

    // All three names set: nothing changes.
    datum.set_name("X");
    datum.complete_names();
    EXPECT_EQ(datum.name(), "X");
    EXPECT_EQ(datum.related_identities[2].name(), "WGS 84 to A height (A)");
}

TEST_F(VerticalDatumTest, CompleteNamesWithoutModels)
{
    vertical_datum datum("NAP");
    datum.set_crs_name("ETRS89");
    datum.complete_names();
    // Without a geoid model there is nothing to put in brackets, so the name ends after "height".
    EXPECT_EQ(datum.related_identities[2].name(), "ETRS89 to NAP height");
    vertical_datum tall("DVR90 HEIGHT");
    tall.set_crs_name("ETRS89");
    tall.complete_names();
    // A name that already ends in the word, here in capitals, does not get it a second time.
    EXPECT_EQ(tall.related_identities[2].name(), "ETRS89 to DVR90 HEIGHT");
}

TEST_F(VerticalDatumTest, RenameDatumComparesExactly)
{
    vertical_datum datum;
    datum.set_crs_name("WGS 84");
    datum.add_fixed_offset(1.0, "WGS 84", 1);
    datum.rename_datum("WGS 84", "WGS 84");
    // The old name differs from the stored one in case alone, so nothing is renamed; the call
    // before it replaces a name by itself and changes nothing either.
    datum.rename_datum("wgs 84", "Other");
    EXPECT_EQ(datum.crs_name(), "WGS 84");
    EXPECT_EQ(datum.model_items()[0]->identity_name(), "WGS 84");
    // An exact match renames the datum's CRS and the identity of the model it holds, so the two
    // stay in step.
    datum.rename_datum("WGS 84", "World");
    EXPECT_EQ(datum.crs_name(), "World");
    EXPECT_EQ(datum.model_items()[0]->identity_name(), "World");
}

TEST_F(VerticalDatumTest, DefaultsAndClear)
{
    vertical_datum datum;
    EXPECT_DOUBLE_EQ(datum.unit().factor(), 1.0);
    EXPECT_EQ(datum.unit().name(), unit_of_measure::meter().name());
    EXPECT_EQ(datum.operation_kind(), 2);
    datum.set_crs_name("WGS 84");
    datum.add_fixed_offset(1.0, "WGS 84", 1);
    // Clearing drops the models and the CRS name together, and the CRS id reads -1, the value for
    // no index.
    datum.clear();
    EXPECT_TRUE(datum.model_items().empty());
    EXPECT_EQ(datum.crs_name(), "");
    EXPECT_EQ(datum.crs_id(), -1);
}

} // namespace
} // namespace Vyk::geo2
