#pragma once
// The Windows speaker beep. There is no speaker to drive here: the call makes
// no sound and reports that it did not beep.
#include "platform/win/win_types.h"

BOOL Beep(DWORD dwFreq, DWORD dwDuration);
