/*
 * Tests grid-based datum transformations on two levels. The first tests look at the description
 * object: the file names, variants and method codes the factories give it, and who owns its shift
 * and Helmert part through cloning and swapping. The later ones run the operation, which chains an
 * optional pre part, the grid and an optional post part, at first with plain x offsets that can be
 * followed by hand. The route tests load an NTv2 file from proj-data and compare with values from
 * PROJ, with and without the Helmert part that takes over outside the grid. The last test counts
 * allocations while points are converted.
 */
#include "geo2/transforms/transformation_grid.h"
#include "geo2/transforms/transformation_grid_operation.h"

#include "geo2/operations/tests/allocation_window.h"
#include "geo2/operations/tests/operation_test_doubles.h"
#include "geo2/transforms/engineering_datum_operation.h"
#include "geo2/transforms/local_grid.h"
#include "geo2/transforms/tests/datum_pair_route.h"
#include "geo2/transforms/tests/proj_data_folder.h"
#include "geo2/operations/identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace Vyk::geo2 {

namespace transformation_grid_test_detail {

// The 0x0F00 bits a grid operation sets on a point it cannot shift.
constexpr std::uint16_t kGridFailed = 0x0F00;
constexpr std::int32_t kNtfId = 4275;
constexpr std::int32_t kRgf93Id = 4171;

datum_ellipsoid clarke_1880_ign()
{
    return datum_ellipsoid("Clarke 1880 (IGN)", 6378249.2, 293.4660212936269);
}

// ntf_r93.gsb of Debian's proj-data, without its extension; fails the test
// (never skips) when the package is not installed.
std::string ntf_grid_name()
{
    const std::string stem = std::string(test::transforms_proj_data_folder) + "/ntf_r93";
    // ADD_FAILURE marks the test as failed but does not return, so the name is still handed back
    // and the caller goes on; this message then stands before whatever the missing file causes
    // later.
    if (!std::ifstream(stem + ".gsb").good())
        ADD_FAILURE() << "grid file " << stem << ".gsb is missing: install the Debian package proj-data "
                      << "(tools/install-deps)";
    return stem;
}

// NTF to RGF93 through the two datum operations and the grid transformation
// operation, optionally with the geocentric translations of EPSG 1193.
std::unique_ptr<route_support::datum_pair_route> ntf_route(bool with_helmert)
{
    std::unique_ptr<transformation_grid> grid = make_ntv2_transformation(ntf_grid_name());
    if (with_helmert) {
        const transformation_matrix epsg_1193(-168.0, -60.0, 320.0, unit_of_measure::meter());
        grid->set_helmert(&epsg_1193);
    }
    // The grid description is destroyed when this function returns, so the operation handed to the
    // route must not depend on it.
    return std::make_unique<route_support::datum_pair_route>(
        clarke_1880_ign(), "NTF", kNtfId, datum_ellipsoid::grs_1980(), "RGF93", kRgf93Id, grid->make_operation());
}

// 5e-10 degrees is about 0.06 mm on the ground (111 km times 5e-10). The expected inverse values
// are written to 10 decimals, whose rounding of at most 5e-11 stays well inside.
constexpr double kDegreeTolerance = 5e-10;
constexpr double kMetreTolerance = 0.001;

void expect_degrees(const point3& actual, const point3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kDegreeTolerance);
    EXPECT_NEAR(actual.y, expected.y, kDegreeTolerance);
    EXPECT_NEAR(actual.z, expected.z, kMetreTolerance);
}

test_doubles::endpoint_layout layout(std::int32_t id, std::uint16_t kind)
{
    return {id, kind, {}};
}

// A part whose effect can be read off the x coordinate: forward adds dx, the inverse takes it
// away. The stepping test gives its parts 1, 2 and 4, so that the sum tells which ones ran.
std::unique_ptr<operation> offset_part(std::int32_t from_id, std::int32_t to_id, double dx)
{
    return std::make_unique<test_doubles::offset_operation>(
        operation_kind_code::map_projection, layout(from_id, coordinate_kind::geocentric_metres),
        layout(to_id, coordinate_kind::geocentric_metres), point3{dx, 0.0, 0.0});
}

} // namespace transformation_grid_test_detail

TEST(transformation_grid_test, NadconFactory)
{
    const std::unique_ptr<transformation_grid> conus = make_nadcon_transformation("conus");
    ASSERT_TRUE(conus);
    ASSERT_TRUE(conus->held_shift());
    EXPECT_EQ(conus->held_shift()->grid_file, "conus.los");
    EXPECT_EQ(conus->held_shift()->second_grid_file, "conus.las");
    EXPECT_EQ(conus->held_shift()->file_format, 8);
    EXPECT_DOUBLE_EQ(conus->held_shift()->file_unit_scale.y, -1.0 / 3600.0);
    EXPECT_EQ(conus->variant(), 1);
    EXPECT_EQ(conus->method_name(), "NADCON");
    EXPECT_EQ(conus->epsg_method_code(), 9613);
    EXPECT_EQ(conus->coordinate_kind(), 530);
    EXPECT_EQ(conus->transformation_kind(), transformation_kind_code::grid);
    EXPECT_EQ(make_nadcon_transformation("grids/WOHPGN")->variant(), 2);
    EXPECT_FALSE(make_nadcon_transformation(""));
}

TEST(transformation_grid_test, Ntv2FileNames)
{
    struct name_case
    {
        const char* given;
        const char* used;
    };
    // The extension is added only when it is absent. X.GSB keeps its spelling, so the check
    // ignores case, which matters on file systems that tell the two apart.
    for (const name_case& c : {name_case{"ntv2_0", "ntv2_0.gsb"}, name_case{"X.GSB", "X.GSB"},
                               name_case{"dir/ntf_r93.gsb", "dir/ntf_r93.gsb"}}) {
        const std::unique_ptr<transformation_grid> t = make_ntv2_transformation(c.given);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->held_shift()->grid_file, c.used) << c.given;
        EXPECT_EQ(t->variant(), 3);
        EXPECT_EQ(t->method_name(), "NTv2");
        EXPECT_EQ(t->epsg_method_code(), 9615);
    }
    EXPECT_FALSE(make_ntv2_transformation(""));
}

TEST(transformation_grid_test, RdFactoryAndItsHelmertPart)
{
    const transformation_matrix identity_part;
    const geodetic_datum grs80("ETRS89", datum_ellipsoid::grs_1980(), datum_meridian::greenwich());
    const geodetic_datum bessel("Amersfoort", datum_ellipsoid::bessel_1841(), datum_meridian::greenwich());
    // The empty name selects the default file rdtrans2018.gsb. An identity matrix leaves the
    // result without a Helmert part, so a null helmert() means there is nothing to apply.
    const std::unique_ptr<transformation_grid> plain =
        make_rdnaptrans_transformation("", &identity_part, &grs80, &bessel);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->held_shift()->grid_file, "rdtrans2018.gsb");
    EXPECT_EQ(plain->variant(), 9282);
    EXPECT_EQ(plain->method_name(), "NTv2");
    EXPECT_EQ(plain->epsg_method_code(), 9615);
    EXPECT_FALSE(plain->helmert());

    // EPSG 15739-like coordinate frame parameters (values only need to be non-zero).
    const transformation_matrix frame(-565.7346, -50.4058, -465.2895, -0.395023, 0.330776, -1.876073, -4.07242,
                                      unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                      unit_of_measure::part_per_million(), 0, 0);
    const std::unique_ptr<transformation_grid> rd = make_rdnaptrans_transformation("", &frame, &grs80, &bessel);
    ASSERT_TRUE(rd && rd->helmert());
    EXPECT_TRUE(rd->helmert()->has_fixed_heights);
    EXPECT_EQ(rd->helmert()->source_height, 43.0);
    EXPECT_EQ(rd->helmert()->target_height, 0.0);
}

TEST(transformation_grid_test, VariantOnlyAndShiftHeldForms)
{
    // A variant number without a shift counts as an identity: make_transform gives an identity
    // object, but make_operation gives null, so the two must be checked separately.
    transformation_grid bare(5);
    EXPECT_TRUE(bare.is_identity());
    EXPECT_EQ(bare.operation_kind(), 0);
    EXPECT_EQ(bare.coordinate_kind(), 0);
    const std::unique_ptr<transform> t = bare.make_transform();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->type(), typeid(identity));
    EXPECT_FALSE(bare.make_operation());
    EXPECT_EQ(bare.method_name(), "unknown transformation");
    EXPECT_EQ(bare.epsg_method_code(), -1);

    const std::unique_ptr<transformation_grid> held = make_ntv2_transformation("ntv2_0");
    EXPECT_FALSE(held->is_identity());
    // With a shift held the answer turns round: make_transform is the one that gives null, so null
    // there does not mean that nothing has to be done.
    EXPECT_FALSE(held->make_transform());
    EXPECT_EQ(held->operation_kind(), 6);

    // Four parts given no shift: geographic kind, no operation.
    transformation_grid parts(3, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(parts.coordinate_kind(), 530);
    EXPECT_FALSE(parts.make_operation());
}

TEST(transformation_grid_test, ProjectedShiftPresetsNeedBothProjections)
{
    const shift_ostn15 ostn15;
    EXPECT_EQ(ostn15.grid_file, "OSTN15E.BIN");
    EXPECT_EQ(ostn15.second_grid_file, "OSTN15N.BIN");
    EXPECT_EQ(ostn15.kind_flags, 4116);
    EXPECT_EQ(ostn15.file_format, 10);
    EXPECT_EQ(ostn15.null_value, -999.0);
    EXPECT_EQ(ostn15.file_unit_scale.x, -1.0);
    const shift_ostn02 ostn02;
    EXPECT_EQ(ostn02.grid_file, "OSTN02E.BIN");

    transformation_grid ostn(7953);
    ostn.set_shift(&ostn15);
    EXPECT_EQ(ostn.coordinate_kind(), 4116);
    EXPECT_EQ(ostn.method_name(), "OSTN");
    EXPECT_EQ(ostn.epsg_method_code(), 9633);
    EXPECT_FALSE(ostn.make_operation());
    const local_grid stand_in;
    // This shift works on projected coordinates, so one projection is not enough: with the target
    // one still missing make_operation stays null.
    ostn.set_source_projection(&stand_in);
    EXPECT_FALSE(ostn.make_operation());
}

TEST(transformation_grid_test, SwapDirectionAndDeepClones)
{
    std::unique_ptr<transformation_grid> grid = make_ntv2_transformation("ntv2_0");
    const transformation_matrix helmert(-168.0, -60.0, 320.0, unit_of_measure::meter());
    grid->set_helmert(&helmert);
    grid->set_source_ellipsoid(transformation_grid_test_detail::clarke_1880_ign(), false);
    grid->set_target_ellipsoid(datum_ellipsoid::grs_1980(), false);
    grid->source_datum.set_name("NTF");
    grid->target_datum.set_name("RGF93");
    const shift_grid* shift_before = grid->held_shift();

    // Swapping exchanges the datums and ellipsoids but leaves the grid and the Helmert values
    // untouched. The x translation is still -168, so the matrix keeps describing the direction it
    // was given for.
    grid->swap_direction();
    EXPECT_EQ(grid->source_datum.name(), "RGF93");
    EXPECT_EQ(grid->source_ellipsoid().name(), datum_ellipsoid::grs_1980().name());
    EXPECT_EQ(grid->held_shift(), shift_before);
    EXPECT_EQ(grid->held_shift()->grid_file, "ntv2_0.gsb");
    EXPECT_EQ(grid->helmert()->translation.x, helmert.translation.x);

    const std::unique_ptr<transformation> copy = grid->clone();
    const auto& clone = dynamic_cast<const transformation_grid&>(*copy);
    ASSERT_TRUE(clone.held_shift() && clone.helmert());
    EXPECT_NE(clone.held_shift(), grid->held_shift());
    EXPECT_NE(clone.helmert(), grid->helmert());
    EXPECT_EQ(clone.held_shift()->grid_file, "ntv2_0.gsb");
    // With the original destroyed, the checks below read what the clone owns itself.
    grid.reset();
    EXPECT_EQ(clone.held_shift()->grid_file, "ntv2_0.gsb");
    EXPECT_EQ(clone.source_datum.name(), "RGF93");
}

TEST(transformation_grid_test, HelmertPartKeepsOnlyNonIdentityMatrices)
{
    transformation_grid grid(3);
    const transformation_matrix identity_part;
    grid.set_helmert(&identity_part);
    EXPECT_FALSE(grid.helmert());
    const transformation_matrix translation(1.0, 2.0, 3.0, unit_of_measure::meter());
    grid.set_helmert(&translation);
    ASSERT_TRUE(grid.helmert());
    // Different addresses show a copy: the caller's matrix can change or end without touching the
    // grid.
    EXPECT_NE(grid.helmert(), &translation);
    grid.set_helmert(static_cast<const transformation*>(nullptr));
    EXPECT_FALSE(grid.helmert());
}

TEST(transformation_grid_operation_test, PreWithoutPostKeepsNeither)
{
    using transformation_grid_test_detail::offset_part;
    // The arguments are pre, grid and post. Pre and post come as a pair: with post missing, the
    // pre part passed here is dropped and only the grid part stays.
    transformation_grid_operation op(offset_part(1, 2, 1.0), offset_part(1, 2, 2.0), nullptr);
    EXPECT_FALSE(op.pre_operation());
    EXPECT_FALSE(op.post_operation());
    EXPECT_TRUE(op.grid_operation());
    EXPECT_EQ(op.kind, operation_kind_code::transformation_grid);
    EXPECT_EQ(op.source.kind, coordinate_kind::geocentric_metres);
}

TEST(transformation_grid_operation_test, LinkIdsAndStepping)
{
    using transformation_grid_test_detail::offset_part;
    transformation_grid_operation op(offset_part(1, 10, 1.0), offset_part(1, 2, 2.0), offset_part(2, 20, 4.0));
    op.set_endpoint_ids(1, 2, false);
    // Links are numbered along the chain from the given start: 0 is the operation's source, 1 and
    // 2 the ends of pre, 3 and 4 of the grid, 5 and 6 of post, 7 the target. The result 8 is the
    // next free number, where a following operation can go on.
    EXPECT_EQ(op.assign_link_ids(0), 8);
    EXPECT_EQ(op.source_link, 0);
    EXPECT_EQ(op.pre_operation()->source_link, 1);
    EXPECT_EQ(op.pre_operation()->target_link, 2);
    EXPECT_EQ(op.grid_operation()->source_link, 3);
    EXPECT_EQ(op.post_operation()->target_link, 6);
    EXPECT_EQ(op.target_link, 7);
    EXPECT_EQ(op.match_link_id(4), op.grid_operation());

    // Beyond the target link: nothing moves, the answer is the test on the position.
    position_item p("", 1, coordinate_kind::geocentric_metres, {5, 6, 7});
    EXPECT_TRUE(op.step_toward_id(p, 9, 1, coordinate_kind::geocentric_metres));
    EXPECT_FALSE(op.step_toward_id(p, 9, 2, coordinate_kind::geocentric_metres));
    EXPECT_EQ(p.x, 5.0);

    // From the start: pre (+1) stays on CRS 1, the grid (+2) reaches CRS 2.
    EXPECT_TRUE(op.step_toward_id(p, 0, 2, coordinate_kind::geocentric_metres));
    EXPECT_EQ(p.x, 8.0);
    // Back from the end: post forward (+4), the grid's inverse (-2) reaches CRS 1.
    position_item q("", 2, coordinate_kind::geocentric_metres, {5, 6, 7});
    // 5 + 4 - 2 = 7. The walk ends once CRS 1 is reached, so the pre part does not run here.
    EXPECT_TRUE(op.step_back_toward_id(q, 7, 1, coordinate_kind::geocentric_metres));
    EXPECT_EQ(q.x, 7.0);
}

TEST(transformation_grid_operation_test, WithoutGridForwardAndInverseThrow)
{
    // An operation can be built without a grid part; the failure comes at use, and with two
    // exception types: forward and inverse throw invalid_transformation, valid_endpoint throws
    // undefined_result.
    transformation_grid_operation op(nullptr);
    const position_item p("", coordinate_kind::geocentric_metres, {1, 2, 3});
    EXPECT_THROW(op.forward(p), invalid_transformation);
    EXPECT_THROW(op.inverse(p), invalid_transformation);
    EXPECT_THROW(op.valid_endpoint(1, coordinate_kind::geocentric_metres), undefined_result);
    EXPECT_TRUE(op.runs_forward(1, 2));
    EXPECT_FALSE(op.runs_reversed(1, 2));
}

TEST(transformation_grid_operation_test, EndpointNamesReachTheParts)
{
    using transformation_grid_test_detail::offset_part;
    transformation_matrix_operation helmert(operation_kind_code::transformation_matrix, {}, {});
    transformation_grid_operation op(offset_part(1, 2, 1.0), &helmert);
    // The true says that the operation runs reversed: A and B change places on the operation and
    // its grid part, while the Helmert part keeps A as source and B as target.
    op.set_endpoint_names("A", "B", true);
    EXPECT_EQ(op.source.crs_name, "B");
    EXPECT_EQ(op.grid_operation()->source.crs_name, "B");
    EXPECT_EQ(op.grid_operation()->target.crs_name, "A");
    ASSERT_TRUE(op.helmert());
    EXPECT_EQ(op.helmert()->source.crs_name, "A");
    EXPECT_EQ(op.helmert()->target.crs_name, "B");

    test_doubles::owner_double owner;
    owner.adopt(op);
    EXPECT_EQ(op.grid_operation()->owner, &owner);
    EXPECT_EQ(op.helmert()->owner, &owner);
    const std::unique_ptr<operation> copy = op.clone();
    const auto& twin = dynamic_cast<const transformation_grid_operation&>(*copy);
    EXPECT_NE(twin.grid_operation(), op.grid_operation());
    EXPECT_TRUE(twin.helmert());
}

// Expected values: cct -d 12 +proj=hgridshift +grids=ntf_r93.gsb (PROJ 9.1,
// Debian proj-data), -I for the inverse.
TEST(transformation_grid_operation_test, Ntv2RouteAgreesWithHgridshift)
{
    using namespace transformation_grid_test_detail;
    auto route = ntf_route(false);
    expect_degrees(route->forward_degrees({2.35, 48.85, 0.0}), {2.349295593686, 48.849933562569, 0.0});
    // The inverse is not the forward shift with its sign changed: longitude moves by 0.000704373
    // here against 0.000704406 forward. The difference of 3.3e-8 degrees is far above the
    // tolerance, so the test catches such a shortcut.
    expect_degrees(route->inverse_degrees({2.35, 48.85, 0.0}), {2.3507043730, 48.8500664380, 0.0});

    // Outside the grid and without a Helmert part the target holds no value.
    route->forward_degrees({12.0, 45.0, 0.0});
    EXPECT_NE(route->edge->target.value_flags & 0x0100, 0);
    EXPECT_FALSE(route->edge->target.has_value());
}

// Heights: cct +proj=pipeline +step +proj=cart +a=6378249.2
// +rf=293.4660212936269 +step +proj=helmert +x=-168 +y=-60 +z=320 +step +inv
// +proj=cart +ellps=GRS80 (and its reverse for the inverse).
TEST(transformation_grid_operation_test, Ntv2RouteWithHelmertPart)
{
    using namespace transformation_grid_test_detail;
    auto route = ntf_route(true);
    // Inside the grid the longitude and latitude are the same as without the Helmert part; that
    // part adds the height, 43.2 m for an input of 0.
    expect_degrees(route->forward_degrees({2.35, 48.85, 0.0}), {2.349295593686, 48.849933562569, 43.2001});
    expect_degrees(route->inverse_degrees({2.35, 48.85, 0.0}), {2.3507043730, 48.8500664380, -43.1996});

    const point3 outside = route->forward_degrees({12.0, 45.0, 0.0});
    // Outside the grid the Helmert part supplies the whole position, so the target has a value and
    // none of the failure bits are left on it.
    expect_degrees(outside, {11.999698661924, 45.000016020894, 38.9941});
    EXPECT_EQ(route->edge->target.value_flags & kGridFailed, 0);
    EXPECT_TRUE(route->edge->target.has_value());

    // Outside the grid in reverse (another point: the grid operation serves
    // a point equal to its last forward input from its endpoints).
    const point3 back = route->inverse_degrees({12.5, 45.5, 0.0});
    expect_degrees(back, {12.500284232057, 45.499990469674, -38.8652});
    EXPECT_EQ(route->edge->source.value_flags & kGridFailed, 0);
    EXPECT_TRUE(route->edge->source.has_value());
}

TEST(transformation_grid_operation_test, NoAllocationPerPoint)
{
    using namespace transformation_grid_test_detail;
    for (bool with_helmert : {false, true}) {
        auto route = ntf_route(with_helmert);
        const local_grid site({650000.0, 6860000.0, 0.0}, 0.9996, 0.1);
        engineering_datum_operation engineering(&site);
        position_item projected("", coordinate_kind::projected_3d);

        // One pass before counting lets what is set up on first use happen outside the window.
        route->inverse_degrees(route->forward_degrees({2.35, 48.85, 0.0}));
        projected.set_point({650000.0, 6860000.0, 0.0});
        engineering.inverse(engineering.forward(projected));
        // Both results are declared outside the window and checked after it has closed, because
        // gtest's own messages may allocate.
        long seen = 0;
        double worst = 0.0;
        {
            test_allocations::allocation_window window;
            for (int i = 0; i < 1000; ++i) {
                // Longitudes run from -4.0 to 6.989, latitudes from 42.5 to 50.492 and heights
                // from 0 to 99.9. New input for each round keeps a remembered last point from
                // being served again.
                const point3 in{-4.0 + 0.011 * i, 42.5 + 0.008 * i, 0.1 * i};
                const point3 back = route->inverse_degrees(route->forward_degrees(in));
                worst = std::fmax(worst, std::fabs(back.y - in.y));
                projected.set_point({650000.0 + i, 6860000.0 - 2.0 * i, i * 0.5});
                engineering.inverse(engineering.forward(projected));
            }
            seen = window.count();
        }
        EXPECT_EQ(seen, 0) << "with Helmert part: " << with_helmert;
        EXPECT_LT(worst, 1e-8);
    }
}

} // namespace Vyk::geo2
