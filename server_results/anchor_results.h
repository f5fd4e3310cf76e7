#pragma once
// Anchor handling results: the acquisition program's positions and wire
// catenaries of every anchor and anchor-handling tug, published in the result
// buffer "ANCHOR_RES" and carried unchanged to the remote displays. Versions
// are one byte; a wrong one raises archive error 7 with the bare class name.
//
// AnchorPosition item: uint8 1, then the 120 raw bytes of AnchorPosition.
// AnchorResult, version 1: uint8 1, int32 number, string name, int32 state,
//   int32 integer A, position 1 item, position 2 item, double length,
//   CVYKTime, catenary 1, int32 integer B, string text 2, position 3 item,
//   catenary 2, string text 3.
// TugResult, version 1: uint8 1, int32 number, int32 integer A, position item,
//   double length 1, catenary 1, double length 2, catenary 2, string name.
// AnchorHandlingResults, version 1: uint8 1, uint32 header value, CVYKTime,
//   uint32 K (written 1), K position items (the last one read counts),
//   uint32 A, A anchors, uint32 T, T tugs, double value A, double value B.
#include "core/serializable.h"
#include "core/vyk_time.h"
#include "server_results/catenary_results.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::Anchor {

// The raw 120-byte position record, little-endian.
struct AnchorPosition
{
    std::int32_t integer1 = 0;
    std::int32_t integer2 = 0;
    double x = 0.0; // east, in the survey grid
    double y = 0.0; // north
    double z = 0.0; // up
    std::array<double, 7> values = {};
    double value8 = 1.0;
    double value9 = 1.0;
    // Whatever the producer leaves here is ignored; written as zeros.
    std::uint8_t reserved[4] = {};
    // The time as CVYKTime's two fields; the object itself is never copied in.
    std::int32_t day = 0;
    double seconds = -1.0;

    // Never fails.
    CVYKTime Time() const;
    void SetTime(const CVYKTime& time);
};

static_assert(sizeof(AnchorPosition) == 120);
static_assert(offsetof(AnchorPosition, integer1) == 0 && offsetof(AnchorPosition, integer2) == 4);
static_assert(offsetof(AnchorPosition, x) == 8 && offsetof(AnchorPosition, y) == 16 &&
              offsetof(AnchorPosition, z) == 24);
static_assert(offsetof(AnchorPosition, values) == 32 && offsetof(AnchorPosition, value8) == 88 &&
              offsetof(AnchorPosition, value9) == 96);
static_assert(offsetof(AnchorPosition, reserved) == 104 && offsetof(AnchorPosition, day) == 108 &&
              offsetof(AnchorPosition, seconds) == 112);

// Every field but the reserved bytes; the time by day and seconds. Never fails.
bool operator==(const AnchorPosition& a, const AnchorPosition& b);

// The 120 bytes without a version byte, reserved bytes as zeros. Never fails.
void WriteAnchorPositionFields(IArchive& archive, const AnchorPosition& position);
// Reads the 120 bytes over the position; its reserved bytes stay zero.
// Throws IArchiveException (code 7) when the data ends first.
void ReadAnchorPositionFields(IArchive& archive, AnchorPosition& position);

// uint8 1 and the 120 bytes. Never fails.
void WriteAnchorPositionItem(IArchive& archive, const AnchorPosition& position);
// Throws IArchiveException: code 7 "AnchorPosition" for a version byte other
// than 1 (nothing else read), code 7 when the data ends first.
void ReadAnchorPositionItem(IArchive& archive, AnchorPosition& position);

class AnchorResult : public ISerializable
{
public:
    static constexpr std::uint8_t kVersion = 1;
    // Smallest payload: empty texts, catenaries of version-1 status and no points.
    static constexpr std::uint32_t kMinimumBytes = 1 + 4 + 4 + 4 + 4 + 2 * 121 + 8 + 16 +
                                                   CatenaryResult::kMinimumBytes + 4 + 4 + 121 +
                                                   CatenaryResult::kMinimumBytes + 4;

    AnchorResult() = default;
    AnchorResult(const AnchorResult&) = default;
    AnchorResult& operator=(const AnchorResult&) = default;
    AnchorResult(AnchorResult&&) = default;
    AnchorResult& operator=(AnchorResult&&) = default;
    ~AnchorResult() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException: code 7 "AnchorResult" for another version
    // (nothing else read), the errors of its positions, time and catenaries,
    // code 7 when the data ends early. Fields read before keep their values.
    void serialize_from(IArchive& archive) override;

    // Never fails.
    void Reset() { *this = AnchorResult(); }

    bool operator==(const AnchorResult& other) const;
    bool operator!=(const AnchorResult& other) const { return !(*this == other); }

    // The double of the first or last point of a catenary; 0.0 without points.
    // Never fail.
    double Catenary1StartValue() const;
    double Catenary1EndValue() const;
    double Catenary2EndValue() const;

    // Position 1 plus the last point of catenary 1, lowered by its w; false
    // with (0, 0, 0) when catenary 1 has no points. Never fails.
    bool EndPoint(Point3d& point) const;
    // The touchdown of catenary 1 (at the height of catenary 2's last point in
    // state 4, else 0) added to position 3 in state 3, else to position 1;
    // false with (0, 0, 0) and w 0 when there is none. Never fails.
    bool TouchdownPoint(Point3d& point, double& w) const;

    std::int32_t number = 0;
    std::string name;
    std::int32_t state = 0;
    std::int32_t integer_a = 0;
    AnchorPosition position1; // reference position of catenary 1
    AnchorPosition position2;
    double length = 0.0;
    CVYKTime time;
    CatenaryResult catenary1;
    std::int32_t integer_b = 0;
    std::string text2;
    AnchorPosition position3; // reference position of catenary 1 in state 3
    CatenaryResult catenary2;
    std::string text3;
};

class TugResult : public ISerializable
{
public:
    static constexpr std::uint8_t kVersion = 1;
    static constexpr std::uint32_t kMinimumBytes =
        1 + 4 + 4 + 121 + 8 + CatenaryResult::kMinimumBytes + 8 + CatenaryResult::kMinimumBytes + 4;

    TugResult() = default;
    TugResult(const TugResult&) = default;
    TugResult& operator=(const TugResult&) = default;
    TugResult(TugResult&&) = default;
    TugResult& operator=(TugResult&&) = default;
    ~TugResult() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException: code 7 "TugResult" for another version, the
    // errors of its position and catenaries, code 7 when the data ends early.
    void serialize_from(IArchive& archive) override;

    // Never fails.
    void Reset() { *this = TugResult(); }

    bool operator==(const TugResult& other) const;
    bool operator!=(const TugResult& other) const { return !(*this == other); }

    // The touchdown of catenary 2 at height 0 added to the tug's position;
    // false with (0, 0, 0) and w 0 when there is none. Never fails.
    bool TouchdownPoint(Point3d& point, double& w) const;

    std::int32_t number = 0;
    std::int32_t integer_a = 0;
    AnchorPosition position; // reference position of catenary 2
    double length1 = 0.0;
    CatenaryResult catenary1;
    double length2 = 0.0;
    CatenaryResult catenary2;
    std::string name;
};

class AnchorHandlingResults : public ISerializable
{
public:
    static constexpr std::uint8_t kVersion = 1;

    AnchorHandlingResults() = default;
    AnchorHandlingResults(const AnchorHandlingResults&) = default;
    AnchorHandlingResults& operator=(const AnchorHandlingResults&) = default;
    ~AnchorHandlingResults() override = default;

    // Never fails.
    void serialize_to(IArchive& archive, unsigned flags) const override;
    // Throws IArchiveException: code 7 "AnchorHandlingResults" for another
    // version (nothing else read); code 7 "Tried to serialize outside block"
    // when the data ends early or a count needs more bytes than are left
    // (checked before allocating); the errors of the elements. The lists are
    // emptied before they are read; elements read before a failure stay, the
    // failing one is dropped.
    void serialize_from(IArchive& archive) override;

    // Never fails.
    void Reset() { *this = AnchorHandlingResults(); }

    // Every field but the time.
    bool operator==(const AnchorHandlingResults& other) const;
    bool operator!=(const AnchorHandlingResults& other) const { return !(*this == other); }

    // The first anchor or tug with that number, or null. Never fail.
    const AnchorResult* FindAnchor(std::int32_t number) const;
    AnchorResult* FindAnchor(std::int32_t number);
    const TugResult* FindTug(std::int32_t number) const;
    TugResult* FindTug(std::int32_t number);

    std::uint32_t header_value = 0;
    CVYKTime time;
    AnchorPosition reference_position;
    std::vector<AnchorResult> anchors;
    std::vector<TugResult> tugs;
    double value_a = 0.0;
    double value_b = 0.0;
};

// Resets the anchor, then: number n, name "anchor_<n>" (grouped as the global
// C++ locale groups digits), state 2, integer A 1, positions 1 and 2 at from
// and to, catenary 1 straight from from to to with 100 points and number n,
// length its total length. Throws std::bad_alloc only.
void MakeSampleAnchor(AnchorResult& anchor, std::int32_t n, const Point3d& from, const Point3d& to);
// Resets the anchor, then: number n, state 1, integer A 1, position 1 at from,
// integer B the value, catenary 1 and length as above. Throws std::bad_alloc only.
void MakeSampleAnchorWithValue(AnchorResult& anchor, std::int32_t n, std::int32_t value, const Point3d& from,
                               const Point3d& to);
// count anchors around the centre, anchor i at bearing i * 360 / count degrees
// and the radius, made by MakeSampleAnchor(anchor i, i, centre, that point).
// Throws std::bad_alloc only.
void MakeSampleAnchors(AnchorHandlingResults& results, const Point3d& centre, double radius, std::uint32_t count);

} // namespace Vyk::Anchor
