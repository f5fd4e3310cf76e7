/*
 * Exercises the datum, GNSS system and projection queries of CHdrList on small lists built in
 * memory. Helpers pack values at fixed byte offsets into raw records and append them under a
 * numeric record type; the tests then query or rewrite the list and read the bytes back. Two
 * numberings run side by side: datum records carry ids that start at 1, while some other records
 * and return values hold an index equal to id - 1. Many cases pin what a failed lookup leaves
 * behind, since the fallbacks differ from method to method.
 */
#include "projdb/header_datum_records.h"

#include "projdb/datum_tests.h"
#include "projdb/header_list.h"
#include "projdb/record_bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace datum_records_test {

namespace rb = Vyk::RecordBytes;

// The two inverse flattenings differ only from the sixth decimal on, so an ellipsoid comparison
// with a coarse tolerance would mix up WGS 84 and GRS 80.
constexpr double kWgs84InvF = 298.257223563;
constexpr double kGrs80InvF = 298.257222101;

// Packs 72 bytes: the id at 0, a 19-byte name at 4, a 23-byte ellipsoid name at 23, then doubles
// at 48, 56 and 64. The factor scales the semi-major axis to metres.
std::vector<std::uint8_t> DatumRecord(int id, const std::string& name, const std::string& ellipsoid, double a,
                                      double factor, double invF)
{
    std::vector<std::uint8_t> record(72);
    rb::WriteInt32(record, 0, id);
    rb::WriteText(record, 4, 19, name);
    rb::WriteText(record, 23, 23, ellipsoid);
    rb::WriteDouble(record, 48, a);
    rb::WriteDouble(record, 56, factor);
    rb::WriteDouble(record, 64, invF);
    return record;
}

void AddDatum(CHdrList& list, int id, const std::string& name, const std::string& ellipsoid, double invF,
              double a = 6378137.0, double factor = 1.0)
{
    const auto record = DatumRecord(id, name, ellipsoid, a, factor, invF);
    list.AddRecord(13, 72, record.data(), -1);
}

// Bytes not named in the offset and value pairs stay zero, so a test lists only the fields it
// relies on. An offset must leave room for four bytes within the given size.
void AddInts(CHdrList& list, int recId, int size, const std::vector<std::pair<int, int>>& fields)
{
    std::vector<std::uint8_t> record(static_cast<std::size_t>(size));
    for (const auto& [offset, value] : fields)
        rb::WriteInt32(record, offset, value);
    list.AddRecord(recId, size, record.data(), -1);
}

// GetRecord hands out a bare pointer, so the view is made just long enough to reach the field. The
// caller must know that the record exists and is at least offset + 4 bytes long.
int IntAt(const std::uint8_t* record, int offset)
{
    return rb::ReadInt32({record, static_cast<std::size_t>(offset) + 4}, offset);
}

TEST(DatumRecordsTest, FindsTheWgs84DatumByTheLowestId)
{
    CHdrList list;
    AddDatum(list, 1, "ED 50", "International 1924", 297.0, 6378388.0);
    AddDatum(list, 3, "WGS 84", "WGS 84", kWgs84InvF);
    AddDatum(list, 2, "WGS 84", "WGS 84", kWgs84InvF);
    // This variant returns id - 1: of the matching ids 3 and 2 the lower one wins although it was
    // added later, giving 1. The variant below delivers the id itself, 2.
    EXPECT_EQ(list.FindWgs84DatumId(false), 1);
    int id = 0;
    EXPECT_TRUE(list.FindWgs84Datum(id, false));
    EXPECT_EQ(id, 2);

    CHdrList kilometres;
    // The axis is compared after scaling: 6378.137 * 1000 = 6378137 m, so a datum kept in
    // kilometres still counts as WGS 84.
    AddDatum(kilometres, 4, "WGS 84", "WGS 84", kWgs84InvF, 6378.137, 1000.0);
    EXPECT_EQ(kilometres.FindWgs84DatumId(false), 3);
}

TEST(DatumRecordsTest, Wgs84FallsBackToGrs80OnlyWhenAsked)
{
    CHdrList list;
    AddDatum(list, 1, "ED 50", "International 1924", 297.0, 6378388.0);
    AddDatum(list, 6, "ETRS89", "GRS 80", kGrs80InvF);
    AddDatum(list, 4, "ITRF2014", "GRS 1980", kGrs80InvF);
    EXPECT_EQ(list.FindWgs84DatumId(false), -1);
    // Starts at a value other than zero to show that a failed search resets the output to 0
    // instead of leaving it alone.
    int id = 7;
    EXPECT_FALSE(list.FindWgs84Datum(id, false));
    EXPECT_EQ(id, 0);
    // The ITRF datum passes the GRS 80 test in mode 1; ETRS89 only its numbers.
    EXPECT_EQ(list.FindWgs84DatumId(true), 3);

    CHdrList namesDiffer;
    AddDatum(namesDiffer, 6, "ETRS89", "GRS 80", kGrs80InvF);
    EXPECT_EQ(namesDiffer.FindWgs84DatumId(true), 5);
}

TEST(DatumRecordsTest, FindsGrs80AndItrfDatums)
{
    CHdrList list;
    AddDatum(list, 3, "ITRF2014", "GRS 80", kGrs80InvF);
    AddDatum(list, 5, "ITRF2008", "GRS 80", kGrs80InvF);
    int id = 0;
    EXPECT_TRUE(list.FindItrfDatum(id, "ITRF2008"));
    EXPECT_EQ(id, 5);
    // Without a name, an ITRF datum of whatever year will do, and id 3 is the answer.
    EXPECT_TRUE(list.FindItrfDatum(id, nullptr));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(list.FindItrfDatum(id, "ITRF2005"));
    EXPECT_EQ(id, 0);

    // The flag decides whether ITRF datums may stand in for GRS 80. With false both are passed
    // over until ETRS89 is added as id 9; with true id 3 is accepted.
    EXPECT_FALSE(list.FindGrs80Datum(id, false));
    EXPECT_TRUE(list.FindGrs80Datum(id, true));
    EXPECT_EQ(id, 3);
    AddDatum(list, 9, "ETRS89", "GRS 80", kGrs80InvF);
    EXPECT_TRUE(list.FindGrs80Datum(id, false));
    EXPECT_EQ(id, 9);
}

TEST(DatumRecordsTest, DatumNamesAndIds)
{
    CHdrList list;
    EXPECT_EQ(list.GetNextDatumId(), 1);
    EXPECT_FALSE(list.HasDatumWithId1());
    EXPECT_EQ(list.GetSurveyDatumIndex(), -1);
    AddDatum(list, 1, "RD Bessel   ", "Bessel 1841", 299.1528128, 6377397.155);
    // A name that fills its field is read within it.
    AddDatum(list, 4, std::string(30, 'N'), std::string(30, 'E'), 300.0);
    EXPECT_TRUE(list.HasDatumWithId1());
    EXPECT_EQ(list.GetSurveyDatumIndex(), 0);
    // The next id is the highest one plus one, 4 + 1 = 5; the free ids 2 and 3 are not filled.
    EXPECT_EQ(list.GetNextDatumId(), 5);
    EXPECT_EQ(list.GetDatumName(1), "RD Bessel");
    // An index is turned into an id by adding one, so index 0 names datum 1. The padding blanks of
    // the stored name are trimmed.
    EXPECT_EQ(list.GetDatumNameByIndex(0), "RD Bessel");
    // The name field has 19 bytes and the last stays a terminating zero, which leaves 18 of the 30
    // letters.
    EXPECT_EQ(list.GetDatumName(4), std::string(18, 'N'));
    // An id without a record gets a default name rather than an empty text, so the name does not
    // tell whether the datum exists; FindDatum does.
    EXPECT_EQ(list.GetDatumName(2), "Survey Datum");
    EXPECT_EQ(list.GetDatumName(0), "Survey Datum");
    EXPECT_EQ(list.FindDatum(0), nullptr);
    EXPECT_EQ(list.FindDatum(4), list.GetRecord(13, 2));
}

TEST(DatumRecordsTest, MatchingDatumsAndGnssSystemDatums)
{
    CHdrList list;
    AddDatum(list, 1, "WGS 84", "WGS 84", kWgs84InvF);
    AddDatum(list, 2, "Other", "WGS 84", kWgs84InvF);
    AddDatum(list, 3, "Third", "WGS 84", kWgs84InvF);
    // Id 9 is in no record of the list: matching goes by names and ellipsoid values, not by id,
    // because the ids may come from another numbering.
    const auto same = DatumRecord(9, "WGS 84", "WGS 84", 6378137.0, 1.0, kWgs84InvF);
    EXPECT_EQ(list.FindMatchingDatum(same), list.GetRecord(13, 1));
    // Without a name match the last datum on the same ellipsoid answers.
    const auto renamed = DatumRecord(9, "Local", "WGS 84", 6378137.0, 1.0, kWgs84InvF);
    EXPECT_EQ(list.FindMatchingDatum(renamed), list.GetRecord(13, 3));
    EXPECT_EQ(list.FindMatchingDatum({}), nullptr);

    std::vector<std::uint8_t> system(84);
    rb::WriteText(system, 4, 12, "Other");
    rb::WriteInt32(system, 16, 2);
    EXPECT_EQ(list.FindDatumForGnssSystem(system), list.GetRecord(13, 2));
    // No datum has id 7, so the id at offset 16 leads nowhere. Datum 2 still answers, its name
    // being the text "Other" stored at offset 4.
    rb::WriteInt32(system, 16, 7);
    EXPECT_EQ(list.FindDatumForGnssSystem(system), list.GetRecord(13, 2));
    EXPECT_EQ(list.FindDatumForGnssSystem({}), nullptr);
}

TEST(DatumRecordsTest, DatumPairsMatchInEitherOrder)
{
    CHdrList list;
    AddInts(list, 206, 88, {{0, 2}, {4, 1}});
    AddInts(list, 188, 40, {{0, 1}, {4, 3}});
    AddInts(list, 246, 88, {{0, 1}, {4, 2}});
    AddInts(list, 247, 40, {{0, 2}, {4, 1}});
    EXPECT_TRUE(list.HasDatumPair(1, 2));
    EXPECT_TRUE(list.HasDatumPair(2, 1));
    // The pair 1 and 3 exists only in record type 188, which HasDatumPair leaves out; that type
    // has its own query.
    EXPECT_FALSE(list.HasDatumPair(1, 3));
    EXPECT_TRUE(list.HasDatumPair188(3, 1));
    EXPECT_EQ(list.FindDatumPair246(2, 1), list.GetRecord(246, 1));
    EXPECT_EQ(list.FindDatumPair247(1, 2), list.GetRecord(247, 1));
    // Both ends must match. Datum 2 occurs in the 206 record, but its partner is 1.
    EXPECT_EQ(list.FindDatumPair206(2, 2), nullptr);
}

TEST(DatumRecordsTest, ReplaceDatumIdRewritesEveryReference)
{
    CHdrList list;
    AddDatum(list, 2, "D2", "E", 300.0);
    AddInts(list, 71, 84, {{0, 4}, {16, 2}});
    AddInts(list, 206, 88, {{0, 2}, {4, 1}});
    AddInts(list, 247, 40, {{0, 1}, {4, 2}});
    AddInts(list, 200, 112, {{20, 2}});
    // A stored 1 stands for datum 2 and must become 5 - 1 = 4. A stored 0 stands for datum 1 and
    // must not change.
    AddInts(list, 204, 688, {{32, 1}, {36, 0}, {308, 1}});
    AddInts(list, 258, 712, {{32, 0}, {36, 1}, {308, 1}});
    list.ReplaceDatumId(2, 5);
    EXPECT_EQ(IntAt(list.GetRecord(13, 1), 0), 5);
    EXPECT_EQ(IntAt(list.GetRecord(71, 1), 16), 5);
    EXPECT_EQ(IntAt(list.GetRecord(206, 1), 0), 5);
    EXPECT_EQ(IntAt(list.GetRecord(206, 1), 4), 1);
    EXPECT_EQ(IntAt(list.GetRecord(247, 1), 4), 5);
    EXPECT_EQ(IntAt(list.GetRecord(200, 1), 20), 5);
    // The index fields hold id - 1.
    EXPECT_EQ(IntAt(list.GetRecord(204, 1), 32), 4);
    EXPECT_EQ(IntAt(list.GetRecord(204, 1), 36), 0);
    EXPECT_EQ(IntAt(list.GetRecord(204, 1), 308), 4);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 36), 4);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 32), 0);
}

TEST(DatumRecordsTest, RemapDatumIdsFollowsTheOtherNumbering)
{
    CHdrList list;
    AddDatum(list, 1, "WGS 84", "WGS 84", kWgs84InvF);
    AddDatum(list, 2, "ED 50", "International 1924", 297.0, 6378388.0);
    AddInts(list, 71, 84, {{0, 4}, {16, 7}});
    AddInts(list, 71, 84, {{0, 5}, {16, 8}});
    AddInts(list, 200, 112, {{20, 8}});
    AddInts(list, 258, 712, {{32, 6}, {36, 7}, {308, 0}});

    const auto same = DatumRecord(1, "WGS 84", "WGS 84", 6378137.0, 1.0, kWgs84InvF);
    // The one datum passed in has the same id on both sides, so there is nothing to translate and
    // the call reports false.
    EXPECT_FALSE(list.RemapDatumIds({same}));

    // Their 7 is our 2; their 8 is unknown here.
    const auto ed50 = DatumRecord(7, "ED 50", "International 1924", 6378388.0, 1.0, 297.0);
    const auto unknown = DatumRecord(8, "Tokyo", "Bessel 1841", 6377397.155, 1.0, 299.1528128);
    // An unknown datum is treated by record type: the type 71 record that refers to 8 is removed,
    // while the type 200 field falls back to datum 1. In the index fields, 6 means their id 7, our
    // 2, stored as 1; 7 means their unknown 8 and becomes 0.
    ASSERT_TRUE(list.RemapDatumIds({same, ed50, unknown}));
    ASSERT_EQ(list.CountRecords(71), 1);
    EXPECT_EQ(IntAt(list.GetRecord(71, 1), 16), 2);
    EXPECT_EQ(IntAt(list.GetRecord(200, 1), 20), 1);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 32), 1);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 36), 0);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 308), 0);
}

TEST(DatumRecordsTest, SetDatumEpochsWritesOnlyEpochRecordsOfKind2)
{
    CHdrList list;
    // The kind goes to offset 8 and the epoch to 32. The event offset of 9 differs from the -1
    // used elsewhere, so the later check can prove that rewriting an epoch keeps it.
    const auto addEpoch = [&list](int kind, double epoch) {
        std::vector<std::uint8_t> record(40);
        rb::WriteInt32(record, 8, kind);
        rb::WriteDouble(record, 32, epoch);
        list.AddRecord(247, 40, record.data(), 9);
    };
    addEpoch(2, 0.0);
    addEpoch(2, 2010.5);
    addEpoch(1, 0.0);
    // Reads the list afresh on each call, so it sees the records as they stand after an update.
    const auto epochs = [&list]() {
        std::vector<double> values;
        for (int n = 1; n <= list.CountRecords(247); ++n)
            values.push_back(rb::ReadDouble({list.GetRecord(247, n), 40}, 32));
        return values;
    };
    // The epoch 1899.5 is refused outright, even with the overwrite flag set, and no record
    // changes.
    EXPECT_FALSE(list.SetDatumEpochs(1899.5, 1));
    EXPECT_EQ(epochs(), (std::vector<double>{0.0, 2010.5, 0.0}));
    // Without the overwrite flag only an epoch of 0 is filled in, so 2010.5 stays. The next such
    // call finds no empty kind 2 epoch and returns false.
    EXPECT_TRUE(list.SetDatumEpochs(2020.0, 0));
    EXPECT_EQ(epochs(), (std::vector<double>{2020.0, 2010.5, 0.0}));
    EXPECT_FALSE(list.SetDatumEpochs(2021.0, 0));
    EXPECT_TRUE(list.SetDatumEpochs(2022.0, 1));
    EXPECT_EQ(epochs(), (std::vector<double>{2022.0, 2022.0, 0.0}));
    EXPECT_EQ(list.GetEntry(247, 1)->EventOffset, 9);
    EXPECT_TRUE(list.SetDatumEpochsToToday(1));
    // Depends on the system clock; it holds on a machine whose date is past the start of 2022.
    EXPECT_GT(epochs()[0], 2022.0);
}

TEST(DatumRecordsTest, GnssSystemNumbersAndDatums)
{
    CHdrList list;
    // New numbers start at 4 even in an empty list. Adding system 2 does not change that, whereas
    // 6 raises the next number to 7.
    EXPECT_EQ(list.GetNextGnssSystemNumber(), 4);
    EXPECT_EQ(list.GetDatumForGnssSystem(2), 1);
    EXPECT_EQ(list.GetDatumForGnssSystem(4), -1);
    EXPECT_EQ(list.GetGnssSystemForDatum(0), 4);
    AddInts(list, 71, 84, {{0, 2}, {16, 3}});
    EXPECT_EQ(list.GetNextGnssSystemNumber(), 4);
    AddInts(list, 71, 84, {{0, 6}, {16, 3}});
    AddInts(list, 71, 84, {{0, 5}, {16, 2}});
    EXPECT_EQ(list.GetNextGnssSystemNumber(), 7);
    EXPECT_EQ(list.GetDatumForGnssSystem(5), 2);
    // Systems 2 and 6 both refer to datum 3, and the first record answers here.
    EXPECT_EQ(list.GetGnssSystemForDatum(3), 2);
    EXPECT_EQ(list.GetGnssSystemForDatum(9), -1);
    EXPECT_EQ(list.FindGnssSystemByDatum(2), list.GetRecord(71, 3));

    std::uint8_t* byNumber = nullptr;
    std::uint8_t* byDatum = nullptr;
    // By datum, FindGnssSystem delivers record 2 although record 1 also holds datum 3, unlike the
    // query above. When the number is unknown, as with 9 below, the number result takes over the
    // datum match.
    list.FindGnssSystem(5, 3, byNumber, byDatum);
    EXPECT_EQ(byNumber, list.GetRecord(71, 3));
    EXPECT_EQ(byDatum, list.GetRecord(71, 2));
    list.FindGnssSystem(9, 3, byNumber, byDatum);
    EXPECT_EQ(byNumber, list.GetRecord(71, 2));
    EXPECT_EQ(byDatum, list.GetRecord(71, 2));

    AddDatum(list, 2, "D2", "E", 300.0);
    AddInts(list, 258, 712, {{8, 5}, {12, 11}, {16, 12}});
    std::vector<std::uint8_t> sysDef(776);
    // Field 28 equals field 76, which leads to system 5. Its type 71 record names datum 2, whose
    // record is the first of type 13, and the index is 2 - 1 = 1.
    rb::WriteInt32(sysDef, 28, 12);
    rb::WriteInt32(sysDef, 68, 5);
    rb::WriteInt32(sysDef, 72, 11);
    rb::WriteInt32(sysDef, 76, 12);
    EXPECT_EQ(list.GetGnssSystemNumber(sysDef), 5);
    EXPECT_EQ(list.GetGnssDatumId(sysDef), 2);
    EXPECT_EQ(list.GetGnssDatum(sysDef), list.GetRecord(13, 1));
    EXPECT_EQ(list.GetGnssDatumIndex(sysDef), 1);
    // Now field 28 equals field 72 instead, and no system results. The index query then returns 0,
    // the same as for datum 1, so callers that must tell the two apart need the number or the
    // record.
    rb::WriteInt32(sysDef, 28, 11);
    EXPECT_EQ(list.GetGnssSystemNumber(sysDef), -1);
    EXPECT_EQ(list.GetGnssDatum(sysDef), nullptr);
    EXPECT_EQ(list.GetGnssDatumIndex(sysDef), 0);
    EXPECT_EQ(list.GetGnssSystemNumber({}), -1);

    list.ReplaceGnssSystemId(5, 8);
    EXPECT_EQ(IntAt(list.GetRecord(71, 3), 0), 8);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 8), 8);
}

// Numbers read from a file may be anything: no next one follows INT_MAX.
TEST(DatumRecordsTest, NoNextNumberAfterTheLargestInt32)
{
    CHdrList list;
    AddInts(list, 71, 84, {{0, INT_MAX}});
    EXPECT_EQ(list.GetNextGnssSystemNumber(), -1);
    AddDatum(list, INT_MAX, "Last", "E", 300.0);
    EXPECT_EQ(list.GetNextDatumId(), -1);
    // Turning this index into an id would overflow, so the default name is returned.
    EXPECT_EQ(list.GetDatumNameByIndex(INT_MAX), "Survey Datum");
    AddInts(list, 258, 712, {{32, INT_MAX}, {36, 0}});
    const auto other = DatumRecord(1, "Elsewhere", "Bessel", 6377397.155, 1.0, 299.1528128);
    EXPECT_TRUE(list.RemapDatumIds({other}));
    // An index of INT_MAX has no id that fits an int, so remapping must leave the field as it is.
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 32), INT_MAX);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 36), 0);
    // INT_MIN - 1 would wrap round to INT_MAX on common machines and wrongly match the stored
    // index; the field must stay untouched.
    list.ReplaceDatumId(INT_MIN, 3);
    EXPECT_EQ(IntAt(list.GetRecord(258, 1), 32), INT_MAX);
}

TEST(DatumRecordsTest, ProjectionSetupTakesTheFirstKindPresent)
{
    CHdrList list;
    std::uint8_t projection[80];
    std::uint8_t grid[176];
    std::uint8_t parameters[64];
    EXPECT_FALSE(list.GetProjectionSetup(projection, grid, parameters));
    EXPECT_EQ(list.GetProjectionType(), -1);
    EXPECT_EQ(list.GetLocalGridType(), -1);

    AddInts(list, 16, 80, {{0, 3}});
    std::vector<std::uint8_t> lambert(88);
    // Bytes numbered by their own position make a copy from a wrong offset show up in the
    // comparisons.
    for (std::size_t i = 0; i < lambert.size(); ++i)
        lambert[i] = static_cast<std::uint8_t>(i);
    list.AddRecord(19, 88, lambert.data(), -1);
    AddInts(list, 236, 176, {{0, 1002}});
    ASSERT_TRUE(list.GetProjectionSetup(projection, grid, parameters));
    EXPECT_EQ(list.GetProjectionType(), 3);
    EXPECT_EQ(list.GetLocalGridType(), 1002);
    EXPECT_EQ(IntAt(grid, 0), 1002);
    EXPECT_EQ(IntAt(projection, 0), 3);
    EXPECT_EQ(IntAt(parameters, 0), 0);
    // The 88-byte record is rearranged into the 64-byte parameter block: source bytes 32 to 63 go
    // to 4 to 35 and 64 to 87 go to 40 to 63. The integers at 0 and 36 are zero.
    EXPECT_EQ(std::memcmp(parameters + 4, lambert.data() + 32, 32), 0);
    EXPECT_EQ(std::memcmp(parameters + 40, lambert.data() + 64, 24), 0);
    EXPECT_EQ(IntAt(parameters, 36), 0);

    std::vector<std::uint8_t> transverse(64, 0x5A);
    // The type 17 record is copied whole and takes precedence, although the type 19 record is
    // still present and was added earlier.
    list.AddRecord(17, 64, transverse.data(), -1);
    ASSERT_TRUE(list.GetProjectionSetup(projection, grid, parameters));
    EXPECT_EQ(std::memcmp(parameters, transverse.data(), 64), 0);

    CHdrList without;
    AddInts(without, 16, 80, {{0, 3}});
    // Without a parameter record the call fails, but the projection buffer has been filled by
    // then, so a false result does not mean untouched outputs.
    EXPECT_FALSE(without.GetProjectionSetup(projection, grid, parameters));
    EXPECT_EQ(IntAt(projection, 0), 3);
}

TEST(DatumRecordsTest, CoordinateTypeTexts)
{
    const struct
    {
        int type;
        const char* name;
    } cases[] = {{0, "Geographic"}, {1, "Local Grid"}, {2, "ECEF X,Y,Z"},
                 {9, "Projection"}, {3, "Undefined"},  {-1, "Undefined"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CHdrList::GetCoordinateTypeText(c.type, false), c.name);
        EXPECT_EQ(CHdrList::GetCoordinateTypeText(c.type, true), std::string(c.name) + " Coordinates");
    }
}

} // namespace datum_records_test
