#pragma once
// The computer's IPv4 addresses and masks, host and domain name, and a few
// watched processes of the suite.
#include "core/network_helpers.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cobject.h"
#include "platform/mfc/cstring.h"

#include <functional>
#include <vector>

class CSysInfo : public CObject
{
public:
    using AdapterSource = std::function<std::vector<IP_ADAPTER_INFO>()>;

    // Slot 0 is this process; slots 1 to 4 the suite's programs by file name.
    static constexpr int kWatchedSlots = 5;
    static const char* const kWatchedNames[kWatchedSlots];

    CSysInfo();
    // Adapters from the given source instead of the system.
    explicit CSysInfo(AdapterSource source);
    ~CSysInfo() override;
    CSysInfo(const CSysInfo&) = delete;
    CSysInfo& operator=(const CSysInfo&) = delete;

    void Clear();
    void ReadAdapterInfo();
    // The address of that index, or all of them joined by ", " for any other index.
    CString GetLocalIPAddress(int index);
    // The number of entries, -1 when there are none.
    int GetAdapterAddresses(CStringArray& addresses);
    int GetSubnetMasks(CStringArray& masks);
    void ReadNetworkParams();
    // Null for a slot outside 0 to 4 or no such program running.
    HANDLE OpenWatchedProcess(int slot);
    // Resident bytes of the slot's process, 0 when unknown.
    ULONGLONG GetProcessWorkingSet(int slot);

    CString m_hostName;
    CString m_domainName;

private:
    AdapterSource m_source;
    std::vector<HANDLE> m_watched;
    std::vector<IP_ADAPTER_INFO> m_adapters; // as last read; empty until read
    CStringArray m_addresses;
    CStringArray m_masks;
};
