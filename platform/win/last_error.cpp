/*
 * Keeps a separate code for each thread, zero until that thread sets one.
 */
#include "platform/win/last_error.h"

namespace
{
thread_local DWORD t_lastError = 0;
}

DWORD GetLastError() noexcept { return t_lastError; }

void SetLastError(DWORD dwErrCode) noexcept { t_lastError = dwErrCode; }
