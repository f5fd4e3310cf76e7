/*
 * Turns queued command numbers into framed messages and writes them to the connected clients.
 * Queueing stores just the number; the payload is built when ServiceClients finds the client idle,
 * so it carries the state of that moment. In a pass, Write encodes and sends for each client, then
 * OnSendResult moves the client to waiting, idle or closing. Closing puts an index on removalList,
 * and the client is erased at the end of a pass. The recursive clientListMutex covers the list,
 * its indices and the removal list across these steps.
 */
#include "server/transmit_helper.h"

#include "core/byte_vector_archive.h"
#include "core/number_text.h"
#include "core/time_conversions.h"
#include "server/server_messages.h"
#include "server/server_state.h"

#include <algorithm>

namespace transmit_helper_detail {

// What a new client is sent without asking, in this order.
constexpr std::int32_t kInitialCommands[] = {cmdServerSettings,  cmdSessionSettings,    cmdSessionHistory,
                                             cmdMonitorSettings, cmdTideSettings,       cmdSharedDisplayFiles,
                                             cmdEventSettings,   cmdDisplaySettings,    cmdAlive};

constexpr int kPathBlockId = 3;
// Of the header's length field.
constexpr std::size_t kHeaderLengthOffset = 12;
// Caps the buffer size given to BuildUncPath, even where a record is longer.
constexpr std::size_t kMaxPath = 260;

// Client states of the transmit side.
constexpr int kIdle = 0;
// A batch is encoded and not yet written. NoteEncoded sets this state, and OnSendResult has to
// move the client on after the write, or the next pass would send the same batch again.
constexpr int kSend = 5;
// The last write is still pending. No command is encoded in this state, so the batch's buffers
// stay as they are until the send is done.
constexpr int kWaitSend = 6;
// The client takes no further writes; the next pass closes and erases it.
constexpr int kClose = 14;
constexpr int kDequeue = 16;

// Timer ids the main window shows activity by.
constexpr int kTimerSendCompleted = 101;
constexpr int kTimerSending = 103;

} // namespace transmit_helper_detail

TransmitHelper::TransmitHelper(CServerState* state) : ListeningSide(state, 0, "[Tx] ") {}

TransmitHelper::~TransmitHelper()
{
    // Closes the sockets first; the indices this leaves in removalList are dropped below, as no
    // service pass follows.
    CloseAll();
    std::lock_guard guard(clientListMutex);
    clients.clear();
    removalList.clear();
    if (listeningSocket)
        listeningSocket->Close();
    acceptSocket.reset();
    listeningSocket.reset();
}

void TransmitHelper::AddClient()
{
    std::lock_guard guard(clientListMutex);
    CString address;
    int peerPort = 0;
    if (acceptSocket && acceptSocket->GetPeerName(address, peerPort) && !address.IsEmpty() && peerPort != 0) {
        ++clientCounter;
        auto client = std::make_unique<CTxClientSocket>();
        client->clientNumber = clientCounter;
        // The reference outlives the move: the vector takes over the pointer, while the client
        // itself stays where it is on the heap.
        CTxClientSocket& added = *client;
        clients.push_back(std::move(client));
        for (std::int32_t command : transmit_helper_detail::kInitialCommands)
            QueueCommand(added, command, false);
        added.state = transmit_helper_detail::kIdle;
        // The socket is handed over after the initial commands are queued. With the list locked
        // throughout, no broadcast can get in front of them and no pass meets a half-built client.
        added.socket = std::move(acceptSocket);
        added.address = address;
        added.port = peerPort;
        added.hostName = address;
        CString line;
        line.Format("[I] New client connected '%s'", GetClientDisplayName(added, true).GetString());
        Log(line);
    }
    // Set on both paths, so listening goes on after a connection that gave no client.
    listenerState = kListenIssueAccept;
}

void TransmitHelper::CloseClient(int index)
{
    std::lock_guard guard(clientListMutex);
    if (index < 0 || index >= static_cast<int>(clients.size()))
        return;
    CloseClientSocket(*clients[static_cast<std::size_t>(index)]);
    // The client stays in the list for now. Erasing it here would shift the indices that
    // ServiceClients and CloseAll are still looping over.
    removalList.push_back(index);
}

void TransmitHelper::CloseAll()
{
    // CloseClient locks the same mutex again, which works because it is recursive.
    std::lock_guard guard(clientListMutex);
    for (int index = 0; index < static_cast<int>(clients.size()); ++index)
        CloseClient(index);
}

// The caller should hold clientListMutex for as long as it uses the pointer, since a service pass
// can erase the client. With several connections from one address, the earliest one still listed
// is found.
CTxClientSocket* TransmitHelper::FindClient(const CString& address)
{
    for (const auto& client : clients) {
        if (client->address.Str() == address.Str())
            return client.get();
    }
    return nullptr;
}

bool TransmitHelper::HasClients()
{
    std::lock_guard guard(clientListMutex);
    return !clients.empty();
}

// Dropping a duplicate loses no data: the entry already queued is encoded later, from the state at
// that time. Two requests for cmdSessionSettings before a pass give one message with the then
// current sessionBytes.
void TransmitHelper::QueueCommand(CTxClientSocket& client, std::int32_t command, bool atFront)
{
    if (client.Push(command, atFront))
        return;
    CString line;
    line.Format("[I] Detected duplicate command %d for '%s'", command, GetClientDisplayName(client, true).GetString());
    Log(line);
}

void TransmitHelper::BroadcastCommand(std::int32_t command, bool atFront)
{
    std::lock_guard guard(clientListMutex);
    for (const auto& client : clients)
        QueueCommand(*client, command, atFront);
}

void TransmitHelper::ServiceClients()
{
    std::lock_guard guard(clientListMutex);
    // Written first for every client, then the log lines and results: a
    // client's bytes do not wait for the lines of the clients before it.
    m_steps.resize(clients.size());
    // Step, result and client share an index through both loops. This holds because the list is
    // locked and nothing is erased until both are done. A closed client's result may be left from
    // an earlier pass, but its step of None keeps it from being read.
    m_results.resize(clients.size());
    for (std::size_t index = 0; index < clients.size(); ++index) {
        // A client the program closed since the last pass (a reset, new
        // socket settings, a new listen) only goes at the end of this one:
        // a write would fail on the socket closed on purpose.
        const bool closed =
            std::find(removalList.begin(), removalList.end(), static_cast<int>(index)) != removalList.end();
        m_steps[index] = closed ? WriteStep::None : Write(*clients[index], m_results[index]);
    }
    for (int index = 0; index < static_cast<int>(clients.size()); ++index) {
        const auto at = static_cast<std::size_t>(index);
        CTxClientSocket& client = *clients[at];
        // Has to come before the result is handled: a completed send clears the batch, and its
        // messages would go unlogged. The same holds for the names and size in LogSendStep.
        LogBatch(client);
        switch (m_steps[at]) {
        case WriteStep::Sent:
            PostServerTimer(transmit_helper_detail::kTimerSending);
            LogSendStep(client, "Sending");
            OnSendResult(client, m_results[at], "send");
            break;
        case WriteStep::Waited:
            LogSendStep(client, "Waiting to Send");
            OnSendResult(client, m_results[at], "waitsend");
            break;
        case WriteStep::Close:
            // Adds to removalList during the loop, so the client goes at the end of this same
            // pass.
            CloseClient(index);
            break;
        case WriteStep::None:
            break;
        }
    }
    if (!clients.empty() && !removalList.empty()) {
        // Higher indices first, so the lower ones still name their clients;
        // a client closed twice in one pass goes once.
        std::sort(removalList.begin(), removalList.end());
        // For example, 2, 0, 2 becomes 0, 2; client 2 is erased first, then client 0. Erasing 0
        // first would make index 2 name the former client 3.
        removalList.erase(std::unique(removalList.begin(), removalList.end()), removalList.end());
        for (auto it = removalList.rbegin(); it != removalList.rend(); ++it) {
            if (*it < static_cast<int>(clients.size()))
                clients.erase(clients.begin() + *it);
        }
    }
    // Cleared even if nothing was erased, as an index kept for the next pass could name a
    // different client by then.
    removalList.clear();
}

// Does the socket work of one client and leaves log lines, counters and the state after the write
// to the second loop of ServiceClients.
TransmitHelper::WriteStep TransmitHelper::Write(CTxClientSocket& client, SocketResult& result)
{
    // The default covers a client without a socket: its write counts as failed, and OnSendError
    // then closes it.
    result = SocketResult::Error;
    switch (client.state) {
    case transmit_helper_detail::kIdle:
        if (!client.Count())
            return WriteStep::None;
        client.state = transmit_helper_detail::kDequeue;
        [[fallthrough]];
    case transmit_helper_detail::kDequeue:
        // Taken, encoded and sent in the pass that finds it: every pass
        // cost a queued message a wait for the next.
        EncodeBatch(client);
        // An unencodable command has set kClose instead. Nothing is written in this pass, LogBatch
        // still reports the command, and the next pass closes the client.
        if (client.state != transmit_helper_detail::kSend)
            return WriteStep::None;
        [[fallthrough]];
    case transmit_helper_detail::kSend: {
        // Done once the batch is complete. Until then sendBuffer can grow and move its bytes, so
        // segments lying in it carry a null base instead of an address.
        client.ResolveSegments();
        std::lock_guard socketGuard(client.socketMutex);
        // Segments exist when the batch holds an encoder payload, and they then describe the whole
        // batch, headers and other messages included. Without them sendBuffer alone is the whole
        // batch.
        if (client.socket && !client.segments.empty())
            result = client.socket->SendSegments(client.segments.data(), static_cast<int>(client.segments.size()), 0);
        else if (client.socket)
            result = client.socket->Send(client.sendBuffer.data(), static_cast<int>(client.sendBuffer.size()), 0);
        return WriteStep::Sent;
    }
    case transmit_helper_detail::kWaitSend: {
        std::lock_guard socketGuard(client.socketMutex);
        if (client.socket)
            result = client.socket->WaitForSend(0);
        return WriteStep::Waited;
    }
    case transmit_helper_detail::kClose:
        // Closed with the rest of the step, after every client's write.
        return WriteStep::Close;
    default:
        return WriteStep::None;
    }
}

// Must agree with the switch in EncodeQueued. A command accepted here but not encoded there would
// set kClose behind messages already in the batch, and those would be lost with the client.
bool TransmitHelper::IsEncodable(std::int32_t command)
{
    switch (command) {
    case cmdDisplaySettings:
    case cmdServerSettings:
    case cmdRawData:
    case cmdResultData:
    case cmdGeneralData:
    case cmdSwalemoorResults:
    case cmdAlive:
    case cmdStopRecording:
    case cmdStartRecording:
    case cmdPauseRecording:
    case cmdSessionSettings:
    case cmdSessionHistory:
    case cmdMonitorSettings:
    case cmdTideSettings:
    case cmdSharedDisplayFiles:
    case cmdEventSettings:
    case cmdVersionInfo:
        return true;
    default:
        // Both ends of the remote range are included.
        return (command >= cmdRemoteStart && command <= cmdRemoteManOverBoard) || command == cmdRemoteAnchor ||
               command == cmdRemoteMainLine;
    }
}

void TransmitHelper::EncodeBatch(CTxClientSocket& client)
{
    // One time serves the whole batch, so the encoding of earlier messages does not count as
    // waiting time of later ones.
    const double now = CommandContainer::Now();
    sCommandRecord next;
    // Front looks at the next command without taking it, so a command that has to wait stays
    // queued; EncodeQueued does the popping.
    while (client.Front(next)) {
        // With cmdAlive, an unencodable command and cmdServerSettings queued, this pass sends
        // cmdAlive alone. Once that is done, a later pass takes the unencodable command as the
        // first of its batch and sets kClose, so cmdServerSettings is not sent.
        if (!client.batch.empty() && !IsEncodable(next.command))
            break;
        EncodeQueued(client, now);
        if (client.state == transmit_helper_detail::kClose)
            break;
    }
}

void TransmitHelper::LogBatch(CTxClientSocket& client)
{
    // batchLogged counts the entries already reported. A batch that waits over several passes
    // comes through here each time but is logged once.
    for (; client.batchLogged < client.batch.size(); ++client.batchLogged) {
        const CTxClientSocket::sBatchEntry& entry = client.batch[client.batchLogged];
        const CString name = GetClientDisplayName(client, true);
        CString line;
        // A null name marks the entry EncodeQueued adds for a command it cannot encode.
        if (entry.name != nullptr) {
            line.Format("[I] Encoded '%s' %s for '%s'", entry.name,
                        FormatByteSize(static_cast<int>(entry.size)).GetString(), name.GetString());
        } else {
            line.Format("[E] Unable to encode command '%d'", entry.command);
        }
        Log(line);
        line.Format("[D] Client %s processed command %d - %f ms", name.GetString(), entry.command,
                    entry.milliseconds);
        Log(line);
    }
}

void TransmitHelper::LogSendStep(const CTxClientSocket& client, const char* step)
{
    CString line;
    line.Format("[D] %s (%s) %s to '%s'", step, BatchNames(client).GetString(),
                FormatByteSize(static_cast<int>(client.MessageSize())).GetString(),
                GetClientDisplayName(client, true).GetString());
    Log(line);
}

// Takes names by command number, not from the entry: remote commands share one entry name,
// "cmdRemoteCtrl", and would look alike in the send lines.
CString TransmitHelper::BatchNames(const CTxClientSocket& client) const
{
    CString names;
    for (const auto& entry : client.batch) {
        if (entry.name == nullptr)
            continue;
        if (!names.IsEmpty())
            names += ", ";
        names += command_name(entry.command);
    }
    // A batch without any named entry falls back to the command encoded last.
    return names.IsEmpty() ? CString(command_name(client.lastCommand)) : names;
}

// Appends behind whatever the batch already holds, so several messages go out back to back in one
// write.
void TransmitHelper::AppendMessage(CTxClientSocket& client, std::int32_t type, const std::uint8_t* payload,
                                   std::size_t size)
{
    const CServerState& state = State();
    MessageHeader header;
    header.type = type;
    header.state = state.GetHeaderState();
    header.settingsId = state.settingsId;
    // Counts the payload alone, without the header.
    header.length = static_cast<std::int32_t>(size);
    AppendMessageHeader(client.sendBuffer, header);
    if (size > 0)
        client.sendBuffer.insert(client.sendBuffer.end(), payload, payload + size);
    // Once an encoder payload has put the batch on segments, bytes missing from them would not be
    // sent, so header and payload are entered here too.
    if (!client.segments.empty())
        AppendInlineSegment(client, kMessageHeaderSize + size);
}

void TransmitHelper::AppendInlineSegment(CTxClientSocket& client, std::size_t size)
{
    // A null base stands for the next stretch of sendBuffer. Neighbouring stretches merge: 40
    // bytes followed by 24 become one segment of 64. A new one starts after a segment of snapshot
    // data. The segments must not be empty, since back() needs an element.
    iovec& last = client.segments.back();
    if (last.iov_base == nullptr)
        last.iov_len += size;
    else
        client.segments.push_back(iovec{nullptr, size});
}

// Called once per message, after its bytes are appended; EncodeQueued then fills in the number,
// size and time of this last entry. The entry keeps the pointer, so the name must outlive the
// batch, and a null name would be logged as an encoding failure.
void TransmitHelper::NoteEncoded(CTxClientSocket& client, const char* name)
{
    CTxClientSocket::sBatchEntry entry;
    entry.name = name;
    client.batch.push_back(entry);
    client.state = transmit_helper_detail::kSend;
}

// Takes one command whatever the client's state. An encoded message leaves the client in kSend, so
// the next pass writes it without taking more from the queue.
void TransmitHelper::EncodeNextCommand(CTxClientSocket& client)
{
    EncodeQueued(client, CommandContainer::Now());
    LogBatch(client);
}

void TransmitHelper::EncodeQueued(CTxClientSocket& client, double now)
{
    sCommandRecord record;
    // An empty queue leaves client and batch untouched.
    if (!client.Pop(record))
        return;
    const std::int32_t command = record.command;
    // Size and entry count from before the encoding show afterwards what this command added: 120
    // bytes before and 200 after make an entry of 80, header included.
    const std::size_t sizeBefore = client.MessageSize();
    const std::size_t entries = client.batch.size();
    switch (command) {
    case cmdDisplaySettings:
        EncodeDisplaySettings(client);
        break;
    case cmdServerSettings:
        EncodeServerSettings(client);
        break;
    case cmdRawData:
    case cmdResultData:
    case cmdGeneralData:
    case cmdSwalemoorResults:
        EncodeFromEncoder(client, command);
        break;
    case cmdAlive:
        EncodeAlive(client);
        break;
    case cmdStopRecording:
    case cmdStartRecording:
    case cmdPauseRecording:
        // These commands consist of the header alone; the type says it all.
        AppendMessage(client, command, nullptr, 0);
        NoteEncoded(client, command == cmdStopRecording    ? "cmdStopRecording"
                            : command == cmdStartRecording ? "cmdStartRecording"
                                                           : "cmdPauseRecording");
        break;
    case cmdSessionSettings:
    case cmdSessionHistory:
    case cmdMonitorSettings:
    case cmdTideSettings:
    case cmdSharedDisplayFiles:
    case cmdEventSettings:
        EncodeSettings(client, command);
        break;
    case cmdVersionInfo:
        EncodeVersionInfo(client);
        break;
    default:
        if ((command >= cmdRemoteStart && command <= cmdRemoteManOverBoard) || command == cmdRemoteAnchor ||
            command == cmdRemoteMainLine) {
            AppendMessage(client, command, nullptr, 0);
            NoteEncoded(client, "cmdRemoteCtrl");
        }
        else {
            // Closes the client on a later pass; the batch entry without a name is what makes
            // LogBatch report the command.
            client.state = transmit_helper_detail::kClose;
            client.batch.emplace_back(); // logged as not encodable
        }
        break;
    }
    client.lastCommand = command;
    // Seconds become milliseconds: queued at 12.25 and taken at 12.5 gives 250. The time ends at
    // encoding and does not include the send.
    const double milliseconds = (now - record.queuedAt) * 1000.0;
    client.AddSample(command, milliseconds);
    if (client.batch.size() > entries) {
        CTxClientSocket::sBatchEntry& entry = client.batch.back();
        entry.command = command;
        entry.size = client.MessageSize() - sizeBefore;
        entry.milliseconds = milliseconds;
    }
}

void TransmitHelper::EncodeDisplaySettings(CTxClientSocket& client)
{
    CServerState& state = State();
    // A copy, because the paths are rewritten in place and settingsBytes must keep the local ones
    // for other uses and clients.
    std::vector<std::uint8_t> work = state.settingsBytes;
    if (state.uncPaths != 0) {
        // Each record of block 3 begins with a path; the rewrite stays inside
        // its record, and the walk inside the payload.
        std::size_t at = 0;
        // The payload is a chain of descriptors, each followed by its data. The walk ends when
        // less than a whole descriptor is left.
        while (at + kBlockDescriptorSize <= work.size()) {
            const BlockDescriptor descriptor = ReadBlockDescriptor(work.data() + at);
            const std::size_t dataStart = at + kBlockDescriptorSize;
            // The negative check comes first, as the cast would turn such a length into a huge
            // one. Comparing with the bytes left avoids an overflowing sum: with 100 bytes and
            // data starting at 40, a length of 61 ends the walk. The payload is still sent, with
            // the blocks so far rewritten.
            if (descriptor.dataLength < 0 || static_cast<std::size_t>(descriptor.dataLength) > work.size() - dataStart)
                break;
            const auto dataLength = static_cast<std::size_t>(descriptor.dataLength);
            if (descriptor.blockId == transmit_helper_detail::kPathBlockId && dataLength != 0 &&
                descriptor.recordSize > 0 && descriptor.recordsFilled > 0) {
                const auto recordSize = static_cast<std::size_t>(descriptor.recordSize);
                for (std::size_t record = 0; record < static_cast<std::size_t>(descriptor.recordsFilled); ++record) {
                    const std::size_t offset = record * recordSize;
                    // recordsFilled may promise more than the block holds. With 1000 bytes of data
                    // and records of 300, those at 0, 300 and 600 are rewritten; the one at 900
                    // would end at 1200, so the loop stops.
                    if (offset + recordSize > dataLength)
                        break;
                    state.BuildUncPath(reinterpret_cast<char*>(work.data() + dataStart + offset),
                                       std::min(recordSize, transmit_helper_detail::kMaxPath));
                }
            }
            // Moves on by at least the descriptor, so a block without data cannot hold up the
            // walk.
            at = dataStart + dataLength;
        }
    }
    AppendMessage(client, cmdDisplaySettings, work.data(), work.size());
    if (state.uncPaths != 0 && state.GetShareName().IsEmpty())
        state.CreateProjectShare();
    NoteEncoded(client, "cmdDisplaySettings");
}

// Packs the server's permissions into one little-endian 32-bit number. Any nonzero setting counts
// as on, and with none set a 0 is still sent.
void TransmitHelper::EncodeServerSettings(CTxClientSocket& client)
{
    const CServerState& state = State();
    std::int32_t flags = 0;
    if (state.remoteControl != 0)
        flags |= kServerAllowsRemoteControl;
    if (state.allowTimeSync != 0)
        flags |= kServerAllowsTimeSync;
    if (state.uncPaths != 0)
        flags |= kServerSharesUncPaths;
    std::uint8_t payload[4];
    wire::PutInt32Le(payload, flags);
    AppendMessage(client, cmdServerSettings, payload, sizeof payload);
    NoteEncoded(client, "cmdServerSettings");
}

// Leaves the segments in one of two forms that Write relies on: empty, with everything in
// sendBuffer, or covering the batch from its first byte.
void TransmitHelper::EncodeFromEncoder(CTxClientSocket& client, std::int32_t type)
{
    // One snapshot gives both the length and the bytes; the client's own
    // group time picks the blocks it has not had yet. The header goes to the
    // send buffer (its length set after), the payload follows as segments
    // of the snapshot, which the client holds until the batch is sent.
    const std::size_t headerAt = client.sendBuffer.size();
    const bool inlineOnly = client.segments.empty();
    AppendMessage(client, type, nullptr, 0);
    // The first payload of a batch switches it to segments. This one covers all of sendBuffer so
    // far: the earlier messages and the header just added. If segments existed already,
    // AppendMessage has entered the header itself.
    if (inlineOnly)
        client.segments.push_back(iovec{nullptr, client.sendBuffer.size()});
    const std::size_t segmentsWithHeader = client.segments.size();
    // Without an encoder or a snapshot the message still goes out, as a header with length 0.
    auto payload = encoder != nullptr ? encoder->GetPayloadSnapshot(type) : nullptr;
    std::size_t length = 0;
    if (payload) {
        // cmdSwalemoorResults has no time kept per client, so its blocks are picked by the
        // snapshot's own previousTime.
        CVYKTime* since = type == cmdRawData      ? &client.rawTime
                          : type == cmdResultData ? &client.resultTime
                          : type == cmdGeneralData ? &client.generalTime
                                                   : nullptr;
        client.patched.emplace_back();
        length = payload->SegmentsFor(since != nullptr ? *since : payload->previousTime, client.segments,
                                      client.patched.back());
        // Moved forward at encoding, not after the send. That leaves no gap for a client that goes
        // on, because a failed send closes it.
        if (since != nullptr)
            *since = payload->newestTime;
    }
    // Found by offset, since appending may have moved the buffer. For a header starting at byte
    // 100 the length goes to byte 112.
    wire::PutInt32Le(client.sendBuffer.data() + headerAt + transmit_helper_detail::kHeaderLengthOffset,
                     static_cast<std::int32_t>(length));
    if (length != 0) {
        client.payloads.push_back(std::move(payload));
    } else if (inlineOnly) {
        // With no payload the batch returns to the plain sendBuffer form.
        client.segments.clear();
    } else {
        // Cuts back to the segments that end with this header; those of earlier payloads in the
        // batch stay.
        client.segments.resize(segmentsWithHeader);
    }
    NoteEncoded(client, command_name(type));
}

void TransmitHelper::EncodeAlive(CTxClientSocket& client)
{
    if (State().allowTimeSync != 0) {
        std::uint8_t payload[16];
        // The time is read while encoding, so the wait in the queue does not make it older. The 16
        // bytes hold the eight 16-bit fields of a system time, in UTC.
        wire::PutSystemTimeLe(payload, TimeToSystemTime(CurrentUtcTime()));
        AppendMessage(client, cmdAlive, payload, sizeof payload);
    }
    else {
        CString text;
        // The 64-bit client number is cut to its low 32 bits to fit %d; 4294967297 would show as
        // 1.
        text.Format("Alive Msg for client %d", static_cast<int>(static_cast<std::uint32_t>(client.clientNumber)));
        // The length leaves out the terminating null, so the receiver has to go by the header's
        // length.
        AppendMessage(client, cmdAlive, reinterpret_cast<const std::uint8_t*>(text.GetString()),
                      static_cast<std::size_t>(text.GetLength()));
    }
    NoteEncoded(client, "cmdAlive");
}

void TransmitHelper::EncodeSettings(CTxClientSocket& client, std::int32_t type)
{
    const CServerState& state = State();
    std::vector<std::uint8_t> payload;
    switch (type) {
    case cmdSessionSettings:
        payload = state.sessionBytes;
        break;
    case cmdSessionHistory:
        payload = state.sessionHistoryBytes;
        break;
    case cmdMonitorSettings: {
        // The archive writes into payload, which is appended after the archive has gone out of
        // scope.
        Vyk::ByteVectorArchive archive(payload);
        state.monitorSettings.serialize_to(archive, 0);
        break;
    }
    case cmdTideSettings: {
        Vyk::ByteVectorArchive archive(payload);
        state.tideSettings.serialize_to(archive, 0);
        break;
    }
    case cmdSharedDisplayFiles: {
        Vyk::ByteVectorArchive archive(payload);
        state.sharedDisplayFiles.serialize_to(archive, 0);
        break;
    }
    case cmdEventSettings:
        payload = state.eventBytes;
        break;
    // EncodeQueued passes just the six types above; any other type would be sent as a header with
    // an empty payload.
    default:
        break;
    }
    AppendMessage(client, type, payload.data(), payload.size());
    NoteEncoded(client, command_name(type));
}

void TransmitHelper::EncodeVersionInfo(CTxClientSocket& client)
{
    CServerState& state = State();
    // The host name is read on first need and kept in the server state. While it stays empty, each
    // request tries again and the text begins with the comma.
    if (state.systemInfo.m_hostName.IsEmpty())
        state.systemInfo.ReadNetworkParams();
    CString text;
    text.Format("%s,%s", state.systemInfo.m_hostName.GetString(), state.version.GetString());
    AppendMessage(client, cmdVersionInfo, reinterpret_cast<const std::uint8_t*>(text.GetString()),
                  static_cast<std::size_t>(text.GetLength()));
    NoteEncoded(client, "cmdVersionInfo");
}

void TransmitHelper::OnSendResult(CTxClientSocket& client, SocketResult result, const char* step)
{
    CString line;
    switch (result) {
    case SocketResult::Pending:
        // The batch is kept, as the pending send still uses it.
        client.state = transmit_helper_detail::kWaitSend;
        line.Format("[D] %s asyncWait", step);
        Log(line);
        break;
    case SocketResult::Done:
        OnSendCompleted(client);
        break;
    case SocketResult::Error:
        // A controller that closed its connection ended it normally.
        if (OnSendError(client))
            break;
        // Reached when the peer did not close the connection; in both cases OnSendError has
        // already set kClose.
        line.Format("[E] %s asyncFailed", step);
        Log(line);
        break;
    }
}

void TransmitHelper::OnSendCompleted(CTxClientSocket& client)
{
    CString line;
    line.Format("[D] Send (%s) to '%s' completed", BatchNames(client).GetString(),
                GetClientDisplayName(client, true).GetString());
    Log(line);
    PostServerTimer(transmit_helper_detail::kTimerSendCompleted);
    // Read before ClearBatch empties the batch. Bytes are counted here, on completion, so a failed
    // send adds nothing to either total.
    const std::size_t size = client.MessageSize();
    bytesSent += size;
    client.bytesSent += size;
    SetServerBytesSent(bytesSent);
    client.ClearBatch();
    // Commands that arrived during the send are taken by the next pass.
    client.state = transmit_helper_detail::kIdle;
}

// Marks the client without touching the list: the next pass sees kClose, closes the socket and
// erases the client. The return value decides whether OnSendResult adds an error line.
bool TransmitHelper::OnSendError(CTxClientSocket& client)
{
    client.state = transmit_helper_detail::kClose;
    const CString what = "Send to '" + GetClientDisplayName(client, true) + "'";
    CString line;
    bool closedByPeer = false;
    {
        // The socket is examined under its mutex, which is released before the line is logged. A
        // client without a socket passes null on and counts as not closed by the peer.
        std::lock_guard socketGuard(client.socketMutex);
        const CVYKSocket* socket = client.socket.get();
        closedByPeer = socket != nullptr && socket->IsClosedByPeer();
        line = FormatSocketFailure(what, socket);
    }
    Log(line);
    return closedByPeer;
}
