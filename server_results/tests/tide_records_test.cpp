/*
 * Checks the byte form and the container rules of tide settings and tide results. A test fills a
 * container or a single record, takes its bytes, sometimes patches a field or cuts the end, and
 * reads them into another object. It then compares fields, the bytes consumed, or the error code
 * and text. Offsets in the patches depend on the field order, so a change of the format has to be
 * followed in these numbers. Further tests cover id assignment, removal by key, comparison and the
 * choice between two source values.
 */
#include "server_results/tide_results.h"
#include "server_results/tide_settings.h"

#include "server_results/tests/record_test_support.h"

#include <gtest/gtest.h>

namespace tide_records_test {

namespace rts = record_test_support;
using Bytes = std::vector<std::uint8_t>;
using Vyk::Tides::CTideSettingsContainer;
using Vyk::Tides::CTideSourceResult;
using Vyk::Tides::CTideSourceResultsContainer;
using Vyk::Tides::CTideStrategyResult;
using Vyk::Tides::CTideStrategyResultsContainer;

const CVYKTime kTime(TimeRecord{60123, 0, 3600.25});

std::unique_ptr<Vyk::Tides::CTideStrategyBase> StrategyWithId(int type, std::uint32_t id)
{
    auto strategy = Vyk::Tides::CreateTideStrategy(type);
    strategy->SetId(id);
    return strategy;
}

// The two keys together are what a container finds and removes the result by.
std::unique_ptr<CTideStrategyResult> StrategyResult(std::uint32_t first, std::uint32_t second,
                                                    double value = 0.0)
{
    auto result = std::make_unique<CTideStrategyResult>();
    result->SetFirstKey(first);
    result->SetSecondKey(second);
    result->SetValue1(value);
    return result;
}

std::vector<std::uint32_t> StrategyIds(const CTideSettingsContainer& settings)
{
    std::vector<std::uint32_t> ids;
    for (const auto& strategy : settings.Strategies())
        ids.push_back(strategy->GetId());
    return ids;
}

TEST(TideSettings, EmptyAndRoundTrip)
{
    CTideSettingsContainer empty;
    // Version 1, then a strategy count and a source count, both zero.
    EXPECT_EQ(rts::BytesOf(empty), (Bytes{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    CTideSettingsContainer settings;
    settings.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_GAUGE, 3));
    settings.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_MWLM, 4));
    auto file = Vyk::Tides::CreateTideSource(Vyk::Tides::TIDE_SOURCE_FILE);
    file->SetId(7);
    settings.Sources().Add(std::move(file));
    settings.Sources().Add(Vyk::Tides::CreateTideSource(Vyk::Tides::TIDE_SOURCE_OBSERVATION));
    EXPECT_EQ(Vyk::Tides::CreateTideSource(3), nullptr);
    const Bytes bytes = rts::BytesOf(settings);
    // Offset 8 follows the version and the strategy count, so the first strategy opens with its
    // type.
    EXPECT_EQ(rts::ValueAt<std::int32_t>(bytes, 8), Vyk::Tides::TIDE_MODEL_GAUGE);

    CTideSettingsContainer read;
    read.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_FILE, 9)); // cleared first
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(StrategyIds(read), (std::vector<std::uint32_t>{3, 4}));
    ASSERT_EQ(read.Sources().size(), 2u);
    EXPECT_EQ(read.FindSource(7)->GetType(), Vyk::Tides::TIDE_SOURCE_FILE);
    EXPECT_EQ(read.FindSource(1)->GetType(), Vyk::Tides::TIDE_SOURCE_OBSERVATION); // id 0 -> 1
    EXPECT_EQ(read.FindStrategy(4)->GetModel(), Vyk::Tides::TIDE_MODEL_MWLM);
    EXPECT_EQ(read.FindStrategy(9), nullptr);
    EXPECT_FALSE(read.Strategies().Items()[0]->IsNotEqual(*settings.Strategies().Items()[0]));
}

TEST(TideSettings, TakenAndMissingIdsGetTheNextFreeOne)
{
    struct Case
    {
        std::uint32_t first;
        std::uint32_t second;
        std::vector<std::uint32_t> read;
    };
    // An id that is 0 or already used is replaced by the smallest free one. The second 5 becomes
    // 1, two zeros become 1 and 2, and the distinct ids 2 and 1 stay as written.
    const Case cases[] = {{5, 5, {5, 1}}, {0, 0, {1, 2}}, {2, 1, {2, 1}}};
    for (const auto& c : cases) {
        CTideSettingsContainer settings;
        settings.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_DISABLED, c.first));
        settings.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_CLOSEST, c.second));
        CTideSettingsContainer read;
        rts::ReadFrom(read, rts::BytesOf(settings));
        EXPECT_EQ(StrategyIds(read), c.read) << c.first << ", " << c.second;
    }
}

TEST(TideSettings, ReadErrors)
{
    const std::string reader = "Vyk::Tides::CTideSettingsContainer::serialize_from";
    CTideSettingsContainer settings;
    settings.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_DISABLED, 1));
    Bytes unknownStrategy = rts::BytesOf(settings);
    // The type of the first strategy lies at 8; 3 is no strategy type.
    rts::PutAt<std::int32_t>(unknownStrategy, 8, 3);

    CTideSettingsContainer withSource;
    withSource.Sources().Add(Vyk::Tides::CreateTideSource(Vyk::Tides::TIDE_SOURCE_FILE));
    Bytes unknownSource = rts::BytesOf(withSource);
    // Without strategies the source count moves up to offset 8, and the first source's type is at
    // 12.
    rts::PutAt<std::int32_t>(unknownSource, 12, 0);

    struct Case
    {
        const char* name;
        Bytes bytes;
        int code;
        std::string text;
    };
    // Code 7 is expected where the bytes do not fit the format: a wrong version, a count the
    // buffer cannot hold, a missing end. Code 1 is expected for an unknown type, for which no
    // object can be created. The strategy count is 0x7FFFFFFF with four bytes left, and the last
    // case lacks the source count.
    const Case cases[] = {
        {"version", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 7, "Unsupported version in " + reader},
        {"strategy type 3", unknownStrategy, 1, "Failed to create CTideStrategyBase in " + reader},
        {"source type 0", unknownSource, 1, "Failed to create CTideSourceBase in " + reader},
        {"strategy count", {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, 7, rts::kOutsideBlock},
        {"ends early", {1, 0, 0, 0, 0, 0, 0, 0}, 7, rts::kOutsideBlock},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTideSettingsContainer read;
        rts::ExpectReadFails(read, c.bytes, c.code, c.text);
    }
}

TEST(TideSettings, StrategiesBeforeAFailureStay)
{
    CTideSettingsContainer settings;
    for (std::uint32_t id : {1, 2, 3})
        settings.Strategies().Add(StrategyWithId(Vyk::Tides::TIDE_MODEL_MWLM, id));
    Bytes bytes = rts::BytesOf(settings);
    // The last four bytes are the source count, so cutting 6 takes two bytes from the third
    // strategy.
    bytes.resize(bytes.size() - 6); // into the third strategy
    CTideSettingsContainer read;
    rts::ExpectReadFails(read, bytes, 7, rts::kOutsideBlock);
    // A failed read neither restores nor empties the target: strategies 1 and 2 were added before
    // the error.
    EXPECT_EQ(StrategyIds(read), (std::vector<std::uint32_t>{1, 2}));
}

TEST(TideResults, EmptyContainersAndRoundTrips)
{
    EXPECT_EQ(rts::BytesOf(CTideStrategyResultsContainer()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rts::BytesOf(CTideSourceResultsContainer()), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));

    CTideStrategyResultsContainer strategies;
    auto strategy = StrategyResult(3, 4, 1.5);
    strategy->SetFirstTime(kTime);
    strategy->SetInteger4(-7);
    strategy->SetValue7(2.25);
    strategy->SetSecondTime(kTime + 1.0);
    strategy->SetNumber2(11);
    strategies.Add(std::move(strategy));
    const Bytes strategyBytes = rts::BytesOf(strategies);
    // 124 bytes: 8 for the container's version and count, then a record of 116. The two terms of
    // 12 are times, each a 4-byte day and 8-byte seconds.
    EXPECT_EQ(strategyBytes.size(), 8u + 4 + 12 + 16 + 24 + 8 + 32 + 12 + 8);
    EXPECT_EQ(rts::ValueAt<std::int32_t>(strategyBytes, 8), 2);           // version
    EXPECT_EQ(rts::ValueAt<std::int32_t>(strategyBytes, 12), 60123);      // bare day
    EXPECT_EQ(rts::ValueAt<double>(strategyBytes, 16), 3600.25);          // then seconds
    CTideStrategyResultsContainer readStrategies;
    EXPECT_EQ(rts::ReadFrom(readStrategies, strategyBytes), strategyBytes.size());
    EXPECT_TRUE(readStrategies.IsEqual(strategies));
    EXPECT_EQ(readStrategies.Find(3, 4)->GetNumber2(), 11u);

    CTideSourceResultsContainer sources;
    auto source = std::make_unique<CTideSourceResult>();
    source->SetKey(8);
    source->SetSecondTime(kTime);
    source->SetFloat2(0.5f);
    source->SetFlags(2);
    sources.Add(std::move(source));
    const Bytes sourceBytes = rts::BytesOf(sources);
    // 8 bytes for the container and 60 for the record, in which the 24 covers two times of 12
    // bytes.
    EXPECT_EQ(sourceBytes.size(), 8u + 4 + 24 + 4 + 16 + 8 + 4);
    CTideSourceResultsContainer readSources;
    EXPECT_EQ(rts::ReadFrom(readSources, sourceBytes), sourceBytes.size());
    EXPECT_TRUE(readSources.IsEqual(sources));
    EXPECT_FALSE(readSources.At(0)->IsDifferent(*sources.At(0)->Clone()));
}

TEST(TideResults, OlderVersions)
{
    // Version 1 of a strategy result stops after its fourteenth field.
    CTideStrategyResult written;
    written.SetFirstKey(6);
    written.SetValue7(9.5);
    Bytes bytes = rts::BytesOf(written);
    rts::PutAt<std::int32_t>(bytes, 0, 1);
    // The 20 bytes dropped are what version 2 added: the second time with 12 and two numbers of 4
    // each.
    bytes.resize(bytes.size() - 20);
    CTideStrategyResult read;
    // These values must not survive: fields that version 1 lacks are reset by the read.
    read.SetSecondTime(kTime);
    read.SetNumber1(3);
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());
    EXPECT_EQ(read.GetFirstKey(), 6u);
    EXPECT_EQ(read.GetValue7(), 9.5);
    EXPECT_FALSE(read.GetSecondTime().IsValid());
    EXPECT_EQ(read.GetNumber1(), 0u);
    EXPECT_EQ(read.GetNumber2(), 0u);

    // No lower bound for strategy results.
    rts::PutAt<std::int32_t>(bytes, 0, -5);
    // Version -5 is read like version 1, so the number of bytes consumed stays the same.
    EXPECT_EQ(rts::ReadFrom(read, bytes), bytes.size());

    // Version 1 of a source result has neither SecondTime nor float 2.
    CTideSourceResult source;
    source.SetKey(4);
    source.SetFlags(1);
    Bytes sourceBytes = rts::BytesOf(source);
    // The older record is put together from version 2 bytes: 0 to 15 are kept, the 12 of
    // SecondTime from 16 are skipped, 28 to 51 are kept, float 2 at 52 is skipped, and the last
    // four follow. That leaves 16 + 24 + 4 = 44 bytes.
    Bytes version1(sourceBytes.begin(), sourceBytes.begin() + 16); // version, FirstTime
    version1.insert(version1.end(), sourceBytes.begin() + 28, sourceBytes.begin() + 52);
    version1.insert(version1.end(), sourceBytes.begin() + 56, sourceBytes.end());
    rts::PutAt<std::int32_t>(version1, 0, 1);
    CTideSourceResult readSource;
    EXPECT_EQ(rts::ReadFrom(readSource, version1), version1.size());
    EXPECT_EQ(readSource.GetKey(), 4u);
    EXPECT_EQ(readSource.GetFlags(), 1u);
    EXPECT_EQ(readSource.GetFloat2(), 0.0f);
    EXPECT_FALSE(readSource.GetSecondTime().IsValid());
}

TEST(TideResults, ReadErrors)
{
    Bytes strategy3 = rts::BytesOf(CTideStrategyResult());
    rts::PutAt<std::int32_t>(strategy3, 0, 3);
    CTideStrategyResult strategy;
    rts::ExpectReadFails(strategy, strategy3, 7,
                         "Unsupported version in Vyk::Tides::CTideStrategyResult::serialize_from");

    // Source results have a lower bound too: 0 is refused as well as 3, whereas a strategy result
    // accepts a version below 1.
    for (const std::int32_t version : {0, 3}) {
        Bytes source = rts::BytesOf(CTideSourceResult());
        rts::PutAt<std::int32_t>(source, 0, version);
        CTideSourceResult read;
        rts::ExpectReadFails(read, source, 7,
                             "Unsupported version in Vyk::Tides::CTideSourceResult::serialize_from");
    }

    CTideStrategyResultsContainer strategies;
    rts::ExpectReadFails(strategies, {2, 0, 0, 0, 0, 0, 0, 0}, 7,
                         "Unsupported version in "
                         "Vyk::Tides::CTideStrategyResultsContainer::serialize_from");
    CTideSourceResultsContainer sources;
    rts::ExpectReadFails(sources, {0, 0, 0, 0, 0, 0, 0, 0}, 7,
                         "Unsupported version in "
                         "Vyk::Tides::CTideSourceResultsContainer::serialize_from");
    // The count is 0x10000000, or 268,435,456, with 92 bytes behind it.
    Bytes hugeCount{1, 0, 0, 0, 0, 0, 0, 0x10};
    hugeCount.resize(100);
    rts::ExpectReadFails(sources, hugeCount, 7, rts::kOutsideBlock);
}

TEST(TideResults, DayAndSeconds)
{
    struct Case
    {
        std::int32_t day;
        double seconds;
        bool valid;
    };
    // Negative seconds mean no time, even with a usable day such as 60000.
    const Case cases[] = {{60000, -1.0, false}, {0, -1.0, false}, {60000, 12.5, true}};
    for (const auto& c : cases) {
        Bytes bytes;
        Vyk::ByteVectorArchive out(bytes);
        out.WriteInt32(c.day).WriteDouble(c.seconds);
        Vyk::ByteVectorArchive in(bytes);
        // Starts with a valid time so that the invalid cases show it being overwritten by an empty
        // one.
        CVYKTime time = kTime;
        Vyk::Tides::ReadDayAndSeconds(in, time);
        EXPECT_EQ(time.IsValid(), c.valid) << c.day;
        EXPECT_EQ(time, c.valid ? CVYKTime(TimeRecord{c.day, 0, c.seconds}) : CVYKTime());
    }
}

TEST(TideResults, RemoveTakesEveryMatch)
{
    CTideStrategyResultsContainer results;
    results.Add(StrategyResult(3, 4));
    results.Add(StrategyResult(3, 5));
    results.Add(StrategyResult(3, 4));
    EXPECT_TRUE(results.Remove(3, 4));
    ASSERT_EQ(results.GetCount(), 1u);
    EXPECT_EQ(results.At(0)->GetSecondKey(), 5u);
    // The order of the two keys counts, so 4, 3 does not match 3, 4. False means nothing was
    // removed.
    EXPECT_FALSE(results.Remove(4, 3));

    CTideSourceResultsContainer sources;
    auto source = std::make_unique<CTideSourceResult>();
    source->SetKey(2);
    // The clone has to be added first, since the next line moves source away.
    sources.Add(source->Clone());
    sources.Add(std::move(source));
    EXPECT_TRUE(sources.Remove(2));
    EXPECT_EQ(sources.GetCount(), 0u);
    EXPECT_FALSE(sources.Remove(2));
}

TEST(TideResults, ContainersCompareAsMultisets)
{
    const auto containerOf = [](std::initializer_list<std::pair<std::uint32_t, double>> items) {
        auto container = std::make_unique<CTideStrategyResultsContainer>();
        for (const auto& [second, value] : items)
            container->Add(StrategyResult(1, second, value));
        return container;
    };
    const auto ab = containerOf({{1, 0.5}, {2, 0.5}});
    const auto ba = containerOf({{2, 0.5}, {1, 0.5}});
    const auto aa = containerOf({{1, 0.5}, {1, 0.5}});
    // Same keys as ab, but one value differs, so keys alone do not decide.
    const auto aChanged = containerOf({{1, 0.75}, {2, 0.5}});
    const auto a = containerOf({{1, 0.5}});
    EXPECT_TRUE(ab->IsEqual(*ba));
    // Both hold two results, and each of aa has an equal in ab, so a match must not be used twice.
    // The reverse call starts from ab, whose result with second key 2 has no equal in aa.
    EXPECT_FALSE(aa->IsEqual(*ab));
    EXPECT_FALSE(ab->IsEqual(*aa));
    EXPECT_TRUE(ab->IsDifferent(*aChanged));
    EXPECT_TRUE(a->IsDifferent(*ab));
}

TEST(TideResults, SourceValueByFlags)
{
    struct Case
    {
        std::uint32_t flags;
        bool has;
        double value;
    };
    // Flag 2 selects the first value and wins when flag 1 is set too. Otherwise the second value
    // is returned, even for 4 and 0, where HasValue is false; GetValue alone does not tell whether
    // a value is present.
    const Case cases[] = {{1, true, 2.0}, {2, true, 1.0}, {3, true, 1.0}, {4, false, 2.0}, {0, false, 2.0}};
    for (const auto& c : cases) {
        CTideSourceResult result;
        result.SetFirstValue(1.0);
        result.SetSecondValue(2.0);
        result.SetFlags(c.flags);
        EXPECT_EQ(result.HasValue(), c.has) << c.flags;
        EXPECT_EQ(result.GetValue(), c.value) << c.flags;
    }
}

} // namespace tide_records_test
