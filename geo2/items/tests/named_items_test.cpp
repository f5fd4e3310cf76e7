/*
 * Checks the small identity classes that pair a name with an authority, status, index or alias.
 * The tests settle which values mean unset, that text comparison is exact, and that copies and
 * moves carry all the parts. The last one deletes an item through each of its two bases, where the
 * outcome shows as a crash or a leak and not as a failed comparison.
 */
#include "geo2/items/named_items.h"

#include <gtest/gtest.h>

#include <memory>

namespace named_items_test {

using namespace Vyk::geo2;

TEST(GeoAuthority, DefaultIsUnsetAndEqualityIsExact)
{
    const authority none;
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.code(), -1);
    EXPECT_FALSE(none.is_set());
    // An authority needs both a name and a code to be set. Code 0 is a real code, and -1 stands
    // for none.
    EXPECT_TRUE(authority("EPSG", 0).is_set());
    EXPECT_FALSE(authority("", 0).is_set());
    EXPECT_FALSE(authority("EPSG", -1).is_set());

    EXPECT_TRUE(authority("EPSG", 9001) == authority("EPSG", 9001));
    EXPECT_FALSE(authority("EPSG", 9001) == authority("epsg", 9001)); // case matters
    EXPECT_FALSE(authority("EPSG", 9001) == authority("EPSG", 9002));
    EXPECT_FALSE(authority("EPSG", 9001) == authority("EPSG ", 9001));
    EXPECT_TRUE(authority("EPSG", 9001) != authority("EPSG", 9002));
}

TEST(GeoStatusItem, StatusTests)
{
    authorized_status_item item("datum");
    EXPECT_EQ(item.status(), status_none);
    EXPECT_FALSE(item.has_status());
    EXPECT_FALSE(item.authority().is_set());
    struct Case { std::int32_t status; bool has, implicit; };
    // Zero and negative values count as no status. Of the values tried only 11 is implicit, with
    // 10 and 12 as its neighbours on either side.
    const Case cases[] = {{0, false, false}, {-3, false, false}, {1, true, false}, {10, true, false},
                          {11, true, true},  {12, true, false}};
    for (const auto& c : cases) {
        item.set_status(static_cast<status_type_t>(c.status));
        EXPECT_EQ(item.has_status(), c.has) << c.status;
        EXPECT_EQ(item.is_implicit(), c.implicit) << c.status;
    }
    const authorized_status_item copy = item;
    // 12 is the status the last round of the loop left in the item.
    EXPECT_EQ(copy.status(), 12);
    EXPECT_EQ(copy.name(), "datum");
}

TEST(GeoIndexItem, BothSettersStoreTheSameState)
{
    authorized_index_item by_set;
    EXPECT_EQ(by_set.name(), "");
    EXPECT_EQ(by_set.index(), -1);
    EXPECT_EQ(by_set.authority().code(), -1);
    authorized_index_item by_assign;
    by_set.set_index(7);
    by_assign.assign_index(7);
    EXPECT_EQ(by_set.index(), 7);
    EXPECT_EQ(by_assign.index(), by_set.index());

    authorized_index_item named("model", 3);
    named.set_authority("EPSG", 5773);
    const authorized_index_item copy = named;
    EXPECT_EQ(copy.name(), "model");
    EXPECT_EQ(copy.index(), 3);
    EXPECT_EQ(copy.authority(), authority("EPSG", 5773));
}

TEST(GeoAuthorizedAliasItem, CopyMoveAndClearIdentity)
{
    authorized_alias_item item("Greenwich meridian", "Greenwich");
    EXPECT_EQ(item.alias(), "Greenwich");
    EXPECT_FALSE(item.has_authority());
    item.set_authority("EPSG", 8901);
    item.set_alias("GW");

    const authorized_alias_item copy = item;
    EXPECT_EQ(copy.name(), "Greenwich meridian");
    EXPECT_EQ(copy.alias(), "GW");
    EXPECT_EQ(copy.authority(), authority("EPSG", 8901));

    // From here on the checks read moved alone, as item may hold anything valid after the move.
    authorized_alias_item moved = std::move(item);
    EXPECT_EQ(moved.alias(), "GW");
    EXPECT_EQ(moved.authority().code(), 8901);

    // Empties name, alias and authority together, so the authority equals a default one with code
    // -1.
    authorized_alias_item::clear_identity(moved);
    EXPECT_EQ(moved.name(), "");
    EXPECT_EQ(moved.alias(), "");
    EXPECT_EQ(moved.authority(), authority());
}

TEST(GeoAuthorizedAliasItem, DeletingThroughEitherBaseFreesEverything)
{
    // Texts longer than the small-string buffer, so a missed destructor leaks
    // heap memory that the leak sanitizer reports.
    const std::string long_text(100, 'x');
    std::unique_ptr<authorized_item> through_authority =
        std::make_unique<authorized_alias_item>(long_text, long_text);
    // Gives the authority a heap-held name too, so three long texts must be freed through this
    // pointer.
    through_authority->set_authority(long_text, 1);
    through_authority.reset();

    std::unique_ptr<named_item> through_name = std::make_unique<authorized_alias_item>(long_text, long_text);
    through_name.reset();
    SUCCEED();
}

} // namespace named_items_test
