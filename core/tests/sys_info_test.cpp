/*
 * Exercises the system and network queries in two ways: with hand-made adapters and share folders,
 * where exact results are known, and against the running machine, where the checks mostly cover
 * form and agreement between functions. CSysInfo takes its adapters from a source function, so a
 * counting source can show when cached results are reused and when Clear forces a new read. The
 * process tests look up the test itself and a child that it starts.
 */
#include "core/sys_info.h"

#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace stdfs = std::filesystem;

namespace {

// The name fills both leading text fields and the bytes are fixed, so the tests tell adapters
// apart by name, type and addresses.
IP_ADAPTER_INFO Adapter(const char* name, UINT type, std::vector<IP_ADDR_STRING> addresses)
{
    return {name, name, type, {0, 1, 2, 3, 4, 5}, std::move(addresses)};
}

// Counts how often the adapters are read.
struct CountingSource
{
    std::vector<IP_ADAPTER_INFO> adapters;
    int reads = 0;
    CSysInfo::AdapterSource Source()
    {
        // The lambda holds a pointer to this object, so the source must stay in place and outlive
        // the CSysInfo that calls it. The caller gets a copy of the list.
        return [this] {
            ++reads;
            return adapters;
        };
    }
};

TEST(CSysInfo, AddressesAndMasksAreReadOnceAndJoined)
{
    CountingSource source{{Adapter("eth0", MIB_IF_TYPE_ETHERNET, {{" 10.0.0.5 ", "255.0.0.0"}, {"0.0.0.0", "0.0.0.0"}}),
                           Adapter("wlan0", IF_TYPE_IEEE80211, {{"192.168.1.7", "255.255.255.0"}})}};
    CSysInfo info(source.Source());
    EXPECT_EQ(info.GetLocalIPAddress(0), "10.0.0.5");
    EXPECT_EQ(info.GetLocalIPAddress(1), "192.168.1.7");
    // An index outside the list, whether -1 or 2, returns the addresses joined with a comma and a
    // blank.
    EXPECT_EQ(info.GetLocalIPAddress(-1), "10.0.0.5, 192.168.1.7");
    EXPECT_EQ(info.GetLocalIPAddress(2), "10.0.0.5, 192.168.1.7");
    CStringArray masks;
    // The old entry shows that the output array is emptied before it is filled.
    masks.Add("stale");
    EXPECT_EQ(info.GetSubnetMasks(masks), 2);
    EXPECT_EQ(masks[0], "255.0.0.0");
    // Five queries for addresses and masks have shared one read. Clear then drops the cached
    // lists, and the next query brings the total to two.
    EXPECT_EQ(source.reads, 1);

    info.Clear();
    CStringArray addresses;
    EXPECT_EQ(info.GetAdapterAddresses(addresses), 2);
    EXPECT_EQ(source.reads, 2);
}

TEST(CSysInfo, AdapterWithoutAddressIsNotReadAgain)
{
    CountingSource source{{Adapter("eth0", MIB_IF_TYPE_ETHERNET, {{"0.0.0.0", "0.0.0.0"}})}};
    CSysInfo info(source.Source());
    CStringArray addresses;
    addresses.Add("stale");
    // With no usable address the count is -1, not 0, and the array is still emptied.
    EXPECT_EQ(info.GetAdapterAddresses(addresses), -1);
    EXPECT_EQ(addresses.GetSize(), 0);
    EXPECT_EQ(info.GetLocalIPAddress(0), "");
    EXPECT_EQ(info.GetLocalIPAddress(-1), "");
    // The empty result must be remembered too. Taking an empty list as "not read yet" would raise
    // this count with the later queries.
    EXPECT_EQ(source.reads, 1);
}

TEST(CSysInfo, OneAddressJoinsToItself)
{
    CountingSource source{{Adapter("eth0", MIB_IF_TYPE_ETHERNET, {{"10.1.1.1", "255.255.0.0"}})}};
    CSysInfo info(source.Source());
    EXPECT_EQ(info.GetLocalIPAddress(-1), "10.1.1.1");
}

TEST(CSysInfo, WatchedProcesses)
{
    CSysInfo info;
    // Indexes 5 and -1 have no process behind them and give null. Slot 0 is the calling process,
    // as the id check below confirms.
    EXPECT_EQ(info.OpenWatchedProcess(5), nullptr);
    EXPECT_EQ(info.OpenWatchedProcess(-1), nullptr);
    const HANDLE self = info.OpenWatchedProcess(0);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(info.OpenWatchedProcess(0), self); // kept until Clear
    EXPECT_EQ(vyk::kernel::GetProcessId(self), vyk::kernel::GetCurrentProcessId());
    // The bound also catches a wrong unit: 8 MiB reported in KiB would be 8192, far below 1048576.
    EXPECT_GT(info.GetProcessWorkingSet(0), 1024u * 1024u);
    EXPECT_EQ(info.GetProcessWorkingSet(5), 0u);
}

TEST(CSysInfo, WatchedProgramIsFoundByFileNameIgnoringCase)
{
    // A copy of sleep(1) named like one of the suite's programs. The relay
    // programs themselves run in other tests at the same time, so the slot
    // used here is one no test starts.
    const stdfs::path folder = stdfs::temp_directory_path() / ("vyk_watch_" + std::to_string(getpid()));
    // The process id in the folder name keeps test runs at the same time apart.
    stdfs::create_directories(folder);
    const stdfs::path program = folder / "AcQuisition";
    stdfs::copy_file("/bin/sleep", program, stdfs::copy_options::overwrite_existing);

    {
        // This lookup has its own object, so nothing it may remember of the failure can reach the
        // later one.
        CSysInfo before;
        EXPECT_EQ(before.OpenWatchedProcess(4), nullptr); // not started yet
    }

    vyk::kernel::ProcessStartup startup;
    // Thirty seconds of sleep keep the child alive while it is looked up.
    startup.arguments = {program.string(), "30"};
    startup.environment = vyk::kernel::CurrentEnvironment();
    startup.endWithParent = true;
    vyk::kernel::ProcessInformation child;
    ASSERT_TRUE(vyk::kernel::CreateChildProcess(startup, child));

    CSysInfo info;
    const HANDLE watched = info.OpenWatchedProcess(4); // "acquisition"
    ASSERT_NE(watched, nullptr);
    EXPECT_EQ(vyk::kernel::GetProcessId(watched), child.processId);
    EXPECT_GT(info.GetProcessWorkingSet(4), 0u);

    // The child is stopped and waited for while its handle is still open, then the handle is
    // closed and the program's folder removed.
    vyk::kernel::TerminateProcess(child.process, 0);
    vyk::kernel::WaitForSingleObject(child.process, 30000);
    vyk::kernel::CloseHandle(child.process);
    stdfs::remove_all(folder);
}

TEST(AdapterInfoList, EthernetFilterAndTheSingleAdapterRule)
{
    const std::vector<IP_ADAPTER_INFO> two = {Adapter("wlan0", IF_TYPE_IEEE80211, {{"10.0.0.2", "255.0.0.0"}}),
                                              Adapter("eth0", MIB_IF_TYPE_ETHERNET, {{"10.0.0.3", "255.0.0.0"}})};
    std::vector<IP_ADAPTER_INFO> out;
    // The filter keeps Ethernet adapters, so one of two remains, and the return value is the size
    // of the list.
    EXPECT_EQ(GetAdapterInfoList(out, true, two), 1);
    EXPECT_EQ(out[0].AdapterName, "eth0");
    EXPECT_EQ(GetAdapterInfoList(out, false, two), 2);

    const std::vector<IP_ADAPTER_INFO> one = {Adapter("wlan0", IF_TYPE_IEEE80211, {{"10.0.0.2", "255.0.0.0"}})};
    // A sole adapter is kept although it is not Ethernet; filtering it would leave the caller with
    // nothing.
    EXPECT_EQ(GetAdapterInfoList(out, true, one), 1);
    EXPECT_EQ(out[0].AdapterName, "wlan0");
    EXPECT_EQ(GetAdapterInfoList(out, true, {}), 0);
}

TEST(AdapterInfoList, SystemAdaptersHaveAnAddressEntryAndNoLoopback)
{
    // On a machine without such adapters the loop does not run and the test passes.
    for (const auto& adapter : ReadSystemAdapterInfo()) {
        EXPECT_NE(adapter.Type, MIB_IF_TYPE_LOOPBACK) << adapter.AdapterName;
        EXPECT_FALSE(adapter.IpAddressList.empty()) << adapter.AdapterName;
    }
}

TEST(NetworkAdapters, LoopbackIsListedWithItsAddresses)
{
    // The vector starts with three entries, so the count can equal its size only if the old
    // contents are replaced and not added to.
    std::vector<NetworkAdapter> adapters(3);
    const int count = GetNetworkAdapters(adapters);
    EXPECT_EQ(count, static_cast<int>(adapters.size()));
    bool sawLoopback = false;
    for (const auto& adapter : adapters) {
        if (adapter.friendlyName != u"lo")
            continue;
        sawLoopback = true;
        EXPECT_EQ(adapter.ipv4Addresses, std::vector<std::string>{"127.0.0.1"});
        EXPECT_EQ(adapter.physicalAddress, "00:00:00:00:00:00");
    }
    EXPECT_TRUE(sawLoopback);
}

TEST(NetworkIdentity, NamesAndLookups)
{
    EXPECT_TRUE(IsWinsockAvailable());
    // Starting at 1 makes the later check for 0 prove that the function wrote the value.
    DWORD error = 1;
    EXPECT_FALSE(GetNetworkUserName(&error).IsEmpty());
    EXPECT_EQ(error, 0u);

    const CString computer = GetComputerNameText(error);
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(computer.IsEmpty());
    // The short name has at most 15 characters and no dot, while the full name below needs a dot
    // after at least one character.
    EXPECT_LE(computer.GetLength(), 15);
    EXPECT_LT(computer.Find('.'), 0);

    const CString full = GetFullHostName(&error);
    EXPECT_EQ(error, 0u);
    EXPECT_GE(full.Find('.'), 1);

    CSysInfo info;
    info.ReadNetworkParams();
    EXPECT_EQ(info.m_hostName + "." + info.m_domainName, full);

    EXPECT_EQ(GetHostNameOfAddress("127.0.0.1", &error), "localhost");
    // Text that is not an address comes back unchanged, and the error code alone reveals the
    // failure.
    EXPECT_EQ(GetHostNameOfAddress("not an address", &error), "not an address");
    EXPECT_NE(error, 0u);
    EXPECT_EQ(GetHostNameOfAddress("", &error), "");

    CStringArray addresses;
    addresses.Add("stale");
    EXPECT_TRUE(ResolveHostAddresses("localhost", addresses));
    ASSERT_GE(addresses.GetSize(), 1);
    bool sawLoopback = false;
    // The resolver may give the IPv4 loopback, the IPv6 one or both, so either is enough.
    for (INT_PTR i = 0; i < addresses.GetSize(); ++i)
        sawLoopback |= addresses[i] == "127.0.0.1" || addresses[i] == "::1";
    EXPECT_TRUE(sawLoopback);
    // A failed lookup must also empty the array, which still holds the addresses found above.
    EXPECT_FALSE(ResolveHostAddresses("", addresses));
    EXPECT_EQ(addresses.GetSize(), 0);
}

TEST(NetworkIdentity, LocalAddressInSubnetLeavesOutputWhenNoneMatches)
{
    CString local = "untouched";
    // The address is from a range reserved for documentation. A local network could still contain
    // it, so the output is checked only when no match is reported.
    if (!FindLocalAddressInSubnet(local, "203.0.113.77")) {
        EXPECT_EQ(local, "untouched");
    }
    for (const auto& adapter : ReadSystemAdapterInfo()) {
        const auto& first = adapter.IpAddressList.front();
        if (adapter.Type != MIB_IF_TYPE_ETHERNET || first.IpAddress == "0.0.0.0")
            continue;
        // An adapter's own address lies in its own subnet, so the search must return it. One
        // suitable Ethernet adapter is enough; without one this part checks nothing.
        EXPECT_TRUE(FindLocalAddressInSubnet(local, first.IpAddress.c_str()));
        EXPECT_EQ(local, first.IpAddress.c_str());
        break;
    }
}

// A hand-made Samba user-share folder.
class UsershareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = stdfs::temp_directory_path() / ("vyk_shares_" + std::to_string(getpid()));
        stdfs::create_directories(folder);
    }
    void TearDown() override { stdfs::remove_all(folder); }

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is read.
    void Share(const char* file, const std::string& content) { std::ofstream(folder / file) << content; }

    stdfs::path folder;
};

TEST_F(UsershareTest, SharesAndTheirPaths)
{
    // The listed name comes from sharename, or from the file name where that entry is absent. The
    // file without a path is left out, so three files give two shares. "Projects" comes before
    // "data", which fits byte order, capitals first, and not the order of the file names.
    Share("projects", "#VERSION 2\npath=/srv/projects\ncomment=\nsharename=Projects\n");
    Share("data", "#VERSION 1\npath=/srv/data\n");
    Share("broken", "comment=no path\n");
    CStringArray shares;
    EXPECT_EQ(ListNetworkShares(shares, folder.string()), 0u);
    ASSERT_EQ(shares.GetSize(), 2);
    EXPECT_EQ(shares[0], "Projects");
    EXPECT_EQ(shares[1], "data");

    EXPECT_EQ(GetSharePath("Projects", folder.string()), "/srv/projects");
    EXPECT_EQ(GetSharePath("data", folder.string()), "/srv/data");
    EXPECT_EQ(GetSharePath("missing", folder.string()), "");
    // A name with parent steps gives an empty result, as an unknown share does.
    EXPECT_EQ(GetSharePath("../etc/passwd", folder.string()), "");
}

TEST_F(UsershareTest, NoSambaGivesAnEmptyListAndAnError)
{
    CStringArray shares;
    shares.Add("stale");
    EXPECT_EQ(ListNetworkShares(shares, (folder / "missing").string()), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(shares.GetSize(), 0);
}

TEST(NetworkIdentity, UncPathOfALocalPathIsUnchanged)
{
    bool notFound = true;
    EXPECT_EQ(GetUncPath("/srv/projects/a.txt", notFound), "/srv/projects/a.txt");
    EXPECT_FALSE(notFound);
}

} // namespace
