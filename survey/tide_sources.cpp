/*
 * Writes, reads, compares and searches tide sources. A source archive is nested: the derived class
 * lets the base write its version and id, then adds its own version and fields, and the reader has
 * to follow the same order. A derived reader first resets the object, so fields that an older
 * archive lacks end up with their defaults. Both Find functions run the same linear search and
 * differ only in the predicate they pass to it.
 */
#include "survey/tide_sources.h"

#include "survey/tide_strategies.h"

#include <algorithm>

namespace Vyk::Tides {

namespace {

constexpr std::int32_t kBaseVersion = 1;
// What the observation source hands its clipping and filtering records.
constexpr unsigned kRecordVersion = 2;

// The predicate is given the unique_ptr itself, so empty entries reach it and it has to cope with
// them.
CTideSourceBase* FindFirst(const std::vector<std::unique_ptr<CTideSourceBase>>& sources,
                           const TideSourcePredicate& predicate)
{
    const auto found = std::find_if(sources.begin(), sources.end(), predicate);
    return found == sources.end() ? nullptr : found->get();
}

} // namespace

void CTideSourceBase::serialize_to(IArchive& archive, unsigned) const
{
    archive.WriteInt32(kBaseVersion).WriteUInt32(_id);
}

// Does not reset the object; the derived readers do that before they call it.
void CTideSourceBase::serialize_from(IArchive& archive)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kBaseVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideSourceBase::serialize_from");
    archive.ReadUInt32(_id);
}

void CTideSourceBase::Print(std::ostream& out) const
{
    out << "===================\n"
        << "CTideSourceBase\n"
        << "_id: " << _id << '\n';
}

void CTideSourceClipping::serialize_to(IArchive& archive, unsigned) const
{
    // The clipping record has always been written with version word 0.
    archive.WriteInt32(0).WriteBool(_enabled).WriteDouble(_min).WriteDouble(_max);
}

void CTideSourceClipping::serialize_from(IArchive& archive)
{
    *this = CTideSourceClipping();
    std::int32_t version = 0;
    // The version word is read only to reach the fields behind it and does not select a layout.
    archive.ReadInt32(version).ReadBool(_enabled).ReadDouble(_min).ReadDouble(_max);
}

// Limits are compared exactly, so 10.0 and 10.0001 differ, and a NaN limit makes a record differ
// even from its own copy.
bool CTideSourceClipping::IsDifferent(const CTideSourceClipping& other) const
{
    return !(_enabled == other._enabled && _min == other._min && _max == other._max);
}

void CTideSourceFiltering::serialize_to(IArchive& archive, unsigned version) const
{
    // Unlike the clipping record, this one writes the version it is given, which is 2 when the
    // observation source calls it.
    archive.WriteInt32(static_cast<std::int32_t>(version))
        .WriteBool(_enabled)
        .WriteInt32(_filter_type)
        .WriteDouble(_filter_value);
}

void CTideSourceFiltering::serialize_from(IArchive& archive)
{
    *this = CTideSourceFiltering();
    std::int32_t version = 0;
    archive.ReadInt32(version).ReadBool(_enabled).ReadInt32(_filter_type).ReadDouble(_filter_value);
}

bool CTideSourceFiltering::IsDifferent(const CTideSourceFiltering& other) const
{
    return !(_enabled == other._enabled && _filter_type == other._filter_type &&
             _filter_value == other._filter_value);
}

void CTideSourceFile::serialize_to(IArchive& archive, unsigned version) const
{
    CTideSourceBase::serialize_to(archive, version);
    archive.WriteInt32(kVersion).WriteUInt32(_node_id).WriteString(_file_path);
}

void CTideSourceFile::serialize_from(IArchive& archive)
{
    *this = CTideSourceFile();
    // Must come after the reset above, which also sets the id back to 0; the other way round, the
    // id just read would be lost.
    CTideSourceBase::serialize_from(archive);
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideSourceFile::serialize_from");
    archive.ReadUInt32(_node_id).ReadString(_file_path);
}

// Equality includes the id, the input check does not: two sources with the same node and path but
// ids 1 and 2 have the same input and are still not equal.
bool CTideSourceFile::IsEqual(const CTideSourceBase& other) const
{
    return GetId() == other.GetId() && other.GetType() == TIDE_SOURCE_FILE && IsSameInput(other);
}

bool CTideSourceFile::IsSameInput(const CTideSourceBase& other) const
{
    const auto* file = dynamic_cast<const CTideSourceFile*>(&other);
    return file != nullptr && _node_id == file->_node_id && _file_path == file->_file_path;
}

std::unique_ptr<CTideSourceBase> CTideSourceFile::Clone() const
{
    // The copy keeps the id, so it compares equal to the original until one of them is changed.
    return std::make_unique<CTideSourceFile>(*this);
}

void CTideSourceFile::Print(std::ostream& out) const
{
    CTideSourceBase::Print(out);
    out << "CTideSourceFile\n"
        << "_node_id: " << _node_id << '\n'
        << "_file_path: " << _file_path << '\n';
}

void CTideSourceObservation::serialize_to(IArchive& archive, unsigned version) const
{
    CTideSourceBase::serialize_to(archive, version);
    archive.WriteInt32(kVersion).WriteUInt32(_observation_id);
    // The two records follow each other without a tag or length, so their order here and in
    // serialize_from must stay the same.
    _clipping.serialize_to(archive, kRecordVersion);
    _filtering.serialize_to(archive, kRecordVersion);
}

void CTideSourceObservation::serialize_from(IArchive& archive)
{
    *this = CTideSourceObservation();
    CTideSourceBase::serialize_from(archive);
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != 1 && version != kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Tides::CTideSourceObservation::serialize_from");
    archive.ReadUInt32(_observation_id);
    // Version 1 ends after the observation id. Clipping and filtering then keep the defaults from
    // the reset: both off, limits -10 and 10, filter type 2 and value 0.2. Reading on would take
    // bytes that belong to whatever follows.
    if (version < kVersion)
        return;
    _clipping.serialize_from(archive);
    _filtering.serialize_from(archive);
}

bool CTideSourceObservation::IsEqual(const CTideSourceBase& other) const
{
    if (GetId() != other.GetId() || other.GetType() != TIDE_SOURCE_OBSERVATION)
        return false;
    const auto* observation = dynamic_cast<const CTideSourceObservation*>(&other);
    return observation != nullptr && _observation_id == observation->_observation_id &&
           !_clipping.IsDifferent(observation->_clipping) &&
           !_filtering.IsDifferent(observation->_filtering);
}

// Leaves out clipping and filtering: two sources of observation 10 with different filters share an
// input, though IsEqual tells them apart.
bool CTideSourceObservation::IsSameInput(const CTideSourceBase& other) const
{
    const auto* observation = dynamic_cast<const CTideSourceObservation*>(&other);
    return observation != nullptr && _observation_id == observation->_observation_id;
}

std::unique_ptr<CTideSourceBase> CTideSourceObservation::Clone() const
{
    return std::make_unique<CTideSourceObservation>(*this);
}

void CTideSourceObservation::Print(std::ostream& out) const
{
    CTideSourceBase::Print(out);
    out << "CTideSourceObservation\n"
        << "_observation_id: " << _observation_id << '\n';
}

TideSourcePredicate uses_node(std::uint32_t nodeId)
{
    // The id is captured by value, so the predicate can outlive this call. A dynamic_cast of a
    // null pointer gives null, so an empty entry simply does not match.
    return [nodeId](const std::unique_ptr<CTideSourceBase>& source) {
        const auto* file = dynamic_cast<const CTideSourceFile*>(source.get());
        return file != nullptr && file->GetNodeId() == nodeId;
    };
}

TideSourcePredicate uses_observation(std::uint32_t observationId)
{
    return [observationId](const std::unique_ptr<CTideSourceBase>& source) {
        // The cast keeps the number spaces apart: a file source whose node id equals the wanted
        // observation id is passed over.
        const auto* observation = dynamic_cast<const CTideSourceObservation*>(source.get());
        return observation != nullptr && observation->GetObservationId() == observationId;
    };
}

CTideSourceBase* FindTideSourceByNode(const std::vector<std::unique_ptr<CTideSourceBase>>& sources,
                                      std::uint32_t nodeId)
{
    return FindFirst(sources, uses_node(nodeId));
}

CTideSourceBase* FindTideSourceByObservation(
    const std::vector<std::unique_ptr<CTideSourceBase>>& sources, std::uint32_t observationId)
{
    return FindFirst(sources, uses_observation(observationId));
}

} // namespace Vyk::Tides
