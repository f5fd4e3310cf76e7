/*
 * Turns Windows version records into numeric codes, release names and description texts.
 * GetOsVersionCode reduces platform, product type, version and build to one code, which
 * GetOsVersionName looks up. GetOsDescription joins that name with the version numbers and a
 * service pack or build part. The two record types have parallel overloads that differ where the
 * run-time record lacks fields. The overload without arguments describes the running system
 * through uname instead and uses none of the tables.
 */
#include "core/os_version.h"

#include <sys/utsname.h>

#include <map>

// Each field takes its default of zero, dwOSVersionInfoSize included.
OSVERSIONINFOEXA QueryOsVersionEx() {
  return {};
}

RTL_OSVERSIONINFOW QueryOsVersionRtl() {
  return {};
}

// Gives the key for GetOsVersionName, or 0 for a combination it does not know. The checks run from
// old platforms to new, and each later one relies on the earlier returns.
int GetOsVersionCode(DWORD platformId, BYTE productType, DWORD major, DWORD minor, DWORD build) {
  if (platformId == VER_PLATFORM_WIN32s)
    return 310;
  if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (major != 4)
      return 0;
    switch (minor) {
      case 0: return 400;
      case 10: return 410;
      case 90: return 490;
      default: return 0;
    }
  }
  if (platformId != VER_PLATFORM_WIN32_NT)
    return 0;
  // All NT versions up to 4 share one code, whatever the minor number.
  if (major <= 4)
    return 499;
  if (major == 5) {
    if (minor == 0) return 500;
    if (minor == 1) return 510;
    if (minor == 2 && productType == VER_NT_WORKSTATION) return 520;
    if (minor == 2 && productType == VER_NT_SERVER) return 521;
    return 0;
  }
  // Majors 6 to 9 are computed: 6.1 gives 600 + 10 = 610 for a workstation and 611 for any other
  // product type.
  if (major <= 9)
    return static_cast<int>(100 * major + 10 * minor) + (productType != VER_NT_WORKSTATION ? 1 : 0);
  // From major 10 on the version numbers no longer separate the releases, so the build decides:
  // workstation build 19045 gives 1000 and 22000 gives 1003.
  if (productType == VER_NT_WORKSTATION)
    return build < 22000 ? 1000 : 1003;
  // Server builds below 17763 give 1001, those from 17763 to 20347 give 1002, and later ones 1004.
  if (build < 17763)
    return 1001;
  return build < 20348 ? 1002 : 1004;
}

std::string GetOsVersionName(int code) {
  static const std::map<int, const char*> names = {
      {310, "Windows 3.1"},         {400, "Windows 95"},
      {410, "Windows 98"},          {490, "Windows ME"},
      {499, "Windows NT"},          {500, "Windows 2000"},
      {510, "Windows XP"},          {520, "Windows XP 64-Bit"},
      {521, "Windows Server 2003"}, {522, "Windows Server 2003 R2"},
      {600, "Windows Vista"},       {601, "Windows Server 2008"},
      {610, "Windows 7"},           {611, "Windows Server 2008 R2"},
      {620, "Windows 8"},           {621, "Windows Server 2012"},
      {630, "Windows 8.1"},         {631, "Windows Server 2012 R2"},
      {1000, "Windows 10"},         {1001, "Windows Server 2016"},
      {1002, "Windows Server 2019"}, {1003, "Windows 11"},
      {1004, "Windows Server 2022"},
  };
  // A code outside the table, 0 included, gets the fallback name.
  const auto it = names.find(code);
  return it == names.end() ? "Unknown Windows" : it->second;
}

std::string GetWindowsReleaseId(DWORD build) {
  static const std::map<DWORD, const char*> ids = {
      {10240, "1507"}, {10586, "1511"}, {14393, "1607"}, {15063, "1703"},
      {16299, "1709"}, {17134, "1803"}, {17763, "1809"}, {18362, "1903"},
      {18363, "1909"}, {19041, "2004"}, {19042, "20H2"}, {19043, "21H1"},
      {19044, "21H2"},
  };
  // Only an exact build matches; one between two entries gives an empty string, not the nearest
  // release.
  const auto it = ids.find(build);
  return it == ids.end() ? std::string() : it->second;
}

namespace {

// Build 19041 gives "build 19041 (2004)"; a build without a release id gives the number alone.
std::string FormatBuild(DWORD build) {
  std::string text = "build " + std::to_string(build);
  const std::string id = GetWindowsReleaseId(build);
  if (!id.empty())
    text += " (" + id + ")";
  return text;
}

// The run-time record carries the service pack only as text ("Service Pack 3"):
// its first number is taken, 0 when it has none.
std::string ServicePackNumber(const char16_t* text) {
  std::string digits;
  // The bound is the size of szCSDVersion, so a text that fills the array without a NUL still ends
  // the loop.
  for (int i = 0; i < 128 && text[i] != 0; ++i) {
    // The first character after a run of digits that is not a digit ends the scan, so digits
    // further on are not joined to the number.
    if (text[i] >= u'0' && text[i] <= u'9')
      digits += static_cast<char>(text[i]);
    else if (!digits.empty())
      break;
  }
  return digits.empty() ? "0" : digits;
}

std::string Describe(int code, DWORD major, DWORD minor, const std::string& third) {
  return GetOsVersionName(code) + " (" + std::to_string(major) + "." + std::to_string(minor) + " " +
         third + ")";
}

}  // namespace

// From major 10 on the build takes the place of the service pack; below it the numeric fields give
// a text such as "SP 1.0".
std::string FormatServicePackOrBuild(const OSVERSIONINFOEXA& info) {
  if (info.dwMajorVersion >= 10)
    return FormatBuild(info.dwBuildNumber);
  return "SP " + std::to_string(info.wServicePackMajor) + "." + std::to_string(info.wServicePackMinor);
}

// Below major 10 this form has a single number, such as "SP 3", because it comes from the text
// field.
std::string FormatServicePackOrBuild(const RTL_OSVERSIONINFOW& info) {
  if (info.dwMajorVersion >= 10)
    return FormatBuild(info.dwBuildNumber);
  return "SP " + ServicePackNumber(info.szCSDVersion);
}

std::string GetOsDescription(const OSVERSIONINFOEXA& info) {
  const int code = GetOsVersionCode(info.dwPlatformId, info.wProductType, info.dwMajorVersion,
                                    info.dwMinorVersion, info.dwBuildNumber);
  // A workstation record for NT 6.1 with service pack 1.0 gets code 610 and reads "Windows 7 (6.1
  // SP 1.0)".
  return Describe(code, info.dwMajorVersion, info.dwMinorVersion, FormatServicePackOrBuild(info));
}

std::string GetOsDescription(const RTL_OSVERSIONINFOW& info) {
  // This record has no product type: it is always named as a workstation.
  const int code = GetOsVersionCode(info.dwPlatformId, VER_NT_WORKSTATION, info.dwMajorVersion,
                                    info.dwMinorVersion, info.dwBuildNumber);
  // Version 10.0 with build 19041 reads "Windows 10 (10.0 build 19041 (2004))".
  return Describe(code, info.dwMajorVersion, info.dwMinorVersion, FormatServicePackOrBuild(info));
}

std::string GetOsDescription() {
  utsname names{};
  if (uname(&names) != 0)
    return "Unknown system";
  return std::string(names.sysname) + " (" + names.release + " " + names.machine + ")";
}

std::string FormatOsVersionNumber(const OSVERSIONINFOEXA& info) {
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
         std::to_string(info.dwBuildNumber);
}

std::string FormatOsVersionNumber(const RTL_OSVERSIONINFOW& info) {
  return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
         std::to_string(info.dwBuildNumber);
}

DWORD GetNtMajorVersion(const OSVERSIONINFOEXA& info) {
  // Windows 95, 98 and ME also report major 4; answering 0 for them keeps them from being taken
  // for NT 4.
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwMajorVersion : 0;
}

DWORD GetNtMajorVersion(const RTL_OSVERSIONINFOW& info) {
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwMajorVersion : 0;
}

int GetInternetExplorerVersion() {
  return 0;
}
