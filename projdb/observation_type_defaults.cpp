/*
 * Supplies default standard deviations, time-outs and units per observation type, and reads, fills
 * or converts the matching fields of raw observation and node records. The per-type functions are
 * range tables; DefaultStdDevIn turns a table value into a requested unit, and the record
 * functions work through bounded byte views at fixed offsets. CompleteObservationDefaults fills
 * gaps in place, while the two Copy functions copy first and then rescale the destination. The
 * node functions trust the stored unit byte, so UpgradeNodeUnitFields has to run before them on
 * records that lack it.
 */
#include "projdb/observation_type_defaults.h"

#include "platform/units/units.h"
#include "projdb/record_bytes.h"
#include "survey/navigation.h"

#include <cstring>
#include <initializer_list>

namespace obsdefault_detail {

namespace rb = Vyk::RecordBytes;

// Sizes and offsets repeat ObsDefLayout by hand where both name a field, so a change of the record
// layout has to be made in both places.
constexpr std::size_t kObsSize = 240;
constexpr std::size_t kNodeSize = 128;

// Observation definition fields.
constexpr int kFromNode = 76;
constexpr int kType = 84;
constexpr int kUnit = 88;
constexpr int kReferenceNode = 96;
// Same eight bytes as ObsDefLayout::kRatioValue; read here as the propagation velocity of a range
// timed in seconds or milliseconds.
constexpr int kVelocity = 120;
constexpr int kCorrection1 = 128;
constexpr int kCorrection2 = 136;
constexpr int kScale = 144;
constexpr int kQuadratic = 152;
constexpr int kStdDev = 160;
// Node definition fields.
constexpr int kUnitFieldsPresent = 73;
constexpr int kNodeUnit = 74;
constexpr int kProjected = 75;
// Three consecutive doubles, at 88, 96 and 104; the three floats that follow start at 112.
constexpr int kPosition = 88;
constexpr int kFloats = 112;

constexpr int kRange = 1;
constexpr UnitType kSeconds = 8;
constexpr UnitType kMilliseconds = 9;
constexpr UnitType kSurveyUnit = 25;

// Both ends are inclusive, so a single type is written with the same number twice.
struct TypeRange
{
    int first;
    int last;
};

bool InRanges(int type, std::initializer_list<TypeRange> ranges)
{
    for (const TypeRange& range : ranges)
        if (type >= range.first && type <= range.last)
            return true;
    return false;
}

// The view covers the full record size whatever the pointer refers to, so the caller must pass a
// non-null block of at least 240 bytes. The node versions need 128.
rb::Bytes ObsBytes(std::uint8_t* record)
{
    return rb::Bytes(record, kObsSize);
}
rb::ConstBytes ObsBytes(const std::uint8_t* record)
{
    return rb::ConstBytes(record, kObsSize);
}
rb::Bytes NodeBytes(std::uint8_t* record)
{
    return rb::Bytes(record, kNodeSize);
}
rb::ConstBytes NodeBytes(const std::uint8_t* record)
{
    return rb::ConstBytes(record, kNodeSize);
}

// Steps shared by GetDefaultStdDevInUnit and CompleteObservationDefaults:
// the default of a type expressed in a unit type; `metresPerSecond` is the
// propagation velocity of ranges timed in seconds.
float DefaultStdDevIn(int type, UnitType unit, double metresPerSecond)
{
    // The table value counts as being in base unit 0, 3 or 27, depending on the group the target
    // unit falls in. The base units themselves match no group and fall through to the plain value.
    const float d = GetDefaultStdDev(type);
    // Multiplies by the factor of the base and divides by that of the target: with factors 1 and
    // 0.001, a default of 0.1 becomes 100.
    auto ratio = [d](UnitType base, UnitType target) {
        return d * static_cast<float>(GetUnitTypeFactor(base)) / static_cast<float>(GetUnitTypeFactor(target));
    };
    if (unit == 1 || (unit >= 19 && unit <= 25) || unit == 31)
        return ratio(0, unit);
    if ((unit >= 4 && unit <= 7) || unit == 12 || unit == 17 || unit == 18)
        return ratio(3, unit);
    if (unit >= 28 && unit <= 30)
        return ratio(27, unit);
    // Only type 1 can trade a distance for a travel time; other types keep the table value in
    // units outside the groups above.
    if (type != kRange)
        return d;
    // Distance over velocity gives time. For type 1 the default is 0.1, so at 1500 metres per
    // second this is about 0.000067 s, or 0.067 in the milliseconds branch below.
    if (unit == kSeconds)
        return static_cast<float>(d / metresPerSecond);
    if (unit == kMilliseconds)
        return static_cast<float>(d / metresPerSecond * 1000.0);
    return d;
}

// Marks the records whose scale also needs the velocity, because their raw value is a time that
// has to become a distance.
bool IsTimedRange(int type, UnitType unit)
{
    return type == kRange && (unit == kSeconds || unit == kMilliseconds);
}

} // namespace obsdefault_detail

// Looks the type up in groups that do not overlap, so the order of the tests does not affect the
// result. Type -1 has its own value, 999, and does not reach the final fallback of 1.
float GetDefaultStdDev(int type)
{
    using obsdefault_detail::InRanges;
    if (type == -1)
        return 999.0f;
    // These types have a default of zero, so filling their standard deviation in
    // CompleteObservationDefaults still leaves zero.
    if (InRanges(type, {{0, 0},
                        {34, 36},
                        {41, 42},
                        {53, 53},
                        {55, 55},
                        {72, 72},
                        {75, 76},
                        {78, 79},
                        {84, 85},
                        {89, 90},
                        {96, 96},
                        {98, 98},
                        {112, 112},
                        {114, 114}}))
        return 0.0f;
    if (InRanges(type, {{80, 80}, {99, 101}, {105, 107}, {110, 111}}))
        return 0.001f;
    if (InRanges(type, {{37, 39}, {58, 58}, {91, 91}}))
        return 0.01f;
    if (type == 82)
        return 0.02f;
    if (InRanges(type, {{46, 49}, {54, 54}, {64, 65}, {71, 71}, {81, 81}, {83, 83}}))
        return 0.05f;
    if (InRanges(type, {{1, 1},
                        {8, 9},
                        {40, 40},
                        {50, 52},
                        {56, 56},
                        {59, 59},
                        {62, 62},
                        {66, 67},
                        {73, 74},
                        {77, 77},
                        {88, 88},
                        {92, 94},
                        {102, 104},
                        {108, 109},
                        {113, 113}}))
        return 0.1f;
    if (InRanges(type, {{10, 13}, {30, 31}, {68, 69}, {95, 95}}))
        return 0.5f;
    if (InRanges(type, {{20, 21}, {33, 33}}))
        return 0.7f;
    if (type == 60)
        return 2.0f;
    // 2-7, 14-19, 22-29, 32, 43-45, 57, 61, 63, 70, 86, 87, 97 and unknown types.
    return 1.0f;
}

float GetDefaultStdDevInUnit(int type, UnitType unit, double velocity)
{
    // A velocity of exactly 0 selects the default sound velocity; any other value is taken in
    // survey units and converted, since DefaultStdDevIn divides metres by it.
    const double metresPerSecond = velocity == 0.0 ? kDefaultSoundVelocity : UnitsToMeters(velocity);
    return obsdefault_detail::DefaultStdDevIn(type, unit, metresPerSecond);
}

int GetDefaultObservationTimeout(int type)
{
    using obsdefault_detail::InRanges;
    // Types outside 0 to 114 get 10, whereas a valid type missing from the tables below, such as 0
    // or 34, ends at 0.
    if (type < 0 || type > 114)
        return 10;
    if (InRanges(type, {{1, 1},
                        {8, 13},
                        {20, 23},
                        {30, 32},
                        {40, 40},
                        {49, 49},
                        {51, 52},
                        {56, 56},
                        {66, 72},
                        {77, 77},
                        {81, 81},
                        {88, 88},
                        {91, 95}}))
        return 5;
    if (InRanges(type, {{2, 7}, {14, 19}, {24, 29}, {33, 33}, {43, 45}, {60, 61}, {97, 97}}))
        return 10;
    if (InRanges(type, {{46, 48}, {99, 109}}))
        return 1;
    if (InRanges(type, {{59, 59}, {78, 79}}))
        return 60;
    return 0;
}

int GetDefaultSecondTimeout(int)
{
    return 0;
}

// Gives the unit type an observation type is measured in by default, or -1 for types listed in no
// group, such as 0 or 35. The groups do not overlap.
UnitType GetObservationUnitType(int type)
{
    using obsdefault_detail::InRanges;
    if (InRanges(type, {{1, 1},
                        {6, 7},
                        {20, 21},
                        {32, 33},
                        {37, 40},
                        {43, 45},
                        {48, 48},
                        {50, 52},
                        {54, 54},
                        {59, 60},
                        {62, 62},
                        {64, 66},
                        {68, 69},
                        {71, 71},
                        {73, 74},
                        {88, 88},
                        {97, 97}}))
        return 0;
    if (InRanges(type, {{8, 13}, {30, 31}, {46, 47}, {49, 49}, {57, 57}, {92, 94}}))
        return 3;
    if (InRanges(type, {{3, 5}, {34, 34}, {36, 36}, {58, 58}}))
        return 8;
    if (type == 2 || type == 22)
        return 10;
    if (type == 23)
        return 11;
    if (type == 70)
        return 12;
    if (type == 82)
        return 13;
    if (type == 86)
        return 14;
    if (type == 87)
        return 15;
    if (InRanges(type, {{95, 95}, {105, 107}}))
        return 18;
    if (InRanges(type, {{56, 56}, {67, 67}, {77, 77}, {81, 81}, {83, 83}, {102, 104}, {108, 109}, {113, 113}}))
        return 20;
    if (type == 61 || type == 80)
        return 26;
    if (type == 91)
        return 27;
    if (InRanges(type, {{99, 101}}))
        return 31;
    return -1;
}

// Fills only fields that are still unset, so values already present survive and a repeated call is
// harmless. Returns false only for a null record.
bool CompleteObservationDefaults(std::uint8_t* obs, bool fillStdDev)
{
    namespace d = obsdefault_detail;
    namespace rb = Vyk::RecordBytes;
    if (obs == nullptr)
        return false;
    const auto bytes = d::ObsBytes(obs);
    const int type = rb::ReadInt32(bytes, d::kType);
    const UnitType unit = rb::ReadInt32(bytes, d::kUnit);
    // Zero or a negative value counts as unset. The default sound velocity is used here, not the
    // velocity held in the record.
    if (fillStdDev && rb::ReadFloat(bytes, d::kStdDev) <= 0.0f)
        rb::WriteFloat(bytes, d::kStdDev, d::DefaultStdDevIn(type, unit, kDefaultSoundVelocity));
    // A scale of 0 means none was stored. For a timed range with velocity 0 the product is 0
    // again, so a later call, once the velocity is known, computes it afresh.
    if (rb::ReadDouble(bytes, d::kScale) == 0.0) {
        double scale = GetUnitTypeFactor(unit);
        if (d::IsTimedRange(type, unit))
            scale *= rb::ReadDouble(bytes, d::kVelocity);
        rb::WriteDouble(bytes, d::kScale, scale);
    }
    // Node id 0 stands for no reference node; the from node then takes that role.
    if (rb::ReadInt32(bytes, d::kReferenceNode) == 0)
        rb::WriteInt32(bytes, d::kReferenceNode, rb::ReadInt32(bytes, d::kFromNode));
    return true;
}

// Derives the factor from the unit, and the velocity for timed ranges; the scale stored at offset
// 144 is not consulted. A null record gives 0.
double GetObservationScale(const std::uint8_t* obs, bool toMetres, bool toRadians)
{
    namespace d = obsdefault_detail;
    namespace rb = Vyk::RecordBytes;
    if (obs == nullptr)
        return 0.0;
    const auto bytes = d::ObsBytes(obs);
    const int type = rb::ReadInt32(bytes, d::kType);
    const UnitType unit = rb::ReadInt32(bytes, d::kUnit);
    double scale = GetUnitTypeFactor(unit);
    if (d::IsTimedRange(type, unit))
        scale *= rb::ReadDouble(bytes, d::kVelocity);
    // Length units and the angle units tested below are disjoint, so with both flags set at most
    // one conversion applies.
    if (toMetres && (unit == 0 || unit == 1 || (unit >= 19 && unit <= 25) || unit == 31))
        scale = UnitsToMeters(1.0) * scale;
    if (toRadians && unit >= 3 && unit <= 7)
        return scale * kDegToRad;
    return scale;
}

// Copies the record and re-expresses it in the given unit, returning the destination. A null
// argument leaves everything untouched, and passing the same pointer twice converts in place.
std::uint8_t* CopyObservationDefWithUnit(std::uint8_t* destination, const std::uint8_t* source, UnitType unit)
{
    namespace d = obsdefault_detail;
    namespace rb = Vyk::RecordBytes;
    if (destination == nullptr || source == nullptr)
        return destination;
    if (destination != source)
        std::memmove(destination, source, d::kObsSize);
    // From here only the destination is read, which is what lets overlapping or identical buffers
    // work.
    const auto bytes = d::ObsBytes(destination);
    const int type = rb::ReadInt32(bytes, d::kType);
    const UnitType oldUnit = rb::ReadInt32(bytes, d::kUnit);
    // Types 89 and 110 keep their own unit whatever the caller asks for.
    if (type == 89 || type == 110 || unit == oldUnit)
        return destination;
    rb::WriteInt32(bytes, d::kUnit, unit);
    // The size of one old unit in the new one. With f = 1000, an offset of 1.5 becomes 1500, and
    // the quadratic term, which takes f twice, goes from 0.002 to 2000.
    const double f = ConvertUnitType(1.0, oldUnit, unit);
    for (int offset : {d::kScale, d::kCorrection1, d::kCorrection2})
        rb::WriteDouble(bytes, offset, rb::ReadDouble(bytes, offset) * f);
    rb::WriteFloat(bytes, d::kStdDev, static_cast<float>(rb::ReadFloat(bytes, d::kStdDev) * f));
    rb::WriteDouble(bytes, d::kQuadratic, rb::ReadDouble(bytes, d::kQuadratic) * f * f);
    return destination;
}

// Brings a node record without unit fields up to the current form, once: a non-zero byte 73 means
// bytes 74 and 75 are already valid and must not be overwritten.
bool UpgradeNodeUnitFields(std::uint8_t* node)
{
    namespace d = obsdefault_detail;
    namespace rb = Vyk::RecordBytes;
    if (node == nullptr)
        return false;
    const auto bytes = d::NodeBytes(node);
    if (rb::ReadUInt8(bytes, d::kUnitFieldsPresent) != 0)
        return true;
    rb::WriteUInt8(bytes, d::kUnitFieldsPresent, 1);
    rb::WriteUInt8(bytes, d::kNodeUnit, static_cast<std::uint8_t>(d::kSurveyUnit));
    // Any non-zero value counts as projected in the functions below, so all three coordinates of
    // an upgraded node are converted.
    rb::WriteUInt8(bytes, d::kProjected, 2);
    return true;
}

std::uint8_t* CopyNodeDefWithUnit(std::uint8_t* destination, const std::uint8_t* source, UnitType unit)
{
    namespace d = obsdefault_detail;
    namespace rb = Vyk::RecordBytes;
    if (destination == nullptr || source == nullptr)
        return destination;
    if (destination != source)
        std::memmove(destination, source, d::kNodeSize);
    const auto bytes = d::NodeBytes(destination);
    const UnitType oldUnit = rb::ReadUInt8(bytes, d::kNodeUnit);
    if (unit == oldUnit)
        return destination;
    // The unit type is stored in one byte.
    rb::WriteUInt8(bytes, d::kNodeUnit, static_cast<std::uint8_t>(unit));
    const double f = ConvertUnitType(1.0, oldUnit, unit);
    const bool projected = rb::ReadUInt8(bytes, d::kProjected) != 0;
    // Without projection the first two coordinates are not lengths and stay as stored; only the
    // third, at offset 104, is scaled.
    for (int i = projected ? 0 : 2; i < 3; ++i) {
        const int offset = d::kPosition + 8 * i;
        rb::WriteDouble(bytes, offset, rb::ReadDouble(bytes, offset) * f);
    }
    const float ff = static_cast<float>(f);
    for (int i = 0; i < 3; ++i) {
        const int offset = d::kFloats + 4 * i;
        rb::WriteFloat(bytes, offset, rb::ReadFloat(bytes, offset) * ff);
    }
    return destination;
}

namespace obsdefault_detail {

// The caller's array must hold three doubles.
void ReadPosition(double* out, rb::ConstBytes node)
{
    for (int i = 0; i < 3; ++i)
        out[i] = rb::ReadDouble(node, kPosition + 8 * i);
}

} // namespace obsdefault_detail

void GetNodePositionInSurveyUnits(double* out, const std::uint8_t* node)
{
    namespace d = obsdefault_detail;
    // A null argument returns without writing, so the caller's array keeps its former contents.
    if (out == nullptr || node == nullptr)
        return;
    const auto bytes = d::NodeBytes(node);
    d::ReadPosition(out, bytes);
    const UnitType unit = Vyk::RecordBytes::ReadUInt8(bytes, d::kNodeUnit);
    if (unit != d::kSurveyUnit)
        ConvertPointUnitType(out, unit, d::kSurveyUnit, -1);
}

void GetNodePositionInUnit(double* out, const std::uint8_t* node, UnitType unit, UnitType angleType)
{
    namespace d = obsdefault_detail;
    if (out == nullptr || node == nullptr)
        return;
    const auto bytes = d::NodeBytes(node);
    d::ReadPosition(out, bytes);
    const UnitType nodeUnit = Vyk::RecordBytes::ReadUInt8(bytes, d::kNodeUnit);
    // When the units are equal the stored values come back unchanged and angleType has no effect.
    // Otherwise the projected flag tells the conversion how to treat the coordinates.
    if (unit != nodeUnit)
        ConvertPositionUnits(out, Vyk::RecordBytes::ReadUInt8(bytes, d::kProjected) != 0, nodeUnit, unit, angleType,
                             -1);
}
