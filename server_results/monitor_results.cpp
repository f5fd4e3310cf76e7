/*
 * Results of monitoring checks are kept here as records with a common part and fields of their
 * own, and are stored in an archive. A derived record writes the common part first, then its own
 * version and fields, and reads them back in the same order. The collection puts a kind code
 * before each record; on reading, the factory turns that code into an empty record, which then
 * reads itself. Messages on three levels drive the status of a record, and the valid flag decides
 * whether its getters hand anything out.
 */
#include "server_results/monitor_results.h"

#include "server_results/archive_bounds.h"

#include <cmath>

namespace Vyk::Monitor {

namespace monitor_results_detail {

// Shared by the common part, the derived records and the collection. Changing it changes what all
// of them write and accept at once.
constexpr std::int32_t kVersion = 1;
// Kind code, then at least the common part: version, id, valid, time stamp
// and three counts.
constexpr std::uint64_t kSmallestRecordBytes = 4 + 4 + 4 + 1 + 16 + 3 * 4;
// Lower bound for one stored string, used to test a message count before memory is reserved.
constexpr std::uint64_t kSmallestStringBytes = 4;
constexpr std::uint64_t kPoint2DBytes = 16;

// Only an exact match is accepted, so both lower and higher numbers are refused. The reader text
// names the calling function for the error.
void ReadVersion(IArchive& archive, const char* reader)
{
    std::int32_t version = 0;
    archive.ReadInt32(version);
    if (version != kVersion)
        ThrowUnsupportedVersion(archive, reader);
}

void WriteMessages(IArchive& archive, const std::vector<std::string>& messages)
{
    archive.WriteUInt32(static_cast<std::uint32_t>(messages.size()));
    for (const auto& text : messages)
        archive.WriteString(text);
}

// Appends to the vector, so the caller must have emptied it. The count comes from the archive and
// is checked against the bytes it would need before anything is reserved: 5 messages need at least
// 5 * 4 = 20.
void ReadMessages(IArchive& archive, std::vector<std::string>& messages)
{
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    Results::RequireBytesForCount(archive, count, kSmallestStringBytes);
    messages.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string text;
        archive.ReadString(text);
        messages.push_back(std::move(text));
    }
}

void WritePoint(IArchive& archive, const Point2D& point)
{
    archive.WriteDouble(point.x).WriteDouble(point.y);
}

void WritePoint(IArchive& archive, const Point3D& point)
{
    archive.WriteDouble(point.x).WriteDouble(point.y).WriteDouble(point.z);
}

void ReadPoint(IArchive& archive, Point2D& point)
{
    archive.ReadDouble(point.x).ReadDouble(point.y);
}

void ReadPoint(IArchive& archive, Point3D& point)
{
    archive.ReadDouble(point.x).ReadDouble(point.y).ReadDouble(point.z);
}

// Leaves out untouched when the record is not valid, so callers must look at the result before
// using it. The field is copied, which for the point list means the whole vector.
template <typename T> bool GetIfValid(bool valid, const T& field, T& out)
{
    if (!valid)
        return false;
    out = field;
    return true;
}

// Returns the number of messages after adding, so the first one gives 1 and its index is one less
// than the result.
std::size_t Append(std::vector<std::string>& messages, const std::string& text)
{
    messages.push_back(text);
    return messages.size();
}

} // namespace monitor_results_detail

// ---- common part

void CMonitorResults::serialize_to(IArchive& archive, unsigned) const
{
    namespace d = monitor_results_detail;
    archive.WriteInt32(d::kVersion).WriteUInt32(m_id).WriteBool(m_valid);
    // Eight 16-bit fields make up the 16 time stamp bytes counted in kSmallestRecordBytes. The day
    // of the week goes before the day, as in SYSTEMTIME, and serialize_from must keep the same
    // order.
    for (const WORD field : {m_timeStamp.wYear, m_timeStamp.wMonth, m_timeStamp.wDayOfWeek,
                             m_timeStamp.wDay, m_timeStamp.wHour, m_timeStamp.wMinute,
                             m_timeStamp.wSecond, m_timeStamp.wMilliseconds})
        archive.WriteUInt16(field);
    d::WriteMessages(archive, m_level1);
    d::WriteMessages(archive, m_level2);
    d::WriteMessages(archive, m_level3);
}

void CMonitorResults::serialize_from(IArchive& archive)
{
    namespace d = monitor_results_detail;
    // The qualified name clears the common part alone, even when the object is a derived record.
    // The message lists have to be empty here because ReadMessages appends.
    CMonitorResults::Reset();
    d::ReadVersion(archive, "Vyk::Monitor::CMonitorResults::serialize_from");
    archive.ReadUInt32(m_id).ReadBool(m_valid);
    for (WORD* field : {&m_timeStamp.wYear, &m_timeStamp.wMonth, &m_timeStamp.wDayOfWeek,
                        &m_timeStamp.wDay, &m_timeStamp.wHour, &m_timeStamp.wMinute,
                        &m_timeStamp.wSecond, &m_timeStamp.wMilliseconds})
        archive.ReadUInt16(*field);
    d::ReadMessages(archive, m_level1);
    d::ReadMessages(archive, m_level2);
    d::ReadMessages(archive, m_level3);
}

void CMonitorResults::Reset()
{
    m_id = 0;
    m_valid = false;
    m_timeStamp = SYSTEMTIME{};
    m_level1.clear();
    m_level2.clear();
    m_level3.clear();
}

color CMonitorResults::GetStatusColour() const
{
    if (HasLevel3Messages())
        return {0.5f, 0.0f, 0.5f, 1.0f};
    if (HasLevel1Messages())
        return {1.0f, 0.647f, 0.0f, 1.0f};
    if (HasLevel2Messages())
        return {1.0f, 0.0f, 0.0f, 1.0f};
    return {0.0f, 0.5f, 0.0f, 1.0f};
}

// Tests from the top down, so a record with messages on levels 1 and 3 reports 3. With no messages
// at all it reports 0.
std::int32_t CMonitorResults::GetStatusLevel() const
{
    if (HasLevel3Messages())
        return 3;
    if (HasLevel2Messages())
        return 2;
    return HasLevel1Messages() ? 1 : 0;
}

std::size_t CMonitorResults::AddLevel1Message(const std::string& text)
{
    return monitor_results_detail::Append(m_level1, text);
}

std::size_t CMonitorResults::AddLevel2Message(const std::string& text)
{
    return monitor_results_detail::Append(m_level2, text);
}

std::size_t CMonitorResults::AddLevel3Message(const std::string& text)
{
    return monitor_results_detail::Append(m_level3, text);
}

// ---- dynamic moon pool

void CDynamicMoonPoolResults::serialize_to(IArchive& archive, unsigned flags) const
{
    namespace d = monitor_results_detail;
    // The common part carries its own version, so a record holds two version numbers, one before
    // each part.
    CMonitorResults::serialize_to(archive, flags);
    archive.WriteInt32(d::kVersion);
    d::WritePoint(archive, m_firstPoint);
    d::WritePoint(archive, m_secondPoint);
    d::WritePoint(archive, m_thirdPoint);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_points.size()));
    for (const auto& point : m_points)
        d::WritePoint(archive, point);
}

void CDynamicMoonPoolResults::serialize_from(IArchive& archive)
{
    namespace d = monitor_results_detail;
    // Has to come before any reading: it also clears the common part, and the points below are
    // appended. If a read throws, the record keeps what was read up to then.
    Reset();
    CMonitorResults::serialize_from(archive);
    d::ReadVersion(archive, "Vyk::Monitor::CDynamicMoonPoolResults::serialize_from");
    d::ReadPoint(archive, m_firstPoint);
    d::ReadPoint(archive, m_secondPoint);
    d::ReadPoint(archive, m_thirdPoint);
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // Two doubles per point, so a count of 10 asks for at least 160 bytes.
    Results::RequireBytesForCount(archive, count, d::kPoint2DBytes);
    m_points.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        Point2D point;
        d::ReadPoint(archive, point);
        m_points.push_back(point);
    }
}

void CDynamicMoonPoolResults::Reset()
{
    CMonitorResults::Reset();
    m_firstPoint = {};
    m_secondPoint = {};
    m_thirdPoint = {};
    m_points.clear();
}

bool CDynamicMoonPoolResults::GetFirstPoint(Point2D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_firstPoint, point);
}

bool CDynamicMoonPoolResults::GetSecondPoint(Point2D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_secondPoint, point);
}

bool CDynamicMoonPoolResults::GetThirdPoint(Point2D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_thirdPoint, point);
}

// A valid record with no points still returns true and hands out an empty list.
bool CDynamicMoonPoolResults::GetPoints(std::vector<Point2D>& points) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_points, points);
}

// Distance in the plane between the second and third points, with the sign used as a flag: it is
// negative when there are level 2 messages. From (4, 5) to (1, 1) the differences are 3 and 4,
// giving 5, or -5 with such a message. When the record is not valid or IsNonZero rejects the third
// point, the output is left alone.
bool CDynamicMoonPoolResults::GetDistance(double& distance) const
{
    if (!IsValid() || !m_thirdPoint.IsNonZero())
        return false;
    const double dx = m_secondPoint.x - m_thirdPoint.x;
    const double dy = m_secondPoint.y - m_thirdPoint.y;
    distance = std::sqrt(dx * dx + dy * dy);
    if (HasLevel2Messages())
        distance *= -1.0;
    return true;
}

// ---- seabed collision

void CSeabedCollisionResults::serialize_to(IArchive& archive, unsigned flags) const
{
    namespace d = monitor_results_detail;
    // After the common part the size is fixed: 4 bytes of version, three points of 24 and three
    // values of 8, 100 in all. No count is needed.
    CMonitorResults::serialize_to(archive, flags);
    archive.WriteInt32(d::kVersion);
    d::WritePoint(archive, m_firstPoint);
    d::WritePoint(archive, m_secondPoint);
    d::WritePoint(archive, m_thirdPoint);
    archive.WriteDouble(m_firstValue).WriteDouble(m_secondValue).WriteDouble(m_thirdValue);
}

void CSeabedCollisionResults::serialize_from(IArchive& archive)
{
    namespace d = monitor_results_detail;
    // Clears the common part as well, so it must stay ahead of the base reader, which fills that
    // part.
    Reset();
    CMonitorResults::serialize_from(archive);
    d::ReadVersion(archive, "Vyk::Monitor::CSeabedCollisionResults::serialize_from");
    d::ReadPoint(archive, m_firstPoint);
    d::ReadPoint(archive, m_secondPoint);
    d::ReadPoint(archive, m_thirdPoint);
    archive.ReadDouble(m_firstValue).ReadDouble(m_secondValue).ReadDouble(m_thirdValue);
}

void CSeabedCollisionResults::Reset()
{
    CMonitorResults::Reset();
    m_firstPoint = {};
    m_secondPoint = {};
    m_thirdPoint = {};
    m_firstValue = 0.0;
    m_secondValue = 0.0;
    m_thirdValue = 0.0;
}

bool CSeabedCollisionResults::GetFirstPoint(Point3D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_firstPoint, point);
}

bool CSeabedCollisionResults::GetSecondPoint(Point3D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_secondPoint, point);
}

bool CSeabedCollisionResults::GetThirdPoint(Point3D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_thirdPoint, point);
}

// The return value is the only sign that a number is there: 0.0 together with true is a stored
// value.
bool CSeabedCollisionResults::GetFirstValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_firstValue, value);
}

bool CSeabedCollisionResults::GetSecondValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_secondValue, value);
}

bool CSeabedCollisionResults::GetThirdValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_thirdValue, value);
}

// ---- layback tolerance

void CLaybackToleranceResults::serialize_to(IArchive& archive, unsigned flags) const
{
    namespace d = monitor_results_detail;
    CMonitorResults::serialize_to(archive, flags);
    archive.WriteInt32(d::kVersion);
    // Unlike the seabed record, the values come before the points here, and the fourth value
    // closes the record.
    archive.WriteDouble(m_firstValue).WriteDouble(m_secondValue).WriteDouble(m_thirdValue);
    d::WritePoint(archive, m_firstPoint);
    d::WritePoint(archive, m_secondPoint);
    archive.WriteDouble(m_fourthValue);
}

void CLaybackToleranceResults::serialize_from(IArchive& archive)
{
    namespace d = monitor_results_detail;
    Reset();
    CMonitorResults::serialize_from(archive);
    d::ReadVersion(archive, "Vyk::Monitor::CLaybackToleranceResults::serialize_from");
    // Mirrors the order in serialize_to. All of these are plain doubles, so a swapped pair would
    // be read without any error and end up in the wrong fields.
    archive.ReadDouble(m_firstValue).ReadDouble(m_secondValue).ReadDouble(m_thirdValue);
    d::ReadPoint(archive, m_firstPoint);
    d::ReadPoint(archive, m_secondPoint);
    archive.ReadDouble(m_fourthValue);
}

void CLaybackToleranceResults::Reset()
{
    CMonitorResults::Reset();
    m_secondValue = 0.0;
    m_thirdValue = 0.0;
    m_firstPoint = {};
    m_secondPoint = {};
    m_fourthValue = 0.0;
}

bool CLaybackToleranceResults::GetFirstValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_firstValue, value);
}

bool CLaybackToleranceResults::GetSecondValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_secondValue, value);
}

bool CLaybackToleranceResults::GetThirdValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_thirdValue, value);
}

bool CLaybackToleranceResults::GetFirstPoint(Point3D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_firstPoint, point);
}

bool CLaybackToleranceResults::GetSecondPoint(Point3D& point) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_secondPoint, point);
}

bool CLaybackToleranceResults::GetFourthValue(double& value) const
{
    return monitor_results_detail::GetIfValid(IsValid(), m_fourthValue, value);
}

// ---- factory and collection

std::unique_ptr<CMonitorResults> CreateMonitorResults(std::int32_t kind)
{
    // The code that the collection writes from GetType comes back through this switch. A new
    // record class needs a case here, or the collection cannot read it. Unknown codes give null,
    // and the caller has to test for that.
    switch (kind) {
    case CDynamicMoonPoolResults::kType:
        return std::make_unique<CDynamicMoonPoolResults>();
    case CSeabedCollisionResults::kType:
        return std::make_unique<CSeabedCollisionResults>();
    case CLaybackToleranceResults::kType:
        return std::make_unique<CLaybackToleranceResults>();
    default:
        return nullptr;
    }
}

void CMonitorResultsCollection::serialize_to(IArchive& archive, unsigned flags) const
{
    archive.WriteInt32(monitor_results_detail::kVersion);
    archive.WriteUInt32(static_cast<std::uint32_t>(m_records.size()));
    // Records are used without a null test because Add and serialize_from keep null out of the
    // list.
    for (const auto& record : m_records) {
        // The kind goes first because the reader must create the right object before it can read
        // the rest.
        archive.WriteInt32(record->GetType());
        record->serialize_to(archive, flags);
    }
}

void CMonitorResultsCollection::serialize_from(IArchive& archive)
{
    namespace d = monitor_results_detail;
    // Old records go before anything is read, so a refused version leaves the collection empty. If
    // a later record fails, those read before it remain.
    Clear();
    d::ReadVersion(archive, "Vyk::Monitor::CMonitorResultsCollection::serialize_from");
    std::uint32_t count = 0;
    archive.ReadUInt32(count);
    // The smallest record takes 4 + 4 + 4 + 1 + 16 + 12 = 41 bytes, kind code included, so a count
    // of 10 asks for at least 410.
    Results::RequireBytesForCount(archive, count, d::kSmallestRecordBytes);
    m_records.reserve(Results::ReserveForCount(archive, count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int32_t kind = 0;
        archive.ReadInt32(kind);
        auto record = CreateMonitorResults(kind);
        // A record stores no length of its own, so one of unknown kind cannot be skipped and
        // reading ends with an error.
        if (!record)
            archive.Error(ARCHIVE_BAD_SCHEMA, "Unsupported object type in "
                                              "Vyk::Monitor::CMonitorResultsCollection::"
                                              "serialize_from");
        record->serialize_from(archive);
        m_records.push_back(std::move(record));
    }
}

// Null is dropped silently. Ids are not compared, so two records may share one; Find and Remove
// then take the one added first.
void CMonitorResultsCollection::Add(std::unique_ptr<CMonitorResults> record)
{
    if (record)
        m_records.push_back(std::move(record));
}

std::unique_ptr<CMonitorResults> CMonitorResultsCollection::Remove(std::uint32_t id)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if ((*it)->GetId() != id)
            continue;
        // The record is moved out before the erase, which would otherwise destroy it, and the
        // caller becomes its owner. The loop must end here because erase invalidates the iterator.
        auto record = std::move(*it);
        m_records.erase(it);
        return record;
    }
    return nullptr;
}

// The collection still owns the result. The pointer survives later additions, since only the
// owning pointers move when the vector grows, but not the destruction of the record by Clear.
CMonitorResults* CMonitorResultsCollection::Find(std::uint32_t id) const
{
    for (const auto& record : m_records)
        if (record->GetId() == id)
            return record.get();
    return nullptr;
}

// Positions after a removed record shift down by one, so an index should not be kept across
// Remove. An index past the end gives null.
CMonitorResults* CMonitorResultsCollection::At(std::size_t index) const
{
    return index < m_records.size() ? m_records[index].get() : nullptr;
}

} // namespace Vyk::Monitor
