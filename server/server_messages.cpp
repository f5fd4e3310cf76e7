/*
 * Keeps the process-wide message list, switches, byte totals, line listener and window sink, each
 * in its own slot with its own lock. A message is stamped and stored first, then optionally
 * written to the program log, and last handed to the listener. Outside calls to the listener and
 * the sink are made on copies taken under the lock, after it is released, so they may call back
 * into these functions without deadlock.
 */
#include "server/server_messages.h"

#include "core/time_conversions.h"
#include "core/time_text.h"
#include "core/vlog.h"
#include "platform/win/never_destroyed.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace server_messages_detail {

struct MessageLog
{
    std::mutex lock;
    std::deque<CString> lines;
    std::uint64_t added = 0;
};

// Never destroyed, as the slots below: a thread still running at exit may
// say something or ask for the switches.
MessageLog& Log()
{
    static win::NeverDestroyed<MessageLog> log;
    return *log;
}

struct Switches
{
    std::mutex lock;
    ServerMessageSwitches values;
};

Switches& SwitchValues()
{
    static win::NeverDestroyed<Switches> switches;
    return *switches;
}

struct Totals
{
    std::mutex lock;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
};

Totals& TotalValues()
{
    static win::NeverDestroyed<Totals> totals;
    return *totals;
}

struct WindowSink
{
    std::mutex lock;
    std::shared_ptr<IServerWindowSink> sink;
};

WindowSink& Sink()
{
    static win::NeverDestroyed<WindowSink> sink;
    return *sink;
}

// Returns a shared copy, so the sink stays alive through a post even when SetServerWindowSink
// replaces it meanwhile; the old sink can therefore still hear one last call.
std::shared_ptr<IServerWindowSink> CurrentSink()
{
    std::lock_guard guard(Sink().lock);
    return Sink().sink;
}

// Picks the log level from the three-character tag and drops the tag with the character after it:
// "[E] disk" is logged as "disk" at Error, and a bare "[E]" as an empty text. The text is passed
// as an argument to "%s", so percent signs in it are not taken as formats.
void WriteToProgramLog(const CString& text)
{
    const std::string& bytes = text.Str();
    if (bytes.compare(0, 3, "[D]") == 0)
        VLog::Print(VLog::Debug, "%s", bytes.size() > 4 ? bytes.c_str() + 4 : "");
    else if (bytes.compare(0, 3, "[I]") == 0)
        VLog::Print(VLog::Info, "%s", bytes.size() > 4 ? bytes.c_str() + 4 : "");
    else if (bytes.compare(0, 3, "[E]") == 0)
        VLog::Print(VLog::Error, "%s", bytes.size() > 4 ? bytes.c_str() + 4 : "");
    else
        VLog::Print(VLog::Info, "%s", bytes.c_str());
}

struct LineListener
{
    std::mutex lock;
    std::function<void(const CString&)> listener;
};

LineListener& Listener()
{
    static win::NeverDestroyed<LineListener> listener;
    return *listener;
}

} // namespace server_messages_detail

void SetServerMessageListener(std::function<void(const CString& line)> listener)
{
    auto& holder = server_messages_detail::Listener();
    std::lock_guard guard(holder.lock);
    holder.listener = std::move(listener);
}

int AddServerMessage(const CString& text)
{
    CString line = FormatTimeOfDay(CurrentUtcTime(), 3);
    line += " ";
    line += text;
    {
        auto& log = server_messages_detail::Log();
        std::lock_guard guard(log.lock);
        log.lines.push_back(line);
        // Counts every line ever added, including those dropped below, since line numbers are
        // derived from it.
        ++log.added;
        while (log.lines.size() > kServerMessageLimit)
            log.lines.pop_front();
    }
    // The program log gets the text without the time of day, because the tag must stand at its
    // very start to be recognised.
    if (GetServerMessageSwitches().writeMessagesToFile != 0)
        server_messages_detail::WriteToProgramLog(text);
    std::function<void(const CString&)> listener;
    {
        auto& holder = server_messages_detail::Listener();
        std::lock_guard guard(holder.lock);
        // Copied so that the call below runs without the lock; a listener may then replace itself.
        // One replaced during this step can still receive this line.
        listener = holder.listener;
    }
    if (listener)
        listener(line);
    return 1;
}

std::vector<CString> GetServerMessages()
{
    auto& log = server_messages_detail::Log();
    std::lock_guard guard(log.lock);
    return {log.lines.begin(), log.lines.end()};
}

LogTail GetServerMessagesFrom(std::uint64_t from)
{
    auto& log = server_messages_detail::Log();
    std::lock_guard guard(log.lock);
    LogTail tail;
    tail.end = log.added;
    tail.first = tail.end - log.lines.size();
    // With 620 lines added and 500 held, first is 120. Asking from 600 skips 480 held lines and
    // returns the last 20; asking from 50 is raised to 120 and returns all 500; asking from 620
    // returns none.
    const std::uint64_t start = std::max(from, tail.first);
    if (start < tail.end)
        tail.lines.assign(log.lines.begin() + static_cast<std::ptrdiff_t>(start - tail.first), log.lines.end());
    return tail;
}

void ClearServerMessages()
{
    auto& log = server_messages_detail::Log();
    std::lock_guard guard(log.lock);
    // The added count stays as it is, so after a clear first equals end, and a reader continuing
    // from its last end misses nothing and sees nothing twice.
    log.lines.clear();
}

ServerMessageSwitches GetServerMessageSwitches()
{
    auto& switches = server_messages_detail::SwitchValues();
    std::lock_guard guard(switches.lock);
    return switches.values;
}

// Replaces the whole set. Changing one switch takes a read and then a write, and a change made by
// another thread between the two is overwritten.
void SetServerMessageSwitches(const ServerMessageSwitches& values)
{
    auto& switches = server_messages_detail::SwitchValues();
    std::lock_guard guard(switches.lock);
    switches.values = values;
}

// Stores a running total, not an increment, so repeating a call with the same value changes
// nothing.
void SetServerBytesSent(std::uint64_t total)
{
    auto& totals = server_messages_detail::TotalValues();
    std::lock_guard guard(totals.lock);
    totals.sent = total;
}

void SetServerBytesReceived(std::uint64_t total)
{
    auto& totals = server_messages_detail::TotalValues();
    std::lock_guard guard(totals.lock);
    totals.received = total;
}

std::uint64_t GetServerBytesSent()
{
    auto& totals = server_messages_detail::TotalValues();
    std::lock_guard guard(totals.lock);
    return totals.sent;
}

std::uint64_t GetServerBytesReceived()
{
    auto& totals = server_messages_detail::TotalValues();
    std::lock_guard guard(totals.lock);
    return totals.received;
}

void SetServerWindowSink(std::shared_ptr<IServerWindowSink> sink)
{
    auto& slot = server_messages_detail::Sink();
    std::lock_guard guard(slot.lock);
    slot.sink = std::move(sink);
}

void PostServerTimer(int id)
{
    if (auto sink = server_messages_detail::CurrentSink())
        sink->PostTimer(id);
}

void PostServerClose()
{
    if (auto sink = server_messages_detail::CurrentSink())
        sink->PostClose();
}
