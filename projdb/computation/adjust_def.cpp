/*
 * Keeps one definition's settings and the entries it owns, at most one for an observation, and
 * applies the rules that tie entries together. Use, SetStandby and Disable go through SetState
 * and, when the state really changed, through Propagate, which can call back into them for related
 * offsets. Time-outs, content flags and filter records are then derived from the settings and
 * entries. The object, system, observation, node and filter lists come from SetContext as borrowed
 * pointers; a method that lacks one it needs does nothing or answers no, so the context has to be
 * set before the rules can work.
 */
#include "projdb/computation/adjust_def.h"

#include "core/vlog.h"
#include "platform/mfc/cexception.h"
#include "projdb/computation/adj_def_list.h"
#include "projdb/definition_predicates.h"
#include "projdb/filter_defs.h"
#include "projdb/header_list.h"
#include "projdb/node_defs.h"
#include "projdb/object_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"
#include "projdb/unit_types.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace adjust_def_detail {

namespace rb = Vyk::RecordBytes;

constexpr int kNodeLinkRecId = 230;

// A null record reads as 0 here and in most of the accessors below, so a failed lookup can be
// passed straight on, as in NodeObject(FindNode(nodes, id)).
std::int32_t ObsInt(const std::uint8_t* obs, int offset)
{
    return obs == nullptr ? 0 : rb::ReadInt32({obs, ObsDefLayout::kSize}, offset);
}
std::int32_t ObsId(const std::uint8_t* obs)
{
    return ObsInt(obs, ObsDefLayout::kId);
}
// A missing observation gives -1 rather than 0, so it matches none of the type numbers tested in
// this code. NodeType and SysType do the same.
std::int32_t ObsType(const std::uint8_t* obs)
{
    return obs == nullptr ? -1 : ObsInt(obs, ObsDefLayout::kType);
}
std::int32_t ObsSystem(const std::uint8_t* obs)
{
    return ObsInt(obs, ObsDefLayout::kSystemId);
}
std::int32_t ObsFrom(const std::uint8_t* obs)
{
    return ObsInt(obs, ObsDefLayout::kFromNodeId);
}
std::int32_t ObsTo(const std::uint8_t* obs)
{
    return ObsInt(obs, ObsDefLayout::kToNodeId);
}
std::int32_t NodeObject(const std::uint8_t* node)
{
    return node == nullptr ? 0 : rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kObjectId);
}
std::int32_t NodeType(const std::uint8_t* node)
{
    return node == nullptr ? -1 : rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kType);
}
std::int32_t NodeNumberOf(const std::uint8_t* node)
{
    return node == nullptr ? 0 : rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kNumber);
}
std::int32_t SysId(const std::uint8_t* sys)
{
    return sys == nullptr ? 0 : rb::ReadInt32({sys, SysDefLayout::kSize}, SysDefLayout::kId);
}
std::int32_t SysType(const std::uint8_t* sys)
{
    return sys == nullptr ? -1 : rb::ReadInt32({sys, SysDefLayout::kSize}, SysDefLayout::kType);
}
std::int32_t ObjId(const std::uint8_t* obj)
{
    return obj == nullptr ? 0 : rb::ReadInt32({obj, ObjDefLayout::kSize}, ObjDefLayout::kId);
}
// Ids of 0 or less stand for no node and are not looked up; a null list gives the same answer as
// an unknown id.
const std::uint8_t* FindNode(const CNodeDefList* nodes, int id)
{
    return nodes == nullptr || id <= 0 ? nullptr : nodes->FindNode(id);
}
// The null test is needed besides the comparison: NodeObject gives 0 for a missing node, which
// would otherwise count as lying on object 0.
bool OnObject(const std::uint8_t* node, int objectId)
{
    return node != nullptr && NodeObject(node) == objectId;
}
bool IsHeightType(int type) // 32, 40
{
    return type == 32 || type == 40;
}
bool IsVerticalLinkType(int type)
{
    return type == 45 || type == 49 || type == 60;
}
bool IsReferenceType(int type)
{
    return type == 2 || type == 10 || type == 11 || type == 12;
}
// Whether a time-out lies in the range a common time-out may take.
bool InTimeOutRange(float value)
{
    // Both ends belong to the range: 5 and 60 pass, 4.9 and 60.1 do not. 0 fails too, so a caller
    // that lets 0 mean the common time-out must replace it before this test.
    return value >= 5.0F && value <= 60.0F;
}

// The node link records (first two int32: the node numbers).
template <typename Visit>
void ForEachNodeLink(const CHdrList* headers, Visit visit)
{
    // Record numbers run from 1 to the count inclusive, and a number without a record is passed
    // over. The header list itself is not tested, so it must not be null.
    const int count = headers->CountRecords(kNodeLinkRecId);
    for (int n = 1; n <= count; ++n) {
        const std::uint8_t* record = headers->GetRecord(kNodeLinkRecId, n);
        if (record != nullptr)
            visit(rb::ReadInt32({record, 8}, 0), rb::ReadInt32({record, 8}, 4));
    }
}

} // namespace adjust_def_detail

// ------------------------------------------------------------ link query

sObjectLinkQuery InitObjectLinkQuery(std::int32_t options, std::int32_t directions, std::int32_t scope,
                                     std::int32_t extra)
{
    return sObjectLinkQuery{options, directions, scope, extra};
}
// The With methods change a copy and leave this query as it is, so one query can serve as the base
// for several variants. SetRecursive and SetAllTypes change the query in place.
sObjectLinkQuery sObjectLinkQuery::WithOptions(std::int32_t value) const
{
    sObjectLinkQuery copy = *this;
    copy.options = value;
    return copy;
}
sObjectLinkQuery sObjectLinkQuery::WithDirections(std::int32_t value) const
{
    sObjectLinkQuery copy = *this;
    copy.directions = value;
    return copy;
}
sObjectLinkQuery sObjectLinkQuery::WithScope(std::int32_t value) const
{
    sObjectLinkQuery copy = *this;
    copy.scope = value;
    return copy;
}
sObjectLinkQuery sObjectLinkQuery::WithExtra(std::int32_t value) const
{
    sObjectLinkQuery copy = *this;
    copy.extra = value;
    return copy;
}
void sObjectLinkQuery::SetRecursive(bool on)
{
    // Touches bit 0x4 alone: options 0x3 become 0x7 when switched on and 0x3 again when switched
    // off.
    options = on ? (options | 0x4) : (options & ~0x4);
}
void sObjectLinkQuery::SetAllTypes(bool on)
{
    scope = on ? (scope | 0x2) : (scope & ~0x2);
}

// ------------------------------------------------------------ life

CAdjustDef::CAdjustDef() : CAdjustDef(0, nullptr) {}

CAdjustDef::CAdjustDef(const char* name) : CAdjustDef(0, name) {}

// InitSettings has to be the last step, because Reset fills the setting bytes with zeros and would
// wipe out an id and name stored earlier.
CAdjustDef::CAdjustDef(int id, const char* name)
{
    InitAdjustSettings(m_settings);
    Reset();
    InitSettings(m_settings, id, name);
}

CAdjustDef::~CAdjustDef()
{
    Reset();
}

// Makes new entries, so the two definitions own separate lists. Reset clears the context and it is
// not copied from the other side: call SetContext again before using rules that need the lists.
// The self test matters, since Reset would otherwise delete the entries about to be copied. If an
// allocation throws, the settings and the entries copied so far remain.
CAdjustDef& CAdjustDef::operator=(const CAdjustDef& other)
{
    if (&other == this)
        return *this;
    Reset();
    m_settings = other.m_settings;
    for (POSITION position = other.m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(other.m_entries.GetNext(position));
        m_entries.AddTail(new sAdjObsEntry(*entry));
    }
    return *this;
}

// Deletes the entries directly instead of through DeleteEntries: the content flags are part of the
// setting bytes, which are zeroed at the end anyway. The context pointers are dropped and not
// freed, as the definition does not own what they point to.
void CAdjustDef::Reset()
{
    SetContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    while (!m_entries.IsEmpty())
        delete static_cast<sAdjObsEntry*>(m_entries.RemoveHead());
    m_settings.bytes.fill(0);
}

// Stores the pointers without taking ownership, so the lists must outlive the definition or be
// replaced by null here. Setting a context starts no rule; entries and flags stay as they are
// until one of the other methods runs.
void CAdjustDef::SetContext(CObjDefList* objects, CSysDefList* systems, CObsDefList* observations,
                            CNodeDefList* nodes, CFiltDefList* filters, IAdjustAttachedItems* items)
{
    m_objects = objects;
    m_systems = systems;
    m_observations = observations;
    m_nodes = nodes;
    m_filters = filters;
    m_items = items;
}

int CAdjustDef::CompareSettings(const CAdjustDef& other) const
{
    return ::CompareSettings(m_settings, other.m_settings);
}

// Pairs entries by observation id, so the order of the two lists has no influence. An entry
// without a partner gives 999 whichever side is asked, so the result tells equal from different
// but is no ordering to sort by. A partner must have its observation set, as FindEntryById passes
// over entries without one. The settings are compared last, once no entry has shown a difference.
int CAdjustDef::Compare(const CAdjustDef& other) const
{
    const int difference = static_cast<int>(m_entries.GetCount() - other.m_entries.GetCount());
    if (difference != 0)
        return difference;
    // Reduces memcmp results to -1, 0 or 1, because the standard fixes their sign and not their
    // size.
    const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        const sAdjObsEntry* partner = other.FindEntryById(entry->ObservationId());
        if (partner == nullptr)
            return 999;
        // Compares bytes 0 to 27 here and 44 to 75 further down. Bytes 28 to 43 are left out; the
        // referenced records are compared by their contents instead, so two entries can be equal
        // although their records lie at different addresses.
        if (const int c = sign(std::memcmp(entry->bytes.data(), partner->bytes.data(), 28)); c != 0)
            return c;
        const std::pair<const std::uint8_t*, const std::uint8_t*> records[] = {
            {entry->observation, partner->observation},
            {entry->fromNode, partner->fromNode},
            {entry->toNode, partner->toNode},
        };
        const int sizes[] = {236, 124, 124};
        bool missing = false;
        for (int i = 0; i < 3 && !missing; ++i) {
            // Two null references count as equal and the loop goes on to the next pair. With one
            // null, the loop ends and the rest of this entry is not compared.
            if (records[i].first == nullptr || records[i].second == nullptr) {
                missing = records[i].first != records[i].second;
                continue;
            }
            if (const int c = sign(std::memcmp(records[i].first, records[i].second, static_cast<std::size_t>(sizes[i])));
                c != 0)
                return c;
        }
        if (missing)
            continue; // a reference on one side only counts as equal
        if (const int c = sign(std::memcmp(entry->bytes.data() + 44, partner->bytes.data() + 44, 32)); c != 0)
            return c;
    }
    return CompareSettings(other);
}

// ------------------------------------------------------------ entries

template <typename Visit>
void CAdjustDef::ForEachEntry(Visit visit) const
{
    // The visitor returns true to go on and false to stop. GetNext moves the position on before
    // the visitor is called, so an entry appended by the visitor at the tail can still be reached
    // in the same walk. Callers that change states through the rules therefore collect the
    // observations first.
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        auto* entry = static_cast<sAdjObsEntry*>(m_entries.GetNext(position));
        if (!visit(*entry))
            return;
    }
}

// Walks the list from its head, so the cost grows with the index. An index below 0 or past the end
// gives null.
sAdjObsEntry* CAdjustDef::GetEntryAt(int index) const
{
    if (index < 0)
        return nullptr;
    POSITION position = m_entries.FindIndex(index);
    return position == nullptr ? nullptr : static_cast<sAdjObsEntry*>(m_entries.GetAt(position));
}

// A negative setting counts as 0. With 0 nothing is raised in AddEntry, since no time-out is both
// above 0 and below 0.
float CAdjustDef::CommonTimeOut() const
{
    return std::max(m_settings.TimeOut(), 0.0F);
}

// A time-out of 0 or less means not set and stays that way; a set one only goes up. With a value
// of 10, a time-out of 3 becomes 10, while 0 and 25 stay as they are.
void CAdjustDef::RaiseEntry(sAdjObsEntry& entry, float value) const
{
    const float timeOut = entry.TimeOut();
    if (timeOut > 0.0F && timeOut < value)
        entry.SetTimeOut(value);
    if (entry.TimeOut2() > 0.0F)
        entry.SetTimeOut2(value);
}

// Ownership passes to the list only when the result is true; after false the caller still has to
// free the entry. A second entry for the same observation id is refused, which is what lets the
// lookups stop at the first match. An entry without an observation has no id to check and is
// accepted.
bool CAdjustDef::AddEntry(sAdjObsEntry* entry)
{
    if (entry == nullptr)
        return false;
    if (entry->observation != nullptr && FindEntryById(entry->ObservationId()) != nullptr)
        return false;
    m_entries.AddTail(entry);
    NormaliseMode(*entry, entry->observation);
    // Raised to the common time-out, second time-out included when set.
    const float common = CommonTimeOut();
    if (entry->TimeOut() > 0.0F && entry->TimeOut() < common) {
        entry->SetTimeOut(common);
        if (entry->TimeOut2() > 0.0F)
            entry->SetTimeOut2(common);
    }
    // The entry may arrive in the used state, so the flags have to be worked out again.
    UpdateContentFlags();
    return true;
}

// Adds an entry with initial values if the observation has none, and leaves an existing one
// untouched. The node references are looked up in the context, so without a node list they stay
// null, and queries restricted to an object will not match this entry.
void CAdjustDef::EnsureEntry(std::uint8_t* observation)
{
    if (observation == nullptr || FindEntry(observation) != nullptr)
        return;
    auto entry = std::make_unique<sAdjObsEntry>();
    InitAdjObsEntryFrom(*entry, observation, true);
    entry->fromNode = const_cast<std::uint8_t*>(adjust_def_detail::FindNode(m_nodes, adjust_def_detail::ObsFrom(observation)));
    entry->toNode = const_cast<std::uint8_t*>(adjust_def_detail::FindNode(m_nodes, adjust_def_detail::ObsTo(observation)));
    // The smart pointer gives the entry up only once the list has taken it; a refusal or an
    // exception before that frees it.
    if (AddEntry(entry.get()))
        entry.release();
}

bool CAdjustDef::AddEntryFrom(std::uint8_t* observation, const sAdjObsEntry& entryTemplate)
{
    if (observation == nullptr || FindEntry(observation) != nullptr)
        return false;
    auto entry = std::make_unique<sAdjObsEntry>();
    InitAdjObsEntryFrom(*entry, observation, true);
    *entry = entryTemplate;
    // Whatever state the template has, the new entry starts disabled, so copying does not switch
    // an observation on. Use has to be called for that, which also runs the related rules.
    entry->SetState(sAdjObsEntry::kDisabled);
    if (!AddEntry(entry.get()))
        return false;
    entry.release();
    return true;
}

// Returns the observation only when the state really changed, and null otherwise. Callers run
// Propagate on a change alone, which keeps the calls between the rules from going round for ever.
// A missing entry is created first; if its initial state is already the one asked for, the result
// is null as well.
std::uint8_t* CAdjustDef::SetState(std::uint8_t* observation, std::int32_t state)
{
    if (observation == nullptr)
        return nullptr;
    EnsureEntry(observation);
    sAdjObsEntry* entry = FindEntry(observation);
    if (entry == nullptr || entry->State() == state)
        return nullptr;
    entry->SetState(state);
    return observation;
}

void CAdjustDef::SetStandby(std::uint8_t* observation)
{
    if (SetState(observation, sAdjObsEntry::kStandby) != nullptr)
        Propagate(observation);
}

void CAdjustDef::Disable(std::uint8_t* observation)
{
    if (SetState(observation, sAdjObsEntry::kDisabled) != nullptr)
        Propagate(observation);
}

// The steps build on each other: the time-outs are raised to the common value once the entry is
// used, Propagate then switches related offsets, and the reference system is checked last, when
// the resulting states are known. An observation already in use returns early and none of this is
// repeated.
void CAdjustDef::Use(std::uint8_t* observation)
{
    if (SetState(observation, sAdjObsEntry::kUsed) == nullptr)
        return;
    if (sAdjObsEntry* entry = FindEntry(observation); entry != nullptr)
        RaiseEntry(*entry, CommonTimeOut());
    Propagate(observation);
    CheckReferenceSystem(true);
}

void CAdjustDef::DeleteEntries()
{
    while (!m_entries.IsEmpty())
        delete static_cast<sAdjObsEntry*>(m_entries.RemoveHead());
    UpdateContentFlags();
}

// Throws a CInvalidArgException by pointer, in the MFC manner, for a null position; whoever
// catches it must call Delete on it. The entry is fetched before RemoveAt, since the position is
// no longer valid afterwards.
void CAdjustDef::DeleteEntryAt(POSITION position)
{
    if (position == nullptr)
        throw new CInvalidArgException();
    auto* entry = static_cast<sAdjObsEntry*>(m_entries.GetAt(position));
    m_entries.RemoveAt(position);
    delete entry;
    UpdateContentFlags();
}

void CAdjustDef::DeleteEntriesOf(const std::uint8_t* observation)
{
    if (observation == nullptr || FindEntry(observation) == nullptr)
        return;
    // The id is taken once, before the loop starts deleting, and compared by value, so entries
    // match by id and not by the address of the record.
    const std::int32_t id = adjust_def_detail::ObsId(observation);
    for (POSITION position = m_entries.GetHeadPosition(); position != nullptr;) {
        // DeleteEntryAt invalidates the position it is given. Keeping the current one and moving
        // on with GetNext first leaves the loop with a position that still exists.
        const POSITION current = position;
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(position));
        if (entry->observation != nullptr && entry->ObservationId() == id)
            DeleteEntryAt(current);
    }
}

void CAdjustDef::DeleteEntriesOfEntry(const sAdjObsEntry* entry)
{
    if (entry != nullptr)
        DeleteEntriesOf(entry->observation);
}

sAdjObsEntry* CAdjustDef::FindEntry(const std::uint8_t* observation) const
{
    return observation == nullptr ? nullptr : FindEntryById(adjust_def_detail::ObsId(observation));
}

// Entries whose observation reference is not set are passed over even if their stored id matches.
// Every lookup by id or by observation ends here, so references must be resolved before entries
// can be found. The search is linear and gives null when nothing matches.
sAdjObsEntry* CAdjustDef::FindEntryById(int observationId) const
{
    sAdjObsEntry* found = nullptr;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation != nullptr && entry.ObservationId() == observationId)
            found = &entry;
        return found == nullptr;
    });
    return found;
}

bool CAdjustDef::IsUsed(const std::uint8_t* observation) const
{
    return EntryIsUsed(FindEntry(observation));
}
bool CAdjustDef::IsStandby(const std::uint8_t* observation) const
{
    return EntryIsStandby(FindEntry(observation));
}
bool CAdjustDef::IsDisabled(const std::uint8_t* observation) const
{
    return EntryIsDisabled(FindEntry(observation));
}
bool CAdjustDef::IsUsedById(int observationId) const
{
    return observationId > 0 && EntryIsUsed(FindEntryById(observationId));
}
bool CAdjustDef::EntryHasObservation(const sAdjObsEntry* entry)
{
    return entry != nullptr && entry->observation != nullptr;
}
bool CAdjustDef::EntryIsUsed(const sAdjObsEntry* entry)
{
    return EntryHasObservation(entry) && entry->State() == sAdjObsEntry::kUsed;
}
bool CAdjustDef::EntryIsStandby(const sAdjObsEntry* entry)
{
    return EntryHasObservation(entry) && entry->State() == sAdjObsEntry::kStandby;
}
bool CAdjustDef::EntryIsDisabled(const sAdjObsEntry* entry)
{
    return EntryHasObservation(entry) && entry->State() == sAdjObsEntry::kDisabled;
}

namespace adjust_def_detail {
// True means the word was changed. Null and an unchanged value both give false, so a caller can
// use the result to decide whether anything needs updating. No rule is run from here: related
// offsets, flags and the reference system stay as they are.
bool SetStateWord(std::int32_t* state, std::int32_t value)
{
    if (state == nullptr || *state == value)
        return false;
    *state = value;
    return true;
}
} // namespace adjust_def_detail

bool CAdjustDef::SetEntryUsed(std::int32_t* state)
{
    return adjust_def_detail::SetStateWord(state, sAdjObsEntry::kUsed);
}
bool CAdjustDef::SetEntryStandby(std::int32_t* state)
{
    return adjust_def_detail::SetStateWord(state, sAdjObsEntry::kStandby);
}
bool CAdjustDef::SetEntryDisabled(std::int32_t* state)
{
    return adjust_def_detail::SetStateWord(state, sAdjObsEntry::kDisabled);
}

// ------------------------------------------------------------ rules

void CAdjustDef::Propagate(std::uint8_t* observation)
{
    // Offsets are kept out of the first step on purpose. EnableObjectOffsetsIn switches them on
    // with Use, which comes back here; without the test, each offset would start another pass over
    // the offsets of its own object.
    if (observation == nullptr)
        return;
    if (m_objects != nullptr && m_nodes != nullptr && !IsOffsetObservation(observation) && IsUsed(observation))
        EnableObservationObjectOffsets(observation, m_objects, m_nodes);
    // Has to come second. The step above may switch a disabled offset on, and the exchange then
    // puts the one replaced by this observation on standby. In the reverse order both could end up
    // used.
    ExchangeUsblAndOffset(observation);
}

// Walks the observation list of the context rather than the entries, so observations without an
// entry are visited too; for the rules these count as not used.
void CAdjustDef::PropagateAll()
{
    if (m_observations == nullptr)
        return;
    for (POSITION position = m_observations->GetHeadPosition(); position != nullptr;)
        Propagate(m_observations->GetNextRecord(position));
}

void CAdjustDef::EnableObservationObjectOffsets(std::uint8_t* observation, CObjDefList* objects, CNodeDefList* nodes)
{
    using namespace adjust_def_detail;
    if (observation == nullptr || objects == nullptr || nodes == nullptr || IsOffsetObservation(observation) ||
        !IsUsed(observation))
        return;
    // Both ends are treated, since an observation can link two objects and each needs its offsets.
    // If both nodes lie on one object, the second pass finds the offsets already switched on and
    // changes nothing. The offsets come from the context's observation list, while objects and
    // nodes are the ones passed in.
    for (const int nodeId : {ObsFrom(observation), ObsTo(observation)}) {
        const std::uint8_t* node = FindNode(nodes, nodeId);
        if (node == nullptr)
            continue;
        const std::uint8_t* object = objects->FindObject(NodeObject(node));
        if (object != nullptr)
            EnableObjectOffsetsIn(ObjId(object), m_observations, nodes);
    }
}

void CAdjustDef::EnableObjectOffsets(int objectId)
{
    EnableObjectOffsetsIn(objectId, m_observations, m_nodes);
}

void CAdjustDef::EnableObjectOffsetsIn(int objectId, CObsDefList* observations, CNodeDefList* nodes)
{
    using namespace adjust_def_detail;
    if (observations == nullptr || nodes == nullptr)
        return;
    for (POSITION position = observations->GetHeadPosition(); position != nullptr;) {
        std::uint8_t* observation = observations->GetNextRecord(position);
        // Only an offset with an entry in the disabled state is switched on. One on standby is
        // left alone, so an offset that ExchangeUsblAndOffset has set aside is not brought back
        // here, and one without an entry is not added.
        if (!IsOffsetObservation(observation) || !IsDisabled(observation))
            continue;
        if (OnObject(FindNode(nodes, ObsFrom(observation)), objectId))
            Use(observation);
    }
}

void CAdjustDef::EnableUsedObjectOffsets(CObjDefList* objects, CObsDefList* observations, CNodeDefList* nodes)
{
    if (objects == nullptr)
        return;
    for (POSITION position = objects->GetHeadPosition(); position != nullptr;) {
        const int objectId = adjust_def_detail::ObjId(objects->GetNextRecord(position));
        if (IsObjectUsed(objectId, nodes, true))
            EnableObjectOffsetsIn(objectId, observations, nodes);
    }
}

// Keeps a USBL observation and its matching offset from being used together. This applies only
// when both nodes of the observation lie on the same object. If the observation is not used,
// whether on standby, disabled or without an entry, the offset is put into use; if it is used, a
// used offset goes on standby, from where a later call can bring it back.
void CAdjustDef::ExchangeUsblAndOffset(std::uint8_t* observation)
{
    using namespace adjust_def_detail;
    if (observation == nullptr || !IsUsblObservation(observation) || m_observations == nullptr)
        return;
    const std::uint8_t* from = FindNode(m_nodes, ObsFrom(observation));
    const std::uint8_t* to = FindNode(m_nodes, ObsTo(observation));
    if (from == nullptr || to == nullptr || NodeObject(from) != NodeObject(to))
        return;
    // The matching offset has a type number 6 below that of the observation and the same to node.
    // The first such record in the list is taken, and without one nothing is exchanged.
    const int offsetType = ObsType(observation) - 6;
    std::uint8_t* offset = m_observations->FindFirst([&](const std::uint8_t* o) {
        return ObsType(o) == offsetType && ObsTo(o) == ObsTo(observation);
    });
    if (offset == nullptr)
        return;
    if (!IsUsed(observation)) {
        if (!IsUsed(offset))
            Use(offset);
        return;
    }
    if (IsUsed(offset)) {
        EnsureEntry(offset);
        if (!IsStandby(offset))
            SetStandby(offset);
    }
}

// Disables the countable observations that touch the object. How far this reaches depends on the
// end: a from node on the object takes the rest of the system's entries along, unless the system
// is a computed one, while a to node on the object takes only that observation. Without systems or
// nodes in the context nothing happens.
void CAdjustDef::DisableObject(int objectId)
{
    using namespace adjust_def_detail;
    if (m_systems == nullptr || m_nodes == nullptr)
        return;
    // The observations are collected first because Disable runs the rules, which can add entries
    // or change the state of others while the loop is still going.
    std::vector<std::uint8_t*> observations;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation != nullptr)
            observations.push_back(entry.observation);
        return true;
    });
    for (std::uint8_t* observation : observations) {
        if (!IsCountable(observation))
            continue;
        const std::uint8_t* system = m_systems->FindSystem(ObsSystem(observation));
        if (system == nullptr)
            continue;
        if (!OnObject(FindNode(m_nodes, ObsFrom(observation)), objectId)) {
            if (OnObject(FindNode(m_nodes, ObsTo(observation)), objectId))
                Disable(observation);
            continue;
        }
        Disable(observation);
        if (IsComputedSystem(system))
            continue;
        std::vector<std::uint8_t*> ofSystem;
        ForEachEntry([&](sAdjObsEntry& entry) {
            if (entry.observation != nullptr && ObsSystem(entry.observation) == SysId(system))
                ofSystem.push_back(entry.observation);
            return true;
        });
        for (std::uint8_t* other : ofSystem)
            Disable(other);
        UpdateContentFlags();
        if (SysType(system) == 2)
            PropagateAll();
    }
    UpdateContentFlags();
}

// Disables all entries of the system, countable or not; a computed system is left as it is. The
// observations are gathered before the first Disable, as the rules it starts may add entries to
// the list being walked.
void CAdjustDef::DisableSystem(const std::uint8_t* system)
{
    using namespace adjust_def_detail;
    if (system == nullptr || IsComputedSystem(system))
        return;
    std::vector<std::uint8_t*> ofSystem;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation != nullptr && ObsSystem(entry.observation) == SysId(system))
            ofSystem.push_back(entry.observation);
        return true;
    });
    for (std::uint8_t* observation : ofSystem)
        Disable(observation);
    // Disable changes a state without working out the content flags again, so this is done once
    // after the loop.
    UpdateContentFlags();
    if (SysType(system) == 2)
        PropagateAll();
}

// Creates the missing entries for the observations of the context. Countable, own motion, tide and
// draft observations simply get one. Attitude and heading observations can take their values from
// another definition and are then disabled unless the exception below holds. Existing entries are
// not replaced, so the method can run again after observations were added.
void CAdjustDef::BuildEntries(const CAdjDefList* others)
{
    using namespace adjust_def_detail;
    if (m_observations == nullptr)
        return;
    for (POSITION position = m_observations->GetHeadPosition(); position != nullptr;) {
        std::uint8_t* observation = m_observations->GetNextRecord(position);
        if (IsCountable(observation)) {
            EnsureEntry(observation);
        } else if (IsAttitudeOrHeadingObservation(observation)) {
            if (others != nullptr) {
                const sAdjObsEntry* elsewhere = nullptr;
                // Stops at the first other definition that has an entry for this observation, so
                // the order of the list decides whose values are copied.
                for (INT_PTR i = 0; i < others->GetCount() && elsewhere == nullptr; ++i) {
                    const CAdjustDef* other = others->GetAt(static_cast<int>(i));
                    if (other != nullptr && other != this && other->GetEntryCount() > 0)
                        elsewhere = other->FindEntryById(ObsId(observation));
                }
                if (FindEntry(observation) == nullptr) {
                    auto entry = std::make_unique<sAdjObsEntry>();
                    InitAdjObsEntryFrom(*entry, observation, true);
                    if (elsewhere != nullptr) {
                        *entry = *elsewhere;
                        // The values come from the other definition, its state does not: an
                        // observation used there must not become used here just by being copied.
                        entry->SetState(sAdjObsEntry::kDisabled);
                    }
                    if (AddEntry(entry.get()))
                        entry.release();
                }
            } else {
                EnsureEntry(observation);
            }
            const std::uint8_t* system = m_systems == nullptr ? nullptr : m_systems->FindSystem(ObsSystem(observation));
            // An observation of type 51 keeps its state if its system has a used, countable entry
            // in this definition. All other attitude and heading observations end up disabled
            // here, including ones that were in use before the call.
            if (!(ObsType(observation) == 51 && SystemHasUsedEntry(system, -1, true)))
                Disable(observation);
        } else if (IsOwnMotionObservation(observation) || IsTideOrDraftObservation(observation)) {
            EnsureEntry(observation);
        }
        // The components of a group have consecutive ids starting with this one: id 40 with a
        // count of 3 covers 40, 41 and 42. Disabling the first disables the rest, and components
        // without an entry get one on the way.
        const int group = GetComponentCount(observation);
        if (group > 0 && IsDisabled(observation)) {
            const int first = ObsId(observation);
            for (int id = first; id < first + group; ++id)
                Disable(m_observations->FindObservation(id));
        }
    }
}

bool CAdjustDef::IsReferenceSystemType(const std::uint8_t* system)
{
    return system != nullptr && adjust_def_detail::IsReferenceType(adjust_def_detail::SysType(system));
}

bool CAdjustDef::IsReferenceSystem(const std::uint8_t* system) const
{
    return system != nullptr && adjust_def_detail::SysId(system) == m_settings.ReferenceSystem();
}

// Leaves the current reference system alone as long as it has a used, countable entry. Otherwise,
// and only if choose is set, the first system in list order that is of a reference type and has
// such an entry takes its place. If none qualifies the result is false and the old setting stays,
// so a false result does not mean that the setting is empty.
bool CAdjustDef::CheckReferenceSystem(bool choose)
{
    if (m_systems == nullptr)
        return false;
    const std::uint8_t* current = m_systems->FindSystem(m_settings.ReferenceSystem());
    if (current != nullptr && SystemHasUsedEntry(current, -1, true))
        return true;
    if (!choose)
        return false;
    for (POSITION position = m_systems->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* system = m_systems->GetNextRecord(position);
        if (IsReferenceSystemType(system) && SystemHasUsedEntry(system, -1, true)) {
            m_settings.SetReferenceSystem(adjust_def_detail::SysId(system));
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ queries

bool CAdjustDef::IsCountable(const std::uint8_t* observation) const
{
    if (observation == nullptr)
        return false;
    if (IsPositioningObservation(observation))
        return true;
    return m_objects != nullptr && m_nodes != nullptr && m_systems != nullptr &&
           IsBundleObservation(observation, m_nodes, m_objects, m_systems);
}

bool CAdjustDef::IsNodeObserved(int nodeId, bool includeOffsets) const
{
    if (nodeId <= 0)
        return false;
    bool found = false;
    ForEachEntry([&](sAdjObsEntry& entry) {
        const std::uint8_t* o = entry.observation;
        // Matches the node ids stored in the observation and not the entry's node references, so
        // the answer does not depend on those being resolved. Any state counts; IsNodeUsed is the
        // variant for used entries.
        found = o != nullptr && (includeOffsets || !IsOffsetObservation(o)) &&
                (adjust_def_detail::ObsFrom(o) == nodeId || adjust_def_detail::ObsTo(o) == nodeId);
        return !found;
    });
    return found;
}

bool CAdjustDef::IsNodeUsed(int nodeId, bool includeOffsets, bool countableOnly) const
{
    if (nodeId <= 0)
        return false;
    bool found = false;
    ForEachEntry([&](sAdjObsEntry& entry) {
        const std::uint8_t* o = entry.observation;
        if (EntryIsUsed(&entry) && (includeOffsets || !IsOffsetObservation(o)) && (!countableOnly || IsCountable(o)) &&
            (adjust_def_detail::ObsFrom(o) == nodeId || adjust_def_detail::ObsTo(o) == nodeId))
            found = true;
        return !found;
    });
    return found;
}

// An objectId of 0 or less means any object. Otherwise one of the entry's node references must lie
// on the object, so an entry whose references are not resolved is not found, unlike in IsNodeUsed,
// which goes by ids.
bool CAdjustDef::IsSystemUsed(int systemId, int objectId, bool countableOnly) const
{
    if (systemId <= 0)
        return false;
    bool found = false;
    ForEachEntry([&](sAdjObsEntry& entry) {
        const std::uint8_t* o = entry.observation;
        // EntryIsUsed must stay first: it also makes sure the observation is not null before the
        // other tests read it.
        if (EntryIsUsed(&entry) && adjust_def_detail::ObsSystem(o) == systemId && (!countableOnly || IsCountable(o)) &&
            (objectId <= 0 || adjust_def_detail::OnObject(entry.fromNode, objectId) ||
             adjust_def_detail::OnObject(entry.toNode, objectId)))
            found = true;
        return !found;
    });
    return found;
}

bool CAdjustDef::IsSystemObserved(int systemId, int objectId) const
{
    if (systemId <= 0)
        return false;
    bool found = false;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation != nullptr && adjust_def_detail::ObsSystem(entry.observation) == systemId &&
            (objectId <= 0 || adjust_def_detail::OnObject(entry.fromNode, objectId) ||
             adjust_def_detail::OnObject(entry.toNode, objectId)))
            found = true;
        return !found;
    });
    return found;
}

bool CAdjustDef::SystemHasUsedEntry(const std::uint8_t* system, int objectId, bool countableOnly) const
{
    const int id = adjust_def_detail::SysId(system);
    return system != nullptr && id > 0 && IsSystemUsed(id, objectId, countableOnly);
}

namespace adjust_def_detail {
template <typename Def>
bool SystemHasEntryInState(const Def& definition, const std::uint8_t* system, bool countableOnly, std::int32_t state)
{
    // SysId gives 0 for a null system, so without this test a missing system would match
    // observations whose system id is 0.
    if (system == nullptr)
        return false;
    const int id = SysId(system);
    for (POSITION position = definition.Entries().GetHeadPosition(); position != nullptr;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(definition.Entries().GetNext(position));
        if (entry->observation != nullptr && ObsSystem(entry->observation) == id && entry->State() == state &&
            (!countableOnly || definition.IsCountable(entry->observation)))
            return true;
    }
    return false;
}
} // namespace adjust_def_detail

bool CAdjustDef::SystemHasStandbyEntry(const std::uint8_t* system, bool countableOnly) const
{
    return adjust_def_detail::SystemHasEntryInState(*this, system, countableOnly, sAdjObsEntry::kStandby);
}

bool CAdjustDef::SystemHasDisabledEntry(const std::uint8_t* system, bool countableOnly) const
{
    return adjust_def_detail::SystemHasEntryInState(*this, system, countableOnly, sAdjObsEntry::kDisabled);
}

bool CAdjustDef::HasSystemObservationOfType(int systemId, int type) const
{
    bool found = false;
    ForEachEntry([&](sAdjObsEntry& entry) {
        found = entry.observation != nullptr && adjust_def_detail::ObsSystem(entry.observation) == systemId &&
                adjust_def_detail::ObsType(entry.observation) == type;
        return !found;
    });
    return found;
}

bool CAdjustDef::HasUsedSystemObservationOfType(int systemId, int type) const
{
    bool found = false;
    ForEachEntry([&](sAdjObsEntry& entry) {
        found = EntryIsUsed(&entry) && adjust_def_detail::ObsSystem(entry.observation) == systemId &&
                adjust_def_detail::ObsType(entry.observation) == type;
        return !found;
    });
    return found;
}

// Each record must begin with an observation id as an int32, which is why sizes below 4 are
// refused. The result points into the caller's array and is valid only as long as that is.
const std::uint8_t* CAdjustDef::FindFirstListed(const std::uint8_t* records, int count, int recordSize) const
{
    if (records == nullptr || recordSize < 4)
        return nullptr;
    for (int i = 0; i < count; ++i) {
        // Widening the index before multiplying keeps the offset from overflowing an int with
        // large arrays.
        const std::uint8_t* record = records + static_cast<std::ptrdiff_t>(i) * recordSize;
        if (FindEntryById(Vyk::RecordBytes::ReadInt32({record, 4}, 0)) != nullptr)
            return record;
    }
    return nullptr;
}

std::uint8_t* CAdjustDef::FindFirstComputedNodeObserved(const CNodeDefList* nodes) const
{
    if (nodes == nullptr)
        return nullptr;
    return nodes->FindFirst([&](const std::uint8_t* node) {
        const int id = Vyk::RecordBytes::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kId);
        return id > 0 && IsVariableKindNode(node) && IsNodeObserved(id, true);
    });
}

// ------------------------------------------------------------ time-outs

void CAdjustDef::RaiseTimeOut(sAdjObsEntry* entry, float value)
{
    // A value of exactly 0 stands for the common time-out of this definition. RaiseFilterTimeOut
    // and RaiseTimeOutsForObject read 0 in a similar way.
    if (entry != nullptr)
        RaiseEntry(*entry, value == 0.0F ? CommonTimeOut() : value);
}

void CAdjustDef::RaiseEntryTimeOut(const std::uint8_t* observation)
{
    if (sAdjObsEntry* entry = FindEntry(observation); entry != nullptr)
        RaiseEntry(*entry, CommonTimeOut());
}

// Lifts the first window to the limit and then keeps the second from being smaller than the first.
// With a limit of 10, windows of 5 and 8 become 10 and 60: the first is raised to 10, which
// exceeds 8, so the second is set to 10 * 30 / 5. Windows of 12 and 40 stay as they are.
void CAdjustDef::RaiseFilterTimeOut(std::uint8_t* filterRecord, float value) const
{
    namespace rb = Vyk::RecordBytes;
    if (filterRecord == nullptr)
        return;
    const double limit = value == 0.0F ? m_settings.TimeOut() : value;
    const rb::Bytes r{filterRecord, FiltDefLayout::kSize};
    if (rb::ReadDouble(r, FiltDefLayout::kWindow1) < limit)
        rb::WriteDouble(r, FiltDefLayout::kWindow1, limit);
    const double first = rb::ReadDouble(r, FiltDefLayout::kWindow1);
    if (first > rb::ReadDouble(r, FiltDefLayout::kWindow2))
        rb::WriteDouble(r, FiltDefLayout::kWindow2, first * 30 / 5);
}

// A value outside 5 to 60 is ignored altogether, and 0 has no special meaning here. Used,
// countable entries are raised first, then the filter records of the objects in use; if objects or
// filters are missing from the context, the entries are still raised.
void CAdjustDef::ApplyMinimumTimeOut(float value)
{
    if (!adjust_def_detail::InTimeOutRange(value))
        return;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (EntryIsUsed(&entry) && IsCountable(entry.observation))
            RaiseEntry(entry, value);
        return true;
    });
    if (m_objects == nullptr || m_filters == nullptr)
        return;
    for (POSITION position = m_objects->GetHeadPosition(); position != nullptr;) {
        const int objectId = adjust_def_detail::ObjId(m_objects->GetNextRecord(position));
        if (!IsObjectUsed(objectId, m_nodes, true))
            continue;
        if (std::uint8_t* filter = m_filters->FindFilter(GetId(), objectId); filter != nullptr)
            RaiseFilterTimeOut(filter, value);
    }
}

// Changes the entries of other, not of this definition. A value of 0 takes the common time-out of
// other, while the attached items at the end come from this definition's context.
void CAdjustDef::RaiseTimeOutsForObject(CAdjustDef& other, const std::uint8_t* object, float value) const
{
    namespace rb = Vyk::RecordBytes;
    if (object == nullptr)
        return;
    const float limit = value == 0.0F ? other.CommonTimeOut() : value;
    const rb::ConstBytes o{object, ObjDefLayout::kSize};
    // Each of the four lists holds ten int32 ids, so entry 3 lies 12 bytes after the start of its
    // list. Ids of 0 or less are empty places, and ids without an entry in the other definition
    // are passed over.
    for (const int list : {ObjDefLayout::kList1, ObjDefLayout::kList2, ObjDefLayout::kList3, ObjDefLayout::kHeightList})
        for (int i = 0; i < 10; ++i)
            if (const std::int32_t id = rb::ReadInt32(o, list + 4 * i); id > 0)
                if (sAdjObsEntry* entry = other.FindEntryById(id); entry != nullptr)
                    other.RaiseEntry(*entry, limit);
    if (m_items == nullptr)
        return;
    for (int i = 0; i < m_items->GetItemCount(); ++i)
        if (m_items->TakesPart(i))
            if (sAdjObsEntry* entry = other.FindEntryById(m_items->GetObservationId(i)); entry != nullptr)
                other.RaiseEntry(*entry, limit);
}

void CAdjustDef::ApplyTimeOutToDefinitions(CAdjDefList* definitions, float value)
{
    // The 0 is replaced by this definition's common time-out before the range test and before the
    // loop. Passing 0 on would make RaiseTimeOutsForObject use the common time-out of each other
    // definition instead.
    const float limit = value == 0.0F ? CommonTimeOut() : value;
    if (!adjust_def_detail::InTimeOutRange(limit) || definitions == nullptr || m_objects == nullptr)
        return;
    for (POSITION position = m_objects->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* object = m_objects->GetNextRecord(position);
        // The objects are those in use in this definition, but the entries raised belong to every
        // definition in the list, this one included if it is a member.
        if (!IsObjectUsed(adjust_def_detail::ObjId(object), m_nodes, true))
            continue;
        for (INT_PTR i = 0; i < definitions->GetCount(); ++i)
            if (CAdjustDef* other = definitions->GetAt(static_cast<int>(i)); other != nullptr)
                RaiseTimeOutsForObject(*other, object, limit);
    }
}

void CAdjustDef::RaiseTimeOutsForSystem(const std::uint8_t* system, float value)
{
    using namespace adjust_def_detail;
    if (system == nullptr || m_objects == nullptr || m_observations == nullptr)
        return;
    // The object is found through the first observation of the system whose from node is of a
    // variable kind. The time-outs are then raised for that whole object, so entries of other
    // systems listed there are affected too.
    const std::uint8_t* observation = m_observations->FindFirst([&](const std::uint8_t* o) {
        return ObsSystem(o) == SysId(system) && IsVariableKindNode(FindNode(m_nodes, ObsFrom(o)));
    });
    if (observation == nullptr)
        return;
    const std::uint8_t* object = m_objects->FindObject(NodeObject(FindNode(m_nodes, ObsFrom(observation))));
    RaiseTimeOutsForObject(*this, object, value);
}

// Gives the largest time-out among the entries of the type, or the default for the type if there
// is none: 10 and 25 give 25. With zeroIfUnset, one entry without a time-out ends the walk and
// makes the result 0, whatever the others hold.
float CAdjustDef::GetMaxTypeTimeOut(int type, bool zeroIfUnset, bool usedOnly) const
{
    bool any = false;
    bool zero = false;
    float largest = 0.0F;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation == nullptr || adjust_def_detail::ObsType(entry.observation) != type ||
            (usedOnly && entry.State() != sAdjObsEntry::kUsed))
            return true;
        if (zeroIfUnset && entry.TimeOut() <= 0.0F) {
            zero = true;
            return false;
        }
        any = true;
        largest = std::max(largest, entry.TimeOut());
        return true;
    });
    if (zero)
        return 0.0F;
    return any ? largest : static_cast<float>(GetDefaultObservationTimeout(type));
}

float CAdjustDef::GetMinTypeTimeOut(int type, bool zeroIfUnset, bool usedOnly) const
{
    bool any = false;
    bool zero = false;
    float smallest = 0.0F;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation == nullptr || adjust_def_detail::ObsType(entry.observation) != type ||
            (usedOnly && entry.State() != sAdjObsEntry::kUsed))
            return true;
        // An unset time-out must not win as the smallest value, so it is passed over, or ends the
        // walk with 0 when zeroIfUnset is set. Time-outs of 10, 0 and 6 give 6 without zeroIfUnset
        // and 0 with it.
        if (entry.TimeOut() <= 0.0F) {
            zero = zeroIfUnset;
            return !zeroIfUnset;
        }
        smallest = any ? std::min(smallest, entry.TimeOut()) : entry.TimeOut();
        any = true;
        return true;
    });
    if (zero)
        return 0.0F;
    return any ? smallest : static_cast<float>(GetDefaultObservationTimeout(type));
}

// ------------------------------------------------------------ flags, filters

std::uint32_t CAdjustDef::UpdateContentFlags()
{
    // Clears the two bits worked out here and keeps the others. Bit 0x1 is set by a used entry of
    // type 20 to 23, bit 0x2 by one of type 33, and the walk ends once both are found. The return
    // value holds these two bits alone, not the whole flag word. Run it after changing entry
    // states directly, since a change of state does not refresh the flags.
    std::uint32_t flags = m_settings.ContentFlags() & ~0x3U;
    std::uint32_t found = 0;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (!EntryIsUsed(&entry))
            return true;
        const int type = adjust_def_detail::ObsType(entry.observation);
        if (type >= 20 && type <= 23)
            found |= 0x1;
        else if (type == 33)
            found |= 0x2;
        return found != 0x3;
    });
    m_settings.SetContentFlags(flags | found);
    return found;
}

// Works out bits 0x10 and 0x20 from the used entries and keeps the other bits, so it does not
// disturb UpdateContentFlags. Types 40, 71 and 72 set 0x20; types 20 and 32 set 0x10 only if the
// from node lies on a surface object. Without objects or nodes the old bits stay as they are.
void CAdjustDef::UpdateHeightContentFlags(const CObjDefList* objects, const CNodeDefList* nodes)
{
    using namespace adjust_def_detail;
    if (objects == nullptr || nodes == nullptr)
        return;
    std::uint32_t found = 0;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (!EntryIsUsed(&entry))
            return true;
        const int type = ObsType(entry.observation);
        if (type == 40 || type == 71 || type == 72) {
            found |= 0x20;
        } else if (type == 20 || type == 32) {
            const std::uint8_t* node = FindNode(nodes, ObsFrom(entry.observation));
            const std::uint8_t* object = node == nullptr ? nullptr : objects->FindObject(NodeObject(node));
            if (object != nullptr && IsSurfaceObject(object))
                found |= 0x10;
        }
        return found != 0x30;
    });
    m_settings.SetContentFlags((m_settings.ContentFlags() & ~0x30U) | found);
}

// Keeps a filter record of this definition for exactly those listed objects that it observes: a
// record for an object no longer observed is deleted, a missing one is created. Records already
// there keep their values. Run it after entries were added or removed.
void CAdjustDef::SyncFilterRecords(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes)
{
    namespace rb = Vyk::RecordBytes;
    if (filters == nullptr || objects == nullptr)
        return;
    for (POSITION position = objects->GetHeadPosition(); position != nullptr;) {
        const int objectId = adjust_def_detail::ObjId(objects->GetNextRecord(position));
        std::uint8_t* filter = filters->FindFilter(GetId(), objectId);
        const bool observed = IsObjectObserved(objectId, nodes);
        if (filter != nullptr && !observed) {
            filters->DeleteFilter(filter);
        } else if (filter == nullptr && observed) {
            std::uint8_t* record = filters->AppendNewRecord();
            InitPositionFilterRecord(record);
            rb::WriteInt32({record, FiltDefLayout::kSize}, FiltDefLayout::kDefinitionId, GetId());
            rb::WriteInt32({record, FiltDefLayout::kSize}, FiltDefLayout::kObjectId, objectId);
            // 0 selects the time-out from the settings, so a new record does not start with a
            // window shorter than that.
            RaiseFilterTimeOut(record, 0.0F);
        }
    }
}

// Goes by the records of the other definition: an object without one there is skipped and keeps
// whatever this definition has. Where there is one, it replaces this definition's record if the
// object is observed here; otherwise this definition's record is deleted.
void CAdjustDef::CopyFilterRecords(const CAdjustDef& other, CFiltDefList* filters, const CObjDefList* objects,
                                   const CNodeDefList* nodes)
{
    namespace rb = Vyk::RecordBytes;
    if (filters == nullptr || objects == nullptr)
        return;
    for (POSITION position = objects->GetHeadPosition(); position != nullptr;) {
        const int objectId = adjust_def_detail::ObjId(objects->GetNextRecord(position));
        const std::uint8_t* source = filters->FindFilter(other.GetId(), objectId);
        if (source == nullptr)
            continue;
        std::uint8_t* own = filters->FindFilter(GetId(), objectId);
        if (!IsObjectObserved(objectId, nodes)) {
            filters->DeleteFilter(own);
            continue;
        }
        if (own == nullptr)
            own = filters->AppendNewRecord();
        if (own != source)
            std::memmove(own, source, FiltDefLayout::kSize);
        // The copy brought along the definition id of its source. Until it is overwritten, a
        // search by definition and object would find the record under the other definition. The
        // windows are raised afterwards because they too came from there.
        rb::WriteInt32({own, FiltDefLayout::kSize}, FiltDefLayout::kDefinitionId, GetId());
        rb::WriteInt32({own, FiltDefLayout::kSize}, FiltDefLayout::kObjectId, objectId);
        RaiseFilterTimeOut(own, 0.0F);
    }
}

// The second time-out of the settings wins when it is above 0. Otherwise the result is the
// smallest first window among the objects in use, and at most 5: windows of 4 and 7 give 4, a
// single window of 7 gives 5. Without filters or objects it is 5, whatever the settings say.
double CAdjustDef::GetFilterWindow(const CFiltDefList* filters, const CObjDefList* objects) const
{
    namespace rb = Vyk::RecordBytes;
    if (filters == nullptr || objects == nullptr)
        return 5.0;
    if (m_settings.TimeOut2() > 0.0F)
        return m_settings.TimeOut2();
    double window = 5.0;
    for (POSITION position = objects->GetHeadPosition(); position != nullptr;) {
        const int objectId = adjust_def_detail::ObjId(objects->GetNextRecord(position));
        if (!IsObjectUsed(objectId, m_nodes, true))
            continue;
        if (const std::uint8_t* filter = filters->FindFilter(GetId(), objectId); filter != nullptr)
            window = std::min(window, rb::ReadDouble({filter, FiltDefLayout::kSize}, FiltDefLayout::kWindow1));
    }
    return window;
}

// Multiplies three values of each position entry by the conversion factor of its system's unit.
// Nothing records that this was done, so a second call scales the values again; run it once for
// data in the old unit. The list passed in takes precedence over the one in the context.
int CAdjustDef::ScaleLengthValues(const CObsDefList* observations)
{
    namespace rb = Vyk::RecordBytes;
    using namespace adjust_def_detail;
    const CObsDefList* list = observations != nullptr ? observations : m_observations;
    if (list == nullptr)
        return 0;
    int scaled = 0;
    ForEachEntry([&](sAdjObsEntry& entry) {
        if (entry.observation == nullptr || !IsPositionObservation(entry.observation))
            return true;
        const int system = ObsSystem(entry.observation);
        // The unit is taken from the first observation of type 32 in the same system. An entry
        // whose system has none is left as it is and not counted.
        const std::uint8_t* height =
            list->FindFirst([&](const std::uint8_t* o) { return ObsSystem(o) == system && ObsType(o) == 32; });
        if (height == nullptr)
            return true;
        const double factor = GetUnitTypeConversion(25, ObsInt(height, 88));
        // A factor of 1 would change nothing and 0 would wipe the values out, so both leave the
        // entry alone and out of the count. With a factor of 0.5, a value of 10 becomes 5.
        if (factor == 0.0 || factor == 1.0)
            return true;
        for (const int offset : {sAdjObsEntry::kAPriori, sAdjObsEntry::kLength1, sAdjObsEntry::kLength2})
            rb::WriteFloat(entry.bytes, offset, static_cast<float>(rb::ReadFloat(entry.bytes, offset) * factor));
        ++scaled;
        return true;
    });
    return scaled;
}
