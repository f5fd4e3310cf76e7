/*
 * Checks the point classes and their text output: angle formatting, the longitude range rule, the
 * global default ellipsoid, name ownership and the stream descriptions. Angles go in as radians
 * and come out as degrees, minutes and seconds. The default ellipsoid is process-wide state, so
 * its test expects it unset at the start and releases it at the end.
 */
#include "geodesy_legacy/geo_points.h"
#include "geodesy_legacy/tests/legacy_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace {

using legacy_test::kDeg;
using legacy_test::Wgs84;
constexpr double kPointTestPi = std::numbers::pi;

// The returned text is copied into a string before the local buffer goes out of scope.
std::string DmsText(int kind, double angle)
{
    char buffer[40];
    return FormatDmsText(kind, angle, buffer, sizeof buffer);
}

TEST(GeoPoints, FormatDmsText)
{
    // 0.5 rad is 28.64789 degrees, that is 28:38:52.4031. The kind selects the mark: 4 puts a
    // space before a positive angle, 3 a plus, 7 a question mark and 0 nothing, while 1 and 2
    // append a hemisphere letter instead of a sign.
    EXPECT_EQ(DmsText(4, -0.5), "-28:38:52.4031");
    EXPECT_EQ(DmsText(4, 0.5), " 28:38:52.4031");
    EXPECT_EQ(DmsText(7, 0.5), "?28:38:52.4031");
    EXPECT_EQ(DmsText(3, 0.5), "+28:38:52.4031");
    EXPECT_EQ(DmsText(0, 0.5), "28:38:52.4031");
    EXPECT_EQ(DmsText(1, -(52.0 + 30.0 / 60 + 0.1234 / 3600) * kDeg), "52:30:00.1234S");
    EXPECT_EQ(DmsText(2, (4.0 + 55.0 / 60) * kDeg), "  4:55:00.0000E");
    EXPECT_EQ(DmsText(2, -(4.0 + 55.0 / 60) * kDeg), "  4:55:00.0000W");
    // 59.99996" rounds into the next minute.
    EXPECT_EQ(DmsText(1, (1.0 + 59.0 / 60 + 59.99996 / 3600) * kDeg), " 2:00:00.0000N");
    char tiny[6];
    // Six bytes hold five characters and the terminator, so the text is cut and not written past
    // the buffer.
    EXPECT_STREQ(FormatDmsText(4, 0.5, tiny, sizeof tiny), " 28:3");
}

TEST(GeoPoints, LongitudeRule)
{
    // 3.5 lies above pi and is brought back by one turn to about -2.783. An excess of only 1e-9 is
    // tolerated and kept as it is, so a longitude at the antimeridian does not flip its sign
    // through rounding.
    EXPECT_DOUBLE_EQ(CGeographicPoint(0, 3.5, 0).Longitude, 3.5 - 2 * kPointTestPi);
    EXPECT_EQ(CGeographicPoint(0, kPointTestPi + 1e-9, 0).Longitude, kPointTestPi + 1e-9);
    EXPECT_DOUBLE_EQ(CGeographicPoint(0, -3.5, 0).Longitude, -3.5 + 2 * kPointTestPi);
    CGeographicPoint point(0.1, 0.2, 3.0);
    // A longitude of 10 rad is refused and the old 0.2 stays, yet the latitude and height of the
    // same call are still taken.
    point.Set(0.3, 10.0, 4.0);
    EXPECT_EQ(point.Latitude, 0.3);
    EXPECT_EQ(point.Longitude, 0.2);
    EXPECT_EQ(point.Height, 4.0);
    EXPECT_FALSE(point.SetLongitude(std::nan("")));
    EXPECT_EQ(point.Longitude, 0.2);
}

TEST(GeoPoints, DefaultEllipsoid)
{
    ASSERT_EQ(g_DefaultEllipsoid, nullptr);
    auto* first = new CEllipsoid(Wgs84());
    CEllipsoid second = Wgs84();
    EXPECT_TRUE(InitDefaultEllipsoid(first));
    // A second ellipsoid is refused while one is set, so the global never comes to point at this
    // local object.
    EXPECT_FALSE(InitDefaultEllipsoid(&second));
    EXPECT_EQ(g_DefaultEllipsoid, first);
    EXPECT_EQ(CGeographicPoint().GetEllipsoid(), first);
    ReleaseDefaultEllipsoid();
    EXPECT_EQ(g_DefaultEllipsoid, nullptr);
}

TEST(GeoPoints, NamesAreCopiedAndSurviveSelfAssignment)
{
    const CEllipsoid wgs84 = Wgs84();
    CGeographicPoint point(&wgs84);
    point.SetName("Base");
    auto& alias = point;
    // Assigning through a reference makes source and target the same object; freeing the old name
    // before copying would lose it.
    point = alias;
    EXPECT_STREQ(point.GetName(), "Base");
    EXPECT_TRUE(point.IsValid());
    const CGeographicPoint copy(point);
    // Different pointers with equal text show that the copy holds its own name.
    EXPECT_NE(copy.GetName(), point.GetName());
    EXPECT_STREQ(copy.GetName(), "Base");
    point.SetName(nullptr);
    // The ellipsoid is still set, so the missing name alone makes the point invalid.
    EXPECT_FALSE(point.IsValid());
}

TEST(GeoPoints, Descriptions)
{
    const CEllipsoid wgs84 = Wgs84();
    CGeographicPoint point(-(52.0 + 30.0 / 60) * kDeg, (4.0 + 55.0 / 60) * kDeg, 12.5);
    point.SetEllipsoid(&wgs84);
    point.SetName("P1");
    std::ostringstream text;
    text << point;
    EXPECT_EQ(text.str(), "Point: P1\nDatum: WGS 84\nLatitude:  52:30:00.0000S\nLongitude:   4:55:00.0000E\n"
                          "Height:    12.5\n");
    // No name is set on this point, and its description prints an empty one after the label.
    CGeocentricPoint xyz(1.0, 2.0, 3.0);
    xyz.SetEllipsoid(&wgs84);
    std::ostringstream geocentric;
    geocentric << xyz;
    EXPECT_EQ(geocentric.str(), "Point: \nDatum: WGS 84\nX: 1\nY: 2\nZ: 3\n");
}

} // namespace
