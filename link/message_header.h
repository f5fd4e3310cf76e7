#pragma once
// The link's wire format, one definition for Tallyvane and Brimlode (and for
// their Windows peers): a message is a 16-byte header immediately followed by
// exactly `length` payload bytes; the next header follows the last payload
// byte. Every integer is little-endian two's complement and is read and
// written through the byte functions below, never by copying a structure, so
// the bytes do not depend on this host.
#include "platform/win/win_types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- little-endian byte functions ---------------------------------------

namespace wire {

inline std::uint16_t GetUInt16Le(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

inline std::int32_t GetInt32Le(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(std::uint32_t{bytes[0]} | (std::uint32_t{bytes[1]} << 8) |
                                     (std::uint32_t{bytes[2]} << 16) | (std::uint32_t{bytes[3]} << 24));
}

inline void PutUInt16Le(std::uint8_t* bytes, std::uint16_t value)
{
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void PutInt32Le(std::uint8_t* bytes, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    bytes[0] = static_cast<std::uint8_t>(bits);
    bytes[1] = static_cast<std::uint8_t>(bits >> 8);
    bytes[2] = static_cast<std::uint8_t>(bits >> 16);
    bytes[3] = static_cast<std::uint8_t>(bits >> 24);
}

// A SYSTEMTIME as its eight little-endian uint16 fields (16 bytes).
SYSTEMTIME GetSystemTimeLe(const std::uint8_t* bytes);
void PutSystemTimeLe(std::uint8_t* bytes, const SYSTEMTIME& time);

} // namespace wire

// --- message types ------------------------------------------------------

enum MessageType : std::int32_t {
    cmdDisplaySettings = 1,
    cmdServerSettings = 2,
    cmdRawData = 3,
    cmdResultData = 4,
    cmdGeneralData = 5,
    cmdAlive = 6,
    cmdStopRecording = 7,
    cmdStartRecording = 8,
    cmdPauseRecording = 9,
    cmdRemoteStart = 10,
    cmdRemotePause = 11,
    cmdRemoteStop = 12,
    cmdRemoteSplit = 13,
    cmdRemotePreviousLine = 14,
    cmdRemoteNextLine = 15,
    cmdRemoteReverseLine = 16,
    cmdRemoteManualFix = 17,
    cmdRemoteManOverBoard = 18,
    cmdSessionSettings = 19,
    cmdSessionHistory = 20,
    cmdRemoteAnchor = 21,
    cmdRemoteMainLine = 22,
    cmdVersionInfo = 23,
    // 24 is not used.
    cmdMonitorSettings = 25,
    cmdTideSettings = 26,
    cmdSwalemoorResults = 27,
    cmdSharedDisplayFiles = 28,
    cmdEventSettings = 29,
};

// The name both programs print for a message type; "Unknown Data" outside 1
// to 23 and 25 to 29. Never fails.
const char* command_name(int type);

// Bits of the Server Settings flag word.
inline constexpr std::int32_t kServerAllowsRemoteControl = 1;
inline constexpr std::int32_t kServerAllowsTimeSync = 2;
inline constexpr std::int32_t kServerSharesUncPaths = 4;

// --- header -------------------------------------------------------------

struct MessageHeader
{
    std::int32_t type = 0;
    std::int32_t state = 0;      // 0 stopped, 1 recording, 2 paused (server only)
    std::int32_t settingsId = 0; // the server's settings identifier (server only)
    std::int32_t length = 0;     // payload bytes that follow
};
static_assert(sizeof(MessageHeader) == 16);

inline constexpr std::size_t kMessageHeaderSize = 16;

// Reads 16 bytes. Never fails.
MessageHeader ReadMessageHeader(const std::uint8_t* bytes);
// Writes 16 bytes. Never fails.
void WriteMessageHeader(std::uint8_t* bytes, const MessageHeader& header);
// Appends the 16 header bytes. Throws std::bad_alloc only.
void AppendMessageHeader(std::vector<std::uint8_t>& out, const MessageHeader& header);
// One whole message: the header (its length set to size) and the payload.
// Throws std::length_error when size does not fit an int32.
std::vector<std::uint8_t> MakeMessage(std::int32_t type, std::int32_t state, std::int32_t settingsId,
                                      const void* payload = nullptr, std::size_t size = 0);

// --- block descriptor ---------------------------------------------------

// The 68 bytes in front of every block of a block list (types 1, 3, 4, 5).
// The layout is pinned by the packed structure; the block time lies at the
// unaligned offset 14, so read members by value, never by reference.
#pragma pack(push, 1)
struct BlockDescriptor
{
    char bufferName[14] = {};     // at most 13 characters and a NUL
    SYSTEMTIME blockTime = {};    // all zero when invalid or not in this message
    std::uint8_t reserved[2] = {};
    std::int32_t blockNumber = 0; // 1-based position in the buffer
    std::int32_t blockId = 0;     // 0 ends a data message's list
    std::int32_t recordSize = 0;
    std::int32_t blockSize = 0;
    std::int32_t recordsFilled = 0; // 0 when the data is not in this message
    std::int32_t dataLength = 0;    // data bytes that follow the descriptor
    std::int32_t newestRecord = 0;  // newest record of a ring block
    std::int32_t blockCount = 0;    // blocks of the server's buffer
    std::int32_t flags = 0;         // bit 0: ring block
};
#pragma pack(pop)
static_assert(sizeof(BlockDescriptor) == 68);
static_assert(offsetof(BlockDescriptor, blockTime) == 14);
static_assert(offsetof(BlockDescriptor, reserved) == 30);
static_assert(offsetof(BlockDescriptor, blockNumber) == 32);
static_assert(offsetof(BlockDescriptor, blockId) == 36);
static_assert(offsetof(BlockDescriptor, recordSize) == 40);
static_assert(offsetof(BlockDescriptor, blockSize) == 44);
static_assert(offsetof(BlockDescriptor, recordsFilled) == 48);
static_assert(offsetof(BlockDescriptor, dataLength) == 52);
static_assert(offsetof(BlockDescriptor, newestRecord) == 56);
static_assert(offsetof(BlockDescriptor, blockCount) == 60);
static_assert(offsetof(BlockDescriptor, flags) == 64);

inline constexpr std::size_t kBlockDescriptorSize = 68;
inline constexpr std::int32_t kBlockFlagRing = 1;

// Reads 68 bytes. Never fails.
BlockDescriptor ReadBlockDescriptor(const std::uint8_t* bytes);
// Writes 68 bytes. Never fails.
void WriteBlockDescriptor(std::uint8_t* bytes, const BlockDescriptor& descriptor);
// Appends the 68 descriptor bytes. Throws std::bad_alloc only.
void AppendBlockDescriptor(std::vector<std::uint8_t>& out, const BlockDescriptor& descriptor);

// Stores at most the first 13 characters of name and a NUL, zeroing the rest.
// Never fails.
void SetBufferName(BlockDescriptor& descriptor, const char* name);
// The buffer name as the controller reads it: NUL-terminated inside the first
// 32 descriptor bytes (a name of 32 bytes without NUL is taken whole). Never fails.
std::string ReadDescriptorBufferName(const std::uint8_t* descriptorBytes);
// True for a descriptor that ends a data message's list (block id 0 or an
// empty buffer name). Never fails.
bool IsBlockListEnd(const BlockDescriptor& descriptor);

// --- block-list walk ----------------------------------------------------

// One block of a block list, as far as the payload holds it.
struct BlockListEntry
{
    BlockDescriptor descriptor;
    const std::uint8_t* descriptorBytes = nullptr; // the 68 bytes in the payload
    const std::uint8_t* data = nullptr;            // the block's data in the payload
    std::size_t dataSize = 0;                      // bytes present: at most descriptor.dataLength
    bool truncated = false; // the descriptor announces more data than the payload holds
};

struct BlockListWalk
{
    std::size_t blocks = 0;   // entries handed to the visitor
    bool malformed = false;   // a descriptor cut short, a negative data length, or data past the end
    bool endMarker = false;   // stopped at a list end (stopAtListEnd)
    bool stopped = false;     // the visitor asked to stop
};

// Visits every descriptor and its data in payload order and never reads past
// size. A descriptor whose data runs past the payload's end is visited with
// the bytes present (truncated) and ends the walk as malformed; fewer than 68
// bytes left, or a negative data length, end it as malformed without a visit.
// With stopAtListEnd a list-end descriptor ends the walk without a visit. The
// visitor returns false to stop. Never fails (the visitor's exceptions pass).
BlockListWalk WalkBlockList(const std::uint8_t* payload, std::size_t size,
                            const std::function<bool(const BlockListEntry&)>& visit, bool stopAtListEnd = true);

// --- reassembler --------------------------------------------------------

// Turns a byte stream into messages: collects what arrives, however TCP has
// merged or split it, and hands out every complete message by its header's
// length, in order, keeping the rest. A negative length, or one above the cap
// its owner sets, makes the stream unusable: the reassembler fails until
// Reset, since no later header can be found again.
class MessageReassembler
{
public:
    enum class Result { Message, NeedMore, Error };

    // maxLength: the largest payload accepted (at least 0).
    explicit MessageReassembler(std::int32_t maxLength);

    // Adds received bytes; ignored once failed. Throws std::bad_alloc only;
    // the buffer never holds more than the bytes added.
    void Append(const void* data, std::size_t size);

    // Takes the next complete message out: Message fills header and payload;
    // NeedMore leaves both alone; Error when the next header's length is
    // negative or above the cap (then every later call gives Error).
    Result Next(MessageHeader& header, std::vector<std::uint8_t>& payload);

    // Bytes still needed to complete the next message (the rest of its header
    // first, then of its payload); 0 when one is complete, when failed, or
    // when the next header is to be refused. Never fails.
    std::size_t MissingBytes() const;
    std::size_t BufferedBytes() const { return m_buffer.size() - m_start; }
    bool Failed() const { return m_failed; }
    std::int32_t MaxLength() const { return m_maxLength; }

    // Drops everything and clears the failure. Never fails.
    void Reset();

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0; // first byte not yet handed out
    std::int32_t m_maxLength;
    bool m_failed = false;
};
