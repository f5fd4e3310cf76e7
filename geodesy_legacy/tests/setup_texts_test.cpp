/*
 * Tests the texts, selection lists and predicates derived from a setup, and the reading, writing
 * and conversion of binary records through a transformer. Most tests start from the shared Helmert
 * setup, build a transformer over it and compare its answers with literals or with a direct
 * Convert call. Coordinate types are 0 for geographic, 1 for grid and 2 for geocentric, and they
 * select both the conversion and the block of a record that is used. Records are plain byte arrays
 * addressed by offset, often reused from one step to the next, so the order of the steps within a
 * test matters.
 */
#include "core/list_sink.h"
#include "geodesy_legacy/datum_trafo.h"
#include "geodesy_legacy/setup_texts.h"
#include "geodesy_legacy/tests/legacy_test_support.h"
#include "geodesy_legacy/tests/setup_fixtures.h"
#include "geodesy_legacy/trafo_records.h"
#include "platform/mfc/clist.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace setup_texts_test {

namespace rb = Vyk::RecordBytes;
using legacy_test::HelmertSetup;
using legacy_test::MakeDatum;

using SetupTexts = legacy_test::geodesy_library_fixture;

// Gives gtest a std::string, which it compares by content and prints on failure.
std::string Text(const CString& text)
{
    return text.GetString();
}

// The setup with a point-and-azimuth local grid over its UTM projection.
GeodeticSetup LocalGridSetup()
{
    // The UTM projection and its parameters stay in place underneath. The setup has one name, so
    // naming the grid replaces "UTM zone 31N", and the projection can then be listed only by its
    // type.
    GeodeticSetup s = HelmertSetup();
    s.SetLocalGridType(1001);
    s.SetName("Harbour grid");
    const double r[12] = {0.0, 0.0, 0.0, 0.0, 1.0, 1.0, 500000.0, 5760000.0, 0.0, 0.0, 1.0, 1.0};
    for (int i = 0; i < 12; ++i)
        s.SetLocalGridParameter(i, r[i]);
    return s;
}

TEST_F(SetupTexts, NamesAndQualifiers)
{
    struct Case
    {
        const char* name;
        const char* qualifier;
        int style;
        const char* expected;
    };
    // Trailing blanks are dropped from both parts, and an empty qualifier brings no brackets. The
    // style picks the brackets: 0 gives round, 2 angle and 3 square ones.
    for (const Case& c : {Case{"Name  ", "", 1, "Name"}, Case{"ED50 to WGS 84", "7-Parameter", 2, "ED50 to WGS 84 <7-Parameter>"},
                          Case{"Grid ", "A ", 3, "Grid [A]"}, Case{"Grid", "A", 0, "Grid (A)"}})
        EXPECT_EQ(Text(FormatNameWithQualifier(c.name, c.qualifier, c.style)), c.expected);

    // With 1 as the second argument the option attached to the record decides the name, so
    // "(1986)" gives way to "(HARN)". With 0 the record's own name comes back unchanged.
    DatumRecord harn = MakeDatum(2, "NAD83 (1986)", "GRS 1980", 6378137.0, 298.257222101);
    harn.SetOptionId(7103);
    harn.SetOptionType(3);
    EXPECT_EQ(Text(GetDatumRecordName(&harn, 1, false)), "NAD83 (HARN)");
    EXPECT_EQ(Text(GetDatumRecordName(&harn, 0, false)), "NAD83 (1986)");
    EXPECT_EQ(Text(GetDatumRecordName(nullptr, 1, false)), "");

    EXPECT_EQ(Text(GetProjectionTypeName(1000)), "Geographical Grid (Lat/Lon)");
    EXPECT_EQ(Text(GetProjectionTypeName(24)), "Laborde Oblique Mercator");
    EXPECT_EQ(Text(GetProjectionTypeName(28)), "");
    // The literal is split after \xE9 because a hex escape takes in as many hex digits as follow,
    // and the next letter, e, is one.
    EXPECT_EQ(Text(GetProjectionTypeName(15)), "Plate Carr\xE9" "e (Spherical Earth)");
    // Positions count from 1 and do not follow the type numbers: position 5 holds type 23 and
    // position 23 holds type 12. Positions 0 and 24 lie just outside and give -1.
    EXPECT_EQ(ProjectionTypeAtListPosition(5), 23);
    EXPECT_EQ(ProjectionTypeAtListPosition(1), 1);
    EXPECT_EQ(ProjectionTypeAtListPosition(23), 12);
    EXPECT_EQ(ProjectionTypeAtListPosition(24), -1);
    EXPECT_EQ(ProjectionTypeAtListPosition(0), -1);

    const GeodeticSetup s = HelmertSetup();
    EXPECT_EQ(Text(GetSurveyDatumName(s)), "ED50");
    // Slot 3 holds no datum. The datum name then falls back to "Survey Datum", while the spheroid
    // name below becomes "Undefined".
    EXPECT_EQ(Text(GetSetupDatumName(s, 3)), "Survey Datum");
    EXPECT_EQ(Text(GetSetupSpheroidName(s, 0)), "International 1924");
    EXPECT_EQ(Text(GetSetupSpheroidName(s, 3)), "Undefined");
    EXPECT_EQ(Text(GetSetupTransformationName(s, 0)), "WGS 84 to ED50");
    EXPECT_EQ(Text(GetSetupTransformationName(s, 1)), "Undefined");
    // The projection name comes from the type, while the label further down uses the setup's own
    // name with the extra text in round brackets.
    EXPECT_EQ(Text(GetSetupProjectionName(s, nullptr)), "Universal Transverse Mercator (North Hemisphere)");
    const CString extra("31N");
    EXPECT_EQ(Text(GetSetupProjectionLabel(s, &extra)), "UTM zone 31N (31N)");
    EXPECT_EQ(Text(GetSetupHeightModelName(nullptr)), "Survey Datum");
}

TEST_F(SetupTexts, PropertyTextsOfTheTransformer)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    // State 2 is the one with two linked systems; a transformer limited to one system reports 1.
    ASSERT_EQ(trafo.GetState(), 2);
    CString label, value;
    // One row type serves the datum and the transformation tables: the first two numbers are the
    // arguments of the call, the texts its two outputs.
    struct Row
    {
        int slot;
        int row;
        const char* label;
        const char* value;
    };
    EXPECT_EQ(trafo.GetDatumPropertyCount(), 6);
    // The count of 6 is not an upper bound for the row number, since row 6 still answers with the
    // unit factor. Row 0 holds a heading that differs by slot.
    for (const Row& r : {Row{0, 0, "Datum", "Survey Datum"}, Row{1, 0, "Datum", "Second Datum"},
                         Row{0, 3, "Semi-major axis (a)", "6378388.000"}, Row{0, 5, "Inverse flattening (1/f)", "297.0000000"},
                         Row{1, 1, "Datum name", "WGS 84"}, Row{0, 6, "Conversion factor to meters", "1.00000000000000"}}) {
        SCOPED_TRACE(r.label);
        trafo.GetDatumProperty(r.slot, r.row, label, value);
        EXPECT_EQ(Text(label), r.label);
        EXPECT_EQ(Text(value), r.value);
    }
    // A slot without a datum returns 0 and still sets the label, so a caller can show it.
    EXPECT_EQ(trafo.GetDatumProperty(5, 1, label, value), 0);
    EXPECT_EQ(Text(label), "Undefined");

    EXPECT_EQ(trafo.GetTransformationPropertyCount(), 9);
    // The transformation answers under index 1 although the setup stores it in slot 0. The return
    // value is the length of the value text, 10 for "+87.000000".
    for (const Row& r : {Row{1, 2, "X shift (dX)", "+87.000000"}, Row{1, 8, "Scale correction", "+0.0000000000 ppm"},
                         Row{1, 9, "Rotation convention", "Position vector rotation"},
                         Row{1, 5, "X rotation (Rx)", "+0.00000000 \""}, Row{1, 11, "Rotation center point", "Not Defined"}}) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(trafo.GetTransformationProperty(r.slot, r.row, label, value), static_cast<int>(std::strlen(r.value)));
        EXPECT_EQ(Text(label), r.label);
        EXPECT_EQ(Text(value), r.value);
    }
    // Indexes on either side of the valid one return 0 and clear the value, so no text from an
    // earlier row is left behind.
    for (int index : {0, 4}) {
        EXPECT_EQ(trafo.GetTransformationProperty(index, 2, label, value), 0);
        EXPECT_TRUE(value.IsEmpty());
    }

    EXPECT_EQ(trafo.GetProjectionPropertyCount(), 6);
    // The row is two above the parameter index: row 6 shows parameter 4, 0.9996, and row 4 shows
    // parameter 2, 500000.
    trafo.GetProjectionProperty(6, label, value);
    EXPECT_EQ(Text(label), "Scale factor at longitude of origin");
    EXPECT_EQ(Text(value), "0.999600");
    trafo.GetProjectionProperty(4, label, value);
    EXPECT_EQ(Text(value), "500000.000");

    // The count by projection type, on the working setup alone.
    struct Count
    {
        int type;
        double p6;
        int count;
    };
    // Type 10 appears twice because its count depends on the sixth parameter: 0.5 adds a row and
    // gives 7, zero leaves 6.
    for (const Count& c : {Count{23, 0.0, 0}, Count{10, 0.5, 7}, Count{10, 0.0, 6}, Count{5, 0.0, 7}, Count{6, 0.0, 8},
                           Count{1000, 0.0, 0}}) {
        // A new copy for each case keeps one case's type and parameter out of the next. The
        // transformer gets the copy as its working setup, and s stays as it was.
        GeodeticSetup w = s;
        w.SetProjectionType(c.type);
        w.SetProjectionParameter(5, c.p6);
        trafo.SetWorkingSetup(w);
        EXPECT_EQ(trafo.GetProjectionPropertyCount(), c.count) << c.type;
    }

    // One system: no transformation rows.
    CDatumTrafo one(&s, 0, 0);
    EXPECT_EQ(one.GetTransformationPropertyCount(), 0);
    EXPECT_EQ(one.GetTransformationProperty(1, 2, label, value), 0);
    // A transformer without a setup answers with zero instead of needing a check by the caller.
    CDatumTrafo none;
    EXPECT_EQ(none.GetDatumPropertyCount(), 0);
}

TEST_F(SetupTexts, SelectionLists)
{
    GeodeticSetup s = HelmertSetup();
    // Slot 2 stays empty on purpose. The list passes over it and keeps the slot number as item
    // data, so the third entry carries 3 and its position cannot stand in for the slot.
    s.SetDatum(3, MakeDatum(4, "Bessel", "Bessel 1841", 6377397.155, 299.1528128));
    Vyk::ListSinkItems list;
    EXPECT_TRUE(FillDatumList(&list, &s));
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetItemData(0), 0u);
    EXPECT_EQ(list.GetItemData(1), 1u);
    EXPECT_EQ(list.GetItemData(2), 3u);
    EXPECT_EQ(Text(list.Items()[2].text), "Bessel");
    // Filling replaces the old content: three entries become one. Without a setup the list still
    // offers the survey datum with data 0.
    EXPECT_TRUE(FillDatumList(&list, nullptr));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Text(list.Items()[0].text), "Survey Datum");
    EXPECT_EQ(list.GetItemData(0), 0u);

    // A local grid gives two entries, the grid under the setup's name with data 1 and the
    // projection beneath it with data 9. Without a local grid, data 1 belongs to the single entry,
    // as the second call shows.
    const GeodeticSetup grid = LocalGridSetup();
    EXPECT_TRUE(FillGridTypeList(&list, &grid));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Text(list.Items()[0].text), "Harbour grid");
    EXPECT_EQ(list.GetItemData(0), 1u);
    EXPECT_EQ(Text(list.Items()[1].text), "Universal Transverse Mercator (North Hemisphere)");
    EXPECT_EQ(list.GetItemData(1), 9u);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_TRUE(FillGridTypeList(&list, &s));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItemData(0), 1u);

    EXPECT_TRUE(FillProjectionTypeList(&list));
    EXPECT_EQ(list.GetCount(), 23);
    // Item index 4 is list position 5, which holds type 23.
    EXPECT_EQ(list.GetItemData(4), 23u);

    // The second datum goes where the entry with data 0 is.
    list.ResetContent();
    for (int data : {5, 0, 7}) {
        const int i = list.AddString("entry");
        list.SetItemData(i, static_cast<std::uintptr_t>(data));
    }
    // Selects the entry with data 7. The insertion ahead of it moves it from index 2 to 3, so
    // keeping the selection means following the entry and not its index.
    list.SetCurSel(2);
    // An empty text gives the default name. The new entry takes index 1 and pushes the one with
    // data 0 down to index 2.
    EXPECT_TRUE(SetSecondDatumItem(&list, CString(), 1, true));
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(Text(list.Items()[1].text), "Second Datum");
    // Item data is unsigned and as wide as a pointer, so the marker -1 has to be read back through
    // a signed type of the same width.
    EXPECT_EQ(static_cast<int>(static_cast<std::intptr_t>(list.GetItemData(1))), -1);
    EXPECT_EQ(list.GetItemData(list.GetCurSel()), 7u);
    // Again: the old entry goes, one entry stays; without keep, data 0 is selected.
    EXPECT_TRUE(SetSecondDatumItem(&list, "ED50 (2)", 1, false));
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(Text(list.Items()[1].text), "ED50 (2)");
    EXPECT_EQ(list.GetItemData(list.GetCurSel()), 0u);
    EXPECT_TRUE(SetDatumItem(&list, "Survey", 0, false));
    EXPECT_EQ(Text(list.Items()[FindListItemByData(&list, 0)].text), "Survey");
    // A value not in the list and a null list both give -1, which is also the data of the
    // second-datum entry, so index and data must not be mixed up.
    EXPECT_EQ(FindListItemByData(&list, 42), -1);
    EXPECT_EQ(FindListItemByData(nullptr, 0), -1);
}

TEST_F(SetupTexts, Predicates)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    // Shift type 0 counts as the seven-parameter method even though this setup gives a translation
    // and no rotation or scale.
    EXPECT_TRUE(trafo.IsSevenParameterTransformation(0, 0));
    EXPECT_FALSE(trafo.IsTimeDependentTransformation(0, 0));
    EXPECT_FALSE(trafo.IsSevenParameterTransformation(3, 0));
    EXPECT_TRUE(trafo.IsWgs84System(1, 4));
    EXPECT_FALSE(trafo.IsWgs84System(0, 3));
    int zone = 0;
    EXPECT_TRUE(trafo.GetUtmZone(zone));
    // The zone follows from the central meridian of 3 degrees: (3 + 183) / 6 = 31.
    EXPECT_EQ(zone, 31);

    // The fourth value is the shift type. Setting it to 1 selects the North Sea method and rules
    // out the seven-parameter one, with the same translation.
    const GeodeticSetup northSea = HelmertSetup(87.0, 98.0, 121.0, 1);
    CDatumTrafo ns(&northSea, -1, -1);
    EXPECT_TRUE(ns.IsNorthSeaTransformation(0, 0));
    EXPECT_FALSE(ns.IsSevenParameterTransformation(0, 0));

    const GeodeticSetup grid = LocalGridSetup();
    CDatumTrafo local(&grid, -1, -1);
    // The projection is still UTM 31N, but the final coordinates are those of the local grid, so
    // no zone is reported.
    EXPECT_FALSE(local.GetUtmZone(zone));

    CDatumTrafo one(&s, 0, 0);
    ASSERT_EQ(one.GetState(), 1);
    EXPECT_FALSE(one.UsesNadconGrid(0));
    CDatumTrafo none;
    EXPECT_FALSE(none.IsSevenParameterTransformation(0, 0));
}

TEST_F(SetupTexts, ResultAndPositionRecords)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    std::array<std::uint8_t, kResultRecordSize> record{};
    const rb::Bytes r{record.data(), record.size()};
    const double start[3] = {52.0, 4.0, 10.0};
    // The final false means degrees. The geographic block has to be filled first, because the next
    // call works out the grid block from it.
    WriteResultTriple(start, r, 0, false);
    trafo.SetResultGridFromGeographic(r, {}, 0);
    const auto before = record;

    // Offset 364 holds a distance in metres and 368 its direction in degrees from north: 100 at 90
    // degrees adds 100 to the easting at 176 and nothing to the northing at 184.
    rb::WriteFloat(r, 364, 100.0f);
    rb::WriteFloat(r, 368, 90.0f);
    EXPECT_EQ(trafo.MoveResult(r, 0.0), 0);
    // The comparison stops at byte 364 because the two floats just written start there.
    EXPECT_EQ(std::memcmp(record.data(), before.data(), 364), 0);
    trafo.MoveResult(r, 1.0);
    EXPECT_NEAR(rb::ReadDouble(r, 176), rb::ReadDouble(before, 176) + 100.0, 1e-6);
    EXPECT_NEAR(rb::ReadDouble(r, 184), rb::ReadDouble(before, 184), 1e-6);
    // Converts the moved grid position back independently, to show that MoveResult brings the
    // latitude at 160 and the longitude at 168 along with the grid values.
    double expected[3] = {rb::ReadDouble(r, 176), rb::ReadDouble(r, 184), rb::ReadDouble(r, 312)};
    trafo.Convert(expected, 1, 0, 0, 0, false);
    EXPECT_NEAR(rb::ReadDouble(r, 160), expected[0], 1e-12);
    EXPECT_NEAR(rb::ReadDouble(r, 168), expected[1], 1e-12);
    EXPECT_GT(rb::ReadDouble(r, 168), 4.0);

    // Triples through the record.
    const double radians[3] = {0.9, 0.07, 12.5};
    WriteResultTriple(radians, r, 0, true);
    double back[3];
    ASSERT_TRUE(ReadResultTriple(back, r, 0, true));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], radians[i], 1e-15);
    // The record has no geocentric triple to read, so type 2 is refused.
    EXPECT_FALSE(ReadResultTriple(back, r, 2, true));

    // A result from a position record of WGS 84 geocentric coordinates.
    std::array<std::uint8_t, kPositionRecordSize> position{};
    const rb::Bytes p{position.data(), position.size()};
    double xyz[3] = {52.0, 4.0, 0.0};
    // Both system arguments are 1, so the point becomes geocentric within WGS 84 and no datum
    // shift enters.
    trafo.Convert(xyz, 0, 2, 1, 1, false);
    rb::WriteInt32(p, 0, 77);
    rb::WriteInt32(p, 84, 1);
    rb::WriteDouble(p, 88, xyz[0]);
    rb::WriteDouble(p, 96, xyz[1]);
    rb::WriteDouble(p, 104, xyz[2]);
    // The filler makes a field the call leaves alone show up as a wrong value instead of a
    // plausible zero.
    record.fill(0xAB);
    EXPECT_EQ(trafo.FillResultFromPosition(p, r, 0), 1);
    EXPECT_EQ(rb::ReadInt32(r, 0), 496);
    EXPECT_EQ(rb::ReadInt16(r, 4), 258);
    // The number at offset 0 of the position record moves to offset 8 of the result.
    EXPECT_EQ(rb::ReadInt32(r, 8), 77);
    EXPECT_EQ(rb::ReadInt32(r, 12), 0);
    // The easting is in the survey system, after the datum shift, while the triple from 272 keeps
    // the WGS 84 latitude, longitude and height that went in.
    EXPECT_NEAR(rb::ReadDouble(r, 176), 568743.435291, 1e-3);
    EXPECT_NEAR(rb::ReadDouble(r, 272), 52.0, 1e-9);
    EXPECT_NEAR(rb::ReadDouble(r, 280), 4.0, 1e-9);
    EXPECT_NEAR(rb::ReadDouble(r, 288), 0.0, 1e-3);
    // A system without a projection: header, words and unit scale factors.
    GeodeticSetup bare = s;
    bare.SetProjectionType(0);
    CDatumTrafo plain(&bare, -1, -1);
    // Refilled so that the results of the previous call cannot satisfy the checks; the easting
    // must really be written as zero.
    record.fill(0xAB);
    EXPECT_EQ(plain.FillResultFromPosition(p, r, 0), 1);
    EXPECT_EQ(rb::ReadDouble(r, 344), 1.0);
    EXPECT_EQ(rb::ReadDouble(r, 352), 1.0);
    EXPECT_EQ(rb::ReadDouble(r, 176), 0.0);

    std::array<std::uint8_t, 200> geocentric{};
    const rb::Bytes g{geocentric.data(), geocentric.size()};
    // With 2 at offset 16 the record is turned down; the accepted one below has 3 there.
    rb::WriteInt32(g, 16, 2);
    EXPECT_EQ(trafo.FillResultFromGeocentric(geocentric, r, 0), 0);
    // On the equator at Greenwich X is up: its variance stays up in both
    // rotated covariances; the fourth component is carried.
    rb::WriteInt32(g, 0, 9);
    rb::WriteInt32(g, 16, 3);
    rb::WriteInt32(g, 20, 1);
    rb::WriteDouble(g, 24, 6378137.0);
    // The covariance starts at 56 as a packed triangle, whose diagonal lies at elements 0, 2, 5
    // and 9. Element 0 is the variance of X, and element 9 that of the fourth component.
    rb::WriteDouble(g, 56, 4.0);
    rb::WriteDouble(g, 56 + 8 * 9, 1.0);
    rb::WriteInt32(g, 152, 31);
    ASSERT_EQ(trafo.FillResultFromGeocentric(geocentric, r, 0), 1);
    EXPECT_EQ(rb::ReadInt32(r, 8), 9);
    EXPECT_EQ(rb::ReadInt32(r, 376), 31);
    EXPECT_NEAR(rb::ReadDouble(r, 160), 0.0, 0.01);
    // X points up here, so its variance of 4 moves from element 0 to element 5. The tolerance
    // leaves room for the slight tilt that the datum shift brings.
    EXPECT_NEAR(rb::ReadDouble(r, 80 + 8 * 5), 4.0, 1e-4);
    EXPECT_NEAR(rb::ReadDouble(r, 80), 0.0, 1e-4);
    EXPECT_NEAR(rb::ReadDouble(r, 80 + 8 * 9), 1.0, 1e-12);
    EXPECT_NEAR(rb::ReadDouble(r, 192 + 8 * 5), 4.0, 1e-4);
    EXPECT_NEAR(rb::ReadDouble(r, 192), 0.0, 1e-4);

    // Position records: only kinds 1 and 2 convert.
    rb::WriteInt32(p, 76, 4);
    rb::WriteUInt8(p, 75, 2);
    const auto unchanged = position;
    EXPECT_EQ(trafo.ConvertPositionRecord(p, 0), 0);
    EXPECT_EQ(position, unchanged);
    rb::WriteInt32(p, 76, 1);
    const auto same = position;
    // The coordinates already have type 2, which counts as success without touching a byte.
    EXPECT_EQ(trafo.ConvertPositionRecord(p, 2), 1);
    EXPECT_EQ(position, same);
    EXPECT_EQ(trafo.ConvertPositionRecord(p, 0), 1);
    // Besides the coordinates, the type byte at 75 goes from 2 to 0 and the system at 84 from 1 to
    // 0, so the record keeps describing what it holds.
    EXPECT_EQ(rb::ReadUInt8(p, 75), 0);
    EXPECT_EQ(rb::ReadUInt8(p, 74), 25);
    EXPECT_EQ(rb::ReadInt32(p, 84), 0);

    // An offset: 10 m at 90 degrees.
    std::array<std::uint8_t, 64> offset{};
    const rb::Bytes o{offset.data(), offset.size()};
    rb::WriteFloat(o, 32, 10.0f);
    rb::WriteFloat(o, 36, 90.0f);
    ASSERT_TRUE(PositionFromOffset(o, p, true));
    // East is 10 * sin 90 = 10 and north 10 * cos 90, which rounding may leave a little off zero;
    // hence a bound and not an exact comparison.
    EXPECT_NEAR(rb::ReadDouble(p, 88), 10.0, 1e-12);
    EXPECT_LT(std::fabs(rb::ReadDouble(p, 96)), 1e-12);
    EXPECT_EQ(rb::ReadInt32(p, 76), 4);
    // An offset belongs to no system, which is marked by -1.
    EXPECT_EQ(rb::ReadInt32(p, 84), -1);
}

// A 128-byte position record of kind `kind` holding p as coordinates of type
// `type` in system `system`.
std::array<std::uint8_t, kPositionRecordSize> PositionRecord(int kind, int type, int system, const double* p)
{
    // Bytes not set here stay zero. The array is returned by value, so each caller has its own
    // record to convert in place.
    std::array<std::uint8_t, kPositionRecordSize> record{};
    const rb::Bytes r{record.data(), record.size()};
    rb::WriteInt32(r, 76, kind);
    rb::WriteUInt8(r, 75, static_cast<std::uint8_t>(type));
    rb::WriteInt32(r, 84, system);
    rb::WriteDouble(r, 88, p[0]);
    rb::WriteDouble(r, 96, p[1]);
    rb::WriteDouble(r, 104, p[2]);
    return record;
}

TEST_F(SetupTexts, PositionListsAndGridQuantitiesOfPositionRecords)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    ASSERT_EQ(trafo.GetState(), 2);
    // (52 N, 4 E) as geocentric coordinates of the GNSS system.
    double xyz[3] = {52.0, 4.0, 20.0};
    trafo.Convert(xyz, 0, 2, -1, -1, false);

    // Lists: kinds 1 and 2 convert, an offset and a null entry are passed by.
    auto fix = PositionRecord(1, 2, 0, xyz);
    auto node = PositionRecord(2, 2, 0, xyz);
    auto offset = PositionRecord(4, 2, -1, xyz);
    const auto offsetBefore = offset;
    // The list holds bare pointers: the records are changed where they lie and must outlive it.
    CPtrList list;
    list.AddTail(fix.data());
    // The cast picks the overload for a single element; AddTail also takes a pointer to another
    // list, and a bare nullptr would fit both.
    list.AddTail(static_cast<void*>(nullptr));
    list.AddTail(offset.data());
    list.AddTail(node.data());
    // The result says that something was converted and is not a count: two records change and it
    // is still 1.
    EXPECT_EQ(trafo.ConvertPositionList(list, 0), 1);
    for (const auto* converted : {&fix, &node}) {
        const rb::ConstBytes r{converted->data(), converted->size()};
        EXPECT_EQ(rb::ReadUInt8(r, 75), 0);
        EXPECT_EQ(rb::ReadUInt8(r, 74), 25);
        // Getting 52, 4 and 20 back shows that no datum shift came in between; one of some 87 m
        // would far exceed these tolerances.
        EXPECT_NEAR(rb::ReadDouble(r, 88), 52.0, 1e-9);
        EXPECT_NEAR(rb::ReadDouble(r, 96), 4.0, 1e-9);
        EXPECT_NEAR(rb::ReadDouble(r, 104), 20.0, 1e-4);
    }
    EXPECT_EQ(offset, offsetBefore);
    // Records already in the type still count; a list of offsets does not.
    EXPECT_EQ(trafo.ConvertPositionList(list, 0), 1);
    CPtrList offsets;
    offsets.AddTail(offset.data());
    EXPECT_EQ(trafo.ConvertPositionList(offsets, 0), 0);
    CPtrList empty;
    EXPECT_EQ(trafo.ConvertPositionList(empty, 0), 0);

    // Convergence and scale factor of a record's geocentric position: those of
    // its geographic position in the same system.
    const auto here = PositionRecord(1, 2, 0, xyz);
    const double geographic[3] = {52.0, 4.0, 20.0};
    const double convergence = trafo.ConvertPoint(geographic, 0, 0, false);
    // Roughly (4 - 3) * sin 52 = 0.79 degrees.
    EXPECT_GT(convergence, 0.7); // a degree east of the central meridian at 52 N
    EXPECT_NEAR(trafo.GetPositionConvergence(here, 0, false), convergence, 1e-9);
    // The last argument switches the result from degrees to radians.
    EXPECT_NEAR(trafo.GetPositionConvergence(here, 0, true), convergence / 57.29577951308232, 1e-11);
    const double scale = trafo.GetScaleFactorAt(geographic, 0, 0, false);
    // The factor is 0.9996 on the central meridian and grows with distance from it; about 69 km to
    // the east it is near 0.99966.
    EXPECT_GT(scale, 0.9996);
    EXPECT_LT(scale, 0.9998);
    EXPECT_NEAR(trafo.GetPositionScaleFactor(here, 0, false), scale, 1e-12);
    // This call returns a status and leaves the factor in the transformer, where GetScaleFactor1
    // picks it up.
    EXPECT_EQ(trafo.PreparePositionScaleFactors(here, 0, false), 1);
    EXPECT_NEAR(trafo.GetScaleFactor1(0), scale, 1e-12);
    // The third coordinate would start at byte 104, beyond these 100. The answers are then the
    // neutral ones, no convergence and a factor of 1.
    const std::array<std::uint8_t, 100> shortRecord{};
    EXPECT_EQ(trafo.GetPositionConvergence(shortRecord, 0, false), 0.0);
    EXPECT_EQ(trafo.GetPositionScaleFactor(shortRecord, 0, false), 1.0);
    EXPECT_EQ(trafo.PreparePositionScaleFactors(shortRecord, 0, false), 0);

    // Local vector: 100 m along the local north of the first position.
    const double lat = 52.0 / 57.29577951308232, lon = 4.0 / 57.29577951308232;
    // Unit vector along local north in geocentric axes, the derivative of the up direction by
    // latitude.
    const double north[3] = {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
    double ahead[3];
    for (int i = 0; i < 3; ++i)
        ahead[i] = xyz[i] + 100.0 * north[i];
    auto second = PositionRecord(1, 2, 0, ahead);
    const auto first = here;
    // The second record is input and output: its coordinates are replaced by east, north and up,
    // while its type byte stays 2. The first is left alone.
    ASSERT_EQ(trafo.GetPositionLocalVector(here, second, 0), 1);
    EXPECT_EQ(here, first);
    EXPECT_NEAR(rb::ReadDouble(second, 88), 0.0, 1e-6);
    EXPECT_NEAR(rb::ReadDouble(second, 96), 100.0, 1e-6);
    EXPECT_NEAR(rb::ReadDouble(second, 104), 0.0, 1e-6);
    EXPECT_EQ(rb::ReadUInt8(second, 75), 2);

    // Grid difference: the position 1000 m east on the grid (within the
    // 0.1 mm of the geocentric-to-geographic iteration of the way back).
    double east[3] = {52.0, 4.0, 20.0};
    trafo.Convert(east, 0, 1, -1, 0, false);
    // The 1000 m are added in grid coordinates, so the route goes to the grid and back to
    // geocentric; a step in geocentric axes would not be 1000 m on the grid.
    east[0] += 1000.0;
    trafo.Convert(east, 1, 2, 0, -1, false);
    auto other = PositionRecord(1, 2, 0, east);
    ASSERT_EQ(trafo.GetPositionGridDifference(here, other, 0), 1);
    EXPECT_EQ(here, first);
    // The difference is second minus first, so a point further east gives a positive value.
    EXPECT_NEAR(rb::ReadDouble(other, 88), 1000.0, 2e-4);
    EXPECT_NEAR(rb::ReadDouble(other, 96), 0.0, 2e-4);
    EXPECT_NEAR(rb::ReadDouble(other, 104), 0.0, 2e-4);
    EXPECT_EQ(trafo.GetPositionGridDifference(shortRecord, other, 0), 0);
}

TEST_F(SetupTexts, NodeAndFixRecords)
{
    const GeodeticSetup s = HelmertSetup();
    CDatumTrafo trafo(&s, -1, -1);
    std::array<std::uint8_t, 688> node{};
    const rb::Bytes n{node.data(), node.size()};
    rb::WriteInt32(n, 0, 12);
    // Copies four letters without a terminator; the zeroed array supplies it.
    std::memcpy(node.data() + 4, "Buoy", 4);
    // Seconds that would show as 60 carry into the minutes.
    const double geographic[3] = {52.0 + 0.9999999999 / 60.0, 4.0, 5.0};
    ASSERT_TRUE(WriteNodeTriple(geographic, n, 0, false));
    EXPECT_EQ(rb::ReadInt32(n, 608), 52);
    EXPECT_EQ(rb::ReadInt32(n, 612), 1);
    EXPECT_EQ(rb::ReadFloat(n, 616), 0.0f);
    EXPECT_EQ(rb::ReadUInt8(n, 620), 'N');
    double back[3];
    ASSERT_TRUE(ReadNodeTriple(back, n, 0, false));
    EXPECT_NEAR(back[0], 52.0 + 1.0 / 60.0, 1e-12);
    EXPECT_NEAR(back[1], 4.0, 1e-12);

    // A geographic node gets its grid coordinates; the height stays.
    const double start[3] = {52.0, 4.0, 5.0};
    WriteNodeTriple(start, n, 0, false);
    trafo.ConvertNode(n);
    double grid[3] = {52.0, 4.0, 5.0};
    trafo.Convert(grid, 0, 1, 0, 0, false);
    // The node keeps its northing at 640 ahead of its easting at 648, the reverse of the order
    // Convert uses.
    EXPECT_NEAR(rb::ReadDouble(n, 648), grid[0], 1e-6);
    EXPECT_NEAR(rb::ReadDouble(n, 640), grid[1], 1e-6);
    EXPECT_EQ(rb::ReadDouble(n, 656), 5.0);

    std::array<std::uint8_t, kPositionRecordSize> position{};
    const rb::Bytes p{position.data(), position.size()};
    // The id moves from offset 0 to 4 and the name from 4 to 12, kind 2 marks a node, and the
    // coordinates become geocentric.
    ASSERT_EQ(trafo.PositionFromNode(n, p), 1);
    EXPECT_EQ(rb::ReadInt32(p, 76), 2);
    EXPECT_EQ(rb::ReadInt32(p, 4), 12);
    EXPECT_EQ(rb::ReadText(p, 12, 61).substr(0, 4), "Buoy");
    EXPECT_EQ(rb::ReadUInt8(p, 75), 2);
    double xyz[3] = {52.0, 4.0, 5.0};
    trafo.Convert(xyz, 0, 2, 0, 0, false);
    EXPECT_NEAR(rb::ReadDouble(p, 88), xyz[0], 1e-3);
    EXPECT_NEAR(rb::ReadDouble(p, 104), xyz[2], 1e-3);
    // The same record is filled again without conversion, so the latitude stays in degrees and the
    // type byte must drop from 2 to 0.
    ASSERT_TRUE(PositionFromNodeUnconverted(n, p));
    EXPECT_NEAR(rb::ReadDouble(p, 88), 52.0, 1e-6);
    EXPECT_EQ(rb::ReadUInt8(p, 75), 0);

    // A fix of system number 2 (WGS 84).
    std::array<std::uint8_t, 64> fix{};
    const rb::Bytes f{fix.data(), fix.size()};
    rb::WriteInt32(f, 4, 3);
    // The number in a fix counts from 1, so 2 means system index 1, the source system in the
    // Convert call below.
    rb::WriteInt32(f, 20, 2);
    WriteFixTriple(start, f, 0, false);
    ASSERT_EQ(trafo.PositionFromFix(f, p), 1);
    EXPECT_EQ(rb::ReadInt32(p, 76), 1);
    double wgs[3] = {52.0, 4.0, 5.0};
    // Goes from system 1 to system 0, so the expected coordinates include the datum shift.
    trafo.Convert(wgs, 0, 2, 1, 0, false);
    EXPECT_NEAR(rb::ReadDouble(p, 88), wgs[0], 1e-3);
    // A fix takes no grid triple, so type 1 is refused.
    EXPECT_FALSE(WriteFixTriple(start, f, 1, false));
    // A system number with no index before it (the least int) is refused.
    rb::WriteInt32(f, 20, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(PositionFromFixUnconverted(f, p));
    EXPECT_EQ(trafo.PositionFromFix(f, p), 0);
    // Records too short change nothing.
    std::array<std::uint8_t, 100> shortNode{};
    EXPECT_FALSE(WriteNodeTriple(start, {shortNode.data(), shortNode.size()}, 0, false));
    EXPECT_EQ(trafo.ConvertNode({shortNode.data(), shortNode.size()}), 0.0);
}

} // namespace setup_texts_test
