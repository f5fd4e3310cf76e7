#pragma once
// Conversion between CAD lines and survey lines. The segment visitor collects
// one point per vertex (an arc gives its start and end, a full circle its
// centre) and builds the survey line's sections from consecutive points; the
// reverse conversion turns sections back into 3D polylines and 3D arcs.
//
// Per-vertex attributes: vxmp is the measure (KP) at a vertex, zka1 and zka2
// become the section attributes sos1/sos2 at a section's start and eos1/eos2
// at its end. A missing key or element counts as 0.
#include "cad/model/cad_primitive.h"
#include "cad/model/geom_segments.h"
#include "survey/survey_line.h"

#include <vector>

namespace Vyk::cad::geom {

struct survey_point
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double measure = 0.0;
    // Of the piece that starts here: 0 straight, > 0 centre to the right of
    // the direction of travel, < 0 to the left.
    double radius = 0.0;
    double attribute1 = 0.0;
    double attribute2 = 0.0;
    // The point is the centre of a full circle.
    bool full_circle = false;
};

// Collects the points of the segments it visits, in visiting order; splines and
// elliptical arcs contribute nothing. One visitor serves one line. Never fails
// but for std::bad_alloc.
class surveyline_visitor : public visitor
{
public:
    void visit_line(const line& segment) override;
    void visit_line_3d(const line_3d& segment) override;
    void visit_arc(const arc& segment) override;
    void visit_arc_3d(const arc_3d& segment) override;

    // Appends point; a point less than sqrt(1e-5) from the last one (3D)
    // replaces it whole, so the later point's measure, radius and attributes
    // win where one segment ends and the next begins.
    void add_point(const survey_point& point);

    // Replaces out by the survey line of the collected points and returns it:
    // two or more points give one section per consecutive pair (with close,
    // one more back to the first point), zero-length sections left out; a
    // lone full-circle point gives a one-section line at the centre carrying
    // the radius; a lone ordinary point or none an empty line. The collected
    // points stay as they are.
    CSurveyLine& build_survey_line(CSurveyLine& out, bool close) const;

    const std::vector<survey_point>& points() const { return m_points; }

private:
    std::vector<survey_point> m_points;
};

// The survey line of a CAD line's segments, not closed; empty when they give
// fewer than two points (and no full circle). Never fails but for bad_alloc.
CSurveyLine to_survey_line(const cad::line& source);

// One closed survey line per ring, in ring order, each with an empty path, the
// name "outer edge" or "inner edge", id 0 and opaque black. Never fails but for
// std::bad_alloc.
std::vector<CSurveyLine> area_to_survey_lines(const cad::area& source);

} // namespace Vyk::cad::geom

namespace Vyk::cad {

// The CAD line of a survey line's sections (empty attributes, id 0): each arc
// section with distinct ends becomes an arc_3d, each run of straight sections
// one line_3d; a section with a radius and equal ends adds nothing; a line
// without sections gives a line without segments. Never fails but for
// std::bad_alloc.
line line_from_survey_line(const CSurveyLine& source);

} // namespace Vyk::cad
