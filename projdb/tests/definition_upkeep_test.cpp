/*
 * Checks the upgrade steps that bring stored system, height and GNSS records to their current
 * form, and the small helpers that override single values. The tests build raw records by writing
 * numbers at byte offsets, pass them to an upgrade function or converter, and read the result back
 * at offsets or through the typed strategy and source objects. The height tests share a fixture
 * whose containers feed the converter, so observations and nodes must be in their lists before the
 * conversion that refers to them. The GNSS tests depend on the shared survey unit, which their
 * fixture resets around each test.
 */
#include "projdb/definition_upkeep.h"

#include "projdb/computation/adj_def_list.h"

#include "platform/units/units.h"
#include "projdb/header_list.h"
#include "projdb/height_model_ref.h"
#include "projdb/node_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <vector>

namespace definition_upkeep_test {

namespace rb = Vyk::RecordBytes;
namespace tides = Vyk::Tides;

// Only the version (int16 at 4), the class (int32 at 28) and the driver code (int32 at 32) are
// filled in; all other bytes stay 0. The version is narrowed to 16 bits, so 0x0100 still fits and
// leaves a low byte of 0.
std::array<std::uint8_t, 776> SystemRecord(int version, int driver, int systemClass)
{
    std::array<std::uint8_t, 776> record{};
    rb::WriteInt16(rb::Bytes(record), 4, static_cast<std::int16_t>(version));
    rb::WriteInt32(rb::Bytes(record), 28, systemClass);
    rb::WriteInt32(rb::Bytes(record), 32, driver);
    return record;
}

// The pointer has to lead to a whole 776-byte record, because the view is given that size without
// any check.
int Driver(const std::uint8_t* record)
{
    return rb::ReadInt32(rb::ConstBytes(record, 776), 32);
}
int SystemClass(const std::uint8_t* record)
{
    return rb::ReadInt32(rb::ConstBytes(record, 776), 28);
}

// An ordinary old code becomes (code / 100) * 10000 + code % 100, so 1234 gives 12 * 10000 + 34 =
// 120034. C++ division truncates towards zero, which makes -1234 the mirror image, -120034.
TEST(SystemUpkeep, DriverCodesOfVersionZero)
{
    struct Case
    {
        int version;
        int driver;
        int expectedDriver;
        int expectedClass;
        // True only where the version needed no upgrade. It does not tell whether the code
        // changed: 150133 at version 0 stays as it is and still gives false.
        bool expectedResult;
    };
    // Some codes do not follow the formula but map to a fixed new code, and may change the class
    // too: 100083 gives 310006 with class 31, while 100072 gives 312001 and keeps class 7. For
    // INT32_MIN the formula gives -214748360048, which does not fit an int, so the expected value
    // is worked out in 64 bits and then narrowed.
    const Case cases[] = {
        {0, 1234, 120034, 7, false},   // four digits: hundreds move up two places
        {0, 150133, 150133, 7, false}, // current codes stay
        {1, 1234, 1234, 7, true},      // newer records are left alone
        {0, 100083, 310006, 31, false},
        {0, 100072, 312001, 7, false}, // class kept
        {0, 1010, 310001, 31, false},
        {0, 1096, 300007, 30, false},
        {0, 99, 99, 7, false},            // below 100: (0 * 10000) + 99
        {0x0100, 1234, 120034, 7, false}, // only the low byte is the version
        {0, -1234, -120034, 7, false},
        {0, INT32_MIN, static_cast<int>(std::int64_t{INT32_MIN} / 100 * 10000 + INT32_MIN % 100), 7, false},
    };
    for (const Case& c : cases) {
        // Each record starts with class 7, so a 30 or 31 afterwards can only come from the
        // upgrade.
        auto record = SystemRecord(c.version, c.driver, 7);
        EXPECT_EQ(UpgradeSystemDefinition(record.data()), c.expectedResult) << c.driver;
        EXPECT_EQ(Driver(record.data()), c.expectedDriver) << c.driver;
        EXPECT_EQ(SystemClass(record.data()), c.expectedClass) << c.driver;
        EXPECT_EQ(rb::ReadInt16(rb::ConstBytes(record), 4), c.version) << "version field unchanged";
    }
    EXPECT_FALSE(UpgradeSystemDefinition(nullptr));
}

// A system list that frees its records.
struct OwnedSystems
{
    CSysDefList list;
    ~OwnedSystems() { list.DeleteAll(); }
    // The list keeps ownership of the record. The tests go on using the pointer after further
    // appends, so a record must keep its address while the list grows.
    std::uint8_t* Add(int number, int driver)
    {
        std::uint8_t* record = list.AppendNewRecord();
        rb::WriteInt32(rb::Bytes(record, 776), 64, number);
        rb::WriteInt32(rb::Bytes(record, 776), 32, driver);
        return record;
    }
};

// The result reports whether a code was replaced: the first call turns 200188 into 200057, and the
// second finds nothing left to do and gives false.
TEST(SystemUpkeep, RetiredCodesAndTheLogger)
{
    OwnedSystems systems;
    std::uint8_t* retired = systems.Add(3, 200188);
    std::uint8_t* current = systems.Add(9, 200057);
    EXPECT_TRUE(ReplaceRetiredDriverCodes(systems.list));
    EXPECT_EQ(Driver(retired), 200057);
    EXPECT_EQ(Driver(current), 200057);
    EXPECT_FALSE(ReplaceRetiredDriverCodes(systems.list));

    // The -5 is a marker that shows whether the call wrote the number. The added system gets 10,
    // one above the 9 already in use, and not 3, which its place in the list would suggest.
    int number = -5;
    EnsureAsciiLoggerSystem(systems.list, number);
    EXPECT_EQ(number, 10);
    ASSERT_EQ(systems.list.GetCount(), 3);
    // Present now: a second call adds nothing and leaves the number alone.
    number = -5;
    EnsureAsciiLoggerSystem(systems.list, number);
    EXPECT_EQ(number, -5);
    EXPECT_EQ(systems.list.GetCount(), 3);
}

// With no number in use the logger becomes system 1. The checks pin the fields of the new record,
// among them its own size at 0, version 2 at 4 and driver 150133, a code that the version 0
// upgrade leaves as it is.
TEST(SystemUpkeep, EmptyListReceivesTheLoggerAsSystemOne)
{
    OwnedSystems systems;
    int number = 0;
    EnsureAsciiLoggerSystem(systems.list, number);
    EXPECT_EQ(number, 1);
    ASSERT_EQ(systems.list.GetCount(), 1);
    const rb::ConstBytes logger(systems.list.GetRecordAt(0), 776);
    EXPECT_EQ(rb::ReadInt32(logger, 0), 776);
    EXPECT_EQ(rb::ReadInt16(logger, 4), 2);
    EXPECT_EQ(rb::ReadInt32(logger, 28), 15);
    EXPECT_EQ(rb::ReadInt32(logger, 32), 150133);
    EXPECT_EQ(rb::ReadFloat(logger, 40), 1.0f);
    EXPECT_EQ(rb::ReadInt32(logger, 64), 1);
    EXPECT_EQ(rb::ReadText(logger, 80, 76), "ASCII Logger");
    EXPECT_EQ(rb::ReadInt32(logger, 692), 1);
}

// ---- Height definitions --------------------------------------------------------

std::vector<std::uint8_t> HeightDefinition(int kind, std::array<int, 4> ids = {0, 0, 0, 0})
{
    // The kind stands at 0 and the four ids from 16 on. The 3, 0.25 and 17 are distinct marks that
    // the tests look for in the finished strategy: the gauge and computed strategies return 3 and
    // 0.25, the closest strategy returns 17.
    std::vector<std::uint8_t> record(CHeightDefConverter::kRecordSize, 0);
    rb::WriteInt32(record, 0, kind);
    rb::WriteInt32(record, 4, 3);
    rb::WriteFloat(record, 8, 0.25f);
    rb::WriteInt32(record, 12, 17);
    for (int i = 0; i < 4; ++i)
        rb::WriteInt32(record, 16 + 4 * i, ids[static_cast<std::size_t>(i)]);
    return record;
}

// Holds the containers that a converter works on by address. As members they outlive the
// converters, which are locals of the test bodies, and they can be inspected after a conversion.
class HeightConversionTest : public ::testing::Test
{
protected:
    ~HeightConversionTest() override
    {
        observations.DeleteAll();
        nodes.DeleteAll();
    }

    // The tests use type 59 for tide observations. A link of 0 leaves the observation usable as a
    // tide source, while -1 marks it as the partner of another record.
    void AddObservation(int id, int type, int link = 0)
    {
        const rb::Bytes bytes(observations.AppendNewRecord(), 240);
        rb::WriteInt32(bytes, 0, id);
        rb::WriteInt32(bytes, 4, link);
        rb::WriteInt32(bytes, 84, type);
    }
    void AddNode(int id)
    {
        const rb::Bytes bytes(nodes.AppendNewRecord(), 128);
        rb::WriteInt32(bytes, 0, id);
    }
    // Each call gives a new converter over the same containers, so strategies and sources put
    // there beforehand are visible to it.
    CHeightDefConverter Converter()
    {
        return CHeightDefConverter(&nodes, &observations, &timeOuts, &strategies, &sources);
    }

    CNodeDefList nodes;
    CObsDefList observations;
    CAdjDefList timeOuts; // no definitions: the types' default time-outs
    TideStrategyContainer strategies;
    TideSourceContainer sources;
};

// The entry's 30 s must win over the 60 s that apply when there are no computation definitions.
// The entry is set up from record 0 of the observation list, so the observation has to be added
// first.
TEST_F(HeightConversionTest, TideTimeOutComesFromTheComputationDefinitions)
{
    AddObservation(21, 59);
    auto* definition = new CAdjustDef(1, "Main");
    timeOuts.Append(definition);
    auto* entry = new sAdjObsEntry;
    InitAdjObsEntryFrom(*entry, observations.GetRecordAt(0), true);
    entry->SetTimeOut(30.0F);
    ASSERT_TRUE(definition->AddEntry(entry));
    auto converter = Converter();
    ASSERT_GT(converter.ConvertHeightDefinition(HeightDefinition(1, {21, 0, 0, 0})), 0);
    // The cast gives null for any other strategy type, and the assertion after it then ends the
    // test before the pointer is used.
    auto* gauge = dynamic_cast<tides::CTideStrategyGauge*>(strategies.Items()[0].get());
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(gauge->GetValueSet());
    EXPECT_EQ(gauge->GetValue(), 30.0f);
}

// Converts one definition ten times and expects the same id each time, with one strategy and two
// sources. The two ids that are 0 add no source.
TEST_F(HeightConversionTest, EqualDefinitionsShareOneStrategy)
{
    AddObservation(21, 59);
    AddObservation(22, 59);
    auto converter = Converter();
    const auto definition = HeightDefinition(1, {21, 22, 0, 0});
    const int first = converter.ConvertHeightDefinition(definition);
    ASSERT_GT(first, 0);
    // From the second call on, both observations already feed a source. The converter must
    // therefore recognise the equal definition before it looks for new sources, or these calls
    // would give 0.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(converter.ConvertHeightDefinition(definition), first);
    EXPECT_TRUE(converter.AllEqual());
    ASSERT_EQ(strategies.size(), 1u);
    ASSERT_EQ(sources.size(), 2u);

    auto* gauge = dynamic_cast<tides::CTideStrategyGauge*>(strategies.Items()[0].get());
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetName(), "Tide Gauge");
    EXPECT_EQ(gauge->GetSourceCount(), 2u);
    EXPECT_EQ(gauge->GetParamInt(), 3);
    EXPECT_EQ(gauge->GetParamFloat(), 0.25f);
    // Without computation definitions the tide time-out is the default 60 s.
    EXPECT_TRUE(gauge->GetValueSet());
    EXPECT_EQ(gauge->GetValue(), 60.0f);
    // Sources are created in the order of the ids in the definition, so the second one belongs to
    // observation 22.
    auto* source = dynamic_cast<tides::CTideSourceObservation*>(sources.Items()[1].get());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetObservationId(), 22u);
}

// An observation that already feeds a source is not used again. All four ids are taken here, so
// the converter has nothing to build from; it returns 0, adds no empty strategy and leaves the
// four sources as they were.
TEST_F(HeightConversionTest, ObservationsThatAlreadyFeedSourcesGiveNoStrategy)
{
    for (int id : {31, 32, 33, 34}) {
        AddObservation(id, 59);
        auto source = std::make_unique<tides::CTideSourceObservation>();
        source->SetObservationId(static_cast<std::uint32_t>(id));
        AddTideSource(sources, std::move(source));
    }
    auto converter = Converter();
    EXPECT_EQ(converter.ConvertHeightDefinition(HeightDefinition(1, {31, 32, 33, 34})), 0);
    EXPECT_TRUE(strategies.empty());
    EXPECT_EQ(sources.size(), 4u);
}

// Of the four ids only 43 qualifies: 41 has another type, 42 has a negative link and 44 is not in
// the list. One usable observation is enough for a strategy, and the new source takes the
// observation's id as its own.
TEST_F(HeightConversionTest, SourcesOnlyFromTideObservationsWithoutNegativeLink)
{
    AddObservation(41, 1);      // not a tide observation
    AddObservation(42, 59, -1); // a partner record
    AddObservation(43, 59);
    auto converter = Converter();
    const int id = converter.ConvertHeightDefinition(HeightDefinition(1, {41, 42, 43, 44}));
    ASSERT_GT(id, 0);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources.Items()[0]->GetId(), 43u);
}

// Kinds 0 and -1 both lead to the disabled strategy. Since one with id 5 exists, both return 5,
// and the count of 2 is made up of that strategy and the gauge of the first definition.
TEST_F(HeightConversionTest, DisabledKindsReuseTheirStrategy)
{
    auto disabled = tides::CreateTideStrategy(tides::TIDE_MODEL_DISABLED);
    disabled->SetId(5);
    AddTideStrategy(strategies, std::move(disabled));
    auto converter = Converter();
    // A different first definition: not all equal any more afterwards.
    AddObservation(51, 59);
    EXPECT_GT(converter.ConvertHeightDefinition(HeightDefinition(1, {51, 0, 0, 0})), 0);
    EXPECT_EQ(converter.ConvertHeightDefinition(HeightDefinition(0)), 5);
    EXPECT_FALSE(converter.AllEqual());
    EXPECT_EQ(converter.ConvertHeightDefinition(HeightDefinition(-1)), 5);
    EXPECT_EQ(strategies.size(), 2u);
}

// One converter handles three kinds in turn over the same containers. The order matters to the
// checks: the closest definition first makes sources for 61 and 63, leaving out 62 because of its
// type, so the file's source is the last one when back() is read.
TEST_F(HeightConversionTest, ClosestFileAndComputedStrategies)
{
    AddObservation(61, 59);
    AddObservation(62, 88);
    AddObservation(63, 59);
    AddNode(71);
    auto converter = Converter();

    auto closest = HeightDefinition(2);
    const int closestId = converter.ConvertHeightDefinition(closest);
    ASSERT_GT(closestId, 0);
    auto* closestStrategy = dynamic_cast<tides::CTideStrategyClosest*>(strategies.FindById(closestId));
    ASSERT_NE(closestStrategy, nullptr);
    EXPECT_EQ(closestStrategy->GetSourceCount(), 2u); // every tide observation of the list
    EXPECT_EQ(closestStrategy->GetParamUInt(), 17u);

    // For this kind the ids are node ids, and only 71 is in the node list. Each id has its own
    // path field of 261 bytes from 32 on, so the path of the second id starts at 32 + 261 = 293.
    // The four fields end at 32 + 4 * 261 = 1076, where the values of the computed kind begin.
    auto file = HeightDefinition(-2, {70, 71, 0, 0});
    rb::WriteText(file, 32 + 261, 261, "/data/tide71.txt");
    const int fileId = converter.ConvertHeightDefinition(file);
    ASSERT_GT(fileId, 0);
    auto* fileSource = dynamic_cast<tides::CTideSourceFile*>(sources.Items().back().get());
    ASSERT_NE(fileSource, nullptr);
    EXPECT_EQ(fileSource->GetNodeId(), 71u);
    EXPECT_EQ(fileSource->GetFilePath(), "/data/tide71.txt");

    // The three values are all different, so a mix-up shows: the float at 1076 becomes the second
    // float parameter, 8 the second integer and 9 the third.
    auto computed = HeightDefinition(-3);
    rb::WriteFloat(computed, 1076, 4.5f);
    rb::WriteInt32(computed, 1080, 8);
    rb::WriteInt32(computed, 1084, 9);
    const int computedId = converter.ConvertHeightDefinition(computed);
    auto* computedStrategy = dynamic_cast<tides::CTideStrategyComputed*>(strategies.FindById(computedId));
    ASSERT_NE(computedStrategy, nullptr);
    EXPECT_EQ(computedStrategy->GetParamInt(), 3);
    EXPECT_EQ(computedStrategy->GetParamFloat(), 0.25f);
    EXPECT_EQ(computedStrategy->GetParamInt2(), 8);
    EXPECT_EQ(computedStrategy->GetParamFloat2(), 4.5f);
    EXPECT_TRUE(computedStrategy->GetValueSet());
    EXPECT_EQ(computedStrategy->GetValue(), 60.0f);
    EXPECT_EQ(computedStrategy->GetParamInt3(), 9);

    EXPECT_EQ(converter.ConvertHeightDefinition(HeightDefinition(7)), 0); // unknown kind
    // The int32 at 1084 ends at byte 1088, so 1087 bytes cut off its last byte. Such a definition
    // is refused with 0 and not read past the end of the span.
    EXPECT_EQ(converter.ConvertHeightDefinition(std::span<const std::uint8_t>(computed).first(1087)), 0);
}

// A null time-out list is not the same as the fixture's empty one, which gives the default
// time-outs. It stops even kind -1, which needs no observations, so the inputs are checked
// whatever the kind.
TEST_F(HeightConversionTest, MissingInputsGiveZero)
{
    CHeightDefConverter converter(&nodes, &observations, nullptr, &strategies, &sources);
    EXPECT_EQ(converter.ConvertHeightDefinition(HeightDefinition(-1)), 0);
    EXPECT_TRUE(strategies.empty());
}

// The result is the id that the source really got. The first keeps its 1, the second also asks for
// 1 and gets 2, and the third, with no id set, gets 3. A null source is not added and gives 0.
TEST(TideSettingsUpkeep, TakenIdsAreReplaced)
{
    TideSourceContainer sources;
    auto first = std::make_unique<tides::CTideSourceObservation>();
    first->SetId(1);
    EXPECT_EQ(AddTideSource(sources, std::move(first)), 1u);
    auto second = std::make_unique<tides::CTideSourceObservation>();
    second->SetId(1);
    EXPECT_EQ(AddTideSource(sources, std::move(second)), 2u);
    EXPECT_EQ(AddTideSource(sources, std::make_unique<tides::CTideSourceFile>()), 3u);
    EXPECT_EQ(AddTideSource(sources, nullptr), 0u);
    EXPECT_EQ(sources.size(), 3u);
}

// ---- GNSS position records --------------------------------------------------------

class GnssUpgradeTest : public ::testing::Test
{
protected:
    // Tests switch the shared unit to feet. Resetting it before and after keeps that from reaching
    // another test, even when an assertion ends one early.
    void SetUp() override { ControlUnitDLL(); }
    void TearDown() override
    {
        ControlUnitDLL();
        header.DeleteAll();
    }

    // RecId 73 / 164 layout: four int32, three floats, a 36-character name.
    void Add73(int recId, int first, int link, const char* name)
    {
        // The name field ends at 28 + 36 = 64, the size of the record. The buffer is local while
        // the header's data is read later, so AddRecord has to copy it. A link of -1 means that
        // the record has no event.
        std::vector<std::uint8_t> record(64, 0);
        rb::WriteInt32(record, 0, first);
        rb::WriteInt32(record, 12, 44);
        rb::WriteFloat(record, 16, 1.5f);
        rb::WriteFloat(record, 24, 3.5f);
        rb::WriteText(record, 28, 36, name);
        header.AddRecord(recId, static_cast<int>(record.size()), record.data(), link);
    }

    CHdrList header;
};

TEST_F(GnssUpgradeTest, Records164BecomeRecords205)
{
    // In metres the conversion factor would be 1 and a missing conversion would go unnoticed; in
    // feet it shows.
    ASSERT_TRUE(SetUnit(Units::kFoot));
    Add73(164, 7, 12, "Antenna");
    UpgradeGnssRecordsTo205(header);
    EXPECT_EQ(header.CountRecords(164), 0);
    ASSERT_EQ(header.CountRecords(205), 1);
    const sHdrEntry* entry = header.GetEntry(205, 1);
    EXPECT_EQ(entry->Size, kGnssRecord205Size);
    EXPECT_EQ(entry->EventOffset, 12);
    // The integers keep their offsets, but the height model reference now starts at 16. That moves
    // the floats from 16 and 24 to 592 and 600, and the name from 28 to 616.
    const rb::ConstBytes record(entry->pData, static_cast<std::size_t>(entry->Size));
    EXPECT_EQ(rb::ReadInt32(record, 0), 7);
    EXPECT_EQ(rb::ReadInt32(record, 12), 44);
    EXPECT_EQ(rb::ReadFloat(record, 592), 1.5f);
    EXPECT_EQ(rb::ReadFloat(record, 600), 3.5f);
    // Defaults of latitude and height in survey units (feet here).
    EXPECT_FLOAT_EQ(rb::ReadFloat(record, 604), GetDefaultStdDevInUnit(30, 25, 0.0));
    // The default of 1 m is stored in feet: 1 / 0.3048 is about 3.28.
    EXPECT_FLOAT_EQ(rb::ReadFloat(record, 612), 1.0f / 0.3048f);
    EXPECT_EQ(rb::ReadText(record, 616, 37), "Antenna");

    // The reference as the packed set-up gives it for source code 7 - 4.
    std::array<std::uint8_t, kHeightModelRefSize> reference{};
    InitHeightModelRefFromPacked(reference, 3, 0, 0.0, 0.0);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), entry->pData + 16));
}

// In 32 bits, INT32_MIN - 4 would wrap to 2147483644, so the expected reference is built with code
// 0 for comparison.
TEST_F(GnssUpgradeTest, DamagedFirstValueGivesSourceCodeZero)
{
    // The source code is the first value less 4 only when that is positive;
    // INT32_MIN must not wrap round to a large code.
    Add73(164, INT32_MIN, -1, "Damaged");
    UpgradeGnssRecordsTo205(header);
    ASSERT_EQ(header.CountRecords(205), 1);
    std::array<std::uint8_t, kHeightModelRefSize> reference{};
    InitHeightModelRefFromPacked(reference, 0, 0, 0.0, 0.0);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), header.GetRecord(205, 1) + 16));
}

// The conversion is all or nothing. The "Fourth" record has an event and so holds back "Third" as
// well, though that one has none; the two records converted before stay.
TEST_F(GnssUpgradeTest, Records73WithoutEventsConvertOnceInPlace)
{
    Add73(73, 2, -1, "First");
    Add73(73, 9, -1, "Second");
    UpgradeGnssRecords73(header);
    EXPECT_EQ(header.CountRecords(73), 0);
    ASSERT_EQ(header.CountRecords(205), 2);
    // Record numbers in the header list start at 1, so 2 is the second record, and the conversion
    // has kept the order.
    EXPECT_EQ(rb::ReadText(rb::ConstBytes(header.GetRecord(205, 2), kGnssRecord205Size), 616, 37), "Second");

    // With an event on any of them nothing changes.
    Add73(73, 2, -1, "Third");
    Add73(73, 2, 40, "Fourth");
    UpgradeGnssRecords73(header);
    EXPECT_EQ(header.CountRecords(73), 2);
    EXPECT_EQ(header.CountRecords(205), 2);
}

// Takes the 164 record through 205 to 258, and the 73 record to 258 as well. The result counts
// both. The state at 0 is 1, which marks a record as used, and the former first value moves to 8.
TEST_F(GnssUpgradeTest, To258WithoutEventsMarksTheRecordsUsed)
{
    ASSERT_TRUE(SetUnit(Units::kFoot));
    Add73(73, 5, -1, "Old");
    Add73(164, 5, -1, "Mid");
    UpgradeGnssRecordsTo205(header);
    EXPECT_EQ(UpgradeGnssRecordsTo258(header), 2);
    EXPECT_EQ(header.CountRecords(73), 0);
    EXPECT_EQ(header.CountRecords(205), 0);
    ASSERT_EQ(header.CountRecords(258), 2);

    const rb::ConstBytes from73(header.GetRecord(258, 1), kGnssRecord258Size);
    EXPECT_EQ(rb::ReadInt32(from73, 0), 1);
    EXPECT_EQ(rb::ReadInt32(from73, 8), 5);
    EXPECT_EQ(rb::ReadFloat(from73, 608), 1.5f);
    EXPECT_FLOAT_EQ(rb::ReadFloat(from73, 620), GetDefaultStdDevInUnit(30, 0, 0.0));
    EXPECT_EQ(rb::ReadText(from73, 632, 37), "Old");

    // From 205: standard deviations back from survey units (feet) to metres.
    const rb::ConstBytes from205(header.GetRecord(258, 2), kGnssRecord258Size);
    // The 1 m was stored as about 3.28 ft in the 205 record and must come back as 1.0. Fields from
    // the floats on lie 16 bytes further than in 205, so 612 becomes 628.
    EXPECT_EQ(rb::ReadInt32(from205, 0), 1);
    EXPECT_FLOAT_EQ(rb::ReadFloat(from205, 628), 1.0f);
    EXPECT_EQ(rb::ReadText(from205, 632, 37), "Mid");
}

// One record with an event is enough to keep all of them from being marked as used: both get state
// -1, also the one without a link. The link itself is carried over.
TEST_F(GnssUpgradeTest, To258WithEventsKeepsStates)
{
    Add73(73, 5, 16, "Linked");
    Add73(73, 6, -1, "Unlinked");
    EXPECT_EQ(UpgradeGnssRecordsTo258(header), 2);
    EXPECT_EQ(header.GetEntry(258, 1)->EventOffset, 16);
    EXPECT_EQ(rb::ReadInt32(rb::ConstBytes(header.GetRecord(258, 1), kGnssRecord258Size), 0), -1);
    EXPECT_EQ(rb::ReadInt32(rb::ConstBytes(header.GetRecord(258, 2), kGnssRecord258Size), 0), -1);

    // Nothing to convert: the records already there without a link are used.
    CHdrList other;
    // Both records start with state 0. Only the one without a link is set to 1, and the result of
    // 2 counts the records present, not the ones changed.
    std::vector<std::uint8_t> current(kGnssRecord258Size, 0);
    other.AddRecord(258, kGnssRecord258Size, current.data(), -1);
    other.AddRecord(258, kGnssRecord258Size, current.data(), 8);
    EXPECT_EQ(UpgradeGnssRecordsTo258(other), 2);
    EXPECT_EQ(rb::ReadInt32(rb::ConstBytes(other.GetRecord(258, 1), kGnssRecord258Size), 0), 1);
    EXPECT_EQ(rb::ReadInt32(rb::ConstBytes(other.GetRecord(258, 2), kGnssRecord258Size), 0), 0);
    // This list is not the fixture's, so TearDown does not free its records.
    other.DeleteAll();
}

TEST(ValueOverride, PlainAndStamped)
{
    double value = 1.0;
    sOverrideTarget target;
    const double two = 2.0;
    // Without an override the value stays, but the target still receives the current value as its
    // reference.
    EXPECT_FALSE(ApplyValueOverride(value, &target, nullptr));
    EXPECT_EQ(target.reference, 1.0);
    EXPECT_TRUE(ApplyValueOverride(value, &target, &two));
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(target.reference, 2.0);
    EXPECT_FALSE(ApplyValueOverride(value, nullptr, &two));

    sStampedValue stamped;
    stamped.value = 5.0;
    stamped.stamps[0] = 10;
    stamped.stamps[2] = 10;
    // With neither target nor override pointer the plain 7.0 is taken, and the two stamps set
    // above go back to 0.
    EXPECT_TRUE(ApplyValueOverrideWithStamps(stamped, nullptr, nullptr, 3, 7.0));
    EXPECT_EQ(stamped.value, 7.0);
    EXPECT_EQ(stamped.stamps[0], 0);
    EXPECT_EQ(stamped.stamps[2], 0);
    // With a target but no override pointer the 9.0 is not taken: the call gives false and the
    // reference receives the 7.0 from before.
    EXPECT_FALSE(ApplyValueOverrideWithStamps(stamped, &target, nullptr, 3, 9.0));
    EXPECT_EQ(target.reference, 7.0);
}

} // namespace definition_upkeep_test
