#pragma once
// Helpers shared by the steps of the header-record upgrade: walking the
// entries of one id, text and byte copies between layouts, the eventless mark.
#include "projdb/header_list.h"
#include "projdb/record_bytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace header_upgrade_support {

namespace rb = Vyk::RecordBytes;

inline rb::Bytes BytesOf(const sHdrEntry& entry)
{
    return {entry.pData, entry.pData == nullptr ? 0u : static_cast<std::size_t>(std::max(entry.Size, 0))};
}

// The entries of recId that hold record bytes, in list order. Never fails
// but for std::bad_alloc.
inline std::vector<sHdrEntry*> EntriesOf(const CHdrList& list, int recId)
{
    std::vector<sHdrEntry*> entries;
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (entry->RecId == recId && entry->pData != nullptr && entry->Size > 0)
            entries.push_back(entry);
    }
    return entries;
}

// Every entry of recId, those without bytes too, in list order.
inline std::vector<sHdrEntry*> AllEntriesOf(const CHdrList& list, int recId)
{
    std::vector<sHdrEntry*> entries;
    POSITION position = nullptr;
    for (sHdrEntry* entry = list.GetFirstEntry(position); entry != nullptr; entry = list.GetNextEntry(position)) {
        if (entry->RecId == recId)
            entries.push_back(entry);
    }
    return entries;
}

// Copies of the record bytes of recId's entries (entries without bytes are
// left out).
inline std::vector<std::vector<std::uint8_t>> CopiesOf(const CHdrList& list, int recId)
{
    std::vector<std::vector<std::uint8_t>> copies;
    for (const sHdrEntry* entry : EntriesOf(list, recId))
        copies.emplace_back(entry->pData, entry->pData + entry->Size);
    return copies;
}

inline void RemoveAllOf(CHdrList& list, int recId)
{
    while (list.RemoveRecord(recId, 1)) {
    }
}

inline bool AnyHasEvents(const std::vector<sHdrEntry*>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const sHdrEntry* e) { return e->EventOffset != -1; });
}

// A new zero-filled record appended to the list.
inline rb::Bytes AddNew(CHdrList& list, int recId, int size, int eventOffset)
{
    return {list.AddRecord(recId, size, nullptr, eventOffset), static_cast<std::size_t>(size)};
}

// text[width] at `at` <- the old text from `from` up to its zero, at most
// `most` characters, always terminated within its field.
inline void CopyText(rb::Bytes to, std::int64_t at, std::int64_t width, rb::ConstBytes from, std::int64_t offset,
                     std::size_t most)
{
    std::string text = rb::ReadText(from, offset, rb::kToRecordEnd);
    if (text.size() > most)
        text.resize(most);
    rb::WriteText(to, at, width, text);
}

// `count` bytes; what lies outside the old record copies as zeros.
inline void CopyBytes(rb::Bytes to, std::int64_t at, rb::ConstBytes from, std::int64_t offset, std::int64_t count)
{
    if (count <= 0)
        return;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count));
    rb::ReadBytes(from, offset, buffer.data(), count);
    rb::WriteBytes(to, at, buffer.data(), count);
}

inline void CopyInt32(rb::Bytes to, std::int64_t at, rb::ConstBytes from, std::int64_t offset)
{
    rb::WriteInt32(to, at, rb::ReadInt32(from, offset));
}

inline void CopyFloat(rb::Bytes to, std::int64_t at, rb::ConstBytes from, std::int64_t offset)
{
    rb::WriteFloat(to, at, rb::ReadFloat(from, offset));
}

inline void CopyDouble(rb::Bytes to, std::int64_t at, rb::ConstBytes from, std::int64_t offset)
{
    rb::WriteDouble(to, at, rb::ReadDouble(from, offset));
}

// When none of the converted entries had events: every entry of recId with
// bytes and without events gets `value` in its int32 at 0.
inline void MarkEventless(CHdrList& list, int recId, bool convertedHadEvents, int value)
{
    if (convertedHadEvents)
        return;
    for (sHdrEntry* entry : EntriesOf(list, recId)) {
        if (entry->EventOffset == -1)
            rb::WriteInt32(BytesOf(*entry), 0, value);
    }
}

inline int ClampCount(int count, int most)
{
    return std::clamp(count, 0, most);
}

} // namespace header_upgrade_support
