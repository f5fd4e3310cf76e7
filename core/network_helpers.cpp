/*
 * Answers questions about the computer's network identity by asking POSIX calls, /proc/net,
 * /sys/class/net and the share service, and hands the results back in Windows-style records. Name
 * queries start from HostName, and NetworkParams adds the domain for the full name. Adapter
 * queries walk the getifaddrs list, in which one interface turns up once per address, and merge
 * the entries by interface name before any filtering. Share queries go either to the running
 * service or to a folder of definition files. The functions here keep no results between calls, so
 * a change of network shows at the next call.
 */
#include "core/network_helpers.h"

#include "core/network_address.h"
#include "platform/net/share_service.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <map>
#include <net/if.h>
#include <net/if_arp.h>
#include <netdb.h>
#include <pwd.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// Gives gethostname one byte less than the zeroed buffer holds, so a name cut short still ends in
// a terminator. On failure the result is empty and error holds errno.
std::string HostName(DWORD& error)
{
    char name[256] = {};
    error = 0;
    if (gethostname(name, sizeof name - 1) != 0) {
        error = static_cast<DWORD>(errno);
        return {};
    }
    return name;
}

// A "domain" line wins as soon as it is met, even after a "search" line, whose first entry is only
// kept as the fallback. An unreadable file simply yields no lines and so an empty result.
std::string ResolverDomain()
{
    std::ifstream resolv("/etc/resolv.conf");
    std::string line, search;
    while (std::getline(resolv, line)) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key == "domain" && !value.empty())
            return value;
        if (key == "search" && search.empty())
            search = value;
    }
    return search;
}

// Host name and domain as the network parameters give them.
void NetworkParams(std::string& host, std::string& domain, DWORD& error)
{
    // A dotted name is split at its first dot and the resolver is not asked: "pc.lan.example"
    // gives host "pc" and domain "lan.example".
    host = HostName(error);
    domain.clear();
    if (const auto dot = host.find('.'); dot != std::string::npos) {
        domain = host.substr(dot + 1);
        host.erase(dot);
        return;
    }
    // After a failed host name query the domain stays empty too, so callers have to look at error
    // first.
    if (error == 0)
        domain = ResolverDomain();
}

// Families other than IPv4 and IPv6 leave the zeroed buffer as it is and give an empty text, which
// ResolveHostAddresses uses to skip them. The address must not be null.
std::string AddressText(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

// Wireless cards commonly report the Ethernet hardware type as well, so the two are told apart by
// the "wireless" entry that sysfs has for the interface.
UINT AdapterType(const std::string& name, unsigned short hardwareType)
{
    if (hardwareType == ARPHRD_LOOPBACK)
        return MIB_IF_TYPE_LOOPBACK;
    if (hardwareType != ARPHRD_ETHER)
        return MIB_IF_TYPE_OTHER;
    struct stat info{};
    return stat(("/sys/class/net/" + name + "/wireless").c_str(), &info) == 0 ? IF_TYPE_IEEE80211
                                                                             : MIB_IF_TYPE_ETHERNET;
}

std::string PhysicalAddressText(const std::vector<BYTE>& bytes)
{
    std::string text;
    for (BYTE byte : bytes) {
        char part[4];
        std::snprintf(part, sizeof part, "%02x", byte);
        if (!text.empty())
            text += ':';
        text += part;
    }
    return text;
}

// Gateways per interface, from the kernel's routing tables.
std::multimap<std::string, std::string> ReadGateways()
{
    // A multimap, because one interface may have several gateways, IPv4 and IPv6 alike.
    std::multimap<std::string, std::string> gateways;
    std::ifstream ipv4("/proc/net/route");
    std::string line;
    std::getline(ipv4, line); // heading
    while (std::getline(ipv4, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        unsigned flags = 0;
        fields >> name >> destination >> gateway >> std::hex >> flags;
        // A line too short to hold flags leaves them 0 and is dropped here, before std::stoul
        // could throw on a missing gateway field.
        if ((flags & 0x2) == 0) // RTF_GATEWAY
            continue;
        in_addr address{};
        // The kernel prints the address word as it lies in memory, so no byte swap is needed: on a
        // little-endian machine "0101A8C0" becomes the bytes C0 A8 01 01, which is 192.168.1.1.
        address.s_addr = static_cast<in_addr_t>(std::stoul(gateway, nullptr, 16));
        std::string text;
        if (AddressToText(address, text))
            gateways.emplace(name, text);
    }
    std::ifstream ipv6("/proc/net/ipv6_route");
    while (std::getline(ipv6, line)) {
        std::istringstream fields(line);
        std::string destination, destinationLength, source, sourceLength, nextHop, metric, references, use, flags, name;
        fields >> destination >> destinationLength >> source >> sourceLength >> nextHop >> metric >> references >> use >>
            flags >> name;
        // An all-zero next hop marks a directly reachable route. The length test also keeps the
        // substr calls below within the text.
        if (nextHop.size() != 32 || nextHop == std::string(32, '0'))
            continue;
        in6_addr address{};
        // This table lists the bytes in network order, two hex digits each, so byte i comes from
        // characters 2i and 2i+1.
        for (int i = 0; i < 16; ++i)
            address.s6_addr[i] = static_cast<unsigned char>(std::stoul(nextHop.substr(2 * i, 2), nullptr, 16));
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &address, text, sizeof text);
        gateways.emplace(name, text);
    }
    return gateways;
}

// Copies each char to one UTF-16 unit without decoding anything, so the input has to be ASCII.
std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// key=value lines of a Samba user-share file.
} // namespace

bool IsWinsockAvailable()
{
    const int probe = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    // Only the creation matters; keeping the probe open would cost one descriptor per call.
    close(probe);
    return true;
}

CString GetNetworkUserName(DWORD* error)
{
    // getpwuid returns null both on an error and when the user has no entry. Clearing errno first
    // tells them apart: if it is still 0 afterwards, ERROR_FILE_NOT_FOUND is reported.
    errno = 0;
    const passwd* user = getpwuid(geteuid());
    if (error != nullptr)
        *error = user != nullptr ? 0 : static_cast<DWORD>(errno != 0 ? errno : ERROR_FILE_NOT_FOUND);
    return user != nullptr ? CString(user->pw_name) : CString();
}

CString GetComputerNameText()
{
    DWORD error = 0;
    return GetComputerNameText(error);
}

CString GetComputerNameText(DWORD& error)
{
    std::string name = HostName(error);
    // Without a dot, find gives npos and the first substr keeps the whole name.
    // "workstation-number-7.lan" becomes "workstation-num".
    name = name.substr(0, name.find('.')).substr(0, 15);
    return CString(name);
}

CString GetFullHostName(DWORD* error)
{
    std::string host, domain;
    DWORD code = 0;
    NetworkParams(host, domain, code);
    if (error != nullptr)
        *error = code;
    if (code != 0)
        return CString();
    return CString(host + "." + domain);
}

CString GetHostNameOfAddress(const CString& address, DWORD* error)
{
    // Starting from the input means that every failure below returns the address text unchanged.
    // An empty address is no error: it comes back empty with code 0.
    CString result = address;
    DWORD code = 0;
    sockaddr_in socketAddress{};
    if (!address.IsEmpty()) {
        if (!TextToSocketAddress(address, socketAddress)) {
            code = ERROR_INVALID_PARAMETER;
        } else {
            // NI_NAMEREQD is not set, so an address without a name still succeeds and yields its
            // numeric text.
            char host[1025] = {};
            const int rc = getnameinfo(reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress, host,
                                       sizeof host, nullptr, 0, NI_NOFQDN);
            // The resolver's EAI codes are negative in glibc; the sign is dropped so that the code
            // fits a DWORD.
            if (rc == 0)
                result = host;
            else
                code = static_cast<DWORD>(rc < 0 ? -rc : rc);
        }
    }
    if (error != nullptr)
        *error = code;
    return result;
}

bool ResolveHostAddresses(const CString& hostName, CStringArray& addresses)
{
    addresses.RemoveAll();
    if (hostName.IsEmpty())
        return false;
    // The family stays unspecified, so the list can mix IPv4 and IPv6 texts. A failed lookup
    // leaves the caller's list empty, since it was cleared above.
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* results = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &results) != 0)
        return false;
    for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
        const std::string text = AddressText(entry->ai_addr);
        if (!text.empty())
            addresses.Add(CString(text));
    }
    freeaddrinfo(results);
    return true;
}

bool FindLocalAddressInSubnet(CString& localAddress, const CString& target)
{
    std::vector<IP_ADAPTER_INFO> adapters;
    // Ethernet adapters only, except that a lone adapter is taken whatever its type. Just the
    // first address of each is compared, and the first match wins; without one localAddress is
    // left alone.
    GetAdapterInfoList(adapters, true);
    for (const auto& adapter : adapters) {
        if (adapter.IpAddressList.empty())
            continue;
        const IP_ADDR_STRING& first = adapter.IpAddressList.front();
        // Skips the placeholder of an adapter without an address. A zero mask would also leave no
        // bits to compare.
        if (first.IpAddress == "0.0.0.0" || first.IpMask == "0.0.0.0")
            continue;
        if (IsSameSubnet(first.IpAddress.c_str(), target, first.IpMask.c_str())) {
            localAddress = first.IpAddress;
            return true;
        }
    }
    return false;
}

std::vector<IP_ADAPTER_INFO> ReadSystemAdapterInfo()
{
    std::vector<IP_ADAPTER_INFO> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;
    // Finds the record of an interface or appends one. The reference points into the vector and
    // may dangle after the next append, so it must be used before find is called again.
    auto find = [&adapters](const std::string& name) -> IP_ADAPTER_INFO& {
        for (auto& adapter : adapters) {
            if (adapter.AdapterName == name)
                return adapter;
        }
        adapters.push_back({name, name, MIB_IF_TYPE_OTHER, {}, {}});
        return adapters.back();
    };
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list an interface with a null address, so this has to be tested before
        // the family is read.
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        // The packet entry carries the hardware type and address, the AF_INET entries the IP
        // addresses. Either may come first, as find creates the record on demand.
        if (entry->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            IP_ADAPTER_INFO& adapter = find(entry->ifa_name);
            adapter.Type = AdapterType(entry->ifa_name, link->sll_hatype);
            adapter.Address.assign(link->sll_addr, link->sll_addr + link->sll_halen);
        } else if (entry->ifa_addr->sa_family == AF_INET) {
            IP_ADAPTER_INFO& adapter = find(entry->ifa_name);
            adapter.IpAddressList.push_back(
                {AddressText(entry->ifa_addr), entry->ifa_netmask ? AddressText(entry->ifa_netmask) : "0.0.0.0"});
        }
    }
    freeifaddrs(list);
    // Gives every record at least one entry. An interface with only IPv6 addresses gets the
    // placeholder as well, since that family is not collected above.
    for (auto& adapter : adapters) {
        if (adapter.IpAddressList.empty())
            adapter.IpAddressList.push_back({"0.0.0.0", "0.0.0.0"});
    }
    return adapters;
}

int GetAdapterInfoList(std::vector<IP_ADAPTER_INFO>& adapters, bool ethernetOnly)
{
    return GetAdapterInfoList(adapters, ethernetOnly, ReadSystemAdapterInfo());
}

int GetAdapterInfoList(std::vector<IP_ADAPTER_INFO>& adapters, bool ethernetOnly,
                       const std::vector<IP_ADAPTER_INFO>& system)
{
    // The system list must not be the same vector as adapters, as this would empty it before it is
    // read.
    adapters.clear();
    // The type filter is passed over here, so a laptop whose sole adapter is wireless still gets a
    // record with ethernetOnly set.
    if (system.size() == 1) {
        adapters = system;
        return 1;
    }
    for (const auto& adapter : system) {
        if (!ethernetOnly || adapter.Type == MIB_IF_TYPE_ETHERNET)
            adapters.push_back(adapter);
    }
    return static_cast<int>(adapters.size());
}

// Unlike ReadSystemAdapterInfo this keeps the loopback interface and IPv6 addresses and adds no
// placeholders. It returns 0 when the interface list cannot be read.
int GetNetworkAdapters(std::vector<NetworkAdapter>& adapters)
{
    adapters.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return 0;
    const auto gateways = ReadGateways();
    // Runs parallel to adapters: names[i] belongs to adapters[i], so both must grow together in
    // find.
    std::vector<std::string> names;
    auto find = [&](const std::string& name) -> NetworkAdapter& {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return adapters[i];
        }
        names.push_back(name);
        NetworkAdapter adapter;
        adapter.friendlyName = adapter.description = Widen(name);
        // Gateways are attached once, when the interface is first seen; later entries for the same
        // name only add addresses.
        for (auto [it, end] = gateways.equal_range(name); it != end; ++it)
            adapter.gatewayAddresses.push_back(it->second);
        adapters.push_back(std::move(adapter));
        return adapters.back();
    };
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr)
            continue;
        switch (entry->ifa_addr->sa_family) {
        case AF_PACKET: {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
            find(entry->ifa_name).physicalAddress =
                PhysicalAddressText(std::vector<BYTE>(link->sll_addr, link->sll_addr + link->sll_halen));
            break;
        }
        case AF_INET:
            find(entry->ifa_name).ipv4Addresses.push_back(AddressText(entry->ifa_addr));
            break;
        case AF_INET6:
            find(entry->ifa_name).ipv6Addresses.push_back(AddressText(entry->ifa_addr));
            break;
        default:
            break;
        }
    }
    freeifaddrs(list);
    return static_cast<int>(adapters.size());
}

DWORD ListNetworkShares(CStringArray& shares)
{
    shares.RemoveAll();
    std::vector<vyk::net::ShareInfo> list;
    if (!vyk::net::GetShareService()->List(list))
        return ERROR_NOT_SUPPORTED;
    for (const auto& share : list)
        shares.Add(CString(share.name));
    return 0;
}

DWORD ListNetworkShares(CStringArray& shares, const std::string& usershareFolder)
{
    shares.RemoveAll();
    std::vector<vyk::net::ShareInfo> list;
    if (!vyk::net::ReadUsershareFolder(usershareFolder, list))
        return ERROR_NOT_SUPPORTED;
    for (const auto& share : list)
        shares.Add(CString(share.name));
    return 0;
}

CString GetSharePath(const CString& shareName)
{
    if (!vyk::net::IsSafeShareName(shareName.Str()))
        return CString();
    const auto share = vyk::net::GetShareService()->Find(shareName.Str());
    return share ? CString(share->path) : CString();
}

CString GetSharePath(const CString& shareName, const std::string& usershareFolder)
{
    if (!vyk::net::IsSafeShareName(shareName.Str()))
        return CString();
    std::vector<vyk::net::ShareInfo> list;
    // A failed read is not reported apart: without a matching entry the caller gets "", just as
    // for an unknown share.
    vyk::net::ReadUsershareFolder(usershareFolder, list);
    for (const auto& share : list) {
        // Case is ignored, so "DOCS" finds "docs", and the first match in list order wins.
        if (CString(share.name).CompareNoCase(shareName) == 0)
            return CString(share.path);
    }
    return CString();
}

CString GetUncPath(const CString& path, bool& notFound)
{
    notFound = false;
    return path;
}
