#pragma once
// Monitor result records: what the acquisition program publishes of its
// running monitors in the result buffer "MONITOR_RES". The serialised form is
// the shared-memory content and the wire payload, byte for byte.
//
// Every record carries three lists of messages (status levels 1 to 3), from
// which its status level and colour follow; the kinds add their points and
// values. Not synchronised: whoever shares one between threads guards it.
#include "core/serializable.h"
#include "platform/win/win_types.h"
#include "ui/colors/color_tables.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vyk::Monitor {

struct Point2D
{
    double x = 0.0;
    double y = 0.0;

    // True when any coordinate is not 0.0 (NaN included). Never fails.
    bool IsNonZero() const { return !(x == 0.0) || !(y == 0.0); }
    bool operator==(const Point2D&) const = default;
};

struct Point3D
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    bool IsNonZero() const { return !(x == 0.0) || !(y == 0.0) || !(z == 0.0); }
    bool operator==(const Point3D&) const = default;
};

// The common part of every monitor result. Reading throws IArchiveException
// code 7 for a version other than 1 and for data that ends early; the record
// is then partly read.
class CMonitorResults : public ISerializable
{
public:
    ~CMonitorResults() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    void serialize_from(IArchive& archive) override;
    // Back to the defaults: id 0, not valid, zero time stamp, no messages.
    virtual void Reset();
    // The monitor kind (6, 7 or 8), as the monitor settings number it.
    virtual std::int32_t GetType() const = 0;
    // Level 3 purple, else level 1 orange, else level 2 red, else green: the
    // level-1 list is tested before the level-2 list. Never fails.
    virtual color GetStatusColour() const;

    std::uint32_t GetId() const { return m_id; }
    void SetId(std::uint32_t id) { m_id = id; }
    bool IsValid() const { return m_valid; }
    void SetValid(bool valid) { m_valid = valid; }
    // SYSTEMTIME layout, carried as it was written.
    const SYSTEMTIME& GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(const SYSTEMTIME& timeStamp) { m_timeStamp = timeStamp; }

    bool HasLevel1Messages() const { return !m_level1.empty(); }
    std::vector<std::string> GetLevel1Messages() const { return m_level1; }
    void SetLevel1Messages(const std::vector<std::string>& messages) { m_level1 = messages; }
    // Appends the text; answers the new count.
    std::size_t AddLevel1Message(const std::string& text);
    void ClearLevel1Messages() { m_level1.clear(); }

    bool HasLevel2Messages() const { return !m_level2.empty(); }
    std::vector<std::string> GetLevel2Messages() const { return m_level2; }
    void SetLevel2Messages(const std::vector<std::string>& messages) { m_level2 = messages; }
    std::size_t AddLevel2Message(const std::string& text);
    void ClearLevel2Messages() { m_level2.clear(); }

    bool HasLevel3Messages() const { return !m_level3.empty(); }
    std::vector<std::string> GetLevel3Messages() const { return m_level3; }
    void SetLevel3Messages(const std::vector<std::string>& messages) { m_level3 = messages; }
    std::size_t AddLevel3Message(const std::string& text);
    void ClearLevel3Messages() { m_level3.clear(); }

    // 3, 2 or 1 for the highest level with messages, 0 without any.
    std::int32_t GetStatusLevel() const;

protected:
    CMonitorResults() = default;
    CMonitorResults(const CMonitorResults&) = default;
    CMonitorResults& operator=(const CMonitorResults&) = default;

private:
    std::uint32_t m_id = 0;
    bool m_valid = false;
    SYSTEMTIME m_timeStamp{};
    std::vector<std::string> m_level1;
    std::vector<std::string> m_level2;
    std::vector<std::string> m_level3;
};

// Kind getters answer false, leaving their out parameter, while the record is
// not valid; setters assign whatever the validity.
class CDynamicMoonPoolResults : public CMonitorResults
{
public:
    static constexpr std::int32_t kType = 6;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Also throws code 7 for a point count beyond the bytes left, before
    // anything is allocated.
    void serialize_from(IArchive& archive) override;
    void Reset() override;
    std::int32_t GetType() const override { return kType; }

    bool GetFirstPoint(Point2D& point) const;
    bool GetSecondPoint(Point2D& point) const;
    bool GetThirdPoint(Point2D& point) const;
    bool GetPoints(std::vector<Point2D>& points) const;
    void SetFirstPoint(const Point2D& point) { m_firstPoint = point; }
    void SetSecondPoint(const Point2D& point) { m_secondPoint = point; }
    void SetThirdPoint(const Point2D& point) { m_thirdPoint = point; }
    void SetPoints(const std::vector<Point2D>& points) { m_points = points; }

    // The horizontal distance from the third to the second point, negative
    // while there are level-2 messages; false when not valid or the third
    // point is at the origin.
    bool GetDistance(double& distance) const;

private:
    Point2D m_firstPoint;
    Point2D m_secondPoint;
    Point2D m_thirdPoint;
    std::vector<Point2D> m_points;
};

class CSeabedCollisionResults : public CMonitorResults
{
public:
    static constexpr std::int32_t kType = 7;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    void serialize_from(IArchive& archive) override;
    void Reset() override;
    std::int32_t GetType() const override { return kType; }

    bool GetFirstPoint(Point3D& point) const;
    bool GetSecondPoint(Point3D& point) const;
    bool GetThirdPoint(Point3D& point) const;
    bool GetFirstValue(double& value) const;
    bool GetSecondValue(double& value) const;
    bool GetThirdValue(double& value) const;
    void SetFirstPoint(const Point3D& point) { m_firstPoint = point; }
    void SetSecondPoint(const Point3D& point) { m_secondPoint = point; }
    void SetThirdPoint(const Point3D& point) { m_thirdPoint = point; }
    void SetFirstValue(double value) { m_firstValue = value; }
    void SetSecondValue(double value) { m_secondValue = value; }
    void SetThirdValue(double value) { m_thirdValue = value; }

private:
    Point3D m_firstPoint;
    Point3D m_secondPoint;
    Point3D m_thirdPoint;
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    double m_thirdValue = 0.0;
};

class CLaybackToleranceResults : public CMonitorResults
{
public:
    static constexpr std::int32_t kType = 8;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    void serialize_from(IArchive& archive) override;
    // Leaves FirstValue as it is.
    void Reset() override;
    std::int32_t GetType() const override { return kType; }

    bool GetFirstValue(double& value) const;
    bool GetSecondValue(double& value) const;
    bool GetThirdValue(double& value) const;
    bool GetFirstPoint(Point3D& point) const;
    bool GetSecondPoint(Point3D& point) const;
    bool GetFourthValue(double& value) const;
    void SetFirstValue(double value) { m_firstValue = value; }
    void SetSecondValue(double value) { m_secondValue = value; }
    void SetThirdValue(double value) { m_thirdValue = value; }
    void SetFirstPoint(const Point3D& point) { m_firstPoint = point; }
    void SetSecondPoint(const Point3D& point) { m_secondPoint = point; }
    void SetFourthValue(double value) { m_fourthValue = value; }

private:
    double m_firstValue = 0.0;
    double m_secondValue = 0.0;
    double m_thirdValue = 0.0;
    Point3D m_firstPoint;
    Point3D m_secondPoint;
    double m_fourthValue = 0.0;
};

// A new record of kind 6, 7 or 8; null for any other number. Throws
// std::bad_alloc only.
std::unique_ptr<CMonitorResults> CreateMonitorResults(std::int32_t kind);

// The ordered, owning collection written to "MONITOR_RES". Reading first
// destroys what it holds; it throws IArchiveException code 7 for a version
// other than 1, a kind without a record, a count beyond the bytes left and
// data that ends early. Records read before the failure stay, the failing one
// is discarded.
class CMonitorResultsCollection : public ISerializable
{
public:
    ~CMonitorResultsCollection() override = default;

    void serialize_to(IArchive& archive, unsigned flags) const override;
    void serialize_from(IArchive& archive) override;

    void Clear() { m_records.clear(); }
    // Appends the record; ids are neither tested nor assigned. A null record
    // is ignored.
    void Add(std::unique_ptr<CMonitorResults> record);
    // Takes the first record with the id out (later ones move up) and hands
    // it to the caller; empty when none has the id. Never fails.
    std::unique_ptr<CMonitorResults> Remove(std::uint32_t id);
    // The first record with the id, still owned here; null when none.
    CMonitorResults* Find(std::uint32_t id) const;
    // Null when the index is not below the count.
    CMonitorResults* At(std::size_t index) const;
    std::size_t GetCount() const { return m_records.size(); }

private:
    std::vector<std::unique_ptr<CMonitorResults>> m_records;
};

} // namespace Vyk::Monitor
