// What the controller does with each complete message from the server.
#include "controller/controller_state.h"
#include "controller/main_window_sink.h"
#include "controller/socket_helper.h"
#include "controller/link_signals.h"
#include "core/number_text.h"
#include "core/time_conversions.h"
#include "core/vlog.h"
#include "platform/mfc/cexception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

namespace message_dispatch_detail {

CString PayloadSize(std::int64_t bytes)
{
    return FormatByteSize(static_cast<int>(std::clamp<std::int64_t>(bytes, 0, INT_MAX)));
}

bool IsEchoOfRemoteCommand(int type)
{
    // Relies on the enum keeping the remote commands from cmdRemoteStart to cmdRemoteManOverBoard
    // together; the other two are tested by themselves.
    return (type >= cmdRemoteStart && type <= cmdRemoteManOverBoard) || type == cmdRemoteAnchor ||
           type == cmdRemoteMainLine;
}

// Field index of a comma-separated text, empty when missing.
std::string CommaField(const std::string& text, int index)
{
    // For "a,b" and index 1 the start moves past the comma to 2 and "b" is returned; index 2 finds
    // no further comma and gives an empty text.
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            return {};
        start = comma + 1;
    }
    const std::size_t end = text.find(',', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace message_dispatch_detail

// Takes over one complete message for DispatchMessage. The header's length is replaced by the real
// payload size, so the choice between the two dispatch paths always agrees with the buffer.
void SocketHelper::SetReceivedMessage(const MessageHeader& header, std::vector<std::uint8_t> payload)
{
    if (payload.size() > static_cast<std::size_t>(INT32_MAX))
        throw std::length_error("message payload above int32");
    m_header = header;
    m_header.length = static_cast<std::int32_t>(payload.size());
    m_messageBuffer.assign(payload.begin(), payload.end());
}

// Makes the link wait for the start of a new message. A handler that is to keep the connection has
// to end here, directly or through a helper.
void SocketHelper::ReceiveNext()
{
    m_receiveState = LinkState::Receive;
    m_receivePhase = ReceivePhase::Start;
}

void SocketHelper::Raise(eChildCommands command)
{
    m_signals->m_childCommand(command);
}

void SocketHelper::LogDecodeError(const char* text)
{
    CString line;
    line.Format("[E] Unable to decode '%s': %s", command_name(m_header.type), text);
    Log(line);
}

// Logs the message, lets one of the two dispatch paths handle it and then applies the record state
// from the header. That last step also runs after a decoding error, because the header was already
// complete.
void SocketHelper::DispatchMessage()
{
    const std::int32_t type = m_header.type;
    CString text;
    text.Format("[I] Received '%s' %s", command_name(type),
                message_dispatch_detail::PayloadSize(std::int64_t{m_header.length} + kMessageHeaderSize).GetString());
    Log(text);

    // Cleared only for a data command that came without its data; its header state is then ignored
    // and the final view refresh is skipped.
    bool applyRecordState = true;
    // The peer's bytes must not end the worker: whatever the decoding throws
    // is logged and the connection kept.
    try {
        if (m_header.length != 0)
            DispatchWithPayload();
        else
            DispatchWithoutPayload(applyRecordState);
    } catch (CException* error) {
        LogDecodeError(error->GetErrorMessage().GetString());
        // MFC exceptions are thrown by pointer, so the handler must delete the object, and only
        // after its text has been used.
        error->Delete();
        ReceiveNext();
    } catch (const std::exception& error) {
        LogDecodeError(error.what());
        ReceiveNext();
    } catch (...) {
        VLog::Print(VLog::Error, "Unknown exception while dispatching '%s'", command_name(type));
        LogDecodeError("unknown error");
        ReceiveNext();
    }

    if (!applyRecordState)
        return;
    // State 0 means stopped, 1 recording and 2 recording but paused. Any other value leaves the
    // current record state as it is.
    switch (m_header.state) {
    case 0:
        m_state.SetRecordState(0, 0);
        break;
    case 1:
        m_state.SetRecordState(1, 0);
        break;
    case 2:
        m_state.SetRecordState(1, 1);
        break;
    default:
        break;
    }
    PostControllerTimer(TIMER_VIEWS_REFRESH);
}

// Chooses the handler for a message that has a payload. Commands expected without one, such as
// cmdStopRecording or the remote echoes, fall to the default here, and that closes the link.
void SocketHelper::DispatchWithPayload()
{
    switch (m_header.type) {
    case cmdDisplaySettings:
        OnDisplaySettings();
        break;
    case cmdServerSettings:
        OnServerSettings();
        break;
    case cmdRawData:
    case cmdSwalemoorResults:
        StoreAndNotify(CMD_RES_UPDATE);
        break;
    case cmdGeneralData:
        // One general message can affect results, raw data and fixes, so three commands are
        // raised, after the decoder has stored the data they announce.
        m_decoder->Store(m_header.type, m_messageBuffer.data(), m_messageBuffer.size());
        Raise(CMD_RES_UPDATE);
        Raise(CMD_RAW_UPDATE);
        Raise(CMD_FIX_UPDATE);
        PostControllerTimer(TIMER_VIEWS_REFRESH);
        ReceiveNext();
        break;
    case cmdResultData:
        OnResultData();
        break;
    case cmdAlive:
        // Must be taken before SyncTime, which uses it with the sending time to estimate how long
        // the reply travelled.
        m_aliveAnswered = Now();
        SyncTime();
        break;
    case cmdSessionSettings:
    case cmdSessionHistory:
    case cmdTideSettings:
    case cmdSharedDisplayFiles:
    case cmdEventSettings:
        StoreAndNotify(CMD_SETTINGS);
        break;
    case cmdMonitorSettings:
        StoreAndNotify(CMD_MONITOR_SETTINGS);
        break;
    case cmdVersionInfo:
        OnVersionInfo();
        break;
    default:
        OnUnknownMessage();
        break;
    }
}

void SocketHelper::DispatchWithoutPayload(bool& applyRecordState)
{
    const std::int32_t type = m_header.type;
    switch (type) {
    case cmdAlive:
        // With an empty buffer SyncTime sets no clock, because the size does not match a
        // SYSTEMTIME. It still refreshes the views, checks the settings id and readies the link
        // for the next message.
        SyncTime();
        return;
    case cmdStopRecording:
        SetRecordFromCommand(0, 0, CMD_STOP);
        return;
    case cmdStartRecording:
        SetRecordFromCommand(1, 0, CMD_RECORD);
        return;
    case cmdPauseRecording:
        SetRecordFromCommand(1, 1, CMD_PAUSE);
        return;
    default:
        break;
    }
    // The server's echo of a remote command needs no action of its own beyond the refresh and the
    // settings check.
    if (message_dispatch_detail::IsEchoOfRemoteCommand(type)) {
        PostControllerTimer(TIMER_VIEWS_REFRESH);
        CheckSettingsId();
        ReceiveNext();
        return;
    }
    switch (type) {
    case cmdRawData:
    case cmdResultData:
    case cmdGeneralData:
    case cmdSessionSettings:
    case cmdSessionHistory:
    case cmdMonitorSettings:
    case cmdTideSettings:
    case cmdSwalemoorResults:
    case cmdSharedDisplayFiles:
    case cmdEventSettings: {
        CString text;
        text.Format("[D] Received command '%s' but no data", command_name(type));
        Log(text);
        ReceiveNext();
        applyRecordState = false;
        return;
    }
    default:
        OnUnknownMessage();
        return;
    }
}

// Shared by stop, start and pause. The state is set before the command is raised, so listeners
// already see the new values. DispatchMessage applies the header's state afterwards, and that one
// has the last word.
void SocketHelper::SetRecordFromCommand(int recording, int paused, eChildCommands command)
{
    m_state.SetRecordState(recording, paused);
    PostControllerTimer(TIMER_VIEWS_REFRESH);
    Raise(command);
    CheckSettingsId();
    ReceiveNext();
}

// Stores first and notifies second, so that receivers find the new data. If storing throws, no
// command is raised and DispatchMessage readies the link again.
void SocketHelper::StoreAndNotify(eChildCommands command)
{
    m_decoder->Store(m_header.type, m_messageBuffer.data(), m_messageBuffer.size());
    Raise(command);
    PostControllerTimer(TIMER_VIEWS_REFRESH);
    ReceiveNext();
}

void SocketHelper::OnDisplaySettings()
{
    m_settingsId = m_header.settingsId;
    // The exchange reads the old flag and clears it in one step, so the settings count as not
    // received while they are being decoded. If decoding throws, the flag stays 0 and the next
    // settings are treated as the first.
    const int wasReceived = m_state.m_displaySettingsReceived.exchange(0);
    m_state.m_currentComputationKnown = 0;
    m_decoder->SetDisplaySettings(m_messageBuffer.data(), m_messageBuffer.size());
    m_state.m_displaySettingsReceived = 1;
    m_signals->m_settingsSignal();
    // Later settings only announce a change, while the first ones are counted and also refresh the
    // set list.
    if (wasReceived != 0) {
        m_signals->m_laterSettings();
        Raise(CMD_SETTINGS);
    } else {
        ++m_state.m_firstSettingsCount;
        m_signals->m_firstSettings();
        PostControllerTimer(TIMER_SET_LIST_REFRESH);
    }
    PostControllerTimer(TIMER_VIEWS_REFRESH);
    ReceiveNext();
}

void SocketHelper::OnServerSettings()
{
    // The flag word is 4 bytes; less is a message without its payload.
    if (m_messageBuffer.size() < 4) {
        OnUnknownMessage();
        return;
    }
    const std::int32_t flags = wire::GetInt32Le(m_messageBuffer.data());
    // The receiving thread does not wait for this mutex. If it is held elsewhere, the flags keep
    // their former values, but the timer is still posted.
    std::unique_lock lock(m_state.m_serverFlagsMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        m_state.m_serverAllowsRemoteControl = (flags & kServerAllowsRemoteControl) != 0 ? 1 : 0;
        // The same computer never synchronises with itself.
        const bool otherComputer = m_state.GetLocalDisplayText() != m_state.GetServerDisplayText();
        m_state.m_serverAllowsTimeSync = ((flags & kServerAllowsTimeSync) != 0 && otherComputer) ? 1 : 0;
        m_state.m_serverFoldersShared = (flags & kServerSharesUncPaths) != 0 ? 1 : 0;
        lock.unlock();
    }
    PostControllerTimer(TIMER_SERVER_SETTINGS);
    ReceiveNext();
}

void SocketHelper::OnResultData()
{
    // Stays 0 unless the decoder reports a bundle in these blocks.
    int bundle = 0;
    m_decoder->DecodeBlocks(m_header.type, m_messageBuffer.data(), m_messageBuffer.size(), &bundle);
    Raise(CMD_RES_UPDATE);
    // Once the flag is set, further bundle results skip this step. A bundle takes the place of
    // Display Settings here by raising the same first-settings signal.
    if (bundle != 0 && m_state.m_bundleSetupDetected == 0) {
        {
            std::unique_lock lock(m_state.m_serverFlagsMutex, std::try_to_lock);
            if (lock.owns_lock())
                m_state.m_bundleSetupDetected = 1;
        }
        Log("[I] --- Bundle Setup Detected: Yes ---");
        m_signals->m_firstSettings();
        PostControllerTimer(TIMER_SET_LIST_REFRESH);
    }
    ReceiveNext();
}

// Sets the computer's clock from an Alive reply when both the user's option and the server's
// permission are on and the payload is exactly one SYSTEMTIME. The steps after the block run in
// every case, so the link goes on receiving whatever became of the clock.
void SocketHelper::SyncTime()
{
    if (m_state.m_enableTimeSync != 0 && m_state.m_serverAllowsTimeSync != 0 &&
        m_messageBuffer.size() == sizeof(SYSTEMTIME)) {
        const SYSTEMTIME server = wire::GetSystemTimeLe(m_messageBuffer.data());
        CString text;
        text.Format("[I] Decoded Server Time: %d-%02d-%d %02d:%02d:%02d.%d", server.wDay, server.wMonth, server.wYear,
                    server.wHour, server.wMinute, server.wSecond, server.wMilliseconds);
        Log(text);
        const CVYKTime sent = m_aliveSent;
        const CVYKTime answered = m_aliveAnswered;
        // Both times are copied and then invalidated, so a pair serves one reply only. A reply
        // without a fresh pair is used without correction.
        m_aliveSent.SetInvalid();
        m_aliveAnswered.SetInvalid();
        const CVYKTime serverTime(TimeFromSystemTime(server));
        if (!IsValidSystemTime(server) || !serverTime.IsValid() || !serverTime.IsInRange()) {
            Log("[E] Invalid server time received");
        } else if (m_receiveAddress != m_state.GetText(CControllerState::TextServerAddress) ||
                   m_receivePort != static_cast<int>(m_state.m_commandPort.load())) {
            // A reply from a server the user has since replaced sets no clock.
            CString ignored;
            ignored.Format("[D] Server time ignored: '%s:%d' is not the configured server",
                           m_receiveAddress.GetString(), m_receivePort);
            Log(ignored);
        } else {
            double correction = 0.0;
            // Half the round trip is taken as the age of the server's time: sent at 10.0 and
            // answered at 10.4 gives a correction of 0.2.
            if (sent.IsValid() && answered.IsValid())
                correction = (answered - sent) / 2.0;
            // Only a correction strictly between 0 and 1 is used; a slow reply or a clock that ran
            // backwards gives 0. Written as a negation, the test also rejects NaN.
            if (!(correction > 0.0 && correction < 1.0))
                correction = 0.0;
            const CVYKTime corrected = serverTime + correction;
            const SYSTEMTIME target = TimeToSystemTime(corrected);
            // The correction may carry the last valid day past the time range.
            const int error = corrected.IsInRange() && IsValidSystemTime(target)
                                  ? m_clockSetter->SetSystemTime(target)
                                  : EINVAL;
            if (error != 0) {
                m_state.m_clockSynchronized = 0;
                CString failed;
                failed.Format("[E] Set system time returned error %d = '%s'", error,
                              GetErrorText(static_cast<DWORD>(error), true).GetString());
                Log(failed);
            } else {
                // The flag is set before the signal, so listeners already see the clock as
                // synchronised.
                m_state.m_clockSynchronized = 1;
                m_signals->m_clockSet();
            }
        }
    }
    PostControllerTimer(TIMER_VIEWS_REFRESH);
    CheckSettingsId();
    ReceiveNext();
}

void SocketHelper::OnVersionInfo()
{
    if (!m_messageBuffer.empty()) {
        std::string text(m_messageBuffer.begin(), m_messageBuffer.end());
        // The text ends at a NUL if the peer sent one.
        text.resize(std::strlen(text.c_str()));
        const std::string name = message_dispatch_detail::CommaField(text, 0);
        // An empty name keeps the one already known, whereas the version is replaced even by an
        // empty text. "Host,2.1" gives the name "Host" and the version "2.1"; without a comma the
        // version is empty.
        if (!name.empty())
            m_state.SetText(CControllerState::TextServerName, CString(name.c_str()));
        m_state.SetText(CControllerState::TextServerVersion,
                        CString(message_dispatch_detail::CommaField(text, 1).c_str()));
    }
    PostControllerTimer(TIMER_VERSION_INFO);
    const CString server = m_state.GetText(CControllerState::TextServerVersion);
    const CString local = m_state.GetText(CControllerState::TextLocalVersion);
    // A difference in versions is only logged, and the connection continues. The texts are
    // compared exactly, so "2.1" and "2.10" count as different.
    if (server != local) {
        CString text;
        text.Format("[E] Detected possible incompatible software (server '%s' vs local '%s')", server.GetString(),
                    local.GetString());
        Log(text);
    }
    ReceiveNext();
}

void SocketHelper::OnUnknownMessage()
{
    CString text;
    text.Format("[I] Received unknown/unhandled command '%s' %s", command_name(m_header.type),
                message_dispatch_detail::PayloadSize(m_header.length).GetString());
    Log(text);
    // Unlike the other handlers this one does not call ReceiveNext: the state asks for the link to
    // be closed. Server settings shorter than their flag word end here as well.
    m_receiveState = LinkState::Close;
}
