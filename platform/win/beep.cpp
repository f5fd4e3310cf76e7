#include "platform/win/beep.h"

BOOL Beep(DWORD /*dwFreq*/, DWORD /*dwDuration*/)
{
    return FALSE;
}
