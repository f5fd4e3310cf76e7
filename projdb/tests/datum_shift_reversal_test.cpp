/*
 * Checks that reversing a datum shift rewrites its byte records in place as the inverse shift,
 * with the source and target datums swapped. MakeShift and MakeCompanion fill zeroed records at
 * the library's offsets, the function under test changes them, and T, R, S and Total read the
 * result back. For a record on its own, methods 1 and 2 negate, -1 uses small angles, and 0 and 7
 * apply the full formula. Later tests add the companion's modes, a second record, rounding to zero
 * and refused input. No state is shared between tests.
 */
#include "projdb/datum_shift_reversal.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace datum_shift_reversal_test {

namespace rb = Vyk::RecordBytes;

// Designated initialisers must name the fields in this order, so moving a field breaks the calls
// below. Whatever a test leaves out keeps its default: datums 1 to 2, method 1, no shift.
struct Shift
{
    int source = 1;
    int target = 2;
    int signConvention = 0;
    int rotationUnit = 0; // arc-seconds
    int method = 1;
    std::array<double, 3> t{};
    std::array<double, 3> r{};
    double scale = 0.0;
};

std::vector<std::uint8_t> MakeShift(const Shift& s)
{
    std::vector<std::uint8_t> record(kShiftRecordSize, 0);
    rb::WriteInt32(record, kShiftSourceDatumOffset, s.source);
    rb::WriteInt32(record, kShiftTargetDatumOffset, s.target);
    rb::WriteInt32(record, kShiftSignConventionOffset, s.signConvention);
    rb::WriteInt32(record, kShiftRotationUnitOffset, s.rotationUnit);
    // 77 and 78 go to places the reversal must leave alone. The first test reads them back to show
    // that the swap and the negation do not disturb their neighbours.
    rb::WriteInt32(record, 16, 77); // carried fields
    rb::WriteInt32(record, 28, 78);
    rb::WriteInt32(record, kShiftMethodOffset, s.method);
    for (int i = 0; i < 3; ++i) {
        // Each vector is three consecutive 8-byte doubles, so component 2 starts 16 bytes past the
        // offset. T and R read with the same stride and must change together with this.
        rb::WriteDouble(record, kShiftTranslationOffset + 8 * i, s.t[i]);
        rb::WriteDouble(record, kShiftRotationOffset + 8 * i, s.r[i]);
    }
    rb::WriteDouble(record, kShiftScaleOffset, s.scale);
    return record;
}

// The datum defaults repeat those of Shift, so a companion fits a default shift. The mode decides
// what happens to the totals: 0 clears them, 1 adds the translation as it was before the reversal,
// 2 leaves them.
std::vector<std::uint8_t> MakeCompanion(int mode, std::array<double, 3> totals, int source = 1, int target = 2)
{
    std::vector<std::uint8_t> record(kShiftCompanionSize, 0);
    rb::WriteInt32(record, kCompanionSourceDatumOffset, source);
    rb::WriteInt32(record, kCompanionTargetDatumOffset, target);
    rb::WriteInt32(record, kCompanionModeOffset, mode);
    for (int i = 0; i < 3; ++i)
        rb::WriteDouble(record, kCompanionTotalOffset + 8 * i, totals[i]);
    return record;
}

double T(const std::vector<std::uint8_t>& r, int i)
{
    return rb::ReadDouble(r, kShiftTranslationOffset + 8 * i);
}
double R(const std::vector<std::uint8_t>& r, int i)
{
    return rb::ReadDouble(r, kShiftRotationOffset + 8 * i);
}
double S(const std::vector<std::uint8_t>& r)
{
    return rb::ReadDouble(r, kShiftScaleOffset);
}
double Total(const std::vector<std::uint8_t>& k, int i)
{
    return rb::ReadDouble(k, kCompanionTotalOffset + 8 * i);
}

TEST(DatumShiftReversal, TranslationOnlyWithCompanionModeZero)
{
    auto a = MakeShift({.method = 1, .t = {1, 2, 3}, .r = {0.5, -0.25, 1}, .scale = 4});
    auto k = MakeCompanion(0, {5, 6, 7});
    std::array<std::int32_t, 2> pair{};
    ASSERT_TRUE(ReverseDatumTransformation(a, k, {}, pair.data()));

    EXPECT_EQ(T(a, 0), -1);
    EXPECT_EQ(T(a, 1), -2);
    EXPECT_EQ(T(a, 2), -3);
    EXPECT_EQ(S(a), -4);
    // Rotations are negated here too, but they are not mixed into the translation, which stays an
    // exact negation.
    EXPECT_EQ(R(a, 0), -0.5);
    EXPECT_EQ(R(a, 1), 0.25);
    EXPECT_EQ(R(a, 2), -1);
    EXPECT_EQ(rb::ReadInt32(a, kShiftSourceDatumOffset), 2);
    EXPECT_EQ(rb::ReadInt32(a, kShiftTargetDatumOffset), 1);
    EXPECT_EQ(rb::ReadInt32(a, 16), 77);
    EXPECT_EQ(rb::ReadInt32(a, 28), 78);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Total(k, i), 0);
    EXPECT_EQ(rb::ReadInt32(k, kCompanionSourceDatumOffset), 2);
    EXPECT_EQ(rb::ReadInt32(k, kCompanionTargetDatumOffset), 1);
    EXPECT_EQ(pair, (std::array<std::int32_t, 2>{2, 1}));
}

TEST(DatumShiftReversal, RotationBranchesWithZeroRotations)
{
    auto small = MakeShift({.method = -1, .t = {1, 2, 3}});
    ASSERT_TRUE(ReverseDatumTransformation(small, {}, {}, nullptr));
    EXPECT_EQ(T(small, 0), -1);
    EXPECT_EQ(T(small, 1), -2);
    EXPECT_EQ(T(small, 2), -3);
    EXPECT_EQ(S(small), 0);

    const double s = 2.0;
    // Scale is in parts per million, and a factor is undone by its reciprocal, not by changing the
    // sign. For s = 2, k is about 0.999998000004, so 100 becomes about -99.9998 and the stored
    // scale about -1.999996 instead of -2.
    const double k = 1.0 / (1.0 + s * 1e-6);
    auto full = MakeShift({.method = 7, .t = {100, 200, 300}, .scale = s});
    ASSERT_TRUE(ReverseDatumTransformation(full, {}, {}, nullptr));
    EXPECT_DOUBLE_EQ(T(full, 0), -k * 100);
    EXPECT_DOUBLE_EQ(T(full, 1), -k * 200);
    EXPECT_DOUBLE_EQ(T(full, 2), -k * 300);
    EXPECT_DOUBLE_EQ(S(full), (k - 1) * 1e6);
}

// Small-angle branch, worked by hand: X = 100, rZ = 10 microradians, k = 1:
// new X = -100, new Y = rZ * X = 1e-3 (sign convention 1 flips rZ).
TEST(DatumShiftReversal, SmallAngleRotations)
{
    struct Case
    {
        int signConvention;
        double y;
    };
    for (const Case c : {Case{0, 1e-3}, Case{1, -1e-3}}) {
        // Rotation unit 1 makes the stored 10 mean 1e-5 rad, hence 100 * 1e-5 = 1e-3. In the
        // default unit the same 10 would be arc-seconds and give about 4.85e-3.
        auto a = MakeShift(
            {.signConvention = c.signConvention, .rotationUnit = 1, .method = -1, .t = {100, 0, 0}, .r = {0, 0, 10}});
        ASSERT_TRUE(ReverseDatumTransformation(a, {}, {}, nullptr));
        EXPECT_DOUBLE_EQ(T(a, 0), -100);
        EXPECT_NEAR(T(a, 1), c.y, 1e-15);
        EXPECT_EQ(T(a, 2), 0);
        EXPECT_EQ(R(a, 2), -10); // stored unit kept
    }
}

// Reversing twice comes back to the start within the second-order terms of
// rotations of a few arc-seconds.
TEST(DatumShiftReversal, FullRotationRoundTrip)
{
    const Shift original{.method = 0, .t = {-87.0, -98.0, -121.0}, .r = {1.2, -0.8, 2.5}, .scale = 3.5};
    auto a = MakeShift(original);
    ASSERT_TRUE(ReverseDatumTransformation(a, {}, {}, nullptr));
    ASSERT_TRUE(ReverseDatumTransformation(a, {}, {}, nullptr));
    for (int i = 0; i < 3; ++i) {
        // What is left over is about the angle squared times the length: 2.5 arc-seconds are
        // 1.2e-5 rad, which gives roughly 2e-8 for a translation of 121, well under the tolerance.
        EXPECT_NEAR(T(a, i), original.t[i], 1e-6);
        EXPECT_DOUBLE_EQ(R(a, i), original.r[i]);
    }
    EXPECT_NEAR(S(a), original.scale, 1e-9);
    EXPECT_EQ(rb::ReadInt32(a, kShiftSourceDatumOffset), 1);
}

TEST(DatumShiftReversal, CompanionModes)
{
    auto a = MakeShift({.method = 7, .t = {1, 2, 3}, .r = {1, 0, 0}, .scale = 4});
    auto b = MakeShift({.source = 8, .target = 9, .method = -1, .t = {4, 5, 6}, .scale = 1});
    auto k = MakeCompanion(1, {10, 0, 0});
    // In mode 1 the record is plainly negated although its method is 7: the scale becomes exactly
    // -4, where the full formula would give about -3.999984. The total takes the translation from
    // before the negation, 10 + 1 = 11.
    ASSERT_TRUE(ReverseDatumTransformation(a, k, b, nullptr));
    EXPECT_EQ(Total(k, 0), 11);
    EXPECT_EQ(Total(k, 1), 2);
    EXPECT_EQ(Total(k, 2), 3);
    EXPECT_EQ(T(a, 0), -1);
    EXPECT_EQ(S(a), -4);
    EXPECT_EQ(T(b, 2), -6);
    EXPECT_EQ(S(b), -1);
    // B takes A's swapped pair, not its own.
    EXPECT_EQ(rb::ReadInt32(b, kShiftSourceDatumOffset), 2);
    EXPECT_EQ(rb::ReadInt32(b, kShiftTargetDatumOffset), 1);

    auto a2 = MakeShift({.method = 1, .t = {1, 2, 3}, .r = {1, 2, 3}, .scale = 4});
    auto k2 = MakeCompanion(2, {10, 0, 0});
    ASSERT_TRUE(ReverseDatumTransformation(a2, k2, {}, nullptr));
    // Mode 2 keeps translation, scale and totals and turns only the rotations round, yet the
    // datums are still swapped in both records.
    EXPECT_EQ(T(a2, 0), 1);
    EXPECT_EQ(S(a2), 4);
    EXPECT_EQ(R(a2, 1), -2);
    EXPECT_EQ(Total(k2, 0), 10);
    EXPECT_EQ(rb::ReadInt32(a2, kShiftSourceDatumOffset), 2);
    EXPECT_EQ(rb::ReadInt32(k2, kCompanionSourceDatumOffset), 2);
}

TEST(DatumShiftReversal, SecondRecordFollowsTheFirstRecordsMethod)
{
    // A translation-only: B negated whatever its own method.
    auto a = MakeShift({.method = 2, .t = {1, 1, 1}});
    auto b = MakeShift({.method = 7, .t = {100, 0, 0}, .scale = 2});
    ASSERT_TRUE(ReverseDatumTransformation(a, {}, b, nullptr));
    EXPECT_EQ(T(b, 0), -100);
    EXPECT_EQ(S(b), -2);

    // A with rotations: B by its own (full) method.
    auto a2 = MakeShift({.method = -1, .t = {1, 1, 1}});
    auto b2 = MakeShift({.method = 7, .t = {100, 0, 0}, .scale = 2});
    ASSERT_TRUE(ReverseDatumTransformation(a2, {}, b2, nullptr));
    const double k = 1.0 / (1.0 + 2e-6);
    EXPECT_DOUBLE_EQ(T(b2, 0), -k * 100);
    EXPECT_DOUBLE_EQ(S(b2), (k - 1) * 1e6);
}

TEST(DatumShiftReversal, RoundingNoiseBecomesZero)
{
    // The values lie on either side of the limits: a translation of 5e-7 vanishes and 2e-6 stays,
    // while for rotations 5e-10 vanishes and 2e-9 stays.
    auto a = MakeShift({.method = 1, .t = {5e-7, -5e-7, 2e-6}, .r = {5e-10, 2e-9, 0}, .scale = 5e-10});
    auto k = MakeCompanion(1, {-5e-7, 0, 0});
    ASSERT_TRUE(ReverseDatumTransformation(a, k, {}, nullptr));
    EXPECT_EQ(T(a, 0), 0);
    EXPECT_EQ(T(a, 1), 0);
    EXPECT_EQ(T(a, 2), -2e-6);
    EXPECT_EQ(R(a, 0), 0);
    EXPECT_EQ(R(a, 1), -2e-9);
    EXPECT_EQ(S(a), 0);
    EXPECT_EQ(Total(k, 0), 0); // -5e-7 + 5e-7
}

TEST(DatumShiftReversal, MissingAndShortRecords)
{
    std::array<std::int32_t, 2> pair{7, 7};
    // An empty first record is refused without writing the pair, so the caller's 7, 7 survive.
    EXPECT_FALSE(ReverseDatumTransformation({}, {}, {}, pair.data()));
    EXPECT_EQ(pair, (std::array<std::int32_t, 2>{7, 7}));

    auto a = MakeShift({.t = {1, 2, 3}});
    const auto before = a;
    std::vector<std::uint8_t> shortCompanion(kShiftCompanionSize - 1, 0);
    // An empty companion or second record simply means there is none, but a short one fails the
    // whole call. Sizes have to be checked before the first write, because the intact record must
    // still equal its copy afterwards.
    EXPECT_FALSE(ReverseDatumTransformation(a, shortCompanion, {}, nullptr));
    std::vector<std::uint8_t> shortShift(kShiftRecordSize - 8, 0);
    EXPECT_FALSE(ReverseDatumTransformation(a, {}, shortShift, nullptr));
    EXPECT_FALSE(ReverseDatumTransformation(shortShift, {}, {}, nullptr));
    EXPECT_EQ(a, before);

    // The single-record function behaves differently on failure: it sets the pair to 0, 0.
    EXPECT_FALSE(ReverseTransformationRecord({}, pair.data()));
    EXPECT_EQ(pair, (std::array<std::int32_t, 2>{0, 0}));
}

TEST(DatumShiftReversal, SingleRecord)
{
    auto r = MakeShift({.source = 3, .target = 1, .method = 1, .t = {1, 2, 3}, .r = {4, 5, 6}, .scale = 4});
    std::array<std::int32_t, 2> pair{};
    ASSERT_TRUE(ReverseTransformationRecord(r, pair.data()));
    EXPECT_EQ(T(r, 0), -1);
    EXPECT_EQ(T(r, 2), -3);
    EXPECT_EQ(S(r), -4);
    EXPECT_EQ(R(r, 2), -6);
    EXPECT_EQ(rb::ReadInt32(r, kShiftSourceDatumOffset), 1);
    EXPECT_EQ(rb::ReadInt32(r, kShiftTargetDatumOffset), 3);
    EXPECT_EQ(pair, (std::array<std::int32_t, 2>{1, 3}));

    // By its own method: the full-rotation branch.
    auto full = MakeShift({.method = 0, .t = {100, 0, 0}, .scale = 2});
    ASSERT_TRUE(ReverseTransformationRecord(full, nullptr));
    EXPECT_DOUBLE_EQ(T(full, 0), -100.0 / (1.0 + 2e-6));
}

} // namespace datum_shift_reversal_test
