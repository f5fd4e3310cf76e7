#pragma once
// What the link needs of the computer's clock: setting it from the server's
// time, and reading "now". Both are replaceable so tests neither set the
// machine's clock nor wait for round trips.
#include "core/vyk_time.h"
#include "platform/win/win_types.h"

#include <functional>
#include <memory>

class IClockSetter
{
public:
    virtual ~IClockSetter() = default;
    // Sets the computer's clock to time (UTC). Returns 0 on success, else the
    // errno value of the failure. Never throws.
    virtual int SetSystemTime(const SYSTEMTIME& time) = 0;
};

// clock_settime(CLOCK_REALTIME): needs the right to set the clock (root or
// CAP_SYS_TIME), else answers EPERM.
class CRealtimeClockSetter : public IClockSetter
{
public:
    int SetSystemTime(const SYSTEMTIME& time) override;
};

// True when every field of time lies in its calendar range (the day within
// its month). Never fails.
bool IsValidSystemTime(const SYSTEMTIME& time);

// "Now" as UTC. Never fails.
using LinkClock = std::function<CVYKTime()>;
// The clock of the programs: the system's UTC time.
LinkClock DefaultLinkClock();
