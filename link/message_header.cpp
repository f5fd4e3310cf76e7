/*
 * Translates message headers and block descriptors between structures and little-endian bytes,
 * walks the list of blocks inside a payload, and cuts a byte stream back into messages. Sending
 * code builds a message with MakeMessage, or with the Append functions on a growing vector. On the
 * receiving side, bytes go into MessageReassembler through Append, Next hands out one complete
 * message at a time, and WalkBlockList can then visit the blocks of its payload. The plain Read
 * and Write functions check no sizes, so their callers must provide enough bytes.
 */
#include "link/message_header.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace wire {

// Reads eight 16-bit fields, 16 bytes in all, in the order of SYSTEMTIME, where the day of the
// week precedes the day. The values are not checked for being a real date.
SYSTEMTIME GetSystemTimeLe(const std::uint8_t* bytes)
{
    SYSTEMTIME time{};
    time.wYear = GetUInt16Le(bytes);
    time.wMonth = GetUInt16Le(bytes + 2);
    time.wDayOfWeek = GetUInt16Le(bytes + 4);
    time.wDay = GetUInt16Le(bytes + 6);
    time.wHour = GetUInt16Le(bytes + 8);
    time.wMinute = GetUInt16Le(bytes + 10);
    time.wSecond = GetUInt16Le(bytes + 12);
    time.wMilliseconds = GetUInt16Le(bytes + 14);
    return time;
}

void PutSystemTimeLe(std::uint8_t* bytes, const SYSTEMTIME& time)
{
    PutUInt16Le(bytes, time.wYear);
    PutUInt16Le(bytes + 2, time.wMonth);
    PutUInt16Le(bytes + 4, time.wDayOfWeek);
    PutUInt16Le(bytes + 6, time.wDay);
    PutUInt16Le(bytes + 8, time.wHour);
    PutUInt16Le(bytes + 10, time.wMinute);
    PutUInt16Le(bytes + 12, time.wSecond);
    PutUInt16Le(bytes + 14, time.wMilliseconds);
}

} // namespace wire

// The type is the index into the table, so entries must keep their places, including the unused
// one at 24. Negative types and those from 30 up get the text of entry 0. The returned strings are
// static and must not be freed.
const char* command_name(int type)
{
    static const char* const names[] = {
        "Unknown Data",          // 0
        "Display Settings",      // 1
        "Server Settings",       // 2
        "Raw Data",              // 3
        "Result Data",           // 4
        "General Data",          // 5
        "Alive",                 // 6
        "Stop",                  // 7
        "Start",                 // 8
        "Pause",                 // 9
        "Remote Start",          // 10
        "Remote Pause",          // 11
        "Remote Stop",           // 12
        "Remote Split",          // 13
        "Remote Previous Line",  // 14
        "Remote Next Line",      // 15
        "Remote Reverse Line",   // 16
        "Remote Manual Fix",     // 17
        "Remote Man Over Board", // 18
        "Session Settings",      // 19
        "Session History",       // 20
        "Remote Anchor",         // 21
        "Remote MainLine",       // 22
        "Version Info",          // 23
        "Unknown Data",          // 24: not used
        "Monitor Settings",      // 25
        "Tide Settings",         // 26
        "Swalemoor Results",     // 27
        "Shared Display Files",  // 28
        "Event Settings",        // 29
    };
    if (type < 0 || type >= static_cast<int>(std::size(names)))
        return names[0];
    return names[type];
}

// Takes 16 bytes. The length is passed on as received, even if negative; MessageReassembler is
// where it is checked.
MessageHeader ReadMessageHeader(const std::uint8_t* bytes)
{
    MessageHeader header;
    header.type = wire::GetInt32Le(bytes);
    header.state = wire::GetInt32Le(bytes + 4);
    header.settingsId = wire::GetInt32Le(bytes + 8);
    header.length = wire::GetInt32Le(bytes + 12);
    return header;
}

void WriteMessageHeader(std::uint8_t* bytes, const MessageHeader& header)
{
    wire::PutInt32Le(bytes, header.type);
    wire::PutInt32Le(bytes + 4, header.state);
    wire::PutInt32Le(bytes + 8, header.settingsId);
    wire::PutInt32Le(bytes + 12, header.length);
}

void AppendMessageHeader(std::vector<std::uint8_t>& out, const MessageHeader& header)
{
    // The old size is kept as an offset, and data() is asked for after the resize, because growing
    // may move the vector's storage.
    const std::size_t at = out.size();
    out.resize(at + kMessageHeaderSize);
    WriteMessageHeader(out.data() + at, header);
}

std::vector<std::uint8_t> MakeMessage(std::int32_t type, std::int32_t state, std::int32_t settingsId,
                                      const void* payload, std::size_t size)
{
    // The header carries the length as a signed 32-bit number, so a larger size would turn
    // negative or wrap in the cast below.
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::length_error("MakeMessage: payload too long for the header");
    std::vector<std::uint8_t> message;
    message.reserve(kMessageHeaderSize + size);
    AppendMessageHeader(message, MessageHeader{type, state, settingsId, static_cast<std::int32_t>(size)});
    // With a size of 0 the payload is not touched and may be null; the message is then the header
    // alone.
    if (size != 0)
        message.insert(message.end(), static_cast<const std::uint8_t*>(payload),
                       static_cast<const std::uint8_t*>(payload) + size);
    return message;
}

// Fields are read one by one at fixed offsets, so padding and byte order of the structure do not
// matter: the name at 0, the time at 14, the reserved bytes at 30, then nine 32-bit numbers from
// 32 to the end at 68. The name is copied raw and may lack a terminator.
BlockDescriptor ReadBlockDescriptor(const std::uint8_t* bytes)
{
    BlockDescriptor d;
    std::memcpy(d.bufferName, bytes, sizeof d.bufferName);
    d.blockTime = wire::GetSystemTimeLe(bytes + 14);
    std::memcpy(d.reserved, bytes + 30, sizeof d.reserved);
    d.blockNumber = wire::GetInt32Le(bytes + 32);
    d.blockId = wire::GetInt32Le(bytes + 36);
    d.recordSize = wire::GetInt32Le(bytes + 40);
    d.blockSize = wire::GetInt32Le(bytes + 44);
    d.recordsFilled = wire::GetInt32Le(bytes + 48);
    d.dataLength = wire::GetInt32Le(bytes + 52);
    d.newestRecord = wire::GetInt32Le(bytes + 56);
    d.blockCount = wire::GetInt32Le(bytes + 60);
    d.flags = wire::GetInt32Le(bytes + 64);
    return d;
}

// Mirrors ReadBlockDescriptor offset for offset; a change to one has to be made in the other.
void WriteBlockDescriptor(std::uint8_t* bytes, const BlockDescriptor& d)
{
    std::memcpy(bytes, d.bufferName, sizeof d.bufferName);
    wire::PutSystemTimeLe(bytes + 14, d.blockTime);
    std::memcpy(bytes + 30, d.reserved, sizeof d.reserved);
    wire::PutInt32Le(bytes + 32, d.blockNumber);
    wire::PutInt32Le(bytes + 36, d.blockId);
    wire::PutInt32Le(bytes + 40, d.recordSize);
    wire::PutInt32Le(bytes + 44, d.blockSize);
    wire::PutInt32Le(bytes + 48, d.recordsFilled);
    wire::PutInt32Le(bytes + 52, d.dataLength);
    wire::PutInt32Le(bytes + 56, d.newestRecord);
    wire::PutInt32Le(bytes + 60, d.blockCount);
    wire::PutInt32Le(bytes + 64, d.flags);
}

void AppendBlockDescriptor(std::vector<std::uint8_t>& out, const BlockDescriptor& descriptor)
{
    const std::size_t at = out.size();
    out.resize(at + kBlockDescriptorSize);
    WriteBlockDescriptor(out.data() + at, descriptor);
}

void SetBufferName(BlockDescriptor& descriptor, const char* name)
{
    // Clearing the whole field first ends the name with a zero and keeps old bytes from being
    // sent. A name that is too long is cut to leave room for that zero, and null gives an empty
    // name.
    std::memset(descriptor.bufferName, 0, sizeof descriptor.bufferName);
    if (name == nullptr)
        return;
    const std::size_t length = ::strnlen(name, sizeof descriptor.bufferName - 1);
    std::memcpy(descriptor.bufferName, name, length);
}

std::string ReadDescriptorBufferName(const std::uint8_t* descriptorBytes)
{
    const auto* text = reinterpret_cast<const char*>(descriptorBytes);
    return std::string(text, ::strnlen(text, 32));
}

// Either sign is enough: a block id of 0 or an empty buffer name.
bool IsBlockListEnd(const BlockDescriptor& descriptor)
{
    return descriptor.blockId == 0 || descriptor.bufferName[0] == '\0';
}

// Expects descriptor and data in turn until the payload is used up, calling visit for each block.
// With 10 bytes announced but 6 left, visit gets those 6 with truncated set, and the walk then
// ends as malformed. Entries point into the payload, so they must not outlive it.
BlockListWalk WalkBlockList(const std::uint8_t* payload, std::size_t size,
                            const std::function<bool(const BlockListEntry&)>& visit, bool stopAtListEnd)
{
    BlockListWalk walk;
    std::size_t position = 0;
    while (position < size) {
        if (size - position < kBlockDescriptorSize) {
            walk.malformed = true;
            break;
        }
        BlockListEntry entry;
        entry.descriptorBytes = payload + position;
        entry.descriptor = ReadBlockDescriptor(entry.descriptorBytes);
        position += kBlockDescriptorSize;
        // Without stopAtListEnd such a descriptor is handled as an ordinary block, and its data
        // length is followed.
        if (stopAtListEnd && IsBlockListEnd(entry.descriptor)) {
            walk.endMarker = true;
            break;
        }
        // Must come before the cast: a negative length would become a huge unsigned one and be
        // taken for a truncated block.
        if (entry.descriptor.dataLength < 0) {
            walk.malformed = true;
            break;
        }
        const std::size_t announced = static_cast<std::size_t>(entry.descriptor.dataLength);
        const std::size_t left = size - position;
        entry.data = payload + position;
        entry.dataSize = std::min(announced, left);
        entry.truncated = announced > left;
        position += entry.dataSize;
        // Counted before the visit, so a block at which the visitor stops is included.
        ++walk.blocks;
        // The visitor's answer is looked at before truncation, so a walk stopped on a cut block
        // reports stopped and not malformed.
        if (!visit(entry)) {
            walk.stopped = true;
            break;
        }
        if (entry.truncated) {
            walk.malformed = true;
            break;
        }
    }
    return walk;
}

// A negative limit is raised to 0, which lets through only messages without a payload.
MessageReassembler::MessageReassembler(std::int32_t maxLength) : m_maxLength(std::max<std::int32_t>(maxLength, 0)) {}

void MessageReassembler::Append(const void* data, std::size_t size)
{
    if (m_failed || size == 0)
        return;
    // Drop what was handed out before growing, so the buffer stays the size
    // of the unread bytes.
    if (m_start != 0 && (m_start == m_buffer.size() || m_start >= m_buffer.size() / 2)) {
        // Erasing waits until at least half the buffer has been handed out, so no more bytes are
        // moved than dropped. With 100 bytes and 60 handed out, 40 move; with 40 handed out,
        // nothing moves yet.
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_buffer.insert(m_buffer.end(), bytes, bytes + size);
}

// Call it repeatedly after an Append, until it stops returning Message, since one Append may
// complete several. The header and payload are written only when Message is returned.
MessageReassembler::Result MessageReassembler::Next(MessageHeader& header, std::vector<std::uint8_t>& payload)
{
    if (m_failed)
        return Result::Error;
    const std::size_t available = m_buffer.size() - m_start;
    if (available < kMessageHeaderSize)
        return Result::NeedMore;
    const MessageHeader next = ReadMessageHeader(m_buffer.data() + m_start);
    if (next.length < 0 || next.length > m_maxLength) {
        // A wrong length leaves no way to tell where the next header starts, so the failure lasts
        // until Reset.
        m_failed = true;
        return Result::Error;
    }
    const std::size_t whole = kMessageHeaderSize + static_cast<std::size_t>(next.length);
    if (available < whole)
        return Result::NeedMore;
    header = next;
    const auto first = m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start + kMessageHeaderSize);
    payload.assign(first, first + next.length);
    // Moves the read position only; the bytes are removed when everything has been read, or by a
    // later Append.
    m_start += whole;
    if (m_start == m_buffer.size()) {
        m_buffer.clear();
        m_start = 0;
    }
    return Result::Message;
}

// Tells how many bytes to fetch for the next step, first the header, then the rest. With 10 bytes
// held the answer is 6; with 30 held and a length of 100 it is 116 - 30 = 86. Zero means that Next
// has an answer ready, either a message or an error.
std::size_t MessageReassembler::MissingBytes() const
{
    if (m_failed)
        return 0;
    const std::size_t available = m_buffer.size() - m_start;
    if (available < kMessageHeaderSize)
        return kMessageHeaderSize - available;
    const MessageHeader next = ReadMessageHeader(m_buffer.data() + m_start);
    // The failure is not recorded here, as the method is const; the following Next finds the same
    // length and reports it.
    if (next.length < 0 || next.length > m_maxLength)
        return 0;
    const std::size_t whole = kMessageHeaderSize + static_cast<std::size_t>(next.length);
    return available < whole ? whole - available : 0;
}

// Drops unread bytes along with the failure, so the next byte appended must be the start of a
// header. The length limit stays.
void MessageReassembler::Reset()
{
    m_buffer.clear();
    m_start = 0;
    m_failed = false;
}
