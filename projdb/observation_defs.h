#pragma once
// Observation definitions: 240-byte records (block 40; older blocks 37 of
// 200-byte and 4 of 192-byte records) naming the system that delivers an
// observation, the nodes it runs from and to, its corrections and a per-type
// limit. Lookups walk from the head and answer the first match (n-th matches
// count from 1) or null; the records stay the list's.
#include "core/tree_sink.h"
#include "platform/mfc/carray.h"
#include "projdb/definition_list.h"

#include <cstddef>
#include <cstdint>

class CNamedIpcBuffer;
class CNodeDefList;

namespace ObsDefLayout {
inline constexpr std::size_t kSize = 240;
inline constexpr std::size_t kSize200 = 200; // block 37
inline constexpr std::size_t kSize192 = 192; // block 4
inline constexpr int kBlock = 40;
inline constexpr int kBlock200 = 37;
inline constexpr int kBlock192 = 4;

inline constexpr int kId = 0;       // int32
inline constexpr int kLink = 4;     // int32; partners hold its negation
inline constexpr int kSystemId = 8; // int32
inline constexpr int kName = 12;    // char[61]
inline constexpr int kNameWidth = 61;
inline constexpr int kSavedFlag = 73;   // uint8, 0 whenever saved or written
inline constexpr int kFromNodeId = 76;  // int32
inline constexpr int kToNodeId = 80;    // int32
inline constexpr int kType = 84;        // int32, observation type 0 to 114
inline constexpr int kRatioBase = 112;  // double
inline constexpr int kRatioValue = 120; // double
inline constexpr int kOffset1 = 128;    // double
inline constexpr int kOffset2 = 136;    // double
inline constexpr int kScale = 144;      // double, 0 for none
inline constexpr int kQuadratic = 152;  // double, 0 for none
inline constexpr int kLabel1 = 168;     // char[11]
inline constexpr int kLabel2 = 179;     // char[11]
inline constexpr int kLabelWidth = 11;
inline constexpr int kLabel3 = 190; // char[14]
inline constexpr int kLabel3Width = 14;
inline constexpr int kTypeLimit = 204; // float
} // namespace ObsDefLayout

class CObsDefList : public CDefinitionList
{
public:
    CObsDefList();
    // Deep copy; null gives an empty list. Throws std::bad_alloc.
    explicit CObsDefList(const CObsDefList* other);
    // Frees the list nodes only (owners call DeleteAll first).
    ~CObsDefList() override = default;

    // DeleteAll, then copies of other's records; null or the list itself
    // changes nothing. Throws std::bad_alloc.
    void CopyFrom(const CObsDefList* other);
    // See CDefinitionList::CompareRecords (key: Id). Never fails.
    int Compare(const CObsDefList& other) const;
    // Block 40; byte 73 of every record becomes 0 first. Returns 1; throws
    // what CFile throws.
    int Save(CFile& file);
    // Appends the records of the block at the file position (40, or 37 and 4
    // converted). Returns 1; 0 for another block number, a header that
    // cannot be read, a remainder shorter than a record or a short read
    // (records appended before stay). Throws what CFile throws.
    int LoadRecords(CFile& file);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    // Saving sets byte 73 of every record to 0 first.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

    // Lookups; never fail.
    std::uint8_t* FindObservationById(int id) const;
    std::uint8_t* FindObservation(int id) const { return FindObservationById(id); }
    std::uint8_t* FindByLink(int link) const;
    // Type 0 or less: any type. n below 1 finds nothing.
    std::uint8_t* FindNthOfSystem(int systemId, int type, int n) const;
    std::uint8_t* FindNthOfType(int type, int n) const;
    // type, from and to match when the given value is positive.
    std::uint8_t* FindBySystemTypeNodes(int systemId, int type, int fromNode, int toNode) const;
    std::uint8_t* FindByTypeNodes(int type, int fromNode, int toNode) const;
    // The same among records with a negative Link.
    std::uint8_t* FindLinkedBySystemTypeNodes(int systemId, int type, int fromNode, int toNode) const;
    std::uint8_t* FindLinkedByTypeNodes(int type, int fromNode, int toNode) const;
    std::uint8_t* FindByNode(const int* nodeId, bool from, bool to) const;
    std::uint8_t* FindPartner(const std::uint8_t* record) const;
    // Type 91: a type 51 or 88 partner before a type 11 one; type 97: a type
    // 11 partner; other types find nothing.
    std::uint8_t* FindDepthPartner(const std::uint8_t* record) const;
    // Sensor-data and sidescan types of the system; the n-th.
    std::uint8_t* FindNthSensorObservation(int systemId, int n) const;

    // Counts; -1 for an invalid argument (see each). Never fail.
    int CountOfType(int type) const;                  // -1 for a negative type
    int CountOfSystem(int systemId) const;            // -1 for an id of 0 or less
    int CountOfNodes(int fromNode, int toNode) const; // -1 for from <= 0
    // Appends each SystemId not held yet. Never fails but for bad_alloc.
    void CollectSystemIds(CUIntArray& ids) const;
    // Case-insensitive matches of `text` with Label1 plus those with Label2
    // among the system's records whose Id is none of the three; -1 for a
    // system id of 0 or less or an empty text.
    int CountLabelUses(int systemId, const char* text, int skip1, int skip2, int skip3) const;
    // Empties Label1 and Label2 equal to `text` (ignoring case) in the
    // system's records; nothing for an id of 0 or less or an empty text.
    void ClearLabel(int systemId, const char* text);

    // Queries into a caller's list, which they empty first (DeleteListItems)
    // and then fill with copies. Throw std::bad_alloc.
    void CopyOfSystem(CObsDefList& result, int systemId) const;
    void CopyOfType(CObsDefList& result, int type) const;
    // Label3 equal to the text, case-sensitive.
    void CopyByName(CObsDefList& result, const char* text) const;
    void CopyOfTypeFromObject(CObsDefList& result, const CNodeDefList* nodes, int type, int objectId) const;
    void CopyLeavingObject(CObsDefList& result, const CNodeDefList* nodes, int objectId) const;
    void CopyEnteringObject(CObsDefList& result, const CNodeDefList* nodes, int objectId) const;
    // The records themselves, lent: `result` is emptied (never freed) first.
    // Nothing when an argument is null.
    void LendByNodes(CLentRecordList& result, const int* fromNode, const int* toNode) const;
    void LendByNode(CLentRecordList& result, const int* nodeId, bool from, bool to) const;

    // Tree items (the record's address as item data) under `parent`, made
    // as the observation tree items are; never fail.
    // One per record of the system.
    void AddTreeItemsOfSystem(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int systemId, int imageBase) const;
    // One per record from the node, but type 33.
    void AddTreeItemsFromNode(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int nodeId, int imageBase) const;
    // Per record of the system: the observation, or for type 33 its from
    // node (once each, when the node list holds it).
    void AddTreeItemsWithStations(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int systemId, int imageBase,
                                  const CNodeDefList* nodes, int nodeImageBase) const;

    // Correction of a value with the terms of the observation `id`; x as it
    // is for an id of 0 or less or not found. Never fail.
    double ApplyCorrection(double x, int id) const;
    double ApplyScale(double x, int id) const;
};

// Correction arithmetic (o = Offset1 + Offset2, s = Scale, q = Quadratic).
// A null record gives the value back. Never fail; RemoveCorrectionTerms
// gives NaN when the quadratic has no real root.
double ApplyCorrectionTerms(double x, double o, double s, double q);
double RemoveCorrectionTerms(double y, double o, double s, double q);
double ApplyObsCorrection(double x, const std::uint8_t* record);
double RemoveObsCorrection(double y, const std::uint8_t* record);
double ApplyScaleTerm(double x, double s);
double ApplyObsScale(double x, const std::uint8_t* record);
double ApplyObsRatio(double x, const std::uint8_t* record);
double RemoveObsRatio(double x, const std::uint8_t* record);

// Bytes of a 200- or 192-byte record into a zero-filled 240-byte record
// (the 192-byte one takes the default time-out of its type as TypeLimit).
// Never fail.
void ConvertObsDef200(const std::uint8_t* source, std::uint8_t* target);
void ConvertObsDef192(const std::uint8_t* source, std::uint8_t* target);
