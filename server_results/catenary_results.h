#pragma once
// One computed catenary of an anchor wire, tug wire or laid pipe: the status
// of its calculator and the polyline of its points. Both records travel inside
// the anchor and pipe handling results, byte for byte as the acquisition
// program writes them, so every layout below is a wire contract.
//
// CatenaryCalculatorStatus, version 2 (1 is read, without integer 2):
//   uint8 version, int32 state, int32 error code, string error text,
//   string second text, double real value, CVYKTime (int32 1, int32 day,
//   double seconds), int32 integer 1, int32 integer 2.
// CatenaryResult, version 1:
//   uint8 1, int32 number, status, uint32 point count P, P x 40 raw bytes.
#include "core/serializable.h"
#include "core/vyk_time.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Vyk::Anchor {

// Three doubles, east, north and up.
struct Point3d
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The raw 40-byte point of a catenary, little-endian. Offsets are relative to
// the reference position held by the record that owns the catenary.
struct CatenaryPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Together with flag bit 1: w of 0 or less puts the point on the bottom.
    float w = 0.0f;
    // Bit 0: made by the sample builders; bit 1: the point can lie on the bottom.
    std::uint8_t flags = 0;
    std::uint8_t reserved1[7] = {};
    double value = 0.0;
    std::int32_t integer = 0;
    std::uint8_t reserved2[4] = {};

    static constexpr std::uint8_t kSampleFlag = 1;
    static constexpr std::uint8_t kCanLieOnBottomFlag = 2;

    // Never fails.
    bool IsOnBottom() const { return (flags & kCanLieOnBottomFlag) != 0 && w <= 0.0f; }
};

static_assert(sizeof(CatenaryPoint) == 40);
static_assert(offsetof(CatenaryPoint, x) == 0 && offsetof(CatenaryPoint, y) == 4 && offsetof(CatenaryPoint, z) == 8 &&
              offsetof(CatenaryPoint, w) == 12);
static_assert(offsetof(CatenaryPoint, flags) == 16 && offsetof(CatenaryPoint, reserved1) == 17);
static_assert(offsetof(CatenaryPoint, value) == 24 && offsetof(CatenaryPoint, integer) == 32 &&
              offsetof(CatenaryPoint, reserved2) == 36);

// Every field but the reserved bytes. Never fails.
bool operator==(const CatenaryPoint& a, const CatenaryPoint& b);

// The 40 bytes of a point; reserved bytes are written as zeros. Never fails.
void WriteCatenaryPoint(IArchive& archive, const CatenaryPoint& point);
// Reads the 40 bytes over the point, leaving its reserved bytes zero.
// Throws IArchiveException (code 7) when the data ends first.
void ReadCatenaryPoint(IArchive& archive, CatenaryPoint& point);

// Writes a CVYKTime in its own version-1 layout. Never fails.
void WriteRecordTime(IArchive& archive, const CVYKTime& time);

class CatenaryCalculatorStatus : public ISerializable
{
public:
    static constexpr std::uint8_t kVersion = 2;
    // Smallest payload: version 1, empty texts.
    static constexpr std::uint32_t kMinimumBytes = 1 + 4 + 4 + 4 + 4 + 8 + 16 + 4;

    CatenaryCalculatorStatus() = default;
    CatenaryCalculatorStatus(const CatenaryCalculatorStatus&) = default;
    CatenaryCalculatorStatus& operator=(const CatenaryCalculatorStatus&) = default;
    ~CatenaryCalculatorStatus() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException: code 7 "CatenaryCalculatorStatus" for a version
    // other than 1 or 2 (nothing else read), the archive's errors for short
    // data or a bad time. Fields read before a failure keep what was read.
    void serialize_from(IArchive& archive) override;

    // Back to the values of a new status. Never fails.
    void Reset() { *this = CatenaryCalculatorStatus(); }

    bool operator==(const CatenaryCalculatorStatus& other) const;
    bool operator!=(const CatenaryCalculatorStatus& other) const { return !(*this == other); }

    std::int32_t state = 0;
    std::int32_t error_code = 0;
    std::string error_text;
    std::string second_text;
    double real_value = 0.0;
    CVYKTime time;
    std::int32_t integer1 = 0;
    std::int32_t integer2 = 0;
};

class CatenaryResult : public ISerializable
{
public:
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::uint32_t kMinimumBytes = 1 + 4 + CatenaryCalculatorStatus::kMinimumBytes + 4;

    CatenaryResult() = default;
    CatenaryResult(const CatenaryResult&) = default;
    CatenaryResult& operator=(const CatenaryResult&) = default;
    CatenaryResult(CatenaryResult&&) = default;
    CatenaryResult& operator=(CatenaryResult&&) = default;
    ~CatenaryResult() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException: code 7 "CatenaryResult" for a version other
    // than 1 (nothing else read); code 7 "Tried to serialize outside block"
    // when the data ends early or the point count needs more bytes than are
    // left (checked before the points are allocated); the status's errors.
    void serialize_from(IArchive& archive) override;

    // Back to the values of a new result, without points. Never fails.
    void Reset() { *this = CatenaryResult(); }

    // Number, status and points compared; reserved point bytes are not.
    bool operator==(const CatenaryResult& other) const;
    bool operator!=(const CatenaryResult& other) const { return !(*this == other); }

    // Throws std::bad_alloc (or std::length_error) like std::vector.
    void ReservePoints(std::size_t count) { points.reserve(count); }
    void AddPoint(const CatenaryPoint& point) { points.push_back(point); }

    // The first point on the bottom, or null. Never fails.
    const CatenaryPoint* FindFirstOnBottom() const;
    // Height 0: the first point on the bottom when there is one; otherwise
    // the point with the smallest w (the earlier on a tie), the scan ending
    // after the first point whose z is within 0.09 of a non-zero height.
    // Null without points. Never fails.
    const CatenaryPoint* FindTouchdown(double height) const;
    // {total length, length whose segments have both ends on the bottom};
    // {0, 0} for fewer than two points. Never fails.
    std::pair<double, double> Lengths() const;
    // {length from the first point to the first point on the bottom,
    //  horizontal distance between the two}; the whole length and 0 when no
    // point lies on the bottom; {0, 0} for fewer than two points or when the
    // first point already lies on the bottom. Never fails.
    std::pair<double, double> SuspendedLength() const;

    std::int32_t number = 0;
    CatenaryCalculatorStatus status;
    std::vector<CatenaryPoint> points;
};

// A finished calculation: state 2, real value 0.1, the current UTC time;
// error code 0 and no text on success, else 12 and "Terrible Errror old boy".
// Never fails.
void MakeSampleStatus(CatenaryCalculatorStatus& status, bool success);

// A straight catenary of count points from from to to, offsets relative to
// from, flags 1, with a successful status. Throws std::invalid_argument for
// fewer than 2 points, before the result is touched; std::bad_alloc when the
// points cannot be allocated.
void MakeStraightCatenary(CatenaryResult& result, std::int32_t number, const Point3d& from, const Point3d& to,
                          int count);
// The same with number 0.
void MakeStraightCatenary(CatenaryResult& result, const Point3d& from, const Point3d& to, int count);

} // namespace Vyk::Anchor
