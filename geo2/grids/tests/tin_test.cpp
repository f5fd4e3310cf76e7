/*
 * Follows a height model from its file to a corrected point. zkf_loader reads a triangle mesh and
 * optional areas from a drawing, tin_shift finds the triangle under a point and applies the value
 * interpolated in it, and tin_height_operation wraps both and lets its grid policy decide what a
 * point without a value gives. The factory tests cover the step before that, choosing a shift from
 * the file name and parameters. The fixture resets the shared loader registry around each test,
 * and the models are written as real files so that the operations load them by path.
 */
#include "geo2/grids/grid_model_parameters.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/grids/model_shift_factory.h"
#include "geo2/grids/tests/geo_settings_fixture.h"
#include "geo2/grids/tests/tin_test_support.h"
#include "geo2/grids/tin_operation.h"
#include "geo2/grids/tin_shift.h"
#include "geo2/grids/zkf_loader.h"
#include "geo2/operations/geo_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Vyk::geo2::test {

namespace tin_test_detail {

using v3 = vertex3d<double, double>;

// The model value of a vertex is stored in its z, which is the height the shift interpolates.
v3 at(double x, double y, double value)
{
    v3 v;
    v.x = x;
    v.y = y;
    v.z = value;
    return v;
}

// Leaving out the triangles gives a mesh of bare vertices, which build then has to triangulate.
tin_mesh mesh_of(std::vector<v3> vertices, std::vector<tin_mesh::triangle> triangles = {})
{
    tin_mesh m;
    m.vertices = std::move(vertices);
    m.triangles = std::move(triangles);
    return m;
}

position_item projected(double x, double y, double z)
{
    position_item p("", tin_kind);
    p.set_point({x, y, z});
    return p;
}

} // namespace tin_test_detail

class tin_fixture : public geo_settings_fixture
{
protected:
    void SetUp() override
    {
        geo_settings_fixture::SetUp();
        // The registry outlives a single test and keeps the first prototype registered for a
        // format, so it is emptied before the loader is registered anew.
        loader_registry::destroy();
        zkf_loader::register_zkf_loader();
    }
    void TearDown() override
    {
        loader_registry::destroy();
        geo_settings_fixture::TearDown();
    }

    std::string write_model(const std::string& name, const tin_model_file& model)
    {
        return WideToUtf8(write_file(name, model.bytes()));
    }

    // A mesh of 4 vertices and 2 triangles, and one area of an outer edge and a hole.
    static tin_model_file square_model()
    {
        using tin_test_detail::at;
        tin_model_file m;
        // The values 1 to 4 differ per corner, so a mixed-up vertex order would show. The
        // triangles share the diagonal from vertex 0 to vertex 2.
        m.vertices = {at(0, 0, 1), at(10, 0, 2), at(10, 10, 3), at(0, 10, 4)};
        m.triangles = {{0, 1, 2}, {0, 2, 3}};
        m.with_areas = true;
        // The outer ring repeats its first point at the end and the hole repeats (6, 4), so the
        // loader has one duplicate of each sort to drop. The point (2, 1), which later tests use,
        // lies in the first triangle and outside the hole.
        m.areas = {{{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, false}, {{{4, 4}, {6, 4}, {6, 4}, {6, 6}}, true}}};
        return m;
    }
};

// ZKF TIN loader

TEST_F(tin_fixture, ZkfLoaderReadsTinAndAreaLayers)
{
    zkf_loader loader;
    loader.set_file_name(write_model("m.zkfvom", square_model()));
    tin_mesh data;
    std::vector<area> areas;
    ASSERT_TRUE(loader.read_tin(data, areas));
    EXPECT_TRUE(loader.loaded);
    ASSERT_EQ(data.vertices.size(), 4u);
    EXPECT_EQ(data.vertices[2].x, 10.0);
    EXPECT_EQ(data.vertices[2].z, 3.0);
    ASSERT_EQ(data.triangles.size(), 2u);
    EXPECT_EQ(data.triangles[1], (tin_mesh::triangle{0, 2, 3}));
    ASSERT_EQ(areas.size(), 1u);
    ASSERT_EQ(areas[0].size(), 2u);
    EXPECT_FALSE(areas[0][0].is_hole);
    EXPECT_EQ(areas[0][0].points.size(), 4u); // the closing repeat dropped
    EXPECT_TRUE(areas[0][1].is_hole);
    EXPECT_EQ(areas[0][1].points.size(), 3u); // the repeated vertex dropped
}

TEST_F(tin_fixture, ZkfLoaderFollowsTheLayerNameSetting)
{
    // The setting and the layer written to the file must agree; here both differ from the default
    // name of the model writer.
    geoid_layer_name = "PTS";
    auto model = square_model();
    model.tin_layer = "PTS";
    zkf_loader loader;
    loader.set_file_name(write_model("pts.zkfvom", model));
    tin_mesh data;
    std::vector<area> areas;
    EXPECT_TRUE(loader.read_tin(data, areas));
    EXPECT_EQ(data.vertices.size(), 4u);
}

TEST_F(tin_fixture, ZkfLoaderWithoutTinLayerLeavesAreas)
{
    auto model = square_model();
    model.tin_layer = "OTHER";
    zkf_loader loader;
    loader.set_file_name(write_model("none.zkfvom", model));
    tin_mesh data;
    // Three empty areas are put in beforehand, so the size check below can tell an untouched
    // vector from a cleared one.
    std::vector<area> areas(3);
    EXPECT_FALSE(loader.read_tin(data, areas));
    EXPECT_FALSE(loader.loaded);
    EXPECT_EQ(areas.size(), 3u);
}

TEST_F(tin_fixture, ZkfLoaderRefusesUnsoundFiles)
{
    using tin_test_detail::at;
    auto index_out = square_model();
    // Four vertices have the indices 0 to 3, so 4 is the first one out of range.
    index_out.triangles[1] = {0, 2, 4};
    auto nan_vertex = square_model();
    nan_vertex.vertices[1].z = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"index.zkfvom", index_out.bytes()},
        {"nan.zkfvom", nan_vertex.bytes()},
        {"text.zkfvom", "this is not a drawing\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        zkf_loader loader;
        loader.set_file_name(WideToUtf8(write_file(name, bytes)));
        tin_mesh data;
        std::vector<area> areas;
        // Unsound content is reported by the return value; an exception must not leave read_tin.
        EXPECT_NO_THROW(EXPECT_FALSE(loader.read_tin(data, areas)));
        EXPECT_FALSE(loader.loaded);
    }
}

namespace tin_test_detail {
// Inherits everything from zkf_loader, but its clones have its own type. The type of a created
// loader therefore tells which prototype the registry cloned.
class marked_loader : public zkf_loader
{
public:
    std::unique_ptr<tin_loader> clone() const override { return std::make_unique<marked_loader>(*this); }
};
} // namespace tin_test_detail

TEST_F(tin_fixture, ZkfLoaderRegistersOnce)
{
    auto made = loader_registry::instance().create_tin_loader("zkf");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(zkf_loader));
    tin_test_detail::marked_loader second;
    // SetUp has already registered a zkf_loader under the same format, so this second registration
    // must have no effect.
    second.register_prototype();
    auto again = loader_registry::instance().create_tin_loader("zkf");
    EXPECT_EQ(typeid(*again), typeid(zkf_loader));
}

// TIN shifts

TEST_F(tin_fixture, ApplyAndInverseOnOneTriangle)
{
    using tin_test_detail::at;
    tin_shift tin;
    tin.set_data(tin_test_detail::mesh_of({at(0, 0, 1), at(10, 0, 1), at(0, 10, 1)}, {{0, 1, 2}}), {});
    ASSERT_TRUE(tin.locate({2, 2}));
    // Every vertex has the value 1, so the interpolated value is 1 at any point of the triangle:
    // the forward shift subtracts it, 5 - 1 = 4, and the reverse one adds it, 5 + 1 = 6. Each
    // apply follows a locate of the same point, which makes the triangle there the current one.
    EXPECT_NEAR(tin.apply({2, 2, 5}).z, 4.0, 1e-12);
    auto inverse = tin.inverse();
    // The reference points into the object owned by inverse and is valid only as long as that
    // lives. The cast also shows that the reverse shift is itself a tin_shift.
    auto& reverse = dynamic_cast<tin_shift&>(*inverse);
    ASSERT_TRUE(reverse.locate({2, 2}));
    const point3 back = reverse.apply({2, 2, 5});
    EXPECT_EQ(back.x, 2.0);
    EXPECT_NEAR(back.z, 6.0, 1e-12);
    EXPECT_EQ(typeid(*inverse), typeid(reverse_tin_shift));
    // Inverting twice leads back to the forward type.
    EXPECT_EQ(typeid(*reverse.inverse()), typeid(tin_shift));
    // Both directions report the same source and target kind, as the shift changes only the height
    // and not the kind of coordinates.
    for (const transform* t : {static_cast<const transform*>(&tin), static_cast<const transform*>(inverse.get())}) {
        EXPECT_EQ(t->source_kind(), 4116);
        EXPECT_EQ(t->target_kind(), 4116);
    }
    EXPECT_EQ(tin.tag(), 0x6674696Eu);
    EXPECT_EQ(inverse->tag(), 0x7274696Eu);
}

TEST_F(tin_fixture, LinkFiltersOfBuild)
{
    using tin_test_detail::at;
    struct link_case
    {
        const char* name;
        std::vector<tin_test_detail::v3> vertices;
        double distance;
        double angle;
        std::size_t triangles;
    };
    // The apex (1, h) stands over the middle of a base of length 2, so each base angle has the
    // tangent h. Base angles of 9 degrees leave 180 - 2 * 9 = 162 at the apex, and 15 degrees
    // leave 150. The divisor converts degrees to radians.
    const double h162 = std::tan(9.0 / 57.29577951308232);
    const double h150 = std::tan(15.0 / 57.29577951308232);
    // In the first two cases the third point lies inside the triangle of the others, which gives
    // three triangles. The long bottom edge belongs to one of them, so losing it leaves two. In
    // the third case every triangle has an edge over the limit, and the filter then removes none
    // instead of emptying the mesh.
    const std::vector<link_case> cases = {
        {"edge of exactly 1010 stays", {at(0, 0, 0), at(1010, 0, 0), at(505, 300, 0), at(505, 600, 0)}, 1010, 0, 3},
        {"edge of 1010.001 goes", {at(0, 0, 0), at(1010.001, 0, 0), at(505, 300, 0), at(505, 600, 0)}, 1010, 0, 2},
        {"every edge too long keeps all", {at(0, 0, 0), at(2000, 0, 0), at(0, 2000, 0), at(2000, 2000, 0)}, 1010, 0, 2},
        {"162 degrees goes", {at(0, 0, 0), at(2, 0, 0), at(1, h162, 0)}, 0, 160, 0},
        {"150 degrees stays", {at(0, 0, 0), at(2, 0, 0), at(1, h150, 0)}, 0, 160, 1},
        {"angle 0 disables", {at(0, 0, 0), at(2, 0, 0), at(1, h162, 0)}, 0, 0, 1},
        {"angle 180 disables", {at(0, 0, 0), at(2, 0, 0), at(1, h162, 0)}, 0, 180, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are settings, not arguments, so they must be in place before build runs.
        tin_link_distance_m = c.distance;
        tin_link_angle_deg = c.angle;
        tin_shift tin;
        tin.set_data(tin_test_detail::mesh_of(c.vertices), {});
        tin.build(true);
        EXPECT_EQ(tin.data().triangles.size(), c.triangles);
    }
}

TEST_F(tin_fixture, BuildDropsAreasAndSharedEdgeKeepsCurrentTriangle)
{
    using tin_test_detail::at;
    // The ring covers the whole mesh, so it does not keep any of the points below from being
    // located.
    const area square = {ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false}};
    tin_shift tin;
    tin.set_data(tin_test_detail::mesh_of({at(0, 0, 0), at(10, 0, 0), at(0, 10, 0), at(10, 10, 0)},
                                          {{0, 1, 2}, {1, 3, 2}}),
                 {square});
    EXPECT_EQ(tin.areas().size(), 1u);
    EXPECT_EQ(tin.current_index(), 0);
    // (5, 5) lies on the edge from (10, 0) to (0, 10) that both triangles share. The current
    // triangle wins there: index 0 at first, and index 1 once (9, 9) has made the second triangle
    // current.
    ASSERT_TRUE(tin.locate({5, 5}));
    EXPECT_EQ(tin.current_index(), 0);
    ASSERT_TRUE(tin.locate({9, 9}));
    EXPECT_EQ(tin.current_index(), 1);
    ASSERT_TRUE(tin.locate({5, 5}));
    EXPECT_EQ(tin.current_index(), 1);
    // The areas are given up when the mesh is built anew, but the triangles must still be there.
    tin.build(false);
    EXPECT_TRUE(tin.areas().empty());
    EXPECT_TRUE(tin.has_triangles());
}

TEST_F(tin_fixture, TinyAreaCapsTheBucketGrid)
{
    using tin_test_detail::at;
    // The square has an area of 1e-9. Cells of that size over the mesh of 1000 x 1000 would number
    // 1e15, so the cell count must not follow the smallest area without a limit.
    const double side = std::sqrt(1e-9);
    const area tiny = {ring{{{100, 100}, {100 + side, 100}, {100 + side, 100 + side}, {100, 100 + side}}, false}};
    tin_shift tin;
    tin.set_data(tin_test_detail::mesh_of({at(0, 0, 0), at(1000, 0, 0), at(0, 1000, 0), at(1000, 1000, 0)},
                                          {{0, 1, 2}, {1, 3, 2}}),
                 {tiny});
    ASSERT_NE(tin.grid(), nullptr);
    EXPECT_LE(tin.grid()->cell_count(), 24u);
    EXPECT_TRUE(tin.locate({100 + side / 2, 100 + side / 2}));
    // The point lies in the first triangle, as 500 + 400 is below 1000, but outside the only area.
    // Once areas are given, a triangle alone is not enough.
    EXPECT_FALSE(tin.locate({500, 400}));
}

// TIN operations

TEST_F(tin_fixture, HeightOperationForwardAndInverse)
{
    using tin_test_detail::at;
    tin_model_file model;
    // A constant value of 2.5 makes the expected heights independent of the triangle: forward
    // gives 10 - 2.5 = 7.5, and inverse gives 7.5 + 2.5 = 10.
    model.vertices = {at(0, 0, 2.5), at(100, 0, 2.5), at(0, 100, 2.5), at(100, 100, 2.5)};
    model.triangles = {{0, 1, 2}, {1, 3, 2}};
    tin_height_operation op(tin_kind, "zkf", {1, 1, 1}, 0, write_model("flat.zkfvom", model));
    EXPECT_EQ(op.kind, 12);
    const auto& down = op.forward(tin_test_detail::projected(20, 30, 10));
    EXPECT_TRUE(down.has_value());
    EXPECT_NEAR(down.z, 7.5, 1e-12);
    const auto& up = op.inverse(tin_test_detail::projected(20, 30, 7.5));
    EXPECT_TRUE(up.has_value());
    EXPECT_NEAR(up.z, 10.0, 1e-12);

    // Outside every triangle: the grid policy.
    op.grid_policy.set_mode(2);
    // Mode 2 reports the failure in the result: it has no value and its z is NaN, but x is still
    // passed through.
    const auto& outside = op.forward(tin_test_detail::projected(200, 30, 10));
    EXPECT_FALSE(outside.has_value());
    EXPECT_EQ(outside.x, 200.0);
    EXPECT_TRUE(std::isnan(outside.z));
    op.grid_policy.set_mode(3);
    // Mode 3 throws. The point differs from the one before, so a result remembered for (200, 30)
    // cannot answer in place of a new search.
    EXPECT_THROW(op.forward(tin_test_detail::projected(200, 40, 10)), geo_error);

    // The same point again: the cached target, the current triangle untouched.
    op.grid_policy.set_mode(1);
    // (90, 80) lies in the second triangle, as 90 + 80 exceeds 100, and the locate of (10, 10)
    // then makes the first one current. If the repeated forward searched again, the current index
    // would change; the height could not show it, being 7.5 in both triangles.
    op.forward(tin_test_detail::projected(90, 80, 10));
    ASSERT_TRUE(op.locate({10, 10, 0}));
    const auto current = op.tin.current_index();
    EXPECT_NEAR(op.forward(tin_test_detail::projected(90, 80, 10)).z, 7.5, 1e-12);
    EXPECT_EQ(op.tin.current_index(), current);

    // A copy reads the file again.
    auto copy = op.clone();
    EXPECT_NEAR(copy->forward(tin_test_detail::projected(20, 30, 10)).z, 7.5, 1e-12);
}

TEST_F(tin_fixture, HeightOperationTriangulatesVerticesOnly)
{
    using tin_test_detail::at;
    auto points_only = square_model();
    // The vertices must be copied to the single points before they are cleared. The file then has
    // no mesh, only points, and the operation has to triangulate them.
    points_only.points = points_only.vertices;
    points_only.vertices.clear();
    points_only.triangles.clear();
    tin_height_operation triangulated(tin_kind, "zkf", {1, 1, 1}, 0, write_model("pts.zkfvom", points_only));
    EXPECT_TRUE(triangulated.tin.has_triangles());
    // The model does have an area, but triangulating goes through build, which drops it.
    EXPECT_TRUE(triangulated.tin.areas().empty());

    auto with_triangles = square_model();
    with_triangles.areas.push_back({}); // an area without rings is dropped
    tin_height_operation kept(tin_kind, "zkf", {1, 1, 1}, 0, write_model("tri.zkfvom", with_triangles));
    EXPECT_EQ(kept.tin.areas().size(), 1u);
    ASSERT_EQ(kept.tin.data().triangles.size(), 2u);
    // Triangles that come with the file are kept in their order and not computed again.
    EXPECT_EQ(kept.tin.data().triangles[1], (tin_mesh::triangle{0, 2, 3}));
}

TEST_F(tin_fixture, HeightOperationFailsWithoutTin)
{
    using tin_test_detail::at;
    // No loader for the format: every point fails, and so does a copy.
    std::unique_ptr<tin_height_operation> none;
    // No TIN loader is registered for this format. The constructor must accept that, and the lack
    // shows only when a point is transformed.
    ASSERT_NO_THROW(none = std::make_unique<tin_height_operation>(tin_kind, "gtx", scale3{1, 1, 1}, 0,
                                                                  write_model("m.zkfvom", square_model())));
    none->grid_policy.set_mode(2);
    EXPECT_FALSE(none->forward(tin_test_detail::projected(2, 1, 10)).has_value());
    auto copy = none->clone();
    // The policy is set on the copy as well, so the check does not depend on clone carrying it
    // over.
    copy->grid_policy.set_mode(2);
    EXPECT_FALSE(copy->forward(tin_test_detail::projected(2, 1, 10)).has_value());

    // A sliver triangle under the point gives no value.
    tin_model_file sliver;
    // The three vertices lie on the line y = 0. The triangle has no area, so no interpolation
    // weights exist, even for a point on that line.
    sliver.vertices = {at(0, 0, 1), at(10, 0, 2), at(5, 0, 3)};
    sliver.triangles = {{0, 1, 2}};
    tin_height_operation flat(tin_kind, "zkf", {1, 1, 1}, 0, write_model("sliver.zkfvom", sliver));
    flat.grid_policy.set_mode(2);
    EXPECT_FALSE(flat.forward(tin_test_detail::projected(4, 0, 10)).has_value());
    EXPECT_FALSE(flat.inverse(tin_test_detail::projected(4, 0, 10)).has_value());
}

// Model shift factory

TEST_F(tin_fixture, FactoryChoosesTheShift)
{
    grid_model_parameters pro;
    pro.set_file_name("Model.PRO", false);
    EXPECT_EQ(model_interpolation_name(pro), "tin");
    auto tin = create_model_shift(pro);
    ASSERT_NE(dynamic_cast<shift_tin*>(tin.get()), nullptr);
    // The parameters are changed in place: choosing the shift also replaces the extension, so
    // later readers of pro see the new name.
    EXPECT_EQ(pro.file_name(), "Model.zkfvom");
    EXPECT_EQ(tin->operation_kind(), 12);

    grid_model_parameters bilinear;
    // The mixed case shows that the interpolation name is matched without regard to case.
    bilinear.set_parameter_text(grid_param_interpolation, "BiLinear", false);
    bilinear.set_file_name("g.gtx", false);
    bilinear.set_folder("/data/grids", false);
    auto grid = create_model_shift(bilinear);
    auto* as_grid = dynamic_cast<shift_grid*>(grid.get());
    ASSERT_NE(as_grid, nullptr);
    EXPECT_EQ(as_grid->interpolation, 0);
    EXPECT_EQ(as_grid->null_value, 0.0);
    EXPECT_EQ(bilinear.folder(), "/data/grids");
    EXPECT_EQ(as_grid->height_grid_file, bilinear.file_path());
    EXPECT_NE(as_grid->height_grid_file.find("g.gtx"), std::string::npos);

    bilinear.set_mask_value(-9999, false);
    EXPECT_EQ(dynamic_cast<shift_grid&>(*create_model_shift(bilinear)).null_value, -999.0);

    grid_model_parameters gtx;
    gtx.set_parameter_text(grid_param_file_format, "gtx", false);
    gtx.set_file_name("geoid.gtx", false);
    // A grid format without an interpolation name gives no shift at all, so callers must be ready
    // for null.
    EXPECT_EQ(create_model_shift(gtx), nullptr);

    // The renamed file is searched in the geoid folders.
    write_file("pub/Geoid/Model.zkfvom", square_model().bytes());
    // The public location and the geoid folder below it together make the directory searched. The
    // parameters name no folder themselves, and resolving the name fills it in.
    settings::set_location_path(location_public, path("pub"));
    settings::set_folder_path(folder_geoid, u"Geoid");
    grid_model_parameters found;
    found.set_file_name("Model.PRO", false);
    const std::string resolved = resolve_model_file(found);
    EXPECT_EQ(found.folder(), narrow_path("pub/Geoid"));
    EXPECT_EQ(found.file_name(), "Model.zkfvom");
    EXPECT_EQ(resolved, found.file_path());

    grid_model_parameters backup;
    backup.set_file_name("a.zkf.bak", false);
    // The last extension is .bak, yet the .zkf before it is enough to choose a TIN.
    EXPECT_EQ(model_interpolation_name(backup), "tin");
}

// A model listed without its format: the loader follows the file name.
TEST_F(tin_fixture, ShiftWithoutFormatTakesItFromTheFileName)
{
    // The flag tells whether a loader is found. Every file gets the same sound content, so the
    // name alone decides, in upper or lower case.
    const std::pair<const char*, bool> cases[] = {
        {"Model.PRO", true}, {"lower.pro", true}, {"Model.zkfvom", true}, {"UPPER.ZKFVOM", true},
        {"Model.xyz", false}, {"noextension", false},
    };
    for (const auto& [name, found] : cases) {
        SCOPED_TRACE(name);
        shift_tin tin;
        ASSERT_EQ(tin.file_format, -1);
        tin.file_path = write_model(name, square_model());
        auto op = tin.create_operation();
        // An operation is made even for a name without a known format; only the transformed point
        // tells the cases apart.
        ASSERT_NE(op, nullptr);
        auto& height = dynamic_cast<tin_height_operation&>(*op);
        height.grid_policy.set_mode(2);
        EXPECT_EQ(height.forward(tin_test_detail::projected(2, 1, 10)).has_value(), found);
    }
    // A dot in a folder name is not an extension, not even when the folder ends in .pro.
    EXPECT_EQ(tin_format_name(-1, "/a.b/Model"), "");
    EXPECT_EQ(tin_format_name(-1, "/a.pro/Model"), "");

    // Through the factory, as the geoid list builds it: the model is found in
    // the geoid folders under its ".zkfvom" name.
    write_model("pub/Geoid/Model.zkfvom", square_model());
    settings::set_location_path(location_public, path("pub"));
    settings::set_folder_path(folder_geoid, u"Geoid");
    grid_model_parameters pro;
    pro.set_file_name("Model.PRO", false);
    // The factory must run after the settings above, since it looks the file up under its new name
    // in the geoid folder.
    auto shift = create_model_shift(pro);
    ASSERT_NE(shift, nullptr);
    auto op = shift->create_operation();
    ASSERT_NE(op, nullptr);
    auto& height = dynamic_cast<tin_height_operation&>(*op);
    height.grid_policy.set_mode(2);
    EXPECT_TRUE(height.forward(tin_test_detail::projected(2, 1, 10)).has_value());
}

} // namespace Vyk::geo2::test
