#pragma once
// Node definitions: 128-byte records (block 38; older block 6 of 112-byte
// records) of the named points of the survey spread. Coordinates compare
// with a tolerance of 0.001 m in the current length unit. Lookups walk from
// the head and answer the first match or null; the records stay the list's.
#include "core/tree_sink.h"
#include "platform/mfc/carray.h"
#include "projdb/definition_list.h"

#include <cstddef>
#include <cstdint>

class CHdrList;
class CNamedIpcBuffer;
class CObjDefList;
namespace Vyk {
class IListSink;
}

namespace NodeDefLayout {
inline constexpr std::size_t kSize = 128;
inline constexpr std::size_t kSize112 = 112; // block 6
inline constexpr int kBlock = 38;
inline constexpr int kBlock112 = 6;

inline constexpr int kId = 0;              // int32
inline constexpr int kNumber = 4;          // int32, named by header records
inline constexpr int kSatelliteNumber = 8; // int32, type-5 nodes
inline constexpr int kName = 12;           // char[61]
inline constexpr int kNameWidth = 61;
inline constexpr int kAttributes = 73; // three bytes
inline constexpr int kType = 76;       // int32, 0 to 5
inline constexpr int kObjectId = 80;   // int32
inline constexpr int kOldMarker = 84;  // int32, -1 in upgraded records
inline constexpr int kX = 88;          // double
inline constexpr int kY = 96;
inline constexpr int kZ = 104;

inline constexpr int kTypeStation = 1;
inline constexpr int kTypeFixed = 2;
inline constexpr int kTypeConstrained = 3;
inline constexpr int kTypeVariable = 4;
inline constexpr int kTypeSatellite = 5;
} // namespace NodeDefLayout

class CNodeDefList : public CDefinitionList
{
public:
    CNodeDefList();
    // Copies of other's records (null: an empty list). Throws bad_alloc.
    explicit CNodeDefList(const CNodeDefList* other);
    // Copies of the source's nodes of the object. Throws bad_alloc.
    CNodeDefList(int objectId, const CNodeDefList* source);
    // Frees the list nodes only (owners call DeleteAll first).
    ~CNodeDefList() override = default;

    // Copies of other's records, replacing the list's unless `keep`; null
    // or the list itself changes nothing. Throws std::bad_alloc.
    void CopyFrom(const CNodeDefList* other, bool keep = false);
    // The same for the source's nodes whose ObjectId is `objectId`.
    void CopyFromObject(int objectId, const CNodeDefList* source, bool keep);
    int Compare(const CNodeDefList& other) const;
    // Block 38. Returns 1; throws what CFile throws.
    int Save(CFile& file);
    // Block 38, or 6 converted; every record then passes the attribute-byte
    // rule. Returns 1; 0 as CObsDefList::LoadRecords.
    int LoadRecords(CFile& file);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

    // Lookups; never fail.
    std::uint8_t* FindNodeById(int id) const;
    std::uint8_t* FindNode(int id) const { return FindNodeById(id); }
    std::uint8_t* FindByNumber(int number) const;
    int IsOriginNode(int id) const;
    std::uint8_t* FindObjectOrigin(int objectId) const;
    int GetObjectId(int nodeId) const;        // -1 when none
    int CountOfObject(int objectId) const;    // -1 for an id <= 0
    int GetSatelliteNumber(int nodeId) const; // -1 none, 0 for id <= 0
    int FindSatelliteNode(int satelliteNumber, int observationType) const;
    // A number above 9999 counts modulo 10000; -1 when none.
    int GetIdOfNumber(int number) const;
    // Another node of the same object equal on the two axes other than
    // `axis` (0 to 2).
    std::uint8_t* FindAlignedNode(int nodeId, int axis) const;
    int CountAlignedNodes(int nodeId, int axis) const;
    // The node itself when it is an origin node, else its object's
    // reference node. Null when objects is null or empty or id <= 0.
    std::uint8_t* FindPositionNode(int nodeId, const CObjDefList* objects) const;

    // Bubble sort on the coordinate of `axis` (a pair equal within the
    // tolerance there is compared on the next axis, then the one after);
    // descending unless `ascending`. 0 for fewer than two nodes, else 1.
    int SortByCoordinate(int axis, bool ascending);
    // Rebuilds the list grouped by the objects' order, each group sorted as
    // SortByCoordinate, then the nodes of types 2, 1, 5 and 0. 0 and no
    // change for fewer than two objects or nodes. Throws std::bad_alloc.
    int SortByObjects(const CObjDefList* objects, int axis, bool ascending);

    // Copies of the source's nodes of the type (object), unless a node with
    // the same positive Id is held; the list is emptied first unless
    // `keep`. True when anything was appended. Throw std::bad_alloc.
    bool AppendOfType(int type, const CNodeDefList* source, bool keep);
    bool AppendOfObject(int objectId, const CNodeDefList* source, bool keep);
    // The same with the source's records themselves, borrowed: this list
    // never frees them. True also when a node of the object was held.
    bool LendOfObject(int objectId, CNodeDefList* source, bool keep);

    // Header-list queries over node links (RecId 230) and dredging records
    // (207, 217). Never fail but for std::bad_alloc.
    int CopyDredgingNodes(CNodeDefList& result, int key, const CHdrList& header) const;
    int GetLinkedNodeId(int objectId, const CHdrList& header) const;
    std::uint8_t* FindLinkedNode(int objectId, const CHdrList& header) const;
    int CountLinkedNodes(int objectId, const CHdrList& header) const;
    bool CopyLinkedNodes(int idOrNumber, const CNodeDefList* source, const CHdrList& header, bool keep);

    // One node tree item per node of the object; never fails.
    void AddTreeItemsOfObject(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int objectId, int imageBase) const;
    // Empties the sink and adds each node (of the object when objectId is
    // positive) with Name and Id, selecting `selectId`. The entry count.
    int FillComboBox(Vyk::IListSink& sink, int selectId, int objectId) const;
    // Empties both arrays and appends Name and Id of the object's nodes.
    void GetNamesOfObject(int objectId, CStringArray& names, CDWordArray& ids) const;
};

// Bytes of a 112-byte record into a zero-filled 128-byte record (-1 at 84).
// Never fails.
void ConvertNodeDef112(const std::uint8_t* source, std::uint8_t* target);
// The tolerance of coordinate comparisons in the current length unit.
double NodeCoordinateTolerance();
