/*
 * Converts object records of six versions to the current layout, keeps them in a list, and answers
 * questions that join objects to nodes, observations and header records. On loading, a version is
 * picked for the record, a converter moves its fields, and the stamped result is appended.
 * Observations lead to objects through node Ids, while header links lead there through node
 * Numbers, so the two kinds of key must not be mixed. Lookups answer pointers to the records held
 * in the list, and the upkeep methods write straight through such pointers. The settings stream is
 * a second, smaller format that only updates objects already held, matched by Id.
 */
#include "projdb/object_defs.h"

#include "projdb/definition_predicates.h"
#include "projdb/definition_upkeep.h"
#include "projdb/header_list.h"
#include "projdb/node_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"
#include "projdb/system_defs.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <set>
#include <vector>

namespace object_defs_detail {

namespace rb = Vyk::RecordBytes;
namespace L = ObjDefLayout;

// The length comes from the layout and not from the pointer, so the caller must pass a record of
// at least kSize bytes.
rb::ConstBytes ObjBytes(const std::uint8_t* record)
{
    return {record, L::kSize};
}
rb::Bytes ObjBytes(std::uint8_t* record)
{
    return {record, L::kSize};
}
std::int32_t ObjInt(const std::uint8_t* record, int offset)
{
    return rb::ReadInt32(ObjBytes(record), offset);
}
void SetObjInt(std::uint8_t* record, int offset, std::int32_t value)
{
    rb::WriteInt32(ObjBytes(record), offset, value);
}

// Records of kinds 197 and 213 start with an int32 object Id, which UpdateFromHeader matches.
// Records of kind 230 start with two int32 node Numbers, one for each end of the link.
inline constexpr int kReferencePointRecId = 197;
inline constexpr int kSquatModelRecId = 213;
inline constexpr int kNodeLinkRecId = 230;
inline constexpr int kPipeBundleType = 13;

// Size and version in front of the record, as the file and the buffer hold it.
void StampHeader(std::uint8_t* record)
{
    // LoadRecords accepts a record as version 5 only when this size equals kSize, and refuses it
    // when the subversion is not 0, so the three fields must be written together.
    SetObjInt(record, L::kRecordSize, static_cast<std::int32_t>(L::kSize));
    record[L::kVersion] = static_cast<std::uint8_t>(kObjDefVersion);
    record[L::kSubVersion] = 0;
}

// Gives the record to StampObjectDefinition as a span, in the plain function form that
// LoadRecordsFromIpcBuffer takes.
void FinishRecord(std::uint8_t* record)
{
    StampObjectDefinition(ObjDef{record, L::kSize});
}

// Copies `count` bytes from old offset `from` to new offset `to`.
template <std::size_t N>
void Take(std::span<const std::uint8_t, N> source, std::uint8_t* target, std::size_t from, std::size_t to,
          std::size_t count)
{
    // There is no bounds check: from + count must stay within the old record, and to + count
    // within kSize.
    std::memcpy(target + to, source.data() + from, count);
}

// The name goes through ReadText and WriteText with the current field width instead of a byte
// copy, so the text is written by the same rules as any other name.
void TakeName(rb::ConstBytes source, ObjDef target, int from)
{
    rb::WriteText(target, L::kName, L::kNameWidth, rb::ReadText(source, from, L::kNameWidth));
}

// The height record's fields (1088 bytes: int32 at 0, 4, 8, 12, 16 bytes at
// 16, 1044 bytes at 32, 12 bytes at 1076) from an older object record.
struct HeightFieldSource
{
    int kind; // -1: the field is -1
    int second;
    int third;
    int fourth;
    int ids;
    int paths;
    int tail; // -1: left zero
};

// Builds the height record in the caller's buffer. A buffer shorter than the record is left
// untouched, which is how LoadRecords, passing an empty span, goes without the height data.
void TakeHeight(rb::ConstBytes source, std::span<std::uint8_t> height, const HeightFieldSource& at)
{
    if (height.size() < L::kHeightRecordSize)
        return;
    const rb::Bytes target{height.data(), L::kHeightRecordSize};
    std::fill(target.begin(), target.end(), std::uint8_t{0});
    // A negative source offset writes one int32 of -1 whatever the count is, so it suits only the
    // four-byte fields. The tail is therefore tested separately below and stays zero when absent.
    auto copy = [&](int from, int to, int count) {
        if (from < 0)
            rb::WriteInt32(target, to, -1);
        else
            rb::ReadBytes(source, from, target.data() + to, count);
    };
    copy(at.kind, 0, 4);
    copy(at.second, 4, 4);
    copy(at.third, 8, 4);
    copy(at.fourth, 12, 4);
    copy(at.ids, 16, 16);
    copy(at.paths, 32, 1044);
    if (at.tail >= 0)
        copy(at.tail, 1076, 12);
}

// The common rows of versions 1 to 3.
template <std::size_t N>
void TakeVersion1To3(std::span<const std::uint8_t, N> source, ObjDef target, bool version3)
{
    // Comes before the copies, which then lie on top of whatever it sets. Run later, it could undo
    // them.
    InitObjectDefinition(target);
    std::uint8_t* out = target.data();
    Take(source, out, 8, L::kId, 4);
    TakeName(source, target, 12);
    Take(source, out, 48, L::kReferenceNodeId, 4);
    Take(source, out, 28056, L::kList1, 120); // the three lists back to back
    // The height data in front ends four bytes earlier in version 3: its paths start at 28208, and
    // 28208 + 1044 = 29252. In versions 1 and 2 they start at 28212, which gives 29256. The field
    // at 29272 is in the same place in all three.
    Take(source, out, version3 ? 29252 : 29256, 212, 16);
    Take(source, out, 29272, 232, 16);
}

} // namespace object_defs_detail

// ---- Conversions of older records ----------------------------------------------

int ConvertObjectDefV0(std::span<const std::uint8_t, ObjDefLayout::kSizeV0> source, ObjDef target)
{
    using namespace object_defs_detail;
    // Version 0 has no eight-byte header, so Id, name and reference node lie 8 bytes lower than in
    // version 1: 0, 4 and 40 instead of 8, 12 and 48. It supplies a single value for each of the
    // first two lists.
    InitObjectDefinition(target);
    std::uint8_t* out = target.data();
    Take(source, out, 0, L::kId, 4);
    TakeName(source, target, 4);
    Take(source, out, 40, L::kReferenceNodeId, 4);
    Take(source, out, 28048, L::kList1, 4);
    Take(source, out, 28056, L::kList2, 4);
    const std::int32_t value = rb::ReadInt32(source, 28056);
    // The third list starts with the second list's value plus 2, for example 1000001 gives
    // 1000003. The sum is made unsigned so that a value near the int32 maximum wraps instead of
    // overflowing. UpdateFromHeader fills an empty third list by the same + 2 rule.
    const auto third = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 2u);
    SetObjInt(out, L::kList3, third);
    StampObjectDefinition(target);
    return third;
}

// Fills the object record and, when the buffer is large enough, the height record. This version
// has no second height field, hence the -1 there.
void ConvertObjectDefV1(std::span<const std::uint8_t, ObjDefLayout::kSizeV1> source, ObjDef target,
                        std::span<std::uint8_t> height)
{
    using namespace object_defs_detail;
    TakeVersion1To3(source, target, false);
    TakeHeight(source, height, {28176, -1, 28184, 28192, 28196, 28212, -1});
    StampObjectDefinition(target);
}

// Same layout as version 1 with eight more bytes at 29288, directly after the 16 bytes at 29272.
// The height offsets are those of version 1.
void ConvertObjectDefV2(std::span<const std::uint8_t, ObjDefLayout::kSizeV2> source, ObjDef target,
                        std::span<std::uint8_t> height)
{
    using namespace object_defs_detail;
    TakeVersion1To3(source, target, false);
    Take(source, target.data(), 29288, L::kNumber, 8); // Number and the int32 at 252
    TakeHeight(source, height, {28176, -1, 28184, 28192, 28196, 28212, -1});
    StampObjectDefinition(target);
}

// Unlike versions 1 and 2 this one has a second height field, at 28180, and keeps the fourth at
// 28188, so the height offsets after the third field differ from theirs.
void ConvertObjectDefV3(std::span<const std::uint8_t, ObjDefLayout::kSizeV3> source, ObjDef target,
                        std::span<std::uint8_t> height)
{
    using namespace object_defs_detail;
    TakeVersion1To3(source, target, true);
    std::uint8_t* out = target.data();
    Take(source, out, 29288, L::kNumber, 8);
    Take(source, out, 29296, 256, 12);
    Take(source, out, 29308, 268, 40);
    Take(source, out, 29348, L::kType, 12);
    Take(source, out, 29360, 320, 4);
    // The old record holds a single byte here and the current one an int32. The byte is widened,
    // and the three bytes after it in the old record are not read.
    SetObjInt(out, 324, source[29364]);
    Take(source, out, 29368, 328, 4);
    Take(source, out, 29372, 332, 20);
    // Bytes 6 and 7 of the record front are carried over one by one, because size, version and
    // subversion beside them belong to the old layout and must not be copied.
    out[6] = source[6];
    out[7] = source[7];
    TakeHeight(source, height, {28176, 28180, 28184, 28188, 28192, 28208, -1});
    StampObjectDefinition(target);
}

// The height data starts at 172 and its paths end at 204 + 1044 = 1248, where the fields for 212
// begin. From the field at 1264 on, the offsets are those of version 3 less 28008, for example
// 29288 - 28008 = 1280. This version also supplies the 12-byte height tail, at 1384.
void ConvertObjectDefV4(std::span<const std::uint8_t, ObjDefLayout::kSizeV4> source, ObjDef target,
                        std::span<std::uint8_t> height)
{
    using namespace object_defs_detail;
    InitObjectDefinition(target);
    std::uint8_t* out = target.data();
    Take(source, out, 8, L::kId, 4);
    TakeName(source, target, 12);
    Take(source, out, 48, L::kReferenceNodeId, 4);
    Take(source, out, 52, L::kList1, 120);
    Take(source, out, 1248, 212, 16);
    Take(source, out, 1264, 232, 16);
    Take(source, out, 1280, L::kNumber, 8);
    Take(source, out, 1288, 256, 12);
    Take(source, out, 1300, 268, 40);
    Take(source, out, 1340, L::kType, 12);
    Take(source, out, 1352, 320, 4);
    SetObjInt(out, 324, source[1356]);
    Take(source, out, 1360, 328, 4);
    Take(source, out, 1364, 332, 20);
    out[6] = source[6];
    out[7] = source[7];
    TakeHeight(source, height, {172, 176, 180, 184, 188, 204, 1384});
    StampObjectDefinition(target);
}

// ---- List operations ---------------------------------------------------------------

CObjDefList::CObjDefList() : CDefinitionList(ObjDefLayout::kSize, ObjDefLayout::kId, ObjDefLayout::kSize) {}

// A null source gives an empty list. The default constructor runs first, so the base knows the
// record size and the Id offset before records are appended.
CObjDefList::CObjDefList(const CObjDefList* other) : CObjDefList()
{
    if (other != nullptr)
        AppendCopiesOf(*other);
}

void CObjDefList::CopyFrom(const CObjDefList* other)
{
    CopyRecordsFrom(other);
}

int CObjDefList::Compare(const CObjDefList& other) const
{
    return CompareRecords(other);
}

int CObjDefList::Save(CFile& file)
{
    // StampHeader is handed over so that the records carry the size and version by which
    // LoadRecords recognises them.
    return SaveRecords(file, ObjDefLayout::kBlock, &object_defs_detail::StampHeader);
}

int CObjDefList::SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    return SaveRecordsToIpcBuffer(buffer, block, nullptr);
}

int CObjDefList::LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block)
{
    // FinishRecord is handed over so that records from the buffer get the same stamp as those
    // LoadRecords appends.
    return LoadRecordsFromIpcBuffer(buffer, block, &object_defs_detail::FinishRecord);
}

// Appends the records of one block, converted to the current layout. Without record headers they
// are read as version 0. A result of 0 means a bad block start, a short read or an unknown
// subversion, and records appended before the failure stay in the list.
int CObjDefList::LoadRecords(CFile& file, bool recordHeaders)
{
    using namespace object_defs_detail;
    int blockId = 0;
    ULONGLONG end = 0;
    if (!ReadBlockStart(file, blockId, end))
        return 0;
    std::vector<std::uint8_t> scratch;
    while (file.GetPosition() < end) {
        int version = 0;
        int subVersion = 0;
        if (recordHeaders) {
            std::uint8_t header[8] = {};
            const ULONGLONG start = file.GetPosition();
            if (!ReadRecordBytes(file, end, header, sizeof header))
                return 0;
            // The header is part of the record, and the converters count their offsets from its
            // first byte, so the file goes back to read the record whole.
            file.Seek(static_cast<LONGLONG>(start), CFile::begin);
            const std::int32_t size = rb::ReadInt32(rb::ConstBytes{header}, 0);
            version = header[4];
            subVersion = header[5];
            const bool known = (version == 5 && size == static_cast<std::int32_t>(L::kSize)) ||
                               (version == 4 && size == static_cast<std::int32_t>(L::kSizeV4)) ||
                               (version == 3 && size == static_cast<std::int32_t>(L::kSizeV3));
            // A version and size that do not match one of the three pairs are read as version 2. A
            // header with version 3 but a size other than kSizeV3 is such a case.
            if (!known)
                version = 2;
            // The subversion byte counts only for versions 4 and 5. For older records it is
            // cleared so that the test below does not refuse them.
            if (version < 4)
                subVersion = 0;
        }
        if (subVersion != 0)
            return 0;
        // Indexed by version, which is at most 5 here: it is 0 without headers, and otherwise one
        // of the known versions or 2. A new version needs an entry here, a case below and a pair
        // in the test above.
        static constexpr std::size_t kSizes[6] = {L::kSizeV0, L::kSizeV1, L::kSizeV2, L::kSizeV3, L::kSizeV4, L::kSize};
        // One buffer serves all records of the block. It has to hold more than 29000 bytes for
        // versions 2 and 3, while the result always has kSize bytes.
        scratch.assign(kSizes[version], 0);
        if (!ReadRecordBytes(file, end, scratch.data(), scratch.size()))
            return 0;
        std::uint8_t converted[L::kSize] = {};
        const ObjDef target{converted, L::kSize};
        switch (version) {
        case 0:
            ConvertObjectDefV0(std::span<const std::uint8_t, L::kSizeV0>{scratch.data(), L::kSizeV0}, target);
            break;
        case 1:
            ConvertObjectDefV1(std::span<const std::uint8_t, L::kSizeV1>{scratch.data(), L::kSizeV1}, target, {});
            break;
        case 2:
            ConvertObjectDefV2(std::span<const std::uint8_t, L::kSizeV2>{scratch.data(), L::kSizeV2}, target, {});
            break;
        case 3:
            ConvertObjectDefV3(std::span<const std::uint8_t, L::kSizeV3>{scratch.data(), L::kSizeV3}, target, {});
            break;
        case 4:
            ConvertObjectDefV4(std::span<const std::uint8_t, L::kSizeV4>{scratch.data(), L::kSizeV4}, target, {});
            break;
        default: std::memcpy(converted, scratch.data(), L::kSize); break;
        }
        // The converters have already stamped their result, so this call matters for version 5,
        // whose bytes are copied as they are.
        StampObjectDefinition(target);
        AppendCopy(converted);
    }
    return 1;
}

// ---- Lookups ---------------------------------------------------------------

namespace object_defs_detail {

// The pointer must lead to a full node record and must not be null. Callers test the lookup result
// first.
int NodeField(const std::uint8_t* node, int offset)
{
    return rb::ReadInt32({node, NodeDefLayout::kSize}, offset);
}

int ObservationField(const std::uint8_t* observation, int offset)
{
    return rb::ReadInt32({observation, ObsDefLayout::kSize}, offset);
}

// The object ids that node links join to `objectId` (the other ends), in
// header order, each once.
std::vector<int> LinkedObjectIds(int objectId, const CNodeDefList& nodes, const CHdrList& header)
{
    std::vector<int> ids;
    POSITION position = nullptr;
    for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr;
         entry = header.GetNextEntry(position)) {
        if (entry->RecId != kNodeLinkRecId)
            continue;
        // A negative Size would turn into a huge length when cast to size_t, so it is raised to 0
        // first.
        const rb::ConstBytes link{entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))};
        // The link names its nodes by Number, not by Id, so FindNodeById would find the wrong
        // nodes or none.
        const std::uint8_t* a = nodes.FindByNumber(rb::ReadInt32(link, 0));
        const std::uint8_t* b = nodes.FindByNumber(rb::ReadInt32(link, 4));
        if (a == nullptr || b == nullptr)
            continue;
        const int objectA = NodeField(a, NodeDefLayout::kObjectId);
        const int objectB = NodeField(b, NodeDefLayout::kObjectId);
        // A link between two nodes of one object joins nothing to that object and is passed over.
        if (objectA == objectB)
            continue;
        // The value 0 means that neither end is on the object. For objectId 3, a link between
        // objects 3 and 7 gives 7, and one between 5 and 7 gives 0.
        const int other = objectA == objectId ? objectB : objectB == objectId ? objectA : 0;
        if (other != 0 && std::find(ids.begin(), ids.end(), other) == ids.end())
            ids.push_back(other);
    }
    return ids;
}

// Appends a copy unless a positive Id is held already; true when appended.
bool AppendObjectOnce(CObjDefList& list, const std::uint8_t* object)
{
    // Objects whose Id is 0 or negative have no usable key, so they are appended every time, even
    // when an equal record is held.
    const int id = ObjInt(object, L::kId);
    if (id > 0 && list.FindObjectById(id) != nullptr)
        return false;
    list.AppendCopy(object);
    return true;
}

} // namespace object_defs_detail

// Ids count from 1: an id of 0 or less finds nothing, even when a record stores that value. The
// pointer leads into the list, so writing through it changes the held record.
std::uint8_t* CObjDefList::FindObjectById(int id) const
{
    using namespace object_defs_detail;
    if (id <= 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) { return ObjInt(r, L::kId) == id; });
}

// Number 0 is valid, unlike Id 0. Negative numbers are refused because -1 marks an object without
// a number, and a search for it would match the first such object.
std::uint8_t* CObjDefList::FindByNumber(int number) const
{
    using namespace object_defs_detail;
    if (number < 0)
        return nullptr;
    return FindFirst([&](const std::uint8_t* r) { return ObjInt(r, L::kNumber) == number; });
}

// Answers INT_MIN for an empty list, so a caller that adds 1 to the result should know the list
// has records. Objects without a number count as -1 here, whereas GetMinNumber leaves them out.
int CObjDefList::GetMaxNumber() const
{
    using namespace object_defs_detail;
    int result = INT_MIN;
    for (POSITION position = GetHeadPosition(); position != nullptr;)
        result = std::max(result, ObjInt(GetNextRecord(position), L::kNumber));
    return result;
}

// Numbers of -1 are skipped, and -1 comes back when no other number exists. For -1, 4 and 2 the
// result is 2.
int CObjDefList::GetMinNumber() const
{
    using namespace object_defs_detail;
    bool found = false;
    int result = -1;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const int number = ObjInt(GetNextRecord(position), L::kNumber);
        if (number == -1)
            continue;
        // The first number found replaces the starting -1. Taking the minimum with it would keep
        // -1 for good.
        result = found ? std::min(result, number) : number;
        found = true;
    }
    return result;
}

int CObjDefList::CountOfType(int type) const
{
    using namespace object_defs_detail;
    int count = 0;
    for (POSITION position = GetHeadPosition(); position != nullptr;)
        count += ObjInt(GetNextRecord(position), L::kType) == type ? 1 : 0;
    return count;
}

int CObjDefList::GetObjectType(int id) const
{
    const std::uint8_t* object = FindObjectById(id);
    return object == nullptr ? -1 : object_defs_detail::ObjInt(object, ObjDefLayout::kType);
}

// The answer -1 stands for an unknown object, but a record that stores -1 gives the same result.
int CObjDefList::GetReferenceNodeId(int id) const
{
    const std::uint8_t* object = FindObjectById(id);
    return object == nullptr ? -1 : object_defs_detail::ObjInt(object, ObjDefLayout::kReferenceNodeId);
}

int CObjDefList::IsReferenceNode(int nodeId) const
{
    using namespace object_defs_detail;
    // Only negative ids are refused, so node id 0 matches an object whose stored reference node id
    // is 0.
    if (nodeId < 0)
        return 0;
    return FindFirst([&](const std::uint8_t* r) { return ObjInt(r, L::kReferenceNodeId) == nodeId; }) != nullptr ? 1
                                                                                                                 : 0;
}

// Goes from the object to its stored reference node id and looks that up in the given nodes. Null
// also results when the object is held but its node is not in that list.
std::uint8_t* CObjDefList::FindReferenceNode(int id, const CNodeDefList* nodes) const
{
    if (nodes == nullptr || nodes->IsEmpty() || id <= 0)
        return nullptr;
    const std::uint8_t* object = FindObjectById(id);
    if (object == nullptr)
        return nullptr;
    return nodes->FindNodeById(object_defs_detail::ObjInt(object, ObjDefLayout::kReferenceNodeId));
}

// Tries three choices in order: the vessel with Id 1, then the first vessel, then the first record
// of any kind. Only an empty list gives null, and CheckNumbers relies on this to have one object
// to number 0.
std::uint8_t* CObjDefList::GetMainVessel() const
{
    using namespace object_defs_detail;
    std::uint8_t* mainVessel =
        FindFirst([](const std::uint8_t* r) { return IsVesselObject(r) && ObjInt(r, L::kId) == 1; });
    if (mainVessel == nullptr)
        mainVessel = FindFirst([](const std::uint8_t* r) { return IsVesselObject(r); });
    if (mainVessel == nullptr && !IsEmpty())
        mainVessel = GetRecordAt(0);
    return mainVessel;
}

std::uint8_t* CObjDefList::FindPipeBundle() const
{
    using namespace object_defs_detail;
    return FindFirst([](const std::uint8_t* r) { return ObjInt(r, L::kType) == kPipeBundleType; });
}

// The node supplies the ObjectId and the object is then sought in this list, so a node whose
// object is not held gives null.
std::uint8_t* CObjDefList::FindObjectOfNode(int nodeId, const CNodeDefList* nodes) const
{
    using namespace object_defs_detail;
    if (nodeId <= 0 || nodes == nullptr)
        return nullptr;
    const std::uint8_t* node = nodes->FindNodeById(nodeId);
    if (node == nullptr)
        return nullptr;
    return FindObjectById(NodeField(node, NodeDefLayout::kObjectId));
}

// Takes the first observation of the system whose from node exists and is not a station, fixed or
// satellite node. The object of that node is the answer, even if it is not held and the result is
// null; later observations are not tried then.
std::uint8_t* CObjDefList::FindObjectOfSystem(int systemId, const CObsDefList* observations,
                                              const CNodeDefList* nodes) const
{
    using namespace object_defs_detail;
    if (systemId <= 0 || observations == nullptr || nodes == nullptr)
        return nullptr;
    for (POSITION position = observations->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* observation = observations->GetNextRecord(position);
        const int fromNode = ObservationField(observation, ObsDefLayout::kFromNodeId);
        // A from node id of 0 or less names no node, so the observation says nothing about the
        // object.
        if (ObservationField(observation, ObsDefLayout::kSystemId) != systemId || fromNode <= 0)
            continue;
        const std::uint8_t* node = nodes->FindNodeById(fromNode);
        if (node == nullptr)
            continue;
        const int type = NodeField(node, NodeDefLayout::kType);
        if (type == NodeDefLayout::kTypeStation || type == NodeDefLayout::kTypeFixed ||
            type == NodeDefLayout::kTypeSatellite)
            continue;
        return FindObjectById(NodeField(node, NodeDefLayout::kObjectId));
    }
    return nullptr;
}

std::uint8_t* CObjDefList::FindObjectOfSystemRecord(const std::uint8_t* system, const CObsDefList* observations,
                                                    const CNodeDefList* nodes) const
{
    if (system == nullptr)
        return nullptr;
    return FindObjectOfSystem(Vyk::RecordBytes::ReadInt32({system, SysDefLayout::kSize}, SysDefLayout::kId),
                              observations, nodes);
}

int CObjDefList::FindNodeObservingObject(int objectA, int objectB, const CNodeDefList* nodes,
                                         const CObsDefList* observations) const
{
    using namespace object_defs_detail;
    if (IsEmpty() || (objectA > 0 && FindObjectById(objectA) != nullptr) ||
        (objectB > 0 && FindObjectById(objectB) == nullptr))
        return 0;
    if (nodes == nullptr || observations == nullptr)
        return -1;
    for (POSITION position = observations->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* observation = observations->GetNextRecord(position);
        const std::uint8_t* from = nodes->FindNodeById(ObservationField(observation, ObsDefLayout::kFromNodeId));
        const std::uint8_t* to = nodes->FindNodeById(ObservationField(observation, ObsDefLayout::kToNodeId));
        if (from == nullptr || to == nullptr)
            continue;
        const int fromType = NodeField(from, NodeDefLayout::kType);
        const int fromObject = NodeField(from, NodeDefLayout::kObjectId);
        const int toObject = NodeField(to, NodeDefLayout::kObjectId);
        // An objectB of 0 or less accepts a from node on any object, as long as it differs from
        // the object of the to node.
        if ((fromType == NodeDefLayout::kTypeConstrained || fromType == NodeDefLayout::kTypeVariable) &&
            (objectB <= 0 || fromObject == objectB) && toObject == objectA && fromObject != toObject)
            return NodeField(from, NodeDefLayout::kId);
    }
    return -1;
}

// Counts the linked objects that this list holds. Several links to the same object count once,
// because LinkedObjectIds names each id once. With fewer than two objects the header is not
// searched.
int CObjDefList::CountLinkedObjects(int objectId, const CNodeDefList* nodes, const CHdrList& header) const
{
    using namespace object_defs_detail;
    if (GetCount() < 2 || nodes == nullptr)
        return 0;
    int count = 0;
    for (const int id : LinkedObjectIds(objectId, *nodes, header))
        count += FindObjectById(id) != nullptr ? 1 : 0;
    return count;
}

// Fills both arrays in step, so names[i] belongs to ids[i]. Objects without a positive Id are left
// out of both, and an index can therefore differ from the position in the list.
void CObjDefList::GetNames(CStringArray& names, CDWordArray& ids) const
{
    using namespace object_defs_detail;
    names.RemoveAll();
    ids.RemoveAll();
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* object = GetNextRecord(position);
        const int id = ObjInt(object, L::kId);
        if (id <= 0)
            continue;
        names.Add(CString(rb::ReadText(ObjBytes(object), L::kName, L::kNameWidth).c_str()));
        ids.Add(static_cast<DWORD>(id));
    }
}

// ---- Filling from another list -----------------------------------------------------

bool CObjDefList::CopyOfType(int type, const CObjDefList* source, bool keep)
{
    using namespace object_defs_detail;
    // The list is emptied before the source is tested, so a null source with keep false leaves it
    // empty and gives false.
    if (!keep)
        DeleteListItems(*this);
    if (source == nullptr || source == this)
        return false;
    bool added = false;
    for (POSITION position = source->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* object = source->GetNextRecord(position);
        // The append has to stand to the left of the ||. With added first, the short circuit would
        // stop copying after the first success.
        if (ObjInt(object, L::kType) == type)
            added = AppendObjectOnce(*this, object) || added;
    }
    return added;
}

// Copies the objects at the other ends of the node links from the source. The result is false when
// the linked objects were all held before, so false does not mean that there are no links.
bool CObjDefList::CopyLinkedObjects(int objectId, const CObjDefList* source, const CNodeDefList* nodes,
                                    const CHdrList& header, bool keep)
{
    using namespace object_defs_detail;
    if (!keep)
        DeleteListItems(*this);
    // The object itself must be in the source, although only its partners are copied.
    if (objectId <= 0 || source == nullptr || source == this || source->IsEmpty() || nodes == nullptr ||
        source->FindObjectById(objectId) == nullptr)
        return false;
    bool added = false;
    for (const int id : LinkedObjectIds(objectId, *nodes, header)) {
        const std::uint8_t* object = source->FindObjectById(id);
        if (object != nullptr)
            added = AppendObjectOnce(*this, object) || added;
    }
    return added;
}

// Copies the objects that observe the given one: the to node lies on objectId, and the from node
// is constrained or variable and lies on another object. With objectId 2, an observation from a
// variable node of object 5 to a node of object 2 copies object 5. Further observations from
// object 5 add nothing.
bool CObjDefList::CopyObservingObjects(int objectId, const CObjDefList* source, const CNodeDefList* nodes,
                                       const CObsDefList* observations, bool keep)
{
    using namespace object_defs_detail;
    if (!keep)
        DeleteListItems(*this);
    if (objectId <= 0 || source == nullptr || source == this || source->GetCount() < 2 || nodes == nullptr ||
        observations == nullptr || source->FindObjectById(objectId) == nullptr)
        return false;
    bool added = false;
    for (POSITION position = observations->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* observation = observations->GetNextRecord(position);
        const std::uint8_t* from = nodes->FindNodeById(ObservationField(observation, ObsDefLayout::kFromNodeId));
        const std::uint8_t* to = nodes->FindNodeById(ObservationField(observation, ObsDefLayout::kToNodeId));
        if (from == nullptr || to == nullptr || NodeField(to, NodeDefLayout::kObjectId) != objectId)
            continue;
        const int fromType = NodeField(from, NodeDefLayout::kType);
        const int fromObject = NodeField(from, NodeDefLayout::kObjectId);
        if ((fromType != NodeDefLayout::kTypeConstrained && fromType != NodeDefLayout::kTypeVariable) ||
            fromObject == objectId)
            continue;
        const std::uint8_t* object = source->FindObjectById(fromObject);
        if (object != nullptr)
            added = AppendObjectOnce(*this, object) || added;
    }
    return added;
}

// Copies the pipe bundles, each followed by the objects linked to it. With null nodes the bundles
// are still copied, since CopyLinkedObjects then just answers false.
bool CObjDefList::CopyPipeBundles(const CObjDefList* source, const CNodeDefList* nodes, const CHdrList& header,
                                  bool keep)
{
    using namespace object_defs_detail;
    if (!keep)
        DeleteListItems(*this);
    if (source == nullptr || source == this)
        return false;
    bool added = false;
    for (POSITION position = source->GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* object = source->GetNextRecord(position);
        if (ObjInt(object, L::kType) != kPipeBundleType)
            continue;
        added = AppendObjectOnce(*this, object) || added;
        // Must pass true for keep: false would empty the list, including the bundle appended on
        // the line before.
        added = CopyLinkedObjects(ObjInt(object, L::kId), source, nodes, header, true) || added;
    }
    return added;
}

// ---- Upkeep ------------------------------------------------------------------------

void CObjDefList::UpdateFromHeader(const CHdrList& header)
{
    using namespace object_defs_detail;
    // Finds the first header record of the kind whose leading int32 is the object Id. The span
    // points at the header's own bytes, and null data means that no record was found, which the
    // tests below depend on.
    auto findRecord = [&](int recId, int id) -> rb::ConstBytes {
        POSITION position = nullptr;
        for (const sHdrEntry* entry = header.GetFirstEntry(position); entry != nullptr;
             entry = header.GetNextEntry(position)) {
            const rb::ConstBytes bytes{entry->pData, static_cast<std::size_t>(std::max(entry->Size, 0))};
            // The size is tested before the Id is read, so entries shorter than four bytes are
            // skipped.
            if (entry->RecId == recId && entry->pData != nullptr && rb::FieldFits(bytes.size(), 0, 4) &&
                rb::ReadInt32(bytes, 0) == id)
                return bytes;
        }
        return {};
    };
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* object = GetNextRecord(position);
        const int id = ObjInt(object, L::kId);
        const rb::ConstBytes reference = findRecord(kReferencePointRecId, id);
        const rb::ConstBytes squat = findRecord(kSquatModelRecId, id);
        const bool hasReference = reference.data() != nullptr;
        // A type of 0 in the record counts as not given, and the object then goes through
        // SetObjectClassCode just as if it had no record.
        if (hasReference && rb::ReadInt32(reference, 4) != 0)
            SetObjInt(object, L::kType, rb::ReadInt32(reference, 4));
        else
            SetObjectClassCode(ObjDef{object, L::kSize});
        const bool vessel = IsVesselObject(object);
        if (vessel && hasReference) {
            // Only -1 is replaced, so any other value at 256 survives repeated updates. Objects
            // that are not vessels or have no reference record get -1 back in the other branch.
            if (ObjInt(object, 256) == -1)
                SetObjInt(object, 256, 0);
            rb::WriteDouble(ObjBytes(object), 232, rb::ReadFloat(reference, 12));
        } else {
            SetObjInt(object, 256, -1);
        }
        // A -1 stored at 212 stays -1 even when a record of kind 213 exists. Only a field with
        // another value is refreshed from the record, and it falls to -1 when the object is no
        // vessel or has no such record.
        if (!vessel || squat.data() == nullptr)
            SetObjInt(object, 212, -1);
        else if (ObjInt(object, 212) != -1)
            SetObjInt(object, 212, rb::ReadInt32(squat, 28));
        // The third list is filled only when its first entry is 0, so existing entries are not
        // overwritten.
        if (ObjInt(object, L::kList3) == 0) {
            int filled = 0;
            for (int i = 0; i < 10; ++i) {
                const std::int32_t value = ObjInt(object, L::kList2 + 4 * i);
                // Values up to and including 1000000 are passed over, and the results are packed
                // without gaps. A second list of 1000001, 0, 1000005 gives 1000003, 1000007 in the
                // third.
                if (value > 1000000)
                    SetObjInt(object, L::kList3 + 4 * filled++, value + 2);
            }
        }
        // An exact 0 counts as not set here and is replaced by the default.
        if (rb::ReadFloat(ObjBytes(object), 328) == 0.0f)
            rb::WriteFloat(ObjBytes(object), 328, kDefaultEnvironment2);
    }
}

// Brings the Numbers into the range 0 to count - 1 without duplicates, or gives out new ones. With
// three objects numbered 0, 5 and 2, the 5 becomes -1 and the rest stays. Numbers 1, 1 and 0 hold
// a duplicate, so all three are numbered anew.
void CObjDefList::CheckNumbers()
{
    using namespace object_defs_detail;
    const auto count = static_cast<int>(GetCount());
    if (count == 0)
        return;
    if (count == 1) {
        SetObjInt(GetRecordAt(0), L::kNumber, 0);
        return;
    }
    int valid = 0;
    std::set<int> distinct;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* object = GetNextRecord(position);
        const int number = ObjInt(object, L::kNumber);
        if (number < 0 || number >= count) {
            SetObjInt(object, L::kNumber, -1);
            continue;
        }
        ++valid;
        distinct.insert(number);
    }
    // The Numbers are kept when at least one is valid and no two valid ones are equal. Gaps and
    // objects left at -1 are accepted.
    if (valid != 0 && valid == static_cast<int>(distinct.size()))
        return;
    std::uint8_t* mainVessel = GetMainVessel();
    int next = 1;
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* object = GetNextRecord(position);
        // The main vessel gets 0 wherever it stands, and the others count from 1 in list order:
        // with the main vessel second of three, the result is 1, 0, 2. Comparing pointers works
        // because GetMainVessel answers a record of this very list.
        SetObjInt(object, L::kNumber, object == mainVessel ? 0 : next++);
    }
}

// Copies one object's height list to all other records. With a null object the source is the first
// record whose list does not start with -1, or the last record when there is none. Answers 0 only
// for an empty list.
int CObjDefList::PropagateHeightList(const std::uint8_t* object)
{
    using namespace object_defs_detail;
    if (IsEmpty())
        return 0;
    const std::uint8_t* source = object;
    if (source == nullptr) {
        source = FindFirst([](const std::uint8_t* r) { return ObjInt(r, L::kHeightList) != -1; });
        if (source == nullptr)
            source = static_cast<const std::uint8_t*>(GetTail());
    }
    std::uint8_t heightList[L::kListBytes];
    std::memcpy(heightList, source + L::kHeightList, L::kListBytes);
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* target = GetNextRecord(position);
        // The source is skipped by address. A record from outside the list is never equal, so all
        // held records then receive its height list.
        if (target != source)
            std::memcpy(target + L::kHeightList, heightList, L::kListBytes);
    }
    return 1;
}

// Spreads the 16 bytes at 316 to 331, which include the float at 328, from one object to the
// others. With a null object the first record whose environment is not the default is used; if
// there is none, nothing changes and the result is 0.
int CObjDefList::PropagateEnvironment(const std::uint8_t* object)
{
    using namespace object_defs_detail;
    if (IsEmpty())
        return 0;
    const std::uint8_t* source = object;
    if (source == nullptr)
        source = FindFirst([](const std::uint8_t* r) {
            return !HasDefaultObjectEnvironment(ConstObjDef{r, L::kSize});
        });
    if (source == nullptr)
        return 0;
    std::uint8_t environment[16];
    std::memcpy(environment, source + 316, sizeof environment);
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        std::uint8_t* target = GetNextRecord(position);
        if (target != source)
            std::memcpy(target + 316, environment, sizeof environment);
    }
    return 1;
}

// ---- Settings stream -----------------------------------------------------------------

int CObjDefList::WriteSettings(CFile& file)
{
    using namespace object_defs_detail;
    // The version byte comes first because ReadSettings chooses the entry layout by it. A change
    // to what is written below needs a new version and its own branch in ReadSettingsEntry.
    const std::uint8_t version = 5;
    file.Write(&version, 1);
    std::uint8_t count[4];
    rb::WriteInt32(rb::Bytes{count}, 0, static_cast<std::int32_t>(GetCount()));
    file.Write(count, 4);
    for (POSITION position = GetHeadPosition(); position != nullptr;) {
        const std::uint8_t* object = GetNextRecord(position);
        file.Write(object + L::kId, 4);
        file.Write(object + L::kList1, 212 + 16 - L::kList1); // the lists and the int32s at 212 to 224
        // Bytes 228 to 231 are not written. ReadSettingsEntry takes this part in pieces of 8, 8,
        // 20, 40, 8, 16, 20 and 32 bytes, 152 in all, and the length written here must match or
        // the following entries are read out of step.
        file.Write(object + 232, static_cast<UINT>(L::kSize - 232));
    }
    return 1;
}

namespace object_defs_detail {

// Reads from the settings stream; false at a short read.
class SettingsReader
{
public:
    explicit SettingsReader(CFile& file) : m_file(file) {}
    // CFile::Read answers fewer bytes at the end of the file instead of throwing, so the count has
    // to be compared.
    bool Read(void* target, std::size_t count) { return m_file.Read(target, static_cast<UINT>(count)) == count; }
    bool ReadInto(std::uint8_t* record, int offset, std::size_t count) { return Read(record + offset, count); }
    // Reads the bytes instead of seeking, because CFile can seek past the end without an error and
    // a short stream would go unnoticed. A skip of 100 bytes takes steps of 64 and 36.
    bool Skip(std::size_t count)
    {
        std::uint8_t scratch[64];
        while (count > 0) {
            const std::size_t step = std::min(count, sizeof scratch);
            if (!Read(scratch, step))
                return false;
            count -= step;
        }
        return true;
    }

private:
    // Only a reference: the file must outlive the reader, and reading moves the caller's file
    // position.
    CFile& m_file;
};

// The fields of one entry of version 1 to 5 after its id; false at a short
// read.
bool ReadSettingsEntry(SettingsReader& in, int version, std::uint8_t* object, std::uint8_t* height)
{
    // The calls follow the order of the stream and stop at the first short read. Skipped pieces,
    // such as the bytes at 232 to 239 and 332 to 351, are in the stream but not taken over, so a
    // held object keeps its own values there.
    if (version == 5) {
        return in.ReadInto(object, L::kList1, 160) && in.ReadInto(object, 212, 12) && in.Skip(4) && in.Skip(8) &&
               in.ReadInto(object, 240, 8) && in.ReadInto(object, L::kNumber, 20) && in.ReadInto(object, 268, 40) &&
               in.Skip(8) && in.ReadInto(object, 316, 16) && in.Skip(20) && in.ReadInto(object, 352, 32);
    }
    rb::WriteInt32(rb::Bytes{height, L::kHeightRecordSize}, 0, -1);
    rb::WriteInt32(rb::Bytes{height, L::kHeightRecordSize}, 4, -1);
    // Versions 1 to 4 share these 120 + 1076 + 12 + 4 + 8 + 8 = 1228 bytes. The height record
    // stands inside the entry, without its last 12 bytes, and goes to the separate buffer because
    // the current object record has no room for it.
    if (!(in.ReadInto(object, L::kList1, 120) && in.Read(height, 1076) && in.ReadInto(object, 212, 12) && in.Skip(4) &&
          in.Skip(8) && in.ReadInto(object, 240, 8)))
        return false;
    if (version == 1)
        return true;
    if (version == 2)
        return in.ReadInto(object, L::kNumber, 8);
    if (!(in.ReadInto(object, L::kNumber, 20) && in.ReadInto(object, 268, 40) && in.Skip(8) &&
          in.ReadInto(object, 316, 4) && in.ReadInto(object, 320, 4) && in.ReadInto(object, 324, 1) &&
          in.ReadInto(object, 328, 4) && in.Skip(20)))
        return false;
    // Both versions end with 39 bytes: version 4 has 12 + 3 + 24, the first 12 being the height
    // tail, and version 3 has 3 + 36, all skipped.
    if (version == 4)
        return in.Read(height + 1076, 12) && in.Skip(3) && in.Skip(24);
    return in.Skip(3) && in.Skip(36);
}

} // namespace object_defs_detail

// Updates the held objects from the stream and creates none. Without a version byte the stream is
// read as version 0. A result of 0 means a short read; entries before it stay applied, and the one
// being read may be applied in part. A count of 0 or less reads no entries and gives 1.
int CObjDefList::ReadSettings(CFile& file, CHeightDefConverter* converter, bool versionByte)
{
    using namespace object_defs_detail;
    SettingsReader in(file);
    std::uint8_t version = 0;
    if (versionByte && !in.Read(&version, 1))
        return 0;
    std::uint8_t countBytes[4];
    if (!in.Read(countBytes, 4))
        return 0;
    const std::int32_t count = rb::ReadInt32(rb::ConstBytes{countBytes}, 0);
    std::uint8_t scratch[L::kSize];
    std::uint8_t height[L::kHeightRecordSize];
    for (std::int32_t entry = 0; entry < count; ++entry) {
        std::uint8_t idBytes[4];
        if (!in.Read(idBytes, 4))
            return 0;
        const std::int32_t id = rb::ReadInt32(rb::ConstBytes{idBytes}, 0);
        std::uint8_t* object = FindObjectById(id);
        const bool dropped = object == nullptr;
        // An entry for an object that is not held is read into the scratch record, so that the
        // stream still stands at the start of the next entry afterwards.
        if (dropped) {
            std::memset(scratch, 0, sizeof scratch);
            object = scratch;
        }
        // A version 0 entry is the Id and 12 more bytes, 16 in all, and changes nothing in the
        // object.
        if (version == 0) {
            if (!in.Skip(12))
                return 0;
            continue;
        }
        if (version > 5)
            continue;
        // Cleared for each entry, because versions 1 to 3 do not fill the last 12 bytes and would
        // otherwise pass on those of an earlier use of the buffer.
        std::memset(height, 0, sizeof height);
        if (!ReadSettingsEntry(in, version, object, height))
            return 0;
        // Older entries carry a whole height record where the current object stores a list of
        // int32 values. The converter's answer becomes the first of them, or 0 without a
        // converter. It is not called for dropped objects, as there is no record to keep the
        // result.
        if (version < 5 && !dropped) {
            const int strategy = converter == nullptr ? 0 : converter->ConvertHeightDefinition(height);
            SetObjInt(object, L::kHeightList, strategy);
        }
    }
    return 1;
}
