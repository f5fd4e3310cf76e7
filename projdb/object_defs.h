#pragma once
// Object definitions: 384-byte records (block 5, version 5; five older
// versions of 28060 to 29432 bytes converted while loading) of the bodies
// that carry nodes. Each record starts with its size and version. Lookups
// walk from the head and answer the first match; records stay the list's.
#include "platform/mfc/carray.h"
#include "projdb/definition_list.h"
#include "projdb/definition_records.h"

#include <cstddef>
#include <cstdint>
#include <span>

class CHdrList;
class CHeightDefConverter;
class CNamedIpcBuffer;
class CNodeDefList;
class CObsDefList;

namespace ObjDefLayout {
inline constexpr std::size_t kSize = kObjDefSize;
inline constexpr int kBlock = 5;
inline constexpr std::size_t kSizeV0 = 28060;
inline constexpr std::size_t kSizeV1 = 29288;
inline constexpr std::size_t kSizeV2 = 29296;
inline constexpr std::size_t kSizeV3 = 29432;
inline constexpr std::size_t kSizeV4 = 1424;
// The older embedded height settings, as the height conversion takes them.
inline constexpr std::size_t kHeightRecordSize = 1088;

inline constexpr int kRecordSize = 0; // int32
inline constexpr int kVersion = 4;    // uint8
inline constexpr int kSubVersion = 5; // uint8
inline constexpr int kId = 8;         // int32; -2 Earth, -1 Space
inline constexpr int kName = 12;      // char[36]
inline constexpr int kNameWidth = 36;
inline constexpr int kReferenceNodeId = 48;
inline constexpr int kList1 = 52; // int32[10]
inline constexpr int kList2 = 92;
inline constexpr int kList3 = 132;
inline constexpr int kHeightList = 172;
inline constexpr int kListBytes = 40;
inline constexpr int kNumber = 248; // int32, unique from 0, -1 unset
inline constexpr int kType = 308;   // int32
} // namespace ObjDefLayout

class CObjDefList : public CDefinitionList
{
public:
    CObjDefList();
    explicit CObjDefList(const CObjDefList* other);
    ~CObjDefList() override = default;

    void CopyFrom(const CObjDefList* other);
    int Compare(const CObjDefList& other) const;
    // Block 5, each record stamped 384 and version 5. Returns 1; throws what
    // CFile throws.
    int Save(CFile& file);
    // Appends the records of the block at the file position, each converted
    // from the version its header gives (version 0 for all without
    // `recordHeaders`). Returns 1; 0 for an unknown version pair, a
    // remainder shorter than the record or a short read (records appended
    // before stay). Throws what CFile throws.
    int LoadRecords(CFile& file, bool recordHeaders);
    // Block `block` (from 1) of a settings buffer whose lock the caller
    // holds; 1, or 0 as CDefinitionList::SaveRecordsToIpcBuffer and
    // LoadRecordsFromIpcBuffer say.
    int SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    // Each record read is stamped 384, version 5, and typed from its id.
    int LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

    // Lookups; never fail.
    std::uint8_t* FindObjectById(int id) const;
    std::uint8_t* FindObject(int id) const { return FindObjectById(id); }
    std::uint8_t* FindByNumber(int number) const;
    int GetMaxNumber() const; // INT_MIN for an empty list
    int GetMinNumber() const; // smallest other than -1; -1 when none
    int CountOfType(int type) const;
    int GetObjectType(int id) const;      // -1 when none
    int GetReferenceNodeId(int id) const; // -1 when none
    int IsReferenceNode(int nodeId) const;
    std::uint8_t* FindReferenceNode(int id, const CNodeDefList* nodes) const;
    // The first vessel with Id 1, else the first vessel, else the first
    // object; null when empty.
    std::uint8_t* GetMainVessel() const;
    std::uint8_t* FindPipeBundle() const;
    std::uint8_t* FindObjectOfNode(int nodeId, const CNodeDefList* nodes) const;
    std::uint8_t* FindObjectOfSystem(int systemId, const CObsDefList* observations, const CNodeDefList* nodes) const;
    std::uint8_t* FindObjectOfSystemRecord(const std::uint8_t* system, const CObsDefList* observations,
                                           const CNodeDefList* nodes) const;
    // Id of an observing node on B (any object for B <= 0) seen from A; 0
    // or -1 as the rule says.
    int FindNodeObservingObject(int objectA, int objectB, const CNodeDefList* nodes,
                                const CObsDefList* observations) const;
    int CountLinkedObjects(int objectId, const CNodeDefList* nodes, const CHdrList& header) const;
    // Empties both and appends Name and Id of objects with a positive Id.
    void GetNames(CStringArray& names, CDWordArray& ids) const;

    // Fill this list with copies from `source` (emptied first unless
    // `keep`; a positive Id already held is not added again). True when
    // anything was added. Throw std::bad_alloc.
    bool CopyOfType(int type, const CObjDefList* source, bool keep);
    bool CopyLinkedObjects(int objectId, const CObjDefList* source, const CNodeDefList* nodes, const CHdrList& header,
                           bool keep);
    bool CopyObservingObjects(int objectId, const CObjDefList* source, const CNodeDefList* nodes,
                              const CObsDefList* observations, bool keep);
    bool CopyPipeBundles(const CObjDefList* source, const CNodeDefList* nodes, const CHdrList& header, bool keep);

    // Upkeep; never fail.
    void UpdateFromHeader(const CHdrList& header);
    void CheckNumbers();
    int PropagateHeightList(const std::uint8_t* object);
    int PropagateEnvironment(const std::uint8_t* object);

    // The settings stream of the objects (version 5). Returns 1; throws
    // what CFile throws.
    int WriteSettings(CFile& file);
    // Applies a settings stream to the objects with the entries' ids (other
    // entries are read and dropped); older versions carry height settings,
    // which `converter` (may be null: no strategy, 0) turns into a tide
    // strategy id. Returns 1; 0 at the first short read (entries applied
    // before stay). Throws what CFile throws.
    int ReadSettings(CFile& file, CHeightDefConverter* converter, bool versionByte);
};

// Conversions of older object records into a 384-byte record that holds the
// defaults; versions 1 to 4 also copy out the embedded height record (1088
// bytes, may be empty). ConvertObjectDefV0 answers its value at 28056 plus
// 2. Never fail.
int ConvertObjectDefV0(std::span<const std::uint8_t, ObjDefLayout::kSizeV0> source, ObjDef target);
void ConvertObjectDefV1(std::span<const std::uint8_t, ObjDefLayout::kSizeV1> source, ObjDef target,
                        std::span<std::uint8_t> height);
void ConvertObjectDefV2(std::span<const std::uint8_t, ObjDefLayout::kSizeV2> source, ObjDef target,
                        std::span<std::uint8_t> height);
void ConvertObjectDefV3(std::span<const std::uint8_t, ObjDefLayout::kSizeV3> source, ObjDef target,
                        std::span<std::uint8_t> height);
void ConvertObjectDefV4(std::span<const std::uint8_t, ObjDefLayout::kSizeV4> source, ObjDef target,
                        std::span<std::uint8_t> height);
