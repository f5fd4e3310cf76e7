#pragma once
// Windows release tables: version codes, release names and ids, and the
// description texts built from a version record. The tables are pure functions
// of their arguments; on Linux there is no Windows version to query.
#include "platform/win/win_types.h"

#include <string>

// The classic extended version record.
struct OSVERSIONINFOEXA {
  DWORD dwOSVersionInfoSize = 0;
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char szCSDVersion[128] = {};
  WORD wServicePackMajor = 0;
  WORD wServicePackMinor = 0;
  WORD wSuiteMask = 0;
  BYTE wProductType = 0;
  BYTE wReserved = 0;
};

// The run-time library's version record: no product type, no service-pack numbers.
struct RTL_OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize = 0;
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char16_t szCSDVersion[128] = {};
};

inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;

// Both queries answer a zeroed record here: Linux has no Windows version.
OSVERSIONINFOEXA QueryOsVersionEx();
RTL_OSVERSIONINFOW QueryOsVersionRtl();

int GetOsVersionCode(DWORD platformId, BYTE productType, DWORD major, DWORD minor, DWORD build);
std::string GetOsVersionName(int code);
std::string GetWindowsReleaseId(DWORD build);

std::string FormatServicePackOrBuild(const OSVERSIONINFOEXA& info);
std::string FormatServicePackOrBuild(const RTL_OSVERSIONINFOW& info);
std::string GetOsDescription(const OSVERSIONINFOEXA& info);
std::string GetOsDescription(const RTL_OSVERSIONINFOW& info);
// The running system's description, from uname: "Linux (6.1.0-18-amd64 x86_64)".
std::string GetOsDescription();

std::string FormatOsVersionNumber(const OSVERSIONINFOEXA& info);
std::string FormatOsVersionNumber(const RTL_OSVERSIONINFOW& info);
DWORD GetNtMajorVersion(const OSVERSIONINFOEXA& info);
DWORD GetNtMajorVersion(const RTL_OSVERSIONINFOW& info);

// No Internet Explorer on Linux: always 0, the code of "not installed".
int GetInternetExplorerVersion();
