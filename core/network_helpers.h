#pragma once
// The computer's network identity: user, computer and host names, host
// lookups, adapters and their addresses, shares and UNC paths.
#include "platform/mfc/carray.h"
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <string>
#include <vector>

// Adapter types as Windows numbers them.
inline constexpr UINT MIB_IF_TYPE_OTHER = 1;
inline constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
inline constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;
inline constexpr UINT IF_TYPE_IEEE80211 = 71;

struct IP_ADDR_STRING
{
    std::string IpAddress;
    std::string IpMask;
};

// One IPv4 adapter (loopback excluded); an adapter without an address has the
// one entry "0.0.0.0" / "0.0.0.0".
struct IP_ADAPTER_INFO
{
    std::string AdapterName;
    std::string Description;
    UINT Type = MIB_IF_TYPE_OTHER;
    std::vector<BYTE> Address;
    std::vector<IP_ADDR_STRING> IpAddressList;
};

struct NetworkAdapter
{
    std::u16string friendlyName;
    std::u16string description;
    std::vector<std::string> ipv4Addresses;
    std::vector<std::string> ipv6Addresses;
    std::vector<std::string> gatewayAddresses;
    std::string physicalAddress; // "aa:bb:cc:dd:ee:ff"
};

// Sockets need no start-up here: true when an IPv4 socket can be made.
bool IsWinsockAvailable();
// The effective user's name (getpwuid); empty on failure.
CString GetNetworkUserName(DWORD* error = nullptr);
// The host name up to its first ".", at most 15 characters; empty on failure.
CString GetComputerNameText();
CString GetComputerNameText(DWORD& error);
// "host.domain"; the domain is the rest of a dotted host name, else the
// resolver's "domain" or first "search" entry, else empty ("host.").
CString GetFullHostName(DWORD* error = nullptr);
// The host name of an IPv4 address text; the text itself when it has none.
CString GetHostNameOfAddress(const CString& address, DWORD* error = nullptr);
bool ResolveHostAddresses(const CString& hostName, CStringArray& addresses);
// An adapter address in the target's subnet under the adapter's mask.
bool FindLocalAddressInSubnet(CString& localAddress, const CString& target);

// The IPv4 adapters of this computer, from getifaddrs.
std::vector<IP_ADAPTER_INFO> ReadSystemAdapterInfo();
// The adapters, or only Ethernet ones; a computer with a single adapter gets
// that one whatever its type. The number of records.
int GetAdapterInfoList(std::vector<IP_ADAPTER_INFO>& adapters, bool ethernetOnly);
int GetAdapterInfoList(std::vector<IP_ADAPTER_INFO>& adapters, bool ethernetOnly,
                       const std::vector<IP_ADAPTER_INFO>& system);
// Every interface with its IPv4 and IPv6 addresses and gateways.
int GetNetworkAdapters(std::vector<NetworkAdapter>& adapters);

// Shares come from the share service of platform/net (Samba's user shares,
// or its bookkeeping table where nobody serves shares). ERROR_NOT_SUPPORTED,
// list empty, when the table cannot be read; the overloads with a folder
// read Samba's user-share definition files there. GetSharePath gives "" for
// an unknown or unsafe name (with "/" or "..").
DWORD ListNetworkShares(CStringArray& shares);
DWORD ListNetworkShares(CStringArray& shares, const std::string& usershareFolder);
CString GetSharePath(const CString& shareName);
CString GetSharePath(const CString& shareName, const std::string& usershareFolder);
// No drive letters here: every path is returned as it is, the flag cleared.
CString GetUncPath(const CString& path, bool& notFound);
