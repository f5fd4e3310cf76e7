#include "server/receive_helper.h"

#include "core/number_text.h"
#include "core/time_conversions.h"
#include "core/vyk_time.h"
#include "server/server_app.h"
#include "server/server_messages.h"
#include "server/server_state.h"
#include "server/transmit_helper.h"

#include <sys/socket.h>

#include <algorithm>

namespace receive_helper_detail {

// Request connection states.
constexpr int kIssueReceive = 7;
constexpr int kReceivePending = 8;
constexpr int kCloseRequest = 14;
constexpr int kDispatch = 15;

constexpr int kTimerReceived = 101;
constexpr int kTimerReceiving = 102;
constexpr UINT kVersionWarningId = 20006;

SYSTEMTIME UtcNowSystemTime()
{
    CVYKTime now;
    now.SetNowUtc();
    return TimeToSystemTime(now);
}

} // namespace receive_helper_detail

// ---- the receive side ----

ReceiveHelper::ReceiveHelper(TransmitHelper* transmitSide, CServerState* state, CBrimlodeApp* app)
    : ListeningSide(state, 1, "[Rx] "), transmit(transmitSide), m_app(app)
{
}

ReceiveHelper::~ReceiveHelper()
{
    CloseAll();
    CloseListener();
    clients.clear();
    acceptSocket.reset();
    listeningSocket.reset();
}

CBrimlodeApp& ReceiveHelper::App()
{
    return m_app != nullptr ? *m_app : GetBrimlodeApp();
}

void ReceiveHelper::AddClient()
{
    CString address;
    int peerPort = 0;
    if (acceptSocket && acceptSocket->GetPeerName(address, peerPort) && !address.IsEmpty() && peerPort != 0) {
        auto client = std::make_unique<CRxRequestClient>(GetClientAccessPolicy().MaxRequestLength());
        client->state = receive_helper_detail::kIssueReceive;
        client->socket = std::move(acceptSocket);
        client->address = address;
        client->port = peerPort;
        client->hostName = address;
        client->connectTime = receive_helper_detail::UtcNowSystemTime();
        CRxRequestClient& added = *client;
        clients.push_back(std::move(client));
        CString line;
        line.Format("[I] New client connected '%s'", GetClientDisplayName(added, true).GetString());
        Log(line);
    } else if (acceptSocket) {
        acceptSocket->Close();
        acceptSocket.reset();
    }
    listenerState = kListenIssueAccept;
}

void ReceiveHelper::CloseClient(int index)
{
    if (index < 0 || index >= static_cast<int>(clients.size()))
        return;
    CloseClientSocket(*clients[static_cast<std::size_t>(index)]);
    clients.erase(clients.begin() + index);
}

void ReceiveHelper::CloseAll()
{
    while (!clients.empty())
        CloseClient(0);
}

void ReceiveHelper::ServiceClients()
{
    using namespace receive_helper_detail;
    for (int index = 0; index < static_cast<int>(clients.size()); ++index) {
        CRxRequestClient& client = *clients[static_cast<std::size_t>(index)];
        switch (client.state) {
        case kIssueReceive:
            IssueReceive(client);
            if (client.state == kDispatch)
                DispatchMessages(client);
            break;
        case kReceivePending: {
            SocketResult result;
            {
                std::lock_guard socketGuard(client.socketMutex);
                result = client.socket->WaitForReceive(0);
            }
            if (result == SocketResult::Done)
                OnReceived(client);
            else if (result == SocketResult::Error)
                OnReceiveError(client);
            if (client.state == kDispatch)
                DispatchMessages(client);
            break;
        }
        case kCloseRequest:
            CloseClient(index);
            --index;
            break;
        case kDispatch:
            DispatchMessages(client);
            break;
        default:
            break;
        }
    }
}

void ReceiveHelper::IssueReceive(CRxRequestClient& client)
{
    PostServerTimer(receive_helper_detail::kTimerReceiving);
    client.receiveBuffer.resize(kReceiveSize);
    CString line;
    line.Format("[D] Receiving %s from '%s'", FormatByteSize(kReceiveSize).GetString(),
                GetClientDisplayName(client, true).GetString());
    Log(line);
    SocketResult result;
    {
        std::lock_guard socketGuard(client.socketMutex);
        result = client.socket->Receive(client.receiveBuffer.data(), kReceiveSize, 0);
    }
    if (result == SocketResult::Pending)
        client.state = receive_helper_detail::kReceivePending;
    else if (result == SocketResult::Done)
        OnReceived(client);
    else
        OnReceiveError(client);
}

void ReceiveHelper::OnReceived(CRxRequestClient& client)
{
    const std::size_t received =
        std::min<std::size_t>(client.socket->GetBytesReceived(), client.receiveBuffer.size());
    client.receiveBuffer.resize(received);
    client.reassembler.Append(client.receiveBuffer.data(), received);
    client.messageBuffer.insert(client.messageBuffer.end(), client.receiveBuffer.begin(), client.receiveBuffer.end());
    bytesReceived += received;
    client.bytesReceived += received;
    SetServerBytesReceived(bytesReceived);
    client.state = receive_helper_detail::kDispatch;
    CString line;
    line.Format("[D] Received %s from '%s'", FormatByteSize(static_cast<int>(received)).GetString(),
                GetClientDisplayName(client, true).GetString());
    Log(line);
    PostServerTimer(receive_helper_detail::kTimerReceived);
}

void ReceiveHelper::OnReceiveError(CRxRequestClient& client)
{
    client.state = receive_helper_detail::kCloseRequest;
    const CString name = GetClientDisplayName(client, true);
    const std::size_t waiting = client.messageBuffer.size();
    CString line;
    if (waiting > 0 && waiting < sizeof(MessageHeader)) {
        line.Format("[E] message is small then expected header %s from '%s'",
                    FormatByteSize(static_cast<int>(waiting)).GetString(), name.GetString());
        Log(line);
    }
    Log(FormatSocketFailure("Receive from '" + name + "'", client.socket.get()));
}

std::size_t ReceiveHelper::DispatchMessages(CRxRequestClient& client)
{
    using namespace receive_helper_detail;
    std::size_t taken = 0;
    MessageHeader header;
    std::vector<std::uint8_t> payload;
    while (client.state == kDispatch) {
        const MessageReassembler::Result result = client.reassembler.Next(header, payload);
        if (result == MessageReassembler::Result::NeedMore) {
            client.state = kIssueReceive;
            break;
        }
        if (result == MessageReassembler::Result::Error) {
            const std::int32_t length =
                client.messageBuffer.size() >= sizeof(MessageHeader) ? ReadMessageHeader(client.messageBuffer.data()).length : -1;
            CString line;
            line.Format("[E] Invalid message length %d from '%s'", length,
                        GetClientDisplayName(client, true).GetString());
            Log(line);
            client.messageBuffer.clear();
            client.state = kCloseRequest;
            break;
        }
        const std::size_t size = sizeof(MessageHeader) + payload.size();
        client.messageBuffer.erase(client.messageBuffer.begin(),
                                   client.messageBuffer.begin() +
                                       static_cast<std::ptrdiff_t>(std::min(size, client.messageBuffer.size())));
        taken += size;
        CString line;
        line.Format("[I] Received '%s' %s from '%s'", command_name(header.type),
                    FormatByteSize(static_cast<int>(size)).GetString(), GetClientDisplayName(client, true).GetString());
        Log(line);
        DispatchMessage(client, header, payload);
        if (client.state == kIssueReceive)
            client.state = kDispatch; // the next message waiting, if any
    }
    return taken;
}

void ReceiveHelper::DispatchMessage(CRxRequestClient& client, const MessageHeader& header,
                                    const std::vector<std::uint8_t>& payload)
{
    using namespace receive_helper_detail;
    CTxClientSocket* answer = transmit != nullptr ? transmit->FindClient(client.address) : nullptr;
    switch (header.type) {
    case cmdDisplaySettings:
        if (answer != nullptr) {
            for (std::int32_t command : {cmdSessionSettings, cmdSessionHistory, cmdMonitorSettings, cmdTideSettings,
                                         cmdSharedDisplayFiles, cmdEventSettings, cmdDisplaySettings})
                transmit->QueueCommand(*answer, command, false);
        }
        client.state = kIssueReceive;
        break;
    case cmdServerSettings:
    case cmdAlive:
        if (answer != nullptr)
            transmit->QueueCommand(*answer, header.type, false);
        client.state = kIssueReceive;
        break;
    case cmdVersionInfo:
        CheckVersion(client, payload);
        break;
    default:
        if (RemoteCommandOfType(header.type) != 0) {
            ForwardRemoteCommand(client, header.type, payload);
        } else {
            client.state = kCloseRequest;
            CString line;
            line.Format("[E] Received unknown command '%d' %d bytes from '%s'", header.type, header.length,
                        GetClientDisplayName(client, true).GetString());
            Log(line);
        }
        break;
    }
}

int ReceiveHelper::RemoteCommandOfType(std::int32_t type)
{
    switch (type) {
    case cmdRemoteStart: return 3;
    case cmdRemotePause: return 4;
    case cmdRemoteStop: return 5;
    case cmdRemoteSplit: return 6;
    case cmdRemotePreviousLine: return 7;
    case cmdRemoteNextLine: return 8;
    case cmdRemoteReverseLine: return 9;
    case cmdRemoteManualFix: return 10;
    case cmdRemoteManOverBoard: return 11;
    case cmdRemoteAnchor: return 16;
    case cmdRemoteMainLine: return 1;
    default: return 0;
    }
}

void ReceiveHelper::ForwardRemoteCommand(CRxRequestClient& client, std::int32_t type,
                                         const std::vector<std::uint8_t>& payload)
{
    CServerState& state = State();
    // Refused or done, the connection goes on receiving.
    client.state = receive_helper_detail::kIssueReceive;
    CString line;
    if (state.remoteControl == 0) {
        line.Format("[E] Received unauthorized remote command '%s' from '%s'", command_name(type),
                    GetClientDisplayName(client, true).GetString());
        Log(line);
        return;
    }
    const SYSTEMTIME now = receive_helper_detail::UtcNowSystemTime();
    if (payload.empty()) {
        state.remoteCommandWriter.PostCommand(RemoteCommandOfType(type), now, nullptr);
    } else {
        // The acquisition program reads a fixed record: pad or cut to it.
        std::vector<std::uint8_t> record(kRemoteCommandPayload, 0);
        std::copy_n(payload.begin(), std::min(payload.size(), record.size()), record.begin());
        state.remoteCommandWriter.PostCommand(RemoteCommandOfType(type), now, record.data());
    }
    line.Format("[I] Send '%s' %d bytes to Controller", command_name(type), static_cast<int>(payload.size()));
    Log(line);
    if (transmit != nullptr) {
        if (CTxClientSocket* answer = transmit->FindClient(client.address))
            transmit->QueueCommand(*answer, type, true);
    }
}

void ReceiveHelper::CheckVersion(CRxRequestClient& client, const std::vector<std::uint8_t>& payload)
{
    CServerState& state = State();
    if (payload.empty()) {
        client.version = "";
    } else {
        const std::string text(reinterpret_cast<const char*>(payload.data()), payload.size());
        const std::size_t comma = text.find(',');
        const std::string host = text.substr(0, comma);
        if (!host.empty())
            client.hostName = host.c_str();
        std::string version;
        if (comma != std::string::npos) {
            const std::size_t next = text.find(',', comma + 1);
            version = text.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        }
        client.version = version.c_str();
    }
    if (state.version.Str() != client.version.Str()) {
        CString line;
        line.Format("[E] Detected possible incompatible software (server '%s' vs client '%s') for '%s'",
                    state.version.GetString(), client.version.GetString(),
                    GetClientDisplayName(client, true).GetString());
        Log(line);
        CString warning;
        warning.Format(LoadStringResource(receive_helper_detail::kVersionWarningId).GetString(),
                       state.showHostNames ? "name" : "address", GetClientDisplayName(client, false).GetString(),
                       client.version.GetString(), state.version.GetString());
        App().AddNotification(warning);
    }
    if (transmit != nullptr) {
        if (CTxClientSocket* answer = transmit->FindClient(client.address))
            transmit->QueueCommand(*answer, cmdVersionInfo, false);
    }
    client.state = receive_helper_detail::kIssueReceive;
}
