#pragma once
// The receive side: listens on the command port + 1, keeps one request
// connection per controller, reads its requests and acts on each: answers go
// to the same controller's command-port connection, remote commands to the
// acquisition program, and the controller's version is checked.
#include "link/message_header.h"
#include "server/client_access.h"
#include "server/client_sockets.h"
#include "server/listening_side.h"

#include <cstdint>
#include <memory>
#include <vector>

class CServerState;
class CBrimlodeApp;
class TransmitHelper;

// A request connection with the bytes received but not yet taken as
// messages.
class CRxRequestClient : public CRxClientSocket
{
public:
    explicit CRxRequestClient(std::int32_t maxRequestLength) : reassembler(maxRequestLength) {}
    MessageReassembler reassembler;
};

class ReceiveHelper : public ListeningSide
{
public:
    // The size one receive asks for.
    static constexpr int kReceiveSize = 1500;
    static constexpr std::size_t kRemoteCommandPayload = 464;

    // transmit: the side that answers (may be null: requests go unanswered).
    // state, app: the process's own by default. Never fails.
    explicit ReceiveHelper(TransmitHelper* transmit, CServerState* state = nullptr, CBrimlodeApp* app = nullptr);
    // Closes every client and the listening socket. Never fails.
    ~ReceiveHelper() override;
    ReceiveHelper(const ReceiveHelper&) = delete;
    ReceiveHelper& operator=(const ReceiveHelper&) = delete;

    // ---- clients (the listener, ListeningSide, is on the command port + 1) ----
    // Makes a request client of the accept socket (state 7); none when the
    // peer name cannot be read. Listener state 1 afterwards. Never fails
    // beyond std::bad_alloc.
    void AddClient() override;
    // Closes and deletes one client at once (later ones move down). Nothing
    // for an index outside the clients.
    void CloseClient(int index);
    void CloseAll() override;

    // ---- requests ----
    // One step for every client. Never fails beyond std::bad_alloc.
    void ServiceClients();
    void IssueReceive(CRxRequestClient& client);
    void OnReceived(CRxRequestClient& client);
    void OnReceiveError(CRxRequestClient& client);
    // Dispatches every complete message waiting, in order, until one closes
    // the connection; back to receiving when none is complete. Returns the
    // bytes taken. Never fails beyond std::bad_alloc.
    std::size_t DispatchMessages(CRxRequestClient& client);
    // Acts on one message. Never fails beyond std::bad_alloc.
    void DispatchMessage(CRxRequestClient& client, const MessageHeader& header, const std::vector<std::uint8_t>& payload);
    void ForwardRemoteCommand(CRxRequestClient& client, std::int32_t type, const std::vector<std::uint8_t>& payload);
    void CheckVersion(CRxRequestClient& client, const std::vector<std::uint8_t>& payload);

    // The acquisition program's command for a remote request type; 0 for
    // another type. Never fails.
    static int RemoteCommandOfType(std::int32_t type);

    std::uint64_t bytesReceived = 0;
    std::vector<std::unique_ptr<CRxRequestClient>> clients;
    TransmitHelper* transmit = nullptr;

private:
    CBrimlodeApp& App();

    CBrimlodeApp* m_app;
};
