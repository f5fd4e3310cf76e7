/*
 * Pins the field offsets while compiling; at run time it checks how the colour and word helpers
 * pack their parts, and that one thread's last error stays out of another's.
 */
#include "platform/win/last_error.h"
#include "platform/win/win_types.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

// The sizes themselves are checked at compile time in win_types.h; the field
// offsets are what stored records depend on.
static_assert(offsetof(SYSTEMTIME, wDayOfWeek) == 4);
static_assert(offsetof(SYSTEMTIME, wMilliseconds) == 14);
// Three 4-byte fields come first, hence 12; two 8-byte points then put the rectangle at 28.
static_assert(offsetof(WINDOWPLACEMENT, ptMinPosition) == 12);
static_assert(offsetof(WINDOWPLACEMENT, rcNormalPosition) == 28);

TEST(WinTypes, ColorAndWordHelpersUseWindowsByteOrder)
{
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x00563412u);
    EXPECT_EQ(GetRValue(0x00563412u), 0x12);
    EXPECT_EQ(GetGValue(0x00563412u), 0x34);
    EXPECT_EQ(GetBValue(0x00563412u), 0x56);
    // 0xABCD in the high word sets the sign bit, so the result is a negative LONG.
    EXPECT_EQ(MAKELONG(0x1234, 0xABCD), static_cast<LONG>(0xABCD1234u));
    EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
    EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
    EXPECT_EQ(MAKEWORD(0x34, 0x12), 0x1234);
}

TEST(WinTypes, LastErrorIsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at 1, so the 0 expected below must have come from the new thread.
    DWORD other = 1;
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}
