#include "platform/win/win_types.h"

#include <gtest/gtest.h>

TEST(WinTypes, Widths) { EXPECT_EQ(sizeof(LONG), 4u); }
