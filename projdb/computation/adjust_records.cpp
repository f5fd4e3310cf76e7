/*
 * Gives typed access to settings, short nodes and observation entries that are kept as fixed-size
 * byte arrays, and sets up, copies, compares and normalises them. Accessors read and write at
 * named offsets in the array, so copying the array copies the whole stored record. An entry also
 * carries pointers to its observation and nodes beside its bytes, and the ids inside the bytes do
 * not follow these pointers by themselves. EntryBytesWithIds brings the two together in a copy.
 * The Init functions give a record a defined content, and the Fill, Copy and Update functions then
 * overwrite parts of it.
 */
#include "projdb/computation/adjust_records.h"

#include "projdb/node_defs.h"
#include "projdb/observation_defs.h"
#include "projdb/record_bytes.h"

#include <cmath>
#include <cstring>

namespace adjust_records_detail {

namespace rb = Vyk::RecordBytes;

// Takes the id from the first four bytes of a record. Null and ids of zero or less all become 0,
// so a reference has one single value for none.
std::int32_t RecordId(const std::uint8_t* record)
{
    if (record == nullptr)
        return 0;
    const std::int32_t id = rb::ReadInt32({record, 4}, 0);
    return id > 0 ? id : 0;
}

// String comparison may return any negative or positive number. Folding it to -1, 0 or 1 keeps a
// name difference apart from the codes 888 and 999 of CompareSettings.
int Sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace adjust_records_detail

// ------------------------------------------------------------ field access

std::int32_t sShortNodeDef::Id() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kId);
}
double sShortNodeDef::X() const
{
    return Vyk::RecordBytes::ReadDouble(bytes, kX);
}
double sShortNodeDef::Y() const
{
    return Vyk::RecordBytes::ReadDouble(bytes, kY);
}
double sShortNodeDef::Z() const
{
    return Vyk::RecordBytes::ReadDouble(bytes, kZ);
}

std::string sAdjustSettings::Name() const
{
    return Vyk::RecordBytes::ReadText(bytes, kName, kNameWidth);
}
std::int32_t sAdjustSettings::Id() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kId);
}
void sAdjustSettings::SetId(std::int32_t id)
{
    Vyk::RecordBytes::WriteInt32(bytes, kId, id);
}
std::int32_t sAdjustSettings::ReferenceSystem() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kReferenceSystem);
}
void sAdjustSettings::SetReferenceSystem(std::int32_t id)
{
    Vyk::RecordBytes::WriteInt32(bytes, kReferenceSystem, id);
}
std::int32_t sAdjustSettings::Level() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kLevel);
}
void sAdjustSettings::SetLevel(std::int32_t level)
{
    Vyk::RecordBytes::WriteInt32(bytes, kLevel, level);
}
std::uint32_t sAdjustSettings::ContentFlags() const
{
    return Vyk::RecordBytes::ReadUInt32(bytes, kContentFlags);
}
void sAdjustSettings::SetContentFlags(std::uint32_t flags)
{
    Vyk::RecordBytes::WriteUInt32(bytes, kContentFlags, flags);
}
float sAdjustSettings::TimeOut() const
{
    return Vyk::RecordBytes::ReadFloat(bytes, kTimeOut);
}
void sAdjustSettings::SetTimeOut(float value)
{
    Vyk::RecordBytes::WriteFloat(bytes, kTimeOut, value);
}
float sAdjustSettings::TimeOut2() const
{
    return Vyk::RecordBytes::ReadFloat(bytes, kTimeOut2);
}
std::int32_t sAdjustSettings::Priority() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kPriority);
}
void sAdjustSettings::SetPriority(std::int32_t priority)
{
    Vyk::RecordBytes::WriteInt32(bytes, kPriority, priority);
}
// Returns a copy, so changes to it have no effect on the settings until SetReferenceNode writes
// them back.
sShortNodeDef sAdjustSettings::ReferenceNode() const
{
    sShortNodeDef node;
    std::memcpy(node.bytes.data(), bytes.data() + kReferenceNode, sShortNodeDef::kSize);
    return node;
}
void sAdjustSettings::SetReferenceNode(const sShortNodeDef& node)
{
    std::memcpy(bytes.data() + kReferenceNode, node.bytes.data(), sShortNodeDef::kSize);
}

std::int32_t sAdjObsEntry::State() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kState);
}
void sAdjObsEntry::SetState(std::int32_t state)
{
    Vyk::RecordBytes::WriteInt32(bytes, kState, state);
}
std::uint32_t sAdjObsEntry::Mode() const
{
    return Vyk::RecordBytes::ReadUInt32(bytes, kMode);
}
void sAdjObsEntry::SetMode(std::uint32_t mode)
{
    Vyk::RecordBytes::WriteUInt32(bytes, kMode, mode);
}
float sAdjObsEntry::APriori() const
{
    return Vyk::RecordBytes::ReadFloat(bytes, kAPriori);
}
float sAdjObsEntry::TimeOut() const
{
    return Vyk::RecordBytes::ReadFloat(bytes, kTimeOut);
}
void sAdjObsEntry::SetTimeOut(float value)
{
    Vyk::RecordBytes::WriteFloat(bytes, kTimeOut, value);
}
float sAdjObsEntry::TimeOut2() const
{
    return Vyk::RecordBytes::ReadFloat(bytes, kTimeOut2);
}
void sAdjObsEntry::SetTimeOut2(float value)
{
    Vyk::RecordBytes::WriteFloat(bytes, kTimeOut2, value);
}
// Comes from the observation pointer, while StoredObservationId comes from the bytes. The two can
// differ, for instance after UpdateAdjObsEntry has replaced the bytes and kept the pointers.
std::int32_t sAdjObsEntry::ObservationId() const
{
    return adjust_records_detail::RecordId(observation);
}
std::int32_t sAdjObsEntry::StoredObservationId() const
{
    return Vyk::RecordBytes::ReadInt32(bytes, kObservationRef);
}

// ------------------------------------------------------------ settings

void InitAdjustSettings(sAdjustSettings& settings)
{
    namespace rb = Vyk::RecordBytes;
    // Clearing first gives a defined value to the fields not set below, the text fields included.
    settings.bytes.fill(0);
    rb::WriteInt32(settings.bytes, sAdjustSettings::kReferenceSystem, -1);
    rb::WriteInt32(settings.bytes, sAdjustSettings::kLevel, 2);
    rb::WriteUInt32(settings.bytes, sAdjustSettings::kComputationFlags, 0x11);
    rb::WriteInt32(settings.bytes, sAdjustSettings::kParameter72, 10);
    rb::WriteInt32(settings.bytes, sAdjustSettings::kParameter76, 1);
    rb::WriteFloat(settings.bytes, sAdjustSettings::kParameter80, 80.0F);
    rb::WriteFloat(settings.bytes, sAdjustSettings::kParameter84, 1.0F);
    rb::WriteInt32(settings.bytes, sAdjustSettings::kPriority, -1);
    settings.bytes[sAdjustSettings::kParameter172] = 10;
}

// A null source leaves the defaults in place, so the settings are complete either way.
void InitAdjustSettingsFrom(sAdjustSettings& settings, const sAdjustSettings* source)
{
    InitAdjustSettings(settings);
    CopyAdjustSettings(settings, source);
}

void CopyAdjustSettings(sAdjustSettings& settings, const sAdjustSettings* source)
{
    if (source != nullptr)
        settings.bytes = source->bytes;
}

void InitSettings(sAdjustSettings& settings, int id, const char* name)
{
    InitAdjustSettings(settings);
    if (name != nullptr)
        Vyk::RecordBytes::WriteText(settings.bytes, sAdjustSettings::kName, sAdjustSettings::kNameWidth, name);
    settings.SetId(id);
}

// Brings settings into a consistent state: time-outs in range or 0, a level that agrees with the
// priority, and a usable reference node.
void NormaliseSettings(sAdjustSettings& settings)
{
    for (const int offset : {sAdjustSettings::kTimeOut, sAdjustSettings::kTimeOut2}) {
        const float value = Vyk::RecordBytes::ReadFloat(settings.bytes, offset);
        // Written as a negated range test so that a NaN, which fails both comparisons, is reset as
        // well. The limits themselves are kept: 60 stays, 4.9 becomes 0.
        if (!(value >= 5.0F && value <= 60.0F))
            Vyk::RecordBytes::WriteFloat(settings.bytes, offset, 0.0F);
    }
    // Level 0 goes together with a priority of zero or more. A negative priority lifts level 0 to
    // 1 and leaves other levels alone, so the defaults (priority -1, level 2) pass unchanged.
    if (settings.Priority() >= 0)
        settings.SetLevel(0);
    else if (settings.Level() == 0)
        settings.SetLevel(1);
    sShortNodeDef node = settings.ReferenceNode();
    NormaliseReferencePosition(node);
    settings.SetReferenceNode(node);
}

// Returns 0 for equal settings, -1 or 1 for the order of the names, 999 for a differing settings
// value and 888 for a differing reference node. Just the name results give an order; the other
// codes mean unequal and do not change when the arguments are swapped.
int CompareSettings(const sAdjustSettings& a, const sAdjustSettings& b)
{
    namespace rb = Vyk::RecordBytes;
    using adjust_records_detail::Sign;
    if (const int names = Sign(a.Name().compare(b.Name())); names != 0)
        return names;
    // The words are compared as raw bits whatever they hold. A float of -0.0 would therefore
    // differ from 0.0.
    for (const int offset : {52, 56, 60, 64, 68, 72, 76, 80, 84, 88, 92, 168})
        if (rb::ReadUInt32(a.bytes, offset) != rb::ReadUInt32(b.bytes, offset))
            return 999;
    if (a.bytes[172] != b.bytes[172])
        return 999;
    const sShortNodeDef na = a.ReferenceNode();
    const sShortNodeDef nb = b.ReferenceNode();
    if (const int names = Sign(rb::ReadText(na.bytes, sShortNodeDef::kName, sShortNodeDef::kNameWidth)
                                   .compare(rb::ReadText(nb.bytes, sShortNodeDef::kName, sShortNodeDef::kNameWidth)));
        names != 0)
        return names;
    for (const int offset : {sShortNodeDef::kId, sShortNodeDef::kNumber, sShortNodeDef::kThird, sShortNodeDef::kObjectId})
        if (rb::ReadInt32(na.bytes, offset) != rb::ReadInt32(nb.bytes, offset))
            return 888;
    // Coordinates are compared as numbers, without a tolerance, so 0.0 equals -0.0 while a NaN
    // makes a record differ even from itself.
    if (na.X() != nb.X() || na.Y() != nb.Y() || na.Z() != nb.Z())
        return 888;
    return 0;
}

// ------------------------------------------------------------ short nodes

void InitShortNodeDef(sShortNodeDef& node)
{
    node.bytes.fill(0);
    Vyk::RecordBytes::WriteInt32(node.bytes, sShortNodeDef::kCode, -1);
}

// Copies the part of a node definition that a short node keeps. The target is initialised first,
// so a null definition yields an empty short node and no old content survives.
void ShortNodeDefFromNode(sShortNodeDef& node, const std::uint8_t* nodeDefinition)
{
    namespace rb = Vyk::RecordBytes;
    namespace N = NodeDefLayout;
    InitShortNodeDef(node);
    if (nodeDefinition == nullptr)
        return;
    const rb::ConstBytes n{nodeDefinition, N::kSize};
    rb::WriteInt32(node.bytes, sShortNodeDef::kId, rb::ReadInt32(n, N::kId));
    rb::WriteInt32(node.bytes, sShortNodeDef::kNumber, rb::ReadInt32(n, N::kNumber));
    rb::WriteInt32(node.bytes, sShortNodeDef::kThird, rb::ReadInt32(n, 8));
    rb::WriteText(node.bytes, sShortNodeDef::kName, sShortNodeDef::kNameWidth,
                  rb::ReadText(n, N::kName, 20));
    node.bytes[sShortNodeDef::kInitialised] = nodeDefinition[73];
    node.bytes[sShortNodeDef::kParameter] = nodeDefinition[74];
    node.bytes[sShortNodeDef::kKind] = nodeDefinition[75];
    rb::WriteInt32(node.bytes, sShortNodeDef::kNodeType, rb::ReadInt32(n, N::kType));
    rb::WriteInt32(node.bytes, sShortNodeDef::kObjectId, rb::ReadInt32(n, N::kObjectId));
    rb::WriteInt32(node.bytes, sShortNodeDef::kCode, rb::ReadInt32(n, 84));
    rb::WriteDouble(node.bytes, sShortNodeDef::kX, rb::ReadDouble(n, N::kX));
    rb::WriteDouble(node.bytes, sShortNodeDef::kY, rb::ReadDouble(n, N::kY));
    rb::WriteDouble(node.bytes, sShortNodeDef::kZ, rb::ReadDouble(n, N::kZ));
}

void CopyShortNodeDef(sShortNodeDef& node, const sShortNodeDef* source)
{
    if (source != nullptr)
        node.bytes = source->bytes;
}

double GetNodeRadius(const sShortNodeDef& node)
{
    return std::sqrt(node.X() * node.X() + node.Y() * node.Y() + node.Z() * node.Z());
}

void NormaliseReferencePosition(sShortNodeDef& node)
{
    namespace rb = Vyk::RecordBytes;
    // The defaults belong to nodes not yet marked as initialised. Setting the mark makes a second
    // call leave kind and parameter alone here.
    if (node.bytes[sShortNodeDef::kInitialised] == 0) {
        node.bytes[sShortNodeDef::kInitialised] = 1;
        node.bytes[sShortNodeDef::kKind] = 2;
        node.bytes[sShortNodeDef::kParameter] = 25;
    }
    // A node without a valid id gets 10000 and object -2, a value that the link maps refuse as a
    // start object.
    if (node.Id() <= 0) {
        rb::WriteInt32(node.bytes, sShortNodeDef::kId, 10000);
        rb::WriteInt32(node.bytes, sShortNodeDef::kObjectId, -2);
    }
    // Runs after the defaults, as it depends on kind and parameter. A radius strictly between
    // 5371000 and 7371000 clears the parameter; coordinates of zero give radius 0, so the default
    // 25 stays.
    if (node.bytes[sShortNodeDef::kKind] == 2 && node.bytes[sShortNodeDef::kParameter] != 0 &&
        std::fabs(GetNodeRadius(node) - 6371000.0) < 1000000.0)
        node.bytes[sShortNodeDef::kParameter] = 0;
}

// ------------------------------------------------------------ entries

void InitAdjObsEntry(sAdjObsEntry& entry)
{
    namespace rb = Vyk::RecordBytes;
    entry.bytes.fill(0);
    // The pointers lie outside the byte array, so clearing the bytes does not reset them.
    entry.observation = nullptr;
    entry.fromNode = nullptr;
    entry.toNode = nullptr;
    entry.SetState(sAdjObsEntry::kDisabled);
    rb::WriteUInt32(entry.bytes, sAdjObsEntry::kFlags, 0x7);
    rb::WriteFloat(entry.bytes, sAdjObsEntry::kWeight1, 1.0F);
    rb::WriteFloat(entry.bytes, sAdjObsEntry::kWeight2, 5.0F);
    entry.SetMode(0x20);
    rb::WriteInt32(entry.bytes, sAdjObsEntry::kLast, -1);
}

// Takes over the observation's values, narrowing its double at offset 160 to float. With keep
// false the entry is not tied to the observation and its earlier pointer stays. Node pointers are
// not touched, and a null observation changes nothing.
void FillAdjObsEntry(sAdjObsEntry& entry, std::uint8_t* observation, bool keep)
{
    namespace rb = Vyk::RecordBytes;
    if (observation == nullptr)
        return;
    const rb::ConstBytes o{observation, ObsDefLayout::kSize};
    rb::WriteFloat(entry.bytes, sAdjObsEntry::kAPriori, static_cast<float>(rb::ReadDouble(o, 160)));
    entry.SetTimeOut(rb::ReadFloat(o, ObsDefLayout::kTypeLimit));
    entry.SetTimeOut2(0.0F);
    if (keep) {
        entry.observation = observation;
        rb::WriteInt32(entry.bytes, sAdjObsEntry::kObservationRef, adjust_records_detail::RecordId(observation));
    }
}

void InitAdjObsEntryFrom(sAdjObsEntry& entry, std::uint8_t* observation, bool keep)
{
    InitAdjObsEntry(entry);
    FillAdjObsEntry(entry, observation, keep);
}

// The bytes come from stored in both cases; the flag decides just whether the pointers come along.
// When the entry keeps its own pointers, the ids in its bytes are still those of stored.
void UpdateAdjObsEntry(sAdjObsEntry& entry, const sAdjObsEntry& stored, bool keepStoredReferences)
{
    std::uint8_t* observation = entry.observation;
    std::uint8_t* fromNode = entry.fromNode;
    std::uint8_t* toNode = entry.toNode;
    entry.bytes = stored.bytes;
    if (keepStoredReferences) {
        entry.observation = stored.observation;
        entry.fromNode = stored.fromNode;
        entry.toNode = stored.toNode;
    } else {
        entry.observation = observation;
        entry.fromNode = fromNode;
        entry.toNode = toNode;
    }
}

// The entry is cleared first, so without keepStoredReferences it ends up with the stored values
// and null pointers.
void LoadAdjObsEntry(sAdjObsEntry& entry, const sAdjObsEntry& stored, bool keepStoredReferences)
{
    InitAdjObsEntry(entry);
    UpdateAdjObsEntry(entry, stored, keepStoredReferences);
}

// Copies the values and the observation but drops the nodes. Pointers and stored ids are cleared
// together, so no id from the source can later be taken for a node of this entry.
void AssignAdjObsEntryValues(sAdjObsEntry& entry, const sAdjObsEntry& source)
{
    namespace rb = Vyk::RecordBytes;
    entry.bytes = source.bytes;
    entry.observation = source.observation;
    entry.fromNode = nullptr;
    entry.toNode = nullptr;
    rb::WriteInt32(entry.bytes, sAdjObsEntry::kFromNodeRef, 0);
    rb::WriteInt32(entry.bytes, sAdjObsEntry::kToNodeRef, 0);
}

void CopyAdjObsEntryValues(sAdjObsEntry& entry, const sAdjObsEntry& source)
{
    InitAdjObsEntry(entry);
    AssignAdjObsEntryValues(entry, source);
}

// Here the source is the first argument and the target the second, the reverse of
// AssignAdjObsEntryValues.
void StoreAdjObsEntry(const sAdjObsEntry& entry, sAdjObsEntry& target)
{
    AssignAdjObsEntryValues(target, entry);
}

// Makes both halves of the low mode byte valid and keeps the bits above it. For example, 0x35 with
// an observation of type 31 becomes 0x21: 0x30 is no single choice and falls back to 0x20, 5 falls
// back to 0, and the type turns 0 into 1.
void NormaliseMode(sAdjObsEntry& entry, const std::uint8_t* observation)
{
    std::uint32_t mode = entry.Mode();
    // Exactly one of these four bits may be set. None or several give 0x20, the same value
    // InitAdjObsEntry starts with.
    const std::uint32_t high = mode & 0xF0;
    if (high != 0x10 && high != 0x20 && high != 0x40 && high != 0x80)
        mode = (mode & ~0xF0U) | 0x20;
    std::uint32_t low = mode & 0x0F;
    // Leaves 0, 1, 2 and 4 as possible values.
    if (low == 3 || low >= 5)
        low = 0;
    if (observation != nullptr) {
        const std::int32_t type = Vyk::RecordBytes::ReadInt32({observation, ObsDefLayout::kSize}, ObsDefLayout::kType);
        const bool position = (type >= 30 && type <= 32) || type == 68 || type == 69;
        if (position && low == 0)
            low = 1;
        else if (type == 40 && (low == 4 || (low == 0 && entry.APriori() == 0.0F)))
            low = 1;
    }
    entry.SetMode((mode & ~0x0FU) | low);
}

// Returns a copy of the bytes in which the three references are the ids of the records now pointed
// to, with 0 for a null pointer. The entry itself stays as it is, so its own stored ids may still
// be older.
std::array<std::uint8_t, sAdjObsEntry::kSize> EntryBytesWithIds(const sAdjObsEntry& entry)
{
    namespace rb = Vyk::RecordBytes;
    std::array<std::uint8_t, sAdjObsEntry::kSize> out = entry.bytes;
    rb::WriteInt32(out, sAdjObsEntry::kObservationRef, adjust_records_detail::RecordId(entry.observation));
    rb::WriteInt32(out, sAdjObsEntry::kFromNodeRef, adjust_records_detail::RecordId(entry.fromNode));
    rb::WriteInt32(out, sAdjObsEntry::kToNodeRef, adjust_records_detail::RecordId(entry.toNode));
    return out;
}
