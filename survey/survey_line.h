/*
 * Keeps an ordered list of sections together with the inherited properties that identify and
 * colour the line and steer searches on it. Building, editing, KP and archive methods belong to
 * the class, while position lookups run as free functions that reach the geometry through
 * Sections(). Those lookups share a small cache inside the object: the last position asked for and
 * the index of the section found there. Code that changes the list through the mutable accessor
 * must keep that index valid itself.
 */
#pragma once
// A survey line: a point, one straight or curved line, or a route of
// consecutive sections, with its identity, flags and KP bookkeeping.
#include "core/serializable.h"
#include "survey/section.h"
#include "ui/colors/color_tables.h"

#include <cstdint>
#include <string>
#include <vector>

class CRealPolygon;

namespace Vyk {

struct SurveyLineProperties
{
    std::int32_t version = 6;
    std::u16string path;
    std::string name;
    std::int32_t kind = 1;
    std::int32_t id = 0;
    color colour{0.0f, 0.0f, 0.0f, 1.0f};
    // Equals 0xD, the same bits as CSurveyLine::kDefaultFlags; the two must be changed together.
    std::uint32_t flags = 1 | 4 | 8;
    // Line length walked to either side of the cached section when a lookup searches only its
    // neighbourhood; it has no effect while FLAG_FULL_SEARCH is set.
    double searchDistance = 10.0;
};

} // namespace Vyk

class CSurveyLine : public Vyk::ISerializable, public Vyk::SurveyLineProperties
{
public:
    enum eKind : int
    {
        KIND_POINT = 0,
        KIND_LINE = 1,
        KIND_ROUTE = 2,
    };

    enum eFlags : std::uint32_t
    {
        FLAG_ENABLED = 0x1,
        FLAG_REVERSED = 0x2,
        // When clear, KPs are taken to fall from the first section to the last, which turns round
        // every comparison in LocateKp.
        FLAG_KP_ASCENDING = 0x4,
        // Part of the defaults, so a line uses the cached section to narrow its searches only
        // after this bit has been cleared.
        FLAG_FULL_SEARCH = 0x8,
        FLAG_MARKER = 0x100,
        FLAG_KP_GRID = 0x1000,
        FLAG_KP_SCALED = 0x2000,
        FLAG_KP_TRUE = 0x4000,
    };

    static constexpr std::uint32_t kDefaultFlags = FLAG_ENABLED | FLAG_KP_ASCENDING | FLAG_FULL_SEARCH;

    CSurveyLine() = default;
    // Takes the builder's list: its last, open definition is removed first.
    explicit CSurveyLine(std::vector<SectionDefinition>& definitions);
    explicit CSurveyLine(const Vyk::SurveyLineProperties& properties);
    CSurveyLine(const std::string& path, const std::string& name, int kind, int id,
                const Vyk::color& colour);
    CSurveyLine(const CSurveyLine&) = default;
    CSurveyLine& operator=(const CSurveyLine&) = default;

    void serialize_to(Vyk::IArchive& archive, unsigned flags = 0) const override;
    void serialize_from(Vyk::IArchive& archive) override;
    void WriteVersion4(Vyk::IArchive& archive) const;
    static int GetArchiveVersion() { return 6; }

    void Reset();
    void ClearGeometry();
    void ClearSections();
    void Init(const std::string& path, const std::string& name, int kind, int id,
              const Vyk::color& colour);
    void SetHeader(const std::string& path, const std::string& name, int id,
                   const Vyk::color& colour);

    static void AddVertex(std::vector<SectionDefinition>& list, double x, double y, double z,
                          double kp, double a1, double a2);
    static void AddVertexWithRadius(std::vector<SectionDefinition>& list, double radius,
                                    double x, double y, double z, double kp, double a1,
                                    double a2);
    void BuildSections(const std::vector<SectionDefinition>* definitions);
    void SetPoint(double x, double y, double z, double a1, double a2, double radius = 0.0);
    void SetSingleSection(double sx, double sy, double sz, double ex, double ey, double ez,
                          double startKp, double endKp, double radius, double sos1, double sos2,
                          double eos1, double eos2);
    void AppendSection(double x, double y, double z, double kp, double a1, double a2);
    void AppendPoint(double x, double y, double z, double a1, double a2);
    void AppendPolygon(const CRealPolygon& polygon, bool append);
    void AppendStraightAhead(double distance);
    void MakeLineThroughPoint(double length);

    bool RemoveSections(int first, int count, bool keepKp);
    void Reverse(bool keepCurrent);

    void RecomputeKps();
    void SetKpRange(double startKp, double endKp);
    void SetStartKp(double kp);
    void UpdateKpScaleFlags(double scale);
    double GetKpScale() const;
    double GetTotalLength() const;
    double GetTotal3dLength() const;
    void UpdateKind();

    bool operator==(const CSurveyLine& other) const;
    bool operator!=(const CSurveyLine& other) const { return !(*this == other); }
    bool Equals(const CSurveyLine& other, bool propertiesOnly) const;
    static bool ColoursDiffer(const Vyk::color& a, const Vyk::color& b);

    std::string GetPathNarrow() const;
    std::vector<CSection>& Sections() { return m_sections; }
    const std::vector<CSection>& Sections() const { return m_sections; }
    int GetSectionCount() const { return static_cast<int>(m_sections.size()); }
    int GetCurrentSection() const { return m_currentSection; }
    // The index is stored unchecked. Passing -1 drops the cached section, so the next lookup
    // searches the whole line even for an unchanged position.
    void SetCurrentSection(int index) { m_currentSection = index; }
    double GetLastX() const { return m_lastX; }
    double GetLastY() const { return m_lastY; }
    // Must describe the same lookup as the current section, because a repeated query at exactly
    // these coordinates returns that section without searching.
    void SetLastPosition(double x, double y)
    {
        m_lastX = x;
        m_lastY = y;
    }
    bool GetNoEndShortcut() const { return m_noEndShortcut; }
    void SetNoEndShortcut(bool on) { m_noEndShortcut = on; }

private:
    bool HasFlag(std::uint32_t flag) const { return (flags & flag) != 0; }
    // Other bits stay as they are: turning FLAG_REVERSED on in 0xD gives 0xF, and turning it off
    // again gives 0xD.
    void SetFlag(std::uint32_t flag, bool on) { flags = on ? (flags | flag) : (flags & ~flag); }
    bool PropertiesEqual(const CSurveyLine& other) const;
    std::uint32_t ColourCode() const;
    void WriteHeader(Vyk::IArchive& archive, std::int32_t version) const;

    std::vector<CSection> m_sections;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    // Starts at -1 so that a first query at (0, 0), which equals the initial last position, is not
    // mistaken for a cached result.
    std::int32_t m_currentSection = -1;
    bool m_noEndShortcut = false;
};
