/*
 * Decides which client addresses are allowed, and paces repeated attempts after failures.
 * Configure parses the list text into masked address blocks, and IsAllowed tests a peer against
 * them, or against loopback and the machine's own subnets when the text holds no entry. One mutex
 * guards the policy's settings, so Configure may run while other threads ask. ListenerRetry is
 * separate and takes no lock: Failed sets the next attempt time, IsDue and MsUntilDue read it, and
 * Succeeded ends the run.
 */
#include "server/client_access.h"

#include "core/network_address.h"
#include "core/network_helpers.h"
#include "platform/win/never_destroyed.h"
#include "server/server_messages.h"

#include <algorithm>
#include <cstdlib>

namespace client_access_detail {

constexpr DWORD kLoopbackNet = 0x7F000000;
constexpr DWORD kLoopbackMask = 0xFF000000;
constexpr auto kFirstRetryDelay = std::chrono::milliseconds(100);
constexpr auto kLongestRetryDelay = std::chrono::milliseconds(1000);

bool IsEntrySeparator(char c)
{
    return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

DWORD MaskOfPrefix(int bits)
{
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 has its own case; 24 shifts by 8 and
    // gives 0xFFFFFF00.
    return bits == 0 ? 0 : static_cast<DWORD>(0xFFFFFFFFu << (32 - bits));
}

bool IsInOwnSubnet(DWORD address)
{
    for (const IP_ADAPTER_INFO& adapter : ReadSystemAdapterInfo()) {
        for (const IP_ADDR_STRING& entry : adapter.IpAddressList) {
            DWORD own = 0;
            DWORD mask = 0;
            if (!TextToHostOrderAddress(entry.IpAddress, own) || !TextToHostOrderAddress(entry.IpMask, mask) ||
                own == 0)
                continue;
            if (IsSameSubnet(own, address, mask))
                return true;
        }
    }
    return false;
}

} // namespace client_access_detail

bool ClientAccessPolicy::ParseEntry(const std::string& entry, sAllowedBlock& block)
{
    const std::size_t slash = entry.find('/');
    DWORD address = 0;
    if (!TextToHostOrderAddress(entry.substr(0, slash), address))
        return false;
    int bits = 32;
    if (slash != std::string::npos) {
        const std::string prefix = entry.substr(slash + 1);
        if (prefix.empty() || prefix.size() > 2 ||
            !std::all_of(prefix.begin(), prefix.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        bits = std::atoi(prefix.c_str());
        if (bits > 32)
            return false;
    }
    block.mask = client_access_detail::MaskOfPrefix(bits);
    block.address = address & block.mask;
    return true;
}

void ClientAccessPolicy::Configure(const CString& allowedClients, std::int32_t maxRequestLength)
{
    std::vector<CString> invalid;
    {
        std::lock_guard guard(m_mutex);
        // Set before the early return below, so a new limit takes effect even when the list text
        // is the same.
        m_maxRequestLength = std::max<std::int32_t>(0, maxRequestLength);
        if (m_configured && allowedClients.Str() == m_text.Str())
            return;
        m_configured = true;
        m_text = allowedClients;
        m_blocks.clear();
        m_listGiven = false;
        const std::string text = allowedClients.Str();
        std::size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && client_access_detail::IsEntrySeparator(text[at]))
                ++at;
            std::size_t end = at;
            while (end < text.size() && !client_access_detail::IsEntrySeparator(text[end]))
                ++end;
            if (end > at) {
                // Set for invalid entries too: a list of nothing but typing errors then allows
                // loopback alone, not the wider default of the own subnets.
                m_listGiven = true;
                const std::string entry = text.substr(at, end - at);
                sAllowedBlock block;
                if (ParseEntry(entry, block))
                    m_blocks.push_back(block);
                else
                    invalid.emplace_back(entry.c_str());
            }
            at = end;
        }
    }
    // Reported after the lock is released, so AddServerMessage does not run under m_mutex.
    for (const CString& entry : invalid) {
        CString line;
        line.Format("[E] Ignored invalid entry '%s' of Allowed Clients", entry.GetString());
        AddServerMessage(line);
    }
}

bool ClientAccessPolicy::IsAllowed(const CString& address) const
{
    DWORD peer = 0;
    if (!TextToHostOrderAddress(address.Str(), peer))
        return false;
    const bool loopback = (peer & client_access_detail::kLoopbackMask) == client_access_detail::kLoopbackNet;
    {
        std::lock_guard guard(m_mutex);
        if (m_listGiven) {
            if (m_blocks.empty())
                return loopback;
            return std::any_of(m_blocks.begin(), m_blocks.end(),
                               [peer](const sAllowedBlock& block) { return (peer & block.mask) == block.address; });
        }
    }
    // Reached without the lock, so reading the adapters does not hold up Configure or other
    // callers.
    return loopback || client_access_detail::IsInOwnSubnet(peer);
}

std::int32_t ClientAccessPolicy::MaxRequestLength() const
{
    std::lock_guard guard(m_mutex);
    return m_maxRequestLength;
}

// Never destroyed: a thread still running at exit may ask it.
ClientAccessPolicy& GetClientAccessPolicy()
{
    static win::NeverDestroyed<ClientAccessPolicy> policy;
    return *policy;
}

bool ListenerRetry::IsDue() const
{
    return !retrying || std::chrono::steady_clock::now() >= nextAttempt;
}

int ListenerRetry::MsUntilDue() const
{
    if (!retrying)
        return 0;
    // Rounded up: with 0.4 ms left it answers 1, so a caller that waits this long does not wake
    // too early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(nextAttempt - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool ListenerRetry::Failed(int error)
{
    // The delay doubles up to the cap: 100, 200, 400, 800, then 1000 ms for failures in a row.
    delay = retrying ? std::min(delay * 2, std::chrono::duration_cast<std::chrono::milliseconds>(
                                               client_access_detail::kLongestRetryDelay))
                     : std::chrono::duration_cast<std::chrono::milliseconds>(client_access_detail::kFirstRetryDelay);
    nextAttempt = std::chrono::steady_clock::now() + delay;
    // Worked out before the two fields are overwritten; true for the first failure of a run or a
    // different error.
    const bool changed = !retrying || error != lastError;
    retrying = true;
    lastError = error;
    return changed;
}

bool ListenerRetry::Succeeded()
{
    const bool wasRetrying = retrying;
    retrying = false;
    lastError = 0;
    delay = std::chrono::milliseconds(0);
    return wasRetrying;
}
