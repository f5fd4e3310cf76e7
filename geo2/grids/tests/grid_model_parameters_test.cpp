/*
 * Checks how a parameter set is turned into a list of id and text pairs and rebuilt from one, and
 * how a TIN model file is found in the resource folders. Only marked parameters enter the list, so
 * what a setter or a copy marks decides what is carried over. Reading a list applies its entries
 * in order through their ids and skips ids outside the range. The lookup tests first put files and
 * folder settings in place, then check that a failed search leaves the set unchanged.
 */
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/grids/tests/geo_settings_fixture.h"

#include <gtest/gtest.h>

namespace Vyk::geo2::test {

std::vector<std::int32_t> listed_parameter_ids(const grid_model_parameters& parameters)
{
    std::vector<std::int32_t> ids;
    for (const auto& entry : parameters.to_list())
        ids.push_back(entry.first);
    return ids;
}

TEST(grid_model_parameters, a_list_fills_the_set_in_order)
{
    const grid_model_parameters fresh;
    // The second entry for id 14 replaces the first, and the list shows the id once. The ids 28
    // and -3 lie just outside or below the range and are dropped without an error.
    const grid_model_parameters parameters({{14, "first.gtx"}, {28, "ignored"}, {-3, "ignored"}, {14, "second.gtx"}});
    EXPECT_EQ(parameters.file_name(), "second.gtx");
    EXPECT_EQ(listed_parameter_ids(parameters), (std::vector<std::int32_t>{14}));

    grid_model_parameters unchanged;
    unchanged.assign_list({{28, "x"}, {99, "y"}});
    EXPECT_TRUE(unchanged.to_list().empty());
    EXPECT_TRUE(unchanged == fresh);
}

TEST(grid_model_parameters, to_list_holds_what_is_set)
{
    grid_model_parameters parameters;
    EXPECT_TRUE(parameters.to_list().empty());
    parameters.set_file_format(grid_format_ntv2, false);
    // Setting the format also marks names and factors of both units, 22 to 25. The file unit it
    // brings is not marked and therefore is not listed.
    EXPECT_EQ(listed_parameter_ids(parameters), (std::vector<std::int32_t>{15, 22, 23, 24, 25}));
    const grid_model_parameter_list expected = {
        {15, "ntv2"}, {22, "degree"}, {23, "0.017453292519943"}, {24, "meter"}, {25, "1.000000000000000"}};
    EXPECT_EQ(parameters.to_list(), expected);

    const grid_model_parameters copy(parameters);
    // Copying marks the factors, so 19 appears although nobody set it. Even the copy of an
    // untouched set lists it.
    EXPECT_EQ(listed_parameter_ids(copy), (std::vector<std::int32_t>{15, 19, 22, 23, 24, 25}));
    const grid_model_parameters fresh;
    const grid_model_parameters fresh_copy(fresh);
    EXPECT_EQ(listed_parameter_ids(fresh_copy), (std::vector<std::int32_t>{19}));
}

TEST(grid_model_parameters, a_listed_set_reads_back_equal)
{
    grid_model_parameters original;
    // Name and status are set through their parameters, which marks them.
    original.set_parameter_text(grid_param_name, "Geoid 2026", false);
    original.set_parameter_text(grid_param_status, "2", false);
    original.set_vyk_id(40);
    original.set_source_ellipsoid(datum_ellipsoid::grs_1980());
    original.set_target_ellipsoid_by_name("Bessel 1841");
    original.set_folder("/grids/geoid/");
    original.set_file_name("geoid.gtx");
    original.set_file_format(grid_format_gtx);
    original.set_file_unit(file_unit_degrees);
    original.set_shift_kind(shift_kind_grid);
    original.set_interpolation(interpolation_spline);
    // The text form carries the third factor alone, so the first two must be 1 for the set to read
    // back equal.
    original.set_factors({1.0, 1.0, 0.001});
    // Mask, maximum and accuracy are written with four decimals and compared exactly, so values
    // with more decimals would not survive the trip.
    original.set_mask_value(-88.8888);
    original.set_max_value(250.5);
    original.set_accuracy(0.03);
    original.set_model_kind(model_kind_geoid_height);
    const grid_model_parameters read_back(original.to_list());
    EXPECT_TRUE(read_back == original);
    // Equality ignores the marks, so the lists are compared as well.
    EXPECT_EQ(read_back.to_list(), original.to_list());
}

TEST(grid_model_parameters, no_model_has_no_identifier)
{
    const grid_model_parameters none = grid_model_parameters::no_model();
    EXPECT_FALSE(none.has_vyk_id());
    // -1 means no identifier, while 0, the value in a new set, counts as having one.
    EXPECT_EQ(none.vyk_id(), -1);
    EXPECT_EQ(none.authority().name(), "Vyk");
    const grid_model_parameters plain;
    EXPECT_TRUE(plain.has_vyk_id());
    EXPECT_EQ(plain.vyk_id(), 0);
}

// Counts the change hook of a parameter set.
class counting_parameters : public grid_model_parameters
{
public:
    void parameters_changed() override { ++changes; }
    int changes = 0;
};

using tin_model_lookup = geo_settings_fixture;

TEST_F(tin_model_lookup, a_tin_model_is_completed_from_the_resource_folders)
{
    // The contents are no real models: the search goes by name and existence and does not parse
    // the file.
    write_file("public/Geoid/model.zkfvom", "tin");
    write_file("public/Geoid/model.gtx", "grid");
    settings::set_location_path(location_public, path("public"));
    settings::set_folder_path(folder_geoid, u"Geoid");

    counting_parameters grid;
    // The file exists in the folder but has no TIN extension, so the search fails and writes
    // neither name nor folder.
    EXPECT_FALSE(grid.locate_geoid_tin_file("a/b/model.gtx"));
    EXPECT_EQ(grid.file_name(), "");
    EXPECT_EQ(grid.folder(), "");

    counting_parameters missing;
    EXPECT_FALSE(missing.locate_geoid_tin_file("c:\\elsewhere\\other.zkfvom"));
    EXPECT_FALSE(missing.is_set(grid_param_file_name));

    counting_parameters wrong_kind;
    // The same name fails as a shift model: the file is in the geoid folder, which that search
    // does not accept as a hit.
    EXPECT_FALSE(wrong_kind.locate_shift_tin_file("model.zkfvom"));

    counting_parameters tin;
    // The given directory is dropped, drive letter and backslashes included, and only the last
    // part is searched for. The folder stored is the one where the file was found, with a slash
    // added.
    EXPECT_TRUE(tin.locate_geoid_tin_file("c:\\elsewhere\\model.zkfvom"));
    EXPECT_EQ(tin.file_name(), "model.zkfvom");
    EXPECT_EQ(tin.folder(), narrow_path("public/Geoid") + "/");
    // File name and folder both change, but the hook runs once for the pair.
    EXPECT_EQ(tin.changes, 1);
    EXPECT_TRUE(tin.is_set(grid_param_folder));
    EXPECT_TRUE(tin.is_set(grid_param_file_name));
}

} // namespace Vyk::geo2::test
