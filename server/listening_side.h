#pragma once
// What the transmit side and the receive side share: one listening socket on
// the command port (or the one after it), its state machine with the retry
// pacing, and the side's tagged log lines. Each side makes its own clients.
#include "link/vyk_socket.h"
#include "server/client_access.h"
#include "server/client_sockets.h"

#include <memory>

class CServerState;

class ListeningSide
{
public:
    // Listener states, the same on both sides.
    static constexpr int kListenIdle = 0;
    static constexpr int kListenIssueAccept = 1;
    static constexpr int kListenAcceptPending = 2;
    static constexpr int kListenNewClient = 17;
    static constexpr int kListenListen = 18;

    ListeningSide(const ListeningSide&) = delete;
    ListeningSide& operator=(const ListeningSide&) = delete;

    // Port = the command port plus the side's offset; listener state 18.
    // Closes nothing itself. Never fails.
    void Restart();
    // One step of the listener state machine (listen, accept, new client).
    // Never fails beyond std::bad_alloc.
    void AcceptStep();
    void IssueListen();
    void IssueAccept();
    // Closes (does not delete) the listening socket, when there is one.
    // Never fails.
    void CloseListener();

    // Makes a client of the accept socket; listener state 1 afterwards.
    virtual void AddClient() = 0;
    // Closes every client of the side.
    virtual void CloseAll() = 0;

    // Closes one client's socket between the "Closing socket" and "Closed
    // socket" lines; the side keeps or drops the client. Never fails beyond
    // std::bad_alloc.
    void CloseClientSocket(CClientSocket& client);
    // Host name (with "Show Host Names") or address, and ":port" when asked.
    // Never fails beyond std::bad_alloc.
    CString GetClientDisplayName(const CClientSocket& client, bool withPort);
    // The text with the side's tag ("[Tx] ", "[Rx] ") inserted at position 4,
    // to the message log. Never fails beyond std::bad_alloc.
    void Log(const CString& text);

    std::unique_ptr<CVYKSocket> listeningSocket;
    int listenerState = 0;
    int port = 0;
    std::shared_ptr<CVYKSocket> acceptSocket;
    ListenerRetry listenerRetry;

protected:
    // state: the server state to read (the process's own when null);
    // portOffset: added to the command port; tag: the log tag. Never fails.
    ListeningSide(CServerState* state, int portOffset, const char* tag);
    virtual ~ListeningSide() = default;

    CServerState& State();

private:
    void LogAcceptError();
    // A connection whose peer cannot be named, or is not allowed, is closed
    // before anything is queued for it. True when AddClient may go on.
    bool AdmitAcceptedPeer();

    CServerState* m_state;
    int m_portOffset;
    const char* m_tag;
};
