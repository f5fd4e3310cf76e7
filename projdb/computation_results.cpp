/*
 * Builds, compares and searches fixed-layout result records and turns their status words into
 * display text. The initialisers nest: the plain node result is built first, then copied into the
 * timed record, which in turn is copied into the long one. The two public lookups share one
 * template that walks a block buffer through a bounds-checked read and lets the status rule decide
 * whether a match is usable. The functions keep no state between calls; records live with the
 * caller, and the text functions work from flag words alone.
 */
#include "projdb/computation_results.h"

#include "core/vlog.h"
#include "ipc/named_ipc_buffer.h"
#include "projdb/record_bytes.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

namespace computation_results_detail {

namespace rb = Vyk::RecordBytes;

// printf in the C locale, whatever the process's locale is.
template <typename... Args>
std::string FormatInCLocale(const char* format, Args... args)
{
    char text[128] = {};
    locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // uselocale changes the calling thread only, so other threads keep their number format. If
    // newlocale fails, the text is still produced, in whatever locale is current.
    locale_t previous = cLocale != static_cast<locale_t>(nullptr) ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    // snprintf cuts the result at 127 characters and the terminator, so a longer message is
    // shortened, not overrun.
    std::snprintf(text, sizeof text, format, args...);
    // The previous locale goes back before the new one is freed, because freeing a locale that a
    // thread still uses is undefined.
    if (cLocale != static_cast<locale_t>(nullptr)) {
        uselocale(previous);
        freelocale(cLocale);
    }
    return text;
}

// The separator goes in only when text is already there, so a list neither starts nor ends with
// one. A null separator joins the parts directly.
void Append(std::string& text, const char* separator, const char* part)
{
    if (!text.empty() && separator != nullptr)
        text += separator;
    text += part;
}

// Reads one record of a block into `out` (`outSize` bytes): no more than either
// record holds, the rest zero, nothing sized from the buffer's record size.
// False when the block or record is missing or the read fails.
bool ReadRecordCopy(CNamedIpcBuffer& buffer, int block, int record, std::uint8_t* out, std::size_t outSize)
{
    // The test for less than 1 comes first, so a negative block number is never turned into a
    // large unsigned one.
    if (block < 1 || static_cast<std::uint32_t>(block) > buffer.Buffer().GetBlockCount())
        return false;
    return buffer.ReadRecord(block, record, out, static_cast<UINT>(outSize)) != 0;
}

// Header supplies its own size and the offset of its computation id, which lets one search serve
// both header layouts. Both output pointers may be null.
template <typename Header>
bool FindResult(CNamedIpcBuffer* buffer, int computationId, int nodeId, Header* headerOut, sFiltNodeResult* resultOut,
                int mode)
{
    if (buffer == nullptr)
        return false;
    try {
        const std::uint32_t blocks = buffer->Buffer().GetBlockCount();
        // Headers sit in the odd blocks 1, 3, 5 and their results in 2, 4, 6, hence the step of
        // two.
        for (std::uint32_t k = 1; k <= blocks; k += 2) {
            Header header;
            // A failed read ends the whole search; later pairs are not tried.
            if (!ReadRecordCopy(*buffer, static_cast<int>(k), 1, header.bytes.data(), Header::kSize))
                return false;
            if (rb::ReadInt32(header.bytes, Header::kComputationIdAt) != computationId)
                continue;
            const int resultBlock = static_cast<int>(k + 1);
            // With an odd block count the last header has no partner: of 3 blocks, a match in
            // block 3 would need block 4, so the search gives up.
            if (static_cast<std::uint32_t>(resultBlock) > blocks)
                return false;
            const std::uint32_t count = buffer->Buffer().GetRecordCount(k);
            for (std::uint32_t r = 1; r <= count; ++r) {
                sFiltNodeResult result;
                if (!ReadRecordCopy(*buffer, resultBlock, static_cast<int>(r), result.bytes.data(),
                                    sFiltNodeResult::kSize))
                    return false;
                if (result.NodeId() != nodeId)
                    continue;
                // The break leaves only the record loop, so a later pair with the same computation
                // id can still supply the result.
                if (!IsResultStatusAcceptable(mode, result.Status()))
                    break; // the first record of the node decides for its pair
                // Outputs are written only once id, node and status have all passed, which keeps
                // them untouched on every false return.
                if (headerOut != nullptr)
                    *headerOut = header;
                if (resultOut != nullptr)
                    *resultOut = result;
                return true;
            }
        }
    } catch (const std::exception& error) {
        VLog::Print(VLog::Error, "Computation results not read from %s: %s",
                    static_cast<const char*>(buffer->GetName()), error.what());
    }
    return false;
}

} // namespace computation_results_detail

std::int32_t sFiltNodeResult::NodeId() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kNodeIdAt);
}

void sFiltNodeResult::SetNodeId(std::int32_t id)
{
    Vyk::RecordBytes::WriteInt32(bytes, kNodeIdAt, id);
}

std::int32_t sFiltNodeResult::Status() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kStatusAt);
}

void sFiltNodeResult::SetStatus(std::int32_t status)
{
    Vyk::RecordBytes::WriteInt32(bytes, kStatusAt, status);
}

// The record carries its own size and kind. It starts as "No data", which modes 1 and above
// reject, so an unfilled record is not taken for a result; the two scales start at 1.0 instead of
// zero.
void InitResultRecord(sFiltNodeResult& record)
{
    namespace rb = Vyk::RecordBytes;
    record.bytes.fill(0);
    rb::WriteUInt32(record.bytes, sFiltNodeResult::kRecordSizeAt, sFiltNodeResult::kSize);
    rb::WriteInt16(record.bytes, sFiltNodeResult::kKindAt, sFiltNodeResult::kKind);
    record.SetStatus(kResultStatusNoData);
    rb::WriteDouble(record.bytes, sFiltNodeResult::kScale1At, 1.0);
    rb::WriteDouble(record.bytes, sFiltNodeResult::kScale2At, 1.0);
}

// Replaces the whole status word, so a predicted bit set earlier is lost too; the other fields
// keep their old contents.
void MarkResultNoData(sFiltNodeResult& record)
{
    record.SetStatus(kResultStatusNoData);
}

// The node result fills bytes 24 to 519 of the 552. Everything around it, the computation id
// included, stays zero.
void InitTimedResultRecord(sTimedFiltNodeResult& record)
{
    record.bytes.fill(0);
    sFiltNodeResult result;
    InitResultRecord(result);
    std::memcpy(record.bytes.data() + sTimedFiltNodeResult::kResultAt, result.bytes.data(), sFiltNodeResult::kSize);
}

void InitTimedResultRecordLong(sTimedFiltNodeResultLong& record)
{
    record.bytes.fill(0);
    sTimedFiltNodeResult timed;
    InitTimedResultRecord(timed);
    std::memcpy(record.bytes.data(), timed.bytes.data(), sTimedFiltNodeResult::kSize);
}

void InitResultBlockHeader(sResultBlockHeader& header)
{
    header.bytes.fill(0);
}

void InitShortResultBlockHeader(sShortResultBlockHeader& header)
{
    header.bytes.fill(0);
}

void InitKind2Record(sKind2Record& record)
{
    namespace rb = Vyk::RecordBytes;
    record.bytes.fill(0);
    rb::WriteUInt32(record.bytes, 0, sKind2Record::kSize);
    rb::WriteInt16(record.bytes, 4, 2);
    rb::WriteInt32(record.bytes, 32, 2);
    rb::WriteDouble(record.bytes, 48, -1.0);
    rb::WriteInt32(record.bytes, 192, -1);
    rb::WriteInt32(record.bytes, 196, -1);
    rb::WriteInt32(record.bytes, 200, -1);
}

// Restores only three of the fields. Size, kind and the -1 values at 192 to 200 are left alone, so
// the record must have been through InitKind2Record before.
void ResetKind2Record(sKind2Record& record)
{
    namespace rb = Vyk::RecordBytes;
    rb::WriteInt32(record.bytes, 32, 2);
    record.bytes[7] = 0;
    rb::WriteDouble(record.bytes, 48, -1.0);
}

// The numbers at 260 to 271 fill the gap between the texts and the one at 532 ends the record, so
// every field takes part in the comparison.
bool IsSameFileEntry(const sFileEntry& a, const sFileEntry& b)
{
    namespace rb = Vyk::RecordBytes;
    if (rb::ReadText(a.bytes, sFileEntry::kText1At, sFileEntry::kTextWidth) !=
        rb::ReadText(b.bytes, sFileEntry::kText1At, sFileEntry::kTextWidth))
        return false;
    if (rb::ReadInt32(a.bytes, 260) != rb::ReadInt32(b.bytes, 260) ||
        rb::ReadInt32(a.bytes, 264) != rb::ReadInt32(b.bytes, 264) ||
        rb::ReadInt16(a.bytes, 268) != rb::ReadInt16(b.bytes, 268) ||
        rb::ReadInt16(a.bytes, 270) != rb::ReadInt16(b.bytes, 270))
        return false;
    if (rb::ReadText(a.bytes, sFileEntry::kText2At, sFileEntry::kTextWidth) !=
        rb::ReadText(b.bytes, sFileEntry::kText2At, sFileEntry::kTextWidth))
        return false;
    return rb::ReadInt32(a.bytes, 532) == rb::ReadInt32(b.bytes, 532);
}

bool IsResultStatusAcceptable(int mode, std::int32_t status)
{
    if (mode <= 0)
        return true;
    // These are exact matches, not bit tests: 0x1 passes, but 0x3 (no check and no data) does not.
    if (status == 0 || status == kResultStatusNoCheck)
        return true;
    // Here the bit alone is enough, whatever else is set: 0x10000002 passes in mode 1.
    if ((status & kResultStatusPredicted) != 0)
        return true;
    return mode >= 2 && status == kResultStatusNoRotation;
}

// The type of headerOut picks the 40-byte layout, even when the pointer is null.
bool FindComputationResult(CNamedIpcBuffer* buffer, int computationId, int nodeId, sResultBlockHeader* headerOut,
                           sFiltNodeResult* resultOut, int mode)
{
    return computation_results_detail::FindResult(buffer, computationId, nodeId, headerOut, resultOut, mode);
}

bool FindComputationResultShort(CNamedIpcBuffer* buffer, int computationId, int nodeId,
                                sShortResultBlockHeader* headerOut, sFiltNodeResult* resultOut, int mode)
{
    return computation_results_detail::FindResult(buffer, computationId, nodeId, headerOut, resultOut, mode);
}

// Parts appear from the lowest bit up. With ", " as separator, flags 0x11 and node 7 give "No
// degrees of freedom, LSA singular at node 7". Flags with only bits above 0x100 give an empty
// text, not "OK".
std::string GetComputationStatusText(std::uint32_t flags, int node, float limit, const char* separator)
{
    using computation_results_detail::Append;
    if (flags == 0)
        return "OK";
    std::string text;
    if ((flags & 0x1) != 0)
        Append(text, separator, "No degrees of freedom");
    if ((flags & 0x2) != 0)
        Append(text, separator, "No unknowns");
    if ((flags & 0x4) != 0)
        Append(text, separator, "No observations");
    if ((flags & 0x8) != 0)
        Append(text, separator, "No solution");
    if ((flags & 0x10) != 0)
        Append(text, separator,
               computation_results_detail::FormatInCLocale("LSA singular at node %d", node).c_str());
    // Two significant digits: a limit of 0.0123 prints as 0.012, and 0.00005 as 5E-05.
    if ((flags & 0x20) != 0)
        Append(text, separator,
               computation_results_detail::FormatInCLocale("No convergence below %2.2G", static_cast<double>(limit))
                   .c_str());
    if ((flags & 0x40) != 0)
        Append(text, separator, "No reference time");
    if ((flags & 0x80) != 0)
        Append(text, separator, "F-test failure");
    if ((flags & 0x100) != 0)
        Append(text, separator, "Large shift");
    return text;
}

// At most one bracketed word leads, the lowest of the four top bits winning, followed by every
// matching table entry. 0x10000402 with ", " gives "[Predicted], No data, W-test failure".
std::string GetResultStatusText(std::uint32_t flags, const char* separator)
{
    using computation_results_detail::Append;
    if (flags == 0)
        return "OK";
    std::string text;
    if ((flags & 0x10000000U) != 0)
        Append(text, separator, "[Predicted]");
    else if ((flags & 0x20000000U) != 0)
        Append(text, separator, "[Old]");
    else if ((flags & 0x40000000U) != 0)
        Append(text, separator, "[Invalid]");
    else if ((flags & 0x80000000U) != 0)
        Append(text, separator, "[Reset]");
    // Row order is output order and not numeric: 0x100000 to 0x800000 come first, and 0x80000
    // stands between 0x100 and 0x200. Moving a row changes the displayed text. Bits 0x1000000 to
    // 0x8000000 have no entry.
    static constexpr std::pair<std::uint32_t, const char*> kBits[] = {
        {0x100000, "Old data"},    {0x200000, "No rotation"},   {0x400000, "No WLRM"},
        {0x800000, "Outside WLRM"}, {0x1, "No check"},          {0x2, "No data"},
        {0x4, "Disabled"},         {0x8, "Standby"},            {0x10, "Stale"},
        {0x20, "Blocked"},         {0x40, "Unlinked"},          {0x80, "Unknown node"},
        {0x100, "Bad data"},       {0x80000, "Disconnected"},   {0x200, "Snooped"},
        {0x400, "W-test failure"}, {0x800, "F-test failure"},   {0x1000, "No range"},
        {0x2000, "No correction"}, {0x4000, "Wrong IODE"},      {0x8000, "No ephemeris"},
        {0x10000, "Bad ephemeris"}, {0x20000, "Unhealthy"},     {0x40000, "Below mask"},
    };
    for (const auto& [bit, part] : kBits)
        if ((flags & bit) != 0)
            Append(text, separator, part);
    return text;
}

// Looks at the top four bits only, with the same precedence as GetResultStatusText. A word with
// just lower bits, such as 0x2, gives an empty text.
std::string GetQualityText(std::uint32_t flags)
{
    if (flags == 0)
        return "OK";
    if ((flags & 0x10000000U) != 0)
        return "Predicted";
    if ((flags & 0x20000000U) != 0)
        return "Old";
    if ((flags & 0x40000000U) != 0)
        return "Invalid";
    if ((flags & 0x80000000U) != 0)
        return "Reset";
    return "";
}

const char* GetDopTypeName(int type)
{
    static constexpr const char* kNames[] = {"GDOP", "PDOP", "HDOP", "TDOP", "VDOP", "user", "RTCM"};
    // The bound follows the table, so an added name extends the valid range by itself.
    if (type < 0 || type >= static_cast<int>(std::size(kNames)))
        return "N/A";
    return kNames[type];
}

// Bit 0x10 wins over 0x20, and the stored flags keep at most one of the two, matching the value
// chosen. Flags 0x31 with first 1.5 store 0x11 and 1.5; other bits pass through.
void SelectFlaggedValue(sFlaggedValue& record, std::int32_t flags, float first, float second)
{
    record.flags = flags;
    record.value = 0.0F;
    if ((flags & 0x10) != 0) {
        record.flags &= ~0x20;
        record.value = first;
    } else if ((flags & 0x20) != 0) {
        record.flags &= ~0x10;
        record.value = second;
    }
}
