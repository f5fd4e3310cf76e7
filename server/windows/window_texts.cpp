/*
 * Turns server state into the strings and columns that the windows display. Each function works
 * from its arguments, apart from the string resource behind the throughput pattern and the clock
 * behind the current time. The client row relies on the byte count formatter for both of its
 * traffic columns. Splitting and filtering a log line look for the same three tags, but
 * independently of each other.
 */
#include "server/windows/window_texts.h"

#include "core/number_text.h"
#include "core/time_conversions.h"
#include "core/vyk_time.h"

#include <exception>
#include <string>

namespace brimlode {

CString BuildMainTitle(const CString& application, const CString& hostName, const std::vector<CString>& addresses,
                       bool showHostNames, const CString& version)
{
    CString items;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (i > 0)
            items += ", ";
        CString item;
        if (showHostNames)
            item.Format("%s (%s)", hostName.GetString(), addresses[i].GetString());
        else
            item = addresses[i];
        items += item;
    }
    CString title;
    title.Format("%s - %s - Zelvo version %s", application.GetString(), items.GetString(), version.GetString());
    return title;
}

CString FormatByteCount(std::uint64_t bytes, int format)
{
    if (format == 0) {
        CString text;
        text.Format("%llu", static_cast<unsigned long long>(bytes));
        return text;
    }
    return FormatDataSize(static_cast<ULONGLONG>(bytes), format == 2);
}

ClientColumns FormatClientRow(const sClientRow& row, const ClientListOptions& options)
{
    ClientColumns columns;
    // A row whose host name equals its address shows the address once, as it does when host names
    // are switched off.
    if (options.showHostNames && row.hostName != row.address)
        columns[0].Format("%s (%s)", row.hostName.GetString(), row.address.GetString());
    else
        columns[0] = row.address;
    // A failure here leaves only the duration column empty; the columns after it are still filled.
    try {
        columns[1] = FormatDuration(row.connectTime, options.now, 0);
    } catch (const std::exception&) {
        // A row without a valid connect time shows no duration.
    }
    columns[2] = FormatByteCount(row.bytesSent, options.byteFormat);
    columns[3] = FormatByteCount(row.bytesReceived, options.byteFormat);
    columns[4] = row.version;
    // The versions are compared as text, so a newer client is marked just like an older one.
    if (row.version != options.serverVersion)
        columns[4] += " !!!";
    columns[5].Format("Tx:%d, Rx:%d, Listening:%d", row.transmitPort, row.receivePort, options.commandPort);
    if (options.showTimings)
        columns[6] = row.timingText;
    return columns;
}

ClientColumns FormatNoClientRow(int commandPort)
{
    // The columns not set here stay empty strings.
    ClientColumns columns;
    columns[0] = "No clients connected";
    columns[5].Format("Listening:%d", commandPort);
    return columns;
}

CString FormatThroughput(std::uint64_t sentBytes, std::uint64_t receivedBytes, double seconds)
{
    // A pattern from the resources must hold two floating-point conversions, sent first and
    // received second, because two doubles are passed to it.
    CString pattern = LoadStringResource(59145);
    if (pattern.IsEmpty())
        pattern = "Tx: %7.2f KB/s Rx: %7.2f KB/s";
    // A span of zero or less gives 0.00 instead of a division by zero. Otherwise 10240 bytes in 5
    // seconds become 10240 / 5 / 1024 = 2.00.
    const double tx = seconds > 0 ? static_cast<double>(sentBytes) / seconds / 1024.0 : 0.0;
    const double rx = seconds > 0 ? static_cast<double>(receivedBytes) / seconds / 1024.0 : 0.0;
    CString text;
    text.Format(pattern.GetString(), tx, rx);
    return text;
}

// In "12:00 [E] text" the bracket is at index 6: the time is the six characters before it, and the
// message starts at 6 + 4 = 10, past the tag and one space. The first bracket decides this split
// even when it opens something other than a tag.
LogLineParts SplitLogLine(const CString& line)
{
    const std::string& text = line.Str();
    LogLineParts parts;
    const std::size_t bracket = text.find('[');
    std::size_t messageStart = 3;
    if (bracket != std::string::npos) {
        parts.time = CString(text.substr(0, bracket).c_str());
        messageStart = bracket + 4;
    }
    // A "[" near the end leaves no message rather than reading past the text.
    if (messageStart < text.size())
        parts.message = CString(text.substr(messageStart).c_str());
    // The tags are sought in the whole line, not just at the first bracket. Each later test
    // overwrites the earlier result, so "[D]" beats "[E]" and "[E]" beats "[I]", wherever they
    // stand.
    if (text.find("[I]") != std::string::npos)
        parts.type = "Info";
    if (text.find("[E]") != std::string::npos)
        parts.type = "Error";
    if (text.find("[D]") != std::string::npos)
        parts.type = "Debug";
    return parts;
}

// A line holding several tags needs the switch of each of them on: one with "[I]" and "[E]" is
// hidden as soon as either is off.
bool LogLinePasses(const CString& line, bool showInfo, bool showError, bool showDebug)
{
    const std::string& text = line.Str();
    return (showInfo || text.find("[I]") == std::string::npos) &&
           (showError || text.find("[E]") == std::string::npos) && (showDebug || text.find("[D]") == std::string::npos);
}

SYSTEMTIME UtcNow()
{
    CVYKTime now;
    now.SetNowUtc();
    return TimeToSystemTime(now);
}

} // namespace brimlode
