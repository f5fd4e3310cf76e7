/*
 * Carries the event settings between processes: a writer lays out a header block and four blocks
 * per entry and fills them, and a reader checks the same layout and rebuilds the settings from it.
 * Write opens the set on first use, adds missing groups through LayOut and then fills them in
 * WriteEntries, under one lock. Read opens without owning, takes the lock and lets ReadEntries
 * collect into a local copy. Block numbers count from 1 in the handle's calls and in EntryBlock,
 * but from 0 in the buffer's own calls and in ReadCheckedBlock, hence the many differences of one.
 */
#include "ipc/suite/event_settings_buffer.h"

#include "core/vlog.h"
#include "ipc/ipc_block_objects.h"
#include "ipc/suite/checked_block.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

constexpr std::uint32_t kHeaderSize = sizeof(sEventingHeader);
constexpr std::uint32_t kEntryNumberSize = sizeof(std::int32_t);
constexpr int kBlocksPerEntry = 4;

// Takes the index from 0 and holds for indexes from 1 up, as index 0 is the header: 1 to 4 give
// ids 36, 105, 106 and 107, and 5 gives (5 - 1) % 4 = 0, so 36 again.
constexpr int EntryBlockId(std::uint32_t index)
{
    constexpr int kIds[kBlocksPerEntry] = {
        EventSettingsBuffer::kEntryNumberBlockId, EventSettingsBuffer::kFireDefsBlockId,
        EventSettingsBuffer::kClassesBlockId, EventSettingsBuffer::kTemplatesBlockId};
    return kIds[(index - 1) % kBlocksPerEntry];
}

// Block number (from 1) of the first block of entry k.
int EntryBlock(std::size_t entry)
{
    // Entry 0 starts at block 2, right after the header, and entry 1 at block 6.
    return 2 + kBlocksPerEntry * static_cast<int>(entry);
}

// Whether the blocks present are a header and whole entry groups.
bool IsOurLayout(const Vyk::MultiIPCBuffer& buffer)
{
    const std::uint32_t count = buffer.GetBlockCount();
    // An empty set passes, so LayOut can fill it without truncating; ReadEntries has to refuse it
    // separately.
    if (count == 0)
        return true;
    // After the header, whole groups of four must follow: 9 blocks are two groups, 8 blocks fail
    // because 7 % 4 is 3.
    if (buffer.GetBlockId(0) != EventSettingsBuffer::kHeaderBlockId ||
        buffer.GetRecordSize(0) != kHeaderSize || buffer.GetBlockSize(0) < kHeaderSize ||
        (count - 1) % kBlocksPerEntry != 0)
        return false;
    for (std::uint32_t i = 1; i < count; ++i) {
        if (buffer.GetBlockId(i) != EntryBlockId(i))
            return false;
        if (EntryBlockId(i) == EventSettingsBuffer::kEntryNumberBlockId &&
            (buffer.GetRecordSize(i) != kEntryNumberSize || buffer.GetBlockSize(i) < kEntryNumberSize))
            return false;
    }
    return true;
}

std::size_t EntryGroups(const Vyk::MultiIPCBuffer& buffer)
{
    const std::uint32_t count = buffer.GetBlockCount();
    return count == 0 ? 0 : (count - 1) / kBlocksPerEntry;
}

// Under the exclusive lock: a header block and at least `entries` groups,
// keeping what is laid out already. May throw the buffer's errors.
void LayOut(Vyk::MultiIPCBuffer& buffer, std::size_t entries)
{
    // A layout that fails either check is dropped whole and built anew, since groups can only be
    // appended to a matching header and order. IsBlockLayoutInside goes first because IsOurLayout
    // walks the descriptors the block count names.
    if (!IsBlockLayoutInside(buffer) || !IsOurLayout(buffer))
        buffer.TruncateBlocks(0);
    if (buffer.GetBlockCount() == 0)
        buffer.AddBlock(EventSettingsBuffer::kHeaderBlockId, kHeaderSize, kHeaderSize);
    // Starts after the groups already there, so two groups and three entries add one group.
    // Surplus groups stay; the reader goes by the header's entry count.
    for (std::size_t k = EntryGroups(buffer); k < entries; ++k) {
        buffer.AddBlock(EventSettingsBuffer::kEntryNumberBlockId, kEntryNumberSize, kEntryNumberSize);
        for (const int id : {EventSettingsBuffer::kFireDefsBlockId, EventSettingsBuffer::kClassesBlockId,
                             EventSettingsBuffer::kTemplatesBlockId})
            buffer.AddBlock(id, EventSettingsBuffer::kCollectionBlockSize,
                            EventSettingsBuffer::kCollectionBlockSize);
    }
}

bool StoreCollection(const CObject& collection, CNamedIpcBuffer& handle, int block)
{
    try {
        // Storing reads the object only; Serialize is not const for loading's sake.
        return StoreObjectInIpcBlock(const_cast<CObject&>(collection), handle, block,
                                     EventSettingsBuffer::kCollectionBlockSize);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Event settings block %d not written: %s", block, e.what());
        return false;
    }
}

} // namespace

bool EventSettingsBuffer::Open(const CEventingWrapperVector& settings)
{
    if (m_opened)
        return true;
    try {
        m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, 1);
        const CHeldBufferLock lock(*m_buffer);
        if (!lock)
            return false;
        LayOut(m_buffer->Buffer(), settings.m_entries.size());
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Event settings buffer '%s' not laid out: %s", m_name.GetString(), e.what());
        return false;
    }
    m_opened = true;
    return true;
}

void EventSettingsBuffer::Write(const CEventingWrapperVector& settings)
{
    if (!m_opened && !Open(settings))
        return;
    // Open has released its own lock by now, so the lock is taken afresh and the layout checked
    // again under it.
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return;
    try {
        // Settings with more entries than block groups get the missing groups.
        LayOut(m_buffer->Buffer(), settings.m_entries.size());
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Event settings buffer '%s' not laid out: %s", m_name.GetString(), e.what());
        return;
    }
    if (!WriteEntries(settings))
        VLog::Print(VLog::Warning, "Event settings buffer '%s' written in part", m_name.GetString());
}

bool EventSettingsBuffer::WriteEntries(const CEventingWrapperVector& settings)
{
    Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
    bool complete = m_buffer->WriteRecord(1, 1, &settings.m_header) != 0;
    buffer.SetRecordCount(0, 1);
    for (std::size_t k = 0; k < settings.m_entries.size(); ++k) {
        const sEventingWrapper& entry = settings.m_entries[k];
        const int block = EntryBlock(k);
        // &= keeps going after a failed block, so the later blocks are still written and only the
        // result turns false.
        complete &= m_buffer->WriteRecord(block, 1, &entry.number2) != 0;
        const CObject* collections[] = {&entry.fireDefs, &entry.classes, &entry.templates};
        for (int i = 0; i < 3; ++i) {
            complete &= StoreCollection(*collections[i], *m_buffer, block + 1 + i);
            // SetRecordCount counts blocks from 0: block + i there is the same block as block + 1
            // + i in the call before.
            buffer.SetRecordCount(static_cast<std::uint32_t>(block + i), 1);
        }
    }
    return complete;
}

void EventSettingsBuffer::Close()
{
    m_buffer.reset();
    m_opened = false;
}

bool EventSettingsBuffer::OpenReader()
{
    if (m_opened)
        return true;
    try {
        m_buffer = std::make_unique<CNamedIpcBuffer>(m_name, 0);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Event settings buffer '%s' not opened: %s", m_name.GetString(), e.what());
        return false;
    }
    m_opened = true;
    return true;
}

bool EventSettingsBuffer::Read(CEventingWrapperVector& settings)
{
    if (!m_opened && !OpenReader())
        return false;
    const CHeldBufferLock lock(*m_buffer);
    if (!lock)
        return false;
    try {
        return ReadEntries(settings);
    } catch (const std::exception& e) {
        VLog::Print(VLog::Error, "Event settings buffer '%s' not read: %s", m_name.GetString(), e.what());
        return false;
    }
}

// Under the shared lock. Every block is checked against the mapped segment
// before its bytes are used, as the set may come from another program.
bool EventSettingsBuffer::ReadEntries(CEventingWrapperVector& settings)
{
    const Vyk::MultiIPCBuffer& buffer = m_buffer->Buffer();
    if (!IsBlockLayoutInside(buffer) || buffer.GetBlockCount() == 0 || !IsOurLayout(buffer))
        return false;
    sCheckedBlock header;
    if (!ReadCheckedBlock(buffer, 0, header) || header.size < kHeaderSize)
        return false;

    CEventingWrapperVector read;
    std::memcpy(&read.m_header, header.data, kHeaderSize);
    // A negative count is taken as no entries, which also keeps the cast from making a huge size.
    const std::size_t entries = read.m_header.entryCount > 0 ? static_cast<std::size_t>(read.m_header.entryCount) : 0;
    // The block count is bounded by the segment, so the entries are too.
    if (entries > EntryGroups(buffer))
        return false;
    read.m_entries.resize(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        sEventingWrapper& entry = read.m_entries[k];
        const int block = EntryBlock(k);
        sCheckedBlock number;
        // ReadCheckedBlock tells only that the bytes lie inside the segment; whether there are
        // enough for the copy is tested here.
        if (!ReadCheckedBlock(buffer, static_cast<std::uint32_t>(block - 1), number) || number.size < kEntryNumberSize)
            return false;
        std::memcpy(&entry.number2, number.data, kEntryNumberSize);
        if (!LoadCollection(entry.fireDefs, block + 1) || !LoadCollection(entry.classes, block + 2) ||
            !LoadCollection(entry.templates, block + 3))
            return false;
    }
    // Assigned only after the last block has loaded, so an early return leaves the caller's
    // settings as they were.
    settings = read;
    return true;
}

// An archive block is loaded only once it is known to lie inside the segment.
bool EventSettingsBuffer::LoadCollection(CObject& collection, int block)
{
    sCheckedBlock checked;
    if (!ReadCheckedBlock(m_buffer->Buffer(), static_cast<std::uint32_t>(block - 1), checked))
        return false;
    return LoadObjectFromIpcBlock(collection, *m_buffer, block);
}
