/*
 * Checks the defaults by observation type and the conversion of observation and node records
 * between units. Tests make a zeroed record of fixed size, fill in the fields that matter at their
 * byte offsets, and compare the result with factors worked out in the test. A velocity or scale of
 * 0 means not set, so a default takes its place. Conversions write to a separate copy, while
 * completing defaults and upgrading a node change the record itself.
 */
#include "projdb/observation_type_defaults.h"

#include "platform/units/units.h"
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <array>

namespace observation_type_defaults_test {

namespace rb = Vyk::RecordBytes;

// ControlUnitDLL is called before and after every test, so it also follows NodeUnits, which
// selects another survey unit for the process.
class ObservationDefaultsTest : public ::testing::Test
{
protected:
    void SetUp() override { ControlUnitDLL(); }
    void TearDown() override { ControlUnitDLL(); }
};

TEST_F(ObservationDefaultsTest, Tables)
{
    // Invalid types do not share one answer: -1 gives 999 here while 115 gives 1, but both have a
    // time-out of 10.
    EXPECT_EQ(GetDefaultStdDev(-1), 999.0f);
    EXPECT_EQ(GetDefaultStdDev(115), 1.0f);
    EXPECT_EQ(GetDefaultStdDev(14), 1.0f);
    EXPECT_EQ(GetDefaultStdDev(0), 0.0f);
    EXPECT_EQ(GetDefaultStdDev(1), 0.1f);
    EXPECT_EQ(GetDefaultStdDev(60), 2.0f);
    EXPECT_EQ(GetDefaultObservationTimeout(39), 0);
    EXPECT_EQ(GetDefaultObservationTimeout(40), 5);
    EXPECT_EQ(GetDefaultObservationTimeout(59), 60);
    EXPECT_EQ(GetDefaultObservationTimeout(-1), 10);
    EXPECT_EQ(GetDefaultObservationTimeout(115), 10);
    EXPECT_EQ(GetDefaultSecondTimeout(59), 0);
    EXPECT_EQ(GetObservationUnitType(56), 20);
    EXPECT_EQ(GetObservationUnitType(91), 27);
    // A result of -1 means that the type has no unit, so it must not be used as an index.
    EXPECT_EQ(GetObservationUnitType(89), -1);
    EXPECT_EQ(GetObservationUnitType(-1), -1);
}

TEST_F(ObservationDefaultsTest, StdDevInUnits)
{
    // A range of 0.1 m becomes a time by dividing by the sound velocity. The velocity 0.0 stands
    // for 1485 m/s, giving about 0.0000673 s, or 0.0673 in unit 9, which is milliseconds.
    EXPECT_FLOAT_EQ(GetDefaultStdDevInUnit(1, 8, 0.0), static_cast<float>(0.1f / 1485.0));
    EXPECT_FLOAT_EQ(GetDefaultStdDevInUnit(1, 9, 0.0), static_cast<float>(0.1f / 1485.0 * 1000.0));
    // An angle cannot be expressed as a time, so its default of 0.5 is returned unconverted.
    EXPECT_EQ(GetDefaultStdDevInUnit(11, 8, 0.0), 0.5f);
    EXPECT_FLOAT_EQ(GetDefaultStdDevInUnit(1, 8, 1500.0), static_cast<float>(0.1f / 1500.0));
    EXPECT_FLOAT_EQ(GetDefaultStdDevInUnit(1, 1, 0.0), 0.1f / 0.3048f);
    EXPECT_FLOAT_EQ(GetDefaultStdDevInUnit(11, 6, 0.0), 30.0f);
    EXPECT_FLOAT_EQ(GetDefaultStdDevInUnit(91, 30, 0.0), 1000.0f);
}

std::array<std::uint8_t, 240> MakeObservation(int type, int unit)
{
    std::array<std::uint8_t, 240> record{};
    rb::WriteInt32(rb::Bytes(record), 84, type);
    rb::WriteInt32(rb::Bytes(record), 88, unit);
    // The 33 reappears at 96 once the defaults are completed, which shows that this field is
    // filled from the one at 76.
    rb::WriteInt32(rb::Bytes(record), 76, 33);
    return record;
}

TEST_F(ObservationDefaultsTest, CompleteDefaults)
{
    auto record = MakeObservation(1, 9);
    rb::WriteDouble(rb::Bytes(record), 120, 1500.0);
    EXPECT_TRUE(CompleteObservationDefaults(record.data(), false));
    // Without the fill flag the standard deviation remains 0, but the scale is still set: 1500 m/s
    // is 1.5 m per millisecond.
    EXPECT_EQ(rb::ReadFloat(rb::ConstBytes(record), 160), 0.0f);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(rb::ConstBytes(record), 144), 1.5);
    EXPECT_EQ(rb::ReadInt32(rb::ConstBytes(record), 96), 33);

    // With the fill flag a timed range takes 1485 m/s whatever its velocity.
    EXPECT_TRUE(CompleteObservationDefaults(record.data(), true));
    EXPECT_FLOAT_EQ(rb::ReadFloat(rb::ConstBytes(record), 160), static_cast<float>(0.1f / 1485.0 * 1000.0));
    EXPECT_FALSE(CompleteObservationDefaults(nullptr, true));

    // A scale already set stays.
    auto angle = MakeObservation(11, 4);
    rb::WriteDouble(rb::Bytes(angle), 144, 2.0);
    CompleteObservationDefaults(angle.data(), true);
    EXPECT_EQ(rb::ReadDouble(rb::ConstBytes(angle), 144), 2.0);
    // The default of 0.5 degrees is expressed in gon, 0.5 / 0.9 or about 0.556.
    EXPECT_FLOAT_EQ(rb::ReadFloat(rb::ConstBytes(angle), 160), 0.5f / 0.9f);
    // The scale of raw values is that of the unit, not the stored scale.
    EXPECT_DOUBLE_EQ(GetObservationScale(angle.data(), false, true), 0.9 * 0.017453292519943295);
}

TEST_F(ObservationDefaultsTest, ObservationUnitChange)
{
    auto record = MakeObservation(1, 0);
    const rb::Bytes bytes(record);
    rb::WriteDouble(bytes, 128, 1.0);
    rb::WriteDouble(bytes, 136, 2.0);
    rb::WriteDouble(bytes, 144, 1.0);
    rb::WriteDouble(bytes, 152, 3.0);
    rb::WriteFloat(bytes, 160, 0.5f);
    std::array<std::uint8_t, 240> copy{};
    CopyObservationDefWithUnit(copy.data(), record.data(), 1);
    const rb::ConstBytes out(copy);
    EXPECT_EQ(rb::ReadInt32(out, 88), 1);
    const double f = 1.0 / 0.3048;
    EXPECT_DOUBLE_EQ(rb::ReadDouble(out, 128), f);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(out, 136), 2.0 * f);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(out, 144), f);
    // The quadratic term takes the factor squared, 3.0 * 3.28084 * 3.28084 or about 32.29; the
    // other fields take it once.
    EXPECT_DOUBLE_EQ(rb::ReadDouble(out, 152), 3.0 * f * f);
    EXPECT_FLOAT_EQ(rb::ReadFloat(out, 160), static_cast<float>(0.5 * f));

    // PPS time tags keep their unit.
    auto pps = MakeObservation(110, 8);
    std::array<std::uint8_t, 240> ppsCopy{};
    CopyObservationDefWithUnit(ppsCopy.data(), pps.data(), 9);
    // The whole record is compared, so the unit at 88 must still be 8 although 9 was asked for.
    EXPECT_EQ(ppsCopy, pps);
}

// The byte at 73 tells whether the unit fields at 74 and 75 are filled in. Three coordinates
// follow from 88 and three floats from 112.
std::array<std::uint8_t, 128> MakeNode(std::uint8_t present, std::uint8_t unit, std::uint8_t projected)
{
    std::array<std::uint8_t, 128> node{};
    const rb::Bytes bytes(node);
    rb::WriteUInt8(bytes, 73, present);
    rb::WriteUInt8(bytes, 74, unit);
    rb::WriteUInt8(bytes, 75, projected);
    rb::WriteDouble(bytes, 88, 10.0);
    rb::WriteDouble(bytes, 96, 20.0);
    rb::WriteDouble(bytes, 104, 30.0);
    for (int i = 0; i < 3; ++i)
        rb::WriteFloat(bytes, 112 + 4 * i, 1.0f);
    return node;
}

TEST_F(ObservationDefaultsTest, NodeUnits)
{
    auto geographic = MakeNode(1, 0, 0);
    std::array<std::uint8_t, 128> copy{};
    CopyNodeDefWithUnit(copy.data(), geographic.data(), 1);
    const rb::ConstBytes out(copy);
    const double f = 1.0 / 0.3048;
    EXPECT_EQ(rb::ReadUInt8(out, 74), 1);
    // Without the projected flag the first two coordinates are angles and keep their values. The
    // height and the float at 120 are lengths and are converted to feet.
    EXPECT_EQ(rb::ReadDouble(out, 88), 10.0);
    EXPECT_EQ(rb::ReadDouble(out, 96), 20.0);
    EXPECT_DOUBLE_EQ(rb::ReadDouble(out, 104), 30.0 * f);
    EXPECT_FLOAT_EQ(rb::ReadFloat(out, 120), static_cast<float>(f));

    auto projected = MakeNode(1, 0, 1);
    CopyNodeDefWithUnit(copy.data(), projected.data(), 1);
    // The view still refers to copy, which the second call has overwritten, so it now shows the
    // projected node, whose first coordinate is a length.
    EXPECT_DOUBLE_EQ(rb::ReadDouble(out, 88), 10.0 * f);

    auto upgraded = MakeNode(1, 0, 0);
    const auto before = upgraded;
    EXPECT_TRUE(UpgradeNodeUnitFields(upgraded.data()));
    EXPECT_EQ(upgraded, before);
    // A node without unit fields gets unit 25, the survey unit, and 2 as its flag. One that has
    // them is left untouched, so a repeated upgrade changes nothing.
    auto old = MakeNode(0, 0, 0);
    EXPECT_TRUE(UpgradeNodeUnitFields(old.data()));
    EXPECT_EQ(old[73], 1);
    EXPECT_EQ(old[74], 25);
    EXPECT_EQ(old[75], 2);
    EXPECT_FALSE(UpgradeNodeUnitFields(nullptr));

    // Positions in survey units: all three converted, whatever the flag.
    ASSERT_TRUE(SetUnit(Units::kFoot));
    double position[3];
    GetNodePositionInSurveyUnits(position, geographic.data());
    EXPECT_DOUBLE_EQ(position[0], 10.0 / 0.3048);
    EXPECT_DOUBLE_EQ(position[2], 30.0 / 0.3048);
    auto surveyUnits = MakeNode(1, 25, 0);
    GetNodePositionInUnit(position, surveyUnits.data(), 0, 5);
    // Angles and lengths have separate target units: 10 degrees become radians, and 30 feet become
    // 9.144 m. The feet come from SetUnit above, since unit 25 follows the survey unit.
    EXPECT_DOUBLE_EQ(position[0], 10.0 * 0.017453292519943295);
    EXPECT_DOUBLE_EQ(position[2], 30.0 * 0.3048);
}

} // namespace observation_type_defaults_test
