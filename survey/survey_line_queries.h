/*
 * Answers geometric questions about a CSurveyLine that the caller passes in, so nothing is stored
 * here and what carries over between calls is the current section kept in the line itself. Queries
 * ending in At take a position and a non-const line, because locating can change that section. The
 * selector forms take a const line and read what an earlier locate left behind. A caller that
 * wants SECTION_CURRENT or the current course for a position therefore locates that position
 * first. As lookups write to the line, threads that share one line need their own locking.
 */
#pragma once
// Where a position lies relative to a survey line: the section search with
// its cache, KP lookup, per-section and per-position values, measures and
// their labels, approach and time to go, 3-D distance and the line as a
// polygon. Every position query writes the line's locate cache.
#include "survey/real_polygon.h"
#include "survey/section.h"
#include "survey/survey_line.h"

#include <string>

// Selectors of the per-section values.
enum eSectionSelector : int {
    SECTION_FIRST = 0,
    // Whichever section the last locate left current, so the answer can change between two calls
    // with the same selector if a position query runs between them.
    SECTION_CURRENT = 1,
    SECTION_LAST = 2,
    SECTION_WHOLE_LINE = 3,
};

// Locating
int LocateSection(CSurveyLine& line, double x, double y);
void InvalidateIfOffLine(CSurveyLine& line, double x, double y, double maxOffset);
// Works the opposite way to GetKpAt: KP and offset go in, the position comes out. Test the result
// before using x and y. The height pointer defaults to null for callers that need only the plan
// position.
bool LocateKp(CSurveyLine& line, double kp, double offset, double& x, double& y, double* z = nullptr);
// Unlike GetSection, this gives a pointer to a non-const section, so a caller can alter the line's
// geometry through it. Code that only reads should hold it as const CSection*.
CSection* GetSectionAt(CSurveyLine& line, double x, double y);

// Per section by selector (an index outside the list gives the first section).
const CSection* GetSection(const CSurveyLine& line, int selector);
double GetSectionLength(const CSurveyLine& line, int selector);
double GetSection3dLength(const CSurveyLine& line, int selector);
double GetSectionKpScale(const CSurveyLine& line, int selector);
double GetSectionStartBearing(const CSurveyLine& line, int selector);
double GetSectionEndBearing(const CSurveyLine& line, int selector);
double GetSectionStartX(const CSurveyLine& line, int selector);
double GetSectionStartY(const CSurveyLine& line, int selector);
double GetSectionStartZ(const CSurveyLine& line, int selector);
double GetSectionEndX(const CSurveyLine& line, int selector);
double GetSectionEndY(const CSurveyLine& line, int selector);
double GetSectionEndZ(const CSurveyLine& line, int selector);
double GetSectionStartKp(const CSurveyLine& line, int selector);
double GetSectionEndKp(const CSurveyLine& line, int selector);
double GetSectionStartKpKm(const CSurveyLine& line, int selector);
double GetSectionEndKpKm(const CSurveyLine& line, int selector);
double GetSectionSos1(const CSurveyLine& line, int selector);
double GetSectionSos2(const CSurveyLine& line, int selector);
double GetSectionEos1(const CSurveyLine& line, int selector);
double GetSectionEos2(const CSurveyLine& line, int selector);
double GetSectionRadius(const CSurveyLine& line, int selector);
bool IsSectionArc(const CSurveyLine& line, int selector);

// Per position: the section found there (the first when none is current).
double GetSectionLengthAt(CSurveyLine& line, double x, double y);
double GetSection3dLengthAt(CSurveyLine& line, double x, double y);
double GetSectionKpScaleAt(CSurveyLine& line, double x, double y);
double GetSectionStartBearingAt(CSurveyLine& line, double x, double y);
double GetSectionEndBearingAt(CSurveyLine& line, double x, double y);
double GetSectionStartXAt(CSurveyLine& line, double x, double y);
double GetSectionStartYAt(CSurveyLine& line, double x, double y);
double GetSectionStartZAt(CSurveyLine& line, double x, double y);
double GetSectionEndXAt(CSurveyLine& line, double x, double y);
double GetSectionEndYAt(CSurveyLine& line, double x, double y);
double GetSectionEndZAt(CSurveyLine& line, double x, double y);
double GetSectionStartKpAt(CSurveyLine& line, double x, double y);
double GetSectionEndKpAt(CSurveyLine& line, double x, double y);
double GetSectionStartKpKmAt(CSurveyLine& line, double x, double y);
double GetSectionEndKpKmAt(CSurveyLine& line, double x, double y);
double GetSectionSos1At(CSurveyLine& line, double x, double y);
double GetSectionSos2At(CSurveyLine& line, double x, double y);
double GetSectionEos1At(CSurveyLine& line, double x, double y);
double GetSectionEos2At(CSurveyLine& line, double x, double y);
double GetSectionRadiusAt(CSurveyLine& line, double x, double y);
bool IsSectionArcAt(CSurveyLine& line, double x, double y);

// Line-level queries
double GetStartToEndBearing(const CSurveyLine& line);
// The line is const in these four, unlike in GetDistanceToLineEndAt, so do not count on them to
// update the current section for a later SECTION_CURRENT read.
double GetDistanceToLineStart(const CSurveyLine& line, double x, double y);
double GetDistanceToLineEnd(const CSurveyLine& line, double x, double y);
double GetBearingToLineStart(const CSurveyLine& line, double x, double y);
double GetBearingToLineEnd(const CSurveyLine& line, double x, double y);
// No position is passed, so the result rests on the section that an earlier locate made current.
double GetCurrentCourse(const CSurveyLine& line);
double GetCurrentCourseInKpDirection(const CSurveyLine& line);
double GetCourseAt(CSurveyLine& line, double x, double y);
double GetCourseInKpDirectionAt(CSurveyLine& line, double x, double y);
// These three depend on the caller's heading as well as on the point. GetOffsetInKpDirectionAt
// takes no heading and so suits callers that need a value independent of the vessel's direction.
double GetOffsetAt(CSurveyLine& line, double x, double y, double heading);
double GetAlongAt(CSurveyLine& line, double x, double y, double heading);
double GetToGoAt(CSurveyLine& line, double x, double y, double heading);
double GetDistanceFromLineStart(CSurveyLine& line, double x, double y);
double GetDistanceToLineEndAt(CSurveyLine& line, double x, double y);
double GetDistanceToSectionStartAt(CSurveyLine& line, double x, double y);
double GetDistanceToSectionEndAt(CSurveyLine& line, double x, double y);
double GetBearingToNextAt(CSurveyLine& line, double x, double y);
double GetKpAt(CSurveyLine& line, double x, double y);
double GetOffsetInKpDirectionAt(CSurveyLine& line, double x, double y);
double GetHeightAboveAt(CSurveyLine& line, double x, double y, double z);
int GetCompassSideAt(CSurveyLine& line, double x, double y);

// Measures: distance and bearing to a point, MP and offset, or KP (km) and offset.
int GetMeasures(CSurveyLine& line, double x, double y, double& m1, double& m2);
// Takes the pair that GetMeasures produces; it has to be read under the same measure kind, or a
// bearing would be taken for an offset.
int PositionFromMeasures(CSurveyLine& line, double m1, double m2, double& x, double& y);
void GetLabels(const CSurveyLine& line, std::string& label1, std::string& label2);
// Needs no line, so labels can be made for a kind before any line uses it.
void GetLabelsForKind(int kind, std::string& label1, std::string& label2, bool plain);
// Values and labels come from one call, which keeps them from being paired across a change of
// measure kind.
int GetMeasuresAndLabels(CSurveyLine& line, double x, double y, double& m1, double& m2, std::string& label1,
                         std::string& label2);

// Approach: target 0 the line's end, 1 the current section's end, 2 the line's start.
bool GetApproach(CSurveyLine& line, double x, double y, double speed, double heading, double& alongSpeed,
                 double& acrossSpeed, double& timeToGo, int target);

// Other geometry
double Distance3dToLine(const CSurveyLine& line, const SectionPoint& point, SectionPoint& nearest);
double Distance3dToLine(const CSurveyLine& line, double x, double y, double z, double& nx, double& ny, double& nz);
// Takes a section index, not a selector: SECTION_CURRENT has the value 1 and would be read as an
// index. The bool reports failure, where the selector getters fall back to the first section.
bool GetSectionData(const CSurveyLine& line, int index, SectionPoint* start, SectionPoint* end, double* startKp,
                    double* endKp, double* sos1, double* sos2, double* eos1, double* eos2);
bool GetSectionMidpoint(const CSurveyLine& line, int index, SectionPoint& point, double& kp);
bool GetSectionDefinition(const CSurveyLine& line, int index, SectionDefinition& out);
void AsPolygon(const CSurveyLine& line, CRealPolygon& polygon, bool close);
