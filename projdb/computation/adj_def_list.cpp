/*
 * Keeps a project's computation definitions in an owning pointer list and looks them up, loads,
 * saves, numbers and edits them. A definition has settings and observation entries; the entries
 * point at records of the observation and node lists that callers pass in but are stored with ids,
 * so replacing those lists calls for a pass that looks the records up again. Level and priority
 * decide which definition is preferred, and the search for results considers level 0. LoadRecords
 * ends with NormalisePriorities and then UpgradeUnits, and m_version tells both what is still to
 * be done.
 */
#include "projdb/computation/adj_def_list.h"

#include "core/program_messages.h"
#include "core/string_utils.h"
#include "core/vlog.h"
#include "ipc/named_ipc_buffer.h"
#include "platform/win/codepage.h"
#include "projdb/definition_list.h"
#include "projdb/definition_texts.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>

namespace adj_def_list_detail {

namespace rb = Vyk::RecordBytes;

// Sizes of older records: settings before version 2 and entries before version 3.
// LoadFromIpcBuffer also passes them to DefinitionRecordsFitBlock for the blocks it is about to
// read.
constexpr std::size_t kOldSettingsSize = 168;
constexpr std::size_t kOldEntrySize = 48;

// A stored priority's magnitude; the most negative one counts as the largest.
std::int32_t AbsPriority(std::int32_t priority)
{
    // The most negative value has no positive counterpart in 32 bits, so std::abs would overflow
    // on it.
    return priority == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max()
                                                                 : std::abs(priority);
}

// The next priority after `highest`, kept inside the stored range; a damaged
// list whose priorities reach its end is renumbered afterwards.
std::int32_t NextPriority(std::int32_t& highest)
{
    // The argument is updated as well, so calls in a row hand out consecutive numbers: from 4 come
    // 5, then 6. At the top of the range the same number is returned again, which
    // NormalisePriorities watches for.
    if (highest < std::numeric_limits<std::int32_t>::max())
        ++highest;
    return highest;
}

// Relies on the id being the first 4 bytes of the record. A null record gives 0, which the lookups
// of this list treat as no id.
std::int32_t RecordId(const std::uint8_t* record)
{
    return record == nullptr ? 0 : rb::ReadInt32({record, 4}, 0);
}

// Reads one record of a block into `out` (`size` bytes): no more than either
// record holds, the rest zero, nothing sized from the buffer's record size.
// False when the block or record is missing or the read fails.
bool ReadBufferRecord(CNamedIpcBuffer& buffer, int block, int record, std::uint8_t* out, std::size_t size)
{
    // Block numbers start at 1. Testing for less than 1 first keeps a negative number from
    // becoming a huge unsigned one.
    if (block < 1 || static_cast<std::uint32_t>(block) > buffer.Buffer().GetBlockCount())
        return false;
    return buffer.ReadRecord(block, record, out, static_cast<UINT>(size)) != 0;
}

// Reads exactly `size` bytes when that many are left before `end`.
bool ReadExactly(CFile& file, ULONGLONG end, void* target, std::size_t size)
{
    // Both values are unsigned, so the position is compared first; otherwise end - position would
    // wrap to a huge number once the file is past the end.
    const ULONGLONG position = file.GetPosition();
    if (position > end || end - position < size)
        return false;
    return file.Read(target, static_cast<UINT>(size)) == size;
}

// Sets up an entry with its pointers but default bytes; LoadRecords then fills the bytes from the
// stored version. The node ids come from the observation record, not from the stored entry, which
// is why SaveRecords can write zeros for them. An id of 0 or less means no node.
std::unique_ptr<sAdjObsEntry> EntryForObservation(std::uint8_t* observation, CNodeDefList* nodes)
{
    auto entry = std::make_unique<sAdjObsEntry>();
    InitAdjObsEntry(*entry);
    entry->observation = observation;
    if (nodes != nullptr) {
        const rb::ConstBytes o{observation, ObsDefLayout::kSize};
        const std::int32_t from = rb::ReadInt32(o, ObsDefLayout::kFromNodeId);
        const std::int32_t to = rb::ReadInt32(o, ObsDefLayout::kToNodeId);
        entry->fromNode = from > 0 ? nodes->FindNode(from) : nullptr;
        entry->toNode = to > 0 ? nodes->FindNode(to) : nullptr;
    }
    return entry;
}

// An entry of a version-3 record set (80 bytes, older layout).
void FillFromVersion3(sAdjObsEntry& entry, const std::uint8_t* stored, int observationType)
{
    const rb::ConstBytes s{stored, sAdjObsEntry::kSize};
    entry.SetState(rb::ReadInt32(s, 0));
    // Separate fields of the old record become single bits: the integers at 4, 20 and 12 give 0x1,
    // 0x2 and 0x4, the bytes at 56 and 68 give 0x10 and 0x20. A record with nonzero values at 4
    // and 12 alone ends up with 0x5.
    std::uint32_t flags = 0;
    flags |= rb::ReadInt32(s, 4) != 0 ? 0x1 : 0;
    flags |= rb::ReadInt32(s, 20) != 0 ? 0x2 : 0;
    flags |= rb::ReadInt32(s, 12) != 0 ? 0x4 : 0;
    flags |= stored[56] != 0 ? 0x10 : 0;
    flags |= stored[68] != 0 ? 0x20 : 0;
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kFlags, flags);
    // Copied as raw 32-bit patterns, so the values stay exact to the last bit.
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kWeight1, rb::ReadUInt32(s, 8));
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kWeight2, rb::ReadUInt32(s, 16));
    entry.SetMode(rb::ReadUInt32(s, 24));
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kAPriori, rb::ReadUInt32(s, 28));
    // A stored 0 means that no time-out was set, so the default for the observation's type takes
    // its place. That is why the caller has to pass the type.
    const float timeOut = rb::ReadFloat(s, 52);
    entry.SetTimeOut(timeOut == 0.0F ? static_cast<float>(GetDefaultObservationTimeout(observationType)) : timeOut);
    entry.SetTimeOut2(0.0F);
    rb::WriteInt32(entry.bytes, sAdjObsEntry::kLength2, rb::ReadInt32(s, 64));
    rb::WriteInt32(entry.bytes, 60, rb::ReadInt32(s, 72));
    rb::WriteInt32(entry.bytes, 64, rb::ReadInt32(s, 76));
}

// An entry of versions 0 to 2 (48 bytes).
void FillFromVersion0(sAdjObsEntry& entry, const std::uint8_t* stored)
{
    const rb::ConstBytes s{stored, kOldEntrySize};
    entry.SetState(rb::ReadInt32(s, 0));
    // The same three integers as in version 3 give the low bits; 0x10 and 0x20 stay clear here.
    std::uint32_t flags = 0;
    flags |= rb::ReadInt32(s, 4) != 0 ? 0x1 : 0;
    flags |= rb::ReadInt32(s, 20) != 0 ? 0x2 : 0;
    flags |= rb::ReadInt32(s, 12) != 0 ? 0x4 : 0;
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kFlags, flags);
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kWeight1, rb::ReadUInt32(s, 8));
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kWeight2, rb::ReadUInt32(s, 16));
    // The mode is not read from these records; they all get the same one.
    entry.SetMode(0x20);
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kAPriori, rb::ReadUInt32(s, 32));
    // The time-out is a whole number here, at offset 24, where version 3 has a float at 52, so it
    // is converted and not copied. A 0 stays 0 and is not replaced by a default.
    entry.SetTimeOut(static_cast<float>(rb::ReadUInt32(s, 24)));
    entry.SetTimeOut2(0.0F);
}

// The unsigned comparison handles both signs at once. A negative level becomes a huge number and
// fails against a limit such as 2, while a maxLevel of -1 becomes the largest number and lets all
// levels through.
bool LevelWithin(std::int32_t level, int maxLevel)
{
    return static_cast<std::uint32_t>(level) <= static_cast<std::uint32_t>(maxLevel);
}

} // namespace adj_def_list_detail

bool IsWithinLevel(const CAdjustDef& definition, int maxLevel)
{
    return adj_def_list_detail::LevelWithin(definition.Settings().Level(), maxLevel);
}

// ------------------------------------------------------------ life

CAdjDefList::CAdjDefList() : CObList(10) {}

// CObList does not delete the objects its pointers refer to, so the definitions have to be deleted
// here.
CAdjDefList::~CAdjDefList()
{
    DeleteAll();
}

// The visitor returns false to end the walk and true to go on. It gets a changeable definition
// although the method is const, because the list holds pointers and constness stops at them.
template <typename Visit>
void CAdjDefList::ForEach(Visit visit) const
{
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        auto* definition = static_cast<CAdjustDef*>(GetNext(position));
        if (!visit(*definition))
            return;
    }
}

void CAdjDefList::DeleteAll()
{
    while (!IsEmpty())
        delete static_cast<CAdjustDef*>(RemoveHead());
    // An emptied list counts as version 0, so whoever fills it has to set the version afterwards,
    // as Copy and both load methods do.
    m_version = 0;
}

void CAdjDefList::Copy(const CAdjDefList& other)
{
    // Without this test, copying a list onto itself would delete the definitions before they are
    // read.
    if (&other == this)
        return;
    DeleteAll();
    // Has to come after DeleteAll, which resets the version to 0.
    m_version = other.m_version;
    other.ForEach([&](CAdjustDef& definition) {
        auto copy = std::make_unique<CAdjustDef>();
        *copy = definition;
        AddTail(copy.release());
        return true;
    });
}

// Compares the lengths, then the definitions pair by pair in list order, and returns the first
// difference. Lists with the same definitions in another order therefore differ; the version is
// not compared.
int CAdjDefList::Compare(const CAdjDefList& other) const
{
    const int difference = static_cast<int>(GetCount() - other.GetCount());
    if (difference != 0)
        return difference;
    POSITION mine = GetHeadPosition();
    POSITION theirs = other.GetHeadPosition();
    while (mine != nullptr && theirs != nullptr) {
        const auto* a = static_cast<const CAdjustDef*>(GetNext(mine));
        const auto* b = static_cast<const CAdjustDef*>(other.GetNext(theirs));
        if (const int c = a->Compare(*b); c != 0)
            return c;
    }
    return 0;
}

// ------------------------------------------------------------ lookups

CAdjustDef* CAdjDefList::FindById(int id) const
{
    CAdjustDef* found = nullptr;
    // Ids of 0 or less are not looked up, even if a definition carries one. With duplicate ids the
    // first definition in list order wins.
    if (id > 0)
        ForEach([&](CAdjustDef& definition) {
            if (definition.GetId() == id)
                found = &definition;
            return found == nullptr;
        });
    return found;
}

POSITION CAdjDefList::FindPositionById(int id) const
{
    if (id <= 0)
        return nullptr;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        // GetNext moves the position on, so the one that belongs to the tested definition is kept
        // beforehand.
        const POSITION current = position;
        if (static_cast<const CAdjustDef*>(GetNext(position))->GetId() == id)
            return current;
    }
    return nullptr;
}

int CAdjDefList::IndexOf(int id) const
{
    // Two results have to be told apart: an id of 0 or less gives 0, which is also the index of
    // the first definition, while a positive id that is not in the list gives -1.
    if (id <= 0)
        return 0;
    int index = 0;
    int found = -1;
    ForEach([&](CAdjustDef& definition) {
        if (definition.GetId() == id)
            found = index;
        ++index;
        return found < 0;
    });
    return found;
}

CAdjustDef* CAdjDefList::GetAt(int index) const
{
    // FindIndex returns a null position for an index outside the list, and GetAt must not be given
    // one. The index is reached by walking from the head, so the cost grows with it.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return static_cast<CAdjustDef*>(CObList::GetAt(FindIndex(index)));
}

CString CAdjDefList::GetNameById(int id) const
{
    const CAdjustDef* definition = FindById(id);
    return definition == nullptr ? CString() : CString(definition->Settings().Name().c_str());
}

// Compares magnitudes, because definitions outside level 0 are numbered with negative priorities:
// a stored -3 is found as 3 when maxLevel admits its level. The argument itself must not be
// negative. The first match in list order is returned.
CAdjustDef* CAdjDefList::FindByPriority(int priority, int maxLevel) const
{
    CAdjustDef* found = nullptr;
    ForEach([&](CAdjustDef& definition) {
        if (IsWithinLevel(definition, maxLevel) &&
            adj_def_list_detail::AbsPriority(definition.Settings().Priority()) == priority)
            found = &definition;
        return found == nullptr;
    });
    return found;
}

CString CAdjDefList::GetNameByPriority(int priority, int maxLevel) const
{
    const CAdjustDef* definition = FindByPriority(priority, maxLevel);
    return definition == nullptr ? CString() : CString(definition->Settings().Name().c_str());
}

// Gives -1 when nothing matches, which FindAdjustDefById would take as a request to search by
// priority.
int CAdjDefList::GetIdByPriority(int priority, int maxLevel) const
{
    const CAdjustDef* definition = FindByPriority(priority, maxLevel);
    return definition == nullptr ? -1 : definition->GetId();
}

int CAdjDefList::GetMaxPriority(int maxLevel) const
{
    // Starting at -1 keeps an empty selection apart from one whose largest priority is 0.
    // NormalisePriorities depends on that difference.
    int largest = -1;
    ForEach([&](CAdjustDef& definition) {
        if (IsWithinLevel(definition, maxLevel))
            largest = std::max(largest, adj_def_list_detail::AbsPriority(definition.Settings().Priority()));
        return true;
    });
    return largest;
}

int CAdjDefList::CountUpToLevel(int maxLevel) const
{
    int count = 0;
    ForEach([&](CAdjustDef& definition) {
        count += IsWithinLevel(definition, maxLevel) ? 1 : 0;
        return true;
    });
    return count;
}

// Returns the smallest positive id not in use, so gaps left by deleted definitions are filled:
// with 1, 2 and 4 taken it gives 3. Nothing is reserved, and a second call before the id is used
// returns the same number.
int CAdjDefList::NextFreeId() const
{
    int id = 1;
    while (FindById(id) != nullptr)
        ++id;
    return id;
}

sAdjObsEntry* CAdjDefList::FindEntryInAny(int observationId, int state) const
{
    sAdjObsEntry* found = nullptr;
    ForEach([&](CAdjustDef& definition) {
        if (definition.GetEntryCount() == 0)
            return true;
        sAdjObsEntry* entry = definition.FindEntryById(observationId);
        // A negative state accepts whatever state the entry has. An entry in another state does
        // not end the search, as a later definition may hold the same observation in the state
        // asked for.
        if (entry != nullptr && (state < 0 || entry->State() == state))
            found = entry;
        return found == nullptr;
    });
    return found;
}

sAdjObsEntry* CAdjDefList::FindEntryInDefinition(int observationId, int definitionId) const
{
    // An id of 0 or less selects the definition with priority 0 on level 0, not the whole priority
    // list.
    const CAdjustDef* definition = definitionId > 0 ? FindById(definitionId) : FindByPriority(0, 0);
    return definition == nullptr ? nullptr : definition->FindEntryById(observationId);
}

// ------------------------------------------------------------ result searches

CAdjustDef* CAdjDefList::FindAdjustDef(CNamedIpcBuffer* results, int key, sResultBlockHeader* headerOut,
                                       sFiltNodeResult* resultOut, int mode) const
{
    // By priority, the first in list order of each; walking the priorities
    // themselves would take a damaged list's 2^31 of them.
    std::vector<std::pair<std::int32_t, CAdjustDef*>> enabled;
    // Collects level 0 and no other, so definitions on other levels are not considered, even when
    // they alone have a result for the key.
    ForEach([&](CAdjustDef& definition) {
        if (definition.Settings().Level() == 0)
            enabled.emplace_back(adj_def_list_detail::AbsPriority(definition.Settings().Priority()), &definition);
        return true;
    });
    // The stable sort keeps list order among equal priorities, so the first of a group is the one
    // FindByPriority would return.
    std::stable_sort(enabled.begin(), enabled.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        // Of definitions that share a priority just the first is tried: with priorities 0, 1, 1, 2
        // the third is passed over even when the second had no result.
        if (i > 0 && enabled[i].first == enabled[i - 1].first)
            continue;
        CAdjustDef* candidate = enabled[i].second;
        if (FindComputationResult(results, candidate->GetId(), key, headerOut, resultOut, mode))
            return candidate;
    }
    return nullptr;
}

// The id selects the kind of search: -1 goes through the priority list until a result is found, 0
// tries the definition with priority 0 alone, and a positive id tries that definition on any
// level. Other negative values find nothing. The definition is returned only together with a
// result.
CAdjustDef* CAdjDefList::FindAdjustDefById(CNamedIpcBuffer* results, int definitionId, int key,
                                           sResultBlockHeader* headerOut, sFiltNodeResult* resultOut, int mode) const
{
    if (definitionId == -1)
        return FindAdjustDef(results, key, headerOut, resultOut, mode);
    CAdjustDef* definition = nullptr;
    if (definitionId == 0)
        definition = FindByPriority(0, 0);
    else if (definitionId > 0)
        definition = FindById(definitionId);
    if (definition != nullptr &&
        FindComputationResult(results, definition->GetId(), key, headerOut, resultOut, mode))
        return definition;
    return nullptr;
}

CAdjustDef* CAdjDefList::FindAdjustDefFromIds(CNamedIpcBuffer* results, const int* ids, int count, int key,
                                              sResultBlockHeader* headerOut, sFiltNodeResult* resultOut,
                                              int mode) const
{
    if (ids == nullptr)
        return nullptr;
    // The order of the ids is the order of preference. Ids of 0 or less and ids not in the list
    // are passed over without ending the search.
    for (int i = 0; i < count; ++i) {
        CAdjustDef* definition = ids[i] > 0 ? FindById(ids[i]) : nullptr;
        if (definition != nullptr &&
            FindComputationResult(results, definition->GetId(), key, headerOut, resultOut, mode))
            return definition;
    }
    return nullptr;
}

bool CAdjDefList::FindAdjustDefResult(CNamedIpcBuffer* results, int key, sFiltNodeResult& resultOut, int mode) const
{
    // Prepared before the search, so a caller that ignores the return value still gets a zeroed
    // record marked as having no data.
    resultOut.bytes.fill(0);
    resultOut.SetStatus(kResultStatusNoData);
    return FindAdjustDef(results, key, nullptr, &resultOut, mode) != nullptr;
}

// ------------------------------------------------------------ settings buffer

bool CAdjDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int firstBlock, CObsDefList* observations,
                                    CNodeDefList* nodes)
{
    namespace rb = Vyk::RecordBytes;
    using adj_def_list_detail::ReadBufferRecord;
    const int blocks = static_cast<int>(buffer.Buffer().GetBlockCount());
    // A buffer without blocks from firstBlock on is not an error; the list and its version stay as
    // they are.
    if (firstBlock < 1 || blocks < firstBlock)
        return true;
    // Blocks come in pairs, settings followed by entries, and a last block without a partner is
    // ignored: with firstBlock 1 and 7 blocks there are 3 pairs and block 7 is not read.
    const int pairs = (blocks - firstBlock + 1) / 2;
    for (int pair = 0; pair < pairs; ++pair) {
        const int block = firstBlock + 2 * pair;
        auto definition = std::make_unique<CAdjustDef>();
        sAdjustSettings settings;
        if (!DefinitionRecordsFitBlock(buffer, block, adj_def_list_detail::kOldSettingsSize,
                                       "computation definition not read"))
            continue;
        if (!ReadBufferRecord(buffer, block, 1, settings.bytes.data(), sAdjustSettings::kSize)) {
            Vyk::AddProgramMessage(FormatString("[E] Computation definition of block %d of %s not readable", block,
                                                win::AnsiToUtf8(buffer.GetName().GetString()).c_str()));
            // One bad pair is left out and the next one is tried, so the list may end up with
            // fewer definitions than the buffer has pairs while the result is still true.
            continue;
        }
        definition->Settings() = settings; // as stored, not normalised
        if (observations != nullptr &&
            DefinitionRecordsFitBlock(buffer, block + 1, adj_def_list_detail::kOldEntrySize,
                                      "observation entries of the computation definition not read")) {
            // Record counts are indexed from 0 while blocks are numbered from 1, so the index
            // block belongs to block + 1, the entries.
            const std::uint32_t count = buffer.Buffer().GetRecordCount(static_cast<std::uint32_t>(block));
            for (std::uint32_t record = 1; record <= count; ++record) {
                std::uint8_t stored[sAdjObsEntry::kSize];
                if (!ReadBufferRecord(buffer, block + 1, static_cast<int>(record), stored, sizeof stored))
                    break;
                const rb::ConstBytes s{stored, sizeof stored};
                // In the buffer the reference field holds the observation's id. An entry whose
                // observation is not in the list is dropped, since it would have nothing to point
                // at.
                std::uint8_t* observation = observations->FindObservation(rb::ReadInt32(s, sAdjObsEntry::kObservationRef));
                if (observation == nullptr)
                    continue;
                auto entry = std::make_unique<sAdjObsEntry>();
                InitAdjObsEntry(*entry);
                std::memcpy(entry->bytes.data(), stored, sizeof stored);
                entry->observation = observation;
                if (nodes != nullptr) {
                    const std::int32_t from = rb::ReadInt32(s, sAdjObsEntry::kFromNodeRef);
                    const std::int32_t to = rb::ReadInt32(s, sAdjObsEntry::kToNodeRef);
                    entry->fromNode = from > 0 ? nodes->FindNode(from) : nullptr;
                    entry->toNode = to > 0 ? nodes->FindNode(to) : nullptr;
                }
                // The definition takes over the entry only when AddEntry returns true. Otherwise
                // the unique_ptr keeps it and deletes it at the end of the step.
                if (definition->AddEntry(entry.get()))
                    entry.release();
            }
        }
        AddTail(definition.release());
    }
    // Buffer records are taken to be in the current layout, so unlike LoadRecords this path
    // neither renumbers priorities nor rescales lengths.
    m_version = kVersion;
    return true;
}

bool CAdjDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer)
{
    bool ok = true;
    ForEach([&](CAdjustDef& definition) {
        const int settingsIds[] = {kSettingsBlockId};
        const UINT settingsSizes[] = {sAdjustSettings::kSize};
        // Adds one settings block and one entries block per definition, in the order that
        // LoadFromIpcBuffer pairs them. AddBlocks returns the block number counted from 1; 0 or
        // less is a failure.
        const int settingsBlock = buffer.AddBlocks(1, settingsIds, settingsSizes, settingsSizes);
        if (settingsBlock <= 0 || buffer.WriteRecord(settingsBlock, 1, definition.Settings().bytes.data()) == 0) {
            ok = false;
            return false;
        }
        buffer.Buffer().SetRecordCount(static_cast<std::uint32_t>(settingsBlock - 1), 1);
        const int count = definition.GetEntryCount();
        const int entryIds[] = {kEntriesBlockId};
        // A block needs room for one record even when there is no entry.
        const UINT entrySizes[] = {static_cast<UINT>(sAdjObsEntry::kSize * static_cast<std::size_t>(std::max(count, 1)))};
        const UINT entryRecordSizes[] = {sAdjObsEntry::kSize};
        const int entryBlock = buffer.AddBlocks(1, entryIds, entrySizes, entryRecordSizes);
        if (entryBlock <= 0) {
            ok = false;
            return false;
        }
        int written = 0;
        for (int i = 0; i < count; ++i) {
            // Pointers mean nothing to another reader of the buffer, so the entry goes out with
            // ids in its reference fields.
            const auto stored = EntryBytesWithIds(*definition.GetEntryAt(i));
            if (buffer.WriteRecord(entryBlock, written + 1, stored.data()) == 0) {
                ok = false;
                break;
            }
            ++written;
        }
        // Set after a failed write as well, so the count covers the records that were written and
        // no more. The index is again one less than the block number.
        buffer.Buffer().SetRecordCount(static_cast<std::uint32_t>(entryBlock - 1), static_cast<std::uint32_t>(written));
        // False ends the walk over the definitions. Blocks added before the failure stay in the
        // buffer.
        return ok;
    });
    if (!ok)
        VLog::Print(VLog::Error, "Computation definitions not written to %s", static_cast<const char*>(buffer.GetName()));
    return ok;
}

// ------------------------------------------------------------ block file

bool CAdjDefList::LoadRecords(CFile& file, CNodeDefList* nodes, CObsDefList* observations, bool withVersion)
{
    namespace rb = Vyk::RecordBytes;
    using adj_def_list_detail::ReadExactly;
    // The length is taken once and bounds all reads below, so damaged counts run into a failed
    // read instead of sizing anything.
    const ULONGLONG end = file.GetLength();
    int version = 0;
    if (withVersion) {
        std::uint8_t byte = 0;
        if (!ReadExactly(file, end, &byte, 1))
            return false;
        version = byte;
    }
    // Set before the records are read, because NormalisePriorities and UpgradeUnits at the end
    // decide by the version of the file. Without a version byte it is 0.
    m_version = version;
    std::uint8_t countBytes[4] = {};
    if (!ReadExactly(file, end, countBytes, sizeof countBytes))
        return false;
    const std::int32_t count = rb::ReadInt32(countBytes, 0);
    bool whole = true;
    // A negative count runs no step and still counts as whole. After the first short read nothing
    // more is read.
    for (std::int32_t d = 0; d < count && whole; ++d) {
        auto definition = std::make_unique<CAdjustDef>();
        sAdjustSettings settings;
        InitAdjustSettings(settings);
        if (version >= 2) {
            whole = ReadExactly(file, end, settings.bytes.data(), sAdjustSettings::kSize);
        } else {
            // Settings of versions 0 and 1 are shorter; the bytes behind them keep what
            // InitAdjustSettings put there. Level 1 with a negative priority marks the definition
            // as not yet numbered, which NormalisePriorities resolves below.
            whole = ReadExactly(file, end, settings.bytes.data(), adj_def_list_detail::kOldSettingsSize);
            settings.SetContentFlags(0);
            settings.SetPriority(-1);
            settings.SetLevel(1);
        }
        NormaliseSettings(settings);
        definition->Settings() = settings;
        if (whole && version == 0) {
            // Version 0 has 148 more bytes between the settings and the entry count. They are read
            // and dropped to reach the count.
            std::uint8_t skipped[4 + 144];
            whole = ReadExactly(file, end, skipped, sizeof skipped);
        }
        std::uint8_t entryCountBytes[4] = {};
        whole = whole && ReadExactly(file, end, entryCountBytes, sizeof entryCountBytes);
        const std::int32_t entries = whole ? rb::ReadInt32(entryCountBytes, 0) : 0;
        const std::size_t entrySize = version >= 3 ? sAdjObsEntry::kSize : adj_def_list_detail::kOldEntrySize;
        for (std::int32_t e = 0; e < entries && whole; ++e) {
            std::uint8_t stored[sAdjObsEntry::kSize] = {};
            whole = ReadExactly(file, end, stored, entrySize);
            // Entries are read even when there is no observation list to resolve them, because the
            // next definition starts right behind them.
            if (!whole || observations == nullptr)
                continue;
            // The 48-byte entry holds the observation id at 36; the 80-byte entry of version 3 and
            // later has it in the reference field.
            const int idAt = version >= 3 ? sAdjObsEntry::kObservationRef : 36;
            std::uint8_t* observation = observations->FindObservation(rb::ReadInt32({stored, entrySize}, idAt));
            if (observation == nullptr)
                continue;
            auto entry = adj_def_list_detail::EntryForObservation(observation, nodes);
            // From version 4 on the stored bytes are taken as they are. The older two layouts are
            // translated field by field.
            if (version >= 4) {
                std::memcpy(entry->bytes.data(), stored, sAdjObsEntry::kSize);
            } else if (version == 3) {
                adj_def_list_detail::FillFromVersion3(
                    *entry, stored, rb::ReadInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kType));
            } else {
                adj_def_list_detail::FillFromVersion0(*entry, stored);
            }
            if (definition->AddEntry(entry.get()))
                entry.release();
        }
        // A definition cut off in the middle is dropped, while those read before it stay in the
        // list. The caller sees the difference in the return value.
        if (whole)
            AddTail(definition.release());
    }
    // The order matters: UpgradeUnits sets m_version to kVersion, while NormalisePriorities has to
    // see the version of the file to know whether the numbering can be kept.
    NormalisePriorities();
    UpgradeUnits(observations);
    return whole;
}

// Writes the version byte, the number of definitions, and per definition its settings, the number
// of entries and the entries. This is the layout LoadRecords reads when withVersion is true;
// without it the version byte would be taken as part of the count.
void CAdjDefList::SaveRecords(CFile& file) const
{
    namespace rb = Vyk::RecordBytes;
    const std::uint8_t version = kVersion;
    file.Write(&version, 1);
    std::uint8_t count[4];
    rb::WriteInt32(count, 0, static_cast<std::int32_t>(GetCount()));
    file.Write(count, sizeof count);
    ForEach([&](CAdjustDef& definition) {
        file.Write(definition.Settings().bytes.data(), sAdjustSettings::kSize);
        std::uint8_t entries[4];
        rb::WriteInt32(entries, 0, definition.GetEntryCount());
        file.Write(entries, sizeof entries);
        for (int i = 0; i < definition.GetEntryCount(); ++i) {
            auto stored = EntryBytesWithIds(*definition.GetEntryAt(i));
            // The node ids are not kept in the entry, since LoadRecords takes them from the
            // observation. Zeros leave one place that can hold them.
            rb::WriteInt32(stored, sAdjObsEntry::kFromNodeRef, 0);
            rb::WriteInt32(stored, sAdjObsEntry::kToNodeRef, 0);
            file.Write(stored.data(), sAdjObsEntry::kSize);
        }
        return true;
    });
}

bool CAdjDefList::ReferencesToIds(const CNodeDefList* nodes, const CObsDefList* observations)
{
    if (nodes == nullptr || observations == nullptr)
        return false;
    ForEach([&](CAdjustDef& definition) {
        for (int i = 0; i < definition.GetEntryCount(); ++i) {
            sAdjObsEntry& entry = *definition.GetEntryAt(i);
            // Puts the ids into the stored bytes and leaves the pointers as they are. Both lists
            // are merely tested for null; the ids come from the records the entries point at,
            // which must therefore still exist.
            entry.bytes = EntryBytesWithIds(entry);
        }
        return true;
    });
    return true;
}

void CAdjDefList::ResolveReferences(CNodeDefList* nodes, CObsDefList* observations)
{
    namespace rb = Vyk::RecordBytes;
    if (observations == nullptr)
        return;
    ForEach([&](CAdjustDef& definition) {
        // Goes from the last entry to the first, because deleting entry i shifts just the entries
        // behind it, and those are done already.
        for (int i = definition.GetEntryCount() - 1; i >= 0; --i) {
            sAdjObsEntry& entry = *definition.GetEntryAt(i);
            // The ids are read from the entry's own bytes, so they must be up to date, for example
            // after ReferencesToIds. The old pointers are not followed here, so the records they
            // refer to may be gone.
            entry.observation = observations->FindObservation(rb::ReadInt32(entry.bytes, sAdjObsEntry::kObservationRef));
            const std::int32_t from = rb::ReadInt32(entry.bytes, sAdjObsEntry::kFromNodeRef);
            const std::int32_t to = rb::ReadInt32(entry.bytes, sAdjObsEntry::kToNodeRef);
            entry.fromNode = nodes != nullptr && from > 0 ? nodes->FindNode(from) : nullptr;
            entry.toNode = nodes != nullptr && to > 0 ? nodes->FindNode(to) : nullptr;
            if (entry.observation == nullptr) {
                entry.fromNode = nullptr;
                entry.toNode = nullptr;
                definition.DeleteEntryAt(definition.Entries().FindIndex(i));
            }
        }
        return true;
    });
}

void CAdjDefList::RebindReferences(CNodeDefList* nodes, CObsDefList* observations)
{
    namespace rb = Vyk::RecordBytes;
    if (observations == nullptr)
        return;
    ForEach([&](CAdjustDef& definition) {
        for (int i = definition.GetEntryCount() - 1; i >= 0; --i) {
            sAdjObsEntry& entry = *definition.GetEntryAt(i);
            // Reads the id through the old pointer when there is one, so the old observation
            // records must still exist during this call. The stored id serves entries without a
            // pointer.
            const std::int32_t id = entry.observation != nullptr ? adj_def_list_detail::RecordId(entry.observation)
                                                                 : entry.StoredObservationId();
            entry.observation = observations->FindObservation(id);
            if (entry.observation == nullptr) {
                definition.DeleteEntryAt(definition.Entries().FindIndex(i));
                continue;
            }
            // The nodes are taken from the observation just found, not from the entry, so an
            // observation whose nodes were changed brings its new ones along.
            const rb::ConstBytes o{entry.observation, ObsDefLayout::kSize};
            const std::int32_t from = rb::ReadInt32(o, ObsDefLayout::kFromNodeId);
            const std::int32_t to = rb::ReadInt32(o, ObsDefLayout::kToNodeId);
            entry.fromNode = nodes != nullptr && from > 0 ? nodes->FindNode(from) : nullptr;
            entry.toNode = nodes != nullptr && to > 0 ? nodes->FindNode(to) : nullptr;
        }
        return true;
    });
}

// ------------------------------------------------------------ whole list

void CAdjDefList::PropagateAllDefinitions()
{
    ForEach([](CAdjustDef& d) {
        d.PropagateAll();
        return true;
    });
}

void CAdjDefList::UpdateContentFlagsAll()
{
    ForEach([](CAdjustDef& d) {
        d.UpdateContentFlags();
        return true;
    });
}

void CAdjDefList::UpdateHeightContentFlagsAll(const CObjDefList* objects, const CNodeDefList* nodes)
{
    ForEach([&](CAdjustDef& d) {
        d.UpdateHeightContentFlags(objects, nodes);
        return true;
    });
}

void CAdjDefList::SyncFilterRecordsAll(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes)
{
    ForEach([&](CAdjustDef& d) {
        d.SyncFilterRecords(filters, objects, nodes);
        return true;
    });
}

void CAdjDefList::SetHeightModeAll(int systemId, int mode)
{
    ForEach([&](CAdjustDef& d) {
        if (d.IsSystemUsed(systemId, -1, true))
            d.SetHeightMode(systemId, mode);
        return true;
    });
}

void CAdjDefList::EnableObjectOffsetsAll(CObjDefList* objects, CObsDefList* observations, CNodeDefList* nodes)
{
    ForEach([&](CAdjustDef& d) {
        d.EnableUsedObjectOffsets(objects, observations, nodes);
        return true;
    });
}

// Makes sure that a list with definitions has one on level 0 and gives the negative priorities of
// levels 1 and 2 fresh numbers. Three definitions from a version 1 file, all on level 1 with -1,
// become level 0 with priority 0, then -1 and -2. The number counts up across the levels; the sign
// stays negative for those outside level 0.
void CAdjDefList::NormalisePriorities()
{
    int highest = GetMaxPriority(0);
    if (highest < 0) {
        // No definition is on level 0, so the first one is moved there with priority 0.
        // FindByPriority(0, 0) has something to return from then on.
        if (IsEmpty())
            return;
        CAdjustDef* first = GetAt(0);
        first->Settings().SetLevel(0);
        first->Settings().SetPriority(0);
        highest = 0;
    } else if (m_version > 4 && static_cast<long long>(highest) + 1 == GetCount()) {
        return;
    }
    bool beyondTheRange = false;
    // Level 1 is numbered before level 2, in list order within a level and regardless of the old
    // values. With a highest priority of 2, level 1 priorities -7 and -1 and a level 2 priority -4
    // become -3, -4 and -5.
    for (const int level : {1, 2})
        ForEach([&](CAdjustDef& d) {
            if (d.Settings().Level() == level && d.Settings().Priority() < 0) {
                // Has to be tested before NextPriority is called: once the highest number is used
                // up, that call returns it again and two definitions would share it.
                beyondTheRange = beyondTheRange || highest == std::numeric_limits<std::int32_t>::max();
                d.Settings().SetPriority(-adj_def_list_detail::NextPriority(highest));
            }
            return true;
        });
    // Priorities that ran out of numbers come from a damaged file: numbered
    // anew without gaps, in their order.
    if (beyondTheRange) {
        std::vector<CAdjustDef*> sorted;
        // The sorted list itself is not needed; the call is made for the numbers it assigns.
        SortByPriority(sorted);
    }
    m_version = std::max(m_version, 5);
}

// Orders the definitions by level, then by priority, and renumbers them without gaps. With level 0
// priorities 3, 0, 0 in list order and one level 1 priority of -1, the third definition comes
// first as 0, the first becomes 1, the second 2 and the last -3. The result is the highest place
// given, here 3, or -1 for an empty list.
int CAdjDefList::SortByPriority(std::vector<CAdjustDef*>& sorted)
{
    const auto slots = static_cast<std::size_t>(GetCount());
    // One slot per definition is enough, because a priority outside the slots is placed behind
    // them. A damaged priority therefore cannot enlarge the list.
    sorted.assign(slots, nullptr);
    std::size_t filled = 0; // sorted[0, filled) is placed and numbered
    for (const int level : {0, 1, 2}) {
        ForEach([&](CAdjustDef& d) {
            if (d.Settings().Level() != level)
                return true;
            const auto slot = static_cast<std::size_t>(adj_def_list_detail::AbsPriority(d.Settings().Priority()));
            // Slots below filled belong to lower levels, whose numbering is finished. A definition
            // that asks for one of them, such as a level 1 priority of -1 after three on level 0,
            // goes to the back.
            if (slot >= filled && slot < slots) {
                // A definition displaced from its slot is placed behind, like
                // any other that cannot take its slot.
                if (sorted[slot] != nullptr)
                    sorted.push_back(sorted[slot]);
                sorted[slot] = &d;
            } else {
                sorted.push_back(&d);
            }
            return true;
        });
        // Keeps the finished part and appends the rest in slot order, leaving out empty slots. The
        // place reached becomes the priority, which closes the gaps.
        std::vector<CAdjustDef*> placed(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(filled));
        for (std::size_t i = filled; i < sorted.size(); ++i) {
            CAdjustDef* d = sorted[i];
            if (d == nullptr)
                continue;
            const auto number = static_cast<std::int32_t>(placed.size());
            // Outside level 0 the priority must be negative. Zero has no negative, so place 0 is
            // stored as -1.
            if (d->Settings().Level() == 0)
                d->Settings().SetPriority(number);
            else
                d->Settings().SetPriority(number == 0 ? -1 : -number);
            placed.push_back(d);
        }
        filled = placed.size();
        // Filled up with empty slots again, because the next level addresses its definitions by
        // slot.
        placed.resize(slots, nullptr);
        sorted = std::move(placed);
    }
    // Cuts off slots that stayed empty, which happens when a definition has a level other than 0,
    // 1 or 2 and was not placed.
    sorted.resize(filled);
    return static_cast<int>(filled) - 1;
}

// Moves definitions without a valid priority to level 0 when an old filter record refers to an
// object they observe. The numbers continue behind the highest on level 0, in the list order of
// the definitions and not in the order of the records. What remains negative is numbered by
// NormalisePriorities.
void CAdjDefList::AssignPrioritiesFromOldFilters(const std::vector<const std::uint8_t*>& oldRecords,
                                                 CObsDefList* observations, CNodeDefList* nodes)
{
    namespace rb = Vyk::RecordBytes;
    int highest = GetMaxPriority(0);
    ForEach([&](CAdjustDef& d) {
        if (d.Settings().Priority() >= 0)
            return true;
        for (const std::uint8_t* record : oldRecords) {
            // A -1 at offset 248 rules the record out; offset 8 holds the object id. The first
            // record that fits settles the definition, so it gets one number however many records
            // match.
            if (record == nullptr || rb::ReadInt32({record, 256}, 248) == -1 ||
                !d.IsObjectObserved(rb::ReadInt32({record, 256}, 8), nodes))
                continue;
            d.Settings().SetPriority(adj_def_list_detail::NextPriority(highest));
            d.Settings().SetLevel(0);
            break;
        }
        return true;
    });
    // Marked as an old version on purpose: above 4, NormalisePriorities could return early, and
    // above 5, UpgradeUnits would do nothing.
    m_version = 1;
    NormalisePriorities();
    UpgradeUnits(observations);
}

int CAdjDefList::UpgradeUnits(const CObsDefList* observations)
{
    // Without observations the version is left alone, so a later call that has them can still do
    // the scaling.
    if (observations == nullptr || m_version > 5)
        return 0;
    int scaled = 0;
    ForEach([&](CAdjustDef& d) {
        scaled += d.ScaleLengthValues(observations);
        return true;
    });
    // The version is the sole record that the lengths have been scaled. Leaving it unchanged would
    // let the next call scale the same values again.
    m_version = kVersion;
    return scaled;
}

// Looks at the first old record with 0 at offset 248 and no further. Among the definitions that
// observe its object, the one with the lowest priority that is not negative is chosen: of 4, -1
// and 2 it is the one with 2. On false, value may still hold what the record gave.
bool CAdjDefList::FindDefaultForOldFilters(const std::vector<const std::uint8_t*>& oldRecords,
                                           const CNodeDefList* nodes, int& definitionId, int& value) const
{
    namespace rb = Vyk::RecordBytes;
    definitionId = -1;
    value = -1;
    for (const std::uint8_t* record : oldRecords) {
        if (record == nullptr || rb::ReadInt32({record, 256}, 248) != 0)
            continue;
        value = rb::ReadInt32({record, 256}, 252);
        const int objectId = rb::ReadInt32({record, 256}, 8);
        int best = -1;
        ForEach([&](CAdjustDef& d) {
            const int priority = d.Settings().Priority();
            // The strict comparison keeps the first definition in list order when priorities are
            // equal.
            if (priority >= 0 && d.IsObjectObserved(objectId, nodes) && (best < 0 || priority < best)) {
                best = priority;
                definitionId = d.GetId();
            }
            return true;
        });
        break;
    }
    return definitionId != -1 && value != -1;
}

bool CAdjDefList::AddFixedNodesDefinition(const CNodeDefList* nodes, CObsDefList* observations)
{
    namespace rb = Vyk::RecordBytes;
    if (nodes == nullptr || observations == nullptr)
        return false;
    // Built apart from the list and added once it has entries. With no fixed node it is deleted on
    // return, and the result is true all the same.
    auto definition = std::make_unique<CAdjustDef>(-1, "[Fixed Nodes]");
    for (POSITION position = nodes->GetHeadPosition(); position != nullptr;) {
        std::uint8_t* node = nodes->GetNextRecord(position);
        if (rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kType) != NodeDefLayout::kTypeFixed)
            continue;
        const std::int32_t id = rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kId);
        std::uint8_t* observation = observations->AppendNewRecord();
        // The new observation takes the node's id as its own id and as its from node, so
        // observation and node can be matched by number.
        rb::WriteInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kId, id);
        rb::WriteInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kFromNodeId, id);
        auto entry = std::make_unique<sAdjObsEntry>();
        InitAdjObsEntry(*entry);
        // Clears the entry except for bytes 32 to 43, which keep the values from InitAdjObsEntry.
        std::memset(entry->bytes.data(), 0, 32);
        std::memset(entry->bytes.data() + 44, 0, sAdjObsEntry::kSize - 44);
        entry->observation = observation;
        entry->fromNode = node;
        if (definition->AddEntry(entry.get()))
            entry.release();
    }
    if (definition->GetEntryCount() > 0)
        AddHead(definition.release());
    return true;
}

// ------------------------------------------------------------ controls

int CAdjDefList::FillComputationCombo(Vyk::IListSink& combo, int selectedId, bool withPriorityEntry) const
{
    combo.ResetContent();
    if (withPriorityEntry && !IsEmpty()) {
        // Item data 0 marks this entry. The others carry an address, which is not 0, so a reader
        // can tell them apart. The index comes from AddString because a sorted box may insert the
        // text anywhere.
        const int index = combo.AddString("From Priority List");
        combo.SetItemData(index, 0);
        if (selectedId == 0)
            combo.SetCurSel(index);
    }
    ForEach([&](CAdjustDef& d) {
        const int index = combo.AddString(CString(d.Settings().Name().c_str()));
        // The item data is the address of the definition, so the box has to be filled again after
        // definitions were deleted or reloaded.
        combo.SetItemData(index, reinterpret_cast<std::uintptr_t>(&d));
        if (d.GetId() == selectedId)
            combo.SetCurSel(index);
        return true;
    });
    return combo.GetCount();
}

void CAdjDefList::FillNamesAndIds(CStringArray& names, CDWordArray& ids) const
{
    names.RemoveAll();
    ids.RemoveAll();
    // The two arrays run in parallel, with the priority entry in front. Its id of -1 is the value
    // for which FindAdjustDefById searches by priority; it comes back as -1 when the DWORD is
    // converted to int.
    names.Add("Priority (Computation Setup)");
    ids.Add(static_cast<DWORD>(-1));
    ForEach([&](CAdjustDef& d) {
        names.Add(CString(d.Settings().Name().c_str()));
        ids.Add(static_cast<DWORD>(d.GetId()));
        return true;
    });
}

Vyk::TreeItemHandle CAdjDefList::AddDefinitionToTree(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent,
                                                     const CAdjustDef* definition, int image) const
{
    if (definition == nullptr)
        return Vyk::kNoTreeItem;
    // The item keeps the address of the definition, which must outlive the tree item or be
    // replaced in it.
    return tree.InsertItem(parent, CString(definition->Settings().Name().c_str()), image, image,
                           reinterpret_cast<std::uintptr_t>(definition));
}

void CAdjDefList::AddSystemObservationsToTree(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int systemId,
                                              int imageBase) const
{
    namespace rb = Vyk::RecordBytes;
    // Goes by the entries of the definitions, so an observation used in three definitions appears
    // three times under the parent. One that no definition uses does not appear.
    ForEach([&](CAdjustDef& d) {
        for (int i = 0; i < d.GetEntryCount(); ++i) {
            const std::uint8_t* observation = d.GetEntryAt(i)->observation;
            if (observation == nullptr ||
                rb::ReadInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kSystemId) != systemId)
                continue;
            // The observation type is added to the base, so the images must be arranged in the
            // order of the types.
            const int image = imageBase + rb::ReadInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kType);
            tree.InsertItem(parent, GetObservationDefName(observation), image, image,
                            reinterpret_cast<std::uintptr_t>(observation));
        }
        return true;
    });
}

// ------------------------------------------------------------ time-outs

namespace adj_def_list_detail {
// Lowers the common time-out and does not raise it, and ignores values outside 5 to 60. With a
// common value of 20, a new 10 is taken over, while 30 and 3 change nothing.
void LowerCommonTimeOut(CAdjustDef& definition, float value)
{
    if (value >= 5.0F && value <= 60.0F && value < definition.Settings().TimeOut())
        definition.Settings().SetTimeOut(value);
}
} // namespace adj_def_list_detail

void CAdjDefList::SetObservationTimeOut(int observationId, float value, bool withSecond)
{
    ForEach([&](CAdjustDef& d) {
        if (sAdjObsEntry* entry = d.FindEntryById(observationId); entry != nullptr) {
            entry->SetTimeOut(value);
            // Without withSecond the second time-out is cleared and not left at its old value.
            // SetObservationTimeOutKeepSecond is the variant that leaves an unset one unset.
            entry->SetTimeOut2(withSecond ? value : 0.0F);
        }
        // Runs for all definitions, including those that have no entry for this observation.
        adj_def_list_detail::LowerCommonTimeOut(d, value);
        return true;
    });
}

void CAdjDefList::SetObservationTimeOutKeepSecond(int observationId, float value)
{
    ForEach([&](CAdjustDef& d) {
        if (sAdjObsEntry* entry = d.FindEntryById(observationId); entry != nullptr) {
            entry->SetTimeOut(value);
            // A second time-out of 0 counts as not set and stays so; one that is set follows the
            // new value.
            if (entry->TimeOut2() > 0.0F)
                entry->SetTimeOut2(value);
        }
        adj_def_list_detail::LowerCommonTimeOut(d, value);
        return true;
    });
}

void CAdjDefList::SetTypeTimeOut(const CObsDefList* observations, int type, float value)
{
    namespace rb = Vyk::RecordBytes;
    if (observations == nullptr)
        return;
    // Collects the ids from the observation list and leaves the change to the call per id, so the
    // rule for second time-outs and the lowering of the common value apply here as well.
    for (POSITION position = observations->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* observation = observations->GetNextRecord(position);
        if (rb::ReadInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kType) == type)
            SetObservationTimeOutKeepSecond(rb::ReadInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kId),
                                            value);
    }
}

int CAdjDefList::GetMaxTypeTimeOutAll(int observationType, bool zeroIfUnset, bool usedOnly) const
{
    float largest = 0.0F;
    bool any = false;
    bool zero = false;
    ForEach([&](CAdjustDef& d) {
        const float value = d.GetMaxTypeTimeOut(observationType, zeroIfUnset, usedOnly);
        // With zeroIfUnset a single definition without a time-out settles the result as 0, so the
        // walk ends. Without it such a definition is ignored.
        if (zeroIfUnset && value <= 0.0F) {
            zero = true;
            return false;
        }
        if (value > 0.0F) {
            largest = any ? std::max(largest, value) : value;
            any = true;
        }
        return true;
    });
    if (zero)
        return 0;
    // The fraction is cut off, so 7.9 becomes 7. The type's default is used when no definition had
    // a value above 0.
    return any ? static_cast<int>(largest) : GetDefaultObservationTimeout(observationType);
}

int CAdjDefList::GetMinTypeTimeOutAll(int observationType, bool zeroIfUnset, bool usedOnly) const
{
    float smallest = 0.0F;
    bool any = false;
    bool zero = false;
    ForEach([&](CAdjustDef& d) {
        // A definition contributes its largest time-out for the type, and the smallest of these
        // contributions is the result: 12 from one and 8 from another give 8.
        const float value = d.GetMaxTypeTimeOut(observationType, zeroIfUnset, usedOnly);
        if (value <= 0.0F) {
            // Ends the walk with 0 when zeroIfUnset is set; otherwise goes on without letting the
            // value count as the smallest.
            zero = zeroIfUnset;
            return !zeroIfUnset;
        }
        smallest = any ? std::min(smallest, value) : value;
        any = true;
        return true;
    });
    if (zero)
        return 0;
    return any ? static_cast<int>(smallest) : GetDefaultObservationTimeout(observationType);
}

// ------------------------------------------------------------ reference node

namespace adj_def_list_detail {
// Gives a node that was not set up yet kind 2 and parameter 25, and leaves its coordinates alone.
// The flag byte makes sure that values set later are not replaced by these defaults.
void EnsureInitialised(sShortNodeDef& node)
{
    if (node.bytes[sShortNodeDef::kInitialised] != 0)
        return;
    node.bytes[sShortNodeDef::kInitialised] = 1;
    node.bytes[sShortNodeDef::kKind] = 2;
    node.bytes[sShortNodeDef::kParameter] = 25;
}

// The first definition with a first or second coordinate, else the last.
CAdjustDef* ReferenceSource(const CAdjDefList& list, bool lastIfNone)
{
    CAdjustDef* found = nullptr;
    for (int i = 0; i < list.GetCount(); ++i) {
        CAdjustDef* d = list.GetAt(i);
        const sShortNodeDef node = d->Settings().ReferenceNode();
        // Exact comparison with 0 is meant: untouched coordinates are exactly 0. The third
        // coordinate does not count, so a node with nothing but a Z is passed over.
        if (node.X() != 0.0 || node.Y() != 0.0) {
            found = d;
            break;
        }
    }
    if (found == nullptr && lastIfNone && !list.IsEmpty())
        found = list.GetAt(static_cast<int>(list.GetCount()) - 1);
    if (found != nullptr) {
        // The node is a copy, so the defaults have to be written back to the settings. Asking for
        // the reference node can therefore change a definition.
        sShortNodeDef node = found->Settings().ReferenceNode();
        EnsureInitialised(node);
        found->Settings().SetReferenceNode(node);
    }
    return found;
}
} // namespace adj_def_list_detail

bool CAdjDefList::GetReferenceNode(double position[3], int& code, int& kind, int& parameter)
{
    // With the fallback to the last definition, a list that has definitions gives a node even if
    // its coordinates are all 0. False means an empty list, and the outputs are untouched then.
    CAdjustDef* source = adj_def_list_detail::ReferenceSource(*this, true);
    if (source == nullptr)
        return false;
    const sShortNodeDef node = source->Settings().ReferenceNode();
    position[0] = node.X();
    position[1] = node.Y();
    position[2] = node.Z();
    code = Vyk::RecordBytes::ReadInt32(node.bytes, sShortNodeDef::kCode);
    kind = node.bytes[sShortNodeDef::kKind];
    parameter = node.bytes[sShortNodeDef::kParameter];
    return true;
}

void CAdjDefList::SetReferenceNode(const double position[3], int code, int kind, int parameter)
{
    namespace rb = Vyk::RecordBytes;
    ForEach([&](CAdjustDef& d) {
        // Starts from the definition's own node, so bytes not set below keep their values.
        sShortNodeDef node = d.Settings().ReferenceNode();
        rb::WriteDouble(node.bytes, sShortNodeDef::kX, position[0]);
        rb::WriteDouble(node.bytes, sShortNodeDef::kY, position[1]);
        rb::WriteDouble(node.bytes, sShortNodeDef::kZ, position[2]);
        rb::WriteInt32(node.bytes, sShortNodeDef::kCode, code);
        node.bytes[sShortNodeDef::kKind] = static_cast<std::uint8_t>(kind);
        node.bytes[sShortNodeDef::kParameter] = static_cast<std::uint8_t>(parameter);
        // Without this flag the next read would put the default kind and parameter over the ones
        // just stored.
        node.bytes[sShortNodeDef::kInitialised] = 1;
        d.Settings().SetReferenceNode(node);
        return true;
    });
}

void CAdjDefList::SetReferenceNodeIfAny(const double position[3], int code, int kind, int parameter)
{
    if (!IsEmpty())
        SetReferenceNode(position, code, kind, parameter);
}

// Copies one reference node to all definitions, either that of the given definition or, for null,
// the one GetReferenceNode finds. False is returned only when there is no definition to take it
// from.
bool CAdjDefList::SpreadReferenceNode(CAdjustDef* definition)
{
    double position[3] = {};
    int code = 0;
    int kind = 0;
    int parameter = 0;
    if (definition != nullptr) {
        // The defaults go into this copy alone. The source receives them through SetReferenceNode
        // if it is in the list.
        sShortNodeDef node = definition->Settings().ReferenceNode();
        adj_def_list_detail::EnsureInitialised(node);
        position[0] = node.X();
        position[1] = node.Y();
        position[2] = node.Z();
        code = Vyk::RecordBytes::ReadInt32(node.bytes, sShortNodeDef::kCode);
        kind = node.bytes[sShortNodeDef::kKind];
        parameter = node.bytes[sShortNodeDef::kParameter];
    } else if (!GetReferenceNode(position, code, kind, parameter)) {
        return false;
    }
    SetReferenceNode(position, code, kind, parameter);
    return true;
}

bool CAdjDefList::GetReferenceLatLon(double& latitude, double& longitude, bool radians)
{
    latitude = 0.0;
    longitude = 0.0;
    // No fallback to the last definition here: a position of zeros is reported as missing, with
    // both outputs at 0.
    CAdjustDef* source = adj_def_list_detail::ReferenceSource(*this, false);
    if (source == nullptr)
        return false;
    const sShortNodeDef node = source->Settings().ReferenceNode();
    const int kind = node.bytes[sShortNodeDef::kKind];
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    // Kind 0 holds latitude and longitude in degrees already, so dividing by 180 / pi turns them
    // into radians: 180 becomes pi.
    if (kind == 0) {
        latitude = radians ? node.X() / kDegrees : node.X();
        longitude = radians ? node.Y() / kDegrees : node.Y();
        return true;
    }
    if (kind != 2)
        return false;
    // Kind 2 holds rectangular coordinates: latitude comes from Z and the scaled distance from the
    // Z axis, longitude from X and Y. atan2 keeps the quadrant, so X -1 with Y 0 gives 180
    // degrees, where the arctangent of Y / X would give 0.
    latitude = std::atan2(node.Z(), std::sqrt(node.X() * node.X() + node.Y() * node.Y()) * 0.99330562000986);
    longitude = std::atan2(node.Y(), node.X());
    if (!radians) {
        latitude *= kDegrees;
        longitude *= kDegrees;
    }
    return true;
}

// ------------------------------------------------------------ other definitions

bool CAdjDefList::AnyOther(int exceptId, int maxLevel, bool (*test)(const CAdjustDef&, const std::uint8_t*, int),
                           const std::uint8_t* observation, int systemId) const
{
    // Shared walk behind the Any methods: it ends at the first definition that passes the test.
    // The test is a plain function pointer, so its lambdas cannot capture; observation and system
    // id are handed through, and the callers put null or 0 for the one they do not use.
    bool found = false;
    ForEach([&](CAdjustDef& d) {
        // An exceptId of -1 leaves no definition out, and a maxLevel of -1 sets no limit on the
        // level.
        if ((exceptId == -1 || d.GetId() != exceptId) && (maxLevel == -1 || IsWithinLevel(d, maxLevel)))
            found = test(d, observation, systemId);
        return !found;
    });
    return found;
}

// Returns 1 for height aiding, 0 for a height observation and -1 for neither. Aiding is asked
// first, so it wins when other definitions use both.
int CAdjDefList::GetHeightModeInOthers(int systemId, int exceptId, int maxLevel) const
{
    if (AnyUsesHeightAiding(systemId, exceptId, maxLevel))
        return 1;
    return AnyUsesHeightObservation(systemId, exceptId, maxLevel) ? 0 : -1;
}

bool CAdjDefList::AnyUsesHeightObservation(int systemId, int exceptId, int maxLevel) const
{
    return AnyOther(
        exceptId, maxLevel,
        [](const CAdjustDef& d, const std::uint8_t*, int system) { return d.SystemUsesHeightObservation(system); },
        nullptr, systemId);
}

bool CAdjDefList::AnyUsesHeightAiding(int systemId, int exceptId, int maxLevel) const
{
    return AnyOther(
        exceptId, maxLevel,
        [](const CAdjustDef& d, const std::uint8_t*, int system) { return d.SystemUsesHeightAiding(system); },
        nullptr, systemId);
}

bool CAdjDefList::AnyHasEntry(const std::uint8_t* observation, int exceptId, int maxLevel) const
{
    return AnyOther(
        exceptId, maxLevel, [](const CAdjustDef& d, const std::uint8_t* o, int) { return d.HasEntry(o); },
        observation, 0);
}

bool CAdjDefList::AnyUses(const std::uint8_t* observation, int exceptId, int maxLevel) const
{
    return AnyOther(
        exceptId, maxLevel, [](const CAdjustDef& d, const std::uint8_t* o, int) { return d.IsUsed(o); }, observation,
        0);
}

bool CAdjDefList::AnyStandby(const std::uint8_t* observation, int exceptId, int maxLevel) const
{
    return AnyOther(
        exceptId, maxLevel, [](const CAdjustDef& d, const std::uint8_t* o, int) { return d.IsStandby(o); },
        observation, 0);
}

bool CAdjDefList::AnyDisabled(const std::uint8_t* observation, int exceptId, int maxLevel) const
{
    return AnyOther(
        exceptId, maxLevel, [](const CAdjustDef& d, const std::uint8_t* o, int) { return d.IsDisabled(o); },
        observation, 0);
}

bool CAdjDefList::AnyHasContentFlag(std::uint32_t flag, int maxLevel) const
{
    bool found = false;
    ForEach([&](CAdjustDef& d) {
        // The flag may combine several bits, and one of them is enough. A maxLevel of -1 works
        // here as well, through the unsigned comparison in LevelWithin.
        found = IsWithinLevel(d, maxLevel) && (d.Settings().ContentFlags() & flag) != 0;
        return !found;
    });
    return found;
}
