/*
 * Checks the owning container with tide sources and tide strategies as its items. The cases cover
 * the choice of the next free id, insertion order, lookup by id, and handing the container's items
 * and iterators to the tide lookups. Sources come from one helper with their ids already set,
 * while strategies come from the factory and get their ids after being added.
 */
#include "survey/tide_sources.h"
#include "survey/tide_strategies.h"
#include "survey/unique_ptr_with_id_container.h"

#include <gtest/gtest.h>

namespace {

using SourcesForIdTest = Vyk::CUniquePtrWithIdContainer<Vyk::Tides::CTideSourceBase>;

std::unique_ptr<Vyk::Tides::CTideSourceBase> ObservationSourceWithId(std::uint32_t id, std::uint32_t observation)
{
    // Held as the concrete type until the return, because SetObservationId is not part of the base
    // class.
    auto source = std::make_unique<Vyk::Tides::CTideSourceObservation>();
    source->SetId(id);
    source->SetObservationId(observation);
    return source;
}

TEST(UniquePtrWithIdContainer, NextFreeIdIsTheLowestGap)
{
    struct Case
    {
        std::vector<std::uint32_t> ids;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {{}, 1},        {{1, 2, 4}, 3}, {{4, 2, 1}, 3}, // order does not matter
        {{2, 3}, 1},    {{1, 2, 3}, 4}, {{0, 0, 1}, 2}, // unassigned ids take no number
        {{1, 1, 2}, 3},                                 // a duplicate counts once
    };
    for (const Case& c : cases) {
        SourcesForIdTest container;
        // The offset keeps the observation id apart from the source id: id 4 gets observation 104.
        for (std::uint32_t id : c.ids)
            container.Add(ObservationSourceWithId(id, 100 + id));
        EXPECT_EQ(container.NextFreeId(), c.expected) << ::testing::PrintToString(c.ids);
    }
}

TEST(UniquePtrWithIdContainer, KeepsOrderAndHandsItsVectorToLookups)
{
    SourcesForIdTest container;
    container.Add(ObservationSourceWithId(3, 30));
    container.Add(ObservationSourceWithId(1, 10));
    ASSERT_EQ(container.size(), 2u);
    EXPECT_EQ(container.Items()[0]->GetId(), 3u);
    EXPECT_EQ(container.FindById(1), container.Items()[1].get());
    EXPECT_EQ(container.FindById(0), nullptr);
    EXPECT_EQ(container.FindById(7), nullptr);

    // Observation 10 belongs to the second item, whose own id is 1, so a search that mixed up the
    // two numbers would fail here.
    auto* found = Vyk::Tides::FindTideSourceByObservation(container.Items(), 10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetId(), 1u);
    EXPECT_EQ(Vyk::Tides::FindTideSourceByObservation(container.Items(), 11), nullptr);
}

TEST(UniquePtrWithIdContainer, HoldsStrategiesForTheKindLookup)
{
    Vyk::CUniquePtrWithIdContainer<Vyk::Tides::CTideStrategyBase> strategies;
    strategies.Add(Vyk::Tides::CreateTideStrategy(Vyk::Tides::TIDE_MODEL_GAUGE))->SetId(1);
    strategies.Add(Vyk::Tides::CreateTideStrategy(Vyk::Tides::TIDE_MODEL_DISABLED))->SetId(2);
    auto it =
        std::find_if(strategies.begin(), strategies.end(), Vyk::Tides::uses_model(Vyk::Tides::TIDE_MODEL_DISABLED));
    ASSERT_NE(it, strategies.end());
    EXPECT_EQ((*it)->GetId(), 2u);
    EXPECT_EQ(strategies.NextFreeId(), 3u);
}

} // namespace
