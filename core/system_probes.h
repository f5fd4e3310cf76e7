#pragma once
// Small probes of the computer and the process.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

// Bytes free for this user in the folder (empty: the current folder); 0 on failure.
double GetFreeDiskSpace(const CString& folder);
// The user name of the process's real user; empty on failure.
CString GetUserLogonName();
// Handles are the open file descriptors; Linux has no GDI objects, so the GDI
// count is 0 and the result false, as for a process without any.
bool GetProcessResourceCounts(DWORD& gdiObjects, DWORD& handles);
// From systemd's unit state ("systemctl is-active"); false when systemd
// cannot tell (no systemd, no such unit).
bool QueryServiceRunning(const CString& serviceName, bool& running);

// Windows power-status values, read from /sys/class/power_supply.
inline constexpr BYTE AC_LINE_OFFLINE = 0;
inline constexpr BYTE AC_LINE_ONLINE = 1;
inline constexpr BYTE AC_LINE_UNKNOWN = 255;
inline constexpr BYTE BATTERY_FLAG_HIGH = 1;
inline constexpr BYTE BATTERY_FLAG_LOW = 2;
inline constexpr BYTE BATTERY_FLAG_CRITICAL = 4;
inline constexpr BYTE BATTERY_FLAG_CHARGING = 8;
inline constexpr BYTE BATTERY_FLAG_NO_BATTERY = 128;
inline constexpr BYTE BATTERY_FLAG_UNKNOWN = 255;
// True when the AC-line state is known; both start at 255.
bool GetPowerStatus(BYTE& acLineStatus, BYTE& batteryFlag);
bool GetPowerStatus(BYTE& acLineStatus, BYTE& batteryFlag, const char* supplyFolder);

// Exact, case-sensitive comparison with each element.
bool IsInStringArray(const CString& text, const CStringArray& array);
