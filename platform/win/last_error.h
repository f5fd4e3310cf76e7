#pragma once
// The calling thread's last error code, as the older code reads it after a
// failed call. Our platform functions set it where their callers look.
#include "platform/win/win_types.h"

DWORD GetLastError() noexcept;
void SetLastError(DWORD dwErrCode) noexcept;
