/*
 * Looks up, sorts, copies and loads node records, which are held as raw byte blocks and read
 * through the offsets in NodeDefLayout. The base list stores the records and does the generic
 * searching and saving; the code here adds the meaning of the fields. Nodes are reached by Id, by
 * number or by owning object, and links in a header list refer to them by number, so link queries
 * resolve numbers against this list first. Copying between lists skips a node whose positive Id is
 * already held in the filtered append methods, but not in the plain copies. Coordinate comparisons
 * for sorting and alignment share one tolerance, while the origin test is exact.
 */
#include "projdb/node_defs.h"

#include "core/list_sink.h"
#include "platform/units/units.h"
#include "projdb/definition_texts.h"
#include "projdb/header_list.h"
#include "projdb/object_defs.h"
#include "projdb/observation_type_defaults.h"
#include "projdb/record_bytes.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace node_defs_detail {

namespace rb = Vyk::RecordBytes;
namespace L = NodeDefLayout;

rb::ConstBytes NodeBytes(const std::uint8_t* record)
{
    return {record, L::kSize};
}
std::int32_t NodeInt(const std::uint8_t* record, int offset)
{
    return rb::ReadInt32(NodeBytes(record), offset);
}
// The three coordinates are consecutive doubles, so axis 2 is read 16 bytes after the first. The
// axis is not checked here; callers must pass 0 to 2.
double NodeCoordinate(const std::uint8_t* record, int axis)
{
    return rb::ReadDouble(NodeBytes(record), L::kX + 8 * axis);
}
// Compares exactly, without the tolerance: a node at 0.0005 on one axis is not an origin.
bool IsOrigin(const std::uint8_t* record)
{
    return NodeCoordinate(record, 0) == 0.0 && NodeCoordinate(record, 1) == 0.0 && NodeCoordinate(record, 2) == 0.0;
}
bool SameCoordinate(double a, double b, double tolerance)
{
    return std::fabs(a - b) < tolerance;
}

// The axis a pair is compared on: the requested one, else the next that
// tells them apart, else the requested one.
int ChosenAxis(const std::uint8_t* a, const std::uint8_t* b, int axis, double tolerance)
{
    // The axes are tried cyclically. For a requested axis of 2, a pair equal there within the
    // tolerance is compared on 0 and then on 1.
    for (int step = 0; step < 3; ++step) {
        const int candidate = (axis + step) % 3;
        if (!SameCoordinate(NodeCoordinate(a, candidate), NodeCoordinate(b, candidate), tolerance))
            return candidate;
    }
    return axis;
}

// True when the pair is out of order for the sort.
bool NeedsSwap(const std::uint8_t* first, const std::uint8_t* second, int axis, bool ascending, double tolerance)
{
    const int chosen = ChosenAxis(first, second, axis, tolerance);
    const double a = NodeCoordinate(first, chosen);
    const double b = NodeCoordinate(second, chosen);
    // Both comparisons are strict, so equal values are never swapped. With a non-strict test, an
    // equal pair would be swapped on every pass and SortByCoordinate would not end.
    return ascending ? a > b : a < b;
}

// Nodes A and B of a link record (RecId 230) when both exist on different
// objects.
bool LinkedPair(const CNodeDefList& nodes, const sHdrEntry& entry, const std::uint8_t*& a, const std::uint8_t*& b)
{
    // A negative size is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned length. The record holds node numbers, not Ids, at bytes 0 and 4.
    const rb::ConstBytes link{entry.pData, static_cast<std::size_t>(std::max(entry.Size, 0))};
    const int numberA = rb::ReadInt32(link, 0);
    const int numberB = rb::ReadInt32(link, 4);
    if (numberA < 1 || numberB < 1)
        return false;
    // The outputs are assigned before the final test, so one or both may be set even when the
    // result is false. Callers may use them only after true.
    a = nodes.FindByNumber(numberA);
    b = nodes.FindByNumber(numberB);
    return a != nullptr && b != nullptr && NodeInt(a, L::kObjectId) != NodeInt(b, L::kObjectId);
}

inline constexpr int kNodeLinkRecId = 230;
inline constexpr int kDredgingRecId = 207;
inline constexpr int kDredgingPartRecId = 217;

void UpgradeAttributes(std::uint8_t* record)
{
    UpgradeNodeUnitFields(record);
}

} // namespace node_defs_detail

// One millimetre, converted by MetersToUnits. Searches and sorts fetch it once before their loops
// and pass it down to the comparisons.
double NodeCoordinateTolerance()
{
    return MetersToUnits(0.001);
}

CNodeDefList::CNodeDefList() : CDefinitionList(NodeDefLayout::kSize, NodeDefLayout::kId, NodeDefLayout::kSize112) {}

// Delegates to the default constructor first, so the record size and offsets are set before
// anything is appended. A null source gives an empty list.
CNodeDefList::CNodeDefList(const CNodeDefList* other) : CNodeDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

CNodeDefList::CNodeDefList(int objectId, const CNodeDefList* source) : CNodeDefList()
{
    CopyFromObject(objectId, source, true);
}

void CNodeDefList::CopyFrom(const CNodeDefList* other, bool keep)
{
    // This check must come before DeleteAll: copying a list onto itself would otherwise destroy
    // the source. A null source leaves the present nodes in place even when keep is false.
    if (other == nullptr || other == this)
        return;
    if (!keep)
        DeleteAll();
    AppendCopiesOf(*other);
}

void CNodeDefList::CopyFromObject(int objectId, const CNodeDefList* source, bool keep)
{
    using namespace node_defs_detail;
    if (source == nullptr || source == this)
        return;
    if (!keep)
        DeleteAll();
    // Appends in source order and does not look for Ids already held, unlike AppendOfObject.
    for (POSITION position = source->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* record = source->GetNextRecord(position);
        if (NodeInt(record, L::kObjectId) == objectId)
            AppendCopy(record);
    }
}

int CNodeDefList::Compare(const CNodeDefList& other) const
{
    return CompareRecords(other);
}

int CNodeDefList::Save(CFile& file)
{
    return SaveRecords(file, NodeDefLayout::kBlock, nullptr);
}

int CNodeDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr);
}

int CNodeDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return LoadRecordsFromIpcBuffer(buffer, block, nullptr);
}

// Builds a current record from the 112-byte form. Bytes 0 to 11, 76 to 83 and 88 to 111 keep their
// offsets, the name is rewritten as text, and what is not set here stays zero. The buffers must
// not overlap, because the target is zeroed before the source is read.
void ConvertNodeDef112(const std::uint8_t* source, std::uint8_t* target)
{
    namespace rb = Vyk::RecordBytes;
    namespace L = NodeDefLayout;
    std::memset(target, 0, L::kSize);
    std::memcpy(target, source, 12);
    // The old name field is 60 bytes. Going through the text functions rather than memcpy fits it
    // to the current field width.
    rb::WriteText({target, L::kSize}, L::kName, L::kNameWidth, rb::ReadText({source, L::kSize112}, L::kName, 60));
    std::memcpy(target + 76, source + 76, 8);
    rb::WriteInt32({target, L::kSize}, L::kOldMarker, -1);
    std::memcpy(target + 88, source + 88, 24);
}

int CNodeDefList::LoadRecords(CFile& file)
{
    using namespace node_defs_detail;
    // Nodes already in the list are kept; records from the block are added behind them. A result
    // of 0 means that the block start could not be read, the block is of another kind, or a record
    // was cut short.
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return 0;
    if (blockId != L::kBlock && blockId != L::kBlock112)
        return 0;
    const std::size_t readSize = blockId == L::kBlock ? L::kSize : L::kSize112;
    std::uint8_t scratch[L::kSize] = {};
    while (file.GetPosition() < end) {
        // The bytes go to a scratch buffer first, so a failed read adds no half-filled node.
        // Records appended before the failure remain in the list.
        if (!ReadRecordBytes(file, end, scratch, readSize))
            return 0;
        std::uint8_t* record = AppendNewRecord();
        if (blockId == L::kBlock)
            std::memcpy(record, scratch, L::kSize);
        else
            ConvertNodeDef112(scratch, record);
        // Runs after the layout conversion, so the upgrade sees a record of current size whichever
        // block it came from.
        UpgradeAttributes(record);
    }
    return 1;
}

// ---- Lookups ---------------------------------------------------------------

std::uint8_t* CNodeDefList::FindNodeById(int id) const
{
    // Ids of 0 or less never match, even if a record stores such a value. The duplicate checks
    // elsewhere rely on the same rule and treat only positive Ids as identifying a node.
    return id <= 0 ? nullptr : FindFirstWithInt32(NodeDefLayout::kId, id);
}

std::uint8_t* CNodeDefList::FindByNumber(int number) const
{
    return number <= 0 ? nullptr : FindFirstWithInt32(NodeDefLayout::kNumber, number);
}

// Gives 0 both for a node away from the origin and for an unknown Id.
int CNodeDefList::IsOriginNode(int id) const
{
    const std::uint8_t* node = FindNodeById(id);
    return node != nullptr && node_defs_detail::IsOrigin(node) ? 1 : 0;
}

std::uint8_t* CNodeDefList::FindObjectOrigin(int objectId) const
{
    using namespace node_defs_detail;
    if (objectId <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) { return NodeInt(r, L::kObjectId) == objectId && IsOrigin(r); });
}

int CNodeDefList::GetObjectId(int nodeId) const
{
    const std::uint8_t* node = FindNodeById(nodeId);
    return node == nullptr ? -1 : node_defs_detail::NodeInt(node, NodeDefLayout::kObjectId);
}

int CNodeDefList::CountOfObject(int objectId) const
{
    using namespace node_defs_detail;
    // An invalid object gives -1, while a valid one without nodes gives 0.
    return objectId <= 0 ? -1 : CountIf([&](const std::uint8_t* r) { return NodeInt(r, L::kObjectId) == objectId; });
}

// Three outcomes besides a real number need telling apart: 0 for an Id that is not positive, and
// -1 when no node has the Id or the one that has it is not of the satellite type.
int CNodeDefList::GetSatelliteNumber(int nodeId) const
{
    using namespace node_defs_detail;
    if (nodeId <= 0)
        return 0;
    const std::uint8_t* node = FindFirst([&](const std::uint8_t* r) {
        return NodeInt(r, L::kId) == nodeId && NodeInt(r, L::kType) == L::kTypeSatellite;
    });
    return node == nullptr ? -1 : NodeInt(node, L::kSatelliteNumber);
}

int CNodeDefList::FindSatelliteNode(int satelliteNumber, int observationType) const
{
    using namespace node_defs_detail;
    // Only observation types 20 to 23 and 33 lead to a search; for others the answer is -1
    // whatever the list holds.
    const bool satelliteType = (observationType >= 20 && observationType <= 23) || observationType == 33;
    if (!satelliteType)
        return -1;
    const std::uint8_t* node = FindFirst([&](const std::uint8_t* r) {
        return NodeInt(r, L::kType) == L::kTypeSatellite && NodeInt(r, L::kSatelliteNumber) == satelliteNumber;
    });
    return node == nullptr ? -1 : NodeInt(node, L::kId);
}

int CNodeDefList::GetIdOfNumber(int number) const
{
    // Only the last four digits count in a larger number: 120034 is looked up as 34. A multiple
    // such as 20000 becomes 0, which FindByNumber refuses, so the result is -1.
    if (number > 9999)
        number %= 10000;
    const std::uint8_t* node = FindByNumber(number);
    return node == nullptr ? -1 : node_defs_detail::NodeInt(node, NodeDefLayout::kId);
}

namespace node_defs_detail {

// Another node of the node's object equal on the two axes other than
// `axis`; false for the node itself.
bool IsAlignedWith(const std::uint8_t* candidate, const std::uint8_t* node, int axis, double tolerance)
{
    // The remaining axes follow cyclically: for axis 1 they are 2 and 0. The node may therefore
    // differ by any amount along the axis itself.
    const int first = (axis + 1) % 3;
    const int second = (axis + 2) % 3;
    return NodeInt(candidate, L::kId) != NodeInt(node, L::kId) &&
           NodeInt(candidate, L::kObjectId) == NodeInt(node, L::kObjectId) &&
           SameCoordinate(NodeCoordinate(candidate, first), NodeCoordinate(node, first), tolerance) &&
           SameCoordinate(NodeCoordinate(candidate, second), NodeCoordinate(node, second), tolerance);
}

} // namespace node_defs_detail

std::uint8_t* CNodeDefList::FindAlignedNode(int nodeId, int axis) const
{
    using namespace node_defs_detail;
    const std::uint8_t* node = FindNodeById(nodeId);
    if (node == nullptr || axis < 0 || axis > 2)
        return nullptr;
    const double tolerance = NodeCoordinateTolerance();
    // Returns the first match in list order, not the nearest one along the axis.
    return FindFirst([&](const std::uint8_t* r) { return IsAlignedWith(r, node, axis, tolerance); });
}

int CNodeDefList::CountAlignedNodes(int nodeId, int axis) const
{
    using namespace node_defs_detail;
    const std::uint8_t* node = FindNodeById(nodeId);
    if (node == nullptr || axis < 0 || axis > 2)
        return 0;
    const double tolerance = NodeCoordinateTolerance();
    return CountIf([&](const std::uint8_t* r) { return IsAlignedWith(r, node, axis, tolerance); });
}

std::uint8_t* CNodeDefList::FindPositionNode(int nodeId, const CObjDefList* objects) const
{
    using namespace node_defs_detail;
    if (objects == nullptr || objects->IsEmpty() || nodeId <= 0)
        return nullptr;
    std::uint8_t* node = FindNodeById(nodeId);
    if (node == nullptr)
        return nullptr;
    // An origin node stands for itself, so it is returned before its object is looked up and even
    // when that object is not in the list.
    if (IsOrigin(node))
        return node;
    const int objectId = NodeInt(node, L::kObjectId);
    if (objectId <= 0 || objects->FindObjectById(objectId) == nullptr)
        return nullptr;
    // The object names its reference node by Id, which is resolved in this list; if it is not held
    // here, the result is null.
    return FindNodeById(objects->GetReferenceNodeId(objectId));
}

// ---- Sorting ---------------------------------------------------------------

int CNodeDefList::SortByCoordinate(int axis, bool ascending)
{
    using namespace node_defs_detail;
    // With fewer than two nodes there is nothing to order and the result is 0. From two on it is
    // 1, even if no pair had to move.
    if (GetCount() < 2)
        return 0;
    if (axis < 0 || axis > 2)
        axis = 0;
    const double tolerance = NodeCoordinateTolerance();
    bool swapped = true;
    // Neighbours are swapped pass after pass until one pass changes nothing. Ascending values 3,
    // 1, 2 become 1, 3, 2 and then 1, 2, 3 in the first pass; the second finds no swap and ends
    // the loop.
    while (swapped) {
        swapped = false;
        POSITION current = GetHeadPosition();
        POSITION next = current;
        GetNext(next);
        while (next != nullptr) {
            // References into the list are needed so that the swap exchanges the stored pointers.
            // The records stay where they are in memory, so pointers to them remain valid after
            // sorting.
            void*& first = GetAt(current);
            void*& second = GetAt(next);
            if (NeedsSwap(static_cast<std::uint8_t*>(first), static_cast<std::uint8_t*>(second), axis, ascending,
                          tolerance)) {
                std::swap(first, second);
                swapped = true;
            }
            current = next;
            GetNext(next);
        }
    }
    return 1;
}

int CNodeDefList::SortByObjects(const CObjDefList* objects, int axis, bool ascending)
{
    using namespace node_defs_detail;
    if (objects == nullptr || objects->GetCount() < 2 || GetCount() < 2)
        return 0;
    // A sorted copy is taken first because DeleteAll below empties this list, which is then
    // refilled from the copy. Each object's nodes thus keep their coordinate order, and the groups
    // follow the order of the object list.
    CNodeDefList sorted(this);
    sorted.SortByCoordinate(axis, ascending);
    DeleteAll();
    for (POSITION objectPosition = objects->GetHeadPosition(); objectPosition != nullptr;) {
        const int objectId = rb::ReadInt32(objects->Bytes(objects->GetNextRecord(objectPosition)), ObjDefLayout::kId);
        for (POSITION position = sorted.GetHeadPosition(); position != nullptr;) {
            const std::uint8_t* node = sorted.GetNextRecord(position);
            const int id = NodeInt(node, L::kId);
            // The second test keeps a positive Id from being added twice; the first such node in
            // coordinate order wins.
            if (NodeInt(node, L::kObjectId) == objectId && !(id > 0 && FindNodeById(id) != nullptr))
                AppendCopy(node);
        }
    }
    // Picks up nodes whose object is not in the object list, grouped by type in this order. Those
    // already placed under an object are passed over by their positive Id.
    for (const int type : {L::kTypeFixed, L::kTypeStation, L::kTypeSatellite, 0})
        AppendOfType(type, &sorted, true);
    sorted.DeleteAll();
    return 1;
}

// ---- Filling from another list ---------------------------------------------------

namespace node_defs_detail {

// Copies (or, lending, the records themselves) of the source's nodes whose
// int32 at `offset` is `value`, unless a node with the same positive Id is
// held; the list is emptied first unless `keep`. True when anything was
// appended, or, lending, when the source has such a node.
bool AppendMatchingNodes(CNodeDefList& list, int offset, int value, const CNodeDefList* source, bool keep, bool lend)
{
    // Emptying comes before the source check, so with keep false a null source still clears the
    // list. CopyFrom behaves differently and leaves it alone.
    if (!keep)
        DeleteListItems(list);
    if (source == nullptr || source == &list)
        return false;
    bool result = false;
    for (POSITION position = source->GetHeadPosition(); position != nullptr;) {
        std::uint8_t* node = source->GetNextRecord(position);
        if (NodeInt(node, offset) != value)
            continue;
        // When lending, a match counts even if the duplicate check below then skips it. When
        // copying, only a node really appended makes the result true.
        result = result || lend;
        const int id = NodeInt(node, L::kId);
        if (id > 0 && list.FindNodeById(id) != nullptr)
            continue;
        if (lend)
            list.AppendBorrowed(node);
        else
            list.AppendCopy(node);
        result = true;
    }
    return result;
}

} // namespace node_defs_detail

bool CNodeDefList::AppendOfType(int type, const CNodeDefList* source, bool keep)
{
    return node_defs_detail::AppendMatchingNodes(*this, NodeDefLayout::kType, type, source, keep, false);
}

bool CNodeDefList::AppendOfObject(int objectId, const CNodeDefList* source, bool keep)
{
    return node_defs_detail::AppendMatchingNodes(*this, NodeDefLayout::kObjectId, objectId, source, keep, false);
}

// The appended entries are the source's own records, so a change made through either list shows in
// both, and they are usable only as long as the source keeps them.
bool CNodeDefList::LendOfObject(int objectId, CNodeDefList* source, bool keep)
{
    return node_defs_detail::AppendMatchingNodes(*this, NodeDefLayout::kObjectId, objectId, source, keep, true);
}

// ---- Header-list queries ---------------------------------------------------------

int CNodeDefList::CopyDredgingNodes(CNodeDefList& result, int key, const CHdrList& header) const
{
    using namespace node_defs_detail;
    DeleteListItems(result);
    const sHdrEntry* dredging = nullptr;
    POSITION position = nullptr;
    // Stops at the first matching record in header order. A key of -1 accepts any record of the
    // kind, without reading its key.
    for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr && dredging == nullptr;
         entry = header.GetNextEntry(position)) {
        const rb::ConstBytes bytes{entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))};
        if (entry->RecId == kDredgingRecId && (key == -1 || rb::ReadInt32(bytes, 0) == key))
            dredging = entry;
    }
    if (dredging == nullptr)
        return static_cast<int>(result.GetCount());
    const rb::ConstBytes bytes{dredging->pData, static_cast<std::size_t>(std::max(dredging->Size, 0))};
    auto appendNumber = [&](int number) {
        const std::uint8_t* node = FindByNumber(number);
        if (node != nullptr)
            result.AppendCopy(node);
    };
    // The number at byte 8 is used only when positive. The one at byte 12 needs no such test,
    // since FindByNumber gives null for 0 or less and appendNumber then adds nothing.
    if (rb::ReadInt32(bytes, 8) > 0)
        appendNumber(rb::ReadInt32(bytes, 8));
    appendNumber(rb::ReadInt32(bytes, 12));
    // A positive value at byte 44 brings in the part records. They are not filtered by key: each
    // one in the header contributes its number at byte 12.
    if (rb::ReadInt32(bytes, 44) > 0) {
        POSITION partPosition = nullptr;
        for (const sHdrEntry* entry = header.GetFirstEntry(partPosition); entry != nullptr;
             entry = header.GetNextEntry(partPosition)) {
            if (entry->RecId == kDredgingPartRecId)
                appendNumber(rb::ReadInt32({entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))}, 12));
        }
    }
    return static_cast<int>(result.GetCount());
}

std::uint8_t* CNodeDefList::FindLinkedNode(int objectId, const CHdrList& header) const
{
    using namespace node_defs_detail;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr;
         entry = header.GetNextEntry(position)) {
        const std::uint8_t* a = nullptr;
        const std::uint8_t* b = nullptr;
        if (entry->RecId != kNodeLinkRecId || !LinkedPair(*this, *entry, a, b))
            continue;
        // LinkedPair accepts only nodes on different objects, so at most one side can belong to
        // the object and the order of the two tests does not matter.
        if (NodeInt(a, L::kObjectId) == objectId)
            return const_cast<std::uint8_t*>(a);
        if (NodeInt(b, L::kObjectId) == objectId)
            return const_cast<std::uint8_t*>(b);
    }
    return nullptr;
}

int CNodeDefList::GetLinkedNodeId(int objectId, const CHdrList& header) const
{
    // Separates two kinds of nothing: -1 when the header has no link records at all, and 0 when it
    // has some but none yields a node of this object.
    if (!header.HasRecords(node_defs_detail::kNodeLinkRecId))
        return -1;
    const std::uint8_t* node = FindLinkedNode(objectId, header);
    return node == nullptr ? 0 : node_defs_detail::NodeInt(node, NodeDefLayout::kId);
}

int CNodeDefList::CountLinkedNodes(int objectId, const CHdrList& header) const
{
    using namespace node_defs_detail;
    int count = 0;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr;
         entry = header.GetNextEntry(position)) {
        const std::uint8_t* a = nullptr;
        const std::uint8_t* b = nullptr;
        // A link is counted once, whichever end lies on the object. Links between two nodes of the
        // same object are left out by LinkedPair.
        if (entry->RecId == kNodeLinkRecId && LinkedPair(*this, *entry, a, b) &&
            (NodeInt(a, L::kObjectId) == objectId || NodeInt(b, L::kObjectId) == objectId))
            ++count;
    }
    return count;
}

bool CNodeDefList::CopyLinkedNodes(int idOrNumber, const CNodeDefList* source, const CHdrList& header, bool keep)
{
    using namespace node_defs_detail;
    if (!keep)
        DeleteListItems(*this);
    if (source == nullptr || source == this)
        return false;
    // Values above 9999 are taken as Ids and the rest as numbers: 9999 is looked up as a number,
    // 10000 as an Id.
    const std::uint8_t* start = idOrNumber > 9999 ? source->FindNodeById(idOrNumber) : source->FindByNumber(idOrNumber);
    if (start == nullptr)
        return false;
    const int startNumber = NodeInt(start, L::kNumber);
    bool appended = false;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr;
         entry = header.GetNextEntry(position)) {
        if (entry->RecId != kNodeLinkRecId)
            continue;
        // The link is read directly instead of through LinkedPair, because here a link between two
        // nodes of the same object counts too.
        const rb::ConstBytes link{entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))};
        const int numberA = rb::ReadInt32(link, 0);
        const int numberB = rb::ReadInt32(link, 4);
        int other = 0;
        if (numberA == startNumber)
            other = numberB;
        else if (numberB == startNumber)
            other = numberA;
        else
            continue;
        const std::uint8_t* node = source->FindByNumber(other);
        if (node == nullptr)
            continue;
        const int id = NodeInt(node, L::kId);
        // The check is against this list, not the source, so a node reached through several links,
        // or kept from before, is not added again.
        if (id > 0 && FindNodeById(id) != nullptr)
            continue;
        AppendCopy(node);
        appended = true;
    }
    return appended;
}

// ---- Controls ------------------------------------------------------------------

void CNodeDefList::AddTreeItemsOfObject(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int objectId,
                                        int imageBase) const
{
    using namespace node_defs_detail;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* record = GetNextRecord(position);
        if (NodeInt(record, L::kObjectId) == objectId)
            InsertNodeItem(tree, parent, record, imageBase);
    }
}

int CNodeDefList::FillComboBox(Vyk::IListSink& sink, int selectId, int objectId) const
{
    using namespace node_defs_detail;
    sink.ResetContent();
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* record = GetNextRecord(position);
        // An object of 0 or less means no filter, and nodes of all objects are listed.
        if (objectId > 0 && NodeInt(record, L::kObjectId) != objectId)
            continue;
        const int id = NodeInt(record, L::kId);
        const int index = sink.AddString(CString(rb::ReadText(NodeBytes(record), L::kName, L::kNameWidth).c_str()));
        // The index returned by AddString is used because the control decides where the text goes.
        // The cast through 32 unsigned bits avoids sign extension: an Id of -1 is stored as
        // 4294967295 on 64-bit builds too.
        sink.SetItemData(index, static_cast<std::uintptr_t>(static_cast<std::uint32_t>(id)));
        if (id == selectId)
            sink.SetCurSel(index);
    }
    return sink.GetCount();
}

void CNodeDefList::GetNamesOfObject(int objectId, CStringArray& names, CDWordArray& ids) const
{
    using namespace node_defs_detail;
    // Both arrays are emptied and then grown together, so names[i] and ids[i] describe the same
    // node. Unlike in FillComboBox, an object of 0 is no wildcard; it matches only nodes that
    // store 0.
    names.RemoveAll();
    ids.RemoveAll();
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* record = GetNextRecord(position);
        if (NodeInt(record, L::kObjectId) != objectId)
            continue;
        names.Add(CString(rb::ReadText(NodeBytes(record), L::kName, L::kNameWidth).c_str()));
        ids.Add(static_cast<DWORD>(NodeInt(record, L::kId)));
    }
}
