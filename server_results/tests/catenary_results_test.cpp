/*
 * Pins the byte form of a catenary result and its calculator status, and checks the geometry
 * derived from the points. A result holds a version, a number, the nested status and a counted
 * list of 40-byte points; with empty texts and no points it takes 58 bytes, on which the offsets
 * here rely. The geometric tests use short lines with round distances, where a point is on the
 * bottom only if it has the bottom flag and its w is 0 or less. The last tests cover the sample
 * builders, including what they reset.
 */
#include "server_results/catenary_results.h"

#include "record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

namespace rts = record_test_support;
using Vyk::Anchor::CatenaryCalculatorStatus;
using Vyk::Anchor::CatenaryPoint;
using Vyk::Anchor::CatenaryResult;
using Vyk::Anchor::Point3d;

// By default w is 1 and no flag is set, so a point is off the bottom unless a test asks for it.
CatenaryPoint CatenaryTestPoint(float x, float y, float z, float w = 1.0f, std::uint8_t flags = 0)
{
    CatenaryPoint point;
    point.x = x;
    point.y = y;
    point.z = z;
    point.w = w;
    point.flags = flags;
    return point;
}

CatenaryResult CatenaryOf(const std::vector<CatenaryPoint>& points)
{
    CatenaryResult result;
    for (const CatenaryPoint& point : points)
        result.AddPoint(point);
    return result;
}

} // namespace

TEST(CatenaryResult, NewResultIsTheFiftyEightBytesAndReadsBackEqual)
{
    // clang-format off
    const std::vector<std::uint8_t> expected = {
        0x01,                   // result version
        0x00, 0x00, 0x00, 0x00, // number
        0x02,                   // status version
        0x00, 0x00, 0x00, 0x00, // state
        0x00, 0x00, 0x00, 0x00, // error code
        0x00, 0x00, 0x00, 0x00, // error text
        0x00, 0x00, 0x00, 0x00, // second text
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // real value
        0x01, 0x00, 0x00, 0x00, // time version
        0x00, 0x00, 0x00, 0x00, // day
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF, // seconds -1.0
        0x00, 0x00, 0x00, 0x00, // integer 1
        0x00, 0x00, 0x00, 0x00, // integer 2
        0x00, 0x00, 0x00, 0x00, // point count
    };
    // clang-format on
    const std::vector<std::uint8_t> bytes = rts::BytesOf(CatenaryResult());
    ASSERT_EQ(bytes.size(), 58u);
    EXPECT_EQ(bytes, expected);

    CatenaryResult read;
    // A number and a point in the target must both be replaced by the empty record.
    read.number = 9;
    read.AddPoint(CatenaryTestPoint(1, 2, 3));
    EXPECT_EQ(rts::ReadFrom(read, bytes), 58u);
    EXPECT_EQ(read, CatenaryResult());
}

TEST(CatenaryResult, RoundTripsEveryFieldAndIgnoresReservedPointBytes)
{
    CatenaryResult result;
    result.number = -12;
    result.status.state = 3;
    result.status.error_code = 44;
    result.status.error_text = "wire";
    result.status.second_text = "second";
    result.status.real_value = 2.5;
    result.status.time = CVYKTime(2024, 3, 5, 12, 0, 1.5);
    result.status.integer1 = 7;
    result.status.integer2 = -8;
    CatenaryPoint point = CatenaryTestPoint(1.5f, -2.0f, 3.25f, -0.5f, 3);
    point.value = 6.5;
    point.integer = 99;
    result.AddPoint(point);
    result.AddPoint(CatenaryTestPoint(4, 5, 6));

    std::vector<std::uint8_t> bytes = rts::BytesOf(result);
    // 4 and 6 are the letters of the two texts, and 2 * 40 the points: 148 bytes in all.
    ASSERT_EQ(bytes.size(), 58u + 4 + 6 + 2 * 40);
    // Reserved bytes of the first point: 17 to 23 and 36 to 39.
    const std::size_t first = bytes.size() - 2 * 40;
    for (std::size_t offset : {17, 18, 19, 20, 21, 22, 23, 36, 37, 38, 39}) {
        EXPECT_EQ(bytes[first + offset], 0) << offset;
        // The filler must neither disturb equality nor return when the record is written again,
        // which the last byte comparison of the round trip shows.
        bytes[first + offset] = 0xAB;
    }

    CatenaryResult read;
    rts::ReadFrom(read, bytes);
    EXPECT_EQ(read, result);
    EXPECT_EQ(rts::ValueAt<double>(bytes, first + 24), 6.5);
    EXPECT_EQ(rts::BytesOf(read), rts::BytesOf(result));

    CatenaryResult other = result;
    other.points[1].integer = 1;
    EXPECT_NE(other, result);
}

TEST(CatenaryResult, VersionOneStatusLeavesIntegerTwo)
{
    CatenaryCalculatorStatus written;
    written.state = 5;
    written.integer1 = 11;
    written.integer2 = 12;
    std::vector<std::uint8_t> bytes = rts::BytesOf(written);
    bytes[0] = 1;
    // Integer 2 is the last field of a status, so cutting 4 bytes and setting the version to 1
    // yields a valid older record.
    bytes.resize(bytes.size() - 4);

    CatenaryCalculatorStatus read;
    // 77 differs from both the written 12 and the default 0, so the check tells an untouched field
    // from one read or reset.
    read.integer2 = 77;
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read.state, 5);
    EXPECT_EQ(read.integer1, 11);
    EXPECT_EQ(read.integer2, 77);
}

TEST(CatenaryResult, UnsupportedVersionsFailWithTheClassName)
{
    {
        std::vector<std::uint8_t> bytes = rts::BytesOf(CatenaryCalculatorStatus());
        // 0 and 3 border the supported versions 1 and 2; 255 is the largest value of the byte.
        for (std::uint8_t version : {0, 3, 255}) {
            bytes[0] = version;
            CatenaryCalculatorStatus status;
            rts::ExpectReadFails(status, bytes, 7, "CatenaryCalculatorStatus");
        }
    }
    {
        std::vector<std::uint8_t> bytes = rts::BytesOf(CatenaryResult());
        // Version 2 is valid for a status but not for a result; the two are counted separately.
        bytes[0] = 2;
        CatenaryResult result;
        rts::ExpectReadFails(result, bytes, 7, "CatenaryResult");
    }
    {
        // The status's version error reaches the reader of the result.
        std::vector<std::uint8_t> bytes = rts::BytesOf(CatenaryResult());
        // Byte 0 is the result's version and bytes 1 to 4 its number, so byte 5 is the version of
        // the status.
        bytes[5] = 3;
        CatenaryResult result;
        rts::ExpectReadFails(result, bytes, 7, "CatenaryCalculatorStatus");
    }
}

TEST(CatenaryResult, PointCountBeyondTheDataFailsBeforeAllocating)
{
    std::vector<std::uint8_t> bytes = rts::BytesOf(CatenaryOf({CatenaryTestPoint(1, 2, 3)}));
    // The count is the last field before the points: 58 - 4 = 54.
    const std::size_t countOffset = 54;
    ASSERT_EQ(rts::ValueAt<std::uint32_t>(bytes, countOffset), 1u);
    // 2 is the tightest case, needing 80 bytes where 40 are left; the others would ask for far
    // more memory than the data could justify.
    for (std::uint32_t count : {2u, 4000000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(count);
        rts::PutAt(bytes, countOffset, count);
        // The target holds a point, so the check below also shows that the old list is cleared
        // before the count is refused.
        CatenaryResult read = CatenaryOf({CatenaryTestPoint(7, 8, 9)});
        rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
        EXPECT_TRUE(read.points.empty());
    }
}

TEST(CatenaryResult, LengthsAndSuspendedLength)
{
    constexpr std::uint8_t bottom = CatenaryPoint::kCanLieOnBottomFlag;
    struct Case
    {
        const char* what;
        std::vector<CatenaryPoint> points;
        // The suspended length is the total less the part on the bottom. The horizontal value is
        // the plan distance from the first point to the touchdown, and 0 if no point is on the
        // bottom. In the second case the first step is the root of 36 + 64 + 100, the second is
        // 10, and the plan distance is the root of 36 + 64 = 10.
        double total, onBottom, suspended, horizontal;
    };
    const Case cases[] = {
        {"none on the bottom: 5 + 12",
         {CatenaryTestPoint(0, 0, 0), CatenaryTestPoint(3, 4, 0), CatenaryTestPoint(3, 4, 12)},
         17.0,
         0.0,
         17.0,
         0.0},
        {"touchdown at the second point, 10 along the bottom",
         {CatenaryTestPoint(0, 0, 10), CatenaryTestPoint(6, 8, 0, 0, bottom), CatenaryTestPoint(16, 8, 0, -1, bottom)},
         10.0 * std::sqrt(2.0) + 10.0,
         10.0,
         10.0 * std::sqrt(2.0),
         10.0},
        {"flag bit 1 without w <= 0 is not on the bottom",
         {CatenaryTestPoint(0, 0, 0), CatenaryTestPoint(3, 4, 0, 0.5f, bottom)},
         5.0,
         0.0,
         5.0,
         0.0},
        {"first point on the bottom",
         {CatenaryTestPoint(0, 0, 0, 0, bottom), CatenaryTestPoint(3, 4, 0, 0, bottom)},
         5.0,
         5.0,
         0.0,
         0.0},
        {"a single point", {CatenaryTestPoint(1, 1, 1)}, 0.0, 0.0, 0.0, 0.0},
        {"no points", {}, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CatenaryResult result = CatenaryOf(c.points);
        const auto [total, onBottom] = result.Lengths();
        EXPECT_NEAR(total, c.total, 1e-9);
        EXPECT_NEAR(onBottom, c.onBottom, 1e-9);
        const auto [suspended, horizontal] = result.SuspendedLength();
        EXPECT_NEAR(suspended, c.suspended, 1e-9);
        EXPECT_NEAR(horizontal, c.horizontal, 1e-9);
    }
}

TEST(CatenaryResult, FindTouchdown)
{
    constexpr std::uint8_t bottom = CatenaryPoint::kCanLieOnBottomFlag;
    EXPECT_EQ(CatenaryResult().FindTouchdown(0.0), nullptr);

    const CatenaryResult onBottom = CatenaryOf({CatenaryTestPoint(0, 0, 10, 5), CatenaryTestPoint(6, 8, 0, 0, bottom),
                                                CatenaryTestPoint(16, 8, 0, -1, bottom)});
    // The third point has the smaller w, -1, but the first point on the bottom takes precedence.
    // The result is an address within the list, so the catenary must outlive it.
    EXPECT_EQ(onBottom.FindTouchdown(0.0), &onBottom.points[1]);
    EXPECT_EQ(onBottom.FindFirstOnBottom(), &onBottom.points[1]);

    // Height 5: the scan stops at z 5.05 (within 0.09) before the smallest w.
    const CatenaryResult scan = CatenaryOf({CatenaryTestPoint(0, 0, 9, 3), CatenaryTestPoint(0, 0, 7, 1),
                                            CatenaryTestPoint(0, 0, 5.05f, 2), CatenaryTestPoint(0, 0, 1, 0)});
    // Among the points up to the stop, w is 3, 1 and 2, so the second wins; the last point with w
    // 0 is not reached.
    EXPECT_EQ(scan.FindTouchdown(5.0), &scan.points[1]);
    // Height 0 without a point on the bottom scans them all.
    EXPECT_EQ(scan.FindTouchdown(0.0), &scan.points[3]);
    // The last point has w 0 but lacks the flag, and both are needed.
    EXPECT_EQ(scan.FindFirstOnBottom(), nullptr);

    // On equal w the earlier point stays.
    const CatenaryResult tie = CatenaryOf({CatenaryTestPoint(0, 0, 9, 1), CatenaryTestPoint(0, 0, 8, 1)});
    EXPECT_EQ(tie.FindTouchdown(0.0), &tie.points[0]);
}

TEST(CatenaryResult, MakeStraightCatenary)
{
    CatenaryResult result;
    result.AddPoint(CatenaryTestPoint(1, 1, 1));
    // Points are stored relative to the start: the first is 0 although the start has x = 10, and
    // the last is 110 - 10 = 100 with z -50. The point added above must be gone.
    MakeStraightCatenary(result, 4, Point3d{10, 20, 0}, Point3d{110, 20, -50}, 100);
    EXPECT_EQ(result.number, 4);
    EXPECT_EQ(result.status.state, 2);
    EXPECT_EQ(result.status.error_code, 0);
    ASSERT_EQ(result.points.size(), 100u);
    EXPECT_EQ(result.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(result.points[99].x, 100.0f);
    EXPECT_FLOAT_EQ(result.points[99].y, 0.0f);
    EXPECT_FLOAT_EQ(result.points[99].z, -50.0f);
    EXPECT_EQ(result.points[99].flags, CatenaryPoint::kSampleFlag);
    EXPECT_EQ(result.points[99].w, 0.0f);
    // The steps lie on one line, so their sum is the direct distance, about 111.8; the tolerance
    // allows for rounding in each step.
    EXPECT_NEAR(result.Lengths().first, std::sqrt(100.0 * 100.0 + 50.0 * 50.0), 1e-3);

    // The overload without a number resets it to 0, and the 100 points give way to 2.
    MakeStraightCatenary(result, Point3d{}, Point3d{1, 0, 0}, 2);
    EXPECT_EQ(result.number, 0);
    EXPECT_EQ(result.points.size(), 2u);
}

TEST(CatenaryResult, MakeStraightCatenaryWithFewerThanTwoPointsLeavesTheResult)
{
    for (int count : {1, 0, -3}) {
        CatenaryResult result;
        result.number = 5;
        result.AddPoint(CatenaryTestPoint(1, 2, 3));
        // The copy proves that the count is checked before anything is changed: number and point
        // must both survive the exception.
        const CatenaryResult before = result;
        EXPECT_THROW(MakeStraightCatenary(result, 1, Point3d{}, Point3d{1, 1, 1}, count), std::invalid_argument);
        EXPECT_EQ(result, before);
    }
}

TEST(CatenaryResult, MakeSampleStatus)
{
    CatenaryCalculatorStatus status;
    // Old values in fields that the sample does not fill must be cleared, as the checks on the
    // second text and integer 1 show.
    status.second_text = "gone";
    status.integer1 = 3;
    MakeSampleStatus(status, false);
    EXPECT_EQ(status.state, 2);
    EXPECT_EQ(status.real_value, 0.1);
    EXPECT_EQ(status.error_code, 12);
    EXPECT_EQ(status.error_text, "Terrible Errror old boy");
    // Only validity is checked, so the test does not depend on which time the sample gets.
    EXPECT_TRUE(status.time.IsValid());
    EXPECT_EQ(status.second_text, "");
    EXPECT_EQ(status.integer1, 0);

    // Reuses the status with error 12, so success has to reset both the code and its text.
    MakeSampleStatus(status, true);
    EXPECT_EQ(status.error_code, 0);
    EXPECT_EQ(status.error_text, "");
}
