/*
 * Stores, copies, compares and serialises the settings of the three monitor kinds, together with
 * the collection that owns them. Each record is written in layers: the collection puts a kind
 * number first, then the common part writes version, name and id, then the kind part writes its
 * own version and fields. Reading takes the same path, with CreateMonitorSettings turning the kind
 * number into an empty record that then reads itself. Each writer and its reader must therefore
 * keep the same field order. Some calls also touch the disk: reading a seabed record may replace
 * its surface path, and tolerance points can be imported from text files.
 */
#include "server_results/monitor_settings.h"

#include "core/text_file.h"
#include "core/windows_paths.h"
#include "platform/win/codepage.h"
#include "server_results/archive_bounds.h"
#include "server_results/grid5/grid.h"

#include <boost/filesystem/path.hpp>

#include <cstdio>
#include <fstream>

namespace Vyk::Monitor {

namespace monitor_settings_detail {

// Shared by the collection, the common part and each kind part, so raising it changes what all of
// them write and accept at once.
constexpr std::int32_t kVersion = 1;
// Every record takes at least its kind number; counting only that keeps an
// unknown kind reported as such, not as a short payload.
constexpr std::uint64_t kSmallestRecordBytes = 4;
// One table entry is a key and a value, both doubles: a count of 10 needs 160 bytes still in the
// archive.
constexpr std::uint64_t kMoonPoolEntryBytes = 8 + 8;
// Key, two file name lengths and the point count.
constexpr std::uint64_t kSmallestToleranceTableBytes = 8 + 4 + 4 + 4;
// A point is x and its two values: three doubles, 24 bytes.
constexpr std::uint64_t kTolerancePointBytes = 8 + 8 + 8;

// Folds only A to Z by hand, so the answer does not depend on the locale: ".GRD" and ".Grd" match,
// ".grdx" fails on its length.
bool IsGrdExtension(const std::string& path)
{
    const std::string ext = WinPath::Extension(path);
    if (ext.size() != 4 || ext[0] != '.')
        return false;
    const char* grd = "grd";
    for (std::size_t i = 0; i < 3; ++i) {
        char c = ext[i + 1];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != grd[i])
            return false;
    }
    return true;
}

// Walks both maps in key order, so equal contents meet pairwise. The size test comes first because
// the loop checks only the end of a. Values are compared exactly, without a tolerance, and a NaN
// makes the maps unequal.
bool PointsEqual(const std::map<double, std::pair<double, double>>& a,
                 const std::map<double, std::pair<double, double>>& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!(i->first == j->first) || !(i->second.first == j->second.first) || !(i->second.second == j->second.second))
            return false;
    return true;
}

} // namespace monitor_settings_detail

// ---------------------------------------------------------------- common part

void CMonitorSettings::serialize_to(IArchive& archive, unsigned) const
{
    archive.WriteInt32(monitor_settings_detail::kVersion);
    archive.WriteString(m_name);
    archive.WriteUInt32(m_id);
}

// Resets ahead of the version check, so a refused version leaves id 0 and an empty name instead of
// the former values. The kind readers call this first and make no Reset call of their own.
void CMonitorSettings::serialize_from(IArchive& archive)
{
    Reset();
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != monitor_settings_detail::kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Monitor::CMonitorSettings::serialize_from");
    archive.ReadString(m_name);
    archive.ReadUInt32(m_id);
}

void CMonitorSettings::Reset()
{
    m_id = 0;
    m_name.clear();
}

// The type takes part although the callers have already cast the other record: dynamic_cast alone
// would also accept a class derived from the kind.
bool CMonitorSettings::CommonEqual(const CMonitorSettings& other) const
{
    return m_id == other.m_id && m_name == other.m_name && GetType() == other.GetType();
}

// ---------------------------------------------------------- dynamic moon pool

void CDynamicMoonPoolSettings::serialize_to(IArchive& archive, unsigned flags) const
{
    CMonitorSettings::serialize_to(archive, flags);
    archive.WriteInt32(monitor_settings_detail::kVersion);
    archive.WriteInt32(m_firstId);
    archive.WriteInt32(m_secondId);
    archive.WriteString(m_filePath);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_tableEntries.size()));
    // The map iterates by ascending key, so the order in which entries were added does not show in
    // the bytes.
    for (const auto& [key, value] : m_tableEntries) {
        archive.WriteDouble(key);
        archive.WriteDouble(value);
    }
}

void CDynamicMoonPoolSettings::serialize_from(IArchive& archive)
{
    CMonitorSettings::serialize_from(archive);
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != monitor_settings_detail::kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Monitor::CDynamicMoonPoolSettings::serialize_from");
    archive.ReadInt32(m_firstId);
    archive.ReadInt32(m_secondId);
    archive.ReadString(m_filePath);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // Tested before the loop, so a damaged count is refused before any entry is read.
    Results::RequireBytesForCount(archive, count, monitor_settings_detail::kMoonPoolEntryBytes);
    for (std::uint32_t i = 0; i < count; ++i) {
        double key = 0.0;
        double value = 0.0;
        archive.ReadDouble(key);
        archive.ReadDouble(value);
        // A repeated key overwrites the earlier value, so the table can end up smaller than the
        // count: keys 1, 2, 2 leave two entries.
        m_tableEntries[key] = value;
    }
}

void CDynamicMoonPoolSettings::Reset()
{
    CMonitorSettings::Reset();
    m_firstId = -1;
    m_secondId = -1;
    m_filePath.clear();
    m_tableEntries.clear();
}

bool CDynamicMoonPoolSettings::IsEqual(const CMonitorSettings& other) const
{
    const auto* o = dynamic_cast<const CDynamicMoonPoolSettings*>(&other);
    if (!o || !CommonEqual(other))
        return false;
    if (m_firstId != o->m_firstId || m_secondId != o->m_secondId || m_filePath != o->m_filePath ||
        m_tableEntries.size() != o->m_tableEntries.size())
        return false;
    for (auto i = m_tableEntries.begin(), j = o->m_tableEntries.begin(); i != m_tableEntries.end(); ++i, ++j)
        if (!(i->first == j->first) || !(i->second == j->second))
            return false;
    return true;
}

// Name and id are taken over even from a record of another kind; false then means that the kind
// part stayed at its defaults. The other record must not be this one, because Reset runs before
// anything is read from it.
bool CDynamicMoonPoolSettings::CopyFrom(const CMonitorSettings& other)
{
    Reset();
    SetName(other.GetName());
    SetId(other.GetId());
    const auto* o = dynamic_cast<const CDynamicMoonPoolSettings*>(&other);
    if (!o)
        return false;
    m_firstId = o->m_firstId;
    m_secondId = o->m_secondId;
    m_filePath = o->m_filePath;
    m_tableEntries = o->m_tableEntries;
    return true;
}

// Cuts at the first dot after the last separator, not at the last dot: "C:\t\pool.v2.csv" gives
// "pool" (separator at 4, dot at 9, length 9 - 4 - 1 = 4). A path without a separator, or a name
// without a dot, gives an empty string.
std::string CDynamicMoonPoolSettings::GetFileBaseName() const
{
    const std::size_t separator = WinPath::FindLastSeparator(m_filePath);
    if (separator == std::string::npos)
        return {};
    const std::size_t dot = m_filePath.find('.', separator + 1);
    if (dot == std::string::npos)
        return {};
    return m_filePath.substr(separator + 1, dot - separator - 1);
}

// The index counts entries by ascending key, not by insertion. The map has no random access, so
// each call steps from the beginning. When the index is out of range, both out parameters keep
// their values.
bool CDynamicMoonPoolSettings::GetEntry(std::size_t index, double& key, double& value) const
{
    if (index >= m_tableEntries.size())
        return false;
    auto it = m_tableEntries.begin();
    std::advance(it, static_cast<std::ptrdiff_t>(index));
    key = it->first;
    value = it->second;
    return true;
}

// -------------------------------------------------------------- surface names

const std::map<std::uint16_t, std::string>& SurfaceNames::Names()
{
    static const std::map<std::uint16_t, std::string> names{
        {0, "Shallow"}, {1, "Deep"}, {2, "Average"}, {3, "Cube"}, {4, ""}};
    return names;
}

const std::map<std::uint16_t, std::string>& SurfaceNames::Suffixes()
{
    static const std::map<std::uint16_t, std::string> suffixes{
        {0, " (Shallow)"}, {1, " (Deep)"}, {2, " (Average)"}, {3, " (Cube)"}, {4, ""}};
    return suffixes;
}

// A sequence of the keys used by Names and Suffixes, which differs from their numeric order: after
// 4 come Shallow, Average, Deep and Cube. A kind added to the maps must be added here too, and the
// array size with it.
const std::array<std::uint16_t, 5>& SurfaceNames::Order()
{
    static const std::array<std::uint16_t, 5> order{4, 0, 2, 1, 3};
    return order;
}

// ----------------------------------------------------------- seabed collision

void CSeabedCollisionSettings::serialize_to(IArchive& archive, unsigned flags) const
{
    CMonitorSettings::serialize_to(archive, flags);
    archive.WriteInt32(monitor_settings_detail::kVersion);
    archive.WriteInt32(m_firstId);
    archive.WriteDouble(m_parameter);
    archive.WriteString(m_surfacePath);
    archive.WriteInt32(m_surfaceLayer);
    archive.WriteUInt16(m_surfaceKind);
    archive.WriteInt32(m_secondId);
}

void CSeabedCollisionSettings::serialize_from(IArchive& archive)
{
    CMonitorSettings::serialize_from(archive);
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != monitor_settings_detail::kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Monitor::CSeabedCollisionSettings::serialize_from");
    archive.ReadInt32(m_firstId);
    archive.ReadDouble(m_parameter);
    archive.ReadString(m_surfacePath);
    archive.ReadInt32(m_surfaceLayer);
    archive.ReadUInt16(m_surfaceKind);
    archive.ReadInt32(m_secondId);

    // An older ".grd" surface that is gone: its ".statgrid" successor beside it.
    if (monitor_settings_detail::IsGrdExtension(m_surfacePath) &&
        !file_exists(boost::filesystem::path(win::ToSystemPath(m_surfacePath)))) {
        // These start as the same unset values that Reset gives. Both are assigned below without a
        // test, so an output that load_statgrid leaves alone ends as an empty path or layer -1.
        std::string newPath;
        std::int32_t newLayer = -1;
        Grid5::load_statgrid(m_surfacePath, m_surfaceLayer, newPath, newLayer);
        // Path and layer change together, since the layer number belongs to the surface file it
        // was looked up in. The record may thus differ from the bytes it was read from, depending
        // on which files exist on this machine.
        m_surfacePath = newPath;
        m_surfaceLayer = newLayer;
    }
}

// The defaults are not all zero: ids and layer use -1 for unset, the parameter starts at 60.0, and
// surface kind 2 is the one SurfaceNames lists as "Average".
void CSeabedCollisionSettings::Reset()
{
    CMonitorSettings::Reset();
    m_firstId = -1;
    m_parameter = 60.0;
    m_surfacePath.clear();
    m_surfaceLayer = -1;
    m_surfaceKind = 2;
    m_secondId = -1;
}

bool CSeabedCollisionSettings::IsEqual(const CMonitorSettings& other) const
{
    const auto* o = dynamic_cast<const CSeabedCollisionSettings*>(&other);
    return o && CommonEqual(other) && m_firstId == o->m_firstId && m_parameter == o->m_parameter &&
           m_surfacePath == o->m_surfacePath && m_surfaceLayer == o->m_surfaceLayer &&
           m_surfaceKind == o->m_surfaceKind && m_secondId == o->m_secondId;
}

// Like the moon pool version: name and id are copied whatever the kind, the rest only from a
// seabed record, and copying a record onto itself would lose its contents to Reset.
bool CSeabedCollisionSettings::CopyFrom(const CMonitorSettings& other)
{
    Reset();
    SetName(other.GetName());
    SetId(other.GetId());
    const auto* o = dynamic_cast<const CSeabedCollisionSettings*>(&other);
    if (!o)
        return false;
    m_firstId = o->m_firstId;
    m_parameter = o->m_parameter;
    m_surfacePath = o->m_surfacePath;
    m_surfaceLayer = o->m_surfaceLayer;
    m_surfaceKind = o->m_surfaceKind;
    m_secondId = o->m_secondId;
    return true;
}

// Keeps the extension, unlike the moon pool's GetFileBaseName. Empty when the path has no
// separator or ends in one.
std::string CSeabedCollisionSettings::GetSurfaceFileName() const
{
    const std::size_t separator = WinPath::FindLastSeparator(m_surfacePath);
    return separator == std::string::npos ? std::string() : m_surfacePath.substr(separator + 1);
}

// ---------------------------------------------------------- layback tolerance

void CLaybackToleranceSettings::serialize_to(IArchive& archive, unsigned flags) const
{
    CMonitorSettings::serialize_to(archive, flags);
    archive.WriteInt32(monitor_settings_detail::kVersion);
    archive.WriteDouble(m_parameter);
    archive.WriteInt32(m_firstId);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_tables.size()));
    for (const auto& [key, table] : m_tables) {
        archive.WriteDouble(key);
        archive.WriteString(table.FirstFile);
        archive.WriteString(table.SecondFile);
        archive.WriteUInt32(static_cast<std::uint32_t>(table.TolerancePoints.size()));
        for (const auto& [x, values] : table.TolerancePoints) {
            archive.WriteDouble(x);
            archive.WriteDouble(values.first);
            archive.WriteDouble(values.second);
        }
    }
    archive.WriteInt32(m_firstNumber);
    archive.WriteInt32(m_secondId);
    archive.WriteInt32(m_secondNumber);
    archive.WriteString(m_text);
    // Two fixed doubles close the layout. The reader consumes and drops them, so they must stay on
    // both sides or whatever follows this record would be read 16 bytes off.
    archive.WriteDouble(0.0);
    archive.WriteDouble(0.0);
}

void CLaybackToleranceSettings::serialize_from(IArchive& archive)
{
    namespace d = monitor_settings_detail;
    CMonitorSettings::serialize_from(archive);
    std::int32_t version = 0;
    archive.ReadInt32(version);
    // Newer layouts are not known here: the kind part keeps its defaults.
    if (version > d::kVersion)
        return;
    archive.ReadDouble(m_parameter);
    archive.ReadInt32(m_firstId);
    std::int32_t tableCount = 0;
    archive.ReadInt32(tableCount);
    // Counts are read as signed here. The test keeps a negative one from the cast, where -1 would
    // become 18446744073709551615; zero and negative counts simply run no loop.
    if (tableCount > 0)
        Results::RequireBytesForCount(archive, static_cast<std::uint64_t>(tableCount), d::kSmallestToleranceTableBytes);
    for (std::int32_t t = 0; t < tableCount; ++t) {
        double key = 0.0;
        archive.ReadDouble(key);
        ToleranceTable table;
        archive.ReadString(table.FirstFile);
        archive.ReadString(table.SecondFile);
        std::int32_t pointCount = 0;
        archive.ReadInt32(pointCount);
        if (pointCount > 0)
            Results::RequireBytesForCount(archive, static_cast<std::uint64_t>(pointCount), d::kTolerancePointBytes);
        for (std::int32_t p = 0; p < pointCount; ++p) {
            double x = 0.0;
            std::pair<double, double> values;
            archive.ReadDouble(x);
            archive.ReadDouble(values.first);
            archive.ReadDouble(values.second);
            table.TolerancePoints[x] = values;
        }
        // Stored only once all its points are read, so a table that breaks off midway does not
        // enter the map. A repeated key replaces the whole earlier table rather than merging the
        // points.
        m_tables[key] = std::move(table);
    }
    archive.ReadInt32(m_firstNumber);
    archive.ReadInt32(m_secondId);
    archive.ReadInt32(m_secondNumber);
    archive.ReadString(m_text);
    double ignored = 0.0;
    archive.ReadDouble(ignored);
    archive.ReadDouble(ignored);
}

void CLaybackToleranceSettings::Reset()
{
    CMonitorSettings::Reset();
    m_parameter = 0.0;
    m_firstId = -1;
    m_firstNumber = 0;
    m_secondNumber = 0;
    m_secondId = -1;
    m_text.clear();
    m_tables.clear();
}

// Both table maps are walked side by side in key order, after their sizes have been found equal.
bool CLaybackToleranceSettings::IsEqual(const CMonitorSettings& other) const
{
    const auto* o = dynamic_cast<const CLaybackToleranceSettings*>(&other);
    if (!o || !CommonEqual(other) || !(m_parameter == o->m_parameter) || m_firstId != o->m_firstId ||
        m_tables.size() != o->m_tables.size())
        return false;
    // The tables' file names do not take part.
    for (auto i = m_tables.begin(), j = o->m_tables.begin(); i != m_tables.end(); ++i, ++j)
        if (!(i->first == j->first) ||
            !monitor_settings_detail::PointsEqual(i->second.TolerancePoints, j->second.TolerancePoints))
            return false;
    return m_firstNumber == o->m_firstNumber && m_secondNumber == o->m_secondNumber && m_secondId == o->m_secondId &&
           m_text == o->m_text;
}

// The kind is tested before anything changes, so false leaves this record untouched, name and id
// included. The other two kinds reset themselves first.
bool CLaybackToleranceSettings::CopyFrom(const CMonitorSettings& other)
{
    const auto* o = dynamic_cast<const CLaybackToleranceSettings*>(&other);
    if (!o)
        return false;
    SetName(o->GetName());
    SetId(o->GetId());
    m_parameter = o->m_parameter;
    m_firstId = o->m_firstId;
    m_tables = o->m_tables;
    m_firstNumber = o->m_firstNumber;
    m_secondNumber = o->m_secondNumber;
    m_secondId = o->m_secondId;
    m_text = o->m_text;
    return true;
}

// operator[] adds an empty table for a key not yet present, which is why the getters are not
// const. Such a table then counts in serialize_to and IsEqual.
std::string CLaybackToleranceSettings::GetFirstFile(double key)
{
    return m_tables[key].FirstFile;
}

std::string CLaybackToleranceSettings::GetSecondFile(double key)
{
    return m_tables[key].SecondFile;
}

// Creates the table on first use, so files and points of a key can be set in either order; the
// points are not read from the path here.
void CLaybackToleranceSettings::SetFirstFile(double key, const std::string& path)
{
    m_tables[key].FirstFile = path;
}

void CLaybackToleranceSettings::SetSecondFile(double key, const std::string& path)
{
    m_tables[key].SecondFile = path;
}

std::map<double, std::pair<double, double>> CLaybackToleranceSettings::GetTolerancePoints(double key)
{
    return m_tables[key].TolerancePoints;
}

void CLaybackToleranceSettings::SetTolerancePoints(double key,
                                                   const std::map<double, std::pair<double, double>>& points)
{
    m_tables[key].TolerancePoints = points;
}

// Mode 0 reads lines "x,a,b" and fills both values; modes 1 and 2 read "x,a" and fill only the
// first or the second. Points are merged into the table, not cleared first: "10,1.5" in mode 1 and
// then "10,2" in mode 2 give {1.5, 2} at x = 10. False means only that the file did not open, and
// then no table is created.
bool CLaybackToleranceSettings::ReadToleranceFile(const std::string& path, int mode, double key)
{
    std::ifstream in(win::ToSystemPath(path), std::ios::binary);
    if (!in)
        return false;
    ToleranceTable& table = m_tables[key];
    std::string line;
    std::getline(in, line); // the header
    if (mode == 0) {
        table.FirstFile = path;
        table.SecondFile = path;
    } else if (mode == 1) {
        table.FirstFile = path;
    } else if (mode == 2) {
        table.SecondFile = path;
    } else {
        // Any other mode reads no points and sets no file name, yet reports success; the table for
        // the key exists by now.
        return true;
    }
    // Lines that do not parse, such as blank ones, are skipped without an error. Binary mode
    // leaves a carriage return at the line end, which sscanf ignores after the last number.
    while (std::getline(in, line)) {
        double x = 0.0;
        double a = 0.0;
        double b = 0.0;
        if (mode == 0) {
            if (std::sscanf(line.c_str(), "%lf,%lf,%lf", &x, &a, &b) == 3)
                table.TolerancePoints[x] = {a, b};
        } else if (std::sscanf(line.c_str(), "%lf,%lf", &x, &a) == 2) {
            // A new point starts as {0, 0}, so the half that the other mode has not supplied stays
            // 0.0. The halves meet only when x is exactly the same double in both files.
            auto& point = table.TolerancePoints[x];
            (mode == 1 ? point.first : point.second) = a;
        }
    }
    return true;
}

// ----------------------------------------------------------------- collection

std::unique_ptr<CMonitorSettings> CreateMonitorSettings(std::int32_t kind)
{
    switch (kind) {
    case MONITOR_SETTINGS_DYNAMIC_MOON_POOL: return std::make_unique<CDynamicMoonPoolSettings>();
    case MONITOR_SETTINGS_SEABED_COLLISION: return std::make_unique<CSeabedCollisionSettings>();
    case MONITOR_SETTINGS_LAYBACK_TOLERANCE: return std::make_unique<CLaybackToleranceSettings>();
    default: return nullptr;
    }
}

void CMonitorSettingsCollection::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(monitor_settings_detail::kVersion);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_records.size()));
    for (const auto& record : m_records) {
        // The kind goes ahead of the record because the reader has to create the right class
        // before it can read any of it.
        archive.WriteInt32(record->GetType());
        record->serialize_to(archive, flags);
    }
}

void CMonitorSettingsCollection::serialize_from(IArchive& archive)
{
    namespace d = monitor_settings_detail;
    Clear();
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != d::kVersion)
        ThrowUnsupportedVersion(archive, "Vyk::Monitor::CMonitorSettingsCollection::serialize_from");
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    Results::RequireBytesForCount(archive, count, d::kSmallestRecordBytes);
    m_records.Items().reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t kind = 0;
        archive.ReadInt32(kind);
        auto record = CreateMonitorSettings(kind);
        // Error has to leave by exception, since the next step uses the record.
        if (!record)
            archive.Error(ARCHIVE_BAD_SCHEMA,
                          "Unsupported object type in Vyk::Monitor::CMonitorSettingsCollection::serialize_from");
        record->serialize_from(archive);
        // Added only after it was read completely: on a failure the current record is destroyed
        // and the earlier ones stay. This bypasses the collection's own Add, so an id of 0 is not
        // replaced by NextFreeId.
        m_records.Add(std::move(record));
    }
}

// Id 0 means not yet assigned and is replaced; any other id is kept without a test for duplicates.
// The record must not be null. Answers the id it is stored under, which the caller needs after
// handing over ownership.
std::uint32_t CMonitorSettingsCollection::Add(std::unique_ptr<CMonitorSettings> record)
{
    if (record->GetId() == 0)
        record->SetId(NextFreeId());
    return m_records.Add(std::move(record))->GetId();
}

// Destroys the first record with the id, so pointers obtained from Find or At for it become
// invalid. Later records with the same id stay.
bool CMonitorSettingsCollection::Remove(std::uint32_t id)
{
    auto& items = m_records.Items();
    for (auto it = items.begin(); it != items.end(); ++it)
        if ((*it)->GetId() == id) {
            // Erasing invalidates the iterator, so the loop must end here.
            items.erase(it);
            return true;
        }
    return false;
}

// The collection keeps ownership; the pointer holds until the record is removed or the collection
// is cleared or read again.
CMonitorSettings* CMonitorSettingsCollection::Find(std::uint32_t id) const
{
    for (const auto& record : m_records)
        if (record->GetId() == id)
            return record.get();
    return nullptr;
}

CMonitorSettings* CMonitorSettingsCollection::At(std::size_t index) const
{
    return index < m_records.size() ? m_records.Items()[index].get() : nullptr;
}

// Tries the plain name, then counts up from 1 to the first free number. With "New Monitor" and
// "New Monitor 1" taken, the answer is "New Monitor 2"; a gap left by a removed monitor is filled
// again. The comparison is exact, including case.
std::string CMonitorSettingsCollection::MakeNewMonitorName() const
{
    const auto taken = [this](const std::string& name) {
        for (const auto& record : m_records)
            if (record->GetName() == name)
                return true;
        return false;
    };
    std::string name = "New Monitor";
    for (std::uint64_t n = 1; taken(name); ++n)
        name = "New Monitor " + std::to_string(n);
    return name;
}

// Makes deep copies that keep their names and ids. The source must not be this collection's own
// records, because Clear runs first. Records of an unknown kind are left out, so the result can be
// shorter than the source.
void CMonitorSettingsCollection::CopyFrom(const Records& records)
{
    Clear();
    for (const auto& source : records) {
        auto copy = CreateMonitorSettings(source->GetType());
        if (!copy)
            continue;
        copy->CopyFrom(*source);
        m_records.Add(std::move(copy));
    }
}

// Compares position by position, so the same records in another order count as different.
bool CMonitorSettingsCollection::IsEqual(const CMonitorSettingsCollection& other) const
{
    if (m_records.size() != other.m_records.size())
        return false;
    for (std::size_t i = 0; i < m_records.size(); ++i)
        if (m_records.Items()[i]->IsDifferent(*other.m_records.Items()[i]))
            return false;
    return true;
}

} // namespace Vyk::Monitor
