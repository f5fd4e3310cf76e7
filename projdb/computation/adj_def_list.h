#pragma once
// The computation definitions of a setup in list order: priorities and
// levels, the priority search over the acquisition program's results, and
// the copies in the settings buffer and the block file.
//
// The list owns its CAdjustDef elements. It is not guarded; the buffer
// operations take no lock, their callers hold the buffer's lock.
#include "core/list_sink.h"
#include "core/tree_sink.h"
#include "platform/mfc/carray.h"
#include "platform/mfc/cfile.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cstring.h"
#include "projdb/computation/adjust_def.h"
#include "projdb/computation_results.h"
#include "projdb/definition_upkeep.h"

#include <cstdint>
#include <vector>

class CNamedIpcBuffer;

class CAdjDefList : public CObList, public IComputationTimeOuts
{
public:
    static constexpr int kSettingsBlockId = 16;
    static constexpr int kEntriesBlockId = 18;
    static constexpr std::uint8_t kVersion = 6;

    CAdjDefList();
    ~CAdjDefList() override;
    CAdjDefList(const CAdjDefList&) = delete;
    CAdjDefList& operator=(const CAdjDefList&) = delete;

    int GetVersion() const { return m_version; }
    void SetVersion(int version) { m_version = version; }

    // Takes the definition. Throws std::bad_alloc.
    void Append(CAdjustDef* definition) { AddTail(definition); }
    // Frees every definition; version 0. Never fails.
    void DeleteAll();
    // Settings and entries of other (same references); context references
    // are not copied. Throws std::bad_alloc.
    void Copy(const CAdjDefList& other);
    // Count difference, else the first CAdjustDef::Compare that is not 0.
    int Compare(const CAdjDefList& other) const;

    // ---- lookups; never fail
    CAdjustDef* FindById(int id) const;
    POSITION FindPositionById(int id) const;
    int IndexOf(int id) const; // -1 absent, 0 for an id not positive
    CAdjustDef* GetAt(int index) const;
    CString GetNameById(int id) const;
    // Levels compare as unsigned numbers: maxLevel -1 takes all.
    CAdjustDef* FindByPriority(int priority, int maxLevel) const;
    CString GetNameByPriority(int priority, int maxLevel) const;
    int GetIdByPriority(int priority, int maxLevel) const;
    int GetMaxPriority(int maxLevel) const;
    int CountUpToLevel(int maxLevel) const;
    int NextFreeId() const;
    sAdjObsEntry* FindEntryInAny(int observationId, int state) const;
    sAdjObsEntry* FindEntryInDefinition(int observationId, int definitionId) const;

    // ---- result searches (FindComputationResult as the test); never throw
    CAdjustDef* FindAdjustDef(CNamedIpcBuffer* results, int key, sResultBlockHeader* headerOut,
                              sFiltNodeResult* resultOut, int mode) const;
    CAdjustDef* FindAdjustDefById(CNamedIpcBuffer* results, int definitionId, int key, sResultBlockHeader* headerOut,
                                  sFiltNodeResult* resultOut, int mode) const;
    CAdjustDef* FindAdjustDefFromIds(CNamedIpcBuffer* results, const int* ids, int count, int key,
                                     sResultBlockHeader* headerOut, sFiltNodeResult* resultOut, int mode) const;
    bool FindAdjustDefResult(CNamedIpcBuffer* results, int key, sFiltNodeResult& resultOut, int mode) const;

    // ---- buffers and files
    // Appends the definitions of blocks first, first + 1, ... (pairs) of a
    // settings buffer whose lock the caller holds; entries only with an
    // observation list. Always true; a pair whose settings cannot be read is
    // skipped, a definition whose entries block has records no entry layout
    // fits loads without entries (each said in the program's messages).
    // Throws std::bad_alloc.
    bool LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int firstBlock, CObsDefList* observations,
                           CNodeDefList* nodes);
    // Adds two blocks per definition to a buffer whose exclusive lock the
    // caller holds. False when the buffer refuses a block or record (logged).
    bool SaveToIpcBuffer(CNamedIpcBuffer& buffer);
    // The block-file record set from the file's position to its end (the
    // block framing is the caller's). True after a whole read; false when a
    // count or record runs past the data or a read comes back short: the
    // definitions read before stay, the one being read is dropped. Throws
    // what CFile throws and std::bad_alloc.
    bool LoadRecords(CFile& file, CNodeDefList* nodes, CObsDefList* observations, bool withVersion);
    // Throws what CFile throws.
    void SaveRecords(CFile& file) const;
    // Keep the ids in the entries' reference slots and the records in step.
    bool ReferencesToIds(const CNodeDefList* nodes, const CObsDefList* observations);
    void ResolveReferences(CNodeDefList* nodes, CObsDefList* observations);
    void RebindReferences(CNodeDefList* nodes, CObsDefList* observations);

    // ---- whole-list operations
    void PropagateAllDefinitions();
    void UpdateContentFlagsAll();
    void UpdateHeightContentFlagsAll(const CObjDefList* objects, const CNodeDefList* nodes);
    void SyncFilterRecordsAll(CFiltDefList* filters, const CObjDefList* objects, const CNodeDefList* nodes);
    void SetHeightModeAll(int systemId, int mode);
    void EnableObjectOffsetsAll(CObjDefList* objects, CObsDefList* observations, CNodeDefList* nodes);
    void NormalisePriorities();
    // Index of the last definition placed; -1 for an empty list.
    int SortByPriority(std::vector<CAdjustDef*>& sorted);
    void AssignPrioritiesFromOldFilters(const std::vector<const std::uint8_t*>& oldRecords,
                                        CObsDefList* observations, CNodeDefList* nodes);
    int UpgradeUnits(const CObsDefList* observations);
    bool FindDefaultForOldFilters(const std::vector<const std::uint8_t*>& oldRecords, const CNodeDefList* nodes,
                                  int& definitionId, int& value) const;
    // Appends a synthetic observation per fixed node to `observations`.
    // Throws std::bad_alloc.
    bool AddFixedNodesDefinition(const CNodeDefList* nodes, CObsDefList* observations);

    // ---- controls
    int FillComputationCombo(Vyk::IListSink& combo, int selectedId, bool withPriorityEntry) const;
    void FillNamesAndIds(CStringArray& names, CDWordArray& ids) const;
    Vyk::TreeItemHandle AddDefinitionToTree(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent,
                                            const CAdjustDef* definition, int image) const;
    void AddSystemObservationsToTree(Vyk::ITreeSink& tree, Vyk::TreeItemHandle parent, int systemId,
                                     int imageBase) const;

    // ---- time-outs
    void SetObservationTimeOut(int observationId, float value, bool withSecond);
    void SetObservationTimeOutKeepSecond(int observationId, float value);
    void SetTypeTimeOut(const CObsDefList* observations, int type, float value);
    int GetMaxTypeTimeOutAll(int observationType, bool zeroIfUnset, bool usedOnly) const override;
    int GetMinTypeTimeOutAll(int observationType, bool zeroIfUnset, bool usedOnly) const;

    // ---- reference node of all definitions
    bool GetReferenceNode(double position[3], int& code, int& kind, int& parameter);
    void SetReferenceNode(const double position[3], int code, int kind, int parameter);
    void SetReferenceNodeIfAny(const double position[3], int code, int kind, int parameter);
    bool SpreadReferenceNode(CAdjustDef* definition);
    bool GetReferenceLatLon(double& latitude, double& longitude, bool radians);

    // ---- the other definitions (exceptId -1: none; maxLevel -1: all)
    int GetHeightModeInOthers(int systemId, int exceptId, int maxLevel) const;
    bool AnyUsesHeightObservation(int systemId, int exceptId, int maxLevel) const;
    bool AnyUsesHeightAiding(int systemId, int exceptId, int maxLevel) const;
    bool AnyHasEntry(const std::uint8_t* observation, int exceptId, int maxLevel) const;
    bool AnyUses(const std::uint8_t* observation, int exceptId, int maxLevel) const;
    bool AnyStandby(const std::uint8_t* observation, int exceptId, int maxLevel) const;
    bool AnyDisabled(const std::uint8_t* observation, int exceptId, int maxLevel) const;
    bool AnyHasContentFlag(std::uint32_t flag, int maxLevel) const;

private:
    template <typename Visit>
    void ForEach(Visit visit) const;
    bool AnyOther(int exceptId, int maxLevel, bool (*test)(const CAdjustDef&, const std::uint8_t*, int),
                  const std::uint8_t* observation, int systemId) const;

    int m_version = 0;
};

// Whether a definition's level is within the bound (unsigned comparison).
bool IsWithinLevel(const CAdjustDef& definition, int maxLevel);
