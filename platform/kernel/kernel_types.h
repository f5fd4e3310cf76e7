#pragma once
// What the kernel-object layer adds to the basic Windows types and error codes.
#include "platform/win/last_error.h"
#include "platform/win/win_types.h"

namespace vyk::kernel {

inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr LONG ERROR_NOT_OWNER = 288;
inline constexpr LONG ERROR_TOO_MANY_POSTS = 298;
inline constexpr LONG ERROR_NOT_ENOUGH_QUOTA = 1816;

// Maps an errno value onto the nearest system error code.
DWORD ErrorFromErrno(int error);

} // namespace vyk::kernel
