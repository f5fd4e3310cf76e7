#include "platform/resources/resources.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every id the project database asks for has a text of its own.
TEST(SharedTexts, KnownIdsHaveTexts)
{
    const unsigned ids[] = {20082, 20100, 20101, 20115, 20151, 20154, 20157, 20461, 20464, 20465, 20466,
                            20467, 20468, 20469, 20470, 20471, 20472, 20473, 20474, 20482, 20484, 20496};
    std::set<std::string> kindTexts;
    for (unsigned id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(VRES_GetString(id).empty());
    }
    EXPECT_EQ(VRES_GetString(20100), "Tide Gauge");
    EXPECT_EQ(VRES_GetString(20082), "Disabled");
    // The nine consecutive kind texts are distinct.
    for (unsigned id = 20466; id <= 20474; ++id)
        kindTexts.insert(VRES_GetString(id));
    EXPECT_EQ(kindTexts.size(), 9u);
}

TEST(SharedTexts, UnknownIdsGiveEmptyText)
{
    for (unsigned id : {0u, 1u, 20083u, 20475u, 20483u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(VRES_GetString(id), "");
    }
}

} // namespace
