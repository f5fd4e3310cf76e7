/*
 * Steps two non-blocking links to one server: one collects framed messages, the other sends
 * commands. On the receive link a header is read and its length checked, then the payload is
 * gathered in pieces and the whole message is handed to the dispatch. Commands wait in m_queue
 * until SendStep takes one, encodes it behind a header and sends it. The links meet in
 * m_receiveConnected, without which no command leaves the queue, and in the settings id, whose
 * change queues a request. Only the queue has a mutex here; link states and buffers have none, so
 * both steps and the close methods belong on one thread.
 */
#include "controller/socket_helper.h"
#include "controller/link_signals.h"
#include "link/poll_wait.h"

#include "controller/controller_state.h"
#include "controller/main_window_sink.h"
#include "core/number_text.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

namespace socket_helper_detail {

// A time-out not yet loaded from the registry counts as the loaded default.
constexpr int kDefaultTimeoutSeconds = 30;
// 64-bit, so that the message cap cannot overflow an int: a setting of 4096 gives 4294967296.
constexpr std::int64_t kBytesPerMB = 1024 * 1024;
// The six network events of a socket, and the connect event; only
// non-blocking mode follows from them here.
constexpr long kAllNetworkEvents = 0x3F;
constexpr long kConnectEvent = 0x10;

// Only a negative value counts as not loaded: -1 gives 30, while 0 is passed on as 0.
double TimeoutSeconds(int value)
{
    return value < 0 ? kDefaultTimeoutSeconds : value;
}

// For log texts only. The formatter takes an int, so a count is clamped first: 3000000000 is shown
// as 2147483647 and a negative count as 0.
CString ByteSize(std::int64_t bytes)
{
    return FormatByteSize(static_cast<int>(std::clamp<std::int64_t>(bytes, 0, INT_MAX)));
}

} // namespace socket_helper_detail

// Keeps a reference to state, which must therefore outlive this object. Both machines start in
// Connect, so the first ReceiveStep and SendStep open the connections.
SocketHelper::SocketHelper(CControllerState& state, std::shared_ptr<IClockSetter> clockSetter, LinkClock clock)
    : m_state(state), m_clockSetter(std::move(clockSetter)), m_clock(std::move(clock)),
      m_decoder(std::make_unique<RxDecoder>()), m_signals(std::make_unique<LinkSignals>())
{
    if (!m_clockSetter)
        m_clockSetter = std::make_shared<CRealtimeClockSetter>();
    // Now() calls the clock without testing it, so an empty one must be replaced here.
    if (!m_clock)
        m_clock = DefaultLinkClock();
}

SocketHelper::~SocketHelper()
{
    // The guard is released at the end of the body, before the members, the mutex among them, are
    // destroyed.
    std::lock_guard guard(m_queueMutex);
    m_queue.clear();
}

// --- helpers -------------------------------------------------------------

void SocketHelper::Log(const CString& text)
{
    m_state.AddMessage(text);
}

// Read afresh on each call, so two calls may differ when the setting changes; ReceiveConnect reads
// it once and keeps that value in m_receivePort.
int SocketHelper::CommandPort() const
{
    return static_cast<int>(m_state.m_commandPort.load());
}

CString SocketHelper::ServerAddress() const
{
    return m_state.GetText(CControllerState::TextServerAddress);
}

// For log lines only: it uses the display text, while the connects use ServerAddress().
CString SocketHelper::ServerText(int port) const
{
    CString text;
    text.Format("%s:%d", m_state.GetServerDisplayText().GetString(), port);
    return text;
}

// When Create fails, the socket object stays in place so that the connect-failed handlers can
// still read its last error.
bool SocketHelper::MakeSocket(std::unique_ptr<CVYKSocket>& socket)
{
    socket = std::make_unique<CVYKSocket>(1);
    if (!socket->Create(0, SOCK_STREAM, socket_helper_detail::kAllNetworkEvents, nullptr))
        return false;
    // The time-outs are copied from the settings as each socket is made, before its connect, so
    // that the connect already runs under them.
    socket->SetConnectTimeout(socket_helper_detail::TimeoutSeconds(m_state.m_timeoutConnect));
    socket->SetSendTimeout(socket_helper_detail::TimeoutSeconds(m_state.m_timeoutSend));
    socket->SetReceiveTimeout(socket_helper_detail::TimeoutSeconds(m_state.m_timeoutReceive));
    socket->SelectEvents(socket_helper_detail::kConnectEvent);
    return true;
}

// Serves both the first call of an operation and the later polls of it. Only Pending sets the
// state here: each done or failed handler must set the next state itself, or the link would stay
// in its waiting state and poll an operation that is over. A call that finishes at once runs its
// handler within the same step.
void SocketHelper::FollowResult(SocketResult result, LinkState& state, LinkState pending, void (SocketHelper::*done)(),
                                void (SocketHelper::*failed)())
{
    switch (result) {
    case SocketResult::Pending:
        state = pending;
        break;
    case SocketResult::Done:
        (this->*done)();
        break;
    case SocketResult::Error:
        (this->*failed)();
        break;
    }
}

void SocketHelper::LogSocketError(const CString& what, int error)
{
    CString text;
    text.Format("[E] %s returned error %d = '%s'", what.GetString(), error, GetErrorText(error, true).GetString());
    Log(text);
}

bool SocketHelper::DropLinkSocket(std::unique_ptr<CVYKSocket>& socket, int port)
{
    if (!socket)
        return false;
    // Built once, so that both log lines name the same server even if the settings change in
    // between.
    const CString where = ServerText(port);
    Log(CString("[I] Closing socket '") + where + "'");
    // A pending receive still writes into the message buffer, so it is cancelled first; callers
    // clear their buffer only after this method has returned true.
    socket->Cancel();
    socket->Close();
    socket.reset();
    Log(CString("[I] Closed socket '") + where + "'");
    return true;
}

// Takes the queue mutex, which is not recursive, so it must not be called with that mutex held.
// The size may be out of date once it is returned.
std::size_t SocketHelper::GetQueueSize() const
{
    std::lock_guard guard(m_queueMutex);
    return m_queue.size();
}

// --- receive machine -----------------------------------------------------

void SocketHelper::ReceiveStep()
{
    // A message handed to the dispatch directly leaves Receive without a socket.
    if (!m_receiveSocket && (m_receiveState == LinkState::WaitConnect || m_receiveState == LinkState::Receive ||
                             m_receiveState == LinkState::WaitReceive))
        m_receiveState = LinkState::Close;
    // One state is handled per call. A message with a 100-byte payload takes four calls when its
    // receives finish at once: ask for the header, read it and ask for the payload, find the
    // payload complete, dispatch.
    switch (m_receiveState) {
    case LinkState::Connect:
        ReceiveConnect();
        break;
    case LinkState::WaitConnect:
        FollowResult(m_receiveSocket->WaitForConnect(0), m_receiveState, LinkState::WaitConnect,
                     &SocketHelper::ReceiveConnected, &SocketHelper::ReceiveConnectFailed);
        break;
    case LinkState::Receive:
        ReceiveNeeded();
        break;
    case LinkState::WaitReceive:
        FollowResult(m_receiveSocket->WaitForReceive(0), m_receiveState, LinkState::WaitReceive,
                     &SocketHelper::Received, &SocketHelper::ReceiveFailed);
        break;
    case LinkState::Close:
        // Forgetting the decoder's data buffers belongs to this state and not to CloseReceiveLink,
        // so code that closes the link directly leaves them in place.
        CloseReceiveLink();
        m_decoder->Reset();
        break;
    case LinkState::Dispatch:
        DispatchMessage();
        break;
    default:
        break;
    }
}

void SocketHelper::ReceiveConnect()
{
    // A refusing server is not hammered: wait out the back-off, returning at once.
    if (m_receiveBackoff.Waiting(Now()))
        return;
    // A failed attempt leaves its socket in m_receiveSocket; it is dropped here, before the next
    // one is made.
    CloseReceiveLink();
    const int port = CommandPort();
    Log(CString("[I] Connecting to '") + ServerText(port) + "'");
    // With 0 here, the first header that carries any other settings id counts as new settings.
    m_settingsId = 0;
    // The stored copy is what Connect gets, so it names the server really used even if the setting
    // changes later.
    m_receiveAddress = ServerAddress();
    m_receivePort = port;
    if (!MakeSocket(m_receiveSocket)) {
        ReceiveConnectFailed();
        return;
    }
    FollowResult(m_receiveSocket->Connect(m_receiveAddress.GetString(), port), m_receiveState, LinkState::WaitConnect,
                 &SocketHelper::ReceiveConnected, &SocketHelper::ReceiveConnectFailed);
}

void SocketHelper::ReceiveConnected()
{
    m_receiveConnected = true;
    m_receiveState = LinkState::Receive;
    // The last connection may have ended in any phase. Left at Failed, the first ReceiveNeeded
    // would close the new link at once.
    m_receivePhase = ReceivePhase::Start;
    m_receiveBackoff.Reset();
    m_unresolvedSaid = false;
    Log(CString("[I] Connected to '") + ServerText(CommandPort()) + "'");
    PostControllerTimer(TIMER_RECEIVE_ACTIVITY);
}

// Goes back to Connect rather than Close and keeps the socket, whose error is read below.
void SocketHelper::ReceiveConnectFailed()
{
    m_receiveState = LinkState::Connect;
    if (!SayUnresolved(m_receiveSocket.get(), CommandPort()))
        LogSocketError("Connect to '" + ServerText(CommandPort()) + "'",
                       m_receiveSocket ? m_receiveSocket->GetLastError() : 0);
    // Failures in a row wait 0.1, 0.2, 0.4, 0.8 and then 1.0 seconds each.
    m_receiveBackoff.Failed(Now());
}

// True means that the failure is accounted for, also when nothing was logged this time, so the
// caller must not add its general error line. The flag and address are shared: once one link has
// reported the name, the other stays silent about it.
bool SocketHelper::SayUnresolved(const CVYKSocket* socket, int port)
{
    if (socket == nullptr || !socket->IsHostUnresolved())
        return false;
    // Both links try the same address at every attempt: said once, until a
    // connect succeeds or the address changes.
    const CString address = ServerAddress();
    if (m_unresolvedSaid && m_unresolvedAddress == address)
        return true;
    m_unresolvedSaid = true;
    m_unresolvedAddress = address;
    if (address.IsEmpty())
        Log("[E] Connect to '" + ServerText(port) + "': no server address is set");
    else
        Log("[E] Connect to '" + ServerText(port) + "': the name \"" + address + "\" does not resolve");
    return true;
}

// Works out how many bytes the current phase lacks, then either starts one receive or sets the
// next state and returns without one. The buffer first holds the header alone and later the
// payload alone, so its size shows the progress of the phase.
void SocketHelper::ReceiveNeeded()
{
    std::size_t needed = 0;
    switch (m_receivePhase) {
    case ReceivePhase::Start:
        m_messageBuffer.clear();
        m_receivePhase = ReceivePhase::Header;
        needed = kMessageHeaderSize;
        break;
    case ReceivePhase::Header:
        if (m_messageBuffer.size() < kMessageHeaderSize) {
            needed = kMessageHeaderSize - m_messageBuffer.size();
        } else if (m_messageBuffer.size() == kMessageHeaderSize) {
            // The header must be read before the buffer is cleared; from here on the buffer counts
            // payload bytes only.
            m_header = ReadMessageHeader(m_messageBuffer.data());
            m_messageBuffer.clear();
            // A setting of 2 allows lengths up to 2097152 and refuses 2097153. A negative setting
            // counts as 0, which lets only messages without payload through.
            const std::int64_t cap =
                std::max<std::int64_t>(0, m_state.m_maxMessageSizeMB.load()) * socket_helper_detail::kBytesPerMB;
            if (m_header.length < 0 || m_header.length > cap) {
                CString text;
                text.Format("[E] Invalid message length %d from '%s'", m_header.length,
                            ServerText(CommandPort()).GetString());
                Log(text);
                m_receivePhase = ReceivePhase::Failed;
                m_receiveState = LinkState::Close;
                return;
            }
            // Nothing is left to receive, so the message goes straight to the dispatch instead of
            // asking the socket for 0 bytes.
            if (m_header.length == 0) {
                m_receiveState = LinkState::Dispatch;
                // Failed here only marks that no receive may follow: the phase must be set to
                // Start before the next message, or the link is closed.
                m_receivePhase = ReceivePhase::Failed;
                return;
            }
            m_receivePhase = ReceivePhase::Payload;
            needed = static_cast<std::size_t>(m_header.length);
        } else {
            // A receive asks for no more than the missing header bytes, so a longer buffer does
            // not fit this phase and the link is given up.
            m_receivePhase = ReceivePhase::Failed;
            m_receiveState = LinkState::Close;
            return;
        }
        break;
    case ReceivePhase::Payload: {
        const auto length = static_cast<std::size_t>(m_header.length);
        if (m_messageBuffer.size() < length) {
            needed = length - m_messageBuffer.size();
        } else {
            // Set for a complete payload too; the state on the next line tells success from
            // failure.
            m_receivePhase = ReceivePhase::Failed;
            m_receiveState = m_messageBuffer.size() == length ? LinkState::Dispatch : LinkState::Close;
            return;
        }
        break;
    }
    case ReceivePhase::Failed:
        m_receiveState = LinkState::Close;
        return;
    }

    // The bytes go straight behind what the message holds; it grows by one
    // chunk at a time and is cut back to what arrived.
    needed = std::min(needed, kMaxReceiveChunk);
    // Received and ReceiveFailed cut the buffer back from this offset, so it must be taken before
    // the resize.
    m_receiveAt = m_messageBuffer.size();
    m_messageBuffer.resize(m_receiveAt + needed);
    Log(CString("[D] Receiving ") + socket_helper_detail::ByteSize(static_cast<std::int64_t>(needed)));
    PostControllerTimer(TIMER_RECEIVING);
    // The pointer is taken after the resize, which may move the bytes, and the buffer must not be
    // resized again while the receive is pending. The cast cannot overflow, since needed is at
    // most 1048576.
    FollowResult(m_receiveSocket->Receive(m_messageBuffer.data() + m_receiveAt, static_cast<int>(needed), 0),
                 m_receiveState, LinkState::WaitReceive, &SocketHelper::Received, &SocketHelper::ReceiveFailed);
}

// A short receive is normal: if 1000 bytes were asked for and 300 came, the other 700 are cut off
// and the next step asks for them. The phase stays as it is, because ReceiveNeeded judges it by
// the buffer's size.
void SocketHelper::Received()
{
    const std::size_t got =
        std::min<std::size_t>(m_receiveSocket->GetBytesReceived(), m_messageBuffer.size() - m_receiveAt);
    m_messageBuffer.resize(m_receiveAt + got);
    Log(CString("[D] Received ") + socket_helper_detail::ByteSize(static_cast<std::int64_t>(got)));
    PostControllerTimer(TIMER_RECEIVE_ACTIVITY);
    m_receiveState = LinkState::Receive;
}

void SocketHelper::ReceiveFailed()
{
    // The piece asked for was not filled, so its unwritten bytes must not count as message bytes.
    m_messageBuffer.resize(m_receiveAt);
    // The socket is closed by the next step, so it is still there for the failure text below.
    m_receiveState = LinkState::Close;
    Log(FormatSocketFailure("Receive", m_receiveSocket.get()));
}

void SocketHelper::CloseReceiveLink()
{
    // Without a socket the buffer is left alone, so a message placed by SetReceivedMessage
    // survives.
    if (DropLinkSocket(m_receiveSocket, CommandPort()))
        m_messageBuffer.clear();
    // Also when the worker closes it (address change, socket reset): the
    // send side must not take a closed link for a way back.
    m_receiveConnected = false;
    // Everything from here on also runs when no socket was open, and so at each connect attempt.
    // The count is copied so that a later rise of m_firstSettingsCount can be told from its value
    // at this close.
    m_state.m_firstSettingsAtLoss = m_state.m_firstSettingsCount.load();
    m_state.m_displaySettingsReceived = 0;
    m_state.m_currentComputationKnown = 0;
    m_state.SetRecordState(0, 0);
    PostControllerTimer(TIMER_RECEIVE_CLOSED);
    m_receiveState = LinkState::Connect;
}

// --- send machine --------------------------------------------------------

void SocketHelper::SendStep()
{
    // The cases for these states use m_sendSocket without testing it. Idle and Dequeue do not
    // touch it and so are not listed.
    if (!m_sendSocket && (m_sendState == LinkState::WaitConnect || m_sendState == LinkState::Send ||
                          m_sendState == LinkState::WaitSend))
        m_sendState = LinkState::Close;
    switch (m_sendState) {
    case LinkState::Idle:
        // Only the state changes here; with a send that finishes at once, a command takes three
        // steps: Idle, Dequeue, Send.
        if (GetQueueSize() != 0)
            m_sendState = LinkState::Dequeue;
        break;
    case LinkState::Connect:
        SendConnect();
        break;
    case LinkState::WaitConnect:
        FollowResult(m_sendSocket->WaitForConnect(0), m_sendState, LinkState::WaitConnect, &SocketHelper::SendConnected,
                     &SocketHelper::SendConnectFailed);
        break;
    case LinkState::Dequeue:
        Dequeue();
        break;
    case LinkState::Send:
        SendNow();
        break;
    case LinkState::WaitSend:
        FollowResult(m_sendSocket->WaitForSend(0), m_sendState, LinkState::WaitSend, &SocketHelper::Sent,
                     &SocketHelper::SendFailed);
        break;
    case LinkState::Close:
        CloseSendLink();
        break;
    default:
        break;
    }
}

void SocketHelper::SendConnect()
{
    if (m_sendBackoff.Waiting(Now()))
        return;
    CloseSendLink();
    // The request connection uses the next port: a command port of 5000 gives 5001.
    const int port = CommandPort() + 1;
    Log(CString("[I] Connecting to '") + ServerText(port) + "'");
    // A request made over the old connection may be lost. With 0 here, the next id other than 0 is
    // requested at once, without waiting for the re-request interval.
    m_requestedSettingsId = 0;
    if (!MakeSocket(m_sendSocket)) {
        SendConnectFailed();
        return;
    }
    FollowResult(m_sendSocket->Connect(ServerAddress().GetString(), port), m_sendState, LinkState::WaitConnect,
                 &SocketHelper::SendConnected, &SocketHelper::SendConnectFailed);
}

void SocketHelper::SendConnected()
{
    m_sendState = LinkState::Idle;
    m_sendBackoff.Reset();
    m_unresolvedSaid = false;
    Log(CString("[I] Connected to '") + ServerText(CommandPort() + 1) + "'");
    PostControllerTimer(TIMER_SEND_ACTIVITY);
    const CString version = m_state.GetText(CControllerState::TextLocalName) + "," +
                            m_state.GetText(CControllerState::TextLocalVersion);
    // The text goes out without a terminating zero: "AB,1.2" makes a payload of 6 bytes.
    const std::vector<std::uint8_t> payload(version.GetString(), version.GetString() + version.GetLength());
    // Joins the back of the queue, behind commands left from before the connect; one of the same
    // type still waiting is not doubled.
    QueueCommand(cmdVersionInfo, 0, &payload);
}

void SocketHelper::SendConnectFailed()
{
    m_sendState = LinkState::Connect;
    const int error = m_sendSocket ? m_sendSocket->GetLastError() : 0;
    // A refused connect is retried without a log line; other errors are logged on each attempt,
    // apart from an unresolved name.
    if (!SayUnresolved(m_sendSocket.get(), CommandPort() + 1) && error != ECONNREFUSED)
        LogSocketError("Connect to '" + ServerText(CommandPort() + 1) + "'", error);
    // In place of a pause inside the worker's step: the next attempt waits.
    m_sendBackoff.Failed(Now());
}

void SocketHelper::Dequeue()
{
    if (GetQueueSize() == 0) {
        m_sendState = LinkState::Idle;
        return;
    }
    // Replies come back on the command-port connection: send nothing without it.
    if (!m_receiveConnected)
        return;
    // Taken only after the connection test above, because a command is not put back: if its send
    // fails, its bytes are dropped with the send buffer. While the receive link is down the state
    // stays Dequeue and the command stays queued.
    const std::unique_ptr<Command> command = NextCommand();
    if (!command) {
        m_sendState = LinkState::Idle;
        return;
    }
    switch (command->type) {
    case cmdDisplaySettings:
    case cmdServerSettings:
    case cmdRemoteStart:
    case cmdRemotePause:
    case cmdRemoteStop:
    case cmdRemoteSplit:
    case cmdRemotePreviousLine:
    case cmdRemoteNextLine:
    case cmdRemoteReverseLine:
    case cmdRemoteManualFix:
    case cmdRemoteManOverBoard:
    case cmdRemoteAnchor:
    case cmdRemoteMainLine:
    case cmdVersionInfo:
        EncodeCommand(command->type, command->payload);
        break;
    case cmdAlive:
        EncodeCommand(command->type, command->payload);
        // Taken when the message is encoded, not when its last byte has left.
        m_aliveSent = Now();
        break;
    default: {
        CString text;
        text.Format("[E] Unable to encode unknown command '%d' payload size %s", command->type,
                    socket_helper_detail::ByteSize(static_cast<std::int64_t>(command->payload.size())).GetString());
        Log(text);
        // The unknown command is already off the queue, so it cannot close the link again after
        // the reconnect.
        m_sendState = LinkState::Close;
        break;
    }
    }
}

// Appends to m_sendBuffer and relies on it being empty, which Sent and CloseSendLink see to. The
// header's length counts the payload alone, while the logged size includes the header.
void SocketHelper::EncodeCommand(std::int32_t type, const std::vector<std::uint8_t>& payload)
{
    MessageHeader header;
    header.type = type;
    header.length = static_cast<std::int32_t>(payload.size());
    AppendMessageHeader(m_sendBuffer, header);
    m_sendBuffer.insert(m_sendBuffer.end(), payload.begin(), payload.end());
    CString text;
    text.Format("[I] Send '%s' %s", command_name(type),
                socket_helper_detail::ByteSize(static_cast<std::int64_t>(m_sendBuffer.size())).GetString());
    Log(text);
    m_sendState = LinkState::Send;
}

void SocketHelper::SendNow()
{
    Log(CString("[D] Sending ") + socket_helper_detail::ByteSize(static_cast<std::int64_t>(m_sendBuffer.size())));
    PostControllerTimer(TIMER_SENDING);
    // The whole message goes out in one operation, so the buffer must stay unchanged until Sent or
    // CloseSendLink clears it.
    FollowResult(m_sendSocket->Send(m_sendBuffer.data(), static_cast<int>(m_sendBuffer.size()), 0), m_sendState,
                 LinkState::WaitSend, &SocketHelper::Sent, &SocketHelper::SendFailed);
}

void SocketHelper::Sent()
{
    Log(CString("[D] Sent ") + socket_helper_detail::ByteSize(static_cast<std::int64_t>(m_sendBuffer.size())));
    PostControllerTimer(TIMER_SEND_ACTIVITY);
    m_sendBuffer.clear();
    m_sendState = LinkState::Idle;
}

void SocketHelper::SendFailed()
{
    m_sendState = LinkState::Close;
    Log(FormatSocketFailure("Send", m_sendSocket.get()));
}

// Leaves the command queue and the receive link alone, so waiting commands go out after the
// reconnect.
void SocketHelper::CloseSendLink()
{
    if (DropLinkSocket(m_sendSocket, CommandPort() + 1))
        m_sendBuffer.clear();
    PostControllerTimer(TIMER_SEND_CLOSED);
    m_sendState = LinkState::Connect;
}

// --- command queue -------------------------------------------------------

void SocketHelper::QueueCommand(std::int32_t type, std::int32_t value, const std::vector<std::uint8_t>* payload)
{
    std::lock_guard guard(m_queueMutex);
    // Settings requests are limited by id and time, not by a search of the queue. With an interval
    // of 5 seconds, id 7 is queued at once, ignored when asked for again after 2 seconds, and
    // queued again after 6. The id itself is not sent; the command has no payload.
    if (type == cmdDisplaySettings) {
        const CVYKTime now = Now();
        if (value != m_requestedSettingsId) {
            m_queue.push_back(std::make_unique<Command>(Command{type, {}}));
            m_requestedSettingsId = value;
            m_requestTime = now;
            return;
        }
        const double interval = m_state.m_settingsRerequestInterval.load();
        // The absolute value lets a clock set back by more than the interval count as expired,
        // where a negative difference would block the request until the clock caught up. With no
        // valid request time the interval counts as over.
        const double since = m_requestTime.IsValid() ? std::abs(now - m_requestTime) : interval + 1.0;
        if (since > interval) {
            m_queue.push_back(std::make_unique<Command>(Command{type, {}}));
            m_requestedSettingsId = value;
            m_requestTime = now;
            Log("[E] 'Display Settings' timeout expired, re-queuing command");
        }
        return;
    }
    for (const auto& queued : m_queue) {
        if (queued->type != type)
            continue;
        // While the receive link is up, the waiting command keeps its payload and the new one is
        // dropped; while it is down, the newer payload replaces the old one, so the latest is sent
        // on reconnect.
        if (m_receiveConnected) {
            CString text;
            text.Format("[D] Detected duplicate command (%d) on command queue", type);
            // Logged with the queue mutex held, so the message log must not call back into the
            // queue.
            Log(text);
        } else if (payload) {
            queued->payload = *payload;
        }
        return;
    }
    m_queue.push_back(std::make_unique<Command>(Command{type, payload ? *payload : std::vector<std::uint8_t>{}}));
}

std::unique_ptr<SocketHelper::Command> SocketHelper::NextCommand()
{
    std::lock_guard guard(m_queueMutex);
    // Tested under the same lock as the removal, because the size the caller saw before may no
    // longer hold.
    if (m_queue.empty())
        return nullptr;
    std::unique_ptr<Command> command = std::move(m_queue.front());
    m_queue.pop_front();
    return command;
}

// Compares for any difference, not for a higher id. m_settingsId is not updated here, so messages
// with the new id keep coming through until it is set; QueueCommand keeps them from flooding the
// queue.
void SocketHelper::CheckSettingsId()
{
    if (m_header.settingsId == m_settingsId)
        return;
    CString text;
    text.Format("[D] Detected new settings (%d != %d)", m_header.settingsId, m_settingsId);
    Log(text);
    QueueCommand(cmdDisplaySettings, m_header.settingsId);
}

int SocketHelper::MsUntilConnect() const
{
    const CVYKTime now = Now();
    int due = -1;
    const auto take = [&](LinkState state, const ConnectBackoff& backoff) {
        if (state != LinkState::Connect)
            return;
        int ms = 0;
        if (backoff.Waiting(now)) {
            // A back-off never exceeds its maximum: a wall clock stepped back
            // does not make the wait longer.
            const double left = std::min(backoff.retryAt - now, kMaxRetryDelay);
            // Rounded up: 30.4 ms left gives 31. Rounded down, the worker could wake just before
            // the retry time and find the link still waiting.
            ms = static_cast<int>(std::ceil(left * 1000.0));
        }
        // The sooner of the two links wins: 400 and 100 give 100. The test for a negative value
        // lets the first link replace the initial -1.
        if (due < 0 || ms < due)
            due = ms;
    };
    take(m_receiveState, m_receiveBackoff);
    take(m_sendState, m_sendBackoff);
    return due;
}

// Adds behind what the caller already holds. A link without a socket adds nothing, so an entry's
// position does not tell which link it belongs to.
void SocketHelper::AppendPollDescriptors(std::vector<pollfd>& descriptors) const
{
    for (const CVYKSocket* socket : {m_receiveSocket.get(), m_sendSocket.get()}) {
        if (socket != nullptr)
            AppendSocketPollDescriptor(*socket, descriptors);
    }
}
