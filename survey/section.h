/*
 * Keeps a section's inputs, the geometry derived from them and the result of the last position
 * query in separate structures, all held by value, so a copy shares nothing with its source.
 * Queries such as GetOffset and GetKpAt are non-const because they work through one cached
 * evaluation, which they may rewrite. PositionAt, Distance3d and NearestPoint3d are const and
 * leave that cache alone. Two threads therefore must not query the same section at once without a
 * lock, even if neither changes its inputs.
 */
#pragma once
// One section of a survey line: a straight segment or a minor circular arc
// between two 3-D points with KPs, its derived geometry, vertex attributes
// and a cache of the last evaluation of a query position.
#include "core/serializable.h"

#include <cstdint>
#include <map>
#include <vector>

// Four ASCII characters, the first in the most significant byte.
constexpr std::uint32_t MakeSectionTag(char a, char b, char c, char d)
{
    // Each character passes through unsigned char first, because a negative char would sign-extend
    // and overwrite the bytes above it. For example 's', 'o', 's', '1' gives 0x736F7331.
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// By value both eos tags sort before the sos tags, since 'e' (0x65) is below 's' (0x73) in the top
// byte. A SectionAttributes map is walked in that order, not in the order declared here.
inline constexpr std::uint32_t kTagSos1 = MakeSectionTag('s', 'o', 's', '1');
inline constexpr std::uint32_t kTagSos2 = MakeSectionTag('s', 'o', 's', '2');
inline constexpr std::uint32_t kTagEos1 = MakeSectionTag('e', 'o', 's', '1');
inline constexpr std::uint32_t kTagEos2 = MakeSectionTag('e', 'o', 's', '2');

// Ordered, so that archives list the tags in one fixed order.
using SectionAttributes = std::map<std::uint32_t, double>;

// GetDefinition returns this and a constructor accepts it, so a section can be taken apart and
// rebuilt. The open flags are not part of it and have to be passed separately.
struct SectionDefinition
{
    double startX = 0.0;
    double startY = 0.0;
    double startZ = 0.0;
    double endX = 0.0;
    double endY = 0.0;
    double endZ = 0.0;
    double radius = 0.0;
    double startKp = 0.0;
    double endKp = 0.0;
    SectionAttributes attributes;
};

struct SectionPoint
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double kp = 0.0;
};

struct SectionGeometry
{
    double radius = 0.0;
    double dx = 0.0;
    double dy = 0.0;
    double dz = 0.0;
    double centreX = 0.0;
    double centreY = 0.0;
    double length = 0.0;
    double length3d = 0.0;
    double chord = 0.0;
    double chord3d = 0.0;
    double sagitta = 0.0;
    double startBearing = 0.0;
    double chordBearing = 0.0;
    double endBearing = 0.0;
    // The two ratios start at 1 rather than 0, so that a default section carries neutral factors.
    double kpScale = 1.0;
    double arcRatio = 1.0;
};

struct SectionEvaluation
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double heading = 0.0;
    double dxStart = 0.0;
    double dyStart = 0.0;
    double dxEnd = 0.0;
    double dyEnd = 0.0;
    double along = 0.0;
    double offset = 0.0;
    double distanceToStart = 0.0;
    double distanceToEnd = 0.0;
    double bearingToStart = 0.0;
    double bearingToEnd = 0.0;
    double tangentBearing = 0.0;
    double heightAbove = 0.0;
    double kp = 0.0;
};

SectionAttributes MakeSectionAttributes(double sos1, double sos2, double eos1, double eos2);
SectionAttributes MakeEosAttributes(double eos1, double eos2);

class CSection : public Vyk::ISerializable
{
public:
    // Bit values that combine: a section open at both ends has flags 3.
    enum eFlags : int
    {
        OPEN_START = 1,
        OPEN_END = 2,
    };

    static constexpr double kArcSagitta = 0.05; // below it an arc counts as straight

    CSection() = default;
    CSection(const SectionDefinition& definition, bool openStart, bool openEnd);
    CSection(const SectionPoint& start, const SectionPoint& end, double radius,
             const SectionAttributes& attributes, bool openStart, bool openEnd);
    CSection(const CSection&) = default;
    CSection& operator=(const CSection&) = default;

    void serialize_to(Vyk::IArchive& archive, unsigned flags = 0) const override;
    void serialize_from(Vyk::IArchive& archive) override;
    void WriteVersion3(Vyk::IArchive& archive) const;

    bool operator==(const CSection& other) const;
    bool operator!=(const CSection& other) const { return !(*this == other); }

    // Assigning a fresh section also restores the version, clears flags and attributes and marks
    // the cache as unevaluated, so a new member is covered without a change here.
    void ResetSection() { *this = CSection(); }
    void SetRadius(double radius);
    void SetEndPoints(double sx, double sy, double sz, double ex, double ey, double ez);
    void SetEndPointsAndRadius(double sx, double sy, double sz, double ex, double ey, double ez,
                               double radius);
    void SetSection(double sx, double sy, double sz, double ex, double ey, double ez,
                    double startKp, double endKp, double radius);
    void SetKps(double startKp, double endKp);
    void ReverseSection();
    void OffsetSection(const CSection& source, double across, double along, bool opposite);
    bool SplitSection(std::vector<CSection>& output, double maxLength) const;

    SectionDefinition GetDefinition() const;
    // Being const, it cannot add an entry for an absent tag.
    double GetAttribute(std::uint32_t tag) const;
    void SetAttribute(std::uint32_t tag, double value) { m_attributes[tag] = value; }
    const SectionAttributes& GetAttributes() const { return m_attributes; }
    void ClearAttributes() { m_attributes.clear(); }

    double GetOffset(double x, double y, double heading = 0.0);
    double GetAlong(double x, double y, double heading = 0.0);
    double GetToGo(double x, double y, double heading = 0.0);
    double GetDistanceToStart(double x, double y);
    double GetDistanceToEnd(double x, double y);
    double GetBearingToStart(double x, double y);
    double GetBearingToEnd(double x, double y);
    double GetBearingToNext(double x, double y);
    double EvaluateAt(double x, double y);
    double GetKpAt(double x, double y);
    double GetOffsetInKpDirection(double x, double y);
    double GetHeightAbove(double x, double y, double z);
    int GetCompassSide(double x, double y);
    void Evaluate(double x, double y, double z, double heading);
    void RefreshEvaluation();

    void PositionAt(double kp, double offset, double& x, double& y, double* z = nullptr) const;
    double GetVertexBisector(const CSection& next) const;
    double Distance3d(double x, double y, double z) const;
    void NearestPoint3d(double x, double y, double z, SectionPoint& out) const;

    int GetVersion() const { return m_version; }
    const SectionPoint& GetStart() const { return m_start; }
    const SectionPoint& GetEnd() const { return m_end; }
    double GetStartKp() const { return m_start.kp; }
    double GetEndKp() const { return m_end.kp; }
    const SectionGeometry& GetGeometry() const { return m_geometry; }
    // The reference follows the live cache, so a later query can change what it shows; copy the
    // structure to keep a result. Before the first evaluation it holds just the zero defaults.
    const SectionEvaluation& GetEvaluation() const { return m_evaluation; }
    double GetRadius() const { return m_geometry.radius; }
    double GetLength() const { return m_geometry.length; }
    double GetLength3d() const { return m_geometry.length3d; }
    double GetKpScale() const { return m_geometry.kpScale; }
    // Decided by the sagitta, not by the radius, and the limit itself still counts as straight.
    // With radius 1000, a chord of 10 has a sagitta of about 0.0125 and is straight, while a chord
    // of 100 has about 1.25 and is an arc.
    bool IsArc() const { return m_geometry.sagitta > kArcSagitta; }
    int GetFlags() const { return m_flags; }
    // Replaces the whole mask; to add one flag, combine it with GetFlags() first.
    void SetFlags(int flags) { m_flags = flags; }

private:
    void ComputeGeometry();
    void EvaluateArc();
    void EvaluateStraight();
    void EvaluatePoint();

    std::int32_t m_version = 4;
    SectionPoint m_start;
    SectionPoint m_end;
    SectionGeometry m_geometry;
    SectionAttributes m_attributes;
    std::int32_t m_flags = 0;
    SectionEvaluation m_evaluation;
    bool m_evaluated = false; // a fresh cache answers no query
};
