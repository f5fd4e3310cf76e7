/*
 * Pins down the life cycle of a model list: load runs its initializer at most once until clear,
 * whatever that run produced, and searches work on what it left. A counter passed to the
 * initializer shows whether a load really ran it or was ignored. Pointers handed out by a search
 * share ownership of their item, so they outlive a clear, which the last test relies on while
 * other threads search.
 */
#include "geo2/wkt/model_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Vyk::geo2::test {

namespace {

struct item
{
    int code = 0;
    std::string tag;
};

using item_list = model_list<item>;

// Each run of the returned function makes new shared items from its own copy of the values, so one
// initializer can serve several loads. The counter is kept as a raw pointer and must outlive the
// function; null means runs are not counted.
item_list::initializer fill_with(std::vector<item> items, int* calls = nullptr)
{
    return [items = std::move(items), calls] {
        if (calls != nullptr)
            ++*calls;
        item_list::sequence result;
        for (const auto& i : items)
            result.push_back(std::make_shared<const item>(i));
        return result;
    };
}

bool is_code(const item& i, int code)
{
    return i.code == code;
}

} // namespace

TEST(model_list_test, an_empty_initializer_loads_nothing_and_blocks_later_loads_until_clear)
{
    item_list list;
    int calls = 0;
    list.load({});
    EXPECT_TRUE(list.is_loaded());
    EXPECT_TRUE(list.snapshot().empty());
    list.load(fill_with({{1, "a"}}, &calls));
    // The loaded state decides, not the content: the list is empty, yet the second initializer is
    // not run.
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(list.snapshot().empty());

    list.clear();
    list.load(fill_with({{1, "a"}}, &calls));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(list.snapshot().size(), 1u);
}

TEST(model_list_test, loads_once_and_after_clear_finds_nothing_until_loaded_again)
{
    item_list list;
    int calls = 0;
    const auto fill = fill_with({{1, "first"}, {1, "second"}, {2, "other"}}, &calls);
    list.load(fill);
    list.load(fill);
    EXPECT_EQ(calls, 1);

    const auto found = list.find_first([](const item& i) { return is_code(i, 1); });
    ASSERT_TRUE(found);
    // Two items have code 1; the search gives the one that comes first in load order.
    EXPECT_EQ(found->tag, "first");
    EXPECT_EQ(list.find_all([](const item& i) { return is_code(i, 1); }).size(), 2u);

    list.clear();
    EXPECT_FALSE(list.is_loaded());
    EXPECT_FALSE(list.find_first([](const item&) { return true; }));
    EXPECT_TRUE(list.find_all([](const item&) { return true; }).empty());
    // A pointer taken before the clear stays readable.
    EXPECT_EQ(found->tag, "first");

    list.load(fill);
    EXPECT_EQ(calls, 2);
}

TEST(model_list_test, moves_take_the_models_and_leave_the_source_loaded_and_empty)
{
    item_list source;
    source.load(fill_with({{1, "a"}, {2, "b"}}));
    item_list target(std::move(source));
    EXPECT_EQ(target.snapshot().size(), 2u);
    EXPECT_TRUE(source.snapshot().empty()); // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_TRUE(source.is_loaded());
    int calls = 0;
    source.load(fill_with({{3, "c"}}, &calls));
    // The moved-from list still counts as loaded, so this load is ignored until a clear.
    EXPECT_EQ(calls, 0);

    item_list assigned;
    assigned = std::move(target);
    EXPECT_EQ(assigned.snapshot().size(), 2u);

    // Moving onto itself keeps the models.
    auto& self = assigned;
    assigned = std::move(self);
    EXPECT_EQ(assigned.snapshot().size(), 2u);
}

// The exception reaches the caller, but the attempt counts as the load: a second load without a
// clear doesn't run its initializer.
TEST(model_list_test, an_initializer_that_throws_leaves_the_list_loaded_and_empty)
{
    item_list list;
    EXPECT_THROW(list.load([]() -> item_list::sequence { throw std::runtime_error("no models"); }), std::runtime_error);
    EXPECT_TRUE(list.is_loaded());
    EXPECT_TRUE(list.snapshot().empty());
    int calls = 0;
    list.load(fill_with({{1, "a"}}, &calls));
    EXPECT_EQ(calls, 0);
}

TEST(model_list_test, searches_from_eight_threads_while_a_ninth_clears_and_loads)
{
    item_list list;
    const auto fill = fill_with({{1, "a"}, {2, "b"}, {3, "c"}});
    list.load(fill);
    // Taken before the first clear and read after the last, to show that a held item survives 200
    // reloads.
    const auto kept = list.find_first([](const item& i) { return is_code(i, 3); });
    // Both sides do a fixed amount of work: a reader-preferring lock may hold
    // the writer back while readers keep coming, so nobody waits for the other.
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            for (int round = 0; round < 500; ++round) {
                const auto found = list.find_first([](const item& i) { return is_code(i, 2); });
                // Null is a valid answer here, as a search can fall between the writer's clear and
                // its load. When something is found it must be a whole item, code 2 with tag "b".
                if (found) {
                    EXPECT_EQ(found->tag, "b");
                }
                for (const auto& i : list.find_all([](const item&) { return true; })) {
                    EXPECT_FALSE(i->tag.empty());
                }
            }
        });
    }
    // The test's own thread is the ninth. It alone runs the initializer while the readers search.
    for (int round = 0; round < 200; ++round) {
        list.clear();
        list.load(fill);
    }
    // The readers hold the list by reference, and destroying a thread that was not joined ends the
    // process, so all are joined before the final checks.
    for (auto& reader : readers)
        reader.join();
    // Every round ends with a load, so the list is full again once the loop is done.
    EXPECT_EQ(list.snapshot().size(), 3u);
    EXPECT_EQ(kept->tag, "c");
}

} // namespace Vyk::geo2::test
