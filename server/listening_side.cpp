#include "server/listening_side.h"

#include "core/number_text.h"
#include "platform/net/tcp_socket.h"
#include "server/server_messages.h"
#include "server/server_state.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace listening_side_detail {

// Every network event of the listening socket; only non-blocking mode
// follows from them here.
constexpr long kAllNetworkEvents = 0x3F;
constexpr long kAcceptEvent = 0x08;

// Who holds a port this side cannot listen on, as the line says it.
std::string PortHolders(int port)
{
    const std::vector<std::string> holders = vyk::net::PortListeners(port);
    if (holders.empty())
        return " (held by a process this user cannot see)";
    std::string text = " (held by " + holders.front();
    for (std::size_t i = 1; i < holders.size(); ++i)
        text += ", " + holders[i];
    return text + ")";
}

} // namespace listening_side_detail

ListeningSide::ListeningSide(CServerState* state, int portOffset, const char* tag)
    : m_state(state), m_portOffset(portOffset), m_tag(tag)
{
}

CServerState& ListeningSide::State()
{
    return m_state != nullptr ? *m_state : GetServerState();
}

void ListeningSide::Log(const CString& text)
{
    const int at = std::min(4, text.GetLength());
    AddServerMessage(text.Left(at) + m_tag + text.Mid(at));
}

CString ListeningSide::GetClientDisplayName(const CClientSocket& client, bool withPort)
{
    CString name = State().showHostNames ? client.hostName : client.address;
    if (withPort)
        name.AppendFormat(":%d", client.port);
    return name;
}

void ListeningSide::CloseClientSocket(CClientSocket& client)
{
    const CString name = GetClientDisplayName(client, true);
    CString line;
    line.Format("[I] Closing socket '%s'", name.GetString());
    Log(line);
    {
        std::lock_guard socketGuard(client.socketMutex);
        if (client.socket)
            client.socket->Close();
    }
    line.Format("[I] Closed socket '%s'", name.GetString());
    Log(line);
}

void ListeningSide::Restart()
{
    port = State().commandPort + m_portOffset;
    listenerState = kListenListen;
    listenerRetry = ListenerRetry{};
}

void ListeningSide::CloseListener()
{
    if (listeningSocket)
        listeningSocket->Close();
}

void ListeningSide::IssueListen()
{
    if (!listenerRetry.retrying) {
        CString line;
        line.Format("[I] Issue Listen on port %d", port);
        Log(line);
    }
    if (listeningSocket)
        listeningSocket->Close();
    CloseAll();
    listeningSocket = std::make_unique<CVYKSocket>(1);
    listeningSocket->SetAcceptTimeout(State().acceptTimeout);
    bool listening = listeningSocket->Create(port, SOCK_STREAM, listening_side_detail::kAllNetworkEvents, nullptr) &&
                     listeningSocket->Listen(SOMAXCONN);
    if (listening)
        listeningSocket->SelectEvents(listening_side_detail::kAcceptEvent);
    if (!listening) {
        const int error = listeningSocket->GetLastError();
        listeningSocket->Close();
        if (listenerRetry.Failed(error)) {
            CString line;
            line.Format("[E] Listen on port %d returned error %d = '%s'%s, retrying", port, error,
                        GetErrorText(static_cast<DWORD>(error), true).GetString(),
                        error == EADDRINUSE ? listening_side_detail::PortHolders(port).c_str() : "");
            Log(line);
        }
        listenerState = kListenListen; // tried again once the back-off has passed
        return;
    }
    // Logged on every listen, not only after failures: the tools wait for it.
    listenerRetry.Succeeded();
    CString line;
    line.Format("[I] Listening on port %d", port);
    Log(line);
    listenerState = kListenIssueAccept;
}

void ListeningSide::LogAcceptError()
{
    const int error = listeningSocket ? listeningSocket->GetLastError() : 0;
    CString line;
    // A listener nobody connected to for the accept time-out simply accepts again.
    if (error == ETIMEDOUT) {
        line.Format("[D] Accept on port %d timed out, accepting again", port);
        Log(line);
        return;
    }
    line.Format("[E] Accept on port %d returned error %d = '%s'", port, error,
                GetErrorText(static_cast<DWORD>(error), true).GetString());
    Log(line);
}

void ListeningSide::IssueAccept()
{
    CString line;
    line.Format("[I] Issue Accept on port %d", port);
    Log(line);
    const CServerState& state = State();
    acceptSocket = std::make_shared<CVYKSocket>(1);
    acceptSocket->SetSendTimeout(state.sendTimeout);
    acceptSocket->SetReceiveTimeout(state.receiveTimeout);
    if (!listeningSocket) {
        listenerState = kListenListen;
        return;
    }
    listeningSocket->Cancel();
    switch (listeningSocket->Accept(*acceptSocket)) {
    case SocketResult::Pending:
        listenerState = kListenAcceptPending;
        break;
    case SocketResult::Done:
        listenerState = kListenNewClient;
        break;
    case SocketResult::Error:
        LogAcceptError();
        break;
    }
}

bool ListeningSide::AdmitAcceptedPeer()
{
    CString address;
    int peerPort = 0;
    const bool named =
        acceptSocket && acceptSocket->GetPeerName(address, peerPort) && !address.IsEmpty() && peerPort != 0;
    if (named && GetClientAccessPolicy().IsAllowed(address))
        return true;
    if (named) {
        CString line;
        line.Format("[E] Refused connection from '%s:%d': not in Allowed Clients", address.GetString(), peerPort);
        Log(line);
    }
    if (acceptSocket)
        acceptSocket->Close();
    acceptSocket.reset();
    listenerState = kListenIssueAccept;
    return false;
}

void ListeningSide::AcceptStep()
{
    switch (listenerState) {
    case kListenListen:
        if (listenerRetry.IsDue())
            IssueListen();
        break;
    case kListenIssueAccept:
        IssueAccept();
        break;
    case kListenAcceptPending: {
        if (!listeningSocket) {
            listenerState = kListenListen;
            break;
        }
        const SocketResult result = listeningSocket->WaitForAccept(0);
        if (result == SocketResult::Done) {
            listenerState = kListenNewClient;
        } else if (result == SocketResult::Error) {
            LogAcceptError();
            listenerState = kListenIssueAccept;
        }
        break;
    }
    case kListenNewClient:
        if (AdmitAcceptedPeer())
            AddClient();
        break;
    default:
        break;
    }
}
