#pragma once
// The controller's side of the link to the relay server: the command-port
// connection (the server's messages arrive on it) and the request connection
// (port + 1, the controller's commands leave on it), a state machine for
// each, the queue of outgoing commands and the dispatch of every message that
// arrives. There is no thread here: the worker calls ReceiveStep and SendStep
// once per pass of its loop, and each does one small piece of work and
// returns at once. Every received byte is outside input.
#include "controller/rx_decoder.h"
#include "controller/system_clock.h"
#include "core/default_init_allocator.h"
#include "core/vyk_time.h"
#include "ipc/child_process.h"
#include "link/link_state.h"
#include "link/message_header.h"
#include "link/vyk_socket.h"
#include "platform/mfc/cstring.h"

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class CControllerState;

enum class ReceivePhase : int { Failed = 0, Start = 1, Header = 2, Payload = 3 };

struct LinkSignals;

class SocketHelper
{
public:
    struct Command
    {
        std::int32_t type = 0;
        std::vector<std::uint8_t> payload;
    };

    // The largest piece one receive asks for, so memory follows the bytes
    // that arrive rather than a header's claim.
    static constexpr std::size_t kMaxReceiveChunk = 1u << 20;
    // After a failed connect the next attempt waits this long, doubling per
    // failure up to the maximum; a successful connect starts again.
    static constexpr double kFirstRetryDelay = 0.1;
    static constexpr double kMaxRetryDelay = 1.0;

    // Uses state for settings, texts and the message log; the clock setter
    // and the clock may be replaced (tests). Throws what RxDecoder's
    // constructor throws.
    explicit SocketHelper(CControllerState& state, std::shared_ptr<IClockSetter> clockSetter = nullptr,
                          LinkClock clock = DefaultLinkClock());
    // Deletes both sockets without messages. Never fails.
    virtual ~SocketHelper();
    SocketHelper(const SocketHelper&) = delete;
    SocketHelper& operator=(const SocketHelper&) = delete;

    // One step of each machine. Never throw beyond std::bad_alloc; a peer's
    // bytes that cannot be decoded are logged and the connection kept.
    void ReceiveStep();
    void SendStep();

    // Adds a command under the queue rules: type 1 (value: the settings id)
    // is re-requested only after the re-request interval; any other type is
    // held at most once. Throws std::bad_alloc only.
    void QueueCommand(std::int32_t type, std::int32_t value, const std::vector<std::uint8_t>* payload = nullptr);
    // The oldest command, or null when none is queued. Never fails.
    std::unique_ptr<Command> NextCommand();

    // Close either connection; the machine then connects again. Never fail.
    void CloseReceiveLink();
    void CloseSendLink();

    // Acts on the message held (header and payload) and sets the receive
    // machine to Receive/Start or Close. Never throws beyond std::bad_alloc.
    void DispatchMessage();
    // Parts of the dispatch. Never throw beyond std::bad_alloc.
    void CheckSettingsId();
    void SyncTime();
    void OnVersionInfo();
    void OnUnknownMessage();

    // Makes header and payload the message held, as the receive machine
    // leaves it for DispatchMessage (the header's length is set to the
    // payload's size). Throws std::length_error for a payload above int32.
    void SetReceivedMessage(const MessageHeader& header, std::vector<std::uint8_t> payload);

    // The link's signals (controller/link_signals.h). Never fails.
    LinkSignals& Signals() { return *m_signals; }

    RxDecoder& GetDecoder() { return *m_decoder; }

    // For the worker's views and tests. Never fail.
    LinkState GetReceiveState() const { return m_receiveState; }
    ReceivePhase GetReceivePhase() const { return m_receivePhase; }
    LinkState GetSendState() const { return m_sendState; }
    bool IsReceiveLinkConnected() const { return m_receiveConnected; }
    std::int32_t GetSettingsId() const { return m_settingsId; }
    std::size_t GetQueueSize() const;
    // Milliseconds until a link waiting to connect makes its next attempt
    // (0: now, also after a clock step back), -1 when neither link waits to
    // connect, for the worker's wait. Never fails.
    int MsUntilConnect() const;
    // Appends each socket with a pending operation and the readiness that
    // would move it on, for the worker's poll. Throws std::bad_alloc only.
    void AppendPollDescriptors(std::vector<pollfd>& descriptors) const;
    const MessageHeader& GetHeader() const { return m_header; }

private:
    // One connection's wait between connect attempts (see kFirstRetryDelay).
    // Never fails.
    struct ConnectBackoff
    {
        CVYKTime retryAt;
        double delay = kFirstRetryDelay;

        bool Waiting(const CVYKTime& now) const { return retryAt.IsValid() && now < retryAt; }
        void Failed(const CVYKTime& now)
        {
            retryAt = now + delay;
            delay = std::min(delay * 2, kMaxRetryDelay);
        }
        void Reset()
        {
            retryAt.SetInvalid();
            delay = kFirstRetryDelay;
        }
    };

    void Log(const CString& text);
    CString ServerText(int port) const;
    int CommandPort() const;
    CString ServerAddress() const;
    bool MakeSocket(std::unique_ptr<CVYKSocket>& socket);
    CVYKTime Now() const { return m_clock(); }
    // One socket call's outcome on a link: Pending parks the link in pending,
    // Done and Error go on to done and failed. Never fails.
    void FollowResult(SocketResult result, LinkState& state, LinkState pending, void (SocketHelper::*done)(),
                      void (SocketHelper::*failed)());
    // Logs "[E] <what> returned error <n> = '<text>'". Never fails.
    // When socket's connect failed because the host did not resolve: says
    // so once per address (port names the link) and returns true.
    bool SayUnresolved(const CVYKSocket* socket, int port);
    void LogSocketError(const CString& what, int error);
    // Cancels, closes and drops a link's socket, logged with the server's
    // text for port; false (nothing done) when there is no socket. Never fails.
    bool DropLinkSocket(std::unique_ptr<CVYKSocket>& socket, int port);

    void ReceiveConnect();
    void ReceiveConnected();
    void ReceiveConnectFailed();
    void ReceiveNeeded();
    void Received();
    void ReceiveFailed();

    void SendConnect();
    void SendConnected();
    void SendConnectFailed();
    void Dequeue();
    void EncodeCommand(std::int32_t type, const std::vector<std::uint8_t>& payload);
    void SendNow();
    void Sent();
    void SendFailed();

    void DispatchWithPayload();
    void DispatchWithoutPayload(bool& applyRecordState);
    void OnDisplaySettings();
    void OnServerSettings();
    void OnResultData();
    void StoreAndNotify(eChildCommands command);
    void SetRecordFromCommand(int recording, int paused, eChildCommands command);
    void ReceiveNext();
    void Raise(eChildCommands command);
    void LogDecodeError(const char* text);

    CControllerState& m_state;
    std::shared_ptr<IClockSetter> m_clockSetter;
    LinkClock m_clock;
    std::unique_ptr<RxDecoder> m_decoder;
    std::unique_ptr<LinkSignals> m_signals;

    CVYKTime m_aliveSent;
    CVYKTime m_aliveAnswered;

    bool m_receiveConnected = false;
    std::int32_t m_settingsId = 0;
    std::int32_t m_requestedSettingsId = 0;
    CVYKTime m_requestTime;

    std::unique_ptr<CVYKSocket> m_receiveSocket;
    LinkState m_receiveState = LinkState::Connect;
    ReceivePhase m_receivePhase = ReceivePhase::Start;
    // The message so far; while a receive is pending, its chunk from
    // m_receiveAt on, not zeroed before the socket writes it.
    Vyk::UninitializedBytes m_messageBuffer;
    std::size_t m_receiveAt = 0;
    MessageHeader m_header;
    // Where the command-port connection was made to: only that server's
    // time may set the clock.
    CString m_receiveAddress;
    int m_receivePort = 0;
    // A connect whose host did not resolve was said for this address.
    bool m_unresolvedSaid = false;
    CString m_unresolvedAddress;
    ConnectBackoff m_receiveBackoff;

    std::unique_ptr<CVYKSocket> m_sendSocket;
    LinkState m_sendState = LinkState::Connect;
    std::vector<std::uint8_t> m_sendBuffer;
    ConnectBackoff m_sendBackoff;

    mutable std::mutex m_queueMutex;
    std::deque<std::unique_ptr<Command>> m_queue;
};
