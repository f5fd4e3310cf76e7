/*
 * Pins down the archive format of the tide strategies and the rules for copying, comparing,
 * creating and finding them. A strategy is mostly created by model number through the factory,
 * filled through its concrete type and then handled through the base class. Its bytes start with a
 * base part (version, name, id), followed by the version and fields of the derived type, and a
 * read resets the object to defaults first. The failure tests forge versions, counts and lengths
 * in otherwise good bytes, then check the reported reader or what is left in the target.
 */
#include "survey/tide_strategies.h"

#include "core/byte_vector_archive.h"
#include "core/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Vyk::Tides;
using vyk_archive_test::Archive;
using vyk_archive_test::Bytes;
using vyk_archive_test::ReadError;

// Writes the base part by hand: version, length-prefixed name, id. It takes 12 bytes plus the
// length of the name, so the derived version sits at offset 12 only when the name is empty.
void WriteBase(Vyk::ByteVectorArchive& archive, const std::string& name, std::uint32_t id)
{
    archive.WriteInt32(1).WriteString(name).WriteUInt32(id);
}

TEST(TideStrategies, DefaultGaugeArchiveBytes)
{
    const Bytes bytes = Archive(CTideStrategyGauge());
    const Bytes expected = {1,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    // version 1, "", id 0
                            2,    0,    0, 0,                            // derived version 2
                            0xFF, 0xFF, 0xFF, 0xFF,                      // -1
                            0,    0,    0, 0,                            // 0.0f
                            0,                                           // false
                            0,    0,    0x70, 0x42,                      // 60.0f
                            0,    0,    0, 0};                           // no ids
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 33u);
}

TEST(TideStrategies, ArchiveSizesOfDefaults)
{
    struct Case
    {
        int model;
        std::size_t size;
    };
    // Base 12; closest one uint32 more than gauge; computed 4+4+4+4+4+1+4+4.
    const Case cases[] = {{TIDE_MODEL_GAUGE, 33},    {TIDE_MODEL_FILE, 33},
                          {TIDE_MODEL_CLOSEST, 37},  {TIDE_MODEL_COMPUTED, 41},
                          {TIDE_MODEL_DISABLED, 16}, {TIDE_MODEL_MWLM, 16}};
    // Gauge is 12 + version 4 + int 4 + float 4 + bool 1 + float 4 + id count 4 = 33. The two
    // smallest have no fields after their version: 12 + 4 = 16.
    for (const Case& c : cases) {
        const auto strategy = CreateTideStrategy(c.model);
        ASSERT_TRUE(strategy) << c.model;
        EXPECT_EQ(strategy->GetModel(), c.model);
        EXPECT_EQ(Archive(*strategy).size(), c.size) << c.model;
    }
}

// Gives a strategy values that differ from the defaults, so that a lost field shows up as a
// difference. The model must be one the factory knows, because its result is used unchecked. A
// type that matches none of the casts gets only an id and a name.
std::unique_ptr<CTideStrategyBase> Filled(int model)
{
    auto strategy = CreateTideStrategy(model);
    strategy->SetId(7);
    strategy->SetName("Harbour \xE9 gauge");
    if (auto* gaugeLike = dynamic_cast<CTideStrategyWithGaugeParams*>(strategy.get())) {
        gaugeLike->SetParamInt(3);
        gaugeLike->SetParamFloat(-1.5f);
        gaugeLike->SetValueSet(true);
        gaugeLike->SetValue(12.25f);
        gaugeLike->AddSourceId(4);
        gaugeLike->AddSourceId(2);
        // Id 4 goes in a second time: the list keeps duplicates and their order, here 4, 2, 4.
        gaugeLike->AddSourceId(4);
    }
    if (auto* closest = dynamic_cast<CTideStrategyClosest*>(strategy.get()))
        closest->SetParamUInt(0xFFFFFFF0u);
    if (auto* computed = dynamic_cast<CTideStrategyComputed*>(strategy.get())) {
        computed->SetParamInt(5);
        computed->SetParamFloat(0.5f);
        computed->SetParamFloat2(-2.0f);
        computed->SetParamInt2(9);
        computed->SetValueSet(true);
        computed->SetValue(30.0f);
        computed->SetParamInt3(4);
    }
    return strategy;
}

TEST(TideStrategies, RoundTripAndCloneKeepEveryField)
{
    for (const int model : {1, 2, -1, -2, -3, -9}) {
        const auto original = Filled(model);
        const Bytes bytes = Archive(*original);
        auto read = CreateTideStrategy(model);
        ASSERT_TRUE(Vyk::FromByteVector(bytes, *read)) << model;
        EXPECT_TRUE(read->IsEqual(*original)) << model;
        EXPECT_FALSE(read->IsNotEqual(*original)) << model;
        EXPECT_EQ(read->GetName(), "Harbour \xE9 gauge");
        // Writing the copy again must give the same bytes, which would catch a stored field that
        // IsEqual does not compare.
        EXPECT_EQ(Archive(*read), bytes) << model;

        const auto clone = original->Clone();
        EXPECT_TRUE(clone->IsEqual(*original)) << model;
        EXPECT_NE(clone.get(), original.get());
        // A fresh strategy must differ from the filled one, or the equalities above would hold
        // even if no field were read.
        EXPECT_FALSE(CreateTideStrategy(model)->IsEqual(*original)) << model;
    }
}

TEST(TideStrategies, ReadingResetsToDefaultsFirst)
{
    // The target starts with three source ids and a name, so leftovers from before the read would
    // show in the checks below.
    auto target = Filled(TIDE_MODEL_GAUGE);
    ASSERT_TRUE(Vyk::FromByteVector(Archive(CTideStrategyGauge()), *target));
    EXPECT_TRUE(target->IsEqual(CTideStrategyGauge()));
    EXPECT_EQ(static_cast<CTideStrategyGauge&>(*target).GetSourceCount(), 0u);
}

TEST(TideStrategies, ClosestVersion1SkipsTheDroppedValues)
{
    Bytes v1;
    Vyk::ByteVectorArchive archive(v1);
    // The version 1 layout is written by hand. The reader must step over the dropped values, 8
    // bytes after 2.5f and 3 * 5 = 15 bytes after 45.0f, or it would take the later fields from
    // the wrong place and 99 or -7 could turn up in the result.
    WriteBase(archive, "C", 3);
    archive.WriteInt32(1).WriteInt32(8).WriteFloat(2.5f);
    archive.WriteFloat(99.0f).WriteInt32(99);  // dropped
    archive.WriteBool(true).WriteFloat(45.0f);
    for (int i = 0; i < 3; ++i)
        archive.WriteBool(true).WriteFloat(-7.0f);  // dropped
    // 17 is the uint32 that closest has beyond gauge; 2 is the number of ids, followed by the ids
    // themselves.
    archive.WriteUInt32(17).WriteUInt32(2).WriteUInt32(11).WriteUInt32(12);

    CTideStrategyClosest fromV1;
    ASSERT_EQ(ReadError(v1, fromV1), "");

    CTideStrategyClosest expected;
    expected.SetId(3);
    expected.SetName("C");
    expected.SetParamInt(8);
    expected.SetParamFloat(2.5f);
    expected.SetValueSet(true);
    expected.SetValue(45.0f);
    expected.SetParamUInt(17);
    expected.AddSourceId(11);
    expected.AddSourceId(12);
    EXPECT_TRUE(fromV1.IsEqual(expected));

    CTideStrategyClosest fromV2;
    ASSERT_TRUE(Vyk::FromByteVector(Archive(expected), fromV2));
    EXPECT_TRUE(fromV2.IsEqual(fromV1));
}

TEST(TideStrategies, ComputedReplacesMinusTwoOnly)
{
    // The single value -2 comes back as -1. Its neighbour -3 and 0 return unchanged, so the rule
    // is not a range such as everything below -1.
    for (const auto& [stored, read] : {std::pair{-2, -1}, std::pair{-3, -3}, std::pair{0, 0}}) {
        CTideStrategyComputed computed;
        computed.SetParamInt3(stored);
        CTideStrategyComputed back;
        ASSERT_TRUE(Vyk::FromByteVector(Archive(computed), back));
        EXPECT_EQ(back.GetParamInt3(), read) << stored;
    }
}

TEST(TideStrategies, UnsupportedVersionsNameTheReader)
{
    struct Case
    {
        int model;
        std::size_t versionOffset;  // the derived version follows a 12-byte base part
        std::int32_t badVersion;
        const char* reader;
    };
    const Case cases[] = {
        {TIDE_MODEL_GAUGE, 12, 3, "Vyk::Tides::CTideStrategyGauge::serialize_from"},
        {TIDE_MODEL_GAUGE, 12, 0, "Vyk::Tides::CTideStrategyGauge::serialize_from"},
        {TIDE_MODEL_CLOSEST, 12, 3, "Vyk::Tides::CTideStrategyClosest::serialize_from"},
        {TIDE_MODEL_FILE, 12, 3, "Vyk::Tides::CTideStrategyFile::serialize_from"},
        {TIDE_MODEL_COMPUTED, 12, 2, "Vyk::Tides::CTideStrategyComputed::serialize_from"},
        {TIDE_MODEL_DISABLED, 12, 2, "Vyk::Tides::CTideStrategyDisabled::serialize_from"},
        {TIDE_MODEL_MWLM, 12, 0, "Vyk::Tides::CTideStrategyMWLM::serialize_from"},
        {TIDE_MODEL_GAUGE, 0, 2, "Vyk::Tides::CTideStrategyBase::serialize_from"},
        {TIDE_MODEL_MWLM, 0, 0, "Vyk::Tides::CTideStrategyBase::serialize_from"},
    };
    for (const Case& c : cases) {
        // A fresh strategy has an empty name, which is what puts the derived version at 4 + 4 + 0
        // + 4 = 12.
        Bytes bytes = Archive(*CreateTideStrategy(c.model));
        // Patching the low byte is enough, as the upper three bytes of a small version are already
        // zero.
        bytes[c.versionOffset] = static_cast<std::uint8_t>(c.badVersion);
        auto target = CreateTideStrategy(c.model);
        const std::string error = ReadError(bytes, *target);
        EXPECT_NE(error.find(std::string("Unsupported version in ") + c.reader), std::string::npos)
            << error;
        EXPECT_FALSE(Vyk::FromByteVector(bytes, *target));
    }
}

TEST(TideStrategies, FailedReadKeepsWhatWasReadOverDefaults)
{
    Bytes bytes = Archive(*Filled(TIDE_MODEL_GAUGE));
    // The three ids take 12 bytes. Without the last 6 there is one whole id and half of the
    // second, so the read stops after id 4.
    bytes.erase(bytes.end() - 6, bytes.end());  // cut inside the id list
    CTideStrategyGauge target;
    EXPECT_FALSE(Vyk::FromByteVector(bytes, target));
    // A failed read is not rolled back: what came before the cut stays in the target. A caller
    // must not treat the object as unchanged after a false return.
    EXPECT_EQ(target.GetId(), 7u);
    EXPECT_EQ(target.GetParamInt(), 3);
    EXPECT_EQ(target.GetSourceIds(), (std::vector<std::uint32_t>{4}));

    CTideStrategyMWLM empty;
    EXPECT_FALSE(Vyk::FromByteVector(Bytes{}, empty));
}

TEST(TideStrategies, DamagedIdCountFailsOnMissingData)
{
    Bytes bytes = Archive(CTideStrategyGauge());
    // The count becomes 4294967295 with no ids behind it. The read has to fail at the first
    // missing id and leave the list empty.
    std::fill(bytes.end() - 4, bytes.end(), 0xFF);
    CTideStrategyGauge target;
    EXPECT_FALSE(Vyk::FromByteVector(bytes, target));
    EXPECT_EQ(target.GetSourceCount(), 0u);
}

TEST(TideStrategies, EqualityRules)
{
    auto gauge = Filled(TIDE_MODEL_GAUGE);
    auto file = Filled(TIDE_MODEL_FILE);
    EXPECT_FALSE(gauge->IsEqual(*file));
    EXPECT_FALSE(file->IsEqual(*gauge));

    CTideStrategyGauge a;
    CTideStrategyGauge b;
    a.AddSourceId(1);
    a.AddSourceId(2);
    b.AddSourceId(2);
    b.AddSourceId(1);
    // The same ids in another order make a different list, so order is part of equality.
    EXPECT_FALSE(a.IsEqual(b));
    EXPECT_TRUE(a.IsNotEqual(b));

    // Floats compare by value.
    CTideStrategyComputed zero;
    CTideStrategyComputed negativeZero;
    zero.SetParamFloat(0.0f);
    negativeZero.SetParamFloat(-0.0f);
    EXPECT_TRUE(zero.IsEqual(negativeZero));
    CTideStrategyComputed nan;
    // NaN differs from itself, so a strategy that holds one is unequal even to its clone.
    nan.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(nan.IsEqual(*nan.Clone()));

    CTideStrategyDisabled disabled;
    CTideStrategyMWLM mwlm;
    EXPECT_FALSE(disabled.IsEqual(mwlm));
    CTideStrategyDisabled named;
    named.SetName("x");
    EXPECT_FALSE(disabled.IsEqual(named));
}

TEST(TideStrategies, FactoryAndModelPredicate)
{
    // The known models have gaps: 0 lies between -1 and 1, while 3, -4 and -10 are next to known
    // numbers. They give null, so a caller has to test the result before using it.
    for (const int unknown : {0, 3, -4, -10, 100})
        EXPECT_EQ(CreateTideStrategy(unknown), nullptr) << unknown;
    const auto mwlm = CreateTideStrategy(-9);
    ASSERT_TRUE(dynamic_cast<CTideStrategyMWLM*>(mwlm.get()));
    EXPECT_EQ(mwlm->GetId(), 0u);
    EXPECT_EQ(mwlm->GetName(), "");

    std::vector<std::unique_ptr<CTideStrategyBase>> list;
    list.push_back(Filled(TIDE_MODEL_GAUGE));
    list.push_back(CreateTideStrategy(TIDE_MODEL_DISABLED));
    list.push_back(Filled(TIDE_MODEL_DISABLED));
    // The predicate looks at the model alone: entries 1 and 2 are both disabled but differ in name
    // and id, and the first of them is found.
    const auto found = std::find_if(list.begin(), list.end(), uses_model(TIDE_MODEL_DISABLED));
    ASSERT_NE(found, list.end());
    EXPECT_EQ(found - list.begin(), 1);
    EXPECT_EQ(std::find_if(list.begin(), list.end(), uses_model(TIDE_MODEL_MWLM)), list.end());
}

TEST(TideStrategies, ToByteVectorAppends)
{
    Bytes bytes = {0xAA, 0xBB};
    ASSERT_TRUE(Vyk::ToByteVector(CTideStrategyDisabled(), bytes));
    // The 2 bytes already present plus 16 for the strategy make 18. A caller who wants only the
    // new data must pass an empty vector.
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[2], 1);
}

} // namespace
