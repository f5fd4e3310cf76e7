#pragma once
// Who may connect and how long a request may be: the peer list of "Allowed
// Clients" and the bound of "Max Request Length". Both network sides ask it
// before they make a client of an accepted connection.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

// One allowed block of IPv4 addresses (host order).
struct sAllowedBlock
{
    DWORD address = 0;
    DWORD mask = 0;
};

class ClientAccessPolicy
{
public:
    static constexpr std::int32_t kDefaultMaxRequestLength = 1500;

    // Parses the list (IPv4 addresses or CIDR blocks separated by commas,
    // semicolons or blanks). Invalid entries are logged (each once per new
    // list text) and skipped. Never fails beyond std::bad_alloc.
    void Configure(const CString& allowedClients, std::int32_t maxRequestLength);

    // True when the dotted address may be served: in a listed block; with no
    // list, in 127.0.0.0/8 or in a subnet of one of this computer's adapters
    // (read at each call); with a list of no valid entry, loopback only.
    // False for a text that is no IPv4 address. Never fails.
    bool IsAllowed(const CString& address) const;

    // The largest request payload accepted. Never fails.
    std::int32_t MaxRequestLength() const;

    // Parses one entry; false when it is no address or block. Never fails.
    static bool ParseEntry(const std::string& entry, sAllowedBlock& block);

private:
    mutable std::mutex m_mutex;
    CString m_text;
    bool m_configured = false;
    std::vector<sAllowedBlock> m_blocks;
    bool m_listGiven = false; // a non-empty text (valid entries or not)
    std::int32_t m_maxRequestLength = kDefaultMaxRequestLength;
};

// The process's policy (thread-safe, made on first use). Never fails beyond
// std::bad_alloc.
ClientAccessPolicy& GetClientAccessPolicy();

// Retry pacing for a listener whose socket cannot be made or cannot listen
// (the port taken): waits 100 ms, doubling up to 1 s, and remembers the last
// failure so that each change is logged once.
struct ListenerRetry
{
    std::chrono::steady_clock::time_point nextAttempt{};
    std::chrono::milliseconds delay{0};
    int lastError = 0;    // 0: the last attempt succeeded (or none yet)
    bool retrying = false;

    // True when an attempt may run now. Never fails.
    bool IsDue() const;
    // Records a failed attempt; true when its error differs from the last
    // one logged (so the caller logs it). Never fails.
    bool Failed(int error);
    // Records a success; true when it ends a run of failures. Never fails.
    bool Succeeded();
    // Milliseconds until an attempt may run (0: now). Never fails.
    int MsUntilDue() const;
};
