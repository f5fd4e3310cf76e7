/*
 * Checks how raw Windows version fields become a numeric code, how that code becomes a display
 * name, and how a whole version record becomes one line of description. The table drives the first
 * two steps together: a row's fields give a code, and that code is fed straight into the name
 * lookup. The later tests go through the record overloads, where build number, release id or
 * service pack text is added.
 */
#include "core/os_version.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct VersionCase {
  DWORD platform;
  BYTE product;
  DWORD major, minor, build;
  int code;
  const char* name;
};

// Rows sit on both sides of a boundary where the build decides: 21999 gives 1000 and 22000 gives
// 1003, 17762 gives 1001 and 17763 gives 1002. A non-zero code may still lack a name, as 7.0 shows
// with 700.
const VersionCase kVersionCases[] = {
    {0, 0, 0, 0, 0, 310, "Windows 3.1"},
    {1, 0, 4, 10, 0, 410, "Windows 98"},
    {1, 0, 4, 20, 0, 0, "Unknown Windows"},
    {2, 1, 4, 0, 0, 499, "Windows NT"},
    {2, 1, 5, 1, 0, 510, "Windows XP"},
    {2, 1, 5, 2, 0, 520, "Windows XP 64-Bit"},
    {2, 2, 5, 2, 0, 0, "Unknown Windows"},
    {2, 3, 5, 2, 0, 521, "Windows Server 2003"},
    {2, 1, 6, 1, 0, 610, "Windows 7"},
    {2, 3, 6, 3, 0, 631, "Windows Server 2012 R2"},
    {2, 1, 7, 0, 0, 700, "Unknown Windows"},
    {2, 1, 10, 0, 21999, 1000, "Windows 10"},
    {2, 1, 10, 0, 22000, 1003, "Windows 11"},
    {2, 3, 10, 0, 17762, 1001, "Windows Server 2016"},
    {2, 3, 10, 0, 17763, 1002, "Windows Server 2019"},
    {2, 3, 10, 0, 20348, 1004, "Windows Server 2022"},
    {3, 1, 10, 0, 22000, 0, "Unknown Windows"},
};

TEST(OsVersion, CodesAndNames) {
  for (const auto& c : kVersionCases) {
    const int code = GetOsVersionCode(c.platform, c.product, c.major, c.minor, c.build);
    EXPECT_EQ(code, c.code) << c.platform << " " << c.major << "." << c.minor << " " << c.build;
    EXPECT_EQ(GetOsVersionName(code), c.name);
  }
  // No row above yields 522, so its name is looked up directly.
  EXPECT_EQ(GetOsVersionName(522), "Windows Server 2003 R2");
}

TEST(OsVersion, ReleaseIds) {
  EXPECT_EQ(GetWindowsReleaseId(19044), "21H2");
  EXPECT_EQ(GetWindowsReleaseId(10240), "1507");
  // A build without a release id gives an empty text, and the description then leaves out the
  // inner parentheses.
  EXPECT_EQ(GetWindowsReleaseId(19045), "");
}

TEST(OsVersion, DescriptionsOfBothRecords) {
  // The minor version is not assigned, so the expected "10.0" relies on it starting at zero.
  RTL_OSVERSIONINFOW rtl;
  rtl.dwPlatformId = 2;
  rtl.dwMajorVersion = 10;
  rtl.dwBuildNumber = 19044;
  EXPECT_EQ(GetOsDescription(rtl), "Windows 10 (10.0 build 19044 (21H2))");
  rtl.dwBuildNumber = 19045;
  EXPECT_EQ(GetOsDescription(rtl), "Windows 10 (10.0 build 19045)");
  rtl.dwBuildNumber = 20348;  // a server read this way is named as a workstation
  EXPECT_EQ(GetOsDescription(rtl), "Windows 10 (10.0 build 20348)");

  OSVERSIONINFOEXA ex;
  ex.dwPlatformId = 2;
  ex.dwMajorVersion = 6;
  ex.dwMinorVersion = 1;
  ex.wProductType = 1;
  ex.wServicePackMajor = 1;
  EXPECT_EQ(GetOsDescription(ex), "Windows 7 (6.1 SP 1.0)");
  EXPECT_EQ(FormatOsVersionNumber(ex), "6.1.0");
  EXPECT_EQ(GetNtMajorVersion(ex), 6u);
  // The major version is still 6 here; the platform alone turns the answer into 0.
  ex.dwPlatformId = 1;
  EXPECT_EQ(GetNtMajorVersion(ex), 0u);

  RTL_OSVERSIONINFOW old;
  old.dwPlatformId = 2;
  old.dwMajorVersion = 5;
  old.dwMinorVersion = 1;
  // The service pack of this record is UTF-16 text. The size counts the terminator too: 15 units,
  // 30 bytes.
  std::memcpy(old.szCSDVersion, u"Service Pack 3", sizeof(u"Service Pack 3"));
  EXPECT_EQ(GetOsDescription(old), "Windows XP (5.1 SP 3)");
}

TEST(OsVersion, ZeroedRecordDescribesWin32s) {
  EXPECT_EQ(GetOsDescription(QueryOsVersionRtl()), "Windows 3.1 (0.0 SP 0)");
  EXPECT_FALSE(GetOsDescription().empty());
}

}  // namespace
