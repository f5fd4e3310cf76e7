#pragma once
// Records of a computation definition: the 176-byte settings with the
// 72-byte reference node record inside, and the 80-byte observation entry.
// All are little-endian byte arrays read field by field; their layouts are
// those of the settings buffer and the block file.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The compact form of a node definition naming a definition's reference node.
struct sShortNodeDef
{
    static constexpr std::size_t kSize = 72;
    static constexpr int kId = 0;
    static constexpr int kNumber = 4;
    static constexpr int kThird = 8;
    static constexpr int kName = 12; // char[21]
    static constexpr int kNameWidth = 21;
    static constexpr int kInitialised = 33; // uint8
    static constexpr int kParameter = 34;   // uint8
    static constexpr int kKind = 35;        // uint8: 0 geographic, 2 earth-centred
    static constexpr int kNodeType = 36;
    static constexpr int kObjectId = 40;
    static constexpr int kCode = 44;
    static constexpr int kX = 48; // double, latitude or X
    static constexpr int kY = 56; // double, longitude or Y
    static constexpr int kZ = 64; // double

    std::array<std::uint8_t, kSize> bytes{};

    std::int32_t Id() const;
    double X() const;
    double Y() const;
    double Z() const;
    bool operator==(const sShortNodeDef&) const = default;
};
static_assert(sizeof(sShortNodeDef) == sShortNodeDef::kSize);

struct sAdjustSettings
{
    static constexpr std::size_t kSize = 176;
    static constexpr int kName = 0; // char[50]
    static constexpr int kNameWidth = 50;
    static constexpr int kId = 52;
    static constexpr int kReferenceSystem = 56;
    static constexpr int kLevel = 60;
    static constexpr int kContentFlags = 64;
    static constexpr int kComputationFlags = 68;
    static constexpr int kParameter72 = 72;
    static constexpr int kParameter76 = 76;
    static constexpr int kParameter80 = 80; // float
    static constexpr int kParameter84 = 84; // float
    static constexpr int kTimeOut = 88;     // float, 0 or 5 to 60
    static constexpr int kTimeOut2 = 92;    // float, 0 or 5 to 60
    static constexpr int kReferenceNode = 96;
    static constexpr int kPriority = 168;
    static constexpr int kParameter172 = 172; // uint8

    std::array<std::uint8_t, kSize> bytes{};

    std::string Name() const; // within its 50 bytes
    std::int32_t Id() const;
    void SetId(std::int32_t id);
    std::int32_t ReferenceSystem() const;
    void SetReferenceSystem(std::int32_t id);
    std::int32_t Level() const;
    void SetLevel(std::int32_t level);
    std::uint32_t ContentFlags() const;
    void SetContentFlags(std::uint32_t flags);
    float TimeOut() const;
    void SetTimeOut(float value);
    float TimeOut2() const;
    std::int32_t Priority() const;
    void SetPriority(std::int32_t priority);
    sShortNodeDef ReferenceNode() const;
    void SetReferenceNode(const sShortNodeDef& node);
};
static_assert(sizeof(sAdjustSettings) == sAdjustSettings::kSize);

// One observation's role in a definition. In buffers and files the three
// reference slots at 32, 36 and 40 hold ids; in memory the entry keeps those
// ids in its bytes and the records themselves in the three pointers beside
// them (ReferencesToIds and ResolveReferences keep the two in step).
struct sAdjObsEntry
{
    static constexpr std::size_t kSize = 80;
    static constexpr int kState = 0; // 0 used, 1 standby, 2 disabled
    static constexpr int kFlags = 4;
    static constexpr int kWeight1 = 8;
    static constexpr int kWeight2 = 12;
    static constexpr int kMode = 24;    // uint32
    static constexpr int kAPriori = 28; // float
    static constexpr int kObservationRef = 32;
    static constexpr int kFromNodeRef = 36;
    static constexpr int kToNodeRef = 40;
    static constexpr int kTimeOut = 44;  // float
    static constexpr int kTimeOut2 = 48; // float
    static constexpr int kLength1 = 52;  // float
    static constexpr int kLength2 = 56;  // float
    static constexpr int kLast = 76;

    static constexpr int kUsed = 0;
    static constexpr int kStandby = 1;
    static constexpr int kDisabled = 2;

    std::array<std::uint8_t, kSize> bytes{};
    std::uint8_t* observation = nullptr; // 240-byte observation definition
    std::uint8_t* fromNode = nullptr;    // 128-byte node definitions
    std::uint8_t* toNode = nullptr;

    std::int32_t State() const;
    void SetState(std::int32_t state);
    std::uint32_t Mode() const;
    void SetMode(std::uint32_t mode);
    float APriori() const;
    float TimeOut() const;
    void SetTimeOut(float value);
    float TimeOut2() const;
    void SetTimeOut2(float value);
    // The referenced observation's id (0 without one); the id in the
    // observation slot of the bytes.
    std::int32_t ObservationId() const;
    std::int32_t StoredObservationId() const;
};

// Settings records; never fail.
void InitAdjustSettings(sAdjustSettings& settings);
void InitAdjustSettingsFrom(sAdjustSettings& settings, const sAdjustSettings* source);
void CopyAdjustSettings(sAdjustSettings& settings, const sAdjustSettings* source);
// Keeps at most 49 characters of the name (null: none).
void InitSettings(sAdjustSettings& settings, int id, const char* name);
void NormaliseSettings(sAdjustSettings& settings);
// 0 when equal; else the name comparison, 999 (settings words), the node
// name comparison or 888 (node position and ids). Never fails.
int CompareSettings(const sAdjustSettings& a, const sAdjustSettings& b);

// Short node records; never fail.
void InitShortNodeDef(sShortNodeDef& node);
// From a 128-byte node definition (null: initialised only).
void ShortNodeDefFromNode(sShortNodeDef& node, const std::uint8_t* nodeDefinition);
void CopyShortNodeDef(sShortNodeDef& node, const sShortNodeDef* source);
double GetNodeRadius(const sShortNodeDef& node);
void NormaliseReferencePosition(sShortNodeDef& node);

// Entries; never fail. `observation` is a 240-byte observation definition
// or null.
void InitAdjObsEntry(sAdjObsEntry& entry);
void InitAdjObsEntryFrom(sAdjObsEntry& entry, std::uint8_t* observation, bool keep);
void FillAdjObsEntry(sAdjObsEntry& entry, std::uint8_t* observation, bool keep);
void LoadAdjObsEntry(sAdjObsEntry& entry, const sAdjObsEntry& stored, bool keepStoredReferences);
void UpdateAdjObsEntry(sAdjObsEntry& entry, const sAdjObsEntry& stored, bool keepStoredReferences);
void CopyAdjObsEntryValues(sAdjObsEntry& entry, const sAdjObsEntry& source);
void AssignAdjObsEntryValues(sAdjObsEntry& entry, const sAdjObsEntry& source);
void StoreAdjObsEntry(const sAdjObsEntry& entry, sAdjObsEntry& target);
// The mode-word rule of AddEntry for an entry of that observation.
void NormaliseMode(sAdjObsEntry& entry, const std::uint8_t* observation);
// The 80 bytes with the ids of the referenced records in the three slots (0
// for none or an id not positive).
std::array<std::uint8_t, sAdjObsEntry::kSize> EntryBytesWithIds(const sAdjObsEntry& entry);
