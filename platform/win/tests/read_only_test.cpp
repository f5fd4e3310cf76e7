#include "platform/win/read_only.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

// The owner's write bit alone decides, and setting then clearing gives the
// mode back exactly (group and other bits are never touched).
TEST(ReadOnlyMode, OwnerWriteBitDecidesAndRoundTrips)
{
    struct Case
    {
        mode_t mode;
        bool readOnly;
    };
    const Case cases[] = {
        {0644, false}, {0444, true}, {0466, true}, {0200, false}, {0666, false}, {0777, false}, {0000, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(win::IsReadOnlyMode(c.mode), c.readOnly) << std::oct << c.mode;
        const mode_t locked = win::WithReadOnly(c.mode, true);
        EXPECT_TRUE(win::IsReadOnlyMode(locked));
        EXPECT_EQ(locked & (S_IRWXG | S_IRWXO), c.mode & (S_IRWXG | S_IRWXO)) << std::oct << c.mode;
        EXPECT_EQ(win::WithReadOnly(locked, false), c.mode | S_IWUSR) << std::oct << c.mode;
    }
}
