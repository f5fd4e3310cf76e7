/*
 * Checks how a geoid model turns a grid file description into shift flags, an identity and, when
 * the description suffices, an operation. The tests share a small item that names a file, format
 * and interpolation in the fixture's temporary folder; the file itself is not written.
 */
#include "geo2/grids/geoid_model.h"

#include "geo2/grids/tests/geo_settings_fixture.h"

#include <gtest/gtest.h>

namespace Vyk::geo2 {
namespace {

// The empty override makes the item concrete, so changing parameters triggers no further work
// here.
struct geoid_model_test_item : grid_model_item {
    void parameters_changed() override {}
};

class GeoidModelTest : public test::geo_settings_fixture
{
protected:
    geoid_model_test_item bilinear_item() const
    {
        geoid_model_test_item item;
        item.set_folder(narrow_path(), false);
        item.set_file_name("g.gtx", false);
        item.set_file_format_by_name("gtx", false);
        item.set_interpolation_by_name("BiLinear", false);
        return item;
    }
};

TEST_F(GeoidModelTest, FileUnitSetsTheShiftKindFlags)
{
    geoid_model model(bilinear_item(), "WGS 84", 1);
    ASSERT_NE(model.model_shift(), nullptr);
    // One model is switched through the units in turn, so flags left over from the previous unit
    // would show up as a wrong value.
    const struct {
        const char* unit;
        std::uint16_t flags;
    } cases[] = {{"seconds", 530}, {"radians", 274}, {"metres", 4116}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit);
        model.set_file_unit_by_name(c.unit, true);
        EXPECT_EQ(model.model_shift()->kind_flags, c.flags);
    }
}

TEST_F(GeoidModelTest, MethodAuthorityDefaultsToEpsgZero)
{
    geoid_model model(bilinear_item(), "WGS 84", 1);
    EXPECT_EQ(model.method_authority().name(), "EPSG");
    EXPECT_EQ(model.method_authority().code(), 0);
}

TEST_F(GeoidModelTest, NoUsableModelGivesNoOperation)
{
    // Unlike the shared item, this one has neither folder nor interpolation; the model stays
    // undefined and returns a null operation instead of throwing.
    geoid_model_test_item item;
    item.set_file_name("geoid.gtx", false);
    item.set_file_format_by_name("gtx", false);
    geoid_model model(item, "WGS 84", 1);
    EXPECT_FALSE(model.is_defined());
    EXPECT_EQ(model.operation_kind(), 0);
    EXPECT_EQ(model.build_operation(), nullptr);
}

TEST_F(GeoidModelTest, CloneAndIdentity)
{
    geoid_model model(bilinear_item(), "WGS 84", 1);
    auto copy = model.clone();
    EXPECT_TRUE(copy->equals(model));
    EXPECT_TRUE(copy->is_defined());
    EXPECT_EQ(copy->model_kind(), model_kind_geoid);
    // This model differs from the first in its datum alone, which is enough to make them unequal.
    geoid_model other_datum(bilinear_item(), "ETRS89", 2);
    EXPECT_FALSE(other_datum.equals(model));
}

} // namespace
} // namespace Vyk::geo2
