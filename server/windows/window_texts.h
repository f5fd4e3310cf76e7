#pragma once
// The texts Brimlode's windows show, as functions of what they show, so each
// rule is testable without a window or a network: the title, a client row,
// the throughput read-out and the split of a log line.
#include "platform/mfc/cstring.h"
#include "platform/win/win_types.h"
#include "server/server_app.h"

#include <array>
#include <cstdint>
#include <vector>

namespace brimlode {

// "<application> - <items> - Zelvo version <version>", the items joined by
// ", ": "host (address)" with show host names, else the address.
CString BuildMainTitle(const CString& application, const CString& hostName, const std::vector<CString>& addresses,
                       bool showHostNames, const CString& version);

// A byte count as the client list shows it: format 0 in full digits, else
// FormatDataSize (compact with format 2).
CString FormatByteCount(std::uint64_t bytes, int format);

struct ClientListOptions
{
    bool showHostNames = true;
    int commandPort = 2010;
    int byteFormat = 2;
    bool showTimings = false;
    CString serverVersion;
    SYSTEMTIME now{}; // UTC
};
inline constexpr int kClientColumns = 7;
using ClientColumns = std::array<CString, kClientColumns>;
// The seven columns of one client row.
ClientColumns FormatClientRow(const sClientRow& row, const ClientListOptions& options);
// The one row shown while no client is connected.
ClientColumns FormatNoClientRow(int commandPort);

// "Tx: %7.2f KB/s Rx: %7.2f KB/s" (string 59145) for byte counts gathered
// over the given seconds.
CString FormatThroughput(std::uint64_t sentBytes, std::uint64_t receivedBytes, double seconds);

// A message-log line split for the log view.
struct LogLineParts
{
    CString type; // "Info", "Error", "Debug" or empty
    CString time;
    CString message;
};
LogLineParts SplitLogLine(const CString& line);
// Whether a line passes the three message switches.
bool LogLinePasses(const CString& line, bool showInfo, bool showError, bool showDebug);

// The current UTC time. Never fails.
SYSTEMTIME UtcNow();

} // namespace brimlode
