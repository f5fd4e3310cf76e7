/*
 * Keeps observation records as raw byte blocks of ObsDefLayout::kSize and reads their fields by
 * offset. Records come in through LoadRecords, which turns two older forms into the current one,
 * through an IPC buffer, or as copies from another list, so the queries deal with a single layout.
 * Queries walk from the head and give back a pointer into the list, a count, copies in a caller's
 * list or lent pointers, sharing the matching predicates of obs_defs_detail. The correction
 * functions work on plain numbers or one record; the list methods at the end look that record up
 * by id first.
 */
#include "projdb/observation_defs.h"

#include "core/text_helpers.h"
#include "projdb/definition_predicates.h"
#include "projdb/definition_texts.h"
#include "projdb/node_defs.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace obs_defs_detail {

namespace rb = Vyk::RecordBytes;
namespace L = ObsDefLayout;

// Ties a bare record pointer to the record length, so the pointer must lead to kSize bytes. An
// older 192- or 200-byte record must be converted before it is read through here.
rb::ConstBytes ObsBytes(const std::uint8_t* record)
{
    return {record, L::kSize};
}
rb::Bytes ObsBytes(std::uint8_t* record)
{
    return {record, L::kSize};
}
std::int32_t ObsInt(const std::uint8_t* record, int offset)
{
    return rb::ReadInt32(ObsBytes(record), offset);
}
double ObsDouble(const std::uint8_t* record, int offset)
{
    return rb::ReadDouble(ObsBytes(record), offset);
}

// Hook that the file and IPC saves hand to the base class; it zeroes this one byte and touches
// nothing else in the record.
void ClearSavedFlag(std::uint8_t* record)
{
    record[L::kSavedFlag] = 0;
}

// True when `value` is 0 or less (any) or equals the field.
bool MatchesIfPositive(int value, int field)
{
    return value <= 0 || value == field;
}

// The type must match exactly here, even when it is 0 or negative; only the two node ids act as
// wildcards. With type 5, fromNode 0 and toNode 7, a record of type 5 that ends at node 7 matches
// whatever node it starts from.
bool MatchesTypeNodes(const std::uint8_t* record, int type, int fromNode, int toNode)
{
    return ObsInt(record, L::kType) == type && MatchesIfPositive(fromNode, ObsInt(record, L::kFromNodeId)) &&
           MatchesIfPositive(toNode, ObsInt(record, L::kToNodeId));
}

// Unlike MatchesTypeNodes, the type is a wildcard too when it is 0 or less. The system id is
// compared exactly, which is why the callers turn away ids of 0 or less first.
bool MatchesSystemTypeNodes(const std::uint8_t* record, int systemId, int type, int fromNode, int toNode)
{
    return ObsInt(record, L::kSystemId) == systemId && MatchesIfPositive(type, ObsInt(record, L::kType)) &&
           MatchesIfPositive(fromNode, ObsInt(record, L::kFromNodeId)) &&
           MatchesIfPositive(toNode, ObsInt(record, L::kToNodeId));
}

// Ignores case and looks at no more than kLabelWidth bytes from the offset, so it suits kLabel1
// and kLabel2 but not the field at kLabel3, which has its own width.
bool LabelEquals(const std::uint8_t* record, int offset, const std::string& text)
{
    return CompareNoCase(rb::ReadText(ObsBytes(record), offset, L::kLabelWidth), text) == 0;
}

// Object of a node of the list; 0 when the node is missing.
int ObjectOfNode(const CNodeDefList& nodes, int nodeId, bool& found)
{
    const std::uint8_t* node = nodes.FindNodeById(nodeId);
    // A missing node and a node whose object id is 0 both give 0; `found` is what tells them
    // apart, so callers have to test it as well.
    found = node != nullptr;
    return found ? rb::ReadInt32({node, NodeDefLayout::kSize}, NodeDefLayout::kObjectId) : 0;
}

} // namespace obs_defs_detail

CObsDefList::CObsDefList() : CDefinitionList(ObsDefLayout::kSize, ObsDefLayout::kId, ObsDefLayout::kSize192) {}

// Delegates first so that the base has its record size and id offset before anything is copied. It
// also means that the destructor runs if copying throws. A null `other` gives an empty list.
CObsDefList::CObsDefList(const CObsDefList* other) : CObsDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CObsDefList::CopyFrom(const CObsDefList* other)
{
    CopyRecordsFrom(other);
}

int CObsDefList::Compare(const CObsDefList& other) const
{
    return CompareRecords(other);
}

int CObsDefList::Save(CFile& file)
{
    return SaveRecords(file, ObsDefLayout::kBlock, &obs_defs_detail::ClearSavedFlag);
}

int CObsDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, &obs_defs_detail::ClearSavedFlag);
}

int CObsDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr);
}

// Rewrites a 200-byte record in the current layout. Up to byte 99 the offsets agree; the fields
// from 152 on move up by 8, for example 152 to 160 and 196 to 204. Source and target must not
// overlap, because the target is cleared before the source is read.
void ConvertObsDef200(const std::uint8_t* source, std::uint8_t* target)
{
    namespace rb = Vyk::RecordBytes;
    const rb::ConstBytes from{source, ObsDefLayout::kSize200};
    const rb::Bytes to{target, ObsDefLayout::kSize};
    // Clears whatever the new record held, so that bytes without a counterpart in the older form,
    // such as 100 to 103, have a defined value.
    std::memset(target, 0, ObsDefLayout::kSize);
    std::memcpy(target, source, 12);
    // Reads at most 60 characters into a field of 61 bytes, which leaves room for the terminating
    // zero. The three shorter texts below follow the same rule with 10 in 11 and 13 in 14.
    rb::WriteText(to, 12, 61, rb::ReadText(from, 12, 60));
    target[74] = source[74];
    target[75] = source[75];
    std::memcpy(target + 76, source + 76, 24);   // 76 to 99
    std::memcpy(target + 104, source + 104, 48); // six doubles
    std::memcpy(target + 160, source + 152, 4);
    std::memcpy(target + 164, source + 156, 4);
    rb::WriteText(to, 168, 11, rb::ReadText(from, 160, 10));
    rb::WriteText(to, 179, 11, rb::ReadText(from, 171, 10));
    rb::WriteText(to, 190, 14, rb::ReadText(from, 182, 13));
    std::memcpy(target + 204, source + 196, 4);
    rb::WriteDouble(to, ObsDefLayout::kQuadratic, 0.0);
}

// Rewrites a 192-byte record. Its fields from 152 on are packed more tightly than in the 200-byte
// form: the texts start at 156, 167 and 178 and go to 168, 179 and 190. Bytes 74, 75 and 92 to 99
// are not taken from the source, though the 200-byte conversion does copy them.
void ConvertObsDef192(const std::uint8_t* source, std::uint8_t* target)
{
    namespace rb = Vyk::RecordBytes;
    const rb::ConstBytes from{source, ObsDefLayout::kSize192};
    const rb::Bytes to{target, ObsDefLayout::kSize};
    std::memset(target, 0, ObsDefLayout::kSize);
    std::memcpy(target, source, 12);
    rb::WriteText(to, 12, 61, rb::ReadText(from, 12, 60));
    std::memcpy(target + 76, source + 76, 4); // FromNodeId
    // The integers at 80 and 88 trade places between the two layouts, so 76 to 91 cannot be copied
    // as one block as in ConvertObsDef200.
    std::memcpy(target + 88, source + 80, 4);
    std::memcpy(target + 84, source + 84, 4); // Type
    std::memcpy(target + 80, source + 88, 4); // ToNodeId
    std::memcpy(target + 104, source + 104, 48);
    std::memcpy(target + 160, source + 152, 4);
    rb::WriteText(to, 168, 11, rb::ReadText(from, 156, 10));
    rb::WriteText(to, 179, 11, rb::ReadText(from, 167, 10));
    rb::WriteText(to, 190, 14, rb::ReadText(from, 178, 13));
    rb::WriteDouble(to, ObsDefLayout::kQuadratic, 0.0);
    // The limit is not copied from the source but looked up by type. The type is read back from
    // the target, so this has to come after the copy to offset 84.
    rb::WriteFloat(to, ObsDefLayout::kTypeLimit, GetDefaultObservationTimeout(rb::ReadInt32(to, ObsDefLayout::kType)));
}

// Reads one block to its end and appends each record in the current layout. Returns 0 for a block
// that does not start properly, an unknown block id or a record that cannot be read in full;
// records appended before the failure stay in the list.
int CObsDefList::LoadRecords(CFile& file)
{
    namespace L = ObsDefLayout;
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return 0;
    std::size_t readSize = 0;
    // The block id alone decides the record form, so every record in a block has the same size on
    // file.
    switch (blockId) {
    case L::kBlock: readSize = L::kSize; break;
    case L::kBlock200: readSize = L::kSize200; break;
    case L::kBlock192: readSize = L::kSize192; break;
    default: return 0;
    }
    // Sized for the current record, the largest of the three forms, so one buffer serves them all.
    std::uint8_t scratch[L::kSize] = {};
    while (file.GetPosition() < end) {
        // The bytes are read in full before a record is appended, so a failed read leaves no
        // half-filled record at the tail.
        if (!ReadRecordBytes(file, end, scratch, readSize))
            return 0;
        std::uint8_t* record = AppendNewRecord();
        if (blockId == L::kBlock)
            std::memcpy(record, scratch, L::kSize);
        else if (blockId == L::kBlock200)
            ConvertObsDef200(scratch, record);
        else
            ConvertObsDef192(scratch, record);
    }
    return 1;
}

// ---- Lookups ---------------------------------------------------------------

namespace obs_defs_detail {

// The n-th (from 1) record of the list for which match holds.
template <typename Match>
std::uint8_t* FindNth(const CObsDefList& list, int n, Match match)
{
    if (n < 1)
        return nullptr;
    int seen = 0;
    // The counter moves only when `match` holds, thanks to the short circuit. With n = 2 the first
    // match makes `seen` 1 and the walk goes on; the second makes it 2 and ends it. Fewer than n
    // matches give null.
    return list.FindFirst([&](const std::uint8_t* record) { return match(record) && ++seen == n; });
}

std::int32_t NegatedLink(const std::uint8_t* record)
{
    // Negates in unsigned arithmetic because negating the smallest int32 would overflow. 5 becomes
    // -5, while the smallest value maps to itself.
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(ObsInt(record, L::kLink)));
}

bool TouchesNode(const std::uint8_t* record, int nodeId, bool from, bool to)
{
    // With both `from` and `to` false no record matches; with both true, one matching end is
    // enough.
    return (from && ObsInt(record, L::kFromNodeId) == nodeId) || (to && ObsInt(record, L::kToNodeId) == nodeId);
}

} // namespace obs_defs_detail

std::uint8_t* CObsDefList::FindObservationById(int id) const
{
    // Ids of 0 or less count as no id and are never searched for, so a record that carries one
    // cannot be found this way.
    return id <= 0 ? nullptr : FindFirstWithInt32(ObsDefLayout::kId, id);
}

std::uint8_t* CObsDefList::FindByLink(int link) const
{
    // Only 0 is turned away, as negative links are valid: the two records of a pair carry the same
    // number with opposite signs.
    return link == 0 ? nullptr : FindFirstWithInt32(ObsDefLayout::kLink, link);
}

std::uint8_t* CObsDefList::FindNthOfSystem(int systemId, int type, int n) const
{
    using namespace obs_defs_detail;
    if (systemId <= 0)
        return nullptr;
    // A type of 0 or less counts all observations of the system, so n is then the position among
    // them in list order.
    return FindNth(*this, n, [&](const std::uint8_t* r) {
        return ObsInt(r, L::kSystemId) == systemId && MatchesIfPositive(type, ObsInt(r, L::kType));
    });
}

std::uint8_t* CObsDefList::FindNthOfType(int type, int n) const
{
    using namespace obs_defs_detail;
    return FindNth(*this, n, [&](const std::uint8_t* r) { return ObsInt(r, L::kType) == type; });
}

std::uint8_t* CObsDefList::FindBySystemTypeNodes(int systemId, int type, int fromNode, int toNode) const
{
    using namespace obs_defs_detail;
    if (systemId <= 0)
        return nullptr;
    return FindFirst(
        [&](const std::uint8_t* r) { return MatchesSystemTypeNodes(r, systemId, type, fromNode, toNode); });
}

std::uint8_t* CObsDefList::FindByTypeNodes(int type, int fromNode, int toNode) const
{
    using namespace obs_defs_detail;
    return FindFirst([&](const std::uint8_t* r) { return MatchesTypeNodes(r, type, fromNode, toNode); });
}

std::uint8_t* CObsDefList::FindLinkedBySystemTypeNodes(int systemId, int type, int fromNode, int toNode) const
{
    using namespace obs_defs_detail;
    if (systemId <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) {
        // Accepts only the negative side of a pair. Of two records linked as 5 and -5, only the
        // one with -5 can be returned.
        return ObsInt(r, L::kLink) < 0 && MatchesSystemTypeNodes(r, systemId, type, fromNode, toNode);
    });
}

std::uint8_t* CObsDefList::FindLinkedByTypeNodes(int type, int fromNode, int toNode) const
{
    using namespace obs_defs_detail;
    return FindFirst(
        [&](const std::uint8_t* r) { return ObsInt(r, L::kLink) < 0 && MatchesTypeNodes(r, type, fromNode, toNode); });
}

std::uint8_t* CObsDefList::FindByNode(const int* nodeId, bool from, bool to) const
{
    using namespace obs_defs_detail;
    if (nodeId == nullptr)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) { return TouchesNode(r, *nodeId, from, to); });
}

std::uint8_t* CObsDefList::FindPartner(const std::uint8_t* record) const
{
    using namespace obs_defs_detail;
    // A record with link 5 gets the first record with link -5, and the other way round.
    return record == nullptr ? nullptr : FindFirstWithInt32(L::kLink, NegatedLink(record));
}

std::uint8_t* CObsDefList::FindDepthPartner(const std::uint8_t* record) const
{
    using namespace obs_defs_detail;
    if (record == nullptr)
        return nullptr;
    const std::int32_t partnerLink = NegatedLink(record);
    auto findOfTypes = [&](int a, int b) {
        return FindFirst([&](const std::uint8_t* r) {
            const int type = ObsInt(r, L::kType);
            return (type == a || type == b) && ObsInt(r, L::kLink) == partnerLink;
        });
    };
    const int type = ObsInt(record, L::kType);
    // Type 91 prefers a partner of type 51 or 88, whichever comes first in the list. Only when
    // neither exists is type 11 tried, in a second walk, so a type 11 record nearer the head does
    // not win. Type 97 accepts type 11 alone, and other types have no depth partner.
    if (type == 91) {
        std::uint8_t* depth = findOfTypes(51, 88);
        return depth != nullptr ? depth : findOfTypes(11, 11);
    }
    return type == 97 ? findOfTypes(11, 11) : nullptr;
}

std::uint8_t* CObsDefList::FindNthSensorObservation(int systemId, int n) const
{
    using namespace obs_defs_detail;
    if (systemId <= 0)
        return nullptr;
    // Both kinds share one counter, so n is the position among sensor data and sidescan
    // observations together, not within either kind.
    return FindNth(*this, n, [&](const std::uint8_t* r) {
        return ObsInt(r, L::kSystemId) == systemId && (IsSensorDataObservation(r) || IsSidescanObservation(r));
    });
}

// ---- Counts and labels -------------------------------------------------------

int CObsDefList::CountOfType(int type) const
{
    using namespace obs_defs_detail;
    // -1 marks an argument that cannot be counted, as opposed to 0 for no matches. Type 0 is a
    // valid question here, whereas the system and node counts below refuse 0.
    return type < 0 ? -1 : CountIf([&](const std::uint8_t* r) { return ObsInt(r, L::kType) == type; });
}

int CObsDefList::CountOfSystem(int systemId) const
{
    using namespace obs_defs_detail;
    return systemId <= 0 ? -1 : CountIf([&](const std::uint8_t* r) { return ObsInt(r, L::kSystemId) == systemId; });
}

int CObsDefList::CountOfNodes(int fromNode, int toNode) const
{
    using namespace obs_defs_detail;
    if (fromNode <= 0)
        return -1;
    return CountIf([&](const std::uint8_t* r) {
        return ObsInt(r, L::kFromNodeId) == fromNode && MatchesIfPositive(toNode, ObsInt(r, L::kToNodeId));
    });
}

// Adds to what `ids` already holds and does not empty it, so calls on several lists gather one set
// without repeats. New ids keep list order. Stored ids are cast to unsigned, so -1 would appear as
// 4294967295.
void CObsDefList::CollectSystemIds(CUIntArray& ids) const
{
    using namespace obs_defs_detail;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const auto id = static_cast<UINT>(ObsInt(GetNextRecord(position), L::kSystemId));
        bool held = false;
        for (INT_PTR i = 0; i < ids.GetSize() && !held; ++i)
            held = ids[i] == id;
        if (!held)
            ids.Add(id);
    }
}

// Counts fields, not records: a record with the text in both labels adds 2. The skip ids leave out
// up to three records, and a result of -1 means that the system or the text was missing.
int CObsDefList::CountLabelUses(int systemId, const char* text, int skip1, int skip2, int skip3) const
{
    using namespace obs_defs_detail;
    if (systemId <= 0 || text == nullptr || *text == '\0')
        return -1;
    const std::string label(text);
    int count = 0;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* record = GetNextRecord(position);
        const int id = ObsInt(record, L::kId);
        if (ObsInt(record, L::kSystemId) != systemId || id == skip1 || id == skip2 || id == skip3)
            continue;
        count += LabelEquals(record, L::kLabel1, label) ? 1 : 0;
        count += LabelEquals(record, L::kLabel2, label) ? 1 : 0;
    }
    return count;
}

void CObsDefList::ClearLabel(int systemId, const char* text)
{
    using namespace obs_defs_detail;
    if (systemId <= 0 || text == nullptr || *text == '\0')
        return;
    const std::string label(text);
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        if (ObsInt(record, L::kSystemId) != systemId)
            continue;
        for (const int offset : {L::kLabel1, L::kLabel2}) {
            // Zeroes the whole field rather than just its first byte, so nothing of the old label
            // remains in the record.
            if (LabelEquals(record, offset, label))
                rb::FillBytes(ObsBytes(record), offset, 0, L::kLabelWidth);
        }
    }
}

// ---- Queries into a caller's list ----------------------------------------------

namespace obs_defs_detail {

// Empties the result, then appends copies of the records for which match
// holds.
template <typename Match>
void CopyMatching(const CObsDefList& list, CObsDefList& result, Match match)
{
    // The result is emptied before the walk starts, so it must be a different list from the one
    // being searched. It is emptied even when nothing matches.
    DeleteListItems(result);
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* record = list.GetNextRecord(position);
        if (match(record))
            result.AppendCopy(record);
    }
}

// The same for the records themselves, lent.
template <typename Match>
void LendMatching(const CObsDefList& list, CLentRecordList& result, Match match)
{
    result.RemoveAll();
    for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = list.GetNextRecord(position);
        // Stores the list's own pointers. They hold only while this list keeps the records, and
        // writing through them changes the list.
        if (match(record))
            result.AddTail(record);
    }
}

// True when both node ids are positive, both nodes are in the list, and the
// record runs from the object to another (leaving) or into it (entering).
bool CrossesObject(const CNodeDefList& nodes, const std::uint8_t* record, int objectId, bool leaving)
{
    const int fromNode = ObsInt(record, L::kFromNodeId);
    const int toNode = ObsInt(record, L::kToNodeId);
    if (fromNode <= 0 || toNode <= 0)
        return false;
    bool fromFound = false;
    bool toFound = false;
    const int fromObject = ObjectOfNode(nodes, fromNode, fromFound);
    const int toObject = ObjectOfNode(nodes, toNode, toFound);
    if (!fromFound || !toFound)
        return false;
    // For a record from object 1 to object 2, leaving is true for object 1 and entering for object
    // 2. A record between two nodes of the same object is neither, since the outside end must
    // differ.
    const int inside = leaving ? fromObject : toObject;
    const int outside = leaving ? toObject : fromObject;
    return inside == objectId && outside != objectId;
}

} // namespace obs_defs_detail

void CObsDefList::CopyOfSystem(CObsDefList& result, int systemId) const
{
    using namespace obs_defs_detail;
    CopyMatching(*this, result, [&](const std::uint8_t* r) { return ObsInt(r, L::kSystemId) == systemId; });
}

void CObsDefList::CopyOfType(CObsDefList& result, int type) const
{
    using namespace obs_defs_detail;
    CopyMatching(*this, result, [&](const std::uint8_t* r) { return ObsInt(r, L::kType) == type; });
}

void CObsDefList::CopyByName(CObsDefList& result, const char* text) const
{
    using namespace obs_defs_detail;
    // A null text is searched as an empty name, because a std::string must not be built from null.
    // The comparison below is exact, case included, unlike that of the two labels.
    const std::string name = text == nullptr ? std::string() : std::string(text);
    CopyMatching(*this, result,
                 [&](const std::uint8_t* r) { return rb::ReadText(ObsBytes(r), L::kLabel3, L::kLabel3Width) == name; });
}

void CObsDefList::CopyOfTypeFromObject(CObsDefList& result, const CNodeDefList* nodes, int type, int objectId) const
{
    using namespace obs_defs_detail;
    CopyMatching(*this, result, [&](const std::uint8_t* r) {
        const int fromNode = ObsInt(r, L::kFromNodeId);
        bool found = false;
        // `found` is tested after the call that sets it. Without it, objectId 0 would also match
        // records whose node is missing from the list. Null `nodes` leaves the result empty.
        return nodes != nullptr && ObsInt(r, L::kType) == type && fromNode > 0 &&
               ObjectOfNode(*nodes, fromNode, found) == objectId && found;
    });
}

void CObsDefList::CopyLeavingObject(CObsDefList& result, const CNodeDefList* nodes, int objectId) const
{
    using namespace obs_defs_detail;
    CopyMatching(*this, result,
                 [&](const std::uint8_t* r) { return nodes != nullptr && CrossesObject(*nodes, r, objectId, true); });
}

void CObsDefList::CopyEnteringObject(CObsDefList& result, const CNodeDefList* nodes, int objectId) const
{
    using namespace obs_defs_detail;
    CopyMatching(*this, result,
                 [&](const std::uint8_t* r) { return nodes != nullptr && CrossesObject(*nodes, r, objectId, false); });
}

void CObsDefList::LendByNodes(CLentRecordList& result, const int* fromNode, const int* toNode) const
{
    using namespace obs_defs_detail;
    // Both ends must equal the given ids exactly; 0 is no wildcard here, unlike in
    // FindByTypeNodes. If either pointer is null the result is emptied and stays empty.
    LendMatching(*this, result, [&](const std::uint8_t* r) {
        return fromNode != nullptr && toNode != nullptr && ObsInt(r, L::kFromNodeId) == *fromNode &&
               ObsInt(r, L::kToNodeId) == *toNode;
    });
}

void CObsDefList::LendByNode(CLentRecordList& result, const int* nodeId, bool from, bool to) const
{
    using namespace obs_defs_detail;
    LendMatching(*this, result,
                 [&](const std::uint8_t* r) { return nodeId != nullptr && TouchesNode(r, *nodeId, from, to); });
}

// ---- Tree items ------------------------------------------------------------------

void CObsDefList::AddTreeItemsOfSystem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int systemId,
                                       int imageBase) const
{
    using namespace obs_defs_detail;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        if (ObsInt(record, L::kSystemId) == systemId)
            InsertObservationItem(tree, parent, record, imageBase);
    }
}

void CObsDefList::AddTreeItemsFromNode(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int nodeId,
                                       int imageBase) const
{
    using namespace obs_defs_detail;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        // Type 33 gets no observation item here; AddTreeItemsWithStations shows such records as
        // their node instead.
        if (ObsInt(record, L::kFromNodeId) == nodeId && ObsInt(record, L::kType) != 33)
            InsertObservationItem(tree, parent, record, imageBase);
    }
}

void CObsDefList::AddTreeItemsWithStations(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int systemId,
                                           int imageBase, const CNodeDefList* nodes, int nodeImageBase) const
{
    using namespace obs_defs_detail;
    // Nodes already inserted, compared by address. Several type 33 records from the same node thus
    // give a single node item, placed where the first of them stands in the list.
    std::vector<const std::uint8_t*> shownNodes;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        if (ObsInt(record, L::kSystemId) != systemId)
            continue;
        if (ObsInt(record, L::kType) != 33) {
            InsertObservationItem(tree, parent, record, imageBase);
            continue;
        }
        std::uint8_t* node = nodes == nullptr ? nullptr : nodes->FindNodeById(ObsInt(record, L::kFromNodeId));
        if (node == nullptr || std::find(shownNodes.begin(), shownNodes.end(), node) != shownNodes.end())
            continue;
        shownNodes.push_back(node);
        InsertNodeItem(tree, parent, node, nodeImageBase);
    }
}

// ---- Corrections ---------------------------------------------------------------------

double ApplyCorrectionTerms(double x, double o, double s, double q)
{
    // A scale of 0 means that none is set. Only the offset is applied then, and the quadratic term
    // is ignored too.
    if (s == 0.0)
        return x + o;
    double y = (x + o) * s;
    // The quadratic term uses the raw x, without offset or scale. With x = 10, o = 2, s = 3 and q
    // = 0.5 the result is 12 * 3 + 0.5 * 100 = 86.
    if (q != 0.0)
        y += q * x * x;
    return y;
}

// Inverse of ApplyCorrectionTerms, with the same special cases in the same order. A change to the
// formula there has to be made here as well, or values no longer survive the round trip.
double RemoveCorrectionTerms(double y, double o, double s, double q)
{
    if (s == 0.0)
        return y - o;
    if (q == 0.0)
        return y / s - o;
    // Discriminant of q*x*x + s*x + (o*s - y) = 0. For y = 86, o = 2, s = 3 and q = 0.5 it is 80 *
    // 2 + 9 = 169, so r = 13 and the roots are 10 and -16. A negative d has no real solution and
    // yields NaN.
    const double d = (y - o * s) * 4.0 * q + s * s;
    const double r = std::sqrt(d);
    const double first = (s - r) * -0.5 / q;
    const double second = (r + s) * -0.5 / q;
    // Picks the root nearer to y, on the footing that a correction changes a value only
    // moderately. In the example 10 is 76 away from 86 and -16 is 102 away, so 10 comes back. A
    // tie goes to the second root.
    return std::fabs(first - y) >= std::fabs(second - y) ? second : first;
}

namespace obs_defs_detail {
double CorrectionOffset(const std::uint8_t* record)
{
    // The two stored offsets act as one sum, and applying and removing both take it from here,
    // which keeps them in step.
    return ObsDouble(record, L::kOffset1) + ObsDouble(record, L::kOffset2);
}
} // namespace obs_defs_detail

double ApplyObsCorrection(double x, const std::uint8_t* record)
{
    using namespace obs_defs_detail;
    if (record == nullptr)
        return x;
    return ApplyCorrectionTerms(x, CorrectionOffset(record), ObsDouble(record, L::kScale),
                                ObsDouble(record, L::kQuadratic));
}

double RemoveObsCorrection(double y, const std::uint8_t* record)
{
    using namespace obs_defs_detail;
    if (record == nullptr)
        return y;
    return RemoveCorrectionTerms(y, CorrectionOffset(record), ObsDouble(record, L::kScale),
                                 ObsDouble(record, L::kQuadratic));
}

double ApplyScaleTerm(double x, double s)
{
    return s == 0.0 ? x : x * s;
}

double ApplyObsScale(double x, const std::uint8_t* record)
{
    using namespace obs_defs_detail;
    return record == nullptr ? x : ApplyScaleTerm(x, ObsDouble(record, L::kScale));
}

double ApplyObsRatio(double x, const std::uint8_t* record)
{
    using namespace obs_defs_detail;
    if (record == nullptr)
        return x;
    const double base = ObsDouble(record, L::kRatioBase);
    const double value = ObsDouble(record, L::kRatioValue);
    // Needs both values; if either is 0 the ratio counts as unset and x passes through. With base
    // 4 and value 5, 8 becomes 10, and RemoveObsRatio turns 10 back into 8.
    return base != 0.0 && value != 0.0 ? x * value / base : x;
}

double RemoveObsRatio(double x, const std::uint8_t* record)
{
    using namespace obs_defs_detail;
    if (record == nullptr)
        return x;
    const double base = ObsDouble(record, L::kRatioBase);
    const double value = ObsDouble(record, L::kRatioValue);
    return base != 0.0 && value != 0.0 ? x * base / value : x;
}

double CObsDefList::ApplyCorrection(double x, int id) const
{
    // An id of 0 or less, or one not in the list, gives a null record, and x then comes back
    // unchanged. Callers cannot tell this from a correction that has no effect.
    return ApplyObsCorrection(x, FindObservationById(id));
}

double CObsDefList::ApplyScale(double x, int id) const
{
    return ApplyObsScale(x, FindObservationById(id));
}
