/*
 * Collects the machine's IPv4 addresses, masks and host name, and finds watched processes through
 * /proc. The address queries fill the adapter cache on first use, and the address and mask arrays
 * built from it stay in step index for index. Process handles are opened per slot on demand and
 * belong to the object. Clear empties both caches and every adapter read starts with it, so such a
 * read also closes handles given out earlier.
 */
#include "core/sys_info.h"

#include "core/file_functions.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/kernel/process.h"

#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

namespace k = vyk::kernel;

const char* const CSysInfo::kWatchedNames[kWatchedSlots] = {"", "brimlode", "tallyvane", "proxy", "acquisition"};

namespace {

std::string ExecutableName(const std::string& pid)
{
    char path[4096];
    // readlink writes no terminator, so one byte of the buffer is held back for it.
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), path, sizeof path - 1);
    if (n <= 0)
        return {};
    path[n] = '\0';
    std::string name = path;
    // Linux adds this suffix to the link once the running program's file is unlinked; without the
    // cut, a program replaced on disk would no longer match its name.
    constexpr const char deleted[] = " (deleted)";
    if (name.size() > sizeof deleted - 1 && name.compare(name.size() - (sizeof deleted - 1), std::string::npos, deleted) == 0)
        name.erase(name.size() - (sizeof deleted - 1));
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
    return name.substr(name.rfind('/') + 1);
}

ULONGLONG ResidentBytes(DWORD pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // From "VmRSS:   2048 kB" stoull skips the blanks and stops at the unit, so 2048 becomes
        // 2097152 bytes.
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

void TrimAscii(std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

CSysInfo::CSysInfo() : CSysInfo(ReadSystemAdapterInfo) {}

CSysInfo::CSysInfo(AdapterSource source) : m_source(std::move(source))
{
    Clear();
}

CSysInfo::~CSysInfo()
{
    Clear();
}

void CSysInfo::Clear()
{
    m_adapters.clear();
    m_addresses.RemoveAll();
    m_masks.RemoveAll();
    for (HANDLE& handle : m_watched) {
        if (handle != nullptr)
            k::CloseHandle(handle);
        handle = nullptr;
    }
}

void CSysInfo::ReadAdapterInfo()
{
    Clear();
    m_adapters = m_source();
    for (const auto& adapter : m_adapters) {
        // Taken by value, so trimming leaves the entry in m_adapters as it was read.
        for (IP_ADDR_STRING entry : adapter.IpAddressList) {
            TrimAscii(entry.IpAddress);
            TrimAscii(entry.IpMask);
            // Skipping the address and its mask together keeps both arrays parallel.
            if (entry.IpAddress.empty() || entry.IpAddress == "0.0.0.0")
                continue;
            m_addresses.Add(CString(entry.IpAddress));
            m_masks.Add(CString(entry.IpMask));
        }
    }
}

CString CSysInfo::GetLocalIPAddress(int index)
{
    if (m_adapters.empty())
        ReadAdapterInfo();
    if (m_addresses.IsEmpty())
        return CString();
    // With two addresses, index 1 gives the second, while -1 or 2 falls through to the joined
    // list.
    if (index >= 0 && index < m_addresses.GetSize())
        return m_addresses[index];
    CString all;
    for (INT_PTR i = 0; i < m_addresses.GetSize(); ++i) {
        if (i > 0)
            all += ", ";
        all += m_addresses[i];
    }
    return all;
}

int CSysInfo::GetAdapterAddresses(CStringArray& addresses)
{
    if (m_adapters.empty())
        ReadAdapterInfo();
    addresses.RemoveAll();
    if (m_addresses.IsEmpty())
        return -1;
    addresses.Append(m_addresses);
    return static_cast<int>(m_addresses.GetSize());
}

int CSysInfo::GetSubnetMasks(CStringArray& masks)
{
    if (m_adapters.empty())
        ReadAdapterInfo();
    masks.RemoveAll();
    if (m_masks.IsEmpty())
        return -1;
    masks.Append(m_masks);
    return static_cast<int>(m_masks.GetSize());
}

void CSysInfo::ReadNetworkParams()
{
    DWORD error = 0;
    const CString full = GetFullHostName(&error);
    if (error != 0)
        return;
    // For "host.lan.test" the dot is at 4, giving "host" and "lan.test".
    const int dot = full.Find('.');
    m_hostName = full.Left(dot).Left(132);
    m_domainName = full.Mid(dot + 1).Left(132);
}

// The handle stays cached in its slot until Clear closes it, so callers must not close it
// themselves.
HANDLE CSysInfo::OpenWatchedProcess(int slot)
{
    if (slot < 0 || slot >= kWatchedSlots)
        return nullptr;
    if (m_watched.empty())
        m_watched.assign(kWatchedSlots, nullptr);
    if (m_watched[slot] != nullptr)
        return m_watched[slot];
    if (slot == 0) {
        m_watched[0] = k::OpenProcess(k::GetCurrentProcessId());
        return m_watched[0];
    }
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return nullptr;
    while (const dirent* entry = readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        if (!EqualNoCase(CString(ExecutableName(pid)), kWatchedNames[slot]))
            continue;
        m_watched[slot] = k::OpenProcess(static_cast<DWORD>(std::stoul(pid)));
        // A match that cannot be opened does not end the search; another process of the same name
        // may still do.
        if (m_watched[slot] != nullptr)
            break;
    }
    closedir(proc);
    return m_watched[slot];
}

ULONGLONG CSysInfo::GetProcessWorkingSet(int slot)
{
    const HANDLE process = OpenWatchedProcess(slot);
    if (process == nullptr)
        return 0;
    return ResidentBytes(k::GetProcessId(process));
}
