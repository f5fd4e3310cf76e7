// Parameter values of a method against the ranges of the fixture's operations.
#include "geo2/epsg/epsg_manager.h"
#include "geo2/epsg/tests/epsg_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

namespace epsg_parameter_ranges_test {

using namespace Vyk::geo2::epsg_db;

// Compares the report on a method's parameter values with the ranges found in the fixture's
// operations. Each row starts from values that pass, changes one or removes two, and expects the
// whole report, so a surplus sentence fails too. The rows share one open manager, while the last
// test builds its own without a connection.
class EpsgParameterRanges : public epsg_test::shared_manager_test<epsg_test::fixture_dataset>
{
};

TEST_F(EpsgParameterRanges, Sentences)
{
    // Transverse Mercator in the fixture: latitude 0 to 52.3, scale 0.9996 to
    // 0.9996012717, easting 400000 to 500000, northing -100000 to 0.
    const std::map<code_t, double> at_bounds{
        {8801, 0.0}, {8802, 200.0}, {8805, 0.9996012717}, {8806, 400000.0}, {8807, 0.0}};
    const auto with = [&](code_t code, double value) {
        std::map<code_t, double> values = at_bounds;
        values[code] = value;
        return values;
    };
    // Two codes are removed so that the order and the joining of the sentences are tested as well.
    const auto without = [&](code_t first, code_t second) {
        std::map<code_t, double> values = at_bounds;
        values.erase(first);
        values.erase(second);
        return values;
    };
    const struct
    {
        std::map<code_t, double> values;
        // In range sentences 0 uses the parameter's dataset name and 1 its projection keyword.
        std::int32_t mode;
        std::string report;
    } cases[] = {
        {at_bounds, 0, ""},
        {with(8802, -190.0), 0, "Longitude of natural origin is below the minimum normals. "},
        {with(8801, 60.0), 0, "Latitude of natural origin is above the maximum normals. "},
        {with(8801, std::nan("")), 0, ""},
        {with(8806, 1.0), 1,
         epsg_manager::projection_parameter_keyword(8806) + " is below the minimum normals. "},
        {without(8801, 8807), 0,
         manager->parameter_identifier(8801) + " parameter is missing. " + manager->parameter_identifier(8807)
             + " parameter is missing. "},
        {with(4711, 1e9), 0, ""}, // not a parameter of the method
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.report);
        // The bounds themselves pass, as the scale at its maximum shows. NaN yields no sentence,
        // since it compares neither below nor above a limit.
        EXPECT_EQ(manager->parameter_statistics(9807, c.values, c.mode), c.report);
    }
    // An empty identifier would let the missing-parameter row pass without naming anything.
    EXPECT_FALSE(manager->parameter_identifier(8801).empty());
    // A method without values in the dataset has nothing to report.
    EXPECT_EQ(manager->parameter_statistics(9999, {}, 0), "");
}

TEST(EpsgParameterRangesClosed, ReportsTheError)
{
    epsg_manager closed("");
    const std::string report = closed.parameter_statistics(9807, {}, 0);
    // Checked first because two empty strings would satisfy the comparison below, and an empty
    // report means nothing to complain about.
    EXPECT_FALSE(report.empty());
    EXPECT_EQ(report, closed.last_error());
}

} // namespace epsg_parameter_ranges_test
