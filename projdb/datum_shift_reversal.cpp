/*
 * Turns a stored datum shift round by rewriting its record in place. The parameters of both
 * records are read into ShiftValues before anything is written, so the formulas work on the
 * original numbers. The companion's mode then selects a true inversion, a plain negation with
 * running totals, or no change of translations and scale; in all cases the datum ids are then
 * swapped, the stored rotations negated and tiny values zeroed. The single-record entry takes the
 * same path, with its record in second place behind an empty first one.
 */
#include "projdb/datum_shift_reversal.h"

#include <array>
#include <cmath>

namespace datum_shift_reversal_detail {

namespace rb = Vyk::RecordBytes;

// Serves both conversions: ppm to a ratio and microradians to radians.
constexpr double kMicro = 1e-6;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Below these magnitudes a reversed value is rounding noise.
constexpr double kTranslationNoise = 1e-6;
constexpr double kRotationAndScaleNoise = 1e-9;

struct ShiftValues
{
    int method = 0;
    std::array<double, 3> t{}; // translations
    std::array<double, 3> r{}; // rotations in radians, sign convention applied
    double scale = 0.0;        // ppm
    // Undoes the scale factor: 10 ppm gives 1 / 1.00001, about 0.99999.
    double k = 1.0;            // 1 / (1 + scale x 1e-6)
};

ShiftValues ReadShiftValues(rb::ConstBytes record)
{
    ShiftValues values;
    values.method = rb::ReadInt32(record, kShiftMethodOffset);
    const bool microradians = rb::ReadInt32(record, kShiftRotationUnitOffset) == 1;
    const bool opposite = rb::ReadInt32(record, kShiftSignConventionOffset) == 1;
    for (int i = 0; i < 3; ++i) {
        values.t[i] = rb::ReadDouble(record, kShiftTranslationOffset + 8 * i);
        const double stored = rb::ReadDouble(record, kShiftRotationOffset + 8 * i);
        // A stored 1 becomes 1e-6 rad in microradians; in arc-seconds it is 1/3600 degree, about
        // 4.848e-6 rad.
        const double radians = microradians ? stored * kMicro : stored / 3600.0 * kRadiansPerDegree;
        // With the sign settled here, the inversion formulas need not know the convention. The
        // convention field itself stays as stored, so negating the stored rotations later is right
        // under either convention.
        values.r[i] = opposite ? -radians : radians;
    }
    values.scale = rb::ReadDouble(record, kShiftScaleOffset);
    values.k = 1.0 / (1.0 + values.scale * kMicro);
    return values;
}

void WriteTranslationsAndScale(rb::Bytes record, const std::array<double, 3>& t, double scale)
{
    for (int i = 0; i < 3; ++i)
        rb::WriteDouble(record, kShiftTranslationOffset + 8 * i, t[i]);
    rb::WriteDouble(record, kShiftScaleOffset, scale);
}

// Ignores the coupling of scale and translation: 100 m with 10 ppm becomes -100 m with -10 ppm,
// where the inversions below give -99.999 m and -9.9999 ppm without rotations.
void NegateTranslationsAndScale(rb::Bytes record, const ShiftValues& v)
{
    WriteTranslationsAndScale(record, {-v.t[0], -v.t[1], -v.t[2]}, -v.scale);
}

// Small-angle rotations: the linearised inverse.
void InvertSmallAngle(rb::Bytes record, const ShiftValues& v)
{
    const auto& [x, y, z] = v.t;
    const auto& [rx, ry, rz] = v.r;
    const double k = v.k;
    // Products of a rotation and a translation go without k, a second-order difference. With x =
    // 100, rz = 1e-5 and the rest 0, the new X is -100 and the new Y is 0.001. The scale is the
    // start of the series for 1 / (1 + s) - 1: 10 ppm gives -10 + 0.0001 = -9.9999.
    WriteTranslationsAndScale(record, {-k * x - rz * y + ry * z, rz * x - k * y - rx * z, -ry * x + rx * y - k * z},
                              -v.scale + v.scale * v.scale * kMicro);
}

// Full rotation matrix: the translation rotated back and scaled.
void InvertFullRotation(rb::Bytes record, const ShiftValues& v)
{
    const auto& [x, y, z] = v.t;
    const double cx = std::cos(v.r[0]), sx = std::sin(v.r[0]);
    const double cy = std::cos(v.r[1]), sy = std::sin(v.r[1]);
    const double cz = std::cos(v.r[2]), sz = std::sin(v.r[2]);
    const double k = v.k;
    // With all rotations 0 the matrix becomes the identity and the result is -k times the
    // translation. The scale needs no series here, as k already holds the exact reciprocal.
    WriteTranslationsAndScale(record,
                              {-k * (cz * cy * x + sz * cy * y - sy * z),
                               -k * ((cz * sy * sx - sz * cx) * x + (sz * sy * sx + cz * cx) * y + cy * sx * z),
                               -k * ((cz * sy * cx + sz * sx) * x + (sz * sy * cx - cz * sx) * y + cy * cx * z)},
                              (k - 1.0) * 1e6);
}

bool IsTranslationOnly(int method)
{
    return method == 1 || method == 2;
}

// A's method decides whether both records are plain negations; otherwise
// each record is inverted with its own rotations, small-angle or full.
void InvertByMethod(rb::Bytes record, const ShiftValues& v, int methodOfA)
{
    // A record whose own method is 1 or 2 still goes through the full matrix when A's method is
    // neither.
    if (IsTranslationOnly(methodOfA))
        NegateTranslationsAndScale(record, v);
    else if (v.method == -1)
        InvertSmallAngle(record, v);
    else
        InvertFullRotation(record, v);
}

// The ids come in as values because source and target trade places: reading them from the record
// between the two writes would lose one. The rotations are negated in their stored unit, so no
// conversion error creeps in.
void SetDatumPairAndNegateRotations(rb::Bytes record, std::int32_t source, std::int32_t target)
{
    rb::WriteInt32(record, kShiftSourceDatumOffset, source);
    rb::WriteInt32(record, kShiftTargetDatumOffset, target);
    for (int i = 0; i < 3; ++i) {
        const int offset = kShiftRotationOffset + 8 * i;
        rb::WriteDouble(record, offset, -rb::ReadDouble(record, offset));
    }
}

// Also replaces the -0.0 that negating a zero leaves behind by a plain 0.0. A value equal to the
// limit stays, and so does a NaN, since its comparison is false.
void ZeroBelow(rb::Bytes record, int offset, double noise)
{
    if (std::fabs(rb::ReadDouble(record, offset)) < noise)
        rb::WriteDouble(record, offset, 0.0);
}

void CleanShiftRecord(rb::Bytes record)
{
    for (int i = 0; i < 3; ++i) {
        ZeroBelow(record, kShiftTranslationOffset + 8 * i, kTranslationNoise);
        // Rotations are judged in their stored unit, so the limit means 1e-9 arc-seconds or 1e-9
        // microradians.
        ZeroBelow(record, kShiftRotationOffset + 8 * i, kRotationAndScaleNoise);
    }
    ZeroBelow(record, kShiftScaleOffset, kRotationAndScaleNoise);
}

bool IsGiven(rb::ConstBytes record)
{
    return record.data() != nullptr;
}

// A missing record passes, which suits the optional ones; a required record needs IsGiven as well.
bool Holds(rb::ConstBytes record, int size)
{
    return !IsGiven(record) || record.size() >= static_cast<std::size_t>(size);
}

} // namespace datum_shift_reversal_detail

bool ReverseDatumTransformation(Vyk::RecordBytes::Bytes a, Vyk::RecordBytes::Bytes k, Vyk::RecordBytes::Bytes b,
                                std::int32_t* pair)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = datum_shift_reversal_detail;
    // All sizes are checked before the first write, so a refusal leaves the records and the pair
    // untouched.
    if (!d::IsGiven(a) || !d::Holds(a, kShiftRecordSize) || !d::Holds(b, kShiftRecordSize) ||
        !d::Holds(k, kShiftCompanionSize))
        return false;
    const bool hasB = d::IsGiven(b);
    const bool hasK = d::IsGiven(k);

    const auto valuesA = d::ReadShiftValues(a);
    const auto valuesB = hasB ? d::ReadShiftValues(b) : d::ShiftValues{};
    const int mode = hasK ? rb::ReadInt32(k, kCompanionModeOffset) : 0;

    if (mode == 0) {
        d::InvertByMethod(a, valuesA, valuesA.method);
        if (hasB)
            d::InvertByMethod(b, valuesB, valuesA.method);
        if (hasK)
            for (int i = 0; i < 3; ++i)
                rb::WriteDouble(k, kCompanionTotalOffset + 8 * i, 0.0);
    } else if (mode == 1) {
        // The original translation goes into the total: a total of 5 and a translation of 100 give
        // 105, and the record then holds -100. B's translations do not enter the totals.
        for (int i = 0; i < 3; ++i) {
            const int offset = kCompanionTotalOffset + 8 * i;
            rb::WriteDouble(k, offset, rb::ReadDouble(k, offset) + valuesA.t[i]);
        }
        // In this mode A's method plays no part; even records with rotations get the plain
        // negation.
        d::NegateTranslationsAndScale(a, valuesA);
        if (hasB)
            d::NegateTranslationsAndScale(b, valuesB);
    }

    // A mode other than 0 and 1 arrives here with translations and scale as stored. B and the
    // companion take A's swapped pair whatever ids they held: if A led from 4 to 1, all of them
    // now say 1 to 4.
    const std::int32_t source = rb::ReadInt32(a, kShiftTargetDatumOffset);
    const std::int32_t target = rb::ReadInt32(a, kShiftSourceDatumOffset);
    d::SetDatumPairAndNegateRotations(a, source, target);
    d::CleanShiftRecord(a);
    if (hasB) {
        d::SetDatumPairAndNegateRotations(b, source, target);
        d::CleanShiftRecord(b);
    }
    if (hasK) {
        rb::WriteInt32(k, kCompanionSourceDatumOffset, source);
        rb::WriteInt32(k, kCompanionTargetDatumOffset, target);
        for (int i = 0; i < 3; ++i)
            d::ZeroBelow(k, kCompanionTotalOffset + 8 * i, d::kTranslationNoise);
    }
    if (pair != nullptr) {
        pair[0] = source;
        pair[1] = target;
    }
    return true;
}

bool ReverseTransformationRecord(Vyk::RecordBytes::Bytes r, std::int32_t* pair)
{
    namespace rb = Vyk::RecordBytes;
    if (r.data() == nullptr || r.size() < static_cast<std::size_t>(kShiftRecordSize)) {
        if (pair != nullptr)
            pair[0] = pair[1] = 0;
        return false;
    }
    // A parameter-free first record with R's ids, conventions and method, and
    // a companion in mode 0: R is then reversed by its own method.
    std::array<std::uint8_t, kShiftRecordSize> first{};
    // Copies bytes 0 to 31, which end just before the translations. The method among them makes
    // InvertByMethod choose R's own branch, since that choice looks at the first record.
    rb::WriteBytes(first, 0, r.data(), kShiftTranslationOffset);
    std::array<std::uint8_t, kShiftCompanionSize> companion{};
    rb::WriteInt32(companion, kCompanionSourceDatumOffset, rb::ReadInt32(r, kShiftSourceDatumOffset));
    rb::WriteInt32(companion, kCompanionTargetDatumOffset, rb::ReadInt32(r, kShiftTargetDatumOffset));
    // The two local records are dropped afterwards; R and the pair carry the result.
    return ReverseDatumTransformation(first, companion, r, pair);
}
