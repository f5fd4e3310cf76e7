#pragma once
// Result records of the acquisition program's computations, as they lie in
// its result buffer and as the display keeps them, and the lookup of one
// computation's result for one node.
//
// Every record is a fixed little-endian byte array, read and written field by
// field; bytes this system does not name are carried unchanged.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class CNamedIpcBuffer;

// The result of one computation for one node.
struct sFiltNodeResult
{
    static constexpr std::size_t kSize = 496;
    static constexpr int kRecordSizeAt = 0; // uint32
    static constexpr int kKindAt = 4;       // int16
    static constexpr int kNodeIdAt = 8;     // int32, key
    static constexpr int kStatusAt = 12;    // int32
    static constexpr int kScale1At = 344;   // double
    static constexpr int kScale2At = 352;   // double
    static constexpr std::int16_t kKind = 258;

    std::array<std::uint8_t, kSize> bytes{};

    std::int32_t NodeId() const;
    void SetNodeId(std::int32_t id);
    std::int32_t Status() const;
    void SetStatus(std::int32_t status);
};
static_assert(sizeof(sFiltNodeResult) == sFiltNodeResult::kSize);

// The display's current computation result: computation id at 16, the node
// result at 24.
struct sTimedFiltNodeResult
{
    static constexpr std::size_t kSize = 552;
    static constexpr int kComputationIdAt = 16;
    static constexpr int kResultAt = 24;

    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(sTimedFiltNodeResult) == sTimedFiltNodeResult::kSize);

// The same with 16 more bytes behind.
struct sTimedFiltNodeResultLong
{
    static constexpr std::size_t kSize = 568;
    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(sTimedFiltNodeResultLong) == sTimedFiltNodeResultLong::kSize);

// Header of a computation's results: computation id at 32.
struct sResultBlockHeader
{
    static constexpr std::size_t kSize = 40;
    static constexpr int kComputationIdAt = 32;
    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(sResultBlockHeader) == sResultBlockHeader::kSize);

// The short header: computation id at 20.
struct sShortResultBlockHeader
{
    static constexpr std::size_t kSize = 24;
    static constexpr int kComputationIdAt = 20;
    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(sShortResultBlockHeader) == sShortResultBlockHeader::kSize);

struct sKind2Record
{
    static constexpr std::size_t kSize = 232;
    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(sKind2Record) == sKind2Record::kSize);

// Two texts of 260 bytes with numbers between and behind.
struct sFileEntry
{
    static constexpr std::size_t kSize = 536;
    static constexpr int kText1At = 0;
    static constexpr int kText2At = 272;
    static constexpr int kTextWidth = 260;
    std::array<std::uint8_t, kSize> bytes{};
};
static_assert(sizeof(sFileEntry) == sFileEntry::kSize);

// Status bits of node results.
inline constexpr std::int32_t kResultStatusNoCheck = 0x1;
inline constexpr std::int32_t kResultStatusNoData = 0x2;
inline constexpr std::int32_t kResultStatusNoRotation = 0x200000;
inline constexpr std::int32_t kResultStatusPredicted = 0x10000000;

// Initialisers; never fail.
void InitResultRecord(sFiltNodeResult& record);
void MarkResultNoData(sFiltNodeResult& record);
void InitTimedResultRecord(sTimedFiltNodeResult& record);
void InitTimedResultRecordLong(sTimedFiltNodeResultLong& record);
void InitResultBlockHeader(sResultBlockHeader& header);
void InitShortResultBlockHeader(sShortResultBlockHeader& header);
void InitKind2Record(sKind2Record& record);
void ResetKind2Record(sKind2Record& record);

// True when both entries hold the same texts and numbers. Never fails.
bool IsSameFileEntry(const sFileEntry& a, const sFileEntry& b);

// Whether a result of that status serves a search in that mode (0 or less:
// any; 1: OK, no check or predicted; 2 and more: also "No rotation").
// Never fails.
bool IsResultStatusAcceptable(int mode, std::int32_t status);

// The result of computation `computationId` for node `nodeId` in a result
// buffer whose lock the caller holds: pairs of blocks from block 1, a header
// record in block k and the node results in block k+1. True when a usable
// result was found; then the header and the result (each when given) are
// copied out. False, outputs untouched, for no buffer, no such result or a
// block that cannot be read. Never throws.
bool FindComputationResult(CNamedIpcBuffer* buffer, int computationId, int nodeId, sResultBlockHeader* headerOut,
                           sFiltNodeResult* resultOut, int mode);
// The same for buffers with 24-byte headers.
bool FindComputationResultShort(CNamedIpcBuffer* buffer, int computationId, int nodeId,
                                sShortResultBlockHeader* headerOut, sFiltNodeResult* resultOut, int mode);

// Texts of status words, joined by the separator; "OK" for 0. Formatted in
// the C locale. Never fail but for std::bad_alloc.
std::string GetComputationStatusText(std::uint32_t flags, int node, float limit, const char* separator);
std::string GetResultStatusText(std::uint32_t flags, const char* separator);
// "OK", "Predicted", "Old", "Invalid", "Reset" or empty.
std::string GetQualityText(std::uint32_t flags);
// "GDOP" ... "RTCM", "N/A" for other types.
const char* GetDopTypeName(int type);

// On a record holding an int32 flag word followed by a float: store the flags
// and the value they select (bit 0x10 the first, else bit 0x20 the second,
// else 0). Never fails.
struct sFlaggedValue
{
    std::int32_t flags = 0;
    float value = 0.0F;
};
void SelectFlaggedValue(sFlaggedValue& record, std::int32_t flags, float first, float second);
