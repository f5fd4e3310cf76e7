#pragma once
// The header records of a project database: one ordered list of byte records
// identified by record id, without an index (every query walks the list).
//
// Forms of the list:
// - block 33 of the block file: per record int32 Size, uint8 Flag, int32
//   RecId, the record bytes, int32 EventOffset (Size + 13 bytes);
// - block 1 (older files, read only): int32 RecId, the record bytes (the
//   fixed size of the id), int32 EventOffset, int32 AuxOffset;
// - the entry image of shared memory and the display settings message: per
//   entry a 28-byte image (uint32 slot 0, int32 RecId, Size, EventOffset,
//   AuxOffset, FilePos, uint8 Flag, 3 bytes padding) and the record bytes.
// All little-endian and unaligned; the bytes are built field by field.
#include "platform/mfc/cfile.h"
#include "platform/mfc/clist.h"
#include "platform/mfc/cstring.h"
#include "projdb/record_bytes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CNamedIpcBuffer;
class CHdrSubList;
class CSysDefList;

// One header entry. The list owns it and its record bytes (new[] / delete[]).
struct sHdrEntry
{
    std::uint8_t* pData = nullptr;
    std::int32_t RecId = 0;
    std::int32_t Size = 0;
    // Offset into the data of block 7 of the same file; -1 for none.
    std::int32_t EventOffset = -1;
    // Second trailing word of a block-1 record; carried, not interpreted.
    std::int32_t AuxOffset = -1;
    // Low 32 bits of the file position of this record's EventOffset word.
    std::int32_t FilePos = -1;
    std::uint8_t Flag = 0;
};

// Sizes of the stored forms.
inline constexpr std::size_t kHdrEntryImageSize = 28;
inline constexpr std::size_t kHdrBlockRecordOverhead = 13;
inline constexpr int kHeaderBlockId = 33;
inline constexpr int kOldHeaderBlockId = 1;
inline constexpr int kEventBlockId = 7;

// A point of an object outline as the object records hold it.
inline constexpr std::size_t kShapePointSize = 28;
using ShapePoints = std::vector<std::array<std::uint8_t, kShapePointSize>>;

class CHdrList : public CPtrList
{
public:
    // Value of the UTC-to-GPS record (RecId 139).
    double LeapSeconds = 18.0;
    // Metres per survey unit (RecId 153, double at 40).
    double UnitFactor = 1.0;

    CHdrList();
    // Deep copies; throw std::bad_alloc only.
    CHdrList(const CHdrList& other);
    CHdrList& operator=(const CHdrList& other);
    // Frees the entries that remain.
    ~CHdrList() override;
    // Never fails; the caches keep their values.
    void DeleteAll();

    // Counting and lookup; n counts from 1 among the entries of one id.
    // Never fail: null, 0 or false when there is nothing.
    int CountRecords(int recId) const;
    bool HasRecords(int recId) const;
    int CountRecordPair(int a, int b, int& countA, int& countB) const;
    int CountRecordTriple(int a, int b, int c, int& countA, int& countB, int& countC) const;
    std::uint8_t* GetRecord(int recId, int n) const;
    // Leaves eventOffset untouched when there is no n-th entry.
    std::uint8_t* GetRecordWithEvent(int recId, int n, int& eventOffset) const;
    sHdrEntry* GetEntry(int recId, int n) const;
    // Adds one to map[RecId] for every entry whose id is a key; returns how
    // many entries were counted.
    int CountListedRecords(std::map<int, int>& counts) const;
    // Iteration in list order (null past the end).
    sHdrEntry* GetFirstEntry(POSITION& position) const;
    sHdrEntry* GetNextEntry(POSITION& position) const;

    // Appends a record of `size` bytes (zero-filled when source is null; a
    // negative size counts as 0). Returns its bytes; throws std::bad_alloc.
    std::uint8_t* AddRecord(int recId, int size, const void* source, int eventOffset);
    // False when there are fewer than n entries of that id.
    bool RemoveRecord(int recId, int n);
    // Removes every entry of the id (for 210 only those whose int32 at 4 is
    // `key`, for 269 and 270 those whose int32 at 0 is `key`); the count
    // removed.
    int RemoveRecords(int recId, int key);
    // Makes the entries of recId match the copies of `list`, `size` bytes
    // each: surplus entries go from the front, missing ones are appended and
    // an entry of another size gets a new record of `size` bytes. False only
    // when a removal fails.
    bool ReplaceRecords(const CHdrSubList& list, int recId, int size);
    bool ReplaceRecordsEither(const CHdrSubList& list, int a, int b, int size);

    // Appends the header records of a block file (block 33, else block 1).
    // False for no header block or a record that does not fit its id or its
    // block (logged as a warning with a message box when `report` is set),
    // and, silently, when the upgrade refuses the list. Entries read before
    // a failure stay. Throws CFileException on a file error.
    bool Load(CFile& file, int report, int upgrade);
    // Writes block 33 at the current position; reset 1 first sets every
    // EventOffset to -1. Throws CFileException on a file error.
    bool Save(CFile& file, int reset);

    // The entry image in block `block` (from 1) of a named buffer whose lock
    // the caller holds (exclusive for saving). False when the block does not
    // exist, the buffer refuses (logged), or, reading, the image is damaged
    // (logged; entries before the damage are kept).
    bool SaveToIpcBuffer(CNamedIpcBuffer& buffer, int block);
    bool LoadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);
    // Bytes of the entry image of the whole list; never fails.
    std::size_t GetEntryImageSize() const;
    // Writes the image into `target` of `capacity` bytes; false (nothing
    // written) when it does not fit.
    bool WriteEntryImage(std::uint8_t* target, std::size_t capacity) const;
    // Appends `count` entries from an image of `size` bytes. Stops at the
    // last whole entry, logs a warning and returns false for an entry whose
    // Size is negative, runs past the end or differs from its id's fixed
    // size, and for a count larger than the entries present.
    bool LoadEntryImage(const std::uint8_t* data, std::size_t size, std::uint32_t count);

    // Units (the unit library's current unit).
    bool ApplyUnits() const;
    static bool ApplyUnitsRecord(const std::uint8_t* record, int mode);
    // Copies the 48 bytes of the first RecId 153 record; else zero-fills
    // them and returns false.
    bool GetUnitsRecord(std::uint8_t* target) const;
    std::string GetSurveyUnitName() const;

    // Version record (RecId 151).
    int GetVersionNumber() const;
    int GetVersionBuild() const;
    std::string GetVersionText() const;
    bool SetVersion(int number, int build);
    bool SetCurrentVersion(int force);

    // One line per entry with RecId <= 0 or Size 0 into the text file
    // `path`; true when none. False also when the file cannot be created.
    bool CheckIntegrity(const char* path) const;

    // The upgrade of older records after loading (the eventless steps only
    // with runEventlessSteps). False, the list as far as it got, when records
    // of ids 73, 205, 164, 181 or 199 remain after the GNSS conversions.
    // Throws std::bad_alloc only.
    bool UpgradeRecords(bool runEventlessSteps);

    // Object records by their int32 at 40 (a negative id: the first record).
    std::uint8_t* FindObject(int id) const;
    std::uint8_t* FindObjectHeader(int id) const;
    // RecId 268 with int32 at 0 = a and at 4 = key (a negative a: the first).
    std::uint8_t* FindShape(int a, int key) const;

    // ----- Set-up records and their lookups (header_setup_records.cpp).
    // Lookups answer the first match in list order, or null; never fail.
    // An id that may carry a type in its upper digits counts modulo 10000.
    std::uint8_t* FindStreamerRecord(int id) const;
    std::uint8_t* FindGunArrayRecord(int id) const;
    std::uint8_t* FindTowedBuoyRecord(int id) const;
    std::uint8_t* FindPipeBundle(int id) const;
    std::uint8_t* FindNodeById(int id) const;
    std::uint8_t* FindNodeAt(int objectId, float x, float y, float z) const;
    std::uint8_t* FindObservationRecord(int key) const;
    std::uint8_t* FindRecord68(int key) const;
    // `objectDef`: an object definition (identifier at 8); null finds none.
    std::uint8_t* FindObjectReference(const std::uint8_t* objectDef) const;
    std::uint8_t* FindObjectReferenceById(int id) const;
    std::uint8_t* FindObjectRecord213(const std::uint8_t* objectDef) const;
    std::uint8_t* FindRecord241(int key) const;
    std::uint8_t* FindPpsTimetag(int key) const;
    std::uint8_t* FindAttRecord(int key, int key2) const;
    std::uint8_t* FindHarmonicsAttRecord(int key, int key2) const;
    std::uint8_t* FindGnssRecord(int id, int key) const;
    std::uint8_t* FindDredging(int key) const;
    std::uint8_t* GetFirstDredging() const;
    std::uint8_t* GetTopDredging() const;
    std::uint8_t* FindDredgingRecord(int key, int key2) const;
    // RecIds 240, 243, 220, 262 and 273 (others: null); eventOffset, when
    // given, receives the entry's EventOffset on a match.
    std::uint8_t* FindRecordWithEvent(int recId, int key, int* eventOffset) const;
    // RecIds 208, 209, 225, 264 and 231 (others: null).
    std::uint8_t* FindKeyedRecord(int recId, int key) const;
    // Empties `list` and fills it with 64-byte copies of the matching records.
    // Throws std::bad_alloc.
    void GetRecords210(int key, CHdrSubList& list) const;
    // `sysDef`: a system definition (Key1, Key2 at 68, 72).
    std::uint8_t* FindRawDataRecord(const std::uint8_t* sysDef) const;
    std::uint8_t* FindRawDataRecordOf(const std::uint8_t* record) const;
    std::uint8_t* FindRecord219Of(const std::uint8_t* record) const;
    // Overwrite the matching record; false when none matches.
    bool UpdateUsblRecord128(const std::uint8_t* record);
    bool UpdateUsblRecord260(const std::uint8_t* record);

    // Lookups from a system definition (null: none). The outputs are
    // written only when given and only on a match.
    int FindPositionRecord(const std::uint8_t* sysDef, std::uint8_t** record, int* eventOffset, int* eventId) const;
    std::uint8_t* GetPositionRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    int FindUsblRecord(const std::uint8_t* sysDef, std::uint8_t** record260, std::uint8_t** record128,
                       int* eventOffset, int* eventId) const;
    int FindUsblPair(const std::uint8_t* sysDef, std::uint8_t** record202, std::uint8_t** record195,
                     int* eventOffset, int* eventId) const;
    int FindUsblTriple(const std::uint8_t* sysDef, std::uint8_t** record202, std::uint8_t** record195,
                       std::uint8_t** record39, int* eventOffset, int* eventId) const;
    std::uint8_t* GetUsblRecord202(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    std::uint8_t* GetUsblRecord195(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    std::uint8_t* GetAttitudeRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    std::uint8_t* GetEchosounderRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    std::uint8_t* GetMultibeamRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    std::uint8_t* GetMultitransducerRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;
    std::uint8_t* GetSideScanRecord(const std::uint8_t* sysDef, int* eventOffset, int* eventId) const;

    // 576-byte geodetic blocks; zero-filled and false when nothing matches.
    bool GetGnssGeodeticBlock(std::uint8_t* target, int id, int key) const;
    bool GetSystemGeodeticBlock(std::uint8_t* target, const std::uint8_t* sysDef) const;
    bool GetProjectGeodeticBlock(std::uint8_t* target, bool second) const;
    // Outputs of 72, 80 and 80 bytes (each optional), zero-filled first.
    void GetPpsRecords(int key, std::uint8_t* record241, std::uint8_t* timetag, std::uint8_t* pulse, bool* found241,
                       bool* foundTimetag, bool* foundPulse) const;
    float GetSonarValue(int systemId, float fallback) const;

    // Node links (RecId 230). `links`: copies of link records, or null for
    // the list's own.
    bool IsNodeLinked(int node, int mode, const CHdrSubList* links) const;
    int GetLinkedNode(int node, int n) const;
    std::uint8_t* FindNodeLink(int node, int n) const;

    std::map<std::string, std::string> GetDriverSettings(int systemId) const;
    // Case-sensitive name; empty when none.
    std::string GetDriverSetting(int systemId, const std::string& name) const;
    std::string GetLineName() const;
    int GetLineNameNumber() const;
    int GetMetaDataFlag() const;
    void SetMetaDataFlag();
    // The first two dotted parts of the version text as a number, in any
    // locale; 0 for fewer than two parts or text that is not a number.
    double GetMetaDataVersion() const;

    // Object definitions (384 bytes, new[]) for the object records; throws
    // std::bad_alloc.
    void ListObjects(CPtrList& list) const;
    void FillObjectDefinition(std::uint8_t* objectDef) const;
    // False when the object has no stored shape.
    bool GetObjectShape(int objectId, ShapePoints& points) const;
    // Derived records; throw std::bad_alloc only.
    void UpdateSummary();
    void UpdateObjectCounters();
    void UpdateGunArrayCounters();
    void UpdateRecords140();

    // ----- The upgrade pass (header_upgrade.cpp, header_upgrade_later.cpp).
    // Each step throws std::bad_alloc only.
    void UpgradeLineNames();
    void UpgradeObjects();
    void SplitObjectShapes();
    void UpgradeStreamers();
    void UpgradeGunArrays();
    void UpgradeTowedBuoys();
    void UpgradeDatumShifts();
    void UpgradeChartDatums();
    void UpgradeRecord125();
    void UpgradeReferencePoints();
    void UpgradeSquatModels();
    void UpgradeSoundVelocity();
    void UpgradeFixedNodes();
    void UpgradeVariableNodes();
    void UpgradeDgpsSources();
    void UpgradeUsblSystems();
    void UpgradeUsblRecords();
    bool HasUnsupportedGnssRecords() const;
    int RunGnssSystemConversion();
    void ClearEventOffsets();
    // Takes over a ready-made entry (new, with new[] bytes), appends it and
    // refreshes the caches. Throws std::bad_alloc only.
    void AppendEntry(sHdrEntry* entry);
    // Copies `size` bytes into `target`, a record of this list, and refreshes
    // the caches for RecIds 139 and 153. Never fails.
    void SetEntryData(int recId, std::uint8_t* target, const void* source, int size);
    // Unlinks the entry at `position` and frees it with its bytes. Never
    // fails; nothing happens for a null position or entry.
    void RemoveEntryAt(POSITION position, sHdrEntry* entry);
    void UpgradeSinglebeams();
    void UpgradePrhSensors();
    void UpgradeMultibeams();
    void UpgradeMultitransducers();
    void UpgradeRawDataRecords();
    void UpgradeEventingRecords();
    void UpgradeSubBottomRecords();
    void TogglePpsTimetags();
    void UpgradeDredgingSystems();
    void UpgradeGnssHeights();
    void PropagateObservationKinds();
    void FixDatumScales();
    bool SetDatumPairDefaults();
    void CompleteDatumPairs();
    void UpgradeProjectionRecords();
    void NormaliseGeodeticBlocks();
    void UpgradeRecords129();
    // Repairs outside the pass; true when something changed.
    bool RepairGnssSystems();
    bool RepairGnssPositions(CSysDefList& systems);
    bool RepairFixedNodeDatums();

    // ----- Datums, transformations and projection (header_datum_records.cpp)
    std::uint8_t* FindDatum(int id) const;
    bool HasDatumWithId1() const;
    int GetSurveyDatumIndex() const;
    // -1 when the largest id is INT_MAX.
    int GetNextDatumId() const;
    std::string GetDatumName(int id) const;
    std::string GetDatumNameByIndex(int index) const;
    int FindWgs84DatumId(bool fallback) const;
    bool FindWgs84Datum(int& id, bool fallback) const;
    bool FindGrs80Datum(int& id, bool fallback) const;
    // name may be null (any ITRF datum).
    bool FindItrfDatum(int& id, const char* name) const;
    // Records given by the caller; an empty span finds nothing.
    std::uint8_t* FindMatchingDatum(Vyk::RecordBytes::ConstBytes datum) const;
    std::uint8_t* FindDatumForGnssSystem(Vyk::RecordBytes::ConstBytes record) const;

    bool HasDatumPair(int a, int b) const;
    bool HasDatumPair188(int a, int b) const;
    std::uint8_t* FindDatumPair206(int a, int b) const;
    std::uint8_t* FindDatumPair188(int a, int b) const;
    std::uint8_t* FindDatumPair246(int a, int b) const;
    std::uint8_t* FindDatumPair247(int a, int b) const;

    void ReplaceDatumId(int oldId, int newId);
    // `datums`: RecId 13 records of another database. False when no
    // reference needs to change.
    bool RemapDatumIds(const std::vector<Vyk::RecordBytes::ConstBytes>& datums);
    bool SetDatumEpochs(double epoch, int force);
    bool SetDatumEpochsToToday(int force);

    int GetProjectionType() const;
    int GetLocalGridType() const;
    // Outputs of 80, 176 and 64 bytes.
    bool GetProjectionSetup(std::uint8_t* projection, std::uint8_t* localGrid, std::uint8_t* parameters) const;
    // "Geographic", "Local Grid", "ECEF X,Y,Z", "Projection" or "Undefined",
    // with " Coordinates" appended when asked.
    static std::string GetCoordinateTypeText(int type, bool withSuffix);

    int GetDatumForGnssSystem(int number) const;
    int GetGnssSystemForDatum(int datumId) const;
    // At least 4; -1 when the largest number is INT_MAX.
    int GetNextGnssSystemNumber() const;
    std::uint8_t* FindGnssSystemByDatum(int datumId) const;
    // byNumber: the first with that number, else the last with that datum;
    // byDatum: the last with that datum met before byNumber.
    void FindGnssSystem(int number, int datumId, std::uint8_t*& byNumber, std::uint8_t*& byDatum) const;
    void ReplaceGnssSystemId(int oldId, int newId);
    // `sysDef`: the 776 bytes of a system definition (Type at 28, Key1 to
    // Key3 at 68, 72, 76); an empty span gives -1, null or 0.
    int GetGnssSystemNumber(Vyk::RecordBytes::ConstBytes sysDef) const;
    int GetGnssDatumId(Vyk::RecordBytes::ConstBytes sysDef) const;
    std::uint8_t* GetGnssDatum(Vyk::RecordBytes::ConstBytes sysDef) const;
    int GetGnssDatumIndex(Vyk::RecordBytes::ConstBytes sysDef) const;

    // ----- Stored texts and shapes (blob_records.cpp). Never throw but
    // std::bad_alloc.
    void WriteBlob(int id, const std::string& key, const std::vector<std::uint8_t>& payload);
    void ReadBlob(int id, std::string& key, std::vector<std::uint8_t>& payload) const;
    int NextBlobId() const;
    int NewBlob(const std::string& key, const std::vector<std::uint8_t>& payload);
    void DeleteBlob(int id);
    bool ReadText(int id, std::string& text) const;
    bool StoreText(const std::string& text, std::int32_t& idField, int forcedId);
    std::string GetWkt() const;
    int GetWktId(std::string& text) const;
    void SetWkt(const std::string& text, int forcedId);
    std::string GetRecordText680(const std::uint8_t* record) const;
    int GetRecordTextId680(const std::uint8_t* record, std::string& text) const;
    bool SetRecordText680(std::uint8_t* record, const std::string& text);
    std::string GetRecordText684(const std::uint8_t* record) const;
    int GetRecordTextId684(const std::uint8_t* record, std::string& text) const;
    bool SetRecordText684(std::uint8_t* record, const std::string& text);
    void StoreObjectShape(int key, const ShapePoints& points);

private:
    // The first entry of recId whose int32 at `offset` is `key` (a negative
    // key: the first entry of recId).
    sHdrEntry* FindEntryByKey(int recId, int offset, int key) const;
    sHdrEntry* FindShapeEntry(int a, int key) const;
    sHdrEntry* AppendEntry(int recId, int size, const void* source);
    void RefreshCache(const sHdrEntry& entry);
    void CopyFrom(const CHdrList& other);
    std::string GetRecordTextAt(const std::uint8_t* record, std::size_t offset, std::string& text, int& id) const;
    bool SetRecordTextAt(std::uint8_t* record, std::size_t offset, const std::string& text);
};

// Copies of the records of one id, each `size` bytes (new[] / delete[]).
class CHdrSubList : public CPtrList
{
public:
    CHdrSubList();
    // Copies of the first `size` bytes of each of other's copies (zero
    // beyond what a copy holds). Throws std::bad_alloc.
    CHdrSubList(const CHdrSubList& other, int size);
    CHdrSubList(int recId, const CHdrList& list, int size);
    CHdrSubList(int a, int b, const CHdrList& list, int size);
    CHdrSubList(const CHdrSubList&) = delete;
    CHdrSubList& operator=(const CHdrSubList&) = delete;
    ~CHdrSubList() override;

    // Copies of `size` bytes of the records of that id (or ids), in list
    // order; a shorter record is copied whole, the rest stays zero.
    void Fill(int recId, const CHdrList& list, int size);
    void FillEither(int a, int b, const CHdrList& list, int size);
    void Clear();
    // Bytes of each copy.
    int GetCopySize() const { return m_size; }
    std::uint8_t* GetCopy(int index) const;

    // Records 1.. of block `block` (from 1); the caller holds the lock.
    // False when the buffer refuses a record.
    bool WriteToIpcBuffer(CNamedIpcBuffer& buffer, int block) const;
    bool ReadFromIpcBuffer(CNamedIpcBuffer& buffer, int block);

private:
    void AppendCopy(const std::uint8_t* source, int sourceSize);

    int m_size = 0;
};
