/*
 * Checks how datum records are recognised as WGS 84, GRS 80 or an ITRF realisation, how two
 * records are matched, and how geoid and level ids share one integer. MakeDatum builds the byte
 * record from which the functions under test take axis, factor, inverse flattening and names. The
 * family tests return a code instead of yes or no, so the expected values also say why a record
 * was turned down. CheckEllipsoidAxis may change the record it is given; the id tests at the end
 * work on plain integers.
 */
#include "projdb/datum_tests.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace datum_tests_test {

namespace rb = Vyk::RecordBytes;

// Both families have the axis 6378137, so among the numbers only 1/f separates them. The two
// values differ by 1.462e-6, just over the tolerance of 1e-6; shortening the constants or widening
// the tolerance could merge the families.
constexpr double kWgs84InvF = 298.257223563;
constexpr double kGrs80InvF = 298.257222101;

// The defaults describe WGS 84 in metres, so a GRS 80 record must pass kGrs80InvF or it fails on
// its parameters whatever its names say. Axis and factor are stored separately, and their product
// is the axis in metres.
std::vector<std::uint8_t> MakeDatum(const char* datumName, const char* ellipsoidName, double axis = 6378137.0,
                                    double factor = 1.0, double invF = kWgs84InvF, int id = 1)
{
    std::vector<std::uint8_t> record(kDatumRecordSize, 0);
    rb::WriteInt32(record, kDatumIdOffset, id);
    rb::WriteText(record, kDatumNameOffset, kDatumNameWidth, datumName);
    rb::WriteText(record, kDatumEllipsoidNameOffset, kDatumEllipsoidNameWidth, ellipsoidName);
    rb::WriteDouble(record, kDatumAxisOffset, axis);
    rb::WriteDouble(record, kDatumAxisFactorOffset, factor);
    rb::WriteDouble(record, kDatumInvFlatteningOffset, invF);
    return record;
}

TEST(DatumTests, ParametersUseTheScaledAxis)
{
    // 6378.137 * 1000 is the right axis in metres; the same stored number with factor 1 is an axis
    // of about 6 km.
    EXPECT_EQ(IsWgs84Datum(MakeDatum("WGS 84", "WGS 84", 6378.137, 1000.0), 0), kDatumMatches);
    EXPECT_EQ(IsWgs84Datum(MakeDatum("WGS 84", "WGS 84", 6378.137, 1.0), 0), kDatumParametersDiffer);
    // Within 1e-4 m and 1e-6 of 1/f, and just outside.
    EXPECT_EQ(IsWgs84Datum(MakeDatum("WGS 84", "WGS 84", 6378137.00009), 0), kDatumMatches);
    EXPECT_EQ(IsWgs84Datum(MakeDatum("WGS 84", "WGS 84", 6378137.0002), 0), kDatumParametersDiffer);
    EXPECT_EQ(IsWgs84Datum(MakeDatum("WGS 84", "WGS 84", 6378137.0, 1.0, kWgs84InvF + 2e-6), 0),
              kDatumParametersDiffer);
    EXPECT_EQ(IsWgs84Datum({}, 0), kDatumNoRecord);
    EXPECT_EQ(IsGrs80Datum({}, 1), kDatumNoRecord);
}

TEST(DatumTests, CheckEllipsoidAxis)
{
    // The product is only about 6.4 km while the stored axis is already Earth-sized, so the factor
    // is reset to 1 in the record itself. The kilometre record below has a correct product and
    // must stay the same byte for byte.
    auto metres = MakeDatum("X", "Y", 6378137.0, 0.001);
    EXPECT_TRUE(CheckEllipsoidAxis(metres));
    EXPECT_EQ(rb::ReadDouble(metres, kDatumAxisFactorOffset), 1.0);

    auto kilometres = MakeDatum("X", "Y", 6378.137, 1000.0);
    const auto before = kilometres;
    EXPECT_TRUE(CheckEllipsoidAxis(kilometres));
    EXPECT_EQ(kilometres, before);

    EXPECT_FALSE(CheckEllipsoidAxis({}));
    // The flag narrows the accepted range: 6300000 passes without it and fails with it.
    EXPECT_TRUE(IsEarthSizedAxis(MakeDatum("X", "Y", 6300000.0), false));
    EXPECT_FALSE(IsEarthSizedAxis(MakeDatum("X", "Y", 6300000.0), true));
    EXPECT_FALSE(IsEarthSizedAxis({}, false));
}

// Name modes: 0 ellipsoid name only, 3 never a full match, 1 the family's own
// datum prefix, 2 either family's.
TEST(DatumTests, NameModes)
{
    struct Case
    {
        const char* datum;
        const char* ellipsoid;
        double invF;
        bool wgs84;
        int mode;
        int expected;
    };
    // Each row carries the 1/f of the family it is tested for, so only the names decide between 4,
    // a full match, and 3. ITRF2014 on WGS 84 separates two modes: mode 1 wants the WGS prefix and
    // gives 3, mode 2 also takes ITRF and gives 4.
    const Case cases[] = {
        {"WGS 84", "WGS 1984", kWgs84InvF, true, 0, 4},  {"WGS 84", "WGS 1984", kWgs84InvF, true, 1, 4},
        {"WGS 84", "WGS 1984", kWgs84InvF, true, 2, 4},  {"WGS 84", "WGS 1984", kWgs84InvF, true, 3, 3},
        {"ITRF2014", "WGS 84", kWgs84InvF, true, 2, 4},  {"ITRF2014", "WGS 84", kWgs84InvF, true, 1, 3},
        {"WGS 84", "WGS 72", kWgs84InvF, true, 0, 3}, // ellipsoid name without "84"
        {"WGS 84", "wgs 84", kWgs84InvF, true, 0, 3}, // prefixes are case-sensitive
        {"ETRS89", "GRS 1980", kGrs80InvF, false, 1, 3}, {"ITRF2008", "GRS 1980", kGrs80InvF, false, 1, 4},
        {"WGS 84", "GRS 1980", kGrs80InvF, false, 1, 3}, {"WGS 84", "GRS 1980", kGrs80InvF, false, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.datum << " / " << c.ellipsoid << " mode " << c.mode);
        const auto record = MakeDatum(c.datum, c.ellipsoid, 6378137.0, 1.0, c.invF);
        EXPECT_EQ(c.wgs84 ? IsWgs84Datum(record, c.mode) : IsGrs80Datum(record, c.mode), c.expected);
    }
}

TEST(DatumTests, Grs80NotItrf)
{
    const auto itrf = MakeDatum("ITRF2014", "GRS 1980", 6378137.0, 1.0, kGrs80InvF);
    EXPECT_EQ(IsGrs80NotItrfDatum(itrf, false), kDatumMatches);
    EXPECT_EQ(IsGrs80NotItrfDatum(itrf, true), kDatumNamesDiffer);
    const auto etrs = MakeDatum("ETRS89", "GRS 1980", 6378137.0, 1.0, kGrs80InvF);
    EXPECT_EQ(IsGrs80NotItrfDatum(etrs, true), kDatumMatches);
    // The default 1/f is that of WGS 84, and the ellipsoid name GRS 1980 does not make up for it.
    EXPECT_EQ(IsGrs80NotItrfDatum(MakeDatum("ETRS89", "GRS 1980"), true), kDatumParametersDiffer);
    EXPECT_EQ(IsGrs80NotItrfDatum({}, true), kDatumNoRecord);
}

TEST(DatumTests, ItrfRealisation)
{
    const auto itrf2014 = MakeDatum("ITRF2014", "GRS 1980", 6378137.0, 1.0, kGrs80InvF);
    const auto itrf2008 = MakeDatum("ITRF2008", "GRS 1980", 6378137.0, 1.0, kGrs80InvF);
    EXPECT_EQ(IsItrfDatum(itrf2014, "ITRF2014"), kDatumMatches);
    EXPECT_EQ(IsItrfDatum(itrf2008, "ITRF2014"), kDatumNamesDiffer);
    // A datum outside ITRF gets the code for differing parameters even though its ellipsoid is GRS
    // 80. The code for differing names goes to another ITRF realisation, such as ITRF2008 above,
    // so a caller cannot take the first code as a statement about the numbers alone.
    EXPECT_EQ(IsItrfDatum(MakeDatum("ETRS89", "GRS 1980", 6378137.0, 1.0, kGrs80InvF), "14"), kDatumParametersDiffer);
    EXPECT_EQ(IsItrfDatum(MakeDatum("ITRF2014", "WGS 84"), "14"), kDatumParametersDiffer);
}

TEST(DatumTests, RecordsAndNamesMatchByWords)
{
    const auto a = MakeDatum("European 1950", "International 1924", 6378388.0, 1.0, 297.0, 3);
    // Differs from the first record only in what must not count: case, separators, the bracketed
    // addition, the axis unit (6378.388 * 1000 = 6378388) and the id.
    const auto b = MakeDatum("EUROPEAN_1950 (ED50)", "international-1924", 6378.388, 1000.0, 297.0, 4);
    EXPECT_TRUE(DatumEllipsoidsMatch(a, b));
    EXPECT_TRUE(DatumNamesMatch(a, b));
    EXPECT_TRUE(DatumNamesMatch(b, a));
    EXPECT_TRUE(DatumRecordsMatch(a, b));

    const auto other = MakeDatum("European 1979", "International 1924", 6378388.0, 1.0, 297.0);
    EXPECT_TRUE(DatumEllipsoidsMatch(a, other));
    EXPECT_FALSE(DatumRecordsMatch(a, other));
    // Equal names are not enough: the default axis and 1/f are those of WGS 84, not of
    // International 1924.
    EXPECT_FALSE(DatumEllipsoidsMatch(a, MakeDatum("European 1950", "International 1924")));
    EXPECT_FALSE(DatumEllipsoidsMatch(a, {}));
    EXPECT_FALSE(DatumNamesMatch({}, a));
}

TEST(DatumTests, UnterminatedNamesStayInTheirFields)
{
    auto record = MakeDatum("", "");
    // Filling the whole width leaves no terminating zero, so a read that relied on one would run
    // on into the next field.
    rb::FillBytes(record, kDatumNameOffset, 'D', kDatumNameWidth);
    rb::FillBytes(record, kDatumEllipsoidNameOffset, 'E', kDatumEllipsoidNameWidth);
    EXPECT_EQ(GetDatumName(record), std::string(19, 'D'));
    EXPECT_EQ(GetDatumEllipsoidName(record), std::string(23, 'E'));
    // The ellipsoid name starts at byte 23, so a record cut at 30 bytes holds 30 - 23 = 7 of its
    // characters, and reading must stop at the end of the data.
    std::vector<std::uint8_t> cut(30, 'Z');
    EXPECT_EQ(GetDatumEllipsoidName(cut), std::string(7, 'Z'));
}

TEST(DatumTests, DatumMatchesReference)
{
    const auto datum = MakeDatum("WGS 84", "WGS 84", 6378137.0, 1.0, kWgs84InvF, 7);
    std::vector<std::uint8_t> reference(84, 0);
    // A reference has its own layout, with a 12-byte name at 4 and the datum id at 16. Case and
    // the space do not count, so wgs84 equals WGS 84, but the id must agree as well.
    rb::WriteText(reference, 4, 12, "wgs84");
    rb::WriteInt32(reference, 16, 7);
    EXPECT_TRUE(DatumMatchesReference(datum, reference));
    EXPECT_TRUE(NameWordsMatch(datum, reference));
    rb::WriteInt32(reference, 16, 8);
    EXPECT_FALSE(DatumMatchesReference(datum, reference));
    EXPECT_FALSE(DatumMatchesReference(datum, {}));
}

TEST(DatumTests, CompareEllipsoidRecords)
{
    const sEllipsoidValues wgs84{6378137.0, kWgs84InvF, "WGS", "WGS 84"};
    struct Case
    {
        sEllipsoidValues a;
        int expected;
    };
    // 4 needs both Name and Text to agree, 3 means that one of them fails, 1 that the numbers
    // differ, and -1 that a 1/f is zero, on either side.
    const Case cases[] = {
        {{6378137.0, kWgs84InvF, "WGS 1984", "WGS 84 (G1762)"}, 4},
        {{6378137.0, kWgs84InvF, "WGS 1984", "World"}, 3},
        {{6378137.0, kWgs84InvF, "World", "WGS 84"}, 3},
        {{6378137.0, kGrs80InvF, "WGS", "WGS 84"}, 1},
        {{6378137.0, 0.0, "WGS", "WGS 84"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.Name + " " + c.a.Text);
        EXPECT_EQ(CompareEllipsoidRecords(c.a, wgs84), c.expected);
    }
    EXPECT_EQ(CompareEllipsoidRecords(wgs84, {6378137.0, 0.0, "WGS", "WGS 84"}), -1);
}

TEST(DatumTests, HeightModelIds)
{
    // The level id takes the upper 16 bits and the geoid id the lower: 1005 * 65536 + 5 =
    // 65863685. 17 is no level id, so 1000 replaces it; a geoid id of 0 or -3 comes back alone,
    // without a level.
    EXPECT_EQ(PackHeightModelIds(5, 1000), 65536005);
    EXPECT_EQ(PackHeightModelIds(5, 1005), 65863685);
    EXPECT_EQ(PackHeightModelIds(5, 17), 65536005);
    EXPECT_EQ(PackHeightModelIds(0, 1005), 0);
    EXPECT_EQ(PackHeightModelIds(-3, 1005), -3);
    EXPECT_EQ(PackLevelId(0), 65536000);
    EXPECT_EQ(PackLevelId(1900), 1900 << 16);
    EXPECT_EQ(PackGeoidId(7), 7);

    struct Case
    {
        int packed;
        int geoid;
        int level;
    };
    // 1900 and 1999 are plain level ids and come back from both functions, while 5, 0 and -1 get
    // level 1000. 2000 is already split into halves: upper 0, lower 2000.
    const Case cases[] = {
        {1900, 1900, 1900}, {65536005, 5, 1000}, {-1, -1, 1000},     {0, 0, 1000},
        {5, 5, 1000},       {65863685, 5, 1005}, {1999, 1999, 1999}, {2000, 2000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(GeoidIdFromPacked(c.packed), c.geoid);
        EXPECT_EQ(LevelIdFromPacked(c.packed), c.level);
    }
    // A packed value unpacks to what it was packed from.
    for (const int geoid : {2, 5, 900, 998})
        for (const int level : {1000, 1001, 1900, 1998}) {
            // Both ids fit in 16 bits, so the halves cannot overlap. The largest pair gives 1998 *
            // 65536 + 998 = 130941926, well within an int.
            const int packed = PackHeightModelIds(geoid, level);
            EXPECT_EQ(GeoidIdFromPacked(packed), geoid);
            EXPECT_EQ(LevelIdFromPacked(packed), level);
        }

    EXPECT_FALSE(IsGeoidModelId(999));
    EXPECT_TRUE(IsGeoidModelId(2));
    EXPECT_FALSE(IsGeoidModelId(1));
    EXPECT_FALSE(IsLevelModelId(1999));
    EXPECT_TRUE(IsLevelModelId(1001));
    EXPECT_TRUE(IsGeoidLinesId(900));
    EXPECT_TRUE(IsLevelLinesId(1900));
    for (const int id : {0, 1, 900, 1000, 1900})
        EXPECT_TRUE(IsHeightModelPlaceholderId(id)) << id;
    EXPECT_FALSE(IsHeightModelPlaceholderId(2));
    EXPECT_TRUE(IsDatumRecordId(206));
    EXPECT_FALSE(IsDatumRecordId(14));
}

} // namespace datum_tests_test
