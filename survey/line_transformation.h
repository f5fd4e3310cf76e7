#pragma once
// True lengths, KPs and bearings of survey lines: measured on the ellipsoid
// through a transformation helper, or on the grid, as the project's distance
// and bearing modes ask.
#include "survey/section.h"
#include "survey/survey_line.h"

#include <memory>

struct GeodesicResult {
    double distance = 0.0;  // metres
    double bearing = 0.0;   // degrees
};

// What the geodesy offers the survey lines. An invalid helper answers zeros.
class ITransformationHelper {
public:
    virtual ~ITransformationHelper() = default;
    virtual bool IsValid() const = 0;
    virtual GeodesicResult GeodesicInverse(const SectionPoint& a, const SectionPoint& b) const = 0;
    // Degrees added to a grid bearing at the point to give the true bearing.
    virtual double GridConvergence(const SectionPoint& point) const = 0;
    // A point the helper refuses (outside its domain, or a conversion that
    // failed) comes back with non-finite coordinates.
    virtual SectionPoint Transform(const SectionPoint& point) const = 0;
};

// The two project modes the measures follow: distance mode 0 true lengths,
// 1 grid lengths; bearing mode 0 true bearings, any other grid bearings.
class IProjectMeasureModes {
public:
    virtual ~IProjectMeasureModes() = default;
    virtual int GetDistanceMode() const = 0;
    virtual int GetBearingMode() const = 0;
};

class CProjectSettings;

// The measure modes of a project's settings: a CProjectSettings of its own,
// constructed with (1, 0) and loaded from the stored settings file. The
// project settings do not carry the two modes yet, so both answer 2 (grid
// lengths, grid bearings), the values the line transformation starts from.
class CProjectMeasureModes : public IProjectMeasureModes
{
public:
    // Never fails: a load that fails leaves the settings' defaults.
    CProjectMeasureModes();
    ~CProjectMeasureModes() override;
    CProjectMeasureModes(const CProjectMeasureModes&) = delete;
    CProjectMeasureModes& operator=(const CProjectMeasureModes&) = delete;

    int GetDistanceMode() const override { return 2; }
    int GetBearingMode() const override { return 2; }
    const CProjectSettings& GetSettings() const { return *m_settings; }
    bool IsLoaded() const { return m_loaded; }

private:
    std::unique_ptr<CProjectSettings> m_settings;
    bool m_loaded = false;
};

class CSurveyLineTransformation {
public:
    enum eSelector : int { FIRST = 0, CURRENT = 1, LAST = 2, WHOLE_LINE = 3 };

    CSurveyLineTransformation() = default;
    virtual ~CSurveyLineTransformation() = default;
    CSurveyLineTransformation(const CSurveyLineTransformation&) = delete;
    CSurveyLineTransformation& operator=(const CSurveyLineTransformation&) = delete;

    // Replaces (and deletes) the helper; returns its validity.
    bool SetHelper(std::unique_ptr<ITransformationHelper> helper);
    // Lent settings stay the caller's; owned ones are deleted with this object.
    void SetSettings(IProjectMeasureModes* settings);
    void SetSettings(std::unique_ptr<IProjectMeasureModes> settings);

    bool ProjectSettingsChanged(bool store);
    bool BearingModeChanged(bool store);
    bool IsTrueDistance(bool store);
    bool IsTrueBearing(bool store);
    bool EnsureSettings() const { return m_settings != nullptr; }
    bool IsReady() const;

    bool TransformLine(CSurveyLine* line, bool force);
    bool ApplyDistanceMode(CSurveyLine* line, int mode, bool force);

    double GetGridLength(const CSurveyLine* line, int selector) const;
    double GetTrueLength(const CSurveyLine* line, int selector) const;
    double GetLineLength(const CSurveyLine* line, int selector) const;
    double GetSectionLengthAt(CSurveyLine* line, double x, double y) const;
    double GetGridSectionLength(const CSection& section) const { return section.GetLength(); }
    double GetTrueSectionLength(const CSection& section) const;
    double GetTrueSegmentLength(double sx, double sy, double ex, double ey, double radius) const;
    double GetGridSegmentLength(double sx, double sy, double ex, double ey, double radius) const;

    double GetGridBearing(const CSurveyLine* line, int selector) const;
    double GetTrueBearing(const CSurveyLine* line, int selector) const;
    double GetLineBearing(const CSurveyLine* line, int selector) const;
    double GetPositionBearing(CSurveyLine* line, double x, double y) const;
    double GetGridSectionCourse(const CSection& section) const;
    double GetTrueSectionBearing(const CSection& section) const;
    double GetTrueSegmentBearing(double sx, double sy, double ex, double ey, double radius) const;
    double GetGridSegmentBearing(double sx, double sy, double ex, double ey) const;

    // Replaces x, y and z by the helper's Transform when a helper is set and
    // valid; leaves the point (and always its KP) unchanged otherwise. False,
    // with the point unchanged, when the point or its result is not finite
    // (the helper refused it).
    bool TransformPoint(SectionPoint& point) const;

private:
    const CSection* Selected(const CSurveyLine* line, int selector) const;
    void Rebuild(CSurveyLine& line, bool trueLengths) const;

    std::unique_ptr<ITransformationHelper> m_helper;
    std::unique_ptr<IProjectMeasureModes> m_ownedSettings;
    IProjectMeasureModes* m_settings = nullptr;
    int m_lastDistanceMode = 2;
    int m_lastBearingMode = 2;
};
