#pragma once
// A computation (adjustment) definition: which observations of the setup one
// position computation uses, keeps in standby or has disabled, with which
// time-outs and settings, and the rules that keep those states consistent
// when observations, systems and objects are switched.
//
// The definition refers to the setup's definition lists (SetContext) and
// owns only its entries and settings. Nothing here is guarded: the owner
// serialises access. Operations that lack a context list they need do
// nothing and answer false, 0 or -1.
#include "platform/mfc/clist.h"
#include "platform/mfc/cobject.h"
#include "projdb/computation/adjust_records.h"

#include <cstdint>
#include <map>
#include <set>

class CAdjDefList;
class CFiltDefList;
class CHdrList;
class CNodeDefList;
class CObjDefList;
class CObsDefList;
class CSysDefList;

// The items attached to a definition by its owner, as far as the time-out
// propagation for objects needs them.
class IAdjustAttachedItems
{
public:
    virtual ~IAdjustAttachedItems() = default;
    virtual int GetItemCount() const = 0;
    // Whether item i takes part, and the observation id it stands for.
    virtual bool TakesPart(int index) const = 0;
    virtual int GetObservationId(int index) const = 0;
};

// Steers the link searches: options 0x1 node links, 0x2 observation links,
// 0x4 recursive; directions 0x1 start object on the first side, 0x2 on the
// second; scope 0x2 all object types.
struct sObjectLinkQuery
{
    std::int32_t options = 0;
    std::int32_t directions = 0;
    std::int32_t scope = 0;
    std::int32_t extra = 0;

    sObjectLinkQuery WithOptions(std::int32_t value) const;
    sObjectLinkQuery WithDirections(std::int32_t value) const;
    sObjectLinkQuery WithScope(std::int32_t value) const;
    sObjectLinkQuery WithExtra(std::int32_t value) const;
    void SetOptions(std::int32_t value) { options = value; }
    void SetDirections(std::int32_t value) { directions = value; }
    void SetScope(std::int32_t value) { scope = value; }
    void SetExtra(std::int32_t value) { extra = value; }
    void SetRecursive(bool on);
    void SetAllTypes(bool on);
    bool HasOptions(std::int32_t bits) const { return (options & bits) == bits; }
    bool HasDirections(std::int32_t bits) const { return (directions & bits) == bits; }
    bool FollowsNodeLinks() const { return (options & 0x1) != 0; }
    bool FollowsObservationLinks() const { return (options & 0x2) != 0; }
    bool IsRecursive() const { return (options & 0x4) != 0; }
    bool AllTypes() const { return (scope & 0x2) != 0; }
};
static_assert(sizeof(sObjectLinkQuery) == 16);
sObjectLinkQuery InitObjectLinkQuery(std::int32_t options, std::int32_t directions, std::int32_t scope,
                                     std::int32_t extra);

// Object id to how it was reached: +-1 node link, +-2 observation link,
// positive on the start object's side. Ordered, so walks go by ascending id.
using ObjectLinkMap = std::map<int, int>;

class CAdjustDef : public CObject
{
public:
    // Each throws std::bad_alloc only.
    CAdjustDef();
    explicit CAdjustDef(const char* name);
    CAdjustDef(int id, const char* name);
    ~CAdjustDef() override;
    // Settings and entries (80 bytes with references, not normalised); the
    // context references are not copied. Throws std::bad_alloc.
    CAdjustDef& operator=(const CAdjustDef& other);
    CAdjustDef(const CAdjustDef&) = delete;

    // Context references and entries dropped, settings zeroed. Never fails.
    void Reset();
    void SetContext(CObjDefList* objects, CSysDefList* systems, CObsDefList* observations, CNodeDefList* nodes,
                    CFiltDefList* filters, IAdjustAttachedItems* items);
    CObjDefList* Objects() const { return m_objects; }
    CSysDefList* Systems() const { return m_systems; }
    CObsDefList* Observations() const { return m_observations; }
    CNodeDefList* Nodes() const { return m_nodes; }
    CFiltDefList* Filters() const { return m_filters; }

    sAdjustSettings& Settings() { return m_settings; }
    const sAdjustSettings& Settings() const { return m_settings; }
    void SetSettings(int id, const char* name) { InitSettings(m_settings, id, name); }
    int GetId() const { return m_settings.Id(); }

    // 0 when equal; see CompareSettings for the settings. Never fails.
    int CompareSettings(const CAdjustDef& other) const;
    int Compare(const CAdjustDef& other) const;

    // ---- entries (owned sAdjObsEntry*, insertion order)
    const CPtrList& Entries() const { return m_entries; }
    int GetEntryCount() const { return static_cast<int>(m_entries.GetCount()); }
    sAdjObsEntry* GetEntryAt(int index) const;
    // Takes the entry; false (entry not taken) for a duplicate observation.
    bool AddEntry(sAdjObsEntry* entry);
    // Both throw std::bad_alloc only.
    void EnsureEntry(std::uint8_t* observation);
    bool AddEntryFrom(std::uint8_t* observation, const sAdjObsEntry& entryTemplate);
    void Use(std::uint8_t* observation);
    void SetStandby(std::uint8_t* observation);
    void Disable(std::uint8_t* observation);
    void DeleteEntries();
    // Throws CInvalidArgException* for a missing position.
    void DeleteEntryAt(POSITION position);
    void DeleteEntriesOf(const std::uint8_t* observation);
    void DeleteEntriesOfEntry(const sAdjObsEntry* entry);
    sAdjObsEntry* FindEntry(const std::uint8_t* observation) const;
    sAdjObsEntry* FindEntryById(int observationId) const;
    bool HasEntry(const std::uint8_t* observation) const { return FindEntry(observation) != nullptr; }
    bool IsUsed(const std::uint8_t* observation) const;
    bool IsStandby(const std::uint8_t* observation) const;
    bool IsDisabled(const std::uint8_t* observation) const;
    bool IsUsedById(int observationId) const;
    static bool EntryHasObservation(const sAdjObsEntry* entry);
    static bool EntryIsUsed(const sAdjObsEntry* entry);
    static bool EntryIsStandby(const sAdjObsEntry* entry);
    static bool EntryIsDisabled(const sAdjObsEntry* entry);
    static bool SetEntryUsed(std::int32_t* state);
    static bool SetEntryStandby(std::int32_t* state);
    static bool SetEntryDisabled(std::int32_t* state);

    // ---- consistency rules
    void Propagate(std::uint8_t* observation);
    void PropagateAll();
    void EnableObjectOffsets(int objectId);
    void ExchangeUsblAndOffset(std::uint8_t* observation);
    void DisableObject(int objectId);
    void DisableSystem(const std::uint8_t* system);
    // others may be null.
    void BuildEntries(const CAdjDefList* others);
    void EnableObservationObjectOffsets(std::uint8_t* observation, CObjDefList* objects, CNodeDefList* nodes);
    void EnableObjectOffsetsIn(int objectId, CObsDefList* observations, CNodeDefList* nodes);
    void EnableUsedObjectOffsets(CObjDefList* objects, CObsDefList* observations, CNodeDefList* nodes);
    bool CheckReferenceSystem(bool choose);
    static bool IsReferenceSystemType(const std::uint8_t* system);
    bool IsReferenceSystem(const std::uint8_t* system) const;

    // ---- queries over the entries
    bool IsCountable(const std::uint8_t* observation) const;
    bool IsNodeObserved(int nodeId, bool includeOffsets) const;
    bool IsNodeUsed(int nodeId, bool includeOffsets, bool countableOnly) const;
    bool IsSystemObserved(int systemId, int objectId) const;
    bool IsSystemUsed(int systemId, int objectId, bool countableOnly) const;
    bool SystemHasUsedEntry(const std::uint8_t* system, int objectId, bool countableOnly) const;
    bool SystemHasStandbyEntry(const std::uint8_t* system, bool countableOnly) const;
    bool SystemHasDisabledEntry(const std::uint8_t* system, bool countableOnly) const;
    bool HasEntryForObservationId(int observationId) const { return FindEntryById(observationId) != nullptr; }
    bool HasSystemObservationOfType(int systemId, int type) const;
    bool HasUsedSystemObservationOfType(int systemId, int type) const;
    // The first of `count` records of `recordSize` bytes that begin with an
    // observation id with an entry; null when none.
    const std::uint8_t* FindFirstListed(const std::uint8_t* records, int count, int recordSize) const;
    std::uint8_t* FindFirstComputedNodeObserved(const CNodeDefList* nodes) const;

    // ---- time-outs (raised, never lowered)
    void ApplyMinimumTimeOut(float value);
    void ApplyTimeOutToDefinitions(CAdjDefList* definitions, float value);
    void RaiseEntryTimeOut(const std::uint8_t* observation);
    void RaiseTimeOut(sAdjObsEntry* entry, float value);
    void RaiseFilterTimeOut(std::uint8_t* filterRecord, float value) const;
    void RaiseTimeOutsForObject(CAdjustDef& other, const std::uint8_t* object, float value) const;
    void RaiseTimeOutsForSystem(const std::uint8_t* system, float value);
    // Seconds; the type's default time-out when no entry qualifies.
    float GetMaxTypeTimeOut(int type, bool zeroIfUnset, bool usedOnly) const;
    float GetMinTypeTimeOut(int type, bool zeroIfUnset, bool usedOnly) const;

    // ---- content flags and filters
    std::uint32_t UpdateContentFlags();
    void UpdateHeightContentFlags(const CObjDefList* objects, const CNodeDefList* nodes);
    void SyncFilterRecords(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes);
    void CopyFilterRecords(const CAdjustDef& other, CFiltDefList* filters, const CObjDefList* objects,
                           const CNodeDefList* nodes);
    double GetFilterWindow(const CFiltDefList* filters, const CObjDefList* objects) const;
    // Entries scaled; observations null: the definition's own list.
    int ScaleLengthValues(const CObsDefList* observations);

    // ---- objects, links and heights
    bool IsObjectObserved(int objectId, const CNodeDefList* nodes) const;
    bool IsObjectUsed(int objectId, const CNodeDefList* nodes, bool countableOnly) const;
    bool IsObjectOfNodeObserved(int nodeId, const CObjDefList* objects, const CNodeDefList* nodes) const;
    bool IsObjectOfNodeUsed(int nodeId, const CObjDefList* objects, const CNodeDefList* nodes,
                            bool countableOnly) const;
    bool IsObjectObservedOrLinked(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                  const CHdrList* headers) const;
    bool IsObjectUsedOrLinked(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                              const CHdrList* headers, bool countableOnly) const;
    bool IsObjectPositioned(int objectId) const;
    bool HasVerticalReference(const CNodeDefList* nodes) const;
    bool UsesHeightAiding(bool ask) const;
    bool SystemUsesHeightObservation(int systemId) const;
    bool SystemUsesHeightAiding(int systemId) const;
    int GetHeightMode(int systemId) const;
    void SetHeightMode(int systemId, int mode);
    void UseSystem(const std::uint8_t* system, const CHdrList* headers, bool automatic);
    void UseSystem(const std::uint8_t* system, bool automatic) { UseSystem(system, nullptr, automatic); }
    void UseSystem(const std::uint8_t* system) { UseSystem(system, nullptr, false); }

    bool HasHeightAidingOnObject(int objectId, const CNodeDefList* nodes, int exceptSystem, int* count,
                                 int* observationId) const;
    bool HasHeightSource(int objectId, const CNodeDefList* nodes, int exceptSystem, int* count,
                         int* observationId) const;
    bool HasHeightSourceViaLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                 const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                 int* observationId, int* flag) const;
    bool HasHeightAidingViaLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                 const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                 int* observationId, int* flag) const;
    bool HasHeightSourceViaNodeLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                     const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                     int* observationId) const;
    bool HasHeightAidingViaNodeLinks(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                                     const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                                     int* observationId) const;
    bool FindHeightSource(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                          const CHdrList* headers, int exceptSystem, int exceptObject, int* count,
                          int* observationId) const;
    bool FindHeightAiding(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                          const CHdrList* headers, int exceptSystem, int exceptObject, int* count,
                          int* observationId) const;

    // True when the map is not empty; false with the map untouched for a
    // start id of -1 or -2, a missing list or start object, or (without all
    // types) a start object that does not count.
    bool BuildNodeLinkMap(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                          const CHdrList* headers, bool recursive, bool allTypes) const;
    bool BuildLinkMap(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                      const CHdrList* headers, bool recursive, bool allTypes) const;
    bool BuildNodeLinkMapEx(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                            const CHdrList* headers, const sObjectLinkQuery& query) const;
    bool BuildLinkMapEx(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                        const CHdrList* headers, const sObjectLinkQuery& query) const;
    bool HasUsedLinkInto(int objectId, bool ask, const CNodeDefList* nodes, const CHdrList* headers) const;
    bool HasUsedLinkOutOf(int objectId, bool ask, const CNodeDefList* nodes, const CHdrList* headers) const;

private:
    template <typename Visit>
    void ForEachEntry(Visit visit) const;
    void RaiseEntry(sAdjObsEntry& entry, float value) const;
    float CommonTimeOut() const;
    std::uint8_t* SetState(std::uint8_t* observation, std::int32_t state);
    bool LinkMapStep(ObjectLinkMap& map, int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                     const CHdrList* headers, const sObjectLinkQuery& query, bool observationLinks) const;
    bool VerticalLinkSearch(int objectId, const CObjDefList* objects, const CNodeDefList* nodes,
                            const CHdrList* headers, bool recursive, bool allTypes, int exceptObject,
                            int* observationId, int* flag, bool aiding, std::set<int>& visited) const;

    CObjDefList* m_objects = nullptr;
    CSysDefList* m_systems = nullptr;
    CObsDefList* m_observations = nullptr;
    CNodeDefList* m_nodes = nullptr;
    CFiltDefList* m_filters = nullptr;
    IAdjustAttachedItems* m_items = nullptr;
    CPtrList m_entries{10};
    sAdjustSettings m_settings;
};
