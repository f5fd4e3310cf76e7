#pragma once
// The server's message log and the other process-wide values that the worker,
// the encoder thread and the windows share: the message switches, the byte
// totals and the notifications to the main window.
#include "core/log_tail.h"
#include "platform/mfc/cstring.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// At most this many lines are kept, oldest first.
inline constexpr std::size_t kServerMessageLimit = 500;

// The one way the server reports to the user, from any thread: the UTC time
// of day with three decimals, a space and the text go to the message list;
// with "write messages to file" set the text also goes to the program's log
// by its tag ("[D] ", "[I] ", "[E] ", removed; any other text whole at Info).
// Returns 1; never fails beyond std::bad_alloc.
int AddServerMessage(const CString& text);
// Hears every line as the list holds it (time of day, a space, the text), on
// the thread that logs it; null disconnects. Never fails.
void SetServerMessageListener(std::function<void(const CString& line)> listener);
// A copy of the message list, oldest first. Never fails beyond std::bad_alloc.
std::vector<CString> GetServerMessages();
// The lines numbered from `from` on that the list still holds (a line's
// number counts the lines added before it; a clear keeps counting). Never
// fails beyond std::bad_alloc.
LogTail GetServerMessagesFrom(std::uint64_t from);
// Empties the message list. Never fails.
void ClearServerMessages();

struct ServerMessageSwitches
{
    int showErrorMessages = 1;
    int showInfoMessages = 1;
    int showDebugMessages = 0;
    int writeMessagesToFile = 0;
    bool showTimings = false;
};

// Under their own lock. Never fail.
ServerMessageSwitches GetServerMessageSwitches();
void SetServerMessageSwitches(const ServerMessageSwitches& switches);

// The process-wide byte totals shown by the status bar; each side copies its
// own total in. Never fail.
void SetServerBytesSent(std::uint64_t total);
void SetServerBytesReceived(std::uint64_t total);
std::uint64_t GetServerBytesSent();
std::uint64_t GetServerBytesReceived();

// The main window hears from the worker only through timer ids 100 to 103
// and a close request; the windows connect a sink, until then nothing hears.
class IServerWindowSink
{
public:
    virtual ~IServerWindowSink() = default;
    virtual void PostTimer(int id) = 0;
    virtual void PostClose() = 0;
};

// Never fail; a null sink disconnects.
void SetServerWindowSink(std::shared_ptr<IServerWindowSink> sink);
void PostServerTimer(int id);
void PostServerClose();
