#pragma once
// Turning tracks: the settings that shape the route from the vessel onto a
// survey line, the planner that samples a Dubins path of minimum turn radius
// into grid points, and the operation that builds the turning-track line.
#include "core/serializable.h"
#include "platform/mfc/carray.h"
#include "settings/settings_provider.h"
#include "survey/dubins_planner.h"
#include "survey/section.h"
#include "survey/survey_line.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vyk::TurningTrack {

class Settings : public Vyk::ISerializable {
public:
    enum eFlag : std::uint16_t {
        FLAG_FAR_END = 2,         // head for the far end of the target line
        FLAG_TARGET_COLOUR = 4,   // the turning track takes the target line's colour
    };

    Settings() = default;
    void serialize_to(Vyk::IArchive& archive, unsigned flags = 0) const override;
    // A version without its lowest bit is skipped, leaving every field.
    void serialize_from(Vyk::IArchive& archive) override;
    // The registry key "Turning Track" beside the provider's key.
    void TransferRegistry(ISettingsProvider& provider, bool load);
    bool IsVesselMode() const { return Mode <= 2; }

    std::uint16_t Flag = 0;
    std::uint16_t Mode = 0;
    std::int32_t NodeId = -1;
    std::int32_t AdjId = -1;
    double MinRadius = 50.0;
    double RunOut = 0.0;
    double RunIn = 0.0;
    std::int32_t MaxTurnAngle = 5;
    std::int32_t SameDirThreshold = 30;
    std::int32_t SectionReducer = 50;
    std::int32_t BestFitScenario = -1;
    std::int32_t ExtraInt1 = 0;
    std::int32_t ExtraInt2 = 0;
    double ExtraValue = 0.0;
    std::string NameSpecifier = "turn_to_#L";
};

}  // namespace Vyk::TurningTrack

// The threshold values offered for SameDirThreshold, with their names.
void GetThresholdList(CStringArray& names, CDWordArray& values);

struct TrackPoint {
    double x = 0.0;
    double y = 0.0;
};

// Centre of a Dubins turn segment; the chord midpoint for a straight or a full turn.
TrackPoint DubinsArcCentre(const DubinsSegment& segment);

class CDubinsPathTrack {
public:
    virtual ~CDubinsPathTrack() = default;

    void PrepareEndpoints(double& x1, double& y1, double& course1Rad, double& x2, double& y2, double& course2Rad,
                          double& radius) const;
    int BuildPoints(std::vector<TrackPoint>& out, int scenario) const;
    int PlanTurningTrack(std::vector<TrackPoint>& out, int scenario) const;

    double StartX = 0.0;
    double StartY = 0.0;
    double StartCourse = 0.0;
    double EndX = 0.0;
    double EndY = 0.0;
    double EndCourse = 0.0;
    double Radius = 50.0;
    double RunOut = 0.0;
    double RunIn = 0.0;
    std::int32_t AngleStep = 5;
    double MinSpacing = 1.0;
    bool KeepRadius = false;
    double SameDirThreshold = 45.0;

private:
    void AppendTurn(std::vector<TrackPoint>& out, const DubinsSegment& segment, double radius) const;
};

struct TurningTrackContext {
    // Builds TurnLine; false (TurnLine untouched) when the mode's
    // preconditions fail or nothing could be planned.
    bool Compute(const Vyk::TurningTrack::Settings& settings);

    CSurveyLine TurnLine;
    double VesselX = 0.0;
    double VesselY = 0.0;
    double VesselHeading = 0.0;
    bool VesselValid = false;
    bool AuxiliaryValid = false;
    std::vector<CSection> ReferenceSections;
    CSurveyLine TargetLine;
};

// The last section, or null for a line without sections.
const CSection* GetLastSection(const CSurveyLine& line);
