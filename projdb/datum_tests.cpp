/*
 * Decides whether datum records describe the same datum or a well-known one, and packs geoid and
 * level model ids into one integer. The family tests go from numbers to ellipsoid name to datum
 * name and stop at the first disagreement, so a higher result code means that more agreed. Axes
 * are multiplied by their unit factor before they are compared, which lets records in different
 * units match. Nothing is kept between calls, and CheckEllipsoidAxis is the one function that
 * writes to a record.
 */
#include "projdb/datum_tests.h"

#include "core/string_utils.h"

#include <cmath>
#include <cstdint>

namespace datum_tests_detail {

namespace rb = Vyk::RecordBytes;

constexpr double kEarthAxis = 6378137.0;
constexpr double kWgs84InvFlattening = 298.257223563;
// Differs from the WGS 84 value by about 1.46e-6, little more than the tolerance of 1e-6. A
// rounded 298.257223 lies within tolerance of both, and then the ellipsoid name has to tell the
// families apart.
constexpr double kGrs80InvFlattening = 298.257222101;
// Reference record: the datum id it refers to.
constexpr int kReferenceDatumIdOffset = 16;
constexpr int kNamedRecordNameOffset = 4;

bool HasRecord(rb::ConstBytes record)
{
    return record.data() != nullptr;
}

// Exact prefix of the text, case-sensitive.
bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.starts_with(prefix);
}

// Both limits are inclusive. A NaN in either field makes its comparison false, so such a record
// does not agree.
bool ParametersAgree(rb::ConstBytes datum, double invFlattening)
{
    return std::fabs(GetDatumScaledAxis(datum) - kEarthAxis) <= kDatumAxisTolerance &&
           std::fabs(rb::ReadDouble(datum, kDatumInvFlatteningOffset) - invFlattening) <= kDatumInvFlatteningTolerance;
}

// True when `text` contains every word of `words`, ignoring case.
bool ContainsWordsOf(const std::string& text, const std::string& words)
{
    return ContainsStrings(text, SplitWords(words), true, true);
}

// The steps shared by the WGS 84 and GRS 80 tests; `own` is the datum-name
// prefix of the family, `other` the one accepted in name mode 2.
int CompareWithFamily(rb::ConstBytes datum, int nameMode, double invFlattening, const char* ellipsoidPrefix,
                      const char* ellipsoidNumber, const char* own, const char* other)
{
    if (!HasRecord(datum))
        return kDatumNoRecord;
    if (!ParametersAgree(datum, invFlattening))
        return kDatumParametersDiffer;
    const auto ellipsoid = GetDatumEllipsoidName(datum);
    // The number may stand anywhere after the prefix, so "WGS 84" and "WGS84" both pass for WGS 84
    // while "WGS 72" fails.
    if (!BeginsWith(ellipsoid, ellipsoidPrefix) || ellipsoid.find(ellipsoidNumber) == std::string::npos)
        return kDatumNamesDiffer;
    if (nameMode == 0)
        return kDatumMatches;
    // Reached only after numbers and ellipsoid have agreed, so mode 3 still tells differing
    // parameters from differing names.
    if (nameMode == 3)
        return kDatumNamesDiffer;
    const auto name = GetDatumName(datum);
    // A mode other than 0, 2 and 3 acts like mode 1 and accepts the family's own prefix alone.
    if (BeginsWith(name, own) || (nameMode == 2 && BeginsWith(name, other)))
        return kDatumMatches;
    return kDatumNamesDiffer;
}

// Not limited to the 19 bytes of a datum name, because it also serves records of other layouts
// that have their name at byte 4.
std::string GetRecordName(rb::ConstBytes record)
{
    return rb::ReadText(record, kNamedRecordNameOffset, rb::kToRecordEnd);
}

} // namespace datum_tests_detail

std::string GetDatumName(Vyk::RecordBytes::ConstBytes datum)
{
    return Vyk::RecordBytes::ReadText(datum, kDatumNameOffset, kDatumNameWidth);
}

std::string GetDatumEllipsoidName(Vyk::RecordBytes::ConstBytes datum)
{
    return Vyk::RecordBytes::ReadText(datum, kDatumEllipsoidNameOffset, kDatumEllipsoidNameWidth);
}

double GetDatumScaledAxis(Vyk::RecordBytes::ConstBytes datum)
{
    namespace rb = Vyk::RecordBytes;
    return rb::ReadDouble(datum, kDatumAxisOffset) * rb::ReadDouble(datum, kDatumAxisFactorOffset);
}

bool IsEarthSizedAxis(Vyk::RecordBytes::ConstBytes datum, bool narrow)
{
    if (!datum_tests_detail::HasRecord(datum))
        return false;
    // Takes the stored value without its unit factor, to see whether it already looks like metres:
    // 6378137 passes, while 6378.137 in kilometres does not.
    const double axis = Vyk::RecordBytes::ReadDouble(datum, kDatumAxisOffset);
    return narrow ? axis >= 6370000.0 && axis <= 6380000.0 : axis >= 6300000.0 && axis <= 6400000.0;
}

bool CheckEllipsoidAxis(Vyk::RecordBytes::Bytes datum)
{
    namespace rb = Vyk::RecordBytes;
    if (datum.data() == nullptr)
        return false;
    // Keeps GetDatumScaledAxis from converting metres twice: 6378137 with a factor of 0.3048 gets
    // the factor 1, while 6378.137 with a factor of 1000 is left alone. The result is true whether
    // or not the factor was changed.
    if (rb::ReadDouble(datum, kDatumAxisFactorOffset) != 1.0 && IsEarthSizedAxis(datum, false))
        rb::WriteDouble(datum, kDatumAxisFactorOffset, 1.0);
    return true;
}

int IsWgs84Datum(Vyk::RecordBytes::ConstBytes datum, int nameMode)
{
    namespace d = datum_tests_detail;
    // In name mode 2 a datum named "ITRF..." also matches, provided its ellipsoid is still WGS 84.
    return d::CompareWithFamily(datum, nameMode, d::kWgs84InvFlattening, "WGS", "84", "WGS", "ITRF");
}

int IsGrs80Datum(Vyk::RecordBytes::ConstBytes datum, int nameMode)
{
    namespace d = datum_tests_detail;
    return d::CompareWithFamily(datum, nameMode, d::kGrs80InvFlattening, "GRS", "80", "ITRF", "WGS");
}

int IsGrs80NotItrfDatum(Vyk::RecordBytes::ConstBytes datum, bool refuseItrfAndWgs)
{
    namespace d = datum_tests_detail;
    if (!d::HasRecord(datum))
        return kDatumNoRecord;
    if (!d::ParametersAgree(datum, d::kGrs80InvFlattening))
        return kDatumParametersDiffer;
    const auto ellipsoid = GetDatumEllipsoidName(datum);
    if (!d::BeginsWith(ellipsoid, "GRS") || ellipsoid.find("80") == std::string::npos)
        return kDatumNamesDiffer;
    const auto name = GetDatumName(datum);
    // Without the refusal the datum name has no influence, and the result equals that of
    // IsGrs80Datum in name mode 0.
    if (refuseItrfAndWgs && (d::BeginsWith(name, "ITRF") || d::BeginsWith(name, "WGS")))
        return kDatumNamesDiffer;
    return kDatumMatches;
}

int IsItrfDatum(Vyk::RecordBytes::ConstBytes datum, const std::string& realisation)
{
    namespace d = datum_tests_detail;
    if (!d::HasRecord(datum))
        return kDatumNoRecord;
    const auto name = GetDatumName(datum);
    // The ellipsoid name is not looked at here. A datum name of another family counts as differing
    // parameters, so kDatumNamesDiffer is left to mean an ITRF datum of another realisation.
    if (!d::ParametersAgree(datum, d::kGrs80InvFlattening) || !d::BeginsWith(name, "ITRF"))
        return kDatumParametersDiffer;
    // Two characters let long and short years meet: "ITRF1994" is searched as "94" and found in
    // "ITRF94".
    return name.find(Right(realisation, 2)) != std::string::npos ? kDatumMatches : kDatumNamesDiffer;
}

bool DatumEllipsoidsMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace rb = Vyk::RecordBytes;
    if (!datum_tests_detail::HasRecord(a) || !datum_tests_detail::HasRecord(b))
        return false;
    // The tolerance is tight enough to keep exact WGS 84 and GRS 80 values apart.
    return std::fabs(GetDatumScaledAxis(a) - GetDatumScaledAxis(b)) <= kDatumAxisTolerance &&
           std::fabs(rb::ReadDouble(a, kDatumInvFlatteningOffset) - rb::ReadDouble(b, kDatumInvFlatteningOffset)) <=
               kDatumInvFlatteningTolerance;
}

bool DatumRecordsMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    return DatumEllipsoidsMatch(a, b) && DatumNamesMatch(a, b);
}

bool DatumNamesMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace d = datum_tests_detail;
    if (!d::HasRecord(a) || !d::HasRecord(b))
        return false;
    const auto ellipsoidA = GetDatumEllipsoidName(a);
    const auto ellipsoidB = GetDatumEllipsoidName(b);
    const auto nameA = GetDatumName(a);
    const auto nameB = GetDatumName(b);
    // Both names must be contained in the same direction. "Bessel" with "DHDN Germany" does not
    // match "Bessel 1841" with "DHDN", because each record has a word that the other lacks.
    return (d::ContainsWordsOf(ellipsoidB, ellipsoidA) && d::ContainsWordsOf(nameB, nameA)) ||
           (d::ContainsWordsOf(ellipsoidA, ellipsoidB) && d::ContainsWordsOf(nameA, nameB));
}

bool NameWordsMatch(Vyk::RecordBytes::ConstBytes a, Vyk::RecordBytes::ConstBytes b)
{
    namespace d = datum_tests_detail;
    if (!d::HasRecord(a) || !d::HasRecord(b))
        return false;
    const auto nameA = d::GetRecordName(a);
    const auto nameB = d::GetRecordName(b);
    return d::ContainsWordsOf(nameB, nameA) || d::ContainsWordsOf(nameA, nameB);
}

bool DatumMatchesReference(Vyk::RecordBytes::ConstBytes datum, Vyk::RecordBytes::ConstBytes reference)
{
    namespace rb = Vyk::RecordBytes;
    namespace d = datum_tests_detail;
    if (!d::HasRecord(datum) || !d::HasRecord(reference))
        return false;
    return rb::ReadInt32(datum, kDatumIdOffset) == rb::ReadInt32(reference, d::kReferenceDatumIdOffset) &&
           NameWordsMatch(datum, reference);
}

int CompareEllipsoidRecords(sEllipsoidValues a, sEllipsoidValues b)
{
    // An exact 0 counts as a value not filled in, so a sphere given with inverse flattening 0 does
    // not even match itself.
    if (a.Axis == 0.0 || a.InvFlattening == 0.0 || b.Axis == 0.0 || b.InvFlattening == 0.0)
        return kDatumNoRecord;
    if (std::fabs(a.Axis - b.Axis) > kDatumAxisTolerance ||
        std::fabs(a.InvFlattening - b.InvFlattening) > kDatumInvFlatteningTolerance)
        return kDatumParametersDiffer;
    // The order of the arguments matters: "WGS 84 (G1150)" as a matches "WGS 84" as b, but not the
    // other way round. An empty name or text in b matches whatever a holds.
    if (!a.Name.starts_with(b.Name))
        return kDatumNamesDiffer;
    return a.Text.find(b.Text) != std::string::npos ? kDatumMatches : kDatumNamesDiffer;
}

bool IsDatumRecordId(int recId)
{
    // clang-format off
    switch (recId)
    {
    // Among these are the datum record (13), the shift records (206 and 246) and their companions
    // (188 and 247).
    case 13: case 15: case 71: case 188: case 200: case 206: case 246: case 247:
        return true;
    default:
        return false;
    }
    // clang-format on
}

bool IsGeoidLinesId(int id)
{
    return id == GEOID_LINES;
}

bool IsLevelLinesId(int id)
{
    return id == LEVEL_LINES;
}

bool IsGeoidModelId(int id)
{
    // Includes 900, which IsHeightModelPlaceholderId accepts too, so the two tests do not exclude
    // each other.
    return id >= 2 && id <= 998;
}

bool IsLevelModelId(int id)
{
    return id >= 1001 && id <= 1998;
}

bool IsHeightModelPlaceholderId(int id)
{
    return id == 0 || id == 1 || id == GEOID_LINES || id == kNoLevelModelId || id == LEVEL_LINES;
}

int GeoidIdFromPacked(int packed)
{
    return packed <= 0 ? packed : packed & 0xFFFF;
}

// Accepts a bare level id as well as a packed value. The two cannot be confused, since
// PackHeightModelIds puts at least 1000 in the high half and so yields 65536000 or more for a
// positive geoid id.
int LevelIdFromPacked(int packed)
{
    if (packed < kNoLevelModelId)
        return kNoLevelModelId;
    if (packed <= 1999)
        return packed;
    return static_cast<int>(static_cast<std::uint32_t>(packed) >> 16);
}

int PackGeoidId(int geoidId)
{
    return geoidId;
}

int PackLevelId(int levelId)
{
    const int level = levelId <= kNoLevelModelId ? kNoLevelModelId : levelId;
    // Level ids must stay below 32768; from there on the packed value turns negative and would be
    // read as no height model.
    return static_cast<int>(static_cast<std::uint32_t>(level) << 16);
}

int PackHeightModelIds(int geoidId, int levelId)
{
    // Without a geoid model the level id is dropped: geoid 0 with level 1001 packs to 0, which
    // unpacks to level 1000.
    if (geoidId <= 0)
        return geoidId;
    // Geoid 5 with level 1001 gives 1001 x 65536 + 5 = 65601541; the low half returns 5 and the
    // high half 1001.
    return static_cast<int>(static_cast<std::uint32_t>(PackLevelId(levelId)) |
                            (static_cast<std::uint32_t>(geoidId) & 0xFFFFu));
}
