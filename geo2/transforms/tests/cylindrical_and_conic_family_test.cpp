// The family rows of the equal-area cone, the polyconic, Cassini-Soldner,
// the oblique Mercator and the equidistant cylinders: names, codes, tags,
// kinds, conformality, the reverse pairing and the parameters marked given.
#include "geo2/operations/tests/allocation_window.h"
#include "geo2/transforms/projections/albers_equal_area.h"
#include "geo2/transforms/projections/american_polyconic.h"
#include "geo2/transforms/projections/cassini_soldner.h"
#include "geo2/transforms/projections/equidistant_cylindrical.h"
#include "geo2/transforms/projections/hotine_oblique_mercator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <vector>

namespace Vyk::geo2::cylindrical_family_tests {

using id = projection_parameter_id_t;

// Packs the first four characters into one number, first character highest, so "faea" becomes
// 0x66616561. The text needs at least four characters, and they must be plain ASCII: a negative
// char would sign-extend and overwrite the higher bytes.
std::uint32_t FamTag(const char* text)
{
    return std::uint32_t(text[0]) << 24 | std::uint32_t(text[1]) << 16 | std::uint32_t(text[2]) << 8 |
           std::uint32_t(text[3]);
}

TEST(CylindricalAndConicFamily, Rows)
{
    // One expected row. The two type_info members are references, which is sound because typeid
    // objects live until the program ends.
    struct Case
    {
        std::unique_ptr<map_projection> forward;
        const char* name;
        std::int32_t code;
        const char* tag;
        const char* reverse_tag;
        bool conformal;
        const std::type_info& forward_type;
        const std::type_info& reverse_type;
        // The ids that is_set must report as given. An id from all_ids that is absent here must be
        // reported as not given, so a constructor that marks too much fails as well as one that
        // marks too little.
        std::vector<id> given;
    };
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    // Longitude first, then latitude, in radians. The false origin below follows the same order,
    // easting then northing.
    const projection_pair origin{0.2, 0.5};
    const projection_pair false_origin{1000.0, 2000.0};
    // The two hotine_oblique_mercator rows share type and tags and differ by constructor: a pair
    // as false origin gives code 9812, two separate doubles give 9815. A scale of 1.0 is passed in
    // both, and they still list scale_factor, while the other rows that pass 1.0 do not.
    Case cases[] = {
        {std::make_unique<albers_equal_area>(wgs, origin, false_origin, 1.0, 0.4, 0.7),
         "Albers Conic Equal Area",
         9822,
         "faea",
         "raea",
         false,
         typeid(albers_equal_area),
         typeid(reverse_albers_equal_area),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing,
          id::standard_parallel_1, id::standard_parallel_2}},
        {std::make_unique<american_polyconic>(wgs, origin, false_origin, 1.0),
         "Polyconic",
         9818,
         "fapc",
         "rapc",
         false,
         typeid(american_polyconic),
         typeid(reverse_american_polyconic),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing}},
        {std::make_unique<cassini_soldner>(wgs, origin, false_origin, 1.0),
         "Cassini Soldner",
         9806,
         "fcas",
         "rcas",
         false,
         typeid(cassini_soldner),
         typeid(reverse_cassini_soldner),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing}},
        {std::make_unique<hotine_oblique_mercator>(wgs, origin, false_origin, 1.0, 0.6, 0.6),
         "Hotine Oblique Mercator",
         9812,
         "fhom",
         "rhom",
         true,
         typeid(hotine_oblique_mercator),
         typeid(reverse_hotine_oblique_mercator),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing, id::scale_factor,
          id::azimuth, id::rectified_grid_angle, id::variant}},
        {std::make_unique<hotine_oblique_mercator>(wgs, origin, 1000.0, 2000.0, 1.0, 0.6, 0.6),
         "Oblique Mercator",
         9815,
         "fhom",
         "rhom",
         true,
         typeid(hotine_oblique_mercator),
         typeid(reverse_hotine_oblique_mercator),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing, id::scale_factor,
          id::azimuth, id::rectified_grid_angle, id::variant}},
        {std::make_unique<equidistant_cylindrical>(wgs, origin, false_origin, 1.0),
         "Equidistant Cylindrical",
         1028,
         "fedc",
         "redc",
         false,
         typeid(equidistant_cylindrical),
         typeid(reverse_equidistant_cylindrical),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing}},
        {std::make_unique<equidistant_cylindrical_spherical>(wgs, origin, false_origin, 1.0),
         "Equidistant Cylindrical Spherical",
         1029,
         "feds",
         "reds",
         false,
         typeid(equidistant_cylindrical_spherical),
         typeid(reverse_equidistant_cylindrical_spherical),
         {id::latitude_of_origin, id::longitude_of_origin, id::false_easting, id::false_northing, id::variant}},
        {std::make_unique<plate_carree>(wgs),
         "Plate Carree",
         9825,
         "fppc",
         "rppc",
         false,
         typeid(plate_carree),
         typeid(reverse_plate_carree),
         {}},
    };
    // The ids tried on each row. item_ellipsoid is in this list but in no row's given list, so
    // passing an ellipsoid to a constructor must not mark it.
    const std::initializer_list<id> all_ids = {id::item_ellipsoid,
                                               id::latitude_of_origin,
                                               id::longitude_of_origin,
                                               id::false_easting,
                                               id::false_northing,
                                               id::scale_factor,
                                               id::standard_parallel_1,
                                               id::standard_parallel_2,
                                               id::azimuth,
                                               id::rectified_grid_angle,
                                               id::zone_width,
                                               id::radius_of_auxiliary_sphere,
                                               id::vertical_offset,
                                               id::accuracy,
                                               id::variant,
                                               id::orientation};
    for (auto& c : cases) {
        // Adds the row's name to a failure message, which is what tells the two rows of the same
        // class apart.
        SCOPED_TRACE(c.name);
        map_projection& f = *c.forward;
        EXPECT_EQ(f.method_name(), c.name);
        EXPECT_EQ(f.epsg_code(), c.code);
        EXPECT_EQ(f.tag(), FamTag(c.tag));
        // The forward goes from kind 274 to kind 4116, and the reverse below must report the same
        // two numbers swapped.
        EXPECT_EQ(f.source_kind(), 274);
        EXPECT_EQ(f.target_kind(), 4116);
        EXPECT_EQ(f.is_conformal(), c.conformal);
        EXPECT_FALSE(f.is_utm());
        EXPECT_FALSE(f.is_ups());
        EXPECT_EQ(f.type(), c.forward_type);
        // A clone must keep the dynamic type; a copy sliced to a base class would show up here.
        EXPECT_EQ(f.clone()->type(), c.forward_type);
        EXPECT_EQ(f.method_authority().code(), c.code);

        // The caller owns the reverse, and its static type is only transform, which is why the
        // conformality check further down needs a cast.
        const std::unique_ptr<transform> r = f.inverse();
        EXPECT_EQ(r->type(), c.reverse_type);
        EXPECT_EQ(r->method_name(), c.name);
        // The reverse carries the forward's code negated, for example 9822 and -9822, while the
        // method name stays the same in both directions.
        EXPECT_EQ(r->epsg_code(), -c.code);
        EXPECT_EQ(r->tag(), FamTag(c.reverse_tag));
        EXPECT_EQ(r->source_kind(), 4116);
        EXPECT_EQ(r->target_kind(), 274);
        EXPECT_EQ(r->clone()->type(), c.reverse_type);
        // Inverting twice must lead back to the forward class, so neither direction is a dead end.
        EXPECT_EQ(r->inverse()->type(), c.forward_type);
        // The cast to a reference throws std::bad_cast if the reverse is not a map_projection, so
        // this line also checks the class relation.
        EXPECT_EQ(dynamic_cast<map_projection&>(*r).is_conformal(), c.conformal);

        for (const id i : all_ids) {
            // Stays false unless one of the row's given ids matches; for the plate carree, whose
            // list is empty, it is false for each id.
            bool expected = false;
            for (const id g : c.given)
                expected = expected || g == i;
            // The id is cast to int so that a failure prints its number, as a scoped enumeration
            // has no stream output of its own.
            EXPECT_EQ(f.is_set(i), expected) << static_cast<int>(i);
        }

        // The pair runs the same block: a point goes there and back.
        const point3 q{0.25, 0.45, 3.0};
        // The point lies 0.05 rad from the origin in both directions. The tolerance of 1e-9 rad is
        // about 6 mm on the ground, and the height must come back bit for bit.
        const point3 back = r->apply(f.apply(q));
        EXPECT_NEAR(back.x, q.x, 1e-9);
        EXPECT_NEAR(back.y, q.y, 1e-9);
        EXPECT_EQ(back.z, q.z);
    }
}

// The counterpart of the row test: these classes leave scale_factor unmarked when given 1.0 and
// must mark it when given 0.9996. The oblique Mercator is left out because its rows expect the
// mark even at 1.0.
TEST(CylindricalAndConicFamily, ScaleFactorMarkedOnlyWhenNotOne)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    std::unique_ptr<map_projection> scaled[] = {
        std::make_unique<albers_equal_area>(wgs, projection_pair{0.0, 0.5}, projection_pair{0.0, 0.0}, 0.9996, 0.4,
                                            0.7),
        std::make_unique<american_polyconic>(wgs, projection_pair{0.0, 0.5}, projection_pair{0.0, 0.0}, 0.9996),
        std::make_unique<cassini_soldner>(wgs, projection_pair{0.0, 0.5}, projection_pair{0.0, 0.0}, 0.9996),
        std::make_unique<equidistant_cylindrical>(wgs, projection_pair{0.0, 0.5}, projection_pair{0.0, 0.0}, 0.9996),
        std::make_unique<equidistant_cylindrical_spherical>(wgs, projection_pair{0.0, 0.5}, 0.3,
                                                            projection_pair{0.0, 0.0}, 0.9996),
    };
    for (auto& p : scaled) {
        EXPECT_TRUE(p->is_set(id::scale_factor)) << p->method_name();
        // Only the y factor is compared, since it is the plain scale. The spherical cylinder also
        // multiplies x by the cosine of its parallel, here 0.9996 * cos(0.3), about 0.955.
        EXPECT_EQ(p->axis_factors().y, 0.9996) << p->method_name();
    }
}

// Runs each projection there and back a thousand times and expects the allocation count to stay at
// zero. What may allocate, such as building the objects and reporting results, is kept outside the
// counted block.
TEST(CylindricalAndConicFamily, ApplyAllocatesNothing)
{
    // The program's counting operator new comes from its allocation test file.
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const projection_pair origin{0.2, 0.5};
    const projection_pair false_origin{1000.0, 2000.0};
    std::unique_ptr<map_projection> forwards[] = {
        std::make_unique<albers_equal_area>(wgs, origin, false_origin, 1.0, 0.4, 0.7),
        std::make_unique<american_polyconic>(wgs, origin, false_origin, 1.0),
        std::make_unique<cassini_soldner>(wgs, origin, false_origin, 1.0),
        std::make_unique<hotine_oblique_mercator>(wgs, origin, 1000.0, 2000.0, 0.9996, 0.6, 0.6),
        std::make_unique<equidistant_cylindrical>(wgs, origin, false_origin, 1.0),
        std::make_unique<equidistant_cylindrical_spherical>(wgs, origin, 0.3, false_origin, 1.0),
        std::make_unique<plate_carree>(wgs),
    };
    for (auto& forward : forwards) {
        // Made before the window opens, because inverse() hands back a newly owned object whose
        // allocation would otherwise be counted.
        const std::unique_ptr<transform> reverse = forward->inverse();
        transform& there = *forward;
        transform& back = *reverse;
        // Collecting the results keeps the loop's work in use, and one NaN or infinity among them
        // carries through to the finite check.
        double sum = 0.0;
        long seen = 0;
        {
            // Counting is tied to this block, so nothing but the loop and the reading of the count
            // belongs inside it.
            Vyk::test_allocations::allocation_window window;
            for (int i = 0; i < 1000; ++i) {
                // Longitude runs from 0.1 to 0.2998 and so crosses the origin's meridian at 0.2;
                // latitude runs from 0.4 to 0.4999. Both sides of the central meridian are
                // covered.
                const point3 q{0.1 + 0.0002 * i, 0.4 + 0.0001 * i, 1.0};
                sum += back.apply(there.apply(q)).y;
            }
            // Read while the window still exists, into a variable that outlives it, so that the
            // assertions can run after the block.
            seen = window.count();
        }
        EXPECT_EQ(seen, 0) << forward->method_name();
        EXPECT_TRUE(std::isfinite(sum)) << forward->method_name();
    }
}

} // namespace Vyk::geo2::cylindrical_family_tests
